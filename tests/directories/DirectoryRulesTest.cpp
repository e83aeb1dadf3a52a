// The directories' rules without their windows: the checks before a save as tables of
// (row, message, column that gets the focus), the fixed categories, the seniority groups'
// span checks and overlap rule on a real database, and the department tree's rules.
#include "directories/DirectoryRules.h"
#include "fixtures/SchemaDb.h"
#include <gtest/gtest.h>
#include <map>

namespace {

using Row = std::map<QString, Value>;

FieldReader Reader(const Row &row)
{
    return [row](const QString &c) {
        auto it = row.find(c);
        return it == row.end() ? Value() : it->second;
    };
}

struct CheckCase {
    Row row;
    QString message;  // empty: accepted
    QString column;
};

void ExpectChecks(const char *what, const std::function<std::optional<CheckFailure>(const FieldReader &)> &check,
                  const std::vector<CheckCase> &cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const CheckCase &c = cases[i];
        auto failure = check(Reader(c.row));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(failure.has_value()) << what << " case " << i << ": " << failure->message.toStdString();
            continue;
        }
        ASSERT_TRUE(failure.has_value()) << what << " case " << i;
        EXPECT_EQ(failure->message, c.message) << what << " case " << i;
        EXPECT_EQ(failure->column, c.column) << what << " case " << i;
    }
}

}  // namespace

TEST(DirectoryRules, ChecksBeforeASave)
{
    ExpectChecks("PKG", CheckPKG,
                 {
                     {{}, "Введите наименование", "PKG_DEF_FULL"},  // the name first, though the list is missing too
                     {{{"PKG_DEF_FULL", "   "}, {"RATL_ID", 1}}, "Введите наименование", "PKG_DEF_FULL"},
                     {{{"PKG_DEF_FULL", "Должности медицинских работников"}}, "Введите тарификационный список", "RATL_ID"},
                     {{{"PKG_DEF_FULL", "Должности медицинских работников"}, {"RATL_ID", 3}}, "", ""},
                 });
    ExpectChecks("CATEGORY", CheckCategory,
                 {
                     {{{"CAT_DEF", "Краткое"}}, "Введите наименование", "CAT_DEF_FULL"},
                     {{{"CAT_DEF_FULL", "Четвёртая категория"}}, "", ""},
                 });
    ExpectChecks("QUALIFICLEVEL", CheckQualificLevel,
                 {
                     {{{"QUAL_KOD", 10}, {"QUAL_DEF", "  "}}, "Введите наименование квалификационного уровня", "QUAL_DEF"},
                     {{{"QUAL_DEF", "1 квалификационный уровень"}}, "", ""},  // the code may wait
                 });
    ExpectChecks("QUALIFICCAT", CheckQualificCat,
                 {
                     {{}, "Введите наименование квалификационной категории", "QUAC_DEF"},
                     {{{"QUAC_DEF", "Высшая"}}, "", ""},
                 });
    ExpectChecks("ETKS", CheckETKS,
                 {
                     {{{"ETK_SUM", 5000.0}}, "Введите разряд", "ETK_GRADE"},
                     {{{"ETK_GRADE", 4}}, "", ""},
                 });
    ExpectChecks("GRADECOEFF", CheckGradeCoeff,
                 {
                     {{{"GRD_COEFF", 1.5}}, "Введите категорию", "GRD_GRADE"},
                     {{{"GRD_GRADE", 3}}, "Введите коэффициент", "GRD_COEFF"},
                     {{{"GRD_GRADE", 3}, {"GRD_COEFF", 0.0}}, "", ""},  // zero is a value
                 });
    ExpectChecks("COMISSION", CheckCommission,
                 {
                     {{{"COM_POST", "Председатель"}}, "Заполните ФИО", "COM_FIO"},
                     {{{"COM_FIO", "Иванова А. П."}}, "", ""},
                 });
    // the payment kinds leave the focus where it is
    ExpectChecks("STIMULATE", CheckStimulate,
                 {
                     {{}, "Введите код выплаты", ""},
                     {{{"STIM_COD", 300}}, "Введите наименование выплаты", ""},
                     {{{"STIM_COD", 300}, {"STIM_NAME", "За стаж"}}, "Введите вид выплаты", ""},
                     {{{"STIM_COD", 300}, {"STIM_NAME", "За стаж"}, {"STIM_FLAG", 2}}, "", ""},
                 });
    ExpectChecks("PROFESSION", CheckProfession,
                 {
                     {{}, "Введите профессиональную квалификационную группу.", "PKG_ID"},
                     {{{"PKG_ID", 5}}, "Введите наименование.", "PROF_DEF_FULL"},
                     {{{"PKG_ID", 5}, {"PROF_DEF_FULL", "Врач-терапевт участковый"}}, "", ""},
                 });
    // the department editor names the field and moves the focus
    EXPECT_FALSE(CheckDepartmentEditor(Reader({{"DEP_DEF_FULL", "Терапевтическое отделение"}})).has_value());
    auto editor = CheckDepartmentEditor(Reader({{"DEP_DEF_FULL", " "}}));
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->message, "Введите полное наименование подразделения.");
    EXPECT_EQ(editor->column, "DEP_DEF_FULL");
}

TEST(DirectoryRules, SeniorityGroupSpans)
{
    // in order: both ends, the end not before the beginning (before the percentage), a percentage
    ExpectChecks("STAGE", CheckStageSpan,
                 {
                     {{{"STG_END", 5}, {"STG_PERCENT", 10.0}}, "Заполните интервал лет", "STG_BEGIN"},
                     {{{"STG_BEGIN", 0}, {"STG_PERCENT", 10.0}}, "Заполните интервал лет", "STG_END"},
                     {{{"STG_BEGIN", 5}, {"STG_END", 3}}, "Неверный интервал: год «С» больше года «По»", "STG_END"},
                     {{{"STG_BEGIN", 5}, {"STG_END", 10}}, "Введите процент", "STG_PERCENT"},
                     {{{"STG_BEGIN", 5}, {"STG_END", 5}, {"STG_PERCENT", 0.0}}, "", ""},  // a one-year span
                 });
}

TEST(DirectoryRules, FixedCategoriesAndTheDepartmentTree)
{
    for (int id : {1, 2, 3}) EXPECT_TRUE(IsLockedCategory(Value(id))) << id;
    EXPECT_FALSE(IsLockedCategory(Value(4)));
    EXPECT_FALSE(IsLockedCategory(Value()));  // a row not saved yet

    EXPECT_FALSE(CanAddSibling(Value(0)));  // never beside the organisation
    EXPECT_FALSE(CanAddSibling(Value()));
    EXPECT_TRUE(CanAddSibling(Value(10)));
    EXPECT_TRUE(IsOrganisationRow(Value(0)));
    EXPECT_FALSE(IsOrganisationRow(Value(15)));
    EXPECT_EQ(ChildParentOnTree(Value(15)).toInt(), 15);
    EXPECT_EQ(ChildParentOnTree(Value()).toInt(), 0);
    // the tree grid without a current row hangs the department under the organisation row
    EXPECT_EQ(ChildParentOnGrid(Value(), Value(10)).toInt(), 10);
    EXPECT_EQ(ChildParentOnGrid(Value(15), Value(10)).toInt(), 15);
    EXPECT_EQ(DeleteWithChildrenRefused("Терапия"), "Перед удалением \"Терапия\" необходимо удалить подчиненные структуры");
    EXPECT_EQ(DeleteQuestion("Вы действительно хотите удалить профессию - ", "205"),
              "Вы действительно хотите удалить профессию - \"205\"");
}

// --- the overlap rule on a real database ----------------------------------------------------------------

class StageOverlapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Transaction w(db.Db(), Transaction::Kind::Write);
        ExecSql(w, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (1, 'Медицинский', 1)");
        ExecSql(w, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (2, 'Общий', 1)");
        ExecSql(w, "INSERT INTO STAGE VALUES (10, 1, 10, 15, 30)");
        ExecSql(w, "INSERT INTO STAGE VALUES (11, 1, 20, 25, 40)");
        ExecSql(w, "INSERT INTO STAGE VALUES (20, 2, 0, 100, 5)");  // another type: never in the way
        w.Commit();
    }
    std::optional<CheckFailure> Check(int begin, int end, const Value &key = {})
    {
        Transaction r(db.Db(), Transaction::Kind::Read);
        return CheckStageGroup(r, Value(1), Reader({{"STG_ID", key}, {"STG_BEGIN", begin}, {"STG_END", end}, {"STG_PERCENT", 15.0}}));
    }
    SchemaTempDb db;
};

TEST_F(StageOverlapTest, BoundsAreInclusiveAndTheRowItselfIsLeftOut)
{
    struct Case {
        int begin, end;
        Value key;
        bool refused;
    };
    const Case cases[] = {
        {5, 10, {}, true},     // shares the year 10
        {5, 9, {}, false},     // ends the year before
        {16, 19, {}, false},   // fits the gap exactly
        {15, 19, {}, true},    // starts in the last year of 10-15
        {19, 20, {}, true},    // ends in the first year of 20-25
        {12, 13, {}, true},    // inside a group
        {0, 100, {}, true},    // a group lies wholly inside
        {26, 40, {}, false},
        {10, 15, Value(10), false},  // the group itself, saved again unchanged
        {10, 21, Value(10), true},   // the same group grown into the next one
        {11, 14, Value(10), false},  // the same group made smaller
    };
    for (const Case &c : cases) {
        auto f = Check(c.begin, c.end, c.key);
        EXPECT_EQ(f.has_value(), c.refused) << c.begin << "-" << c.end;
        if (f) {
            EXPECT_EQ(f->message, "Пересечение периодов");
            EXPECT_EQ(f->column, "STG_BEGIN");
        }
    }
    // the span checks come before the overlap
    Transaction r(db.Db(), Transaction::Kind::Read);
    auto f = CheckStageGroup(r, Value(1), Reader({{"STG_BEGIN", 5}, {"STG_END", 3}}));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->message, "Неверный интервал: год «С» больше года «По»");
    // the three counts add up: 0-100 holds neither end of 10-15 but takes both groups inside it
    EXPECT_EQ(CountStageOverlaps(r, Value(1), Value(), 0, 100), 2);
    EXPECT_EQ(CountStageOverlaps(r, Value(1), Value(), 12, 22), 2);  // holds 12, holds 22
}
