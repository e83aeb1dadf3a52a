// Pay of every current assignment and vacancy of the demonstration organisations: the batch
// path against one plain select of the same assignment rows, its statement count, and the
// live path's time per assignment. Not a test: prints the figures.
//
// Both wall time and processor time are shown: on a shared machine the wall time of a run
// includes waiting for a core, the processor time does not.
#include "BenchTiming.h"
#include "db/Database.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffCalculator.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <tuple>

namespace {
// Prints one figure line in milliseconds. Given a base, it adds the ratio of wall time and of cpu
// time to the base's. For example, 30 ms against a 10 ms base prints 3.00 x.
void Line(const char *what, const Timing &t, const Timing *base = nullptr)
{
    std::printf("  %-44s %9.1f ms wall %9.1f ms cpu", what, t.wall * 1e3, t.cpu * 1e3);
    if (base) std::printf("   = %.2f x / %.2f x", t.wall / base->wall, t.cpu / base->cpu);
    std::printf("\n");
}

// Uses one read transaction. It times the plain select of the current assignments as the baseline
// and the full batch pay path. It then times the batch path broken into its parts, and the live
// path once, then prints all figures together.
void Measure(Database &db, int org, const char *name, const QDate &date, int runs)
{
    Transaction tr(db, Transaction::Kind::Read);
    int64_t rows = 0;
    // The baseline reads every column of every row with Get, so the values are fetched as the pay
    // path would need them. rows is reset in each repetition, so it holds one run's count.
    const Timing plain = Best(runs, [&] {
        Statement st(tr, CurrentAssignmentsSql());
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), org).Set(QStringLiteral("EMPS_DATA"), date);
        st.Open();
        rows = 0;
        while (st.Fetch()) {
            for (int c = 0; c < st.ColumnCount(); ++c) (void)st.Get(c);
            ++rows;
        }
        st.Close();
    });

    OrganisationPayRun batchRun;
    int64_t loadStatements = 0;
    // The whole batch path as a caller runs it: the settings row, the organisation's tariff data
    // loaded into a BatchTariffSource, then the pay run. loadStatements and batchRun keep the last
    // repetition's results.
    const Timing batch = Best(runs, [&] {
        const TariffSettings settings = ReadTariffSettings(tr, org);
        BatchTariffSource source(LoadTariffData(tr, org));
        loadStatements = source.StatementCount();
        batchRun = ComputeOrganisationPay(tr, org, date, true, source, settings);
    });
    // Adds the run's own statements, the load's statements and one for the settings read. For
    // example, a run of 2 and a load of 5 give 2 + 5 + 1 = 8.
    const int64_t batchStatements = batchRun.statementCount + loadStatements + 1;   // + the settings row
    size_t vacancies = 0;
    // Lines without an empsId are counted as vacancies.
    for (const PayLine &l : batchRun.lines) vacancies += !l.empsId;

    // Where the batch time goes.
    const Timing loadSql = Best(runs, [&] { (void)LoadTariffData(tr, org); });
    const Timing load = Best(runs, [&] { BatchTariffSource source(LoadTariffData(tr, org)); });
    const TariffSettings settings = ReadTariffSettings(tr, org);
    // Loaded once and shared by run and compute, so neither of those timings includes the load.
    BatchTariffSource loaded(LoadTariffData(tr, org));
    const Timing run = Best(runs, [&] { ComputeOrganisationPay(tr, org, date, true, loaded, settings); });
    std::vector<std::tuple<AssignmentRow, QDate, QDate>> inMemory;
    {
        Statement st(tr, CurrentAssignmentsSql());
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), org).Set(QStringLiteral("EMPS_DATA"), date);
        st.Open();
        while (st.Fetch()) inMemory.emplace_back(AssignmentRowFrom(st), st.Get("EMP_DSTAGE").toDate(), st.Get("EMP_DSPECSTAG").toDate());
        st.Close();
    }
    TariffCalculator calc(&loaded);
    calc.SetSettings(settings);
    const Timing compute = Best(runs, [&] {
        // Passes the row, the EMP_DSTAGE date, the reference date, the EMP_DSPECSTAG date and
        // true. The results are discarded; only the time is kept.
        for (const auto &[row, ordinary, special] : inMemory) calc.ComputeAssignmentPay(row, ordinary, date, special, true);
    });

    OrganisationPayRun liveRun;
    // The live path is timed once only, with a LiveTariffSource made on the same transaction.
    const Timing live = Best(1, [&] {
        LiveTariffSource source(tr, org);
        liveRun = ComputeOrganisationPay(tr, org, date, true, source, settings);
    });
    tr.Commit();

    std::printf("%s: %lld assignments and %zu vacancies current on %s\n", name, (long long)rows, vacancies,
                qPrintable(date.toString(Qt::ISODate)));
    Line("plain select of the assignment rows", plain);
    Line("batch pay of assignments and vacancies", batch, &plain);
    Line("  the load's statements", loadSql);
    Line("  the load with the source built", load);
    Line("  the run over loaded data (2 selects + pay)", run);
    Line("  the pay computation alone, all assignments", compute);
    std::printf("  batch statements executed: %lld (load %lld, settings 1, positions and assignments 2)\n",
                (long long)batchStatements, (long long)loadStatements);
    // The time per line divides by at least 1, so with no lines the total is shown instead of a
    // division by zero. For example, 120 ms over 400 lines prints 300 us.
    std::printf("  live pay: %.1f ms wall, %.1f us per line, %lld statements for %zu lines\n", live.wall * 1e3,
                live.wall * 1e6 / std::max<size_t>(1, liveRun.lines.size()), (long long)liveRun.statementCount,
                liveRun.lines.size());
}

// "--repeat DB ORG N": only the batch pay of one organisation of an existing database, N times
// (for a profiler: no data making, no live path in the samples).
int Repeat(const QString &path, int org, int times)
{
    // Attaches with only the database name set in the parameters.
    Database db;
    ConnectionParams params;
    params.databaseName = path;
    db.Attach(params);
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Transaction tr(db, Transaction::Kind::Read);
    size_t lines = 0;
    // Each repetition runs the whole batch path again: settings, load and pay.
    const Timing t = Best(times, [&] {
        const TariffSettings settings = ReadTariffSettings(tr, org);
        BatchTariffSource source(LoadTariffData(tr, org));
        lines = ComputeOrganisationPay(tr, org, date, true, source, settings).lines.size();
    });
    tr.Commit();
    db.Detach();
    std::printf("%zu lines; best of %d: %.1f ms wall, %.1f ms cpu\n", lines, times, t.wall * 1e3, t.cpu * 1e3);
    return 0;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly four arguments starting with "--repeat" run only Repeat. A non-numeric ORG or N
    // becomes 0 through atoi.
    if (argc == 5 && QByteArray(argv[1]) == "--repeat")
        QuitProcess(Repeat(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])));
    QTemporaryDir dir;
    Database db;
    ConnectionParams params;
    params.databaseName = dir.filePath(QStringLiteral("bench.fdb"));
    std::printf("creating the demonstration databases...\n");
    // Both sizes of demonstration data go into the one file. The first organisation key returned
    // for each size is the one measured.
    db.Create(params);
    CreateDatabaseSchema(db);
    const std::vector<int> demo = GenerateDemoData(db, DemoSize::Demo);
    const std::vector<int> large = GenerateDemoData(db, DemoSize::Large);
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Measure(db, demo.front(), "demo organisation", date, 7);
    Measure(db, large.front(), "large organisation", date, 7);
    // Drops the database file before quitting.
    db.Drop();
    QuitProcess(0);
}
