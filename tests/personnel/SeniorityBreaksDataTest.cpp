// Seniority breaks on a real database: the checks in their order, the overlap rule, the
// immediate commit, and the editor's seniority after the breaks changed.
#include "PersonnelTestDb.h"
#include "personnel/EmployeeEditorData.h"
#include "personnel/SeniorityBreaksData.h"

namespace {
class BreaksTest : public PersonnelDb {
protected:
    // Adds a break; the refusal's message, or empty when it was saved.
    QString Add(SeniorityBreaksData &b, const QDate &begin, const QDate &end, const Value &kind)
    {
        b.DSetEmpsSpec.Append();
        b.DSetEmpsSpec.SetField("EMPSS_BEGIN", begin);
        b.DSetEmpsSpec.SetField("EMPSS_END", end);
        b.DSetEmpsSpec.SetField("EMPSS_STG_TYPE", kind);
        if (auto f = b.DSetEmpsSpec.Post()) {
            b.DSetEmpsSpec.Cancel();
            return f->message + " @" + f->column;
        }
        return {};
    }
    int Stored(int64_t emp) { return Q("SELECT COUNT(*) FROM EMPSPEC WHERE EMP_ID = :E", {{"E", emp}}).toInt(); }
};
}

TEST_F(BreaksTest, ChecksComeInOrderAndOverlapsOfOneKindAreRefused)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 1, "Лебедев");
    SeniorityBreaksData b(*read, *write, emp);
    b.Open();
    EXPECT_EQ(Add(b, {}, D(1, 1, 2020), 1), "Введите дату начала прерывания стажа @EMPSS_BEGIN");
    EXPECT_EQ(Add(b, D(1, 1, 2020), {}, 1), "Введите дату окончания прерывания стажа @EMPSS_END");
    EXPECT_EQ(Add(b, D(1, 1, 2020), D(31, 12, 2019), 1),
              "Дата начала прерывания стажа не может быть позже даты окончания @EMPSS_BEGIN");
    EXPECT_EQ(Add(b, D(1, 1, 2020), D(1, 2, 2020), Value()), "Введите вид стажа @EMPSS_STG_TYPE");
    EXPECT_EQ(Stored(emp), 0);

    EXPECT_EQ(Add(b, D(1, 3, 2020), D(31, 3, 2020), 1), "");
    EXPECT_EQ(Stored(emp), 1);  // committed at once
    EXPECT_EQ(b.DSetEmpsSpec.Field("STG_TYPE_NAME").toString(), "Обычный");
    EXPECT_EQ(Add(b, D(31, 3, 2020), D(5, 4, 2020), 1), "Пересечение периодов @EMPSS_BEGIN");  // touching
    EXPECT_EQ(Add(b, D(1, 2, 2020), D(1, 3, 2020), 1), "Пересечение периодов @EMPSS_BEGIN");
    EXPECT_EQ(Add(b, D(2, 3, 2020), D(3, 3, 2020), 1), "Пересечение периодов @EMPSS_BEGIN");   // inside
    EXPECT_EQ(Add(b, D(1, 1, 2020), D(1, 5, 2020), 1), "Пересечение периодов @EMPSS_BEGIN");   // around
    EXPECT_EQ(Add(b, D(31, 3, 2020), D(5, 4, 2020), 2), "");  // another kind may overlap
    EXPECT_EQ(Add(b, D(1, 4, 2020), D(1, 4, 2020), 1), "");   // one day, right after
    EXPECT_EQ(Stored(emp), 3);
    // Another employee's breaks are no concern.
    const int64_t other = AddEmployee(s.org, 2, "Другой");
    SeniorityBreaksData ob(*read, *write, other);
    ob.Open();
    EXPECT_EQ(Add(ob, D(1, 3, 2020), D(31, 3, 2020), 1), "");

    // Moving a break within its own period overlaps only itself.
    b.DSetEmpsSpec.Close();
    b.Open();
    ASSERT_TRUE(b.DSetEmpsSpec.Locate({{"EMPSS_BEGIN", D(1, 3, 2020)}}));
    b.DSetEmpsSpec.SetField("EMPSS_END", D(30, 3, 2020));
    EXPECT_FALSE(b.DSetEmpsSpec.Post().has_value());
    EXPECT_EQ(Q("SELECT EMPSS_END FROM EMPSPEC WHERE EMP_ID = :E AND EMPSS_BEGIN = :B",
                {{"E", emp}, {"B", D(1, 3, 2020)}}).toDate(), D(30, 3, 2020));
    // ... but not onto the next one.
    b.DSetEmpsSpec.SetField("EMPSS_END", D(1, 4, 2020));
    ASSERT_TRUE(b.DSetEmpsSpec.Post().has_value());
    b.DSetEmpsSpec.Cancel();

    EXPECT_EQ(b.DeleteQuestion(), "Вы действительно хотите удалить перерыв стажа с 01.03.2020 по 30.03.2020");
    b.DeleteCurrent();
    EXPECT_EQ(Stored(emp), 2);
}

TEST_F(BreaksTest, TheEditorCountsTheBreaksWhenTheBreakWindowCloses)
{
    const Small s = MakeSmall();
    // Ordinary seniority from 15.12.2020: 5 full years on 01.01.2026, 30 %.
    const int64_t emp = AddEmployee(s.org, 3, "Соколов", D(15, 12, 2020));
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    EmployeeEditorData ed(*read, *write, s.org, ReadTariffSettings(*read, s.org), D(1, 1, 2026));
    ed.OpenEmployee(emp);
    EXPECT_EQ(ed.Totals().ordinaryPercent, M("30"));
    {
        SeniorityBreaksData b(*read, *write, emp);
        b.Open();
        ASSERT_EQ(Add(b, D(1, 1, 2022), D(31, 1, 2022), 1), "");  // 31 days: 4 years 11 months
        ASSERT_EQ(Add(b, D(1, 1, 2021), D(1, 12, 2021), 2), "");  // special: no effect here
    }
    ed.ShowAssignmentTotals();
    EXPECT_EQ(ed.Totals().ordinaryPercent, M("10"));
    EXPECT_EQ(ed.Totals().ordinarySum, M("2000"));
    EXPECT_EQ(ed.Totals().monthlyFund, M("22000"));
}
