// The payroll fund of a year and the fund by post on the demonstration organisations: each
// builder against one plain select of the organisation's current assignments, in one run, and
// the statements each executes (the same for the demonstration hospital and the large
// organisation when nothing is read per assignment or position). Not a test: prints the figures.
#include "BenchSupport.h"
#include "reports/fund/FondBuilder.h"
#include "tariff/OrganisationPay.h"
#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
void Measure(Database &db, int org, const char *name, int runs)
{
    const int year = DemoFacts::ReferenceYear + 1;
    const QDate jan1(year, 1, 1);
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Transaction tr(db, Transaction::Kind::Read);
    int64_t rows = 0;
    auto plainOn = [&](const QDate &d) {
        return TimePlainSelect(tr, CurrentAssignmentsSql(),
                               [&](Statement &st) { st.Set("DEP_ID_INTERNAL", org).Set("EMPS_DATA", d); }, runs, &rows);
    };
    const Timing plain = plainOn(jan1);
    FondData fund;
    FondParams p;
    p.organisationKey = org;
    p.year = year;
    const Timing build = Best(runs, [&] { fund = BuildFond(tr, p); });
    const int64_t fundRows = fund.fond->RecordCount();
    std::printf("%s: %lld current assignments on %s, %lld fund rows\n", name, (long long)rows,
                qPrintable(jan1.toString("dd.MM.yyyy")), (long long)fundRows);
    BenchLine("plain select of the current assignments", plain);
    BenchLine("payroll fund builder (whole organisation)", build, &plain);
    std::printf("  SQL statements executed by the fund builder: %lld\n", (long long)fund.statementCount);

    const Timing plain2 = plainOn(date);
    FondProffData prof;
    const Timing build2 = Best(runs, [&] { prof = BuildFondProff(tr, {org, {}, date}); });
    std::printf("  on %s: %lld current assignments, %d rows by post\n", qPrintable(date.toString("dd.MM.yyyy")),
                (long long)rows, prof.rows->RecordCount());
    BenchLine("plain select of the current assignments", plain2);
    BenchLine("fund by post builder", build2, &plain2);
    std::printf("  SQL statements executed by the fund by post builder: %lld\n", (long long)prof.statementCount);
    tr.Commit();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    Database db;
    CreateDemoDatabases(db, dir.filePath(QStringLiteral("bench.fdb")));
    const std::vector<int> orgs = BenchOrganisations(db);
    Measure(db, orgs.front(), "demo hospital", 7);
    Measure(db, orgs.back(), "large organisation", 5);
    db.Detach();
    QuitProcess(0);
}
