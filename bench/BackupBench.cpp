// Backup and restore of one database through our services code and through gbak, in one run.
// Usage: backup_bench DATABASE.fdb [WORKDIR] [RUNS]   (password: VIRMENA_PASSWORD, for a server only)
//
// gbak is timed twice: on its own (it opens the file with the embedded engine itself, the
// comparison the ratios use) and through the service manager, as our code works. The
// distribution's gbak often crashes on its way out after a service run (status 139, nothing on
// stderr, the work itself done): such a run is repeated once, and a second crash is reported
// and left out of the figures instead of ending the benchmark.
#include "db/Database.h"
#include "db/ServiceManager.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {
constexpr double NoTime = std::numeric_limits<double>::infinity();

bool CrashedAtExit(const QProcess &p) { return p.exitStatus() == QProcess::CrashExit || p.exitCode() == 139; }

// Seconds gbak took; NoTime when it crashed twice in a row. Any other failure ends the benchmark.
double RunGbak(const QStringList &args, const QString &output, int *crashes)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile::remove(output);
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start("gbak", args);
        p.waitForFinished(-1);
        const double s = t.elapsed() / 1000.0;
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return s;
        const QByteArray err = p.readAllStandardError().trimmed();
        if (CrashedAtExit(p) && err.isEmpty()) {
            ++*crashes;
            continue;
        }
        fprintf(stderr, "gbak %s failed (exit %d): %s\n", qPrintable(args.join(' ')), p.exitCode(), err.constData());
        exit(1);
    }
    return NoTime;
}

double Best(int runs, const std::function<double()> &f)
{
    double best = NoTime;
    for (int i = 0; i < runs; ++i) best = std::min(best, f());
    return best;
}

void Row(const char *what, double ours, double gbak, double gbakService)
{
    printf("%s: ours %.2f s, gbak %.2f s, ratio %.2f", what, ours, gbak, ours / gbak);
    if (gbakService < NoTime) printf("; gbak through the service manager %.2f s, ratio %.2f\n", gbakService, ours / gbakService);
    else printf("; gbak through the service manager crashed twice, no figure\n");
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) { fprintf(stderr, "usage: backup_bench DATABASE.fdb [WORKDIR] [RUNS]\n"); return 2; }
    const QString db = QFileInfo(argv[1]).absoluteFilePath();
    const QString work = argc > 2 ? QString(argv[2]) : QDir::tempPath();
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    ServiceParams sp;
    sp.password = qEnvironmentVariable("VIRMENA_PASSWORD");
    ServiceManager svc(sp);
    const QString ours = work + "/bench-ours.fbk", theirs = work + "/bench-gbak.fbk", theirsSvc = work + "/bench-gbak-svc.fbk";
    const QString oursDb = work + "/bench-ours.fdb", theirsDb = work + "/bench-gbak.fdb", theirsSvcDb = work + "/bench-gbak-svc.fdb";
    const QStringList files{ours, theirs, theirsSvc, oursDb, theirsDb, theirsSvcDb};
    for (const QString &f : files) QFile::remove(f);
    int lines = 0, crashes = 0;
    try {
        // each kind in turn within a round, so that a change of the machine's load falls on all
        double ourBackup = NoTime, gbakBackup = NoTime, gbakSvcBackup = NoTime;
        double ourRestore = NoTime, gbakRestore = NoTime, gbakSvcRestore = NoTime;
        for (int i = 0; i < runs; ++i) {
            ourBackup = std::min(ourBackup, Best(1, [&] {
                QFile::remove(ours);
                QElapsedTimer t;
                t.start();
                svc.Backup(db, ours, [&](const QString &) { ++lines; });
                return t.elapsed() / 1000.0;
            }));
            gbakBackup = std::min(gbakBackup, RunGbak({"-b", "-v", "-user", "SYSDBA", db, theirs}, theirs, &crashes));
            gbakSvcBackup = std::min(gbakSvcBackup,
                                     RunGbak({"-b", "-se", "service_mgr", "-v", "-user", "SYSDBA", db, theirsSvc}, theirsSvc, &crashes));
        }
        for (int i = 0; i < runs; ++i) {
            ourRestore = std::min(ourRestore, Best(1, [&] {
                QElapsedTimer t;
                t.start();
                svc.Restore(ours, oursDb, true, [&](const QString &) { ++lines; });
                return t.elapsed() / 1000.0;
            }));
            gbakRestore = std::min(gbakRestore, RunGbak({"-rep", "-v", "-user", "SYSDBA", theirs, theirsDb}, theirsDb, &crashes));
            if (QFileInfo::exists(theirsSvc))
                gbakSvcRestore = std::min(gbakSvcRestore, RunGbak({"-rep", "-se", "service_mgr", "-v", "-user", "SYSDBA", theirsSvc, theirsSvcDb},
                                                                  theirsSvcDb, &crashes));
        }
        printf("database %s (%.1f MB), best of %d runs, %d report lines of ours\n", qPrintable(db), QFileInfo(db).size() / 1e6, runs,
               lines);
        Row("backup ", ourBackup, gbakBackup, gbakSvcBackup);
        Row("restore", ourRestore, gbakRestore, gbakSvcRestore);
        printf("gbak crashed at exit %d times (each such run repeated once)\n", crashes);
    } catch (const DbError &e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        QuitProcess(1);
    }
    for (const QString &f : files) QFile::remove(f);
    QuitProcess(0);
}
