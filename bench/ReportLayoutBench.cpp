// Lays out a 10,000-row employee list (about 300 pages: groups by department with sums, page
// header and footer with page numbers, a stretching name column) and writes it to PDF.
// Prints the times and the peak memory. Usage: report_layout_bench [rows] [out.pdf]
#include "reports/engine/PageRenderer.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Each data row's five cells abut: 10+15+60+70+30 = 185, the same width as the title, page header
// and group header bands. The group breaks on DEP_ID, and the page footer sums the salary of each
// page.
const char *Xml = R"(<Report name="Список сотрудников">
  <Page orientation="portrait" marginLeft="15" marginTop="10" marginRight="10" marginBottom="10"/>
  <Style font="Liberation Sans" size="8"/>
  <ReportTitle height="12"><Text left="0" top="0" width="185" height="10" size="12" bold="true" align="center">Список сотрудников на [Date]</Text></ReportTitle>
  <PageHeader height="5"><Text left="0" top="0" width="185" height="5" align="right" italic="true">Список сотрудников, лист [Page]</Text></PageHeader>
  <ColumnHeader height="8">
    <Text left="0" top="0" width="10" height="8" frame="all" align="center" valign="center" bold="true">№</Text>
    <Text left="10" top="0" width="15" height="8" frame="all" align="center" valign="center" bold="true">Таб. №</Text>
    <Text left="25" top="0" width="60" height="8" frame="all" align="center" valign="center" bold="true">Фамилия, имя, отчество</Text>
    <Text left="85" top="0" width="70" height="8" frame="all" align="center" valign="center" bold="true">Должность</Text>
    <Text left="155" top="0" width="30" height="8" frame="all" align="center" valign="center" bold="true">Оклад</Text>
  </ColumnHeader>
  <MasterData name="Emps" dataSet="frxDSetEmpList" height="5" stretch="true">
    <Group condition="[frxDSetEmpList.DEP_ID]">
      <Header height="6"><Text left="0" top="0" width="185" height="6" bold="true" fill="#eeeeee" frame="all">[frxDSetEmpList.DEP_DEF]</Text></Header>
      <Footer height="6">
        <Text left="0" top="0" width="155" height="6" frame="all" italic="true">Итого по подразделению, человек: [COUNT(frxDSetEmpList)]</Text>
        <Text left="155" top="0" width="30" height="6" frame="all" align="right" format="#,##0.00" bold="true">[SUM(frxDSetEmpList.EMPS_RATE)]</Text>
      </Footer>
    </Group>
    <Text left="0" top="0" width="10" height="5" frame="all" align="right">[Line]</Text>
    <Text left="10" top="0" width="15" height="5" frame="all" align="right">[frxDSetEmpList.EMP_TAB]</Text>
    <Text left="25" top="0" width="60" height="5" frame="all">[frxDSetEmpList.FIO]</Text>
    <Text left="85" top="0" width="70" height="5" frame="all" boldIf="frxDSetEmpList.EMPS_BASIC = 0">[frxDSetEmpList.PROF_DEF]</Text>
    <Text left="155" top="0" width="30" height="5" frame="all" align="right" format="#,##0.00">[frxDSetEmpList.EMPS_RATE]</Text>
  </MasterData>
  <ReportSummary height="8">
    <Text left="0" top="1" width="155" height="6" bold="true">Итого по организации</Text>
    <Text left="155" top="1" width="30" height="6" bold="true" align="right" format="#,##0.00">[SUM(frxDSetEmpList.EMPS_RATE)]</Text>
  </ReportSummary>
  <PageFooter height="7">
    <Text left="0" top="1" width="120" height="5">Сумма окладов на листе: [SUM(frxDSetEmpList.EMPS_RATE)]</Text>
    <Text left="120" top="1" width="65" height="5" align="right">Лист [Page] из [TotalPages]</Text>
  </PageFooter>
</Report>)";

// Returns the VmHWM figure from /proc/self/status, the process's resident-memory high-water mark
// in kB. For the line "VmHWM:   12345 kB", mid(6) and trimmed give "12345 kB", and the first token
// is 12345. It returns -1 when the file cannot be opened or has no such line, as on systems
// without /proc.
long PeakMemoryKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Forces the offscreen platform even if the caller set another. QGuiApplication is needed so
    // the layout has fonts to measure text with.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A non-numeric argument gives 0 rows from atoi.
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    // The temporary directory is deleted when main returns, so the default PDF disappears; give a
    // second argument to keep the file.
    QTemporaryDir dir;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("list.pdf");

    // A template that fails to parse is reported on stderr and ends the run with exit code 1.
    auto loaded = ParseReportTemplate(Xml);
    if (!loaded.error.isEmpty()) { fprintf(stderr, "%s\n", qPrintable(loaded.error)); return 1; }
    ReportDataSet data;
    // The column names are in the same order as the values passed to Append below.
    auto *t = data.AddTable("frxDSetEmpList", {"DEP_ID", "DEP_DEF", "EMP_TAB", "FIO", "PROF_DEF", "EMPS_BASIC", "EMPS_RATE"});
    const QStringList names = {"Иванова Мария Петровна", "Петров Сергей Иванович", "Сидоренко-Константинопольская Александра Владимировна",
                               "Кузнецов Олег Андреевич"};
    for (int i = 0; i < rows; ++i) {
        // 200 rows per department, so 10,000 rows make 50 departments. Rows arrive ordered by
        // department, so each group is one contiguous block.
        int dep = i / 200 + 1;
        t->Append({Value(dep), Value(QStringLiteral("%1 Отделение номер %1").arg(dep)), Value(1000 + i), Value(names[i % names.size()]),
                   Value(i % 7 == 0 ? QStringLiteral("Заведующий отделением - врач-хирург высшей квалификационной категории")
                                    : QStringLiteral("Медицинская сестра палатная")),
                   Value(i % 5 == 0 ? 1 : 0), Value(Money::FromScaled(1500000 + (i % 97) * 12345, 2))});
    }
    printf("rows: %d, memory after filling: %ld KB\n", rows, PeakMemoryKb());

    QElapsedTimer timer;
    timer.start();
    // Only the layout is timed here; filling the data happens before the timer starts.
    PreparedReport rep = LayoutReport(loaded.tpl, data);
    qint64 layoutMs = timer.elapsed();
    size_t objects = 0;
    // Adds up the objects placed on all pages as a measure of the layout's output size.
    for (const auto &p : rep.pages) objects += p.objects.size();
    printf("layout: %lld ms, %d pages, %zu objects, peak memory %ld KB\n", layoutMs, rep.PageCount(), objects, PeakMemoryKb());

    timer.restart();
    QString err;
    // An export failure prints the error text and exits with code 1.
    if (!ExportReportToPdf(rep, pdf, &err)) { fprintf(stderr, "%s\n", qPrintable(err)); return 1; }
    qint64 pdfMs = timer.elapsed();
    printf("pdf: %lld ms, %lld bytes, peak memory %ld KB\n", pdfMs, QFileInfo(pdf).size(), PeakMemoryKb());
    printf("total: %lld ms\n", layoutMs + pdfMs);
    return 0;
}
