// The program and virmena-db on one embedded database at once: this test process stands for
// the program (it prepared the engine as the program does and keeps the file attached) while
// the real tool works on the same file.
#include "db/Database.h"
#include "db/DatabaseInUse.h"
#include "fixtures/SchemaDb.h"
#include "platform/EmbeddedEngine.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct ToolResult {
    int exitCode = -1;
    QString err;
};

ToolResult RunDbTool(const QStringList &args)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForFinished(120000);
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
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) GTEST_SKIP() << "the shared mode is off (VIRMENA_SHARED_DATABASE=1)";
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
