/*
 * Tests the console tool's helpers, the update-script runner and the console program itself. The
 * script tests run RunUpdateScript on a write transaction over a SchemaTempDb. They check what
 * another attachment sees afterwards: which statements stayed committed and the row left in
 * SCRIPTFULFIL. The program tests start the VIRMENA_DB_TOOL binary as a child process through
 * RunTool, inside a TempDir. They judge it by exit code, by stdout and stderr text and by what the
 * resulting database file holds. WriteFile and Count are shared by both groups.
 */
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include "tools/ToolSupport.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "db/ScriptRunner.h"
#include <QDir>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Update scripts are single-byte files in code page 1251, as the program reads them.
void WriteFile(const QString &path, const QString &text)
{
    // Each UTF-16 unit maps to one byte: below 0x80 it is kept, U+0410..U+044F are shifted by
    // offset (U+0411 becomes 0xC0 + 1 = 0xC1), three single code points get their own bytes, and
    // anything else becomes '?', so a character the code page lacks still yields one byte.
    QByteArray bytes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) bytes += char(u);
        else if (u >= 0x0410 && u <= 0x044F) bytes += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401) bytes += char(0xA8);
        else if (u == 0x0451) bytes += char(0xB8);
        else if (u == 0x2116) bytes += char(0xB9);
        else bytes += '?';
    }
    QFile f(path);
    // Truncate makes a rewrite of an existing path replace its old content. A failed open ends
    // only this helper, since a fatal gtest assertion returns from the function it is in, not from
    // the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct ToolRun {
    // Stays -1 unless the process exits normally, so a crash can never pass a check that expects
    // 0, 1 or 2.
    int exitCode = -1;
    QString out, err;
};

// The environment defaults to the current process environment, read at each call, so credentials
// set with qputenv reach the child.
ToolRun RunTool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(VIRMENA_DB_TOOL, args);
    // Waits up to 120000 ms (two minutes); backup and restore go through the server and can be
    // slow.
    p.waitForFinished(120000);
    ToolRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are decoded as UTF-8, so the Russian messages the tests look for must be
    // written by the tool in UTF-8.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens its own read transaction for the single query and ends it when the function returns, so
// each call reads afresh.
int64_t Count(Database &db, const QString &sql, const std::map<QString, Value> &params = {})
{
    Transaction tr(db, Transaction::Kind::Read);
    return QueryValue(tr, sql, params).toInt64();
}

} // namespace

// Every name must split into protocol, server and path and then rebuild to exactly the same text.
// The table marks "server:path" as 3, a leading double backslash as 1, "server@path" as 2 and
// plain paths as 0. Plain paths still count as 0 when they hold a drive-letter colon, an '@'
// inside a Unix path or a colon after "./data".
TEST(ToolDatabaseName, TakenApartByTheProtocolPrefix)
{
    struct Case { const char *name; int protocol; const char *server; const char *path; };
    const Case cases[] = {
        {"/data/virmena.fdb", 0, "", "/data/virmena.fdb"},
        {"D:\\DATA\\VIRMENA.FDB", 0, "", "D:\\DATA\\VIRMENA.FDB"},
        {"srv:D:\\DATA\\VIRMENA.FDB", 3, "srv", "D:\\DATA\\VIRMENA.FDB"},
        {"srv:/data/virmena.fdb", 3, "srv", "/data/virmena.fdb"},
        {"localhost/3051:/data/v.fdb", 3, "localhost/3051", "/data/v.fdb"},
        {"\\\\SRV\\D:\\DATA\\VIRMENA.FDB", 1, "SRV", "D:\\DATA\\VIRMENA.FDB"},
        {"SRV@D:\\DATA\\VIRMENA.FDB", 2, "SRV", "D:\\DATA\\VIRMENA.FDB"},
        {"/home/user@host/v.fdb", 0, "", "/home/user@host/v.fdb"},
        {"./data:1/v.fdb", 0, "", "./data:1/v.fdb"},
        {"relative.fdb", 0, "", "relative.fdb"},
    };
    for (const Case &c : cases) {
        const DatabaseLocation where = SplitDatabaseName(c.name);
        EXPECT_EQ(where.protocol, c.protocol) << c.name;
        EXPECT_EQ(where.server, QString(c.server)) << c.name;
        EXPECT_EQ(where.path, QString(c.path)) << c.name;
        // put together again the program's way, the name comes back
        EXPECT_EQ(BuildDatabaseName(where.protocol, where.server, where.path), QString(c.name)) << c.name;
    }
}

// The password comes from VIRMENA_PASSWORD, then ISC_PASSWORD, then empty. The user comes from
// ISC_USER when VIRMENA_USER is unset, and otherwise falls back to SYSDBA. These calls change the
// real process environment, and the steps must stay in this order because each one depends on the
// variables left by the one before.
TEST(ToolCredentials, FromTheEnvironmentOnly)
{
    qputenv("VIRMENA_PASSWORD", "first");
    qputenv("ISC_PASSWORD", "second");
    qunsetenv("VIRMENA_USER");
    qputenv("ISC_USER", "clerk");
    EXPECT_EQ(ToolPassword(), "first");
    EXPECT_EQ(ToolUser(), "clerk");
    qunsetenv("VIRMENA_PASSWORD");
    qunsetenv("ISC_USER");
    EXPECT_EQ(ToolPassword(), "second");
    EXPECT_EQ(ToolUser(), "SYSDBA");
    qunsetenv("ISC_PASSWORD");
    EXPECT_EQ(ToolPassword(), "");
}

class ScriptLogTest : public ::testing::Test {
protected:
    SchemaTempDb tdb;
    // What another workstation sees: only committed work.
    int64_t Committed(const QString &sql)
    {
        // A separate attachment can see only committed rows, not rows pending in the test's open
        // write transaction. It is detached before returning so no connection is left open.
        Database other;
        other.Attach(tdb.Params());
        const int64_t n = Count(other, sql);
        other.Detach();
        return n;
    }
};

// The third insert repeats key 1 and fails on the primary key. The first two inserts stay
// committed, the fourth never runs, and exactly one log row records the failure.
TEST_F(ScriptLogTest, ThirdStatementFailsFirstTwoAreCommittedWithTheLogRow)
{
    const QString path = tdb.Dir().File("update.sql");
    WriteFile(path, "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (1, 'Первый');\n"
                    "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (2, 'Второй');\n"
                    "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (1, 'Повтор ключа');\n"
                    "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (4, 'Четвёртый');\n");
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    int logRowsWhenTold = -1;
    // The callback counts log rows from another attachment at the moment the outcome is reported.
    // A count of 0 shows the callback runs before the log row is committed.
    const ScriptRunOutcome r = RunUpdateScript(tr, path, [&](const ScriptRunOutcome &) {
        logRowsWhenTold = int(Committed("SELECT COUNT(*) FROM SCRIPTFULFIL"));
    });
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.logged) << r.logError.toStdString();
    EXPECT_EQ(logRowsWhenTold, 0);  // the outcome is known before the row is written
    EXPECT_TRUE(r.outcomeText.contains("PRIMARY", Qt::CaseInsensitive)) << r.outcomeText.toStdString();
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION WHERE COM_ID IN (1, 2)"), 2);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION"), 2);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION WHERE COM_FIO = 'Второй'"), 1);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM SCRIPTFULFIL"), 1);

    // The log row holds the absolute script path, today's date, a non-null time and, in SCR_NODE,
    // the outcome text exactly as reported.
    Transaction rd(tdb.Db(), Transaction::Kind::Read);
    Statement st(rd, "SELECT SCR_SCRIPTNAME, SCR_DATE, SCR_TIME, SCR_NODE FROM SCRIPTFULFIL");
    st.Open();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get(0).toString(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(st.Get(1).toDate(), QDate::currentDate());
    EXPECT_FALSE(st.Get(2).isNull());
    EXPECT_EQ(st.Get(3).toString(), r.outcomeText);  // the server's text, no prefix
}

// The same file runs twice. The first run succeeds; the second fails because EXTRA_T already
// exists, so the VIRMENALIST row is still counted once. Each run leaves its own log row with its
// own SCR_ID, and only one of them reads as done.
TEST_F(ScriptLogTest, ScriptWithoutCommitIsCommittedAsAWholeAndEveryRunIsLogged)
{
    const QString path = tdb.Dir().File("ok.sql");
    WriteFile(path, "-- a comment before the first statement\n"
                    "CREATE TABLE EXTRA_T (ID INTEGER);\n"
                    "INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (5, 'Форма №5');\n");
    for (int run = 0; run < 2; ++run) {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        const ScriptRunOutcome r = RunUpdateScript(tr, path);
        if (run == 0) {
            EXPECT_TRUE(r.succeeded) << r.outcomeText.toStdString();
            EXPECT_EQ(r.outcomeText, "Выполнено");
        } else {
            EXPECT_FALSE(r.succeeded);  // the table exists now
        }
        EXPECT_TRUE(r.logged);
    }
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM VIRMENALIST WHERE RATL_ID = 5 AND RATL_DEF = 'Форма №5'"), 1);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EXTRA_T'"), 1);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM SCRIPTFULFIL"), 2);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM SCRIPTFULFIL WHERE SCR_NODE = 'Выполнено'"), 1);
    EXPECT_EQ(Committed("SELECT COUNT(DISTINCT SCR_ID) FROM SCRIPTFULFIL"), 2);
}

TEST_F(ScriptLogTest, LongErrorTextIsCutToFiveHundredCharacters)
{
    const QString path = tdb.Dir().File("long.sql");
    // The prefix is 18 characters and the padding 600, so the message is 618 characters, well past
    // the 500 the log column keeps.
    const QString message = QString("Ошибка обновления ") + QString(600, QChar('x'));
    // COMMIT ends the definition of the exception before the block raises it. SET TERM switches
    // the terminator to '^' so the ';' inside EXECUTE BLOCK does not end the statement early.
    WriteFile(path, "CREATE EXCEPTION E_UPDATE '" + message + "';\nCOMMIT;\nSET TERM ^ ;\n"
                    "EXECUTE BLOCK AS BEGIN EXCEPTION E_UPDATE; END^\nSET TERM ; ^\n");
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const ScriptRunOutcome r = RunUpdateScript(tr, path);
    ASSERT_FALSE(r.succeeded);
    ASSERT_TRUE(r.logged) << r.logError.toStdString();
    ASSERT_GT(r.outcomeText.size(), 500) << r.outcomeText.toStdString();
    EXPECT_TRUE(r.outcomeText.contains(message)) << r.outcomeText.toStdString();
    Transaction rd(tdb.Db(), Transaction::Kind::Read);
    const QString stored = QueryValue(rd, "SELECT SCR_NODE FROM SCRIPTFULFIL").toString();
    // The outcome text keeps its full length, while the stored column value is cut to exactly its
    // first 500 characters.
    EXPECT_EQ(stored.size(), 500);
    EXPECT_EQ(stored, r.outcomeText.left(500));
}

TEST_F(ScriptLogTest, UnreadableFileAndUnusualCharactersStillLeaveALogRow)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    // The file does not exist, yet the run still reports a non-empty outcome and commits a log
    // row.
    const ScriptRunOutcome r = RunUpdateScript(tr, tdb.Dir().File("missing.sql"));
    EXPECT_FALSE(r.succeeded);
    EXPECT_FALSE(r.outcomeText.isEmpty());
    EXPECT_TRUE(r.logged) << r.logError.toStdString();
    // Only the character outside the code page becomes '?'. The guillemets, 'ё' and '№' are kept
    // as they are.
    EXPECT_EQ(ScriptLogNodeText(QString("Ошибка ") + QChar(0x6F22) + " «ё» №5"), "Ошибка ? «ё» №5");
}

// A path the log column cannot hold (a character outside code page 1251, or longer than the
// column) still gets its log row; a script in UTF-8 keeps its Cyrillic.
TEST_F(ScriptLogTest, UnusualPathsAreLoggedAndUtf8ScriptsAreReadAsUtf8)
{
    // The folder name carries U+6F22, and six segments of 1 + 90 characters add 546 more, so the
    // full path is longer than 500.
    QString folder = tdb.Dir().File(QString("скрипты ") + QChar(0x6F22));
    for (int i = 0; i < 6; ++i) folder += "/" + QString(90, QChar('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/update.sql";
    ASSERT_GT(QFileInfo(path).absoluteFilePath().size(), 500);
    WriteFile(path, "UPDATE CORPORATE SET CORP_MROT = 1;\n");
    {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        const ScriptRunOutcome r = RunUpdateScript(tr, path);
        EXPECT_TRUE(r.succeeded) << r.outcomeText.toStdString();
        EXPECT_TRUE(r.logged) << r.logError.toStdString();
    }
    // The stored name is cut to 500 characters, and the character outside the code page appears as
    // '?' in its prefix.
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM SCRIPTFULFIL WHERE CHAR_LENGTH(SCR_SCRIPTNAME) = 500 "
                        "AND SCR_SCRIPTNAME STARTING WITH '" + tdb.Dir().File("скрипты ?") + "'"), 1);

    const QByteArray statement = QStringLiteral("INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (%1, 'Щукина Ёлка');\n").toUtf8();
    // Two UTF-8 files are written, the first without a byte-order mark (key 11) and the second
    // with one (key 12). Both must run, and both names must reach COMISSION intact, which the
    // count of 2 checks.
    for (const QByteArray &bom : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        const int key = bom.isEmpty() ? 11 : 12;
        const QString file = tdb.Dir().File(QString("utf8-%1.sql").arg(key));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bom + QString::fromUtf8(statement).arg(key).toUtf8());
        f.close();
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        const ScriptRunOutcome r = RunUpdateScript(tr, file);
        EXPECT_TRUE(r.succeeded) << r.outcomeText.toStdString();
    }
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION WHERE COM_FIO = 'Щукина Ёлка'"), 2);
    // code page 1251 stays the default
    EXPECT_EQ(ScriptRunner::DecodeScriptText(QByteArray("\xD9\xF3\xEA\xE8\xED\xE0")), "Щукина");
}

// ---------------------------------------------------------------- the console program

class ToolProgramTest : public ::testing::Test {
protected:
    // Each program test gets its own temporary folder for databases, backups and scripts.
    TempDir dir;
};

// Create with --org builds a root department whose DEP_ID equals DEP_ID_INTERNAL and carries the
// given name. It adds one CORPORATE row joined to that root and four VIRMENALIST rows. A second
// create on the same path exits with 1 and repeats the server's "exists" text.
TEST_F(ToolProgramTest, CreateMakesALoginReadyDatabaseAndRefusesAnExistingFile)
{
    const QString db = dir.File("new.fdb");
    ToolRun r = RunTool({"create", db, "--org", "Городская больница №2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    {
        Database d;
        d.Attach(SchemaTempDb::LocalParams(db));
        EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID = DEP_ID_INTERNAL "
                           "AND DEP_DEF = 'Городская больница №2'"), 1);
        EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM CORPORATE C JOIN DEPARTMENT D ON D.DEP_ID_INTERNAL = C.DEP_ID_INTERNAL "
                           "AND D.DEP_PARENT = 0"), 1);
        EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM VIRMENALIST"), 4);
        d.Detach();
    }
    r = RunTool({"create", db});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Не удалось создать базу")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("exists", Qt::CaseInsensitive)) << r.err.toStdString();
}

// Failures that come from the server exit with 1, and stderr carries both the tool's message and
// the server's words. Usage errors exit with 2. Their empty serverWords always matches, so only
// the tool's message is checked, and no database file may be left behind.
TEST_F(ToolProgramTest, EveryFailureNamesTheServersTextAndExitsNonZero)
{
    const QString missing = dir.File("no-such-folder/none.fdb");
    struct Case { QStringList args; int exitCode; const char *message; const char *serverWords; };
    const Case cases[] = {
        {{"create", missing}, 1, "Не удалось создать базу", "No such file"},
        {{"demo", missing}, 1, "Не удалось создать базу", "No such file"},
        {{"backup", missing, dir.File("x.fbk")}, 1, "Сохранение завершилось аварийно. ", "No such file"},
        {{"restore", dir.File("none.fbk"), dir.File("r.fdb")}, 1, "Восстановление завершилось аварийно. ", "cannot open backup file"},
        {{"script", missing, dir.File("x.sql")}, 1, "Не удалось подключиться к базе", "No such file"},
        {{"demo", dir.File("d.fdb"), "--size", "huge"}, 2, "demo или large", ""},
        {{"backup", dir.File("only-one-argument.fdb")}, 2, "Использование: virmena-db backup", ""},
        {{"create", dir.File("a.fdb"), "--password", "secret"}, 2, "неизвестный параметр --password", ""},
        {{"frobnicate"}, 2, "Неизвестная команда", ""},
    };
    for (const Case &c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.serverWords, Qt::CaseInsensitive)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.File("d.fdb")));
    EXPECT_FALSE(QFileInfo::exists(dir.File("a.fdb")));
}

// A backup prints its start and the server's gbak lines and leaves a non-empty file, and a restore
// reports completion. Restoring onto an existing file exits with 1 and leaves its modification
// time unchanged. With --replace it succeeds, and the copy holds the department created earlier.
TEST_F(ToolProgramTest, BackupAndRestoreRoundTripAndRefusedOverwrite)
{
    const QString db = dir.File("base.fdb"), fbk = dir.File("base.fbk"), copy = dir.File("copy.fdb");
    ASSERT_EQ(RunTool({"create", db, "--org", "Исходная"}).exitCode, 0);
    ToolRun r = RunTool({"backup", db, fbk});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Начало сохранения"));
    EXPECT_TRUE(r.out.contains("gbak:", Qt::CaseInsensitive));  // the server's report, line by line
    EXPECT_TRUE(QFileInfo(fbk).size() > 0);

    r = RunTool({"restore", fbk, copy});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Восстановление завершено"));

    // an existing file is kept unless replacing is asked for
    const QDateTime before = QFileInfo(copy).lastModified();
    r = RunTool({"restore", fbk, copy});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Восстановление невозможно. Файл базы существует.")) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(copy).lastModified(), before);
    r = RunTool({"restore", fbk, copy, "--replace"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    Database d;
    d.Attach(SchemaTempDb::LocalParams(copy));
    EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_DEF = 'Исходная'"), 1);
    d.Detach();
}

// The good script exits with 0 and the bad one with 1, and stderr begins with the tool's prefix
// and names the missing table. Both runs are logged, one as done and one with the server's text.
// The bad script's first UPDATE is committed alongside the good script's value.
TEST_F(ToolProgramTest, ScriptCommandReportsAndLogsBothOutcomes)
{
    const QString db = dir.File("s.fdb");
    ASSERT_EQ(RunTool({"create", db}).exitCode, 0);
    const QString good = dir.File("good.sql"), bad = dir.File("bad.sql");
    WriteFile(good, "UPDATE CORPORATE SET CORP_MROT = 27093;\n");
    WriteFile(bad, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25;\nUPDATE NO_SUCH_TABLE SET X = 1;\n");

    ToolRun r = RunTool({"script", db, good});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Выполнение завершилось успешно"));
    r = RunTool({"script", db, bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("Возникла ошибка при выполнении скрипта ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("NO_SUCH_TABLE")) << r.err.toStdString();

    Database d;
    d.Attach(SchemaTempDb::LocalParams(db));
    EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM SCRIPTFULFIL"), 2);
    EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM SCRIPTFULFIL WHERE SCR_NODE = 'Выполнено'"), 1);
    EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM SCRIPTFULFIL WHERE SCR_NODE CONTAINING 'NO_SUCH_TABLE'"), 1);
    // the statement before the failure is committed with the log row
    EXPECT_EQ(Count(d, "SELECT COUNT(*) FROM CORPORATE WHERE CORP_MROT = 27093 AND CORP_PERCENTCOUNTRY = 25"), 1);
    d.Detach();
}

// Demo prints both organisation names but never the text "ivanovka". Running it again on the same
// file exits with 1.
TEST_F(ToolProgramTest, DemoCommandMakesBothOrganisations)
{
    const QString db = dir.File("demo.fdb");
    const ToolRun r = RunTool({"demo", db});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Центральная районная больница")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Участковая больница с. Ивановка")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("ivanovka"));  // the password is never printed
    EXPECT_EQ(RunTool({"demo", db}).exitCode, 1);  // an existing file is never overwritten
}
