// The card index on the large demonstration organisation (10,000 current assignments, 300
// departments): opening it down to the organisation node's rows, reading the list again after
// the employee editor closes, searching, and opening the editor on an employee with
// allowances. Not a test: prints the figures (best of several runs, wall and processor time).
//
// Usage: cardindex_bench [DATABASE]   (an existing database with the large organisation is
// reused; without one a temporary database is made, which takes a while)
#include "BenchTiming.h"
#include "db/Database.h"
#include "personnel/CardIndexData.h"
#include "personnel/EmployeeEditorData.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include "tariff/TariffSettings.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
// Prints one figure: the name padded to 52 columns, wall and processor milliseconds, and the goal
// text when given.
void Line(const char *what, const Timing &t, const char *goal = nullptr)
{
    std::printf("  %-52s %8.1f ms wall %8.1f ms cpu", what, t.wall * 1e3, t.cpu * 1e3);
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    // Declared before the try block.
    int org = 0;
    try {
        if (argc > 1 && QFile::exists(QString::fromLocal8Bit(argv[1]))) {
            db.Attach(Local(QString::fromLocal8Bit(argv[1])));
        } else {
            const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("bench.fdb"));
            std::printf("creating the large demonstration organisation in %s...\n", qPrintable(path));
            db.Create(Local(path));
            CreateDatabaseSchema(db);
            GenerateDemoData(db, DemoSize::Large);
        }
        {
            Transaction r(db, Transaction::Kind::Read);
            org = QueryValue(r, QStringLiteral("SELECT FIRST 1 DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0 "
                                               "AND DEP_DEF = :N"),
                             {{QStringLiteral("N"), QString::fromUtf8(DemoFacts::LargeName)}})
                      .toInt();
            r.Commit();
        }
        if (org == 0) {
            std::printf("the database holds no large demonstration organisation\n");
            QuitProcess(1);
        }
        // Both transactions are handed to the card index and the editor data; write is rolled back
        // at the end, so nothing they write is kept.
        Transaction read(db, Transaction::Kind::Read), write(db, Transaction::Kind::Write);
        const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);

        int rows = 0, departments = 0;
        // A fresh CardIndexData is built in each run, so the time covers opening, sorting and
        // selecting the root node; the counts printed come from the last run.
        const Timing open = Best(5, [&] {
            CardIndexData ci(read, write, org);
            ci.Open();
            ci.SortByColumn(1);
            ci.SelectDepartment(ci.RootDepartment());
            rows = ci.DSetEmpList.RecordCount();
            departments = ci.DSetDep.RecordCount();
        });
        std::printf("large organisation: %d departments, %d rows at the organisation node\n", departments, rows);
        Line("open: tree, look-ups, search list, organisation rows", open, "< 1 s with the window");

        // A separate instance is kept open for the re-read, select and search timings and is
        // closed only at the end.
        CardIndexData ci(read, write, org);
        ci.Open();
        ci.SortByColumn(1);
        ci.SelectDepartment(ci.RootDepartment());
        // The re-read starts with row 5000 of the list current rather than the first row.
        ci.DSetEmpList.SetRecNo(5000);
        const Timing reread = Best(5, [&] { ci.Reread(); });
        Line("re-read after the editor closes (list + search list)", reread, "< 1 s with the window");
        const Timing select = Best(5, [&] { ci.SelectDepartment(ci.RootDepartment()); });
        Line("  the organisation node's rows alone", select);

        const Timing search = Best(5, [&] {
            // Resetting first makes every timed run begin the search afresh rather than continuing
            // from the previous run's last match.
            ci.ResetSearch();
            ci.Search(QStringLiteral("Ива"));
            for (int i = 0; i < 20; ++i) ci.Search(QStringLiteral("Ива"));
        });
        Line("search: first match and 20 more across departments", search);

        // The lowest EMP_ID in the organisation that has an EMP_DSTAGE and at least one
        // EMPSSTIMULATE row, so the editor opens on someone with allowances.
        const int64_t emp = QueryValue(read, QStringLiteral(
            "SELECT FIRST 1 E.EMP_ID FROM EMPLIST E JOIN EMPSSTIMULATE A ON A.EMP_ID = E.EMP_ID "
            "WHERE E.DEP_ID_INTERNAL = :O AND E.EMP_DSTAGE IS NOT NULL ORDER BY E.EMP_ID"),
            {{QStringLiteral("O"), org}}).toInt64();
        // The tariff settings are read once, outside the timings, and shared by every editor run.
        const TariffSettings settings = ReadTariffSettings(read, org);
        const Timing editor = Best(7, [&] {
            EmployeeEditorData ed(read, write, org, settings, date);
            ed.OpenEmployee(emp);
        });
        Line("employee editor data opened (with the live pay)", editor, "< 0.3 s with the window");
        // Opens a blank employee, asks for the suggested personnel number, then cancels, so no
        // employee is added.
        const Timing editorNew = Best(7, [&] {
            EmployeeEditorData ed(read, write, org, settings, date);
            ed.OpenNew();
            (void)ed.PersonnelNumberHint();
            ed.Cancel();
        });
        Line("employee editor data for a new employee (+ free number)", editorNew);
        read.Commit();
        write.Rollback();
        ci.Close();
        if (argc <= 1) db.Drop();
        else db.Detach();
    } catch (const DbError &e) {
        std::printf("error: %s\n", qPrintable(e.text()));
        QuitProcess(1);
    }
    QuitProcess(0);
}
