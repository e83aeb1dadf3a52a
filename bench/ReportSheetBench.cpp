// Writes a 10,000-row formatted sheet the way the tarification list does (name lines with
// merges, pay lines with money formats and borders, group totals as formulas) and saves it
// as .xlsx. Prints the times and the peak memory. Usage: report_sheet_bench [rows] [out.xlsx]
#include "reports/xlsx/SheetWriter.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Reads the peak resident memory in kB from /proc/self/status. It returns -1 where that file or
// its VmHWM line is missing.
long PeakMemoryKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    // The temporary directory is removed when main ends; pass a second argument to keep the
    // workbook.
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("sheet.xlsx");

    QElapsedTimer timer;
    timer.start();
    SheetWriter w;
    w.SetMargins(50, 10, 25, 25);
    w.SetOrientation(SheetCode::Landscape);
    w.SetBaseFontSize(8);
    // Widths for columns 1..12, which are A..L.
    const int widths[] = {10, 10, 7, 10, 20, 5, 10, 20, 5, 10, 10, 15};
    for (int c = 0; c < 12; ++c) w.SetColumnWidth(c + 1, widths[c]);
    w.SetCell(2, 1, QStringLiteral("Организационно-штатный список работников"));
    w.Range("A2:L2").Merge().HorizontalAlignment(SheetCode::AlignCenter).Bold().FontSize(10);
    w.Rows(2).RowHeight(65);
    int line = 4, groupStart = 5;
    for (int i = 0; i < rows; ++i) {
        // name line
        ++line;
        w.SetCell(line, 1, QStringLiteral("%1    Иванова Мария Петровна").arg(1000 + i));
        w.SetCell(line, 5, QStringLiteral("Медицинская сестра палатная   Второй уровень"));
        w.Range(QStringLiteral("A%1:D%1").arg(line)).Merge();
        w.Cells(line, 1).Bold();
        w.Range(QStringLiteral("E%1:L%1").arg(line)).Merge().ShrinkToFit();
        w.Cells(line, 5).Italic();
        w.Range(QStringLiteral("A%1:L%1").arg(line)).Border(SheetCode::BorderBottom);
        // pay line
        ++line;
        // The money format is set on A..K before the values of that line are written.
        w.Range(QStringLiteral("A%1:K%1").arg(line)).NumberFormat(SheetMoneyFormat());
        w.SetCell(line, 1, Money::FromScaled(1500000 + i % 97 * 1234, 2));
        w.SetCell(line, 3, QStringLiteral("1(О)"));
        w.SetCell(line, 4, Money::FromScaled(1500000 + i % 97 * 1234, 2));
        w.SetCell(line, 5, QStringLiteral("За работу с вредными условиями труда"));
        w.Cells(line, 5).FontSize(6).WrapText();
        w.SetCell(line, 6, 12.0);
        // Column G = D×F/100, J = D×I/100 and K = D+G+J. Each formula refers to its own row
        // through relative R1C1 offsets.
        w.SetFormulaR1C1(line, 7, "=RC[-3]*RC[-1]/100");
        w.SetCell(line, 8, QStringLiteral("Выслуга лет 12 лет 3 мес."));
        w.SetCell(line, 9, 30.0);
        w.SetFormulaR1C1(line, 10, "=RC[-6]*RC[-1]/100");
        w.SetFormulaR1C1(line, 11, "=RC[-7]+RC[-4]+RC[-1]");
        w.Range(QStringLiteral("A%1:L%1").arg(line)).Borders();
        if (i % 20 == 19) {
            ++line;
            w.SetCell(line, 2, QStringLiteral("Итого по группе"));
            w.Rows(line).Bold().Italic();
            ++line;
            for (int c : {4, 7, 10, 11})
                w.SetFormulaR1C1(line, c, QStringLiteral("=SUM(R[-%1]C:R[-2]C)").arg(line - groupStart));
            w.Range(QStringLiteral("A%1:K%1").arg(line)).NumberFormat(SheetMoneyFormat()).Bold();
            groupStart = line + 1;
        }
    }
    // The build time includes creating the writer and the page setup as well as writing the rows.
    qint64 buildMs = timer.elapsed();
    printf("rows: %d, sheet lines: %d, build: %lld ms, peak memory %ld KB\n", rows, line, buildMs, PeakMemoryKb());
    timer.restart();
    QString err;
    // A failed save prints the error and exits with code 1.
    if (!w.Save(path, &err)) { fprintf(stderr, "%s\n", qPrintable(err)); return 1; }
    qint64 saveMs = timer.elapsed();
    printf("save (formulas computed): %lld ms, %lld bytes, peak memory %ld KB\n", saveMs, QFileInfo(path).size(), PeakMemoryKb());
    printf("total: %lld ms\n", buildMs + saveMs);
    return 0;
}
