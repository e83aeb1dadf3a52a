// The program and virmena-db on one embedded database at once: this test process stands for
// the program (it prepared the engine as the program does and keeps the file attached) while
// the real tool works on the same file.
#include "db/Database.h"
#include "db/DatabaseInUse.h"
#include "fixtures/SchemaDb.h"
#include "platform/EmbeddedEngine.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#ifdef Q_OS_LINUX
#include <pthread.h>
#include <csignal>
#endif

namespace {

struct ToolResult {
    int exitCode = -1;
    QString err;
};

ToolResult RunDbTool(const QStringList &args, int waitMs = 120000)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    if (!p.waitForFinished(waitMs)) {
        // stalled: ended here so that the test reports it instead of hanging the run
        p.kill();
        p.waitForFinished(5000);
        return {-2, QStringLiteral("still running after %1 ms").arg(waitMs)};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

void WriteScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

int64_t Count(Database &db, const QString &sql)
{
    Transaction tr(db, Transaction::Kind::Read);
    return QueryValue(tr, sql).toInt64();
}

} // namespace

TEST(SharedDatabase, TheToolWritesWhileAnotherProcessKeepsTheFileOpen)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("FIREBIRD")) << "the test program did not start the engine in the shared mode";
    SchemaTempDb db(SchemaTempDb::Content::Demo);  // attached by this process for the whole test
    const int64_t organisations = Count(db.Db(), "SELECT COUNT(*) FROM CORPORATE");
    ASSERT_GT(organisations, 0);
    {
        // a transaction of ours stays open while the tool works, as a window's would
        Transaction mine(db.Db(), Transaction::Kind::Write);
        ExecSql(mine, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25");
        mine.Commit();
    }
    Transaction reading(db.Db(), Transaction::Kind::Read);
    ASSERT_EQ(QueryValue(reading, "SELECT COUNT(*) FROM SCRIPTFULFIL").toInt64(), 0);

    const QString script = db.Dir().File("update.sql");
    WriteScript(script, "UPDATE CORPORATE SET CORP_MROT = 27093;\n");
    const ToolResult r = RunDbTool({"script", db.FilePath(), script});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // the tool's committed work is seen here at once, and this process still writes
    EXPECT_EQ(QueryValue(reading, "SELECT COUNT(*) FROM SCRIPTFULFIL").toInt64(), 1);
    reading.Commit();
    EXPECT_EQ(Count(db.Db(), "SELECT COUNT(*) FROM CORPORATE WHERE CORP_MROT = 27093 AND CORP_PERCENTCOUNTRY = 25"), organisations);
    Transaction after(db.Db(), Transaction::Kind::Write);
    EXPECT_EQ(ExecSql(after, "UPDATE CORPORATE SET CORP_MROT = 30000"), organisations);
    after.Commit();
}

TEST(SharedDatabase, AProgramHoldingTheFileAloneIsNamedInRussian)
{
    SchemaTempDb db;
    const QString path = db.FilePath();
    db.Db().Detach();

    // isql with the machine's own configuration opens the file in the engine's default mode,
    // which takes it for one process alone
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD");
    env.remove("FIREBIRD_LOCK");
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", {"-user", "SYSDBA", "-q", path});
    if (!isql.waitForStarted(5000)) GTEST_SKIP() << "isql-fb (firebird3.0-utils) is not installed";
    isql.write("SELECT COUNT(*) FROM CORPORATE;\n");
    const QDeadlineTimer deadline(20000);
    while (ProgramsUsingFile(path).isEmpty() && !deadline.hasExpired()) QThread::msleep(50);
    ASSERT_FALSE(ProgramsUsingFile(path).isEmpty()) << "isql-fb did not open the database";

    Database mine;
    try {
        mine.Attach(SchemaTempDb::LocalParams(path));
        ADD_FAILURE() << "attached to a file another process holds alone";
    } catch (const DbError &e) {
        EXPECT_TRUE(IsDatabaseInUse(e));
        EXPECT_TRUE(e.text().startsWith("База данных \"" + path + "\" открыта другой программой")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("isql-fb (процесс ")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Закройте эту программу")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("I/O error during \"lock\"")) << e.text().toStdString();  // the server's text stays below
        // what the program's start shows: the Russian paragraph alone
        EXPECT_EQ(DatabaseInUseMessage(e.text()), e.text().section("\n\n", 0, 0));
        EXPECT_FALSE(DatabaseInUseMessage(e.text()).contains("I/O error"));
    }
    const QString script = db.Dir().File("update.sql");
    WriteScript(script, "UPDATE CORPORATE SET CORP_MROT = 1;\n");
    const ToolResult r = RunDbTool({"script", path, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("открыта другой программой") && r.err.contains("isql-fb")) << r.err.toStdString();

    isql.closeWriteChannel();
    if (!isql.waitForFinished(10000)) isql.kill();
    // once the other program is gone, the file opens again
    EXPECT_NO_THROW(mine.Attach(SchemaTempDb::LocalParams(path)));
    EXPECT_TRUE(DatabaseInUseMessage("Не удалось подключиться\n\nI/O error").isEmpty());
}

// Two processes opening one file shared must keep the engine's lock files in one folder; one of
// another folder (another user's, or a FIREBIRD_LOCK of its own) is refused, not let in to write
// with locks the program never sees.
TEST(SharedDatabase, AProcessOfAnotherLockFolderIsRefused)
{
    SchemaTempDb db;
    const QString script = db.Dir().File("update.sql");
    WriteScript(script, "UPDATE CORPORATE SET CORP_MROT = 1;\n");
    TempDir otherLocks;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", otherLocks.Path());
    tool.setProcessEnvironment(env);
    tool.start(VIRMENA_DB_TOOL, {"script", db.FilePath(), script});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("открыта другой программой") && err.contains("FIREBIRD_LOCK")) << err.toStdString();

    db.Db().Detach();  // alone on the file, any folder will do
    tool.start(VIRMENA_DB_TOOL, {"script", db.FilePath(), script});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// A process killed while attached (the tool closed from the task manager, a crash) must not
// stall the program that keeps the file open, nor the next start of the tool.
TEST(SharedDatabase, AToolKilledWhileAttachedDoesNotStallTheOthers)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);  // the program, attached throughout
    const QString script = db.Dir().File("many.sql");
    QByteArray text;
    for (int i = 0; i < 400; ++i) text += "UPDATE CORPORATE SET CORP_MROT = " + QByteArray::number(20000 + i) + ";\n";
    WriteScript(script, text);
    const QString once = db.Dir().File("once.sql");
    WriteScript(once, "UPDATE CORPORATE SET CORP_MROT = 31000;\n");

    for (const int killAfterMs : {0, 40, 120, 300}) {
        QProcess victim;
        victim.start(VIRMENA_DB_TOOL, {"script", db.FilePath(), script});
        ASSERT_TRUE(victim.waitForStarted(10000));
        QThread::msleep(killAfterMs);
        victim.kill();
        victim.waitForFinished(10000);

        const ToolResult next = RunDbTool({"script", db.FilePath(), once}, 30000);
        ASSERT_EQ(next.exitCode, 0) << "after a kill at " << killAfterMs << " ms: " << next.err.toStdString();
    }
    Transaction mine(db.Db(), Transaction::Kind::Write);
    EXPECT_GT(ExecSql(mine, "UPDATE CORPORATE SET CORP_MROT = 32000"), 0);
    mine.Commit();
}

#ifdef Q_OS_LINUX
namespace {
// The engine's shared files of this process in the lock folder, each mapped whole; the engine
// keeps its mutex at the same place in each (after the type, versions and time stamp).
void *EngineFileMapping(const QString &prefix)
{
    const QString lockDir = QFileInfo(qEnvironmentVariable("FIREBIRD_LOCK")).canonicalFilePath();
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly)) return nullptr;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[2].toULongLong(nullptr, 16) != 0) continue;  // the mapping from offset 0
        const QFileInfo file(QString::fromLocal8Bit(f[5]));
        if (file.path() == lockDir && file.fileName().startsWith(prefix))
            return reinterpret_cast<void *>(f[0].split('-')[0].toULongLong(nullptr, 16));
    }
    return nullptr;
}
constexpr size_t EngineMutexOffset = 16;
}

// Run by the next test in a process of its own: attaches, takes one of the engine's shared
// mutexes as the engine does, and dies holding it.
TEST(SharedDatabaseHelper, DISABLED_DiesHoldingAnEngineMutex)
{
    Database mine;
    mine.Attach(SchemaTempDb::LocalParams(qEnvironmentVariable("VIRMENA_TEST_DB")));
    {
        Transaction tr(mine, Transaction::Kind::Read);
        QueryValue(tr, "SELECT COUNT(*) FROM CORPORATE");
    }
    char *region = static_cast<char *>(EngineFileMapping(qEnvironmentVariable("VIRMENA_TEST_REGION")));
    ASSERT_NE(region, nullptr) << "no engine file " << qPrintable(qEnvironmentVariable("VIRMENA_TEST_REGION"));
    auto *mutex = reinterpret_cast<pthread_mutex_t *>(region + EngineMutexOffset);
    ASSERT_EQ(pthread_mutex_lock(mutex), 0);
    printf("held\n");
    fflush(stdout);
    raise(SIGKILL);
}

// The same at its worst, made certain: the killed process held the mutex of the engine's lock
// table, monitoring or trace file (the last one is shared by every database of the user).
TEST(SharedDatabase, AProcessKilledHoldingAnEngineMutexDoesNotStallTheOthers)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);  // the program, attached throughout
    const QString once = db.Dir().File("once.sql");
    WriteScript(once, "UPDATE CORPORATE SET CORP_MROT = 31000;\n");
    QByteArray self = QFile::encodeName(QFileInfo("/proc/self/exe").symLinkTarget());
    for (const char *region : {"fb_lock_", "fb12_monitor_", "fb12_trace"}) {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIRMENA_TEST_DB", db.FilePath());
        env.insert("VIRMENA_TEST_REGION", region);
        helper.setProcessEnvironment(env);
        helper.start(QFile::decodeName(self), {"--gtest_filter=SharedDatabaseHelper.*", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(helper.waitForFinished(60000)) << region;
        const QByteArray out = helper.readAllStandardOutput();
        ASSERT_TRUE(helper.exitStatus() == QProcess::CrashExit && out.contains("held\n")) << region << ": " << out.toStdString();

        const ToolResult next = RunDbTool({"script", db.FilePath(), once}, 30000);
        ASSERT_EQ(next.exitCode, 0) << "after a death holding the mutex of " << region << ": " << next.err.toStdString();
        Transaction mine(db.Db(), Transaction::Kind::Write);
        EXPECT_GT(ExecSql(mine, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 20"), 0) << region;
        mine.Commit();
    }
}
#endif
