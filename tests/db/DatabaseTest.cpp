/*
 * Tests the lower database layer directly: building the database name from protocol and server,
 * replacing named parameters, and round-trips of value types through Statement. It also covers
 * server error codes, read-committed visibility, lock conflicts between two attachments, script
 * splitting and running, and backup and restore through ServiceManager. DbTest creates table T and
 * generator GEN_T in a fresh temporary database. Each test opens its own Transaction objects on
 * tdb.Db() or on a second Database attached with the same parameters.
 */
#include "db/Database.h"
#include "db/ScriptRunner.h"
#include "db/ServiceManager.h"
#include "fixtures/TempDb.h"
#include <QFile>
#include <gtest/gtest.h>

TEST(DatabaseName, PrefixByProtocol)
{
    // Protocol 1 gives a \\server\path name, 2 gives server@path and 3 gives server:path. Protocol
    // 0 and any number outside 1 to 3, including 7 and -1, return the path unchanged.
    struct Case { int protocol; const char *server; const char *path; const char *expected; };
    const Case cases[] = {
        {0, "SRV", "D:\\DATA\\VIRMENA.FDB", "D:\\DATA\\VIRMENA.FDB"},
        {1, "SRV", "D:\\DATA\\VIRMENA.FDB", "\\\\SRV\\D:\\DATA\\VIRMENA.FDB"},
        {2, "SRV", "D:\\DATA\\VIRMENA.FDB", "SRV@D:\\DATA\\VIRMENA.FDB"},
        {3, "srv", "D:\\DATA\\VIRMENA.FDB", "srv:D:\\DATA\\VIRMENA.FDB"},
        {7, "srv", "/data/v.fdb", "/data/v.fdb"},   // unknown protocol counts as local
        {-1, "srv", "/data/v.fdb", "/data/v.fdb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildDatabaseName(c.protocol, c.server, c.path), QString(c.expected)) << c.protocol;
}

TEST(NamedParameters, ReplacedOutsideStringsAndComments)
{
    QStringList names;
    // Names are upper-cased and listed in order of appearance, with duplicates kept, so each ?
    // lines up with one name. Colons inside single-quoted text, double-quoted identifiers, line
    // comments and block comments are left alone.
    QString sql = ReplaceNamedParameters(
        "select ':X' , \"a:b\" from t -- :C\n where a = :emps_data and b=:EMPS_DATA /* :D */ and c = :Dep_Id", names);
    EXPECT_EQ(names, (QStringList{"EMPS_DATA", "EMPS_DATA", "DEP_ID"}));
    EXPECT_EQ(sql, "select ':X' , \"a:b\" from t -- :C\n where a = ? and b=? /* :D */ and c = ?");
}

class DbTest : public ::testing::Test {
protected:
    EmptyTempDb tdb;
    void SetUp() override
    {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        ScriptRunner(tr).Run(R"(
            CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, M NUMERIC(18,2), F DOUBLE PRECISION,
                            NAME VARCHAR(10), D DATE, TM TIME, B BLOB SUB_TYPE TEXT);
            CREATE GENERATOR GEN_T;
            COMMIT;)");
    }
};

TEST_F(DbTest, TypesRoundTripWithNullAndExactMoney)
{
    Transaction w(tdb.Db(), Transaction::Kind::Write);
    Statement ins(w, "INSERT INTO T (ID, S, M, F, NAME, D, TM, B) VALUES (:ID, :S, :M, :F, :NAME, :D, :TM, :B)");
    // 32767 is the largest SMALLINT. The money value is 99,999,999,999,999.99 at scale 2.
    ins.Set("ID", 1).Set("S", 32767).Set("M", Money::FromScaled(9999999999999999LL, 2)).Set("F", 0.1)
        .Set("NAME", QString("Отделение")).Set("D", QDate(2024, 2, 29)).Set("TM", QTime(23, 59, 58)).Set("B", QString("длинный текст"));
    ins.Execute();
    // The same prepared statement is run again with every column bound to a null Value.
    ins.Set("ID", 2).Set("S", Value()).Set("M", Value()).Set("F", Value()).Set("NAME", Value()).Set("D", Value())
        .Set("TM", Value()).Set("B", Value());
    ins.Execute();
    // text that looks like money is accepted for a money column; 1.005 rounds to 1.01
    ExecSql(w, "INSERT INTO T (ID, M) VALUES (3, :M)", {{"M", "1.005"}});
    w.Commit();

    Transaction r(tdb.Db(), Transaction::Kind::Read);
    Statement q(r, "SELECT ID, S, M, F, NAME, D, TM, B FROM T ORDER BY ID");
    q.Open();
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.Get("S").toInt(), 32767);
    // Raw is expected to be 100 times the scaled input, so Money keeps four decimal places
    // internally.
    EXPECT_EQ(q.Get("M").toMoney().Raw(), 9999999999999999LL * 100);  // 99,999,999,999,999.99 exactly
    EXPECT_EQ(q.Get("M").type(), Value::Type::Numeric);
    EXPECT_DOUBLE_EQ(q.Get("F").toDouble(), 0.1);
    EXPECT_EQ(q.Get("NAME").toString(), "Отделение");
    EXPECT_EQ(q.Get("D").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.Get("TM").toTime(), QTime(23, 59, 58));
    EXPECT_EQ(q.Get("B").toString(), "длинный текст");
    EXPECT_EQ(q.Columns()[2].scale, 2);
    EXPECT_EQ(q.Columns()[4].length, 10u);
    ASSERT_TRUE(q.Fetch());
    // Column 0, the ID, is skipped. Every other column of row 2 must come back null.
    for (int c = 1; c < q.ColumnCount(); ++c) EXPECT_TRUE(q.Get(c).isNull()) << c;
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.Get("M").toMoney().ToString(), "1.01");
    EXPECT_FALSE(q.Fetch());
}

// Fixed-length text comes back without its padding blanks (Cyrillic is several bytes a letter in
// UTF-8), a variable-length text keeps its own, binary text keeps every byte; the same statement
// reads every row through the column places it found once.
TEST_F(DbTest, TextKindsReadBackOnEveryRow)
{
    Transaction r(tdb.Db(), Transaction::Kind::Read);
    Statement q(r, "SELECT CAST(:C AS CHAR(12)), CAST(:V AS VARCHAR(8)), CAST(:O AS CHAR(4) CHARACTER SET OCTETS), "
                   "CAST(:N AS INTEGER) FROM RDB$DATABASE");
    struct Case { QString fixed, varying; QByteArray octets; Value number; };
    const Case cases[] = {
        {"Отдел", "x  ", QByteArray("ab\0\0", 4), 7},
        {"", "", QByteArray("\xff\x01 z", 4), Value()},
        {"Ёлка и ель", "ель ", QByteArray("    ", 4), -1},
    };
    // Each case rebinds the parameters and reopens the same statement. The one-row RDB$DATABASE
    // query must then report no second row.
    for (const Case &c : cases) {
        q.Set("C", c.fixed).Set("V", c.varying).Set("O", c.octets).Set("N", c.number);
        q.Open();
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.Get(0).toString(), c.fixed);
        EXPECT_EQ(q.Get(1).toString(), c.varying);
        EXPECT_EQ(q.Get(2).toBytes(), c.octets);
        EXPECT_EQ(q.Get(3), c.number);
        EXPECT_FALSE(q.Fetch());
    }
}

// Dates are counted from the server's day number: the ends of its range, its day zero, leap days.
TEST_F(DbTest, DatesReadBackAcrossTheServersRange)
{
    Transaction r(tdb.Db(), Transaction::Kind::Read);
    Statement q(r, "SELECT CAST(:D AS DATE), CAST(:T AS TIMESTAMP) FROM RDB$DATABASE");
    // 1858-11-16 and 1858-11-17 sit on either side of the day zero, so negative day numbers are
    // covered as well. 2000 and 2024 have a 29 February.
    const QDate dates[] = {QDate(1, 1, 1), QDate(1858, 11, 16), QDate(1858, 11, 17), QDate(1899, 12, 30),
                           QDate(1900, 2, 28), QDate(2000, 2, 29), QDate(2024, 2, 29), QDate(9999, 12, 31)};
    for (const QDate &d : dates) {
        // The TIMESTAMP column checks that the date part is read the same way when a time of day
        // is attached.
        q.Set("D", d).Set("T", QDateTime(d, QTime(12, 30)));
        q.Open();
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.Get(0).toDate(), d) << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(q.Get(1).toDateTime(), QDateTime(d, QTime(12, 30))) << d.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DbTest, BadValuesGiveServerErrors)
{
    Transaction w(tdb.Db(), Transaction::Kind::Write);
    struct Case { const char *sql; Value v; const char *state; };
    const Case cases[] = {
        {"INSERT INTO T (ID, NAME) VALUES (10, :V)", QString("Одиннадцать знаков"), "22001"},  // longer than the column
        {"INSERT INTO T (ID, NAME) VALUES (11, :V)", QString("漢字"), "22018"},                 // outside WIN1251
        {"INSERT INTO T (ID, S) VALUES (12, :V)", 32768, "22003"},                            // smallint range
        {"INSERT INTO T (ID, M) VALUES (13, :V)", QString("12a"), "22018"},                   // not a number
    };
    // Each bad value must raise DbError with the listed SQLSTATE and a non-empty message. The
    // final count shows that no failed insert left a row behind.
    for (const auto &c : cases) {
        try {
            ExecSql(w, c.sql, {{"V", c.v}});
            ADD_FAILURE() << c.sql << " was accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.sqlState(), c.state) << c.sql << ": " << e.text().toStdString();
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
    EXPECT_EQ(QueryValue(w, "SELECT COUNT(*) FROM T").toInt(), 0);
}

TEST_F(DbTest, ReadTransactionSeesCommittedWrites)
{
    Transaction r(tdb.Db(), Transaction::Kind::Read);
    Transaction w(tdb.Db(), Transaction::Kind::Write);
    EXPECT_EQ(QueryValue(r, "SELECT COUNT(*) FROM T").toInt(), 0);
    ExecSql(w, "INSERT INTO T (ID) VALUES (:ID)", {{"ID", NextGeneratorValue(w, "GEN_T")}});
    // The write is uncommitted, so the read transaction still counts 0.
    EXPECT_EQ(QueryValue(r, "SELECT COUNT(*) FROM T").toInt(), 0);  // not yet committed
    w.Commit();
    EXPECT_EQ(QueryValue(r, "SELECT COUNT(*) FROM T").toInt(), 1);  // read committed, same read transaction
    EXPECT_THROW(ExecSql(r, "INSERT INTO T (ID) VALUES (99)"), DbError);  // read-only
    // A generator name carrying extra statement text is refused with DbError instead of being run.
    EXPECT_THROW(NextGeneratorValue(w, "GEN_T; DROP TABLE T"), DbError);
}

TEST_F(DbTest, SecondAttachmentLockConflictFailsAtOnce)
{
    {
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        ExecSql(w, "INSERT INTO T (ID, NAME) VALUES (1, 'a')");
        w.Commit();
    }
    Database other;
    other.Attach(tdb.Params());
    Transaction w1(tdb.Db(), Transaction::Kind::Write);
    Transaction w2(other, Transaction::Kind::Write);
    ExecSql(w1, "UPDATE T SET NAME = 'b' WHERE ID = 1");
    try {
        // The second attachment hits the row lock held by w1's uncommitted update and fails at
        // once with 40001.
        ExecSql(w2, "UPDATE T SET NAME = 'c' WHERE ID = 1");
        FAIL() << "no lock conflict";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), "40001");
        EXPECT_TRUE(e.text().contains("conflict")) << e.text().toStdString();
    }
}

TEST(DatabaseErrors, MissingFileAndWrongPath)
{
    TempDir dir;
    Database db;
    ConnectionParams p;
    // The subdirectory does not exist, so Attach must throw. The error carries text and at least
    // one code, and the Database stays disconnected.
    p.databaseName = dir.File("nope/none.fdb");
    try {
        db.Attach(p);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_FALSE(e.text().isEmpty());
        EXPECT_FALSE(e.codes().empty());
    }
    EXPECT_FALSE(db.IsConnected());
}

TEST(ScriptSplit, TerminatorsCommentsAndSetTerm)
{
    QStringList parts = ScriptRunner::Split(
        "create table a (x varchar(5) default ';');\n"
        "-- a comment; with a semicolon\n"
        "insert into \"we;ird\" values (1) /* ; */;\n"
        "/* triggers follow */ SET TERM ^ ;\n"
        "create trigger t for a before insert as begin new.x = ';'; end^\n"
        "SET TERM ; ^\n"
        "commit;\n"
        "select 1 from rdb$database");
    // Terminators inside quoted text and comments do not split. The SET TERM lines produce no
    // part; the block comment in front of the first one goes with it, while the line comment stays
    // at the head of the insert, hence endsWith. The last statement counts without a terminator.
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], "create table a (x varchar(5) default ';')");
    EXPECT_TRUE(parts[1].endsWith("insert into \"we;ird\" values (1) /* ; */"));
    EXPECT_EQ(parts[2], "create trigger t for a before insert as begin new.x = ';'; end");
    EXPECT_EQ(parts[3], "commit");
    EXPECT_EQ(parts[4], "select 1 from rdb$database");
}

TEST_F(DbTest, ScriptStopsAtFirstFailureAndKeepsEarlierWork)
{
    Transaction w(tdb.Db(), Transaction::Kind::Write);
    ScriptRunner runner(w);
    // The script stops at the statement on the missing table, so the fourth insert never runs.
    EXPECT_THROW(runner.Run("INSERT INTO T (ID) VALUES (1);\nINSERT INTO T (ID) VALUES (2);\n"
                            "INSERT INTO NOPE VALUES (3);\nINSERT INTO T (ID) VALUES (4);"),
                 DbError);
    // the first two are pending in the transaction, not undone
    EXPECT_TRUE(w.IsActive());
    w.Commit();
    Transaction r(tdb.Db(), Transaction::Kind::Read);
    EXPECT_EQ(QueryValue(r, "SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)").toString(), "1,2");
}

TEST_F(DbTest, ScriptDdlAndTriggerBodyWithSetTermAndAutoddl)
{
    Transaction w(tdb.Db(), Transaction::Kind::Write);
    // ROLLBACK in the script undoes only the pending insert of 1. AUTODDL ON has already committed
    // the table and trigger, and the insert of 2 stays pending until w.Commit.
    ScriptRunner(w).Run(R"(
        SET AUTODDL ON;
        CREATE TABLE U (ID INTEGER, NOTE VARCHAR(20));
        SET TERM ^ ;
        CREATE TRIGGER U_BI FOR U BEFORE INSERT AS
        BEGIN
          IF (NEW.NOTE IS NULL) THEN NEW.NOTE = 'auto;note';
        END^
        SET TERM ; ^
        INSERT INTO U (ID) VALUES (1);
        ROLLBACK;
        INSERT INTO U (ID) VALUES (2);)");
    w.Commit();
    Transaction r(tdb.Db(), Transaction::Kind::Read);
    // Only row 2 is left, and the trigger filled its NOTE with text containing a semicolon.
    EXPECT_EQ(QueryValue(r, "SELECT LIST(ID || NOTE) FROM U").toString(), "2auto;note");
}

TEST_F(DbTest, BackupRestoreRoundTripAndRefusedOverwrite)
{
    {
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        ExecSql(w, "INSERT INTO T (ID, NAME) VALUES (7, 'Касса')");
        w.Commit();
    }
    const QString fbk = tdb.Dir().File("copy.fbk");
    const QString restored = tdb.Dir().File("restored.fdb");
    ServiceParams sp;
    sp.password = "masterkey";
    ServiceManager svc(sp);
    QStringList lines;
    // Progress lines from the service arrive through the callback. More than five are expected for
    // both the backup and the restore.
    svc.Backup(tdb.FilePath(), fbk, [&](const QString &l) { lines << l; });
    EXPECT_TRUE(QFile::exists(fbk));
    EXPECT_GT(lines.size(), 5);

    lines.clear();
    svc.Restore(fbk, restored, false, [&](const QString &l) { lines << l; });
    EXPECT_GT(lines.size(), 5);
    {
        Database db;
        ConnectionParams p = tdb.Params();
        p.databaseName = restored;
        db.Attach(p);
        Transaction r(db, Transaction::Kind::Read);
        EXPECT_EQ(QueryValue(r, "SELECT NAME FROM T WHERE ID = 7").toString(), "Касса");
    }
    // onto an existing file without replace: the server refuses, and the next call still works
    try {
        // The restored file already exists and replace is false, so the service refuses. The same
        // ServiceManager then performs a replacing restore.
        svc.Restore(fbk, restored, false, {});
        FAIL() << "overwrite accepted";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    svc.Restore(fbk, restored, true, {});
    // Backing up a database file that does not exist throws DbError.
    EXPECT_THROW(svc.Backup(tdb.Dir().File("missing.fdb"), tdb.Dir().File("x.fbk"), {}), DbError);
}
