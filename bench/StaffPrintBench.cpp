// The staff schedule prints and the vacancy lists of the demonstration organisations: each
// builder against one plain select of the organisation's positions, the statements it executes
// (the same for the small and the large organisation), the PDF pages and the .xlsx written.
// Not a test: prints the figures.
//
// The databases are made first; the measuring runs in a fresh process of this program
// ("--measure DB") so that the engine's cache holds only what the reports read.
#include "BenchSupport.h"
#include "reports/ReportRegistry.h"
#include "reports/engine/PageRenderer.h"
#include "reports/staff/StaffReports.h"
#include "reports/xlsx/SheetWriter.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
// Uses one read transaction for all timings. It first times a plain select of the organisation's
// STAFF rows as the baseline, then each staff print variant, then each staff list builder against
// that baseline. When outputs is set, it then lays out and exports a PDF and writes an .xlsx for
// six report and variant pairs into dir.
void Measure(Database &db, int org, const char *name, int runs, bool outputs, const QString &dir)
{
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Transaction tr(db, Transaction::Kind::Read);
    int64_t rows = 0;
    // The baseline fetches the position rows the builders work from, so each builder line reads as
    // a multiple of merely fetching them. rows receives the fetched count.
    const Timing plain = TimePlainSelect(
        tr,
        "SELECT F.STF_ID, F.DEP_ID, F.PROF_ID, F.STF_VACANCY, F.STF_RATE_BEGIN, F.STF_RATE_BEGIN2, F.STF_RATE_BEGIN3, "
        "F.STF_RATE_BEGIN4, F.STF_RATE_END, F.STF_RATE_AVERAGE, F.STF_PERCENT_BAD, F.STF_PERCENT_STAG "
        "FROM STAFF F WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL",
        [&](Statement &st) { st.Set("DEP_ID_INTERNAL", org); }, runs, &rows);
    std::printf("%s: %lld positions\n", name, (long long)rows);
    BenchLine("plain select of the positions", plain);

    // Each variant is timed by Best with runs repetitions. The data of the last build is kept for
    // the statement and row counts printed beside it.
    const struct { StaffVariant v; const char *what; } variants[] = {
        {StaffVariant::Normal, "builder, normal variant"},
        {StaffVariant::Short, "builder, short variant (\"Краткая\")"},
        {StaffVariant::Full, "builder, full variant (allowances)"},
    };
    for (const auto &v : variants) {
        StaffPrintData data;
        const Timing t = Best(runs, [&] { data = BuildStaffPrint(tr, {org, v.v, {}, false, 0}); });
        BenchLine(v.what, t, &plain,
             QStringLiteral("%1 statements, %2 rows").arg(data.statementCount).arg(data.staffRep->RecordCount()));
    }
    const struct { StaffListKind k; const char *what; } lists[] = {
        {StaffListKind::Employees, "builder, \"Список сотрудников\""},
        {StaffListKind::VacanciesByStaff, "builder, \"Вакансии по штатному\""},
        {StaffListKind::VacanciesByProfession, "builder, \"Вакансии по профессиям\""},
    };
    for (const auto &l : lists) {
        StaffListData data;
        const Timing t = Best(runs, [&] { data = BuildStaffList(tr, {org, date, l.k}); });
        BenchLine(l.what, t, &plain,
             QStringLiteral("%1 statements, %2 rows").arg(data.statementCount).arg(data.list->RecordCount()));
    }
    // The outputs below work from the Database itself through BuildReportData, not from this
    // transaction.
    tr.Commit();
    if (!outputs) return;

    struct Output { const char *report, *variant, *file; };
    // Each entry gives the registered report name and its variant text, which is empty for the
    // three lists. The third field is the base file name shared by the .pdf and the .xlsx.
    const Output out[] = {{"staff", "normal", "staff"}, {"staff", "short", "staff-short"}, {"staff", "full", "staff-full"},
                          {"staff-employees", "", "employees"}, {"vacancies-staff", "", "vacancies-staff"},
                          {"vacancies-prof", "", "vacancies-prof"}};
    for (const Output &o : out) {
        ReportParams p;
        p.organisationKey = org;
        p.date = date;
        p.variant = QString::fromLatin1(o.variant);
        const ReportDefinition *def = ReportRegistry::Instance().Find(QString::fromLatin1(o.report));
        // The data is built once, outside any timing, so only layout, PDF writing and sheet
        // writing are measured.
        const ReportDataSet data = BuildReportData(*def, db, p);
        PreparedReport rep;
        const Timing layout = Best(1, [&] { rep = PrepareReport(*def, data, p); });
        const QString pdf = dir + "/" + o.file + ".pdf";
        const Timing write = Best(1, [&] { ExportReportToPdf(rep, pdf); });
        const QString label = QStringLiteral("%1 %2: layout + PDF").arg(o.report, o.variant);
        // Layout and PDF writing are added into one line, wall and cpu each summed. The page count
        // and the PDF size in whole kB (integer division by 1024) follow.
        BenchLine(label.toUtf8().constData(), Timing{layout.wall + write.wall, layout.cpu + write.cpu}, nullptr,
             QStringLiteral("%1 pages, %2 kB").arg(rep.PageCount()).arg(QFileInfo(pdf).size() / 1024));
        SheetWriter s;
        const QString xlsx = dir + "/" + o.file + ".xlsx";
        // This timing covers both filling the sheet through the definition's sheet callback and
        // saving the .xlsx file.
        const Timing sheet = Best(1, [&] {
            def->sheet(data, p, s);
            s.Save(xlsx);
        });
        const QString sheetLabel = QStringLiteral("%1 %2: .xlsx").arg(o.report, o.variant);
        BenchLine(sheetLabel.toUtf8().constData(), sheet, nullptr,
             QStringLiteral("%1 lines, %2 kB").arg(s.LastRow()).arg(QFileInfo(xlsx).size() / 1024));
    }
}

// Measuring side: attaches the database made earlier. It measures the first organisation, the demo
// hospital, with 7 runs and no outputs, then the last, the large one, with 5 runs and outputs
// written beside the database file.
int MeasureRun(const QString &path)
{
    Database db;
    AttachBenchDatabase(db, path);
    const std::vector<int> orgs = BenchOrganisations(db);
    const QString dir = QFileInfo(path).absolutePath();
    Measure(db, orgs.front(), "demo hospital", 7, false, dir);
    Measure(db, orgs.back(), "large organisation", 5, true, dir);
    db.Detach();
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication start without a display, unless the caller has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Unbuffered stdout, so each figure line is written out as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = app.arguments();
    // A run with exactly the two arguments "--measure DB" is the measuring process. It passes
    // MeasureRun's result to QuitProcess.
    if (args.size() == 3 && args[1] == "--measure") QuitProcess(MeasureRun(args[2]));

    QTemporaryDir dir;
    // KEEP=folder keeps the PDF and .xlsx files for looking at
    const QString folder = qEnvironmentVariableIsEmpty("KEEP") ? dir.path() : qEnvironmentVariable("KEEP");
    const QString path = folder + QStringLiteral("/bench.fdb");
    {
        Database db;
        CreateDemoDatabases(db, path);
        db.Detach();
    }
    QuitProcess(MeasureInFreshProcess(path));
}
