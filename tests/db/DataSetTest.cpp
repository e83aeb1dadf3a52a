/*
 * Exercises DataSet, which reads rows through a select statement on one read transaction and
 * writes edits back through configured insert, update, delete and refresh statements on one write
 * transaction. The fixture creates a small schema: departments, employees whose trigger fills an
 * uppercase copy of the name, assignments referencing employees, allowances referencing
 * assignments, a scratch table and generators for keys. Every DataSet in a test shares the
 * fixture's two transactions. The tests cover immediate posting, where each post is committed at
 * once, and cached mode, where ApplyUpdates writes several master and detail sets in one
 * transaction. They also cover checks and server errors that keep the edit, lookup and calculated
 * fields, details following their master, refresh with listeners, and MemTable columns typed from
 * a prepared statement. Outside and Exec use their own short transactions, so they show what
 * another session would see.
 */
#include "db/DataSet.h"
#include "db/ScriptRunner.h"
#include "fixtures/TempDb.h"
#include <gtest/gtest.h>
#include <memory>

namespace {
using KeyTiming = DataSet::KeyTiming;
using State = DataSet::State;

class DataSetTest : public ::testing::Test {
protected:
    EmptyTempDb tdb;
    // Every DataSet receives both of these. After an immediate post the tests expect
    // write->IsActive() to be false, which shows that the post committed and ended the write
    // transaction.
    std::unique_ptr<Transaction> read, write;

    void SetUp() override
    {
        // The schema script commits at its end (AUTODDL ON covers the DDL), so the read and write
        // transactions created after it see the tables and the two department rows. TMPCACHE is
        // used only by the last test, for its column types.
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        ScriptRunner(w).Run(R"(
            SET AUTODDL ON;
            CREATE TABLE DEP (DEP_ID INTEGER NOT NULL PRIMARY KEY, DEP_DEF VARCHAR(30));
            CREATE TABLE EMP (EMP_ID INTEGER NOT NULL PRIMARY KEY, DEP_ID_INTERNAL SMALLINT, DEP_ID INTEGER,
                              EMP_FNAME VARCHAR(10) NOT NULL, EMP_RATE NUMERIC(18,2) CHECK (EMP_RATE >= 0),
                              EMP_UPPER VARCHAR(10));
            CREATE TABLE ASG (ASG_ID INTEGER NOT NULL PRIMARY KEY, EMP_ID INTEGER NOT NULL REFERENCES EMP (EMP_ID),
                              ASG_RATE NUMERIC(18,2));
            CREATE TABLE ALW (ALW_ID INTEGER NOT NULL PRIMARY KEY, EMP_ID INTEGER NOT NULL,
                              ASG_ID INTEGER NOT NULL REFERENCES ASG (ASG_ID),
                              ALW_PERCENT DOUBLE PRECISION CHECK (ALW_PERCENT <= 100));
            CREATE TABLE TMPCACHE (TPMC_ID INTEGER, TMPC_INTEGER INTEGER, TMPC_VCHAR VARCHAR(500),
                                   TMPC_NUMERIC2 NUMERIC(18,2), TMPC_DATE DATE, TMPC_BOOL SMALLINT);
            CREATE GENERATOR GEN_EMP;
            CREATE GENERATOR GEN_ASG;
            CREATE GENERATOR GEN_ALW;
            SET TERM ^ ;
            CREATE TRIGGER EMP_BIU FOR EMP BEFORE INSERT OR UPDATE AS
            BEGIN
              NEW.EMP_UPPER = UPPER(NEW.EMP_FNAME);
            END^
            SET TERM ; ^
            INSERT INTO DEP VALUES (1, 'Терапия');
            INSERT INTO DEP VALUES (2, 'Хирургия');
            COMMIT;)");
        // Created only after the schema commit, because transactions started earlier would not see
        // the new tables.
        read = std::make_unique<Transaction>(tdb.Db(), Transaction::Kind::Read);
        write = std::make_unique<Transaction>(tdb.Db(), Transaction::Kind::Write);
    }

    // What another workstation would see.
    Value Outside(const QString &sql)
    {
        // A new read transaction on every call sees only committed data, so an Outside count tells
        // whether a post really reached the database.
        Transaction r(tdb.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql);
    }
    void Exec(const QString &sql)
    {
        // Commits at once and is independent of the fixture's write transaction, standing in for
        // changes made by another session between DataSet calls.
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        ExecSql(w, sql);
        w.Commit();
    }

    // The select shows only rows whose DEP_ID_INTERNAL equals the parameter, which is 1. The
    // OnNewRow hook copies that parameter into each new row so the row matches the filter. UPDATE
    // and DELETE find the row by :OLD_EMP_ID, so even a changed key reaches the right row. The
    // insert leaves out EMP_UPPER because the trigger fills it, and the refresh statement reads it
    // back.
    void SetUpEmp(DataSet &emp, KeyTiming timing = KeyTiming::BeforePost)
    {
        emp.SetSelectSql("SELECT EMP_ID, DEP_ID_INTERNAL, DEP_ID, EMP_FNAME, EMP_RATE, EMP_UPPER FROM EMP "
                         "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY EMP_ID");
        emp.SetInsertSql("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, DEP_ID, EMP_FNAME, EMP_RATE) "
                         "VALUES (:EMP_ID, :DEP_ID_INTERNAL, :DEP_ID, :EMP_FNAME, :EMP_RATE)");
        emp.SetUpdateSql("UPDATE EMP SET EMP_ID = :EMP_ID, DEP_ID = :DEP_ID, EMP_FNAME = :EMP_FNAME, "
                         "EMP_RATE = :EMP_RATE WHERE EMP_ID = :OLD_EMP_ID");
        emp.SetDeleteSql("DELETE FROM EMP WHERE EMP_ID = :OLD_EMP_ID");
        emp.SetRefreshSql("SELECT EMP_UPPER FROM EMP WHERE EMP_ID = :EMP_ID");
        emp.SetKey("EMP_ID", "GEN_EMP", timing);
        emp.SetParam("DEP_ID_INTERNAL", 1);
        emp.SetOnNewRow([](DataSet &d) { d.SetField("DEP_ID_INTERNAL", d.Param("DEP_ID_INTERNAL")); });
    }

    // The key is drawn on the new row itself, so allowance rows can carry the new ASG_ID before
    // the assignment is posted. EMP_ID has no hook here; the master link fills it (see the check
    // after asg.Append).
    void SetUpAsg(DataSet &asg)
    {
        asg.SetSelectSql("SELECT ASG_ID, EMP_ID, ASG_RATE FROM ASG WHERE EMP_ID = :EMP_ID ORDER BY ASG_ID");
        asg.SetInsertSql("INSERT INTO ASG (ASG_ID, EMP_ID, ASG_RATE) VALUES (:ASG_ID, :EMP_ID, :ASG_RATE)");
        asg.SetUpdateSql("UPDATE ASG SET ASG_RATE = :ASG_RATE WHERE ASG_ID = :OLD_ASG_ID");
        asg.SetDeleteSql("DELETE FROM ASG WHERE ASG_ID = :OLD_ASG_ID");
        asg.SetKey("ASG_ID", "GEN_ASG", KeyTiming::OnNewRow);
    }

    // Allowances are selected per employee rather than per assignment. In the cached test a local
    // master filter narrows them to one assignment. The hook fills EMP_ID from the parameter,
    // while ASG_ID comes from the master.
    void SetUpAlw(DataSet &alw)
    {
        alw.SetSelectSql("SELECT ALW_ID, EMP_ID, ASG_ID, ALW_PERCENT FROM ALW WHERE EMP_ID = :EMP_ID ORDER BY ALW_ID");
        alw.SetInsertSql("INSERT INTO ALW (ALW_ID, EMP_ID, ASG_ID, ALW_PERCENT) "
                         "VALUES (:ALW_ID, :EMP_ID, :ASG_ID, :ALW_PERCENT)");
        alw.SetUpdateSql("UPDATE ALW SET ALW_PERCENT = :ALW_PERCENT WHERE ALW_ID = :OLD_ALW_ID");
        alw.SetDeleteSql("DELETE FROM ALW WHERE ALW_ID = :OLD_ALW_ID");
        alw.SetKey("ALW_ID", "GEN_ALW", KeyTiming::BeforePost);
        alw.SetOnNewRow([](DataSet &d) { d.SetField("EMP_ID", d.Param("EMP_ID")); });
    }

    // Moves the cursor and leaves it past the last row. Moving off a row that is being edited
    // posts it, so a Walk can trigger a post.
    QStringList Walk(DataSet &ds, const QString &column)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) out << ds.Field(column).toString();
        return out;
    }
};
}

TEST_F(DataSetTest, ImmediatePostsAndDeletesAreCommittedAtOnce)
{
    // A row of department 2, outside the select's filter, which must survive the delete at the
    // end.
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME) VALUES (500, 2, 'Other')");
    DataSet emp(*read, *write);
    SetUpEmp(emp);
    emp.Open();
    EXPECT_EQ(emp.GetState(), State::Browse);
    EXPECT_TRUE(emp.IsEmpty());  // another organisation's row is not shown

    emp.Append();
    EXPECT_EQ(emp.GetState(), State::Insert);
    // With the BeforePost timing, GEN_EMP is drawn only during Post.
    EXPECT_TRUE(emp.Field("EMP_ID").isNull());  // taken only when posting
    EXPECT_EQ(emp.Field("DEP_ID_INTERNAL").toInt(), 1);
    emp.SetField("EMP_FNAME", "Petrov");
    // Given as text with three decimals. NUMERIC(18,2) stores it rounded, so 1234.565 reads back
    // as 1234.57.
    emp.SetField("EMP_RATE", "1234.565");
    EXPECT_FALSE(emp.Post().has_value());
    EXPECT_EQ(emp.GetState(), State::Browse);
    EXPECT_FALSE(write->IsActive());
    const int id = emp.Field("EMP_ID").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(emp.Field("EMP_UPPER").toString(), "PETROV");  // the trigger's value, read back
    EXPECT_EQ(Outside(QString("SELECT EMP_RATE FROM EMP WHERE EMP_ID = %1").arg(id)).toMoney().ToString(), "1234.57");

    // the key itself may change: the row is found by its old key
    emp.SetField("EMP_ID", 77);  // starts an edit
    EXPECT_EQ(emp.GetState(), State::Edit);
    // OldValue still holds the key as it was read. It is the value bound to :OLD_EMP_ID in the
    // update.
    EXPECT_EQ(emp.OldValue("EMP_ID").toInt(), id);
    emp.SetField("EMP_FNAME", "Sidorov");
    ASSERT_FALSE(emp.Post().has_value());
    EXPECT_EQ(Outside("SELECT EMP_FNAME FROM EMP WHERE EMP_ID = 77").toString(), "Sidorov");
    // The old key is gone, so the update changed the key in place and did not insert a second row.
    EXPECT_EQ(Outside(QString("SELECT COUNT(*) FROM EMP WHERE EMP_ID = %1").arg(id)).toInt(), 0);

    emp.Edit();
    emp.SetField("EMP_FNAME", "Changed");
    emp.Cancel();
    EXPECT_EQ(emp.Field("EMP_FNAME").toString(), "Sidorov");

    // An immediate delete commits at once. The one row left in the table is the department 2 row
    // inserted at the start.
    emp.Delete();
    EXPECT_TRUE(emp.IsEmpty());
    EXPECT_FALSE(write->IsActive());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP WHERE DEP_ID_INTERNAL = 1").toInt(), 0);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 1);
}

TEST_F(DataSetTest, ChecksComeBackWithTheColumnAndKeepTheEdit)
{
    DataSet emp(*read, *write);
    SetUpEmp(emp);
    emp.SetBeforePost([](DataSet &d) {
        if (d.Field("EMP_RATE").isNull()) d.SetField("EMP_RATE", 0);
    });
    // A check returns its failure as a value. Post hands that failure back as an optional instead
    // of throwing it.
    emp.AddCheck([](const DataSet &d) -> std::optional<CheckFailure> {
        if (d.Field("EMP_FNAME").toString().trimmed().isEmpty()) return CheckFailure{"Введите фамилию", "EMP_FNAME"};
        return std::nullopt;
    });
    emp.Open();
    emp.Append();
    auto failure = emp.Post();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "Введите фамилию");
    EXPECT_EQ(failure->column, "EMP_FNAME");
    EXPECT_EQ(emp.GetState(), State::Insert);
    // The check refused the row before any key was drawn, so GEN_EMP advances only for rows that
    // pass the checks.
    EXPECT_TRUE(emp.Field("EMP_ID").isNull());  // no key spent on a refused row
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 0);

    // leaving the row posts it, and a refusal stops the move
    try {
        // Navigation cannot return an optional, so it throws CheckError carrying the same failure,
        // and the row stays in Insert.
        emp.First();
        FAIL() << "moving off a refused row must fail";
    } catch (const CheckError &e) {
        EXPECT_EQ(e.failure().column, "EMP_FNAME");
    }
    EXPECT_EQ(emp.GetState(), State::Insert);

    emp.SetField("EMP_FNAME", "Ivanov");
    emp.First();  // posts on the way
    EXPECT_EQ(emp.GetState(), State::Browse);
    // Compared with a default-constructed Money, which is what the BeforePost hook's 0 is expected
    // to equal.
    EXPECT_EQ(Outside("SELECT EMP_RATE FROM EMP").toMoney(), Money());  // filled in before post
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 1);
}

TEST_F(DataSetTest, ServerErrorsLeaveTheRowInEditAndNothingWritten)
{
    DataSet emp(*read, *write);
    SetUpEmp(emp);
    emp.Open();
    emp.Append();
    emp.SetField("EMP_FNAME", "Ivanov");
    emp.SetField("EMP_RATE", -5);  // the table's check refuses it
    // A refusal from the server is thrown as DbError, unlike a check failure. The insert stays
    // pending and the write transaction has already ended.
    EXPECT_THROW(emp.Post(), DbError);
    EXPECT_EQ(emp.GetState(), State::Insert);
    EXPECT_FALSE(write->IsActive());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 0);
    emp.SetField("EMP_RATE", 5);
    ASSERT_FALSE(emp.Post().has_value());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 1);

    // a row locked by another workstation: refused at once, the edit is kept for another try
    Database other;
    other.Attach(tdb.Params());
    auto otherWrite = std::make_unique<Transaction>(other, Transaction::Kind::Write);
    ExecSql(*otherWrite, "UPDATE EMP SET EMP_RATE = 7");
    emp.SetField("EMP_RATE", 9);
    try {
        emp.Post();
        FAIL() << "no lock conflict";
    } catch (const DbError &e) {
        // The conflict is reported at once with SQLSTATE 40001 instead of waiting for the other
        // transaction.
        EXPECT_EQ(e.sqlState(), "40001");
    }
    // The row is in Edit here because the SetField on a posted row started a new edit, and that
    // edit survives the failure.
    EXPECT_EQ(emp.GetState(), State::Edit);
    EXPECT_FALSE(write->IsActive());
    // Releasing the other lock lets the same pending edit post unchanged.
    otherWrite->Rollback();
    ASSERT_FALSE(emp.Post().has_value());
    EXPECT_EQ(Outside("SELECT EMP_RATE FROM EMP").toMoney(), Money::FromUnits(9));

    // a row deleted elsewhere is not reported as saved
    Exec("DELETE FROM EMP");
    emp.SetField("EMP_FNAME", "Ghost");
    try {
        emp.Post();
        FAIL() << "an update of a vanished row must fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("другой пользователь")) << e.what();
    }
    EXPECT_EQ(emp.GetState(), State::Edit);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 0);
}

TEST_F(DataSetTest, CachedEditorAppliesMasterAndDetailsInOneTransaction)
{
    DataSet emp(*read, *write), asg(*read, *write), alw(*read, *write);
    // OnNewRow timing gives the new employee its key at Append, before the assignment rows that
    // must reference it exist.
    SetUpEmp(emp, KeyTiming::OnNewRow);
    SetUpAsg(asg);
    SetUpAlw(alw);
    // In cached mode Post only records the change in memory; nothing is sent until ApplyUpdates.
    for (DataSet *d : {&emp, &asg, &alw}) d->SetCachedUpdates(true);
    // In the default master mode asg is reopened with EMP_ID taken from the current emp row, which
    // is why it opens as soon as the employee is posted.
    asg.SetMaster(&emp, {{"EMP_ID", "EMP_ID"}});
    // LocalFilter keeps alw's own query, opened once per employee below, and shows only rows whose
    // ASG_ID matches the current assignment; new rows take ASG_ID from it.
    alw.SetMaster(&asg, {{"ASG_ID", "ASG_ID"}}, DataSet::MasterMode::LocalFilter);

    emp.Open();
    emp.Append();  // a new employee, keyed at once so the details can point at it
    const int empId = emp.Field("EMP_ID").toInt();
    ASSERT_GT(empId, 0);
    emp.SetField("EMP_FNAME", "Petrova");
    ASSERT_FALSE(emp.Post().has_value());
    EXPECT_TRUE(asg.IsOpen());  // followed the master
    alw.SetParam("EMP_ID", empId);
    alw.Open();

    // The percent is 10*(k+1)+i. Assignment 0 gets one allowance (10), and assignment 1 gets two
    // (11 and 21).
    int asgIds[2];
    for (int i = 0; i < 2; ++i) {
        asg.Append();
        EXPECT_EQ(asg.Field("EMP_ID").toInt(), empId);  // from the master
        asgIds[i] = asg.Field("ASG_ID").toInt();
        asg.SetField("ASG_RATE", 1000 * (i + 1));
        ASSERT_FALSE(asg.Post().has_value());
        for (int k = 0; k < i + 1; ++k) {
            alw.Append();
            EXPECT_EQ(alw.Field("ASG_ID").toInt(), asgIds[i]);
            alw.SetField("ALW_PERCENT", 10.0 * (k + 1) + i);
            ASSERT_FALSE(alw.Post().has_value());
        }
    }
    asg.First();
    EXPECT_EQ(alw.RecordCount(), 1);  // only the allowances of the current assignment
    asg.Next();
    EXPECT_EQ(Walk(alw, "ALW_PERCENT"), (QStringList{"11", "21"}));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 0);  // nothing written yet

    // one bad row: nothing at all reaches the database, and the changes wait for correction
    alw.SetField("ALW_PERCENT", 150.0);
    ASSERT_FALSE(alw.Post().has_value());
    // The server refusal rolls back the whole transaction, including the employee and assignment
    // rows that were sent first. All three sets keep their pending changes.
    EXPECT_THROW(DataSet::ApplyUpdates({&emp, &asg, &alw}), DbError);
    EXPECT_FALSE(write->IsActive());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 0);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ASG").toInt(), 0);
    EXPECT_TRUE(emp.HasPendingUpdates() && asg.HasPendingUpdates() && alw.HasPendingUpdates());

    alw.SetField("ALW_PERCENT", 50.0);
    DataSet::ApplyUpdates({&emp, &asg, &alw});
    EXPECT_FALSE(emp.HasPendingUpdates() || asg.HasPendingUpdates() || alw.HasPendingUpdates());
    EXPECT_EQ(Outside("SELECT EMP_UPPER FROM EMP").toString(), "PETROVA");
    EXPECT_EQ(emp.Field("EMP_UPPER").toString(), "PETROVA");  // refreshed after the commit
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ASG").toInt(), 2);
    // 10 and 11 are unchanged, and the corrected allowance is now 50.
    EXPECT_EQ(Outside("SELECT LIST(P) FROM (SELECT CAST(ALW_PERCENT AS INTEGER) P FROM ALW ORDER BY ALW_ID)").toString(),
              "10,11,50");

    // deleting an assignment with its allowances: details go first
    asg.Locate({{"ASG_ID", asgIds[1]}});
    while (!alw.IsEmpty()) alw.Delete();
    asg.Delete();
    DataSet::ApplyUpdates({&emp, &asg, &alw});
    // What remains is the first assignment and its single allowance (10).
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ASG").toInt(), 1);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ALW").toInt(), 1);
}

TEST_F(DataSetTest, CancelUpdatesRestoresWhatWasRead)
{
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME, EMP_RATE) VALUES (1, 1, 'A', 1)");
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME, EMP_RATE) VALUES (2, 1, 'B', 2)");
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME, EMP_RATE) VALUES (3, 1, 'C', 3)");
    DataSet emp(*read, *write);
    SetUpEmp(emp);
    emp.SetCachedUpdates(true);
    emp.Open();

    // Locate moves the cursor to the row with the given key.
    emp.Locate({{"EMP_ID", 1}});
    emp.SetField("EMP_FNAME", "A2");
    emp.SetField("EMP_RATE", 100);
    ASSERT_FALSE(emp.Post().has_value());
    emp.Locate({{"EMP_ID", 2}});
    emp.Delete();
    emp.Append();
    emp.SetField("EMP_FNAME", "D");
    ASSERT_FALSE(emp.Post().has_value());
    emp.Append();  // inserted and deleted again: never sent
    emp.SetField("EMP_FNAME", "E");
    ASSERT_FALSE(emp.Post().has_value());
    emp.Delete();
    // B was deleted, and E was inserted and deleted without ever showing. A2 and D remain as
    // pending changes.
    EXPECT_EQ(Walk(emp, "EMP_FNAME"), (QStringList{"A2", "C", "D"}));

    EXPECT_THROW(emp.Refresh(), DbError);  // would drop the changes
    // Drops every pending change. A2 goes back to A, B returns and D is discarded.
    emp.CancelUpdates();
    EXPECT_FALSE(emp.HasPendingUpdates());
    EXPECT_EQ(Walk(emp, "EMP_FNAME"), (QStringList{"A", "B", "C"}));
    emp.First();
    EXPECT_EQ(emp.Field("EMP_RATE").toMoney(), Money::FromUnits(1));

    // a key edited and then the row deleted: the delete still finds the row by the key it had
    emp.Locate({{"EMP_ID", 3}});
    // Cached key change from 3 to 30. The later delete is sent with :OLD_EMP_ID still 3, so it
    // removes the database row 3.
    emp.SetField("EMP_ID", 30);
    ASSERT_FALSE(emp.Post().has_value());
    emp.Delete();
    emp.ApplyUpdates();
    EXPECT_EQ(Outside("SELECT LIST(EMP_ID) FROM (SELECT EMP_ID FROM EMP ORDER BY EMP_ID)").toString(), "1,2");
}

TEST_F(DataSetTest, LookupAndCalculatedFieldsFollowTheRow)
{
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, DEP_ID, EMP_FNAME, EMP_RATE) VALUES (1, 1, 2, 'Ivanov', 1000.50)");
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, DEP_ID, EMP_FNAME, EMP_RATE) VALUES (2, 1, 1, 'Petrov', 10)");
    DataSet dep(*read, *write);
    dep.SetSelectSql("SELECT DEP_ID, DEP_DEF FROM DEP");
    dep.Open();

    DataSet emp(*read, *write);
    SetUpEmp(emp);
    // DEP_NAME shows dep's DEP_DEF for the row whose DEP_ID equals this row's DEP_ID. The dep set
    // is opened first so the lookup has rows to search.
    emp.AddLookupField("DEP_NAME", "DEP_ID", dep, "DEP_ID", "DEP_DEF");
    // For Ivanov, 1000.50 + 1000.50 gives 2001.00, as the check after the Walk expects.
    emp.AddCalculatedField({"TWICE", ColumnType::Money2}, [](const RowView &r) {
        return Value(r.Get("EMP_RATE").toMoney() + r.Get("EMP_RATE").toMoney());
    });
    // LABEL reads DEP_NAME, so a calculated field sees lookup values of the same row.
    emp.AddCalculatedField({"LABEL", ColumnType::Text}, [](const RowView &r) {
        return Value(r.Get("EMP_FNAME").toString() + " (" + r.Get("DEP_NAME").toString() + ")");
    });
    emp.Open();
    EXPECT_EQ(Walk(emp, "LABEL"), (QStringList{"Ivanov (Хирургия)", "Petrov (Терапия)"}));
    emp.First();
    EXPECT_EQ(emp.Field("TWICE").toMoney().ToString(), "2001.00");

    // Changing the source column recomputes the lookup and the label at once, before any post.
    emp.SetField("DEP_ID", 1);
    EXPECT_EQ(emp.Field("DEP_NAME").toString(), "Терапия");
    EXPECT_EQ(emp.Field("LABEL").toString(), "Ivanov (Терапия)");
    // Lookup fields are read-only; writing one throws DbError.
    EXPECT_THROW(emp.SetField("DEP_NAME", "x"), DbError);
    // With no department 99, the lookup gives null instead of failing.
    emp.SetField("DEP_ID", 99);
    EXPECT_TRUE(emp.Field("DEP_NAME").isNull());
    emp.SetField("DEP_ID", 2);
    ASSERT_FALSE(emp.Post().has_value());  // the extra fields never reach the statements

    // Sorting and filtering accept lookup columns like stored ones. Petrov's department sorts
    // before Ivanov's, and only Ivanov's department passes the filter.
    emp.Sort({{"DEP_NAME"}});  // sorted like any column
    EXPECT_EQ(Walk(emp, "EMP_FNAME"), (QStringList{"Petrov", "Ivanov"}));
    emp.SetFilter("DEP_NAME = 'Хирургия'");
    EXPECT_EQ(Walk(emp, "EMP_FNAME"), QStringList{"Ivanov"});
}

TEST_F(DataSetTest, RequeryDetailFollowsItsMasterAndGuardsPendingChanges)
{
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME) VALUES (1, 1, 'A')");
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME) VALUES (2, 1, 'B')");
    Exec("INSERT INTO ASG (ASG_ID, EMP_ID, ASG_RATE) VALUES (10, 1, 100)");
    Exec("INSERT INTO ASG (ASG_ID, EMP_ID, ASG_RATE) VALUES (11, 1, 110)");
    Exec("INSERT INTO ASG (ASG_ID, EMP_ID, ASG_RATE) VALUES (20, 2, 200)");
    DataSet emp(*read, *write), asg(*read, *write);
    SetUpEmp(emp);
    SetUpAsg(asg);
    // Default master mode: asg is requeried with the current employee's EMP_ID each time emp
    // moves.
    asg.SetMaster(&emp, {{"EMP_ID", "EMP_ID"}});
    emp.Open();
    EXPECT_EQ(Walk(asg, "ASG_ID"), (QStringList{"10", "11"}));
    emp.Next();
    EXPECT_EQ(Walk(asg, "ASG_ID"), QStringList{"20"});

    // an immediate detail posts on the way when the master moves
    asg.SetField("ASG_RATE", 250);
    emp.First();
    EXPECT_EQ(Outside("SELECT ASG_RATE FROM ASG WHERE ASG_ID = 20").toMoney(), Money::FromUnits(250));

    // cached detail changes stop the master from moving rather than being lost
    asg.SetCachedUpdates(true);
    asg.SetField("ASG_RATE", 1);
    ASSERT_FALSE(asg.Post().has_value());
    // The master refuses to move and stays on employee 1, because a requery would lose the
    // detail's unapplied change.
    EXPECT_THROW(emp.Next(), DbError);
    EXPECT_EQ(emp.Field("EMP_ID").toInt(), 1);
    // Once the change is written the master can move, and asg is requeried for employee 2.
    asg.ApplyUpdates();
    emp.Next();
    EXPECT_EQ(asg.Field("ASG_ID").toInt(), 20);

    // Closing the master also closes its detail.
    emp.Close();
    EXPECT_FALSE(asg.IsOpen());
}

TEST_F(DataSetTest, RefreshKeepsTheRowAndListenersHearStates)
{
    for (int i = 1; i <= 3; ++i)
        Exec(QString("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME) VALUES (%1, 1, 'N%1')").arg(i * 10));
    DataSet emp(*read, *write);
    SetUpEmp(emp);
    QStringList heard;
    // The changed handler is set but records nothing, so only resets, inserts and state changes
    // are heard.
    DataSet::Listener l;
    l.rows.reset = [&] { heard << "reset"; };
    l.rows.inserted = [&](int r) { heard << QString("ins %1").arg(r); };
    l.rows.changed = [&](int) {};
    l.stateChanged = [&](State s) { heard << QString("state %1").arg(int(s)); };
    emp.AddListener(l);
    emp.Open();
    EXPECT_EQ(heard, (QStringList{"reset", "state 1"}));

    emp.Locate({{"EMP_ID", 20}});
    // Key 15 sorts between 10 and 20 in the ORDER BY. After Refresh the count is 4 and the cursor
    // is still on key 20, although that row's position shifted by one.
    Exec("INSERT INTO EMP (EMP_ID, DEP_ID_INTERNAL, EMP_FNAME) VALUES (15, 1, 'N15')");
    emp.Refresh();
    EXPECT_EQ(emp.RecordCount(), 4);
    EXPECT_EQ(emp.Field("EMP_ID").toInt(), 20);

    heard.clear();
    emp.Last();
    emp.Append();
    emp.SetField("EMP_FNAME", "New");
    ASSERT_FALSE(emp.Post().has_value());
    // The appended row is announced at index 4, after the four existing rows, followed by two
    // state changes written as their integer values.
    EXPECT_EQ(heard, (QStringList{"ins 4", "state 3", "state 1"}));
}

TEST_F(DataSetTest, StagingTablesTakeTheirTypesFromTheScratchTable)
{
    // The cross join with EMP brings in a NUMERIC column from another table. The statement is
    // prepared on the read transaction only so its column descriptions can be read.
    Statement st(*read, "SELECT TPMC_ID AS ID, TMPC_INTEGER AS EMP_TAB, TMPC_VCHAR AS FIO, TMPC_NUMERIC2 AS RATE, "
                        "TMPC_DATE AS DATE_BEGIN, TMPC_BOOL AS CHECKED, EMP_RATE AS E_ITOG0 FROM TMPCACHE, EMP");
    MemTable t;
    t.SetColumnsFrom(st.Columns());  // prepared only, never executed
    // ID and EMP_TAB are both INTEGER in the table yet are expected as Key and Integer, so the
    // mapping depends on more than the SQL type. Only the text column carries a size.
    struct { const char *name; ColumnType type; int size; } expected[] = {
        {"ID", ColumnType::Key, 0},        {"EMP_TAB", ColumnType::Integer, 0}, {"FIO", ColumnType::Text, 500},
        {"RATE", ColumnType::Money2, 0},   {"DATE_BEGIN", ColumnType::Date, 0}, {"CHECKED", ColumnType::Bool, 0},
        {"E_ITOG0", ColumnType::Money2, 0},
    };
    ASSERT_EQ(t.ColumnCount(), int(std::size(expected)));
    for (int i = 0; i < t.ColumnCount(); ++i) {
        EXPECT_EQ(t.Column(i).name, expected[i].name);
        EXPECT_EQ(t.Column(i).type, expected[i].type) << expected[i].name;
        EXPECT_EQ(t.Column(i).size, expected[i].size) << expected[i].name;
    }
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    // 501 characters overflow the 500 size taken from VARCHAR(500) and are refused with DbError,
    // while exactly 500 are accepted.
    EXPECT_THROW(t.Append({{"FIO", QString(501, QChar(u'я'))}}), DbError);
    t.Append({{"FIO", QString(500, QChar(u'я'))}, {"RATE", 1.005}, {"CHECKED", 1}});
    // 1.005 is stored at scale 2 as 1.01, shown here with four decimals.
    EXPECT_EQ(t.Field("RATE").toMoney().ToString(4), "1.0100");
    EXPECT_TRUE(t.Field("CHECKED").toBool());
}
