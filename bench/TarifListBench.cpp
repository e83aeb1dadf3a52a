// The summary tarification list of the demonstration organisations: the builder against one plain
// select of the same assignment rows, the statements it executes, the PDF and the .xlsx written
// from it, and the peak memory of the process. Not a test: prints the figures.
//
// The databases are made first; the measuring runs in a fresh process of this program
// ("--measure DB"), so that its peak memory is that of the report run, not of the data making.
#include "BenchSupport.h"
#include "reports/ReportRegistry.h"
#include "reports/engine/PageRenderer.h"
#include "reports/tarif/TarifReports.h"
#include "reports/xlsx/CellReference.h"
#include "reports/xlsx/SheetWriter.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
// Uses one read transaction for the plain select of the assignment rows, the summary list builder
// and the turning of its data into report data sets. With outputs set, it then lays the "tarif"
// report out into pages and writes the PDF. It writes the .xlsx as two separately timed steps:
// sheet filling and file saving.
void Measure(Database &db, int org, const char *name, const QDate &date, int runs, bool outputs, const QString &dir)
{
    ReportParams params;
    params.organisationKey = org;
    params.date = date;
    params.formNumber = 0;
    Transaction tr(db, Transaction::Kind::Read);

    int64_t rows = 0;
    // Binds the same organisation, RATL_ID1, RATL_ID2 and date as the seniority bench's baseline,
    // so both compare against the same select.
    const Timing plain = TimePlainSelect(tr, TarifAssignmentsSql(), [&](Statement &st) {
        st.Set("DEP_ID_INTERNAL", org).Set("RATL_ID1", 1).Set("RATL_ID2", 4).Set("EMPS_DATA", date);
    }, runs, &rows);
    TarifListData data;
    const Timing build = Best(runs, [&] { data = BuildTarifList(tr, {org, {}, date, 0}); });
    ReportDataSet sets;
    const Timing sources = Best(runs, [&] {
        // Each repetition starts from an empty ReportDataSet, so the sources are built anew rather
        // than added to the previous run's sets.
        sets = ReportDataSet();
        AddTarifListSources(data, sets);
    });
    // Everything after this works from data and sets only, so the transaction can end before
    // printing and the outputs.
    tr.Commit();

    std::printf("%s: %lld assignment rows, %d list rows (headers, subtotals, vacancies included)\n", name,
                (long long)rows, data.list->RecordCount());
    BenchLine("plain select of the assignment rows", plain);
    BenchLine("builder (summary list, form 0)", build, &plain);
    BenchLine("report data sets with the printed lines", sources);
    std::printf("  SQL statements executed by the builder: %lld\n", (long long)data.statementCount);
    if (!outputs) return;

    const ReportDefinition *def = ReportRegistry::Instance().Find("tarif");
    PreparedReport rep;
    // Layout and PDF writing are timed once each and kept apart, so the PDF line shows the file
    // writing alone.
    const Timing layout = Best(1, [&] { rep = PrepareReport(*def, sets, params); });
    const QString pdf = dir + "/svod.pdf";
    const Timing pdfWrite = Best(1, [&] { ExportReportToPdf(rep, pdf); });
    BenchLine("template laid out into pages", layout);
    // Sizes are printed in MB, as bytes divided by 1048576.
    std::printf("  %-46s %9.1f ms wall %9.1f ms cpu   (%d pages, %.1f MB)\n", "PDF written", pdfWrite.wall * 1e3,
                pdfWrite.cpu * 1e3, rep.PageCount(), QFileInfo(pdf).size() / 1048576.0);
    const QString xlsx = dir + "/svod.xlsx";
    int lines = 0;
    SheetWriter s;
    const Timing sheet = Best(1, [&] {
        WriteTarifListSheet(sets, s);
        // LastRow is read inside the timed fill, before Save runs.
        lines = s.LastRow();
    });
    // Saving is timed apart from filling, so sheet operations and file writing get separate lines.
    const Timing save = Best(1, [&] { s.Save(xlsx); });
    std::printf("  %-46s %9.1f ms wall %9.1f ms cpu   (%d lines, %zu merges)\n", ".xlsx sheet operations", sheet.wall * 1e3,
                sheet.cpu * 1e3, lines, s.Merges().size());
    std::printf("  %-46s %9.1f ms wall %9.1f ms cpu   (%.1f MB)\n", ".xlsx file written", save.wall * 1e3, save.cpu * 1e3,
                QFileInfo(xlsx).size() / 1048576.0);
}

// Measuring side: the demo organisation is measured first, with 7 runs and no outputs, and the
// peak so far is printed. Then the large one is measured with 5 runs and outputs. The second peak
// therefore covers both organisations of this process. PeakKb is divided by 1024 to print MB.
int MeasureRun(const QString &path)
{
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Database db;
    AttachBenchDatabase(db, path);
    const std::vector<int> orgs = BenchOrganisations(db);
    const QString dir = QFileInfo(path).absolutePath();
    Measure(db, orgs.front(), "demo hospital", date, 7, false, dir);
    std::printf("  peak memory so far: %.1f MB\n", PeakKb() / 1024.0);
    Measure(db, orgs.back(), "large organisation", date, 5, true, dir);
    std::printf("  peak memory of the process: %.1f MB\n", PeakKb() / 1024.0);
    db.Detach();
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = app.arguments();
    // With exactly "--measure DB", only the measuring runs; its result goes to QuitProcess.
    if (args.size() == 3 && args[1] == "--measure") QuitProcess(MeasureRun(args[2]));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    {
        Database db;
        CreateDemoDatabases(db, path);
        db.Detach();
    }
    QuitProcess(MeasureInFreshProcess(path));
}
