// The card index window on the large demonstration organisation, as the user waits for it:
// from the "Картотека" command to the grid painted with the organisation node's rows, from
// "Редактировать" to the employee editor painted with its live pay, and from the editor's
// closing to the list read again and painted. Not a test: prints the figures (first run and
// best of the following ones, wall time) and the peak resident memory.
//
// Usage: cardindex_window_bench DATABASE   (a database holding the large organisation, made by
//        `virmena-db demo DATABASE --size large`; QT_QPA_PLATFORM=offscreen by default)
#include "session/DMVirmena.h"
#include "db/Database.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/CardIndexData.h"
#include "personnel/ModifiEmpList.h"
#include "schema/DemoData.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {
// Three passes of deferred deletions and posted events, so that work queued during one pass is
// also handled before a timing stops.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void Line(const char *what, const std::vector<double> &ms, const char *goal)
{
    // The best skips the first run, which is printed on its own as "first"; this needs at least
    // two entries, and runs is 6.
    const double best = *std::min_element(ms.begin() + 1, ms.end());
    std::printf("  first %7.1f ms   best of %zu %7.1f ms   (goal %s)   %s\n", ms.front(), ms.size() - 1, best, goal,
                what);
}
}  // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is built, so the offscreen default must be set
    // before it; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || !QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        std::printf("usage: cardindex_window_bench DATABASE (with the large demonstration organisation)\n");
        QuitProcess(2);
    }
    QTemporaryDir dir;
    try {
        // The session's settings file lives in the temporary directory and goes away with it.
        DMVirmena dm(dir.filePath(QStringLiteral("virmena.ini")));
        dm.SwitchDatabase(QString::fromLocal8Bit(argv[1]));
        int64_t emp = 0;
        {
            // A separate, short-lived connection only looks up the two keys and is detached before
            // any window opens.
            Database db;
            ConnectionParams params;
            params.databaseName = QString::fromLocal8Bit(argv[1]);
            db.Attach(params);
            Transaction r(db, Transaction::Kind::Read);
            dm.OrganisationKey = QueryValue(r, QStringLiteral("SELECT FIRST 1 DEP_ID_INTERNAL FROM DEPARTMENT "
                                                              "WHERE DEP_PARENT = 0 AND DEP_DEF = :N"),
                                            {{QStringLiteral("N"), QString::fromUtf8(DemoFacts::LargeName)}})
                                     .toInt();
            dm.OrganisationName = QString::fromUtf8(DemoFacts::LargeName);
            emp = QueryValue(r, QStringLiteral("SELECT FIRST 1 E.EMP_ID FROM EMPLIST E JOIN EMPSSTIMULATE A "
                                               "ON A.EMP_ID = E.EMP_ID WHERE E.DEP_ID_INTERNAL = :O "
                                               "AND E.EMP_DSTAGE IS NOT NULL ORDER BY E.EMP_ID"),
                             {{QStringLiteral("O"), dm.OrganisationKey}})
                      .toInt64();
            r.Commit();
            db.Detach();
        }
        // Both a missing organisation and the lack of an employee with allowances end the run with
        // exit code 1.
        if (dm.OrganisationKey == 0 || emp == 0) {
            std::printf("the database holds no large demonstration organisation\n");
            QuitProcess(1);
        }
        dm.LoadTariffSettings();
        const QDate date(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);

        // Six runs give one first figure and the best of five.
        const int runs = 6;
        std::vector<double> open, editor, reread;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // Each run builds a new window; the time runs from construction to the grid repainted
            // after the event queue has settled.
            auto *w = new BrowseEmpList(dm);
            w->E_Date->setDate(date);
            w->resize(1200, 700);
            w->show();
            Settle();
            // repaint paints at once, so the painting is inside the measured time rather than left
            // pending.
            w->repaint();
            open.push_back(t.nsecsElapsed() / 1e6);
            rows = w->DBGEmpList()->Model()->RowCount();

            // Makes the chosen employee current, so the edit command opens the editor on them.
            w->Data().DSetEmpList.Locate({{"EMP_ID", emp}});
            t.restart();
            w->NModifiClick();
            Settle();
            // A QPointer reads as null if the editor has been deleted, which the check below
            // relies on.
            QPointer<ModifiEmpList> ed = w->Editor();
            if (!ed) {
                std::printf("the editor did not open\n");
                QuitProcess(1);
            }
            ed->repaint();
            editor.push_back(t.nsecsElapsed() / 1e6);

            t.restart();
            // Cancelling closes the editor; the time covers the list being read again and the
            // window repainted.
            ed->NCancelClick();
            Settle();
            w->repaint();
            reread.push_back(t.nsecsElapsed() / 1e6);
            // The window is closed, deleted and the queue settled, so each run starts with no
            // window left from the one before.
            w->close();
            delete w;
            Settle();
        }
        std::printf("large organisation: %d rows at the organisation node, window 1200x700\n", rows);
        Line("\"Картотека\" to the organisation's rows painted", open, "< 1 s");
        Line("\"Редактировать\" to the editor painted", editor, "< 0.3 s");
        Line("editor closed to the list read again and painted", reread, "< 1 s");
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("  peak resident memory %.0f MB\n", ru.ru_maxrss / 1024.0);
        // Flushes the figures to stdout before the process is ended.
        std::fflush(stdout);
    } catch (const DbError &e) {
        std::printf("error: %s\n", qPrintable(e.text()));
        QuitProcess(1);
    }
    QuitProcess(0);
}
