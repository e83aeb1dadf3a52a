// Pay of every current assignment and vacancy of the demonstration organisations: the batch
// path against one plain select of the same assignment rows, its statement count, and the
// live path's time per assignment. Not a test: prints the figures.
#include "db/Database.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/OrganisationPay.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Best of `runs` (the machine is shared; the best run is the least disturbed).
double BestSeconds(int runs, const std::function<void()> &f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

void Measure(Database &db, int org, const char *name, const QDate &date, int runs)
{
    Transaction tr(db, Transaction::Kind::Read);
    int64_t rows = 0;
    const double plain = BestSeconds(runs, [&] {
        Statement st(tr, QString::fromUtf8(CurrentAssignmentsSql()));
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
    const double batch = BestSeconds(runs, [&] {
        const TariffSettings settings = ReadTariffSettings(tr, org);
        BatchTariffSource source(LoadTariffData(tr, org));
        loadStatements = source.StatementCount();
        batchRun = ComputeOrganisationPay(tr, org, date, true, source, settings);
    });
    const int64_t batchStatements = batchRun.statementCount + loadStatements + 1;   // + the settings row
    size_t vacancies = 0;
    for (const PayLine &l : batchRun.lines) vacancies += !l.empsId;

    OrganisationPayRun liveRun;
    const double live = BestSeconds(1, [&] {
        LiveTariffSource source(tr, org);
        liveRun = ComputeOrganisationPay(tr, org, date, true, source, ReadTariffSettings(tr, org));
    });
    tr.Commit();

    std::printf("%s: %lld assignments, %zu vacancies on %s\n", name, (long long)rows, vacancies,
                qPrintable(date.toString(Qt::ISODate)));
    std::printf("  plain select of the assignment rows : %8.3f ms\n", plain * 1e3);
    std::printf("  batch pay (load + compute)          : %8.3f ms  = %.2f x the plain select\n", batch * 1e3,
                batch / plain);
    std::printf("  batch statements executed           : %lld (load %lld)\n", (long long)batchStatements,
                (long long)loadStatements);
    std::printf("  live pay                            : %8.3f ms  = %.1f us per line, %lld statements\n",
                live * 1e3, live * 1e6 / std::max<size_t>(1, liveRun.lines.size()), (long long)liveRun.statementCount);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    ConnectionParams params;
    params.databaseName = dir.filePath(QStringLiteral("bench.fdb"));
    std::printf("creating the demonstration databases...\n");
    db.Create(params);
    CreateDatabaseSchema(db);
    QElapsedTimer t;
    t.start();
    const std::vector<int> demo = GenerateDemoData(db, DemoSize::Demo);
    const std::vector<int> large = GenerateDemoData(db, DemoSize::Large);
    std::printf("  generated in %.1f s\n", t.elapsed() / 1e3);
    const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    Measure(db, demo.front(), "demo organisation", date, 5);
    Measure(db, large.front(), "large organisation", date, 5);
    db.Drop();
    return 0;
}
