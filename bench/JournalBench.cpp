// What the change journal costs: the indexation of every assignment of the large demonstration
// organisation and a one-row editor save, each with the journal's triggers and with them
// switched off (as on a database without the journal), alternating, best of several runs; then
// the journal's window on a journal of a million rows with a filter of one month. Not a test:
// prints the figures. The runs write: give it a copy.
//
// Usage: journal_bench DATABASE   (a database made by `virmena-db demo DATABASE --size large`)
#include "BenchTiming.h"
#include "bulk/core/BulkLists.h"
#include "bulk/core/IndexationRate.h"
#include "db/Database.h"
#include "db/OperationTag.h"
#include "maintenance/core/ChangeJournal.h"
#include "platform/EmbeddedEngine.h"
#include "reports/changes/JournalView.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {
// Multiplies the wall and CPU times by 1e3 before printing them as milliseconds. When base is
// given it also prints the wall-time ratio: 120 ms against 80 ms shows 1.50 x. When goal is given
// it appends that text unchanged.
void Line(const char *what, const Timing &t, const Timing *base = nullptr, const char *goal = nullptr)
{
    std::printf("  %-52s %8.1f ms wall %8.1f ms cpu", what, t.wall * 1e3, t.cpu * 1e3);
    if (base) std::printf("   = %.2f x", t.wall / base->wall);
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

// Switches the trigger named <table>_JOURNAL on or off for each table in JournaledTables(). All
// the statements run in one write transaction with one commit. Raw parsing hands the ALTER TRIGGER
// text to the engine as written.
void SetTriggers(Database &db, bool active)
{
    Transaction tr(db, Transaction::Kind::Write);
    for (const QString &table : JournaledTables()) {
        Statement st(tr, QStringLiteral("ALTER TRIGGER %1_JOURNAL %2").arg(table, active ? "ACTIVE" : "INACTIVE"),
                     Statement::Parse::Raw);
        st.Execute();
    }
    tr.Commit();
}
}

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();
    QCoreApplication app(argc, argv);
    // Exits with 2 before any connection attempt when the argument is missing or names no existing
    // file.
    if (argc < 2 || !QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        std::printf("usage: journal_bench DATABASE (a copy of a database made by virmena-db demo --size large)\n");
        return 2;
    }
    Database db;
    try {
        ConnectionParams p;
        p.databaseName = QString::fromLocal8Bit(argv[1]);
        db.Attach(p);
        int org = 0;
        int64_t orgDep = 0, emps = 0;
        {
            Transaction r(db, Transaction::Kind::Read);
            // Without a journal there is nothing to compare, so the run stops with exit code 1.
            if (!HasChangeJournal(r)) {
                std::printf("the database has no change journal\n");
                QuitProcess(1);
            }
            org = QueryValue(r, QStringLiteral("SELECT FIRST 1 DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_DEF = :N"),
                             {{QStringLiteral("N"), QString::fromUtf8(DemoFacts::LargeName)}}).toInt();
            orgDep = QueryValue(r, QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :O"),
                                {{QStringLiteral("O"), org}}).toInt64();
            // The lowest assignment id of that organisation. It is the row the one-row save
            // updates, and the starting key of the synthetic journal rows (JRN_KEY = EMPS + J).
            emps = QueryValue(r, QStringLiteral("SELECT MIN(S.EMPS_ID) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                                                "WHERE E.DEP_ID_INTERNAL = :O"), {{QStringLiteral("O"), org}}).toInt64();
            r.Commit();
        }
        if (!org) {
            std::printf("the database holds no large demonstration organisation\n");
            QuitProcess(1);
        }

        // This read transaction stays open across both timing loops while the writes run in their
        // own transactions.
        Transaction read(db, Transaction::Kind::Read);
        IndexationRate ix(db, read, org);
        ix.Open();
        ix.MakeEmployeeList(orgDep);
        // Ticks every assignment in the list, so SaveEmployees writes all of them.
        Ticks::SetAll(ix.EmpList, true);
        std::printf("large organisation: %d assignments\n", ix.EmpList.RecordCount());
        Timing with, without;
        double percent = 1;
        // Three rounds, each run first with the journal off and then on, so drift in the machine
        // affects both modes alike. percent goes 1, 1.5, 2, …, 3.5 over the six computes, so every
        // save writes changed values. Compute is outside the timed lambda.
        for (int run = 0; run < 3; ++run) {
            for (bool journal : {false, true}) {
                SetTriggers(db, journal);
                ix.Compute(IndexationRate::Page::Employees, percent, IndexationRate::Method::Percent, Money(), false);
                percent += 0.5;
                const Timing t = Best(1, [&] { ix.SaveEmployees(); });
                // Keeps the minimum wall time and the minimum CPU time separately per mode. The
                // two minima may therefore come from different rounds.
                Timing &best = journal ? with : without;
                best.wall = std::min(best.wall, t.wall);
                best.cpu = std::min(best.cpu, t.cpu);
            }
        }
        Line("indexation save, journal off (as without it)", without);
        Line("indexation save with the journal", with, &without, "<= 1.5 x");

        Timing saveWith, saveWithout;
        // Five rounds of a single-row update. Adding 1 to the rate and storing the round number in
        // the text makes each update change the row, so the trigger has a difference to record.
        for (int run = 0; run < 5; ++run)
            for (bool journal : {false, true}) {
                SetTriggers(db, journal);
                const Timing t = Best(1, [&] {
                    Transaction w(db, Transaction::Kind::Write);
                    TagOperation(w, QStringLiteral("Карточка работника: проверка скорости"));
                    ExecSql(w, QStringLiteral("UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE + 1, EMPS_TEXT = :T WHERE EMPS_ID = :E"),
                            {{QStringLiteral("T"), Value(QString::number(run))}, {QStringLiteral("E"), Value(emps)}});
                    w.Commit();
                });
                Timing &best = journal ? saveWith : saveWithout;
                best.wall = std::min(best.wall, t.wall);
                best.cpu = std::min(best.cpu, t.cpu);
            }
        // Leaves the triggers active, so the database ends with the journal switched on.
        SetTriggers(db, true);
        Line("one-row editor save, journal off", saveWithout);
        Line("one-row editor save with the journal", saveWith, &saveWithout, "within noise");
        read.Commit();

        // a journal of a million rows over two years: 2,000 operations of 500 salary changes each
        const int64_t rows = QueryValue(read, QStringLiteral("SELECT COUNT(*) FROM JOURNAL")).toInt64();
        read.Commit();
        if (rows < 1000000) {
            std::printf("filling the journal to a million rows...\n");
            Transaction w(db, Transaction::Kind::Write);
            Statement st(w, QStringLiteral(
                "EXECUTE BLOCK (ORG INTEGER = ?, EMPS INTEGER = ?) AS DECLARE OP BIGINT; DECLARE I INTEGER = 0; DECLARE J INTEGER; "
                "BEGIN WHILE (I < 2000) DO BEGIN OP = GEN_ID(GEN_JOURNAL_OPERATION, 1); "
                "INSERT INTO JOURNAL_OPERATION (JOP_ID, JOP_TIME, JOP_DESCRIPTION, JOP_OUTSIDE, JOP_HOST, JOP_OSUSER, JOP_PROGRAM) "
                "VALUES (:OP, DATEADD(:I * 525 MINUTE TO TIMESTAMP '2024-01-01 08:00:00'), 'Индексация окладов: 1 %', 0, "
                "'host', 'user', 'journal_bench'); J = 0; WHILE (J < 500) DO BEGIN "
                "INSERT INTO JOURNAL (JRN_ID, JOP_ID, JRN_TABLE, JRN_KEY, JRN_KIND, JRN_ORG, JRN_EMP, JRN_DEP, JRN_COLUMN, JRN_OLD, JRN_NEW) "
                "VALUES (GEN_ID(GEN_JOURNAL, 1), :OP, 'EMPSTAF', :EMPS + :J, 'U', :ORG, NULL, NULL, 'EMPS_RATE', '10000.00', '10100.00'); "
                "J = J + 1; END I = I + 1; END END"), Statement::Parse::Raw);
            // Sets the positional parameters of the block: 0 is ORG and 1 is EMPS.
            st.Set(0, Value(org));
            st.Set(1, Value(emps));
            st.Execute();
            w.Commit();
        }
        JournalFilter f;
        f.organisation = org;
        // This month starts 425 days after the first synthetic operation. With 525-minute steps,
        // operations I = 1165 to 1249 fall inside it, which is 85 operations or 42,500 synthetic
        // lines, plus any real ones.
        f.from = QDate(2025, 3, 1);
        f.to = QDate(2025, 3, 31);
        size_t ops = 0, lines = 0;
        // Keeps the fastest of three reads, each in its own read transaction. ops and lines hold
        // the counts from the last read.
        const Timing look = Best(3, [&] {
            Transaction r(db, Transaction::Kind::Read);
            const std::vector<JournalOperation> got = ReadJournal(r, f);
            ops = got.size();
            lines = 0;
            for (const JournalOperation &o : got) lines += o.changes.size();
            r.Commit();
        });
        // The row count is queried again outside the timed reads, so it includes any rows just
        // inserted.
        std::printf("journal of %lld rows; March 2025: %zu operations, %zu lines\n",
                    (long long)QueryValue(read, QStringLiteral("SELECT COUNT(*) FROM JOURNAL")).toInt64(), ops, lines);
        read.Commit();
        Line("journal read for one month (the window's data)", look, nullptr, "< 1 s");
        db.Detach();
    } catch (const DbError &e) {
        std::printf("failed: %s\n", e.text().toUtf8().constData());
        QuitProcess(1);
    }
    QuitProcess(0);
}
