// Salary indexation without its window: the formula and its rounding, the lists of a branch,
// computing and saving over the shown and ticked rows, and a save the database refuses part-way.
#include "BulkFixture.h"
#include "bulk/core/IndexationRate.h"
#include <gtest/gtest.h>

namespace {

using Page = IndexationRate::Page;
using Method = IndexationRate::Method;

// IndexedSalary adds percent % to the old salary and rounds the result to the kopeck, or to the
// whole rouble when the flag is set. An exact half goes to the even neighbour.
TEST(IndexedSalary, FormulaAndRounding)
{
    struct Case { const char *old; double percent; bool roubles; const char *expected; };
    const Case cases[] = {
        {"12345.67", 10, false, "13580.24"},  // 12345.67 + 1234.567 to the kopeck
        {"12345.67", 10, true, "13580"},
        {"12345.67", 0, false, "12345.67"},
        {"100.15", 10, false, "110.16"},      // 110.165: an exact half kopeck goes to the even one
        {"100.25", 10, false, "110.28"},      // 110.275 -> 110.28 (even)
        {"9999.50", 5, true, "10499"},        // 10499.475 -> nearest rouble
        {"10000.10", 5, true, "10500"},       // 10500.105
        {"0", 25, false, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IndexedSalary(M(c.old), c.percent, c.roubles), M(c.expected)) << c.old << " + " << c.percent;
}

class IndexationTest : public ::testing::Test {
protected:
    // Members are built in declaration order (db, org, read, ix), so db must stay declared first.
    IndexationTest() : org(db.Db()), read(db.Db(), Transaction::Kind::Read), ix(db.Db(), read, org.org) { ix.Open(); }

    // The row of the list holding the key; -1 when none.
    static int RowOf(const MemTable &list, const char *keyField, int64_t key)
    {
        const int c = list.ColumnIndex(keyField);
        for (int r = 0; r < list.RecordCount(); ++r)
            if (list.ValueAt(r, c).toInt64() == key) return r;
        return -1;
    }
    // Ticks by writing true into the FLAG column of the key's row. A fatal assertion here ends
    // only this helper.
    void Tick(MemTable &list, const char *keyField, int64_t key)
    {
        const int r = RowOf(list, keyField, key);
        ASSERT_GE(r, 0);
        list.SetValueAt(r, list.ColumnIndex("FLAG"), Value::FromBool(true));
    }
    // The computed, unsaved salary held in the in-memory list.
    Money NewRate(int64_t empsId)
    {
        return ix.EmpList.ValueAt(RowOf(ix.EmpList, "EMPS_ID", empsId), ix.EmpList.ColumnIndex("RATE_NEW")).toMoney();
    }
    // The salary as stored in EMPSTAF, which is what SaveEmployees wrote, or the fixture value if
    // nothing was written.
    Money StoredRate(int64_t empsId)
    {
        return DbValue(db.Db(), "SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", empsId}}).toMoney();
    }

    SchemaTempDb db;
    SmallOrg org;
    Transaction read;
    IndexationRate ix;
};

TEST_F(IndexationTest, EmployeeListHoldsTheWholeBranchDismissedIncluded)
{
    // A new list starts unticked, with RATE_NEW equal to the salary read in RATE.
    ix.MakeEmployeeList(org.wardA);
    ASSERT_EQ(ix.EmpList.RecordCount(), 3);
    for (int64_t k : {org.a1, org.a2, org.a3}) EXPECT_GE(RowOf(ix.EmpList, "EMPS_ID", k), 0);
    EXPECT_LT(RowOf(ix.EmpList, "EMPS_ID", org.b1), 0);  // another ward
    const int r = RowOf(ix.EmpList, "EMPS_ID", org.a1);
    const MemTable &l = ix.EmpList;
    EXPECT_FALSE(l.ValueAt(r, l.ColumnIndex("FLAG")).toBool());
    EXPECT_EQ(l.ValueAt(r, l.ColumnIndex("RATE")).toMoney(), M("12345.67"));
    EXPECT_EQ(l.ValueAt(r, l.ColumnIndex("RATE_NEW")).toMoney(), M("12345.67"));
    EXPECT_EQ(l.ValueAt(r, l.ColumnIndex("QUAL_DEF")).toString(), QStringLiteral("1 уровень"));
    EXPECT_EQ(l.ValueAt(r, l.ColumnIndex("QUAC_DEF")).toString(), QStringLiteral("Высшая"));
    EXPECT_EQ(l.ValueAt(r, l.ColumnIndex("DEP_DEF")).toString(), QStringLiteral("Терапия"));

    // the whole organisation from its own row
    ix.MakeEmployeeList(org.orgDep);
    // The organisation's own row gives all four assignments, b1 included.
    EXPECT_EQ(ix.EmpList.RecordCount(), 4);
}

TEST_F(IndexationTest, PercentageBoxIsChecked)
{
    ix.MakeEmployeeList(org.wardA);
    // Every case is refused with the percentage message: a negative percentage, a missing one, and
    // a negative one even when the method is Sum. So the percentage box is checked before the
    // method is looked at.
    for (auto [percent, method] : {std::pair{std::optional<double>(-5), Method::Percent},
                                   std::pair{std::optional<double>(), Method::Percent},
                                   std::pair{std::optional<double>(-5), Method::Sum}}) {
        const auto refused = ix.Compute(Page::Employees, percent, method, M("15000"), false);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->message, QStringLiteral("Укажите процент увеличения оклада"));
        EXPECT_EQ(NewRate(org.a1), M("12345.67"));  // nothing computed
    }
    // 0 % leaves every salary unchanged. 10 % gives 12345.67 + 1234.567 = 13580.24, or 13580 with
    // rounding to roubles.
    EXPECT_FALSE(ix.Compute(Page::Employees, 0.0, Method::Percent, Money(), false));
    EXPECT_EQ(NewRate(org.a1), M("12345.67"));
    EXPECT_EQ(NewRate(org.a2), M("10000"));
    EXPECT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Percent, Money(), false));
    EXPECT_EQ(NewRate(org.a1), M("13580.24"));
    EXPECT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Percent, Money(), true));
    EXPECT_EQ(NewRate(org.a1), M("13580"));
}

TEST_F(IndexationTest, SumGoesToEveryRowAndIsSavedOnTickedOnes)
{
    ix.MakeEmployeeList(org.wardA);
    // The Sum method ignores the percentage and puts 15000 into RATE_NEW on every row, ticked or
    // not.
    ASSERT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Sum, M("15000"), false));
    for (int64_t k : {org.a1, org.a2, org.a3}) EXPECT_EQ(NewRate(k), M("15000"));
    Tick(ix.EmpList, "EMPS_ID", org.a2);
    // Only the ticked a2 is written, so the return value is 1. a1 and a3 keep what they hold.
    EXPECT_EQ(ix.SaveEmployees(), 1);
    EXPECT_EQ(StoredRate(org.a2), M("15000"));
    EXPECT_EQ(StoredRate(org.a1), M("12345.67"));
    EXPECT_EQ(StoredRate(org.a3), M("0"));
    // the old salaries stay as read
    EXPECT_EQ(ix.EmpList.ValueAt(RowOf(ix.EmpList, "EMPS_ID", org.a2), ix.EmpList.ColumnIndex("RATE")).toMoney(),
              M("10000"));
}

TEST_F(IndexationTest, TickedEmployeeRowWithZeroIsNotWritten)
{
    ix.MakeEmployeeList(org.wardA);
    // a3 has salary 0, and 0 + 10 % stays 0.
    ASSERT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Percent, Money(), false));
    EXPECT_EQ(NewRate(org.a3), M("0"));  // 0 + 10 % is still 0
    // a hand edit to zero on a ticked row is not written either
    ix.EmpList.SetValueAt(RowOf(ix.EmpList, "EMPS_ID", org.a1), ix.EmpList.ColumnIndex("RATE_NEW"), Value(Money()));
    Tick(ix.EmpList, "EMPS_ID", org.a1);
    Tick(ix.EmpList, "EMPS_ID", org.a3);
    Tick(ix.EmpList, "EMPS_ID", org.a2);
    // Three rows are ticked but only a2 is written, 10000 + 10 % = 11000. a1 (set to zero by hand)
    // and a3 (0) are skipped.
    EXPECT_EQ(ix.SaveEmployees(), 1);
    EXPECT_EQ(StoredRate(org.a1), M("12345.67"));
    EXPECT_EQ(StoredRate(org.a2), M("11000"));
}

TEST_F(IndexationTest, RowsHiddenByTheFilterAreNeitherComputedNorSaved)
{
    ix.MakeEmployeeList(org.wardA);
    Ticks::SetAll(ix.EmpList, true);
    const int prof = ix.EmpList.ColumnIndex("PROF_ID");
    const int64_t doctor = org.doctor;
    // The filter hides the rows of the doctor's profession, which leaves two rows.
    ix.EmpList.SetFilter([prof, doctor](const RowView &r) { return r[prof].toInt64() != doctor; });
    ASSERT_EQ(ix.EmpList.RecordCount(), 2);
    ASSERT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Percent, Money(), false));
    // Compute and save see only the two shown rows.
    EXPECT_EQ(ix.SaveEmployees(), 1);  // a1; a3 stays 0 and is not written
    ix.EmpList.ClearFilter();
    EXPECT_EQ(NewRate(org.a2), M("10000"));  // hidden: not computed
    EXPECT_EQ(StoredRate(org.a2), M("10000"));
    EXPECT_EQ(StoredRate(org.a1), M("13580.24"));
}

TEST_F(IndexationTest, StaffPageComputesSixSalariesAndWritesZeros)
{
    ix.MakeStaffList(org.wardA);
    ASSERT_EQ(ix.StaffList.RecordCount(), 2);
    // The staff page takes the percentage even when Method::Sum and a sum are given. Each figure
    // is the old one plus 10 %, for example 12100 from 11000, and zeros stay zero.
    ASSERT_FALSE(ix.Compute(Page::Staff, 10.0, Method::Sum, M("99999"), false));  // the staff page uses the percentage
    MemTable &l = ix.StaffList;
    const int r = RowOf(l, "STF_ID", org.sA);
    const char *expected[6] = {"11000", "12100", "13200", "0", "0", "11000"};
    // StaffNewFields gives the six new-salary columns of the list. The expected array and the
    // SELECT below are indexed in that same order, so all three must stay aligned.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(l.ValueAt(r, l.ColumnIndex(IndexationRate::StaffNewFields()[i])).toMoney(), M(expected[i]))
            << IndexationRate::StaffNewFields()[i];
    Tick(l, "STF_ID", org.sA);
    EXPECT_EQ(ix.SaveStaff(), 1);
    Transaction tr(db.Db(), Transaction::Kind::Read);
    Statement st(tr, "SELECT STF_RATE_BEGIN, STF_RATE_BEGIN2, STF_RATE_BEGIN3, STF_RATE_BEGIN4, STF_RATE_END, "
                     "STF_RATE_AVERAGE FROM STAFF WHERE STF_ID = :K");
    st.Set("K", org.sA);
    st.Open();
    ASSERT_TRUE(st.Fetch());
    for (int i = 0; i < 6; ++i) {
        // Unlike the employee page, a zero staff figure is written as 0, not skipped or left NULL.
        EXPECT_FALSE(st.Get(i).isNull()) << i;  // zeros written as zeros
        EXPECT_EQ(st.Get(i).toMoney(), M(expected[i])) << i;
    }
    st.Close();
    // sA1 was not ticked, so its stored salary keeps its old value.
    EXPECT_EQ(DbValue(db.Db(), "SELECT STF_RATE_BEGIN FROM STAFF WHERE STF_ID = :K", {{"K", org.sA1}}).toMoney(),
              M("20000"));
}

// Even a ticked position whose six figures are all zero is written and counted.
TEST_F(IndexationTest, StaffRowTickedWithZerosIsWrittenWithZeros)
{
    ix.MakeStaffList(org.wardA);
    MemTable &l = ix.StaffList;
    const int r = RowOf(l, "STF_ID", org.sA1);
    for (const char *f : IndexationRate::StaffNewFields()) l.SetValueAt(r, l.ColumnIndex(f), Value(Money()));
    Tick(l, "STF_ID", org.sA1);
    EXPECT_EQ(ix.SaveStaff(), 1);
    EXPECT_EQ(DbValue(db.Db(), "SELECT STF_RATE_BEGIN + STF_RATE_BEGIN2 + STF_RATE_BEGIN3 + STF_RATE_AVERAGE FROM STAFF "
                               "WHERE STF_ID = :K", {{"K", org.sA1}}).toMoney(),
              Money());
}

TEST_F(IndexationTest, RefusedRowLeavesEverySalaryAsItWas)
{
    // The whole organisation is listed, computed at 10 % and ticked in full.
    ix.MakeEmployeeList(org.orgDep);
    ASSERT_FALSE(ix.Compute(Page::Employees, 10.0, Method::Percent, Money(), false));
    Ticks::SetAll(ix.EmpList, true);
    // the last row written is refused, after the others went through
    const MemTable &l = ix.EmpList;
    // Finds the last row that the save will actually write. a3's zero is skipped by the save, so a
    // refusal placed on it would never be hit.
    int64_t last = 0;
    for (int r = 0; r < l.RecordCount(); ++r)
        if (!l.ValueAt(r, l.ColumnIndex("RATE_NEW")).toMoney().IsZero()) last = l.ValueAt(r, l.ColumnIndex("EMPS_ID")).toInt64();
    RefuseRow(db.Db(), "EMPSTAF", "EMPS_ID", last, false);

    // another window's pending change on the same attachment must not be committed by the save
    Transaction other(db.Db(), Transaction::Kind::Write);
    ExecSql(other, "UPDATE EMPLIST SET EMP_NNAME = 'Изменено' WHERE EMP_ID = :E", {{"E", org.emp1}});

    try {
        ix.SaveEmployees();
        FAIL() << "the save went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(RefusalText()))) << e.text().toStdString();
    }
    // Nothing is stored: the rows written before the refused one are undone too.
    EXPECT_EQ(StoredRate(org.a1), M("12345.67"));
    EXPECT_EQ(StoredRate(org.a2), M("10000"));
    EXPECT_EQ(StoredRate(org.b1), M("5000"));
    other.Rollback();
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMP_NNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", org.emp1}}).toString(),
              QStringLiteral("Анна"));

    // once the cause is gone the same command goes through
    DropRefusal(db.Db());
    // Three salaries are written: a1, a2 and b1. a3 stays 0 and is skipped. For b1, 5000 + 10 % =
    // 5500.
    EXPECT_EQ(ix.SaveEmployees(), 3);
    EXPECT_EQ(StoredRate(org.a1), M("13580.24"));
    EXPECT_EQ(StoredRate(org.b1), M("5500"));
}

TEST_F(IndexationTest, RefusedStaffRowLeavesEveryPositionAsItWas)
{
    ix.MakeStaffList(org.orgDep);
    // At 50 % every nonzero position would rise. A stored sum still at 60000 after the refused
    // save shows that nothing was kept.
    ASSERT_FALSE(ix.Compute(Page::Staff, 50.0, Method::Percent, Money(), false));
    Ticks::SetAll(ix.StaffList, true);
    const MemTable &l = ix.StaffList;
    RefuseRow(db.Db(), "STAFF", "STF_ID", l.ValueAt(l.RecordCount() - 1, l.ColumnIndex("STF_ID")).toInt64(), false);
    EXPECT_THROW(ix.SaveStaff(), DbError);
    EXPECT_EQ(DbValue(db.Db(), "SELECT SUM(STF_RATE_BEGIN) FROM STAFF WHERE DEP_ID_INTERNAL = :O", {{"O", org.org}})
                  .toMoney(),
              M("60000"));
}

// The sort column chosen by SortEmployees is remembered. The next MakeEmployeeList returns its
// rows ordered by EMP_FNAME without being asked again.
TEST_F(IndexationTest, SortColumnIsKeptForTheNextList)
{
    ix.MakeEmployeeList(org.orgDep);
    ix.SortEmployees("EMP_FNAME");
    ix.MakeEmployeeList(org.orgDep);
    QStringList names;
    for (int r = 0; r < ix.EmpList.RecordCount(); ++r) names << ix.EmpList.ValueAt(r, ix.EmpList.ColumnIndex("EMP_FNAME")).toString();
    EXPECT_EQ(names, (QStringList{"Иванова", "Петрова", "Сидорова", "Сидорова"}));
}

}
