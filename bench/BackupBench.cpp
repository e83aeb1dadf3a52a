// Backup and restore of one database through our services code and through gbak, in one run.
// Usage: backup_bench DATABASE.fdb [WORKDIR]   (password: VIRMENA_PASSWORD, for a server only)
#include "db/ServiceManager.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {
double RunGbak(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("gbak", args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        fprintf(stderr, "gbak failed: %s\n", p.readAllStandardError().constData());
        exit(1);
    }
    return t.elapsed() / 1000.0;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) { fprintf(stderr, "usage: backup_bench DATABASE.fdb [WORKDIR]\n"); return 2; }
    const QString db = QFileInfo(argv[1]).absoluteFilePath();
    const QString work = argc > 2 ? QString(argv[2]) : QDir::tempPath();
    ServiceParams sp;
    sp.password = qEnvironmentVariable("VIRMENA_PASSWORD");
    ServiceManager svc(sp);
    const QString ours = work + "/bench-ours.fbk", theirs = work + "/bench-gbak.fbk";
    const QString oursDb = work + "/bench-ours.fdb", theirsDb = work + "/bench-gbak.fdb";
    for (const QString &f : {ours, theirs, oursDb, theirsDb}) QFile::remove(f);
    int lines = 0;
    QElapsedTimer t;
    try {
        t.start();
        svc.Backup(db, ours, [&](const QString &) { ++lines; });
        double ourBackup = t.elapsed() / 1000.0;
        double gbakBackup = RunGbak({"-b", "-se", "service_mgr", "-v", "-user", "SYSDBA", db, theirs});
        t.restart();
        svc.Restore(ours, oursDb, true, [&](const QString &) { ++lines; });
        double ourRestore = t.elapsed() / 1000.0;
        double gbakRestore = RunGbak({"-rep", "-se", "service_mgr", "-v", "-user", "SYSDBA", theirs, theirsDb});
        printf("database %s (%.1f MB), %d report lines\n", qPrintable(db), QFileInfo(db).size() / 1e6, lines);
        printf("backup : ours %.2f s, gbak %.2f s, ratio %.2f\n", ourBackup, gbakBackup, ourBackup / gbakBackup);
        printf("restore: ours %.2f s, gbak %.2f s, ratio %.2f\n", ourRestore, gbakRestore, ourRestore / gbakRestore);
    } catch (const DbError &e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    for (const QString &f : {ours, theirs, oursDb, theirsDb}) QFile::remove(f);
    return 0;
}
