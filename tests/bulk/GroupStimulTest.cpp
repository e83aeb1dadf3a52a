// Group allowance processing without its window: the three checks, adding and removing over the
// shown ticked rows, the allowance detail of the current row, and an action the database
// refuses part-way.
#include "BulkFixture.h"
#include "bulk/core/GroupStimul.h"
#include <gtest/gtest.h>

namespace {

using Page = GroupStimul::Page;
using Action = GroupStimul::Action;

constexpr int64_t KindNight = 3;    // code 130, fixed row
constexpr int64_t KindQuality = 7;  // code 220

class GroupStimulTest : public ::testing::Test {
protected:
    // Members are built in declaration order (db, org, read, gs), not in the order of this list,
    // so db must stay declared first. Open runs before any test makes a list.
    GroupStimulTest() : org(db.Db()), read(db.Db(), Transaction::Kind::Read), gs(db.Db(), read, org.org) { gs.Open(); }

    // Scans the rows one by one and returns the first row whose key column, read as int64, equals
    // key. With a filter set, RecordCount counts only shown rows (the indexation filter test sees
    // 2 of 3), so a hidden key gives -1.
    static int RowOf(const MemTable &list, const char *keyField, int64_t key)
    {
        const int c = list.ColumnIndex(keyField);
        for (int r = 0; r < list.RecordCount(); ++r)
            if (list.ValueAt(r, c).toInt64() == key) return r;
        return -1;
    }
    // Sets FLAG, the tick column, on the row holding the key. A failed ASSERT_GE returns only from
    // this helper, so the calling test goes on and reports its own failures.
    void Tick(MemTable &list, const char *keyField, int64_t key)
    {
        const int r = RowOf(list, keyField, key);
        ASSERT_GE(r, 0);
        list.SetValueAt(r, list.ColumnIndex("FLAG"), Value::FromBool(true));
    }
    // The where text is pasted after WHERE and its :names are bound from params. An empty where is
    // not allowed, so "1 = 1" is the way to count every row.
    int64_t Count(const QString &where, const std::map<QString, Value> &params = {})
    {
        return DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE WHERE " + where, params).toInt64();
    }
    // Writes one allowance with a percentage and no sum, committed in its own write transaction
    // before the test builds a list. The list and the detail therefore see it as data that was
    // already there.
    void AddExisting(int64_t empId, int64_t empsId, int64_t kind, double percent)
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (:E, :S, :K, :P)",
                {{"E", empId}, {"S", empsId}, {"K", kind}, {"P", percent}});
        tr.Commit();
    }

    SchemaTempDb db;
    SmallOrg org;
    Transaction read;
    GroupStimul gs;
};

// Each case fails exactly one check, and the checks run in the order action, then kind, then
// figures. A kind of 0 counts as no kind. The last three calls pass: removing takes no figures, a
// sum alone is enough, and a percentage of 0.0 counts because it is present.
TEST_F(GroupStimulTest, ChecksComeInOrder)
{
    struct Case { Action action; int64_t kind; std::optional<double> percent, sum; const char *message; const char *focus; };
    const Case cases[] = {
        {Action::None, KindNight, 10.0, {}, "Укажите действие", "ACTION"},
        {Action::Add, 0, 10.0, {}, "Укажите доплату", "KIND"},
        {Action::Add, KindNight, {}, {}, "Заполните процент или сумму доплаты", "PERCENT"},
    };
    for (const Case &c : cases) {
        // The result is empty when the input passes. Otherwise it holds the message and the column
        // the window should focus.
        const auto refused = GroupStimul::Check(c.action, c.kind, c.percent, c.sum);
        ASSERT_TRUE(refused) << c.message;
        EXPECT_EQ(refused->message, QString::fromUtf8(c.message));
        EXPECT_EQ(refused->column, QString::fromLatin1(c.focus));
    }
    EXPECT_FALSE(GroupStimul::Check(Action::Remove, KindNight, {}, {}));  // removing needs no figures
    EXPECT_FALSE(GroupStimul::Check(Action::Add, KindNight, {}, 1500.0));
    EXPECT_FALSE(GroupStimul::Check(Action::Add, KindNight, 0.0, {}));
}

// Without a list Run returns no refusal, reports 0 rows and writes nothing. Check still runs
// first, so Action::None is refused even here.
TEST_F(GroupStimulTest, RunBeforeAListIsMadeDoesNothing)
{
    int rows = -1;
    EXPECT_FALSE(gs.Run(Page::Employees, Action::Add, KindNight, 10.0, {}, &rows));
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(gs.Run(Page::Staff, Action::Remove, KindNight, {}, {}, &rows));
    EXPECT_EQ(Count("1 = 1"), 0);
    // the checks still come first
    EXPECT_TRUE(gs.Run(Page::Employees, Action::None, KindNight, 10.0, {}));
}

TEST_F(GroupStimulTest, SumAloneIsAddedToShownTickedRowsOnly)
{
    gs.MakeEmployeeList(org.wardA);
    // wardA holds a1, a2 and the dismissed a3. All three are ticked, and then a3 is hidden by the
    // filter.
    ASSERT_EQ(gs.EmpList.RecordCount(), 3);  // the dismissed assignment too
    Ticks::SetAll(gs.EmpList, true);
    // a3 is ticked but hidden by the filter row
    const int key = gs.EmpList.ColumnIndex("EMPS_ID");
    const int64_t hidden = org.a3;
    gs.EmpList.SetFilter([key, hidden](const RowView &r) { return r[key].toInt64() != hidden; });
    int rows = 0;
    ASSERT_FALSE(gs.Run(Page::Employees, Action::Add, KindQuality, {}, 1500.0, &rows));
    // Only a1 and a2 are processed. Each gets one row with STIM_SUM 1500 and STIM_PERCENT left
    // NULL. b1 belongs to another ward, and a3 is hidden.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(Count("STIM_ID = :K AND STIM_PERCENT IS NULL AND STIM_SUM = 1500", {{"K", KindQuality}}), 2);
    EXPECT_EQ(Count("EMPS_ID = :S", {{"S", org.a3}}), 0);
    EXPECT_EQ(Count("EMPS_ID = :S", {{"S", org.b1}}), 0);
    // EMP_ID is taken from the assignment's own row, so a2's allowance carries emp2.
    EXPECT_EQ(Count("EMPS_ID = :S AND EMP_ID = :E", {{"S", org.a2}, {"E", org.emp2}}), 1);
}

// Adding a kind the row already has does not merge or replace it. 10 % and then 15 % leave two
// separate rows.
TEST_F(GroupStimulTest, SameKindTwiceGivesTwoRows)
{
    gs.MakeEmployeeList(org.wardA);
    Tick(gs.EmpList, "EMPS_ID", org.a1);
    ASSERT_FALSE(gs.Run(Page::Employees, Action::Add, KindNight, 10.0, {}));
    ASSERT_FALSE(gs.Run(Page::Employees, Action::Add, KindNight, 15.0, {}));
    EXPECT_EQ(Count("EMPS_ID = :S AND STIM_ID = :K AND STIM_SUM IS NULL", {{"S", org.a1}, {"K", KindNight}}), 2);
}

// a1 holds two night rows and one quality row, and a2 holds one night row. Only a1 is ticked.
TEST_F(GroupStimulTest, RemoveTakesEveryAllowanceOfTheKindFromTickedRowsOnly)
{
    AddExisting(org.emp1, org.a1, KindNight, 10);
    AddExisting(org.emp1, org.a1, KindNight, 20);
    AddExisting(org.emp1, org.a1, KindQuality, 5);
    AddExisting(org.emp2, org.a2, KindNight, 10);
    gs.MakeEmployeeList(org.wardA);
    Tick(gs.EmpList, "EMPS_ID", org.a1);
    int rows = 0;
    ASSERT_FALSE(gs.Run(Page::Employees, Action::Remove, KindNight, {}, {}, &rows));
    // rows counts assignments processed (1), not allowance rows deleted (2).
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Count("EMPS_ID = :S AND STIM_ID = :K", {{"S", org.a1}, {"K", KindNight}}), 0);
    EXPECT_EQ(Count("EMPS_ID = :S AND STIM_ID = :K", {{"S", org.a1}, {"K", KindQuality}}), 1);
    EXPECT_EQ(Count("EMPS_ID = :S AND STIM_ID = :K", {{"S", org.a2}, {"K", KindNight}}), 1);
}

TEST_F(GroupStimulTest, StaffPageAddsAndRemoves)
{
    gs.MakeStaffList(org.wardA);
    // wardA has two positions, sA and sA1. Only sA1 is ticked, so sA must get no STAFFSTIMULATE
    // row.
    ASSERT_EQ(gs.StaffList.RecordCount(), 2);
    Tick(gs.StaffList, "STF_ID", org.sA1);
    ASSERT_FALSE(gs.Run(Page::Staff, Action::Add, KindNight, 25.0, {}));
    auto staffCount = [&](int64_t stf) {
        return DbValue(db.Db(), "SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S AND STIM_ID = :K "
                                "AND STIM_PERCENT = 25 AND STIM_SUM IS NULL",
                       {{"S", stf}, {"K", KindNight}}).toInt64();
    };
    EXPECT_EQ(staffCount(org.sA1), 1);
    EXPECT_EQ(staffCount(org.sA), 0);
    ASSERT_FALSE(gs.Run(Page::Staff, Action::Remove, KindNight, {}, {}));
    EXPECT_EQ(staffCount(org.sA1), 0);
}

TEST_F(GroupStimulTest, RefusedRowLeavesEveryAllowanceAsItWas)
{
    AddExisting(org.emp1, org.a1, KindNight, 10);
    // The orgDep list holds all four assignments of the organisation. The one allowance added just
    // before must survive the failed run.
    gs.MakeEmployeeList(org.orgDep);
    Ticks::SetAll(gs.EmpList, true);
    const MemTable &l = gs.EmpList;
    // The refusal sits on the last row, so the earlier rows are written first and must then be
    // undone.
    const int64_t last = l.ValueAt(l.RecordCount() - 1, l.ColumnIndex("EMPS_ID")).toInt64();
    RefuseRow(db.Db(), "EMPSSTIMULATE", "EMPS_ID", last, true);
    // A pending change in another write transaction. The rollback below restores the old name,
    // which shows that Run did not commit it.
    Transaction other(db.Db(), Transaction::Kind::Write);
    ExecSql(other, "UPDATE EMPLIST SET EMP_NNAME = 'Изменено' WHERE EMP_ID = :E", {{"E", org.emp2}});
    try {
        gs.Run(Page::Employees, Action::Add, KindQuality, 5.0, {});
        FAIL() << "the action went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(RefusalText()))) << e.text().toStdString();
    }
    EXPECT_EQ(Count("1 = 1"), 1);  // only the allowance that was there before
    other.Rollback();
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMP_NNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", org.emp2}}).toString(),
              QStringLiteral("Анна"));
    DropRefusal(db.Db());
    int rows = 0;
    ASSERT_FALSE(gs.Run(Page::Employees, Action::Add, KindQuality, 5.0, {}, &rows));
    // Once the refusal is dropped, the same call goes through on all four ticked rows.
    EXPECT_EQ(rows, 4);
}

TEST_F(GroupStimulTest, DetailFollowsTheCurrentRowAndKeepsOneFigure)
{
    AddExisting(org.emp1, org.a1, KindNight, 10);
    // Without a list there is no current row, so no allowance can be inserted.
    EXPECT_FALSE(gs.InsertAllowance(Page::Employees));  // no list yet
    gs.MakeEmployeeList(org.wardA);
    ASSERT_TRUE(gs.EmpList.Locate({{"EMPS_ID", Value(org.a1)}}));
    // The detail is reloaded for the row the list now stands on. It then holds a1's single night
    // allowance.
    gs.RefreshDetail(Page::Employees);
    DataSet &d = gs.DSetEmpStimul;
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.Field("STIM_COD").toInt(), 130);
    EXPECT_EQ(gs.DeleteQuestion(Page::Employees),
              QStringLiteral("Вы действительно хотите удалить доплату - \"За работу в ночное время\""));

    ASSERT_TRUE(gs.InsertAllowance(Page::Employees));
    // The new allowance takes EMP_ID and EMPS_ID from the current list row. Only the kind and the
    // figures are left to fill in.
    EXPECT_EQ(d.Field("EMP_ID").toInt64(), org.emp1);
    EXPECT_EQ(d.Field("EMPS_ID").toInt64(), org.a1);
    // The first Post is refused because no kind is set. The record stays open for editing.
    auto refused = d.Post();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("Не заполнена надбавка"));
    d.SetField("STIM_ID", Value(KindQuality));
    d.SetField("STIM_SUM", Value(M("500")));
    d.SetField("STIM_PERCENT", Value(10.0));  // a percentage clears the sum
    EXPECT_EQ(d.Field("STIM_SUM").toMoney(), Money());
    d.SetField("STIM_SUM", Value(Money()));   // a zero clears nothing
    EXPECT_EQ(d.Field("STIM_PERCENT").toDouble(), 10.0);
    ASSERT_FALSE(d.Post());
    // committed at once, through a transaction of the window's own
    EXPECT_EQ(Count("EMPS_ID = :S AND STIM_ID = :K AND STIM_PERCENT = 10", {{"S", org.a1}, {"K", KindQuality}}), 1);

    // another row: its own allowances
    ASSERT_TRUE(gs.EmpList.Locate({{"EMPS_ID", Value(org.a2)}}));
    gs.RefreshDetail(Page::Employees);
    EXPECT_EQ(d.RecordCount(), 0);
}

}
