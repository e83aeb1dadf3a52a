#include "ReportTestSupport.h"
#include "reports/xlsx/CellReference.h"
#include "reports/xlsx/SheetWriter.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CellReference, R1C1ToA1)
{
    struct Case { const char *formula; int row, col; const char *expected; };
    const Case cases[] = {
        {"=SUM(R[-3]C:R[-1]C)", 10, 4, "=SUM(D7:D9)"},
        {"=RC[-2]-RC[-1]", 5, 3, "=A5-B5"},
        {"=R[1]C[1]", 1, 1, "=B2"},
        {"=R1C1", 7, 7, "=$A$1"},
        {"=R2C[-1]+R[-1]C3", 4, 4, "=C$2+$C3"},
        {"=SUM(R[2]C:R[12]C)", 20, 11, "=SUM(K22:K32)"},
        {"=ROUND(RC[-1]*1.5,2)", 3, 27, "=ROUND(Z3*1.5,2)"},
        {"=\"RC[-1]\"&RC[-1]", 2, 2, "=\"RC[-1]\"&A2"},   // text in quotes stays
        {"=rc[-1]", 2, 2, "=A2"},
        {"=SUM(R[-1]C[-1]:R[-1]C[1])", 2, 27, "=SUM(Z1:AB1)"},
    };
    for (const auto &c : cases) {
        QString err;
        auto a1 = ConvertR1C1ToA1(c.formula, c.row, c.col, &err);
        ASSERT_TRUE(a1.has_value()) << c.formula << " " << err.toStdString();
        EXPECT_EQ(*a1, QString(c.expected)) << c.formula;
    }
    // references off the sheet are refused
    for (const char *bad : {"=R[-5]C", "=RC[-3]", "=R0C1"}) {
        QString err;
        EXPECT_FALSE(ConvertR1C1ToA1(bad, 3, 2, &err).has_value()) << bad;
        EXPECT_FALSE(err.isEmpty());
    }
}

TEST(CellReference, RangesByText)
{
    EXPECT_EQ(ParseCellRange("A1:A1"), (CellRange{1, 1, 1, 1}));
    EXPECT_EQ(ParseCellRange("B3:L4"), (CellRange{3, 2, 4, 12}));
    EXPECT_EQ(ParseCellRange("$AA$10"), (CellRange{10, 27, 10, 27}));
    EXPECT_EQ(ParseCellRange("L4:B3"), (CellRange{3, 2, 4, 12}));
    for (const char *bad : {"", "A", "1", "A0", "A1:", "Ж1", "A1B"}) EXPECT_FALSE(ParseCellRange(bad).has_value()) << bad;
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(28), "AB");
    EXPECT_EQ(ColumnLetters(703), "AAA");
}

TEST(SheetWriter, WritesCellsMergesFormulasAndFormats)
{
    SheetWriter w;
    w.SetMargins(50, 10, 25, 25);
    w.SetOrientation(SheetCode::Landscape);
    w.SetBaseFontSize(8);
    w.SetColumnWidth(1, 10);
    w.SetColumnWidth(3, 7);

    w.SetCell(1, 1, "Форма № 3");
    w.SetCell(2, 1, QStringLiteral("Организационно-штатный список работников\nБольница"));
    w.Range("A2:L2").Merge().HorizontalAlignment(SheetCode::AlignCenter).Bold().FontSize(10);
    w.Rows(2).RowHeight(65);
    w.Range("A3:L4").Borders().WrapText().VerticalAlignment(SheetCode::AlignMiddle);
    w.SetCell(5, 1, Money::FromScaled(1234550, 2));
    w.SetCell(6, 1, 250.25);
    w.SetCell(7, 1, int64_t(3));
    w.SetFormulaR1C1(8, 1, "=SUM(R[-3]C:R[-1]C)");
    w.SetCell(5, 2, 100.0);
    w.SetFormulaR1C1(5, 3, "=RC[-2]-RC[-1]");
    w.SetCell(9, 1, QDate(2024, 3, 1));
    w.SetCell(10, 1, Value());  // NULL: nothing
    w.Range("A5:A8").NumberFormat(SheetMoneyFormat());
    w.Range("A8:L8").InteriorColorIndex(SheetCode::ColorYellow).Italic();
    w.Cells(8, 2).FontColorIndex(SheetCode::ColorBlue);
    w.Range("A11:C11").Border(SheetCode::BorderBottom);
    w.Range("A12:C13").Border(SheetCode::BorderLeft);
    // a total line written before the block it sums (as the tarification sheet does)
    w.SetFormulaR1C1(14, 4, "=SUM(R[1]C:R[2]C)");
    w.SetCell(15, 4, 1.5);
    w.SetFormulaR1C1(16, 4, "=R[-1]C*2");
    EXPECT_DOUBLE_EQ(w.CellNumber(8, 1), 12345.5 + 250.25 + 3);
    EXPECT_DOUBLE_EQ(w.CellNumber(14, 4), 4.5);

    QTemporaryDir dir;
    QString path = dir.filePath("лист.xlsx");
    QString err;
    ASSERT_TRUE(w.Save(path, &err)) << err.toStdString();
    XlsxSheet s = ReadXlsx(path);
    ASSERT_TRUE(s.ok) << s.error.toStdString();

    EXPECT_EQ(s.Text("A1"), "Форма № 3");
    EXPECT_EQ(s.Text("A2"), QStringLiteral("Организационно-штатный список работников\nБольница"));
    EXPECT_TRUE(s.merges.contains("A2:L2"));
    EXPECT_DOUBLE_EQ(s.Text("A5").toDouble(), 12345.5);
    EXPECT_EQ(s.Text("A6"), "250.25");  // decimal point whatever the locale
    EXPECT_EQ(s.cells["A8"].formula, "SUM(A5:A7)");
    EXPECT_DOUBLE_EQ(s.Text("A8").toDouble(), 12598.75);
    EXPECT_EQ(s.cells["C5"].formula, "A5-B5");
    EXPECT_DOUBLE_EQ(s.Text("C5").toDouble(), 12245.5);
    EXPECT_EQ(s.cells["D14"].formula, "SUM(D15:D16)");
    EXPECT_DOUBLE_EQ(s.Text("D14").toDouble(), 4.5);
    EXPECT_FALSE(s.cells.contains("A10"));
    EXPECT_EQ(s.NumberFormat("A5"), "#,##0.00");
    EXPECT_EQ(s.NumberFormat("A8"), "#,##0.00");
    EXPECT_EQ(s.NumberFormat("A9"), "dd.mm.yyyy");
    EXPECT_DOUBLE_EQ(s.Text("A9").toDouble(), 45352);  // 01.03.2024 as a spreadsheet date

    int a2 = s.cells["A2"].style, b3 = s.cells["B3"].style, a8 = s.cells["A8"].style;
    EXPECT_TRUE(s.boldOfStyle[size_t(a2)]);
    EXPECT_EQ(s.hAlignOfStyle[a2], "center");
    EXPECT_TRUE(s.wrapOfStyle[size_t(b3)]);
    EXPECT_EQ(s.bordersOfStyle[size_t(b3)], 15u);
    EXPECT_TRUE(s.italicOfStyle[size_t(a8)]);
    EXPECT_EQ(s.fillOfStyle[size_t(a8)], "FFFFFF00");
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["B11"].style)], 8u);   // bottom only
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["A13"].style)], 1u);   // left edge of the range
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["B13"].style)], 0u);

    EXPECT_DOUBLE_EQ(s.rowHeights.value(2), 65);
    EXPECT_DOUBLE_EQ(s.columnWidths.value(1), 10.7109375);  // Excel adds the cell padding to the stored width
    EXPECT_EQ(s.orientation, "landscape");
    EXPECT_NEAR(s.margins["left"], 50 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["right"], 10 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["top"], 25 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["bottom"], 25 / 72.0, 1e-6);
}

TEST(SheetWriter, RowFormatsReachLaterCellsAndAutoFitDropsHeights)
{
    SheetWriter w;
    w.Rows(3).Bold().FontSize(10).RowHeight(18);
    w.SetCell(3, 2, "Отделение");
    w.SetCell(4, 1, "Обычная строка");
    w.Rows(4).RowHeight(30);
    w.Rows(4).AutoFit();
    QTemporaryDir dir;
    QString path = dir.filePath("rows.xlsx");
    ASSERT_TRUE(w.Save(path));
    XlsxSheet s = ReadXlsx(path);
    EXPECT_TRUE(s.boldOfStyle[size_t(s.cells["B3"].style)]);
    EXPECT_FALSE(s.boldOfStyle[size_t(s.cells["A4"].style)]);
    EXPECT_DOUBLE_EQ(s.rowHeights.value(3), 18);
    EXPECT_FALSE(s.rowHeights.contains(4));
}

TEST(SheetWriter, BadInputIsRefused)
{
    SheetWriter w;
    EXPECT_THROW(w.Range("A1:"), std::invalid_argument);
    EXPECT_THROW(w.SetFormulaR1C1(1, 1, "=R[-1]C"), std::invalid_argument);
    EXPECT_THROW(w.Cells(0, 1), std::invalid_argument);
    QString err;
    EXPECT_FALSE(w.Save("/nonexistent-folder/x.xlsx", &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(SheetWriter, NewFilesNeverReplaceEarlierOnes)
{
    QTemporaryDir dir;
    QString folder = dir.filePath("Вирмена");
    QString first = NewReportFilePath(folder, "Тарификация", ".xlsx");
    QString second = NewReportFilePath(folder, "Тарификация", ".xlsx");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("Тарификация "));
    EXPECT_TRUE(second.endsWith(" (2).xlsx"));
    // separators in a name do not lead out of the folder
    QString odd = NewReportFilePath(folder, "../a/b", ".xlsx");
    EXPECT_EQ(QFileInfo(odd).absolutePath(), QDir(folder).absolutePath());
}

TEST(SheetWriter, TwoWritesGiveTheSameSheet)
{
    auto write = [](const QString &path) {
        SheetWriter w;
        w.SetOrientation(SheetCode::Landscape);
        for (int r = 1; r <= 50; ++r) {
            w.SetCell(r, 1, QStringLiteral("Строка %1").arg(r));
            w.SetCell(r, 2, Money::FromScaled(r * 12345, 2));
            w.Range(QStringLiteral("A%1:C%1").arg(r)).Borders();
        }
        w.SetFormulaR1C1(51, 2, "=SUM(R[-50]C:R[-1]C)");
        w.Range("B1:B51").NumberFormat(SheetMoneyFormat());
        EXPECT_TRUE(w.Save(path));
    };
    QTemporaryDir dir;
    write(dir.filePath("1.xlsx"));
    write(dir.filePath("2.xlsx"));
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
        QByteArray a = ReadZipEntry(dir.filePath("1.xlsx"), part);
        EXPECT_FALSE(a.isEmpty()) << part;
        EXPECT_EQ(a, ReadZipEntry(dir.filePath("2.xlsx"), part)) << part;
    }
}
