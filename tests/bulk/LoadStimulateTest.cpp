// The conversion of the previous version's allowance columns: every line of the table, the
// staff rule, the guard against a second run, and a run the database stops part-way.
#include "BulkFixture.h"
#include "bulk/core/LoadStimulate.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

class LoadStimulateTest : public ::testing::Test {
protected:
    // There is no shared transaction: each helper opens its own and closes it before Convert runs.
    LoadStimulateTest() : org(db.Db()) {}

    // Sets old columns of an assignment (others stay NULL).
    void SetOld(int64_t empsId, const std::map<QString, Value> &columns)
    {
        // One UPDATE per column, with the column name pasted into the SQL. All updates are
        // committed together at the end.
        Transaction tr(db.Db(), Transaction::Kind::Write);
        for (const auto &[column, value] : columns)
            ExecSql(tr, "UPDATE EMPSTAF SET " + column + " = :V WHERE EMPS_ID = :K", {{"V", value}, {"K", empsId}});
        tr.Commit();
    }
    // percent and sum are kept as raw Values so that NULL can be told apart from zero.
    struct Row { int code; Value percent, sum; };
    // Ordered by EMPSS_ID, so the rows come back in the order the conversion inserted them.
    std::vector<Row> RowsOf(int64_t empsId)
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        Statement st(tr, "SELECT K.STIM_COD, A.STIM_PERCENT, A.STIM_SUM, A.EMP_ID FROM EMPSSTIMULATE A "
                         "JOIN STIMULATE K ON K.STIM_ID = A.STIM_ID WHERE A.EMPS_ID = :K ORDER BY A.EMPSS_ID");
        st.Set("K", empsId);
        st.Open();
        std::vector<Row> rows;
        while (st.Fetch()) rows.push_back({st.Get(0).toInt(), st.Get(1), st.Get(2)});
        st.Close();
        return rows;
    }

    SchemaTempDb db;
    SmallOrg org;
};

TEST_F(LoadStimulateTest, EveryLineOfTheTable)
{
    // a1: sum and fraction of 110 (the sum wins), fraction of 120, every fraction-only line
    SetOld(org.a1, {{"EMPS_GRADE_RATE", M("500")}, {"EMPS_GRADE_BAD", 0.2}, {"EMPS_GRADE_RATE2", M("0")},
                    {"EMPS_GRADE_BAD2", 0.15}, {"EMPS_GRADE_OTHER", 0.1}, {"EMPS_GRADE_OTHER2", 0.35},
                    {"EMPS_BOFFIN", M("1200.50")}, {"EMPS_COEFF_RANK", 0.07}, {"EMPS_COEFF_EMPS", 1.25}});
    // a2: the fraction when the sum is zero; negatives take part; fraction of 240 without a sum
    SetOld(org.a2, {{"EMPS_GRADE_RATE", M("0")}, {"EMPS_GRADE_BAD", 0.2}, {"EMPS_GRADE_RATE2", M("-300")},
                    {"EMPS_COEFF_BOFFIN", -0.05}});
    // a3: everything zero or NULL gives nothing
    SetOld(org.a3, {{"EMPS_GRADE_RATE", M("0")}, {"EMPS_GRADE_BAD", 0.0}, {"EMPS_COEFF_RANK", 0.0}});

    // Convert works on its own connection to the database; the test passes only the database, not
    // a transaction.
    const LoadStimulate::Result r = LoadStimulate::Convert(db.Db());
    EXPECT_FALSE(r.alreadyLoaded);
    // 7 rows from a1 and 3 from a2. a3 gives none.
    EXPECT_EQ(r.assignmentRows, 7 + 3);

    const std::vector<Row> a1 = RowsOf(org.a1);
    ASSERT_EQ(a1.size(), 7u);
    struct Expect { int code; double percent; const char *sum; };
    // For a1, 110 takes the sum 500 and ignores the fraction 0.2. 120 has a zero sum, so its
    // fraction 0.15 becomes 15. 1200.50 goes to 240 as a sum, and 1.25 becomes 210 at 125. The
    // percent entry is not checked on the sum lines.
    const Expect e1[] = {{110, -1, "500"}, {120, 15, nullptr}, {140, 10, nullptr}, {130, 35, nullptr},
                         {240, -1, "1200.50"}, {250, 7, nullptr}, {210, 125, nullptr}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(a1[i].code, e1[i].code) << i;
        if (e1[i].sum) {
            EXPECT_TRUE(a1[i].percent.isNull()) << e1[i].code;
            EXPECT_EQ(a1[i].sum.toMoney(), M(e1[i].sum)) << e1[i].code;
        } else {
            EXPECT_TRUE(a1[i].sum.isNull()) << e1[i].code;
            EXPECT_EQ(a1[i].percent.toDouble(), e1[i].percent) << e1[i].code;  // exact: 0.15 becomes 15
        }
    }
    const std::vector<Row> a2 = RowsOf(org.a2);
    ASSERT_EQ(a2.size(), 3u);
    // For a2, 110 falls back to the fraction 0.2 because its sum is 0. The negative sum -300 still
    // makes a 120 row, and -0.05 becomes 240 at -5.
    EXPECT_EQ(a2[0].code, 110);
    EXPECT_EQ(a2[0].percent.toDouble(), 20);
    EXPECT_EQ(a2[1].code, 120);
    EXPECT_EQ(a2[1].sum.toMoney(), M("-300"));
    EXPECT_EQ(a2[2].code, 240);
    EXPECT_EQ(a2[2].percent.toDouble(), -5);
    EXPECT_TRUE(RowsOf(org.a3).empty());
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPS_ID = :K AND EMP_ID = :E",
                      {{"K", org.a2}, {"E", org.emp2}}).toInt(), 3);
    // the old columns stay as they were
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMPS_GRADE_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", org.a1}}).toMoney(),
              M("500"));
}

TEST_F(LoadStimulateTest, MissingKindSkipsItsLineAndStaffPercentIsTakenAsItIs)
{
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // Without kind 250, the COEFF_RANK line has nowhere to go and is skipped. Only the 210 row
        // is left for a1.
        ExecSql(tr, "DELETE FROM STIMULATE WHERE STIM_COD = 250");
        // Staff percentages are stored already as percents: sA's 15 stays 15. sB's 0 gives no row.
        ExecSql(tr, "UPDATE STAFF SET STF_PERCENT_BAD = 15 WHERE STF_ID = :K", {{"K", org.sA}});
        ExecSql(tr, "UPDATE STAFF SET STF_PERCENT_BAD = 0 WHERE STF_ID = :K", {{"K", org.sB}});
        tr.Commit();
    }
    SetOld(org.a1, {{"EMPS_COEFF_RANK", 0.07}, {"EMPS_COEFF_EMPS", 0.3}});
    const LoadStimulate::Result r = LoadStimulate::Convert(db.Db());
    EXPECT_EQ(r.assignmentRows, 1);
    ASSERT_EQ(RowsOf(org.a1).size(), 1u);
    EXPECT_EQ(RowsOf(org.a1)[0].code, 210);
    EXPECT_EQ(r.positionRows, 1);
    Transaction tr(db.Db(), Transaction::Kind::Read);
    Statement st(tr, "SELECT A.STF_ID, K.STIM_COD, A.STIM_PERCENT, A.STIM_SUM FROM STAFFSTIMULATE A "
                     "JOIN STIMULATE K ON K.STIM_ID = A.STIM_ID");
    st.Open();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get(0).toInt64(), org.sA);
    EXPECT_EQ(st.Get(1).toInt(), 110);
    EXPECT_EQ(st.Get(2).toDouble(), 15);  // already a percentage: not multiplied
    EXPECT_TRUE(st.Get(3).isNull());
    EXPECT_FALSE(st.Fetch());
    st.Close();
}

TEST_F(LoadStimulateTest, SecondRunIsRefusedAndStaffRowsAloneDoNotStopIt)
{
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // A staff allowance row already present does not mark the data as loaded. Only assignment
        // allowances do, as the second run shows.
        ExecSql(tr, "INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_PERCENT) VALUES (:S, 1, 5)", {{"S", org.sB}});
        ExecSql(tr, "UPDATE STAFF SET STF_PERCENT_BAD = 12 WHERE STF_ID = :K", {{"K", org.sB}});
        tr.Commit();
    }
    SetOld(org.a1, {{"EMPS_GRADE_BAD", 0.2}});
    const LoadStimulate::Result first = LoadStimulate::Convert(db.Db());
    EXPECT_FALSE(first.alreadyLoaded);
    EXPECT_EQ(first.assignmentRows, 1);
    EXPECT_EQ(first.positionRows, 1);
    // sB now has the row inserted above plus the converted 12 %.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", org.sB}}).toInt(), 2);

    // EMPSSTIMULATE now holds a row, so the second run stops and adds nothing at all.
    const LoadStimulate::Result second = LoadStimulate::Convert(db.Db());
    EXPECT_TRUE(second.alreadyLoaded);
    EXPECT_EQ(second.assignmentRows + second.positionRows, 0);
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 1);
    EXPECT_EQ(QString::fromUtf8(LoadStimulate::AlreadyLoaded),
              QStringLiteral("Данные в таблице надбавок уже есть. Выполнение прервано."));
}

TEST_F(LoadStimulateTest, RefusedRowLeavesTheAllowanceTablesAsTheyWereAndCanBeRunAgain)
{
    SetOld(org.a1, {{"EMPS_GRADE_BAD", 0.2}});
    SetOld(org.a2, {{"EMPS_GRADE_BAD", 0.3}});
    SetOld(org.b1, {{"EMPS_GRADE_BAD", 0.4}});
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // All three positions get 10 %, so a complete run makes three position rows.
        ExecSql(tr, "UPDATE STAFF SET STF_PERCENT_BAD = 10");
        tr.Commit();
    }
    // The refusal is on sB's position row, written after all three assignment rows. It therefore
    // tests that earlier writes are undone as well.
    RefuseRow(db.Db(), "STAFFSTIMULATE", "STF_ID", org.sB, true);  // the last step, after every assignment row
    try {
        LoadStimulate::Convert(db.Db());
        FAIL() << "the conversion went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(RefusalText()))) << e.text().toStdString();
    }
    // Both allowance tables are empty again, so the guard does not block the retry.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 0);
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM STAFFSTIMULATE").toInt(), 0);
    DropRefusal(db.Db());
    const LoadStimulate::Result again = LoadStimulate::Convert(db.Db());
    EXPECT_FALSE(again.alreadyLoaded);
    EXPECT_EQ(again.assignmentRows, 3);
    EXPECT_EQ(again.positionRows, 3);
}

// The comparison is exact. Multiplying 0.07 by 100 in double gives 7.000000000000001, so these
// pass only if the conversion keeps the decimal as written.
TEST(FractionToPercent, KeepsTheDecimalAsTyped)
{
    for (auto [fraction, percent] : {std::pair{0.15, 15.0}, {0.07, 7.0}, {0.035, 3.5}, {-0.05, -5.0}, {1.255, 125.5}})
        EXPECT_EQ(LoadStimulate::FractionToPercent(fraction), percent) << fraction;
}

}

#include <QProcess>

namespace {

// exitCode stays -1 unless the tool exits normally.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the built tool with the import subcommand on the given file, waiting up to 120 seconds, and
// decodes both output streams as UTF-8.
ToolRun RunImport(const QString &dbFile)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, {QStringLiteral("import-allowances"), dbFile});
    p.waitForFinished(120000);
    ToolRun r;
    // A crash maps to -1, so it cannot be mistaken for the exit codes 0 and 1 that the test
    // expects.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(LoadStimulateTest, CommandLineToolConvertsOnceAndSaysHowManyRows)
{
    // a1 gives two rows (0.2 and 0.1) and b1 gives one sum row: 3 assignment allowances. sA's 15 %
    // gives the one position allowance.
    SetOld(org.a1, {{"EMPS_GRADE_BAD", 0.2}, {"EMPS_COEFF_EMPS", 0.1}});
    SetOld(org.b1, {{"EMPS_BOFFIN", M("700")}});
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        ExecSql(tr, "UPDATE STAFF SET STF_PERCENT_BAD = 15 WHERE STF_ID = :K", {{"K", org.sA}});
        tr.Commit();
    }
    db.Db().Detach();  // the tool opens the file itself

    const ToolRun first = RunImport(db.FilePath());
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Добавлено доплат назначений: 3"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Добавлено доплат штатных единиц: 1"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Выполнено."))) << first.out.toStdString();

    const ToolRun second = RunImport(db.FilePath());
    // The second run exits with 1 and writes the guard message to standard error.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Данные в таблице надбавок уже есть. Выполнение прервано.")))
        << second.err.toStdString();

    // A file that does not exist also gives exit code 1.
    EXPECT_EQ(RunImport(db.FilePath() + ".missing").exitCode, 1);

    // The test reattaches with the same parameters. The count of 3 shows that only the first tool
    // run added rows.
    db.Db().Attach(db.Params());
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 3);
}

}
