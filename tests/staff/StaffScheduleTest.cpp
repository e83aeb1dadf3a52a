// The staff schedule without its window, on the demonstration hospital: the lists, the average
// salary, the percentage-or-sum rule, new positions and their refusals, moving a position,
// pending edits saved on the way, and what choose mode hands back.
#include "fixtures/SchemaDb.h"
#include "schema/DemoData.h"
#include "staff/StaffSchedule.h"
#include "StaffTestSupport.h"
#include <gtest/gtest.h>

namespace {

// Feeds PositionAverage five level salaries, of which only the non-zero ones count. First case:
// (12000 + 15000) / 2 = 13500.00. Fourth case: 30001 / 3 = 10000.333, shown as 10000.33. Last
// case: 501.50 / 5 = 100.30. All zeros give no value at all.
TEST(PositionAverageTest, MeanOfNonZeroLevels)
{
    struct Case {
        std::array<const char *, 5> levels;
        const char *average;  // nullptr: left as it is
    } cases[] = {
        {{"12000", "0", "15000", "0", "0"}, "13500.00"},
        {{"0", "0", "0", "0", "0"}, nullptr},
        {{"0", "0", "0", "17000", "0"}, "17000.00"},
        {{"10000", "10000", "10001", "0", "0"}, "10000.33"},
        {{"0.01", "0.02", "0", "0", "0"}, "0.02"},  // 0.015: half away from zero
        {{"100.10", "100.20", "100.30", "100.40", "100.50"}, "100.30"},
    };
    for (const Case &c : cases) {
        std::array<Money, 5> levels;
        // M dereferences Money::Parse's result, so every case string has to be a valid amount.
        for (size_t i = 0; i < 5; ++i) levels[i] = M(c.levels[i]);
        auto avg = PositionAverage(levels);
        if (!c.average) {
            // Only the first level or two are streamed, which is enough to tell the failing case
            // apart.
            EXPECT_FALSE(avg.has_value()) << c.levels[0];
        } else {
            ASSERT_TRUE(avg.has_value()) << c.levels[0];
            EXPECT_EQ(avg->ToString(2), c.average) << c.levels[0] << " " << c.levels[1];
        }
    }
}

// Each test runs on a fresh demonstration database, with Open in SetUp and Close in TearDown.
// Members are built in declaration order. So db exists before DemoHospital queries it, and
// DemoHospital commits its own write transaction, including the empty department it adds, before
// the read and write transactions for the schedule are begun.
class StaffScheduleTest : public ::testing::Test {
protected:
    // The schedule gets both transactions and demo.org, which is already filled in because demo is
    // declared before schedule.
    StaffScheduleTest() : demo(db.Db()), schedule(read, write, demo.org) {}
    void SetUp() override { schedule.Open(); }
    void TearDown() override { schedule.Close(); }

    SchemaTempDb db{SchemaTempDb::Content::Demo};
    DemoHospital demo;
    Transaction read{db.Db(), Transaction::Kind::Read};
    Transaction write{db.Db(), Transaction::Kind::Write};
    StaffSchedule schedule;

    // Runs a single query in its own read transaction, apart from the two the schedule holds, so
    // checks compare against stored rows rather than the schedule's data sets.
    Value Db(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        return QueryValue(tr, sql, params);
    }
    // The stored count of a department's positions, used as the reference for list sizes.
    int PositionsInDb(int64_t dep)
    {
        return Db("SELECT COUNT(*) FROM STAFF WHERE DEP_ID = :D", {{"D", dep}}).toInt();
    }
    // Goes to the position of the profession code in the current department.
    void GoToProfession(int code)
    {
        ASSERT_TRUE(schedule.DSetStaff.Locate({{"PROF_COD", Value(code)}})) << code;
    }
};

// Checks the department tree, the staff and allowance lists that follow the current department,
// and the look-up lists.
TEST_F(StaffScheduleTest, TreeListsAndLookups)
{
    const MemTable &tree = schedule.Tree();
    ASSERT_GT(tree.RecordCount(), 3);
    // the organisation row first, by its short name; the others by code and full name
    EXPECT_EQ(tree.ValueAt(0, tree.ColumnIndex("DEP_PARENT")).toInt(), 0);
    EXPECT_EQ(tree.ValueAt(0, tree.ColumnIndex("DEP_TEXT")).toString(), QString::fromUtf8(DemoFacts::HospitalName));
    EXPECT_TRUE(schedule.OrganisationNodeCurrent());
    // Right after Open the organisation node is current, and the staff list already matches the
    // stored count for that department.
    EXPECT_EQ(schedule.DSetStaff.RecordCount(), PositionsInDb(schedule.CurrentDepartment()));

    // Rebuilds the label the tree shows for an ordinary department: code plus a space when DEP_KOD
    // is set, then the full name, or DEP_DEF when the full name is null.
    const QString label = Db("SELECT CASE WHEN DEP_KOD IS NOT NULL THEN DEP_KOD || ' ' ELSE '' END || "
                             "COALESCE(DEP_DEF_FULL, DEP_DEF) FROM DEPARTMENT WHERE DEP_ID = :D",
                             {{"D", demo.withAllowances}}).toString();
    ASSERT_TRUE(schedule.DSetDep.Locate({{"DEP_ID", Value(demo.withAllowances)}}));
    EXPECT_EQ(schedule.DSetDep.Field("DEP_TEXT").toString(), label);

    // only the current department's own positions, with their look-ups
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    EXPECT_FALSE(schedule.OrganisationNodeCurrent());
    ASSERT_EQ(schedule.DSetStaff.RecordCount(), PositionsInDb(demo.withAllowances));
    // SetRecNo is 1-based, hence r + 1. The allowance count is checked per STF_ID, which shows
    // that moving the staff record reloads the allowance set.
    for (int r = 0; r < schedule.DSetStaff.RecordCount(); ++r) {
        schedule.DSetStaff.SetRecNo(r + 1);
        EXPECT_EQ(schedule.DSetStaff.Field("DEP_ID").toInt64(), demo.withAllowances);
        EXPECT_FALSE(schedule.DSetStaff.Field("PROF_NAME").toString().isEmpty());
        EXPECT_FALSE(schedule.DSetStaff.Field("PROF_COD").isNull());
        EXPECT_FALSE(schedule.DSetStaff.Field("DEP_NAME").toString().isEmpty());
        const int64_t stf = schedule.DSetStaff.Field("STF_ID").toInt64();
        EXPECT_EQ(schedule.DSetStaffStimulate.RecordCount(),
                  Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt());
    }
    // DemoHospital chose this profession's position because it has allowances, so the count below
    // is positive.
    GoToProfession(demo.allowanceProfCode);
    ASSERT_GT(schedule.DSetStaffStimulate.RecordCount(), 0);
    const DataSet &a = schedule.DSetStaffStimulate;
    for (int r = 0; r < a.RecordCount(); ++r) {
        // Rows are read straight from the table, without moving the cursor. STIM_FLAG 1 must map
        // to the first kind label and any other flag to the second.
        const int flag = a.Table().ValueAt(r, a.ColumnIndex("STIM_FLAG")).toInt();
        EXPECT_EQ(a.Table().ValueAt(r, a.ColumnIndex("STIM_KIND")).toString(),
                  flag == 1 ? QString("Компенсационные") : QString("Стимулирующие"));
        EXPECT_FALSE(a.Table().ValueAt(r, a.ColumnIndex("STIM_NAME")).toString().isEmpty());
    }

    // look-up lists: departments without the organisation row, professions by name and by code
    const MemTable &deps = schedule.DSetDepartments.Table();
    // The department look-up holds every tree row except the organisation row, hence one fewer.
    EXPECT_EQ(deps.RecordCount(), tree.RecordCount() - 1);
    const MemTable &byCode = schedule.DSetProfessionByCode.Table();
    // Each row is compared with the one before it, so codes must never decrease.
    for (int r = 1; r < byCode.RecordCount(); ++r)
        EXPECT_LE(byCode.ValueAt(r - 1, byCode.ColumnIndex("PROF_COD")).toInt(),
                  byCode.ValueAt(r, byCode.ColumnIndex("PROF_COD")).toInt());
    // The code is also offered as a text column, checked by its column type.
    EXPECT_EQ(byCode.Column(byCode.ColumnIndex("PROF_COD_TEXT")).type, ColumnType::Text);
    EXPECT_EQ(schedule.DSetProfessionByName.RecordCount(), byCode.RecordCount());
    EXPECT_GT(schedule.DSetStimulateByCode.RecordCount(), 5);
}

TEST_F(StaffScheduleTest, AverageFollowsLevelSalaries)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    DataSet &s = schedule.DSetStaff;
    const int64_t stf = s.Field("STF_ID").toInt64();

    // Entered as text, one level at a time. The two non-zero levels give (12000 + 15000) / 2 =
    // 13500.00, and PostPosition stores it.
    const char *levels[] = {"12000", "0", "15000", "0", "0"};
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(schedule.EnterPositionText(LevelSalaryFields[i], levels[i]));
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("13500.00"));
    ASSERT_FALSE(schedule.PostPosition());
    EXPECT_EQ(Db("SELECT STF_RATE_AVERAGE FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toMoney(), M("13500.00"));

    // by hand, then a change of level 4 alone recomputes it
    s.SetField("STF_RATE_AVERAGE", Value(M("11111.11")));
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("11111.11"));
    // The non-zero levels are now 12000, 15000 and 18000, so 45000 / 3 = 15000.00 replaces the
    // typed 11111.11.
    s.SetField("STF_RATE_BEGIN4", Value(M("18000")));
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("15000.00"));

    // emptied one by one the average follows what is left; once all five are zero it stays
    const char *emptied[] = {"16500.00", "16500.00", "18000.00", "18000.00", "18000.00"};
    // Zeroing index 0 leaves 15000 and 18000, giving 16500.00. Index 1 was already zero. Zeroing
    // index 2 leaves 18000 alone. Zeroing index 3 removes the last non-zero level, so 18000.00 is
    // kept from then on.
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(schedule.EnterPositionText(LevelSalaryFields[i], "0"));
        EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M(emptied[i])) << i;
    }
    // With all five levels zero, a hand-set 15000 survives re-entering zeros.
    s.SetField("STF_RATE_AVERAGE", Value(M("15000")));
    for (const char *f : LevelSalaryFields) ASSERT_FALSE(schedule.EnterPositionText(f, "0"));
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("15000.00"));
    // an empty level counts as zero
    s.SetField("STF_RATE_BEGIN2", Value(M("9000")));
    // STF_RATE_END stays null but is averaged as zero, so 9000 is the only non-zero level and the
    // average is 9000.00.
    s.SetField("STF_RATE_END", Value());
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("9000.00"));
    EXPECT_TRUE(s.Field("STF_RATE_END").isNull());
    ASSERT_FALSE(schedule.PostPosition());
    EXPECT_EQ(Db("SELECT STF_RATE_AVERAGE FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toMoney(), M("9000.00"));

    // a cancelled edit does not recompute anything
    s.SetField("STF_RATE_BEGIN", Value(M("30000")));
    // 30000 and 9000 give 39000 / 2 = 19500.00 during the edit. CancelPosition then brings back
    // Browse and the stored 9000.00.
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("19500.00"));
    schedule.CancelPosition();
    EXPECT_EQ(s.GetState(), DataSet::State::Browse);
    EXPECT_EQ(s.Field("STF_RATE_AVERAGE").toMoney(), M("9000.00"));
}

// An allowance row holds either a percentage or a sum. Entering a non-zero value in one clears the
// other.
TEST_F(StaffScheduleTest, PercentageOrSum)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    const int64_t stf = schedule.DSetStaff.Field("STF_ID").toInt64();
    const int before = schedule.DSetStaffStimulate.RecordCount();

    // An empty optional means success and a value carries the refusal. The same convention holds
    // for the Insert, Post and Enter calls throughout.
    ASSERT_FALSE(schedule.InsertAllowance());
    DataSet &a = schedule.DSetStaffStimulate;
    a.SetField("STIM_ID", Value(demo.sumKindId));
    ASSERT_FALSE(schedule.EnterAllowanceText("STIM_PERCENT", "10"));
    EXPECT_DOUBLE_EQ(a.Field("STIM_PERCENT").toDouble(), 10.0);
    // The non-zero sum of 500 zeroes the percentage that was entered just before.
    ASSERT_FALSE(schedule.EnterAllowanceText("STIM_SUM", "500"));
    EXPECT_EQ(a.Field("STIM_SUM").toMoney(), M("500"));
    EXPECT_DOUBLE_EQ(a.Field("STIM_PERCENT").toDouble(), 0.0);
    // Posting assigns a positive STFS_ID and binds the row to the current position's STF_ID.
    ASSERT_FALSE(schedule.PostAllowance());
    const int64_t stfs = a.Field("STFS_ID").toInt64();
    ASSERT_GT(stfs, 0);
    EXPECT_EQ(a.Field("STF_ID").toInt64(), stf);
    EXPECT_EQ(a.RecordCount(), before + 1);
    EXPECT_EQ(Db("SELECT STIM_SUM FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toMoney(), M("500"));
    EXPECT_DOUBLE_EQ(Db("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toDouble(), 0.0);

    // a percentage again clears the sum
    ASSERT_FALSE(schedule.EnterAllowanceText("STIM_PERCENT", "12,5"));
    EXPECT_TRUE(a.Field("STIM_SUM").toMoney().IsZero());
    EXPECT_DOUBLE_EQ(a.Field("STIM_PERCENT").toDouble(), 12.5);
    // setting a value to 0 touches nothing else
    a.SetField("STIM_SUM", Value(Money()));
    EXPECT_DOUBLE_EQ(a.Field("STIM_PERCENT").toDouble(), 12.5);
    a.SetField("STIM_PERCENT", Value(0.0));
    // The percentage was already 0 when the sum of 700 went in, so both values are stored as set.
    a.SetField("STIM_SUM", Value(M("700")));
    EXPECT_DOUBLE_EQ(a.Field("STIM_PERCENT").toDouble(), 0.0);
    EXPECT_EQ(a.Field("STIM_SUM").toMoney(), M("700"));
    ASSERT_FALSE(schedule.PostAllowance());
    EXPECT_EQ(Db("SELECT STIM_SUM FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toMoney(), M("700"));

    // a row without a kind is refused and stays in insert
    ASSERT_FALSE(schedule.InsertAllowance());
    a.SetField("STIM_SUM", Value(M("100")));
    // A sum with no STIM_ID is refused. The refusal names STIM_ID as the column to focus, and the
    // row stays in Insert until CancelAllowance.
    auto refused = schedule.PostAllowance();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Не заполнена надбавка");
    EXPECT_EQ(refused->column, "STIM_ID");
    EXPECT_EQ(a.GetState(), DataSet::State::Insert);
    schedule.CancelAllowance();

    // delete
    ASSERT_TRUE(a.Locate({{"STFS_ID", Value(stfs)}}));
    // DeleteAllowance acts on the current row, found by STFS_ID just above, and removes it from
    // both the database and the set.
    schedule.DeleteAllowance();
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toInt(), 0);
    EXPECT_EQ(a.RecordCount(), before);
}

// Covers the defaults of a new position, the refusals before it has a profession, and its first
// allowance.
TEST_F(StaffScheduleTest, NewPositionDefaultsAndRefusals)
{
    // on the organisation node nothing is inserted
    ASSERT_TRUE(schedule.OrganisationNodeCurrent());
    const int total = Db("SELECT COUNT(*) FROM STAFF").toInt();
    // On the organisation node the refusal comes before any insert starts: the state stays Browse
    // and the stored count is unchanged.
    auto refused = schedule.InsertPosition();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Добавление записей на верхний уровень недопустимо");
    EXPECT_EQ(schedule.DSetStaff.GetState(), DataSet::State::Browse);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF").toInt(), total);

    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    const int listed = schedule.DSetStaff.RecordCount();
    ASSERT_FALSE(schedule.InsertPosition());
    DataSet &s = schedule.DSetStaff;
    EXPECT_EQ(s.GetState(), DataSet::State::Insert);
    // A new position takes the current department, the organisation id, a zero STF_VACANCY and
    // zero, not null, level salaries. The columns listed below, STF_ID included, stay null.
    EXPECT_EQ(s.Field("DEP_ID").toInt64(), demo.withAllowances);
    EXPECT_EQ(s.Field("DEP_ID_INTERNAL").toInt(), demo.org);
    EXPECT_DOUBLE_EQ(s.Field("STF_VACANCY").toDouble(), 0.0);
    for (const char *f : LevelSalaryFields) {
        EXPECT_FALSE(s.Field(f).isNull()) << f;
        EXPECT_TRUE(s.Field(f).toMoney().IsZero()) << f;
    }
    for (const char *f : {"STF_RATE_AVERAGE", "STF_PERCENT_BAD", "STF_PERCENT_STAG", "STF_COUNTRY", "STF_ID"})
        EXPECT_TRUE(s.Field(f).isNull()) << f;
    // The unsaved position has no allowances listed.
    EXPECT_EQ(schedule.DSetStaffStimulate.RecordCount(), 0);

    // no profession: refused, the name column gets the focus, nothing written
    refused = schedule.PostPosition();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Заполните профессию");
    EXPECT_EQ(refused->column, "PROF_ID");
    EXPECT_EQ(s.GetState(), DataSet::State::Insert);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF").toInt(), total);
    // the same on the way to another department: the department stays
    EXPECT_THROW(schedule.SelectDepartment(demo.other), CheckError);
    EXPECT_EQ(schedule.CurrentDepartment(), demo.withAllowances);
    EXPECT_EQ(s.GetState(), DataSet::State::Insert);
    // nor can an allowance be attached to it
    refused = schedule.InsertAllowance();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Заполните профессию");

    // with a profession the position is saved, then its first allowance hangs on its new key
    // chosen in the code column: the key follows
    s.SetField("PROF_ID_COD", Value(demo.freeProfId));
    EXPECT_EQ(s.Field("PROF_ID").toInt64(), demo.freeProfId);
    EXPECT_FALSE(s.Field("PROF_NAME").toString().isEmpty());
    // InsertAllowance now posts the position first. STF_ID is assigned, the state turns to Browse,
    // the list gains a row, and the new allowance row carries that STF_ID.
    ASSERT_FALSE(schedule.InsertAllowance());
    const int64_t stf = s.Field("STF_ID").toInt64();
    ASSERT_GT(stf, 0);
    EXPECT_EQ(s.GetState(), DataSet::State::Browse);
    EXPECT_EQ(s.RecordCount(), listed + 1);
    EXPECT_EQ(schedule.DSetStaffStimulate.GetState(), DataSet::State::Insert);
    EXPECT_EQ(schedule.DSetStaffStimulate.Field("STF_ID").toInt64(), stf);
    schedule.DSetStaffStimulate.SetField("STIM_ID", Value(demo.sumKindId));
    schedule.DSetStaffStimulate.SetField("STIM_SUM", Value(M("1500")));
    // SavePending posts the open allowance insert, which the count query below then finds.
    ASSERT_FALSE(schedule.SavePending());

    // Reads the stored row directly to confirm the defaults reached the database: level salaries
    // stored as zero, the other columns as null.
    Transaction tr(db.Db(), Transaction::Kind::Read);
    Statement st(tr, "SELECT DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_END, "
                     "STF_RATE_AVERAGE, STF_PERCENT_BAD, STF_PERCENT_STAG, STF_COUNTRY FROM STAFF WHERE STF_ID = :S");
    st.Set("S", Value(stf));
    st.Open();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get("DEP_ID_INTERNAL").toInt(), demo.org);
    EXPECT_EQ(st.Get("DEP_ID").toInt64(), demo.withAllowances);
    EXPECT_EQ(st.Get("PROF_ID").toInt64(), demo.freeProfId);
    EXPECT_DOUBLE_EQ(st.Get("STF_VACANCY").toDouble(), 0.0);
    EXPECT_TRUE(st.Get("STF_RATE_BEGIN").toMoney().IsZero());
    EXPECT_FALSE(st.Get("STF_RATE_END").isNull());
    for (const char *f : {"STF_RATE_AVERAGE", "STF_PERCENT_BAD", "STF_PERCENT_STAG", "STF_COUNTRY"})
        EXPECT_TRUE(st.Get(f).isNull()) << f;
    st.Close();
    EXPECT_EQ(QueryValue(tr, "SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt(), 1);

    // deleting the position takes its allowances along
    EXPECT_EQ(StaffSchedule::PositionDeleteQuestion("333"), "Вы действительно хотите удалить профессию - \"333\"");
    // Removes the current, newly saved position together with its allowance row, as both counts
    // below show.
    schedule.DeletePosition();
    EXPECT_EQ(s.RecordCount(), listed);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toInt(), 0);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt(), 0);
}

TEST_F(StaffScheduleTest, MovedPositionLeavesTheList)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    DataSet &s = schedule.DSetStaff;
    const int64_t stf = s.Field("STF_ID").toInt64();
    // here is the list size, and there is the other department's stored count before the move.
    const int here = s.RecordCount(), there = PositionsInDb(demo.other);
    // Captured before the move to confirm that an untouched column survives the write.
    const Value percentBad = Db("SELECT STF_PERCENT_BAD FROM STAFF WHERE STF_ID = :S", {{"S", stf}});

    // Changing DEP_ID resolves DEP_NAME through the DSetDepartments look-up, which has to be open
    // for it.
    s.SetField("DEP_ID", Value(demo.other));
    ASSERT_TRUE(schedule.DSetDepartments.Table().IsOpen());
    EXPECT_EQ(s.Field("DEP_NAME").toString(), demo.otherLabel);
    // After posting, the row belongs to another department and leaves the current list.
    ASSERT_FALSE(schedule.PostPosition());
    EXPECT_EQ(s.RecordCount(), here - 1);
    EXPECT_FALSE(s.Locate({{"STF_ID", Value(stf)}}));
    EXPECT_EQ(Db("SELECT DEP_ID FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toInt64(), demo.other);
    // columns the window does not show are written back as they were
    EXPECT_EQ(Db("SELECT STF_PERCENT_BAD FROM STAFF WHERE STF_ID = :S", {{"S", stf}}), percentBad);

    // The target department's list is now one longer than its stored count before the move.
    ASSERT_TRUE(schedule.SelectDepartment(demo.other));
    EXPECT_EQ(s.RecordCount(), there + 1);
    ASSERT_TRUE(s.Locate({{"STF_ID", Value(stf)}}));
    EXPECT_GT(schedule.DSetStaffStimulate.RecordCount(), 0);  // the allowances moved with it

    // posted by the grid on its own (moving to another row): dropped on request
    s.SetField("DEP_ID", Value(demo.withAllowances));
    // Moving to the first row posts the edit without PostPosition, so the moved row stays listed
    // until DropMovedPositions removes it. That call returns true when it dropped something and
    // false when nothing was left.
    s.First();
    EXPECT_EQ(s.GetState(), DataSet::State::Browse);
    EXPECT_TRUE(schedule.DropMovedPositions());
    EXPECT_EQ(s.RecordCount(), there);
    EXPECT_FALSE(schedule.DropMovedPositions());

    // the organisation row is refused as a department
    s.SetField("DEP_ID", Value(demo.orgDepId));
    // The organisation's own DEPARTMENT row is refused with DEP_ID as the focus column. A null
    // DEP_ID gets a different message.
    auto refused = schedule.PostPosition();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Добавление записей на верхний уровень недопустимо");
    EXPECT_EQ(refused->column, "DEP_ID");
    s.SetField("DEP_ID", Value());
    refused = schedule.PostPosition();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Заполните подразделение");
    // Discards the refused edit before TearDown closes the schedule.
    schedule.CancelPosition();
}

// Open edits in both sets are stored when the user switches department, changes position or calls
// SavePending.
TEST_F(StaffScheduleTest, PendingEditsSavedOnTheWay)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    DataSet &s = schedule.DSetStaff, &a = schedule.DSetStaffStimulate;
    const int64_t stf = s.Field("STF_ID").toInt64();
    ASSERT_GT(a.RecordCount(), 0);
    // The current allowance row of the chosen position, which is the one edited below.
    const int64_t stfs = a.Field("STFS_ID").toInt64();

    // another department: both the position and the allowance row are saved
    s.SetField("STF_VACANCY", Value(7.5));
    a.SetField("STIM_PERCENT", Value(33.0));
    // Both edits are left open. Switching department stores the position and the allowance row
    // first, as the two queries show.
    ASSERT_TRUE(schedule.SelectDepartment(demo.other));
    EXPECT_DOUBLE_EQ(Db("SELECT STF_VACANCY FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(Db("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toDouble(), 33.0);

    // another position: the allowance row is saved
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    ASSERT_TRUE(s.Locate({{"STF_ID", Value(stf)}}));
    ASSERT_TRUE(a.Locate({{"STFS_ID", Value(stfs)}}));
    // Only the allowance row is edited this time.
    a.SetField("STIM_PERCENT", Value(44.0));
    ASSERT_GT(s.RecordCount(), 1);
    // Moves to any row next to the current one. Leaving the position stores the open allowance
    // edit.
    if (s.RecNo() == 1) s.Next(); else s.First();
    EXPECT_DOUBLE_EQ(Db("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toDouble(), 44.0);

    // closing saves both
    ASSERT_TRUE(s.Locate({{"STF_ID", Value(stf)}}));
    ASSERT_TRUE(a.Locate({{"STFS_ID", Value(stfs)}}));
    a.SetField("STIM_PERCENT", Value(55.0));
    s.SetField("STF_PERCENT_STAG", Value(12.0));
    // Stores both open edits, the allowance and the position, and returns no refusal.
    ASSERT_FALSE(schedule.SavePending());
    EXPECT_DOUBLE_EQ(Db("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STFS_ID = :K", {{"K", stfs}}).toDouble(), 55.0);
    EXPECT_DOUBLE_EQ(Db("SELECT STF_PERCENT_STAG FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toDouble(), 12.0);
}

// Covers text that is not a number: it is refused with the column's caption, while comma and blank
// forms are accepted.
TEST_F(StaffScheduleTest, NotANumberIsRefused)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    DataSet &s = schedule.DSetStaff;
    const int64_t stf = s.Field("STF_ID").toInt64();
    const Money level3 = s.Field("STF_RATE_BEGIN3").toMoney();
    const double units = s.Field("STF_VACANCY").toDouble();

    struct Case {
        const char *column, *text, *caption;
    } cases[] = {
        {"STF_RATE_BEGIN3", "12 000,5x", "Оклад 3 уровня"},
        {"STF_VACANCY", "полторы", "Кол-во ставок"},
        {"STF_PERCENT_STAG", "10%", "% За выслугу лет"},
    };
    // Each bad text is refused. The refusal names the column, its message starts with the column's
    // caption and contains the rejected text, and the set stays in Edit.
    for (const Case &c : cases) {
        auto refused = schedule.EnterPositionText(c.column, c.text);
        ASSERT_TRUE(refused) << c.column;
        EXPECT_EQ(refused->column, c.column);
        EXPECT_TRUE(refused->message.startsWith(QString::fromUtf8(c.caption))) << refused->message.toStdString();
        EXPECT_TRUE(refused->message.contains(QString::fromUtf8(c.text)));
        EXPECT_EQ(s.GetState(), DataSet::State::Edit);
    }
    // The refused texts left both fields unchanged.
    EXPECT_EQ(s.Field("STF_RATE_BEGIN3").toMoney(), level3);
    EXPECT_DOUBLE_EQ(s.Field("STF_VACANCY").toDouble(), units);
    // numbers with a comma or blanks are taken
    ASSERT_FALSE(schedule.EnterPositionText("STF_VACANCY", "1,25"));
    ASSERT_FALSE(schedule.EnterPositionText("STF_RATE_BEGIN3", "12 345,67"));
    // Blanks are dropped and the comma is read as the decimal point, so "12 345,67" becomes
    // 12345.67.
    EXPECT_EQ(s.Field("STF_RATE_BEGIN3").toMoney(), M("12345.67"));
    ASSERT_FALSE(schedule.PostPosition());
    EXPECT_DOUBLE_EQ(Db("SELECT STF_VACANCY FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toDouble(), 1.25);

    ASSERT_GT(schedule.DSetStaffStimulate.RecordCount(), 0);
    // Allowance sums go through the same check. A refusal keeps the allowance set in Edit.
    auto refused = schedule.EnterAllowanceText("STIM_SUM", "пятьсот");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->message.startsWith("Сумма"));
    EXPECT_EQ(schedule.DSetStaffStimulate.GetState(), DataSet::State::Edit);
}

// Covers what choose mode hands back for the current position, depending on the column.
TEST_F(StaffScheduleTest, ChoiceTakesTheSelectedSalaryOrTheAverage)
{
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    GoToProfession(demo.allowanceProfCode);
    const DataSet &s = schedule.DSetStaff;
    const int64_t prof = s.Field("PROF_ID").toInt64();

    // Any column outside the five level salaries, the empty name included, yields the average
    // salary. Every choice also carries the position's profession and department keys.
    const char *averageColumns[] = {"PROF_ID", "PROF_ID_COD", "STF_VACANCY", "STF_RATE_AVERAGE", "DEP_NAME", ""};
    for (const char *c : averageColumns) {
        auto choice = schedule.Choice(c);
        ASSERT_TRUE(choice) << c;
        EXPECT_EQ(choice->salary, s.Field("STF_RATE_AVERAGE").toMoney()) << c;
        EXPECT_EQ(choice->professionKey, prof);
        EXPECT_EQ(choice->departmentKey, demo.withAllowances);
    }
    for (const char *f : LevelSalaryFields) {
        auto choice = schedule.Choice(f);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->salary, s.Field(f).toMoney()) << f;
    }
    // The two differ because DemoHospital picked a position whose STF_RATE_BEGIN3 is not equal to
    // its average.
    EXPECT_NE(schedule.Choice("STF_RATE_BEGIN3")->salary, schedule.Choice("PROF_ID")->salary);

    // a department without positions offers nothing
    ASSERT_TRUE(schedule.SelectDepartment(demo.empty));
    EXPECT_EQ(schedule.DSetStaff.RecordCount(), 0);
    // With no current row, Choice returns no value.
    EXPECT_FALSE(schedule.Choice("STF_RATE_BEGIN").has_value());
}

TEST_F(StaffScheduleTest, SortSurvivesAnotherDepartment)
{
    // The order is set before any department is chosen, and must still hold after each
    // SelectDepartment and after Refresh.
    schedule.SortPositions({{"PROF_NAME", true}});
    ASSERT_TRUE(schedule.SelectDepartment(demo.withAllowances));
    const DataSet &s = schedule.DSetStaff;
    ASSERT_GT(s.RecordCount(), 1);
    // Passes only when no name sorts before the one above it by CompareTextRu, so it checks for
    // non-increasing order.
    auto sorted = [&] {
        const int c = s.ColumnIndex("PROF_NAME");
        for (int r = 1; r < s.RecordCount(); ++r)
            if (CompareTextRu(s.Table().ValueAt(r - 1, c).toString(), s.Table().ValueAt(r, c).toString()) < 0)
                return false;
        return true;
    };
    EXPECT_TRUE(sorted());
    // After a department is selected, the cursor sits on the first record.
    EXPECT_EQ(s.RecNo(), 1);
    ASSERT_TRUE(schedule.SelectDepartment(demo.other));
    EXPECT_TRUE(sorted());
    schedule.DSetStaff.Refresh();
    EXPECT_TRUE(sorted());
}

}  // namespace
