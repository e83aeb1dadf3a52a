// The bulk operations on the large demonstration organisation (10,000 current assignments, 300
// departments, 1,500 positions): the indexation list of the whole organisation, computing the
// new salaries, saving every ticked row in one transaction with one prepared statement, and
// one allowance added to (and removed from) every assignment. Not a test: prints the figures
// (best of several runs, wall and processor time). The saves are real writes: each run changes
// the database it is given.
//
// Usage: bulk_bench [DATABASE]   (an existing database with the large organisation is reused;
// without one a temporary database is made, which takes a while)
#include "BenchTiming.h"
#include "bulk/core/GroupStimul.h"
#include "bulk/core/IndexationRate.h"
#include "db/Database.h"
#include "platform/EmbeddedEngine.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Prints one figure: the name padded to 58 columns, then wall and processor time in milliseconds
// (Timing holds seconds, so 0.0123 s prints as 12.3 ms), then the goal text only when one is
// given.
void Line(const char *what, const Timing &t, const char *goal = nullptr)
{
    std::printf("  %-58s %8.1f ms wall %8.1f ms cpu", what, t.wall * 1e3, t.cpu * 1e3);
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

// Connection parameters for a local database file as SYSDBA; no password is set here.
ConnectionParams Local(const QString &path)
{
    ConnectionParams p;
    p.databaseName = path;
    p.userName = QStringLiteral("SYSDBA");
    return p;
}
}

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    try {
        // An existing file is attached and reused. A named path that does not exist yet is created
        // there and kept (only detached at the end). With no argument the database is made in the
        // temporary directory and dropped at the end.
        if (argc > 1 && QFile::exists(QString::fromLocal8Bit(argv[1]))) {
            db.Attach(Local(QString::fromLocal8Bit(argv[1])));
        } else {
            const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("bench.fdb"));
            std::printf("creating the large demonstration organisation in %s...\n", qPrintable(path));
            db.Create(Local(path));
            CreateDatabaseSchema(db);
            GenerateDemoData(db, DemoSize::Large);
        }
        // The check below treats an org of 0 as no large organisation found.
        int org = 0;
        int64_t orgDep = 0;
        {
            Transaction r(db, Transaction::Kind::Read);
            // Finds the root department (DEP_PARENT = 0) whose DEP_DEF is the large demonstration
            // name; FIRST 1 takes a single row if several match.
            org = QueryValue(r, QStringLiteral("SELECT FIRST 1 DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0 "
                                               "AND DEP_DEF = :N"),
                             {{QStringLiteral("N"), QString::fromUtf8(DemoFacts::LargeName)}})
                      .toInt();
            // The same root department has two keys: DEP_ID_INTERNAL (org) is given to the
            // constructors, and DEP_ID (orgDep) is given to the list builders.
            orgDep = QueryValue(r, QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :O"),
                                {{QStringLiteral("O"), org}})
                         .toInt64();
            r.Commit();
        }
        if (org == 0) {
            std::printf("the database holds no large demonstration organisation\n");
            QuitProcess(1);
        }
        // One read transaction serves both IndexationRate and GroupStimul for the rest of the run
        // and is committed only after every measurement.
        Transaction read(db, Transaction::Kind::Read);

        IndexationRate ix(db, read, org);
        ix.Open();
        // The list is rebuilt in each of the 5 runs, and the last build stays in EmpList for the
        // computation and save that follow.
        const Timing list = Best(5, [&] { ix.MakeEmployeeList(orgDep); });
        std::printf("large organisation: %d assignments in the indexation list\n", ix.EmpList.RecordCount());
        Line("indexation list of the whole organisation", list, "< 2 s");
        const Timing compute = Best(5, [&] {
            // Computes a 10 percent rise on the Employees page over the list built last; the
            // Money() and false arguments are passed as they stand.
            ix.Compute(IndexationRate::Page::Employees, 10.0, IndexationRate::Method::Percent, Money(), false);
        });
        Line("new salaries computed (10 %)", compute, "< 2 s");
        // Every row is ticked first so that each save writes the whole list; saved keeps the count
        // from the last of the 3 saves, each of which writes to the database.
        Ticks::SetAll(ix.EmpList, true);
        int saved = 0;
        const Timing save = Best(3, [&] { saved = ix.SaveEmployees(); });
        std::printf("  (%d rows written per save)\n", saved);
        Line("all ticked rows saved, one transaction", save, "< 2 s");

        // The staff list is timed alone; its computation runs once, untimed, before every position
        // is ticked.
        const Timing staffList = Best(5, [&] { ix.MakeStaffList(orgDep); });
        ix.Compute(IndexationRate::Page::Staff, 10.0, IndexationRate::Method::Percent, Money(), false);
        Ticks::SetAll(ix.StaffList, true);
        int savedStaff = 0;
        const Timing staffSave = Best(3, [&] { savedStaff = ix.SaveStaff(); });
        Line("staff list of the whole organisation", staffList);
        std::printf("  (%d positions written per save)\n", savedStaff);
        Line("all ticked positions saved, one transaction", staffSave);

        GroupStimul gs(db, read, org);
        gs.Open();
        const Timing gsList = Best(3, [&] { gs.MakeEmployeeList(orgDep); });
        Line("group allowance list of the whole organisation", gsList);
        Ticks::SetAll(gs.EmpList, true);
        // The allowance kind is the first STIMULATE row with code 220.
        const int64_t kind = QueryValue(read, QStringLiteral("SELECT FIRST 1 STIM_ID FROM STIMULATE WHERE STIM_COD = 220"))
                                 .toInt64();
        int added = 0, removed = 0;
        Timing add, remove;
        // Add and remove alternate within each of the three rounds, so each round removes what it
        // has just added before the next add. Each kind is timed with a single run.
        for (int i = 0; i < 3; ++i) {
            const Timing a = Best(1, [&] {
                gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Add, kind, 5.0, std::nullopt, &added);
            });
            const Timing r = Best(1, [&] {
                gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Remove, kind, std::nullopt, std::nullopt, &removed);
            });
            // The minimum is kept field by field, so the best wall and the best processor time may
            // come from different rounds.
            add.wall = std::min(add.wall, a.wall);
            add.cpu = std::min(add.cpu, a.cpu);
            remove.wall = std::min(remove.wall, r.wall);
            remove.cpu = std::min(remove.cpu, r.cpu);
        }
        // The count reported is the one from the last add.
        std::printf("  (%d assignments each time)\n", added);
        Line("one allowance added to every assignment", add, "< 3 s");
        Line("that allowance removed from every assignment", remove);
        gs.Close();
        read.Commit();
        // Only the temporary database is dropped; a database named on the command line, even one
        // made by this run, is kept.
        if (argc <= 1) db.Drop();
        else db.Detach();
    } catch (const DbError &e) {
        std::printf("error: %s\n", qPrintable(e.text()));
        QuitProcess(1);
    }
    QuitProcess(0);
}
