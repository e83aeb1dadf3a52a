// The seniority list, the next seniority group list (a year-long period) and the employees by
// post of the demonstration organisations: each builder against one plain select of the current
// assignments, in one run, and the SQL statements each executes (the same for any staff size).
// Not a test: prints the figures. Run it with a database made earlier to skip the data making:
//   seniority_bench [DB]
#include "BenchSupport.h"
#include "platform/EmbeddedEngine.h"
#include "reports/ReportRegistry.h"
#include "reports/seniority/SeniorityReports.h"
#include "reports/tarif/TarifListBuilder.h"
#include "reports/xlsx/SheetWriter.h"
#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
void Measure(Database &db, int org, const char *name, const QDate &date, int runs)
{
    Transaction tr(db, Transaction::Kind::Read);
    int64_t rows = 0;
    const Timing plain = TimePlainSelect(tr, TarifAssignmentsSql(), [&](Statement &st) {
        st.Set("DEP_ID_INTERNAL", org).Set("RATL_ID1", 1).Set("RATL_ID2", 4).Set("EMPS_DATA", date);
    }, runs, &rows);
    SeniorityListData stage;
    const Timing seniority = Best(runs, [&] { stage = BuildSeniorityList(tr, {org, {}, date, "EMP_FNAME"}); });
    NextGroupData next;
    const QDate end = date.addYears(1).addDays(-1);
    const Timing nextGroup = Best(runs, [&] { next = BuildNextGroupList(tr, {org, {}, date, end}); });
    EmpListData byPost;
    const Timing post = Best(runs, [&] { byPost = BuildEmpByPostList(tr, {org, {}, date, 0, {}, "EMP_FNAME"}); });
    ReportDataSet sets;
    AddSeniorityListSources(stage, sets);
    SheetWriter sheet;
    const Timing sheetTime = Best(1, [&] { WriteSeniorityListSheet(sets, sheet); });
    tr.Commit();

    std::printf("%s: %lld current assignments; seniority list %d rows, next group %d rows (%s - %s), by post %d rows\n",
                name, (long long)rows, stage.stage->RecordCount(), next.nextStage->RecordCount(),
                qPrintable(date.toString("dd.MM.yyyy")), qPrintable(end.toString("dd.MM.yyyy")), byPost.list->RecordCount());
    BenchLine("plain select of the current assignments", plain);
    BenchLine("seniority list builder", seniority, &plain);
    BenchLine("next group builder (a year)", nextGroup, &plain);
    BenchLine("employees by post builder (organisation)", post, &plain);
    BenchLine("seniority list sheet operations", sheetTime);
    std::printf("  SQL statements: seniority list %lld, next group %lld, by post %lld\n", (long long)stage.statementCount,
                (long long)next.statementCount, (long long)byPost.statementCount);
}
} // namespace

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();  // the engine in the mode the program and the tool run it
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    QString path = app.arguments().size() > 1 ? app.arguments().at(1) : QString();
    Database db;
    if (path.isEmpty())
        CreateDemoDatabases(db, dir.filePath(QStringLiteral("bench.fdb")));
    else
        AttachBenchDatabase(db, path);
    const std::vector<int> orgs = BenchOrganisations(db);
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Measure(db, orgs.front(), "demo hospital", date, 7);
    Measure(db, orgs.back(), "large organisation", date, 5);
    db.Detach();
    return 0;
}
