// virmena-db restore --replace and backup killed at several moments: the original database stays
// whole (the engine's full validation passes) and an older backup stays usable.
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

int RunTool(const QStringList &args)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForFinished(300000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Starts the tool and kills it after `ms` milliseconds; true when it was still running then.
bool KillAfter(const QStringList &args, int ms)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForStarted();
    if (p.waitForFinished(ms)) return false;
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    return true;
}

QString Validate(const QString &file)
{
    QProcess gfix;
    gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", file});
    gfix.waitForFinished(120000);
    const QString out = QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
    // A process killed while writing may leave orphan pages (allocated, never linked in): the
    // engine's careful write order makes that the only trace, and it costs space, not data.
    // Validation counts them as page warnings; any error fails.
    QStringList findings = out.split('\n', Qt::SkipEmptyParts);
    findings.removeIf([](const QString &line) {
        return line.trimmed() == QLatin1String("Summary of validation errors") ||
               line.trimmed().startsWith(QLatin1String("Number of database page warnings"));
    });
    return gfix.exitCode() == 0 && findings.isEmpty() ? QString() : QStringLiteral("gfix %1: %2").arg(gfix.exitCode()).arg(out);
}

int64_t Employees(const QString &file)
{
    Database d;
    d.Attach(SchemaTempDb::LocalParams(file));
    Transaction tr(d, Transaction::Kind::Read);
    const int64_t n = QueryValue(tr, "SELECT COUNT(*) FROM EMPLIST").toInt64();
    tr.Commit();
    d.Detach();
    return n;
}

TEST(KillDuringService, RestoreAndBackupKilledLeaveTheOriginalsWhole)
{
    TempDir dir;
    const QString good = dir.File("good.fdb"), other = dir.File("other.fdb");
    const QString goodFbk = dir.File("good.fbk"), otherFbk = dir.File("other.fbk");
    ASSERT_EQ(RunTool({"demo", good}), 0);
    ASSERT_EQ(RunTool({"create", other}), 0);
    ASSERT_EQ(RunTool({"backup", good, goodFbk}), 0);
    ASSERT_EQ(RunTool({"backup", other, otherFbk}), 0);
    const int64_t people = Employees(good);
    ASSERT_GT(people, 0);

    const int points[] = {50, 200, 500, 1000, 2000};
    int survived = 0, killedWhileRunning = 0;
    for (int ms : points) {
        // a restore of another backup over the good database, killed part-way
        killedWhileRunning += KillAfter({"restore", otherFbk, good, "--replace"}, ms);
        QString problem = Validate(good);
        EXPECT_TRUE(problem.isEmpty()) << "restore killed after " << ms << " ms: " << problem.toStdString();
        // the good database, or (killed after the swap) the whole other one: never a part
        const int64_t now = Employees(good);
        EXPECT_TRUE(now == people || now == 0) << now;
        if (now == 0) ASSERT_EQ(RunTool({"restore", goodFbk, good, "--replace"}), 0);

        // a backup over the older backup file, killed part-way: the older one still restores
        killedWhileRunning += KillAfter({"backup", good, otherFbk, "--replace"}, ms);
        problem = Validate(good);
        EXPECT_TRUE(problem.isEmpty()) << "backup killed after " << ms << " ms: " << problem.toStdString();
        const QString check = dir.File("check.fdb");
        QFile::remove(check);
        EXPECT_EQ(RunTool({"restore", otherFbk, check}), 0) << "backup file spoilt by a kill after " << ms << " ms";
        if (!HasFailure()) ++survived;
    }
    std::cout << "kill points survived: " << survived << " of " << std::size(points) << " (x2: restore and backup), "
              << killedWhileRunning << " kills hit a running service" << std::endl;
    EXPECT_GT(killedWhileRunning, 0);
}

} // namespace
