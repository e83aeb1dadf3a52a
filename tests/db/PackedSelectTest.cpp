// A select read several rows at a time gives the rows a plain select gives, in its order, value
// for value, whether or not the last packed row is full.
#include "db/PackedSelect.h"
#include "db/ScriptRunner.h"
#include "fixtures/TempDb.h"
#include <gtest/gtest.h>

namespace {
class PackedSelectTest : public ::testing::Test {
protected:
    // Each test starts from an empty temporary database.
    EmptyTempDb tdb;
    void SetUp() override
    {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        // NAME is created here only so that RefusesWhatItCannotCarryExactly has a text column to
        // reject.
        ScriptRunner(tr).Run(R"(
            CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, M NUMERIC(18,2), N NUMERIC(9,3),
                            F DOUBLE PRECISION, D DATE, TM TIME, TS TIMESTAMP, OK BOOLEAN, NAME VARCHAR(10));
            COMMIT;)");
    }

    // Inserts IDs (from + 1) * 10 through to * 10, so calling it with the previous upper bound
    // adds only the new rows.
    void Fill(int from, int to)
    {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        Statement ins(tr, "INSERT INTO P (ID, S, B, M, N, F, D, TM, TS, OK) VALUES (:ID, :S, :B, :M, :N, :F, :D, :TM, :TS, :OK)");
        for (int i = from + 1; i <= to; ++i) {
            // B shifts 1 left by 30 to 59 bits to go past the 32-bit range, and M alternates sign.
            // D starts i * 997 - 20000 days from its base, so i = 1 lands 19003 days before it.
            ins.Set("ID", i * 10).Set("S", -i).Set("B", int64_t(1) << (30 + i % 30))
                .Set("M", Money::FromScaled(123456789012345LL * (i % 2 ? 1 : -1) + i, 2))
                .Set("N", Numeric{1234567 + i, 3}).Set("F", 0.1 + 0.2 * i / 7.0)   // doubles no short decimal gives
                .Set("D", QDate(1858, 11, 17).addDays(i * 997 - 20000)).Set("TM", QTime(i % 24, 59, 58, 100))
                .Set("TS", QDateTime(QDate(2026, 1, 1).addDays(i), QTime(23, 59, 59, 900)))
                .Set("OK", Value::FromBool(i % 2 == 0));
            // All columns except ID are cleared, so NULLs are compared in every type.
            if (i % 3 == 0)   // every third row has NULLs past its key
                for (const char *c : {"S", "B", "M", "N", "F", "D", "TM", "TS", "OK"}) ins.Set(c, Value());
            ins.Execute();
        }
        // The rows are committed so that the read transaction opened afterwards sees them.
        tr.Commit();
    }
};
}

TEST_F(PackedSelectTest, SameRowsAsAPlainSelectForEveryFillOfTheLastPackedRow)
{
    const QString select = "SELECT ID, S, B, M, N, F, D, TM, TS, OK FROM P ORDER BY ID DESC";
    int filled = 0;
    // The row counts cover an empty result, a single row, one short of a full fetch, an exact
    // fetch, one row over, and three fetches plus five rows.
    for (int rows : {0, 1, PackedSelect::RowsPerFetch - 1, PackedSelect::RowsPerFetch, PackedSelect::RowsPerFetch + 1,
                     3 * PackedSelect::RowsPerFetch + 5}) {
        Fill(filled, rows);   // the rows past the last fill
        filled = rows;
        // A new read transaction per round sees the rows that Fill has just committed.
        Transaction tr(tdb.Db(), Transaction::Kind::Read);
        std::vector<std::vector<Value>> expected;
        Statement plain(tr, select);
        plain.Open();
        while (plain.Fetch()) {
            std::vector<Value> row;
            for (int c = 0; c < plain.ColumnCount(); ++c) row.push_back(plain.Get(c));
            expected.push_back(row);
        }
        PackedSelect packed(tr, select);
        ASSERT_EQ(packed.ColumnCount(), plain.ColumnCount());
        // The second pass checks that Open restarts the read from the first row.
        for (int pass = 0; pass < 2; ++pass) {   // opened again, it reads again from the start
            packed.Open();
            size_t n = 0;
            while (packed.Fetch()) {
                ASSERT_LT(n, expected.size()) << rows;
                for (int c = 0; c < packed.ColumnCount(); ++c)
                    EXPECT_EQ(packed.Get(c), expected[n][c]) << "rows " << rows << ", row " << n << ", column " << c;
                ++n;
            }
            EXPECT_EQ(n, expected.size()) << rows;
            // Fetch stays false once the rows are exhausted.
            EXPECT_FALSE(packed.Fetch());
        }
    }
}

// Named parameters, one of them used twice, are the block's own and keep their values between
// openings.
TEST_F(PackedSelectTest, ParametersSetOnceByName)
{
    // Forty rows, with IDs 10 through 400.
    Fill(0, 40);
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    // LOW is used twice, the second time in lower case, so parameter names must match without
    // regard to case.
    const QString select = "SELECT ID, M, D FROM P WHERE ID > :LOW AND (D IS NULL OR D >= :FROM_DATE) AND ID <> :low + 10 "
                           "AND M >= :LEAST ORDER BY ID";
    PackedSelect packed(tr, select);
    Statement plain(tr, select);
    struct Case { int low; QDate from; Money least; };
    const Case cases[] = {{0, QDate(1800, 1, 1), Money::FromUnits(-2000000000000LL)}, {95, QDate(1850, 6, 1), Money()},
                          {400, QDate(1800, 1, 1), Money()}};
    for (const Case &c : cases) {
        // from_date is set in lower case on the packed select and in upper case on the plain one.
        packed.Set("LOW", c.low).Set("from_date", c.from).Set("LEAST", c.least).Open();
        plain.Set("LOW", c.low).Set("FROM_DATE", c.from).Set("LEAST", c.least).Open();
        int n = 0;
        while (plain.Fetch()) {
            ASSERT_TRUE(packed.Fetch()) << c.low;
            for (int col = 0; col < 3; ++col) EXPECT_EQ(packed.Get(col), plain.Get(col)) << c.low << " row " << n;
            ++n;
        }
        EXPECT_FALSE(packed.Fetch()) << c.low;
        // Column lookup ignores case too; D is the third column, index 2.
        EXPECT_EQ(packed.Column("d"), 2);
    }
    // An unknown parameter or column name throws.
    EXPECT_THROW(packed.Set("NONE", 1), DbError);
    EXPECT_THROW(packed.Column("NONE"), DbError);
}

TEST_F(PackedSelectTest, RefusesWhatItCannotCarryExactly)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    // The refusal comes from the constructor, before any Open.
    EXPECT_THROW(PackedSelect(tr, "SELECT ID, NAME FROM P"), DbError);                  // a text column
    EXPECT_THROW(PackedSelect(tr, "SELECT ID FROM P WHERE NAME = :NAME"), DbError);     // a text parameter
}
