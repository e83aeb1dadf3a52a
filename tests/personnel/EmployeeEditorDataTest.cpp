// The employee editor's data on a real database: saving a whole employee in one transaction,
// the checks, the live pay against the reports' computation, the percentage-or-sum rule, the
// vacancy warning, cancelling, and what the user types.
#include "PersonnelTestDb.h"
#include "personnel/EmployeeEditorData.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/TariffCalculator.h"
#include <cmath>

namespace {
// Seniority is counted up to this report date, so a start on 01.01.2018 gives 8 full years.
const QDate kReport = D(1, 1, 2026);

class EditorTest : public PersonnelDb {
protected:
    // Each editor gets the tariff settings stored for its organisation and the fixed report date.
    // The caller owns it, and destroying it ends the edit.
    std::unique_ptr<EmployeeEditorData> Editor(int org)
    {
        return std::make_unique<EmployeeEditorData>(*read, *write, org, ReadTariffSettings(*read, org), kReport);
    }

    // Everything stored about an employee, to see that nothing changed.
    QString Stored(int64_t emp)
    {
        // One string in three '|'-separated sections: the employee as number:surname:name, the
        // assignments ordered by EMPS_ID, and the allowances ordered by EMPSS_ID. The allowance
        // list is wrapped in COALESCE, so an employee without allowances still yields two
        // separators instead of a null string.
        return Q("SELECT (SELECT LIST(EMP_TAB || ':' || EMP_FNAME || ':' || COALESCE(EMP_NNAME, '')) FROM EMPLIST "
                 "WHERE EMP_ID = :E) || '|' || "
                 "(SELECT LIST(X) FROM (SELECT EMPS_ID || ':' || DEP_ID || ':' || PROF_ID || ':' || EMPS_RATE || ':' || "
                 "EMPS_QUANTRATE AS X FROM EMPSTAF WHERE EMP_ID = :E ORDER BY EMPS_ID)) || '|' || "
                 "COALESCE((SELECT LIST(X) FROM (SELECT EMPSS_ID || ':' || EMPS_ID || ':' || STIM_ID || ':' || "
                 "COALESCE(STIM_PERCENT, '') || ':' || COALESCE(STIM_SUM, '') AS X FROM EMPSSTIMULATE "
                 "WHERE EMP_ID = :E ORDER BY EMPSS_ID)), '') FROM RDB$DATABASE",
                 {{"E", emp}}).toString();
    }

    // Drives an allowance the way the user would. Percentage and sum go in as text, so parsing and
    // the percentage-or-sum rule both run, and a null pointer skips that field. Nothing reaches
    // the database until Save.
    void AddAllowance(EmployeeEditorData &ed, int stimId, const char *percent, const char *sum)
    {
        bool added = false;
        // A returned value means a refusal. added tells whether a row was actually opened, which
        // stays false when the employee has no post.
        ASSERT_FALSE(ed.AddAllowance(&added).has_value());
        ASSERT_TRUE(added);
        ed.DSetEmpsStimulate.SetField("STIM_ID", stimId);
        if (percent) {
            ASSERT_FALSE(ed.SetAllowanceText("STIM_PERCENT", percent).has_value());
        }
        if (sum) {
            ASSERT_FALSE(ed.SetAllowanceText("STIM_SUM", sum).has_value());
        }
        ASSERT_FALSE(ed.PostAllowance().has_value());
    }

    // The editor's figures against the reports' computation of the same assignment with its
    // saved allowances: equal, except that the reports round each percentage allowance.
    void ExpectSameAsReports(EmployeeEditorData &ed, int org)
    {
        // A separate calculator with the same stored settings, reading the database rather than
        // the editor, so it sees only what Save wrote.
        LiveTariffSource source(*read, org);
        TariffCalculator calc(&source);
        calc.SetSettings(ReadTariffSettings(*read, org));
        // The post under the editor's assignment cursor, so callers choose which post is compared
        // by moving that cursor first.
        const RowView row = ed.DSetEmpStaf.Table().Current();
        const PayBreakdown pay = calc.ComputeAssignmentPay(AssignmentRowFrom(row), ed.DSetEmpList.Field("EMP_DSTAGE").toDate(),
                                                           kReport, ed.DSetEmpList.Field("EMP_DSPECSTAG").toDate(), true);
        const auto &t = ed.Totals();
        EXPECT_EQ(t.ratePay, pay.RatePay);
        EXPECT_EQ(t.ruralIncrease, pay.RuralIncrease);
        EXPECT_EQ(t.ordinaryPercent, pay.OrdinarySeniorityPercent);
        EXPECT_EQ(t.ordinarySum, pay.OrdinarySenioritySum);
        EXPECT_EQ(t.specialPercent, pay.SpecialSeniorityPercent);
        EXPECT_EQ(t.specialSum, pay.SpecialSenioritySum);
        // The allowed gap is 100 raw money units per stored percentage allowance of this post.
        // Without any percentage allowance the fund must match exactly.
        const int percentRows = Q("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPS_ID = :S AND STIM_PERCENT <> 0",
                                  {{"S", row.Get("EMPS_ID")}}).toInt();
        EXPECT_LE(std::llabs(t.monthlyFund.Raw() - pay.TotalPay.Raw()), int64_t(100) * percentRows)
            << t.monthlyFund.ToString().toStdString() << " / " << pay.TotalPay.ToString().toStdString();
    }
};
}

TEST_F(EditorTest, NewEmployeeWithTwoPostsIsSavedAtOnceAndShowsThePayOfTheReports)
{
    const Small s = MakeSmall();
    // Numbers 1, 2 and 4 are taken, so 3 is the first gap.
    AddEmployee(s.org, 1, "Первый");
    AddEmployee(s.org, 2, "Второй");
    AddEmployee(s.org, 4, "Четвёртый");
    auto ed = Editor(s.org);
    ed->OpenNew();
    EXPECT_EQ(ed->Caption(), "Добавление данных о работнике");
    EXPECT_EQ(ed->PersonnelNumberHint(), "Первый свободный табельный номер - 3");
    // OpenNew leaves the employee in insert state, yet already gives it a key. The row itself is
    // not written until Save.
    EXPECT_EQ(ed->DSetEmpList.GetState(), DataSet::State::Insert);
    const int64_t emp = ed->EmployeeKey();
    ASSERT_GT(emp, 0);

    ASSERT_FALSE(ed->SetEmployeeText("EMP_TAB", "3").has_value());
    ASSERT_FALSE(ed->SetEmployeeText("EMP_FNAME", "Смирнова").has_value());
    ASSERT_FALSE(ed->SetEmployeeText("EMP_NNAME", "Анна").has_value());
    ASSERT_FALSE(ed->SetEmployeeText("EMP_DSTAGE", "01.01.2018").has_value());   // 8 years: 30 %
    ASSERT_FALSE(ed->SetEmployeeText("EMP_DSPECSTAG", "01.01.2020").has_value()); // special: 20 %
    ed->DSetEmpList.SetField("EMP_SEX", 1);

    // Main post: 20 000.00 with the rural increase of 25 %, full rate, ordinary seniority.
    ed->AddAssignment();
    // The first post of an employee starts as the main one, EMPS_BASIC 0.
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_BASIC").toInt(), 0);
    ed->ChooseDepartment(s.therapy);
    ed->ChooseProfession(s.doctor);
    // The chosen department and profession are shown as code followed by name.
    EXPECT_EQ(ed->DSetEmpStaf.Field("DEP_NAME").toString(), "02 Терапия");
    EXPECT_EQ(ed->DSetEmpStaf.Field("PROF_NAME").toString(), "101 Врач-терапевт");
    EXPECT_TRUE(ed->DSetEmpStaf.Field("RATL_DEF").toString().startsWith("Форма №3"));
    ASSERT_FALSE(ed->SetAssignmentText("EMPS_RATE", "20 000,00").has_value());
    ASSERT_FALSE(ed->SetAssignmentText("EMPS_QUANTRATE", "1").has_value());
    ed->DSetEmpStaf.SetField("EMPS_GRADE_COUNTRY", 1);
    ed->DSetEmpStaf.SetField("EMPS_STAGE", 1);
    // 25 % of 20 000 is 5000, giving a rate pay of 25 000. Ordinary seniority of 30 % of 25 000 is
    // 7500.
    EXPECT_EQ(ed->Totals().ruralIncrease, M("5000"));
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 25000.0);
    EXPECT_EQ(ed->Totals().ordinaryPercent, M("30"));
    EXPECT_EQ(ed->Totals().ordinarySum, M("7500"));
    EXPECT_EQ(ed->Totals().specialSum, M("0"));  // not paid on this post
    AddAllowance(*ed, 1, nullptr, "1000");       // compensating, prorated: 1000 × 1
    AddAllowance(*ed, 6, "15", nullptr);         // stimulating, 15 % of 25 000
    // 1000 × share 1 plus 15 % of 25 000 (3750) is 4750. The fund is 25 000 + 7500 + 4750 = 37
    // 250.
    EXPECT_DOUBLE_EQ(ed->Totals().allowances, 4750);
    EXPECT_EQ(ed->Totals().monthlyFund, M("37250"));
    EXPECT_EQ(ed->Totals().minimumWageTopUp, M("0"));
    const int64_t first = ed->DSetEmpStaf.Field("EMPS_ID").toInt64();

    // Second job: half a rate of a nurse, both seniorities (the larger is paid).
    ed->AddAssignment();
    // A new post starts with zero totals and an empty allowance grid, since allowances belong to
    // one post.
    EXPECT_EQ(ed->Totals().monthlyFund, M("0"));  // no position yet
    EXPECT_EQ(ed->DSetEmpsStimulate.RecordCount(), 0);
    ed->ChooseDepartment(s.ward);
    ed->ChooseProfession(s.nurse);
    ASSERT_FALSE(ed->SetAssignmentText("EMPS_RATE", "10000").has_value());
    ASSERT_FALSE(ed->SetAssignmentText("EMPS_QUANTRATE", "0.5").has_value());
    // EMPS_BASIC 1 marks this post as a second job.
    ed->DSetEmpStaf.SetField("EMPS_BASIC", 1);
    ed->DSetEmpStaf.SetField("EMPS_STAGE", 1);
    ed->DSetEmpStaf.SetField("EMPS_SPECSTAG", 1);
    AddAllowance(*ed, 8, nullptr, "500");  // stimulating, not prorated
    AddAllowance(*ed, 3, "10", nullptr);   // compensating, 10 % of 5000
    // Rate pay is 10 000 × 0.5 = 5000. Ordinary seniority is 30 % (1500) and special is 20 %
    // (1000).
    EXPECT_EQ(ed->Totals().ordinarySum, M("1500"));
    EXPECT_EQ(ed->Totals().specialSum, M("1000"));
    // Only the larger seniority counts toward the fund: 5000 + 1500 + 500 + 10 % of 5000 = 7500.
    EXPECT_EQ(ed->Totals().monthlyFund, M("7500"));

    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toInt(), 0);  // nothing yet
    // An empty result means success, and the whole employee is written by this one call.
    ASSERT_FALSE(ed->Save().has_value());
    EXPECT_TRUE(ed->Saved());
    ed.reset();

    EXPECT_EQ(Stored(emp).section('|', 0, 0), "3:Смирнова:Анна");
    EXPECT_EQ(Q("SELECT DEP_ID_INTERNAL FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toInt(), s.org);
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSTAF WHERE EMP_ID = :E", {{"E", emp}}).toInt(), 2);
    EXPECT_EQ(Q("SELECT LIST(STIM_ID) FROM (SELECT STIM_ID FROM EMPSSTIMULATE WHERE EMP_ID = :E ORDER BY EMPSS_ID)",
                {{"E", emp}}).toString(), "1,6,8,3");
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPS_ID = :S", {{"S", first}}).toInt(), 2);

    // Opened again: the same figures as the reports compute from the stored rows.
    auto again = Editor(s.org);
    again->OpenEmployee(emp);
    EXPECT_EQ(again->Caption(), "Изменение данных о работнике");
    // Reopened, the main post comes first whatever order the posts were saved in.
    EXPECT_EQ(again->DSetEmpStaf.Field("EMPS_BASIC").toInt(), 0);  // main post first
    EXPECT_EQ(again->Totals().monthlyFund, M("37250"));
    ExpectSameAsReports(*again, s.org);
    // Moving to the second post also switches the allowance grid to that post's two rows.
    again->DSetEmpStaf.Next();
    EXPECT_EQ(again->Totals().monthlyFund, M("7500"));
    EXPECT_EQ(again->DSetEmpsStimulate.RecordCount(), 2);
    ExpectSameAsReports(*again, s.org);
}

TEST_F(EditorTest, DemonstrationEmployeesShowWhatTheReportsCompute)
{
    // Employees with allowances and seniority: every post of each.
    Statement st(*read, "SELECT FIRST 12 DISTINCT E.EMP_ID FROM EMPLIST E JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
                        "JOIN EMPSSTIMULATE A ON A.EMPS_ID = S.EMPS_ID "
                        "WHERE E.DEP_ID_INTERNAL = :O AND E.EMP_DSTAGE IS NOT NULL");
    st.Set("O", demoOrg);
    st.Open();
    std::vector<int64_t> emps;
    while (st.Fetch()) emps.push_back(st.Get(0).toInt64());
    st.Close();
    // At least 10 are needed so the comparison covers real variety.
    ASSERT_GE(emps.size(), 10u);
    int withSeniority = 0;
    for (int64_t emp : emps) {
        auto ed = Editor(demoOrg);
        ed->OpenEmployee(emp);
        for (ed->DSetEmpStaf.First(); !ed->DSetEmpStaf.Eof(); ed->DSetEmpStaf.Next()) {
            SCOPED_TRACE(emp);
            ExpectSameAsReports(*ed, demoOrg);
            // Counts posts with some seniority pay, so the comparisons cannot all pass on zero
            // figures alone.
            withSeniority += !ed->Totals().ordinarySum.IsZero() || !ed->Totals().specialSum.IsZero();
        }
    }
    EXPECT_GT(withSeniority, 0);
}

TEST_F(EditorTest, ChecksRefuseTheSaveAndNothingIsHalfWritten)
{
    const Small s = MakeSmall();
    auto ed = Editor(s.org);
    ed->OpenNew();
    const int64_t emp = ed->EmployeeKey();
    // Save must refuse with exactly this message and the column to focus, and no employee row may
    // exist afterwards.
    auto check = [&](const char *message, const char *column) {
        const auto f = ed->Save();
        ASSERT_TRUE(f.has_value()) << message;
        EXPECT_EQ(f->message, QString::fromUtf8(message));
        EXPECT_EQ(f->column, QString::fromUtf8(column));
        EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toInt(), 0);
    };
    // Checks come in a fixed order: personnel number, then surname, then post.
    check("Введите табельный номер", "EMP_TAB");
    ed->SetEmployeeText("EMP_TAB", "77");
    check("Введите фамилию", "EMP_FNAME");
    // A surname of spaces counts as missing.
    ed->SetEmployeeText("EMP_FNAME", "   ");
    check("Введите фамилию", "EMP_FNAME");
    ed->SetEmployeeText("EMP_FNAME", "Кузнецов");
    // The column here names the assignment grid rather than a field.
    check("Добавьте должность работника: нажмите «Добавить» и укажите подразделение", "EMPSTAF");  // no post at all

    ed->AddAssignment();
    check("Введите подразделение", "DEP_ID");
    ed->ChooseDepartment(s.therapy);
    check("Введите должность", "PROF_ID");
    ed->ChooseProfession(s.doctor);
    check("Введите объём работы по должности", "EMPS_QUANTRATE");
    // After a refused Save the post stays in insert state, so the user can correct it in place.
    EXPECT_EQ(ed->DSetEmpStaf.GetState(), DataSet::State::Insert);  // left where the problem is
    ed->SetAssignmentText("EMPS_QUANTRATE", "1");
    ed->SetAssignmentText("EMPS_RATE", "15000");
    // dismissed before being admitted; the same day is a one-day post
    ed->SetAssignmentText("EMPS_DADM", "10.03.2025");
    ed->SetAssignmentText("EMPS_DDISM", "09.03.2025");
    // The message quotes the admission date it was compared with.
    check("Дата увольнения не может быть раньше даты приема на работу (10.03.2025)", "EMPS_DDISM");
    ed->SetAssignmentText("EMPS_DDISM", "10.03.2025");
    // Dismissal on the admission day itself is accepted.
    EXPECT_FALSE(ed->DSetEmpStaf.Post().has_value());
    ed->SetAssignmentText("EMPS_DDISM", "");

    bool added = false;
    ASSERT_FALSE(ed->AddAllowance(&added).has_value());
    // An allowance row without a payment kind is refused and points at STIM_NAME.
    check("Не заполнена надбавка", "STIM_NAME");

    // The server refuses the allowance (a payment kind that does not exist): the employee and
    // the post are not written either, and everything stays for another attempt.
    ed->DSetEmpsStimulate.SetField("STIM_ID", 999999);
    ed->DSetEmpsStimulate.SetField("STIM_PERCENT", 5.0);
    // The server rejects the unknown payment kind. The write transaction is no longer active
    // afterwards, and no row of the employee, post or allowance remains.
    EXPECT_THROW(ed->Save(), DbError);
    EXPECT_FALSE(write->IsActive());
    for (const char *table : {"EMPLIST", "EMPSTAF", "EMPSSTIMULATE"})
        EXPECT_EQ(Q(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMP_ID = :E").arg(table), {{"E", emp}}).toInt(), 0);
    // Saved stays false and every edit is kept, so the corrected save below succeeds without
    // retyping.
    EXPECT_FALSE(ed->Saved());

    ed->DSetEmpsStimulate.SetField("STIM_ID", 7);
    ASSERT_FALSE(ed->Save().has_value());
    // A missing first name shows as empty because of the COALESCE in Stored.
    EXPECT_EQ(Stored(emp).section('|', 0, 0), "77:Кузнецов:");
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMP_ID = :E AND STIM_ID = 7", {{"E", emp}}).toInt(), 1);

    // Without a post an allowance is refused without a word.
    auto other = Editor(s.org);
    other->OpenNew();
    // With no post at all, AddAllowance returns no refusal and opens no row.
    ASSERT_FALSE(other->AddAllowance(&added).has_value());
    EXPECT_FALSE(added);
    EXPECT_TRUE(other->DSetEmpsStimulate.IsEmpty());
}

TEST_F(EditorTest, TheValueEnteredLastWinsAndTheTotalsFollowAtOnce)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 5, "Орлова");
    AddAssignment(emp, s.therapy, s.nurse, "10000", 0.5);
    auto ed = Editor(s.org);
    int redraws = 0;
    // Counts how often the editor asks for the totals to be redrawn.
    ed->SetOnTotalsChanged([&] { ++redraws; });
    ed->OpenEmployee(emp);
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 5000.0);
    EXPECT_EQ(ed->Totals().monthlyFund, M("5000"));
    EXPECT_EQ(ed->Totals().minimumWageTopUp, M("1065"));  // 0.5 × 12 130 − 5000

    bool added = false;
    ed->AddAllowance(&added);
    ed->DSetEmpsStimulate.SetField("STIM_ID", 1);  // prorated
    ed->SetAllowanceText("STIM_SUM", "1000");
    // A prorated sum follows the share: 1000 × 0.5 = 500. It counts in the totals while the row is
    // still being edited.
    EXPECT_DOUBLE_EQ(ed->DSetEmpsStimulate.Field("Sum_Itogo").toDouble(), 500);
    EXPECT_EQ(ed->Totals().monthlyFund, M("5500"));  // before the row is posted

    redraws = 0;
    // Entering a percentage clears the sum, and entering a sum clears the percentage.
    ed->SetAllowanceText("STIM_PERCENT", "10");
    EXPECT_EQ(ed->DSetEmpsStimulate.Field("STIM_SUM").toMoney(), M("0"));
    EXPECT_DOUBLE_EQ(ed->DSetEmpsStimulate.Field("STIM_PERCENT").toDouble(), 10);
    EXPECT_DOUBLE_EQ(ed->Totals().allowances, 500);  // 10 % of 5000
    EXPECT_GT(redraws, 0);
    // 300 × share 0.5 gives 150.
    ed->SetAllowanceText("STIM_SUM", "300");
    EXPECT_DOUBLE_EQ(ed->DSetEmpsStimulate.Field("STIM_PERCENT").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ed->Totals().allowances, 150);
    ed->SetAllowanceText("STIM_PERCENT", "0");  // a zero clears nothing
    EXPECT_EQ(ed->DSetEmpsStimulate.Field("STIM_SUM").toMoney(), M("300"));
    ASSERT_FALSE(ed->PostAllowance().has_value());
    // Posting fills the kind and the prorate flag from the chosen payment kind.
    EXPECT_EQ(ed->DSetEmpsStimulate.Field("STIM_KIND").toString(), "Компенсационные");
    EXPECT_TRUE(ed->DSetEmpsStimulate.Field("STIM_PRORATE").toBool());

    // A new share moves every prorated sum and the percentage base.
    ed->AddAllowance(&added);
    ed->DSetEmpsStimulate.SetField("STIM_ID", 6);
    // A comma is accepted as the decimal separator.
    ed->SetAllowanceText("STIM_PERCENT", "15,5");
    ed->PostAllowance();
    // With share 1 the prorated 300 counts in full and 15.5 % of 10 000 is 1550. The fund is 10
    // 000 + 1850 = 11 850, and the top-up is 12 130 − 11 850 = 280.
    ed->SetAssignmentText("EMPS_QUANTRATE", "1");
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 10000.0);
    EXPECT_DOUBLE_EQ(ed->Totals().allowances, 300 + 1550);
    EXPECT_EQ(ed->Totals().monthlyFund, M("11850"));
    EXPECT_EQ(ed->Totals().minimumWageTopUp, M("280"));

    // A post without a position shows 0 everywhere, its allowances notwithstanding.
    ed->DSetEmpStaf.SetField("PROF_ID", Value());
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 0.0);
    EXPECT_EQ(ed->Totals().monthlyFund, M("0"));
    EXPECT_EQ(ed->Totals().minimumWageTopUp, M("0"));
    EXPECT_EQ(ed->Totals().ordinarySum, M("0"));
}

TEST_F(EditorTest, SharesAboveTheStaffScheduleWarnButStay)
{
    const Small s = MakeSmall();  // 1.5 rates of doctors in therapy
    AddAssignment(AddEmployee(s.org, 1, "Старый"), s.therapy, s.doctor, "20000", 1);
    // Dismissed on 31.12.2025, before the report date, so this post holds no rate.
    AddAssignment(AddEmployee(s.org, 2, "Уволенный"), s.therapy, s.doctor, "20000", 1, {}, D(31, 12, 2025));
    const int64_t emp = AddEmployee(s.org, 3, "Новый");
    AddAssignment(emp, s.therapy, s.doctor, "20000", 0.25);
    auto ed = Editor(s.org);
    QStringList warnings;
    ed->SetOnWarning([&](const QString &w) { warnings << w; });
    ed->OpenEmployee(emp);
    // An empty text means the filled rates stay within the schedule.
    EXPECT_TRUE(ed->VacancyCheck().isEmpty());  // 1 + 0.25; the dismissed one holds nothing

    // 1 + 0.75 = 1.75 exceeds 1.5. The warning goes through the callback, and the entered share
    // stays.
    ed->SetAssignmentText("EMPS_QUANTRATE", "0.75");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Превышение вакансий штатного расписания. Всего вакансий - 1.5. Заполнено - 1.75."))
        << warnings[0].toStdString();
    EXPECT_DOUBLE_EQ(ed->DSetEmpStaf.Field("EMPS_QUANTRATE").toDouble(), 0.75);  // a warning only
    // 1 + 0.5 equals 1.5 exactly, which does not warn.
    ed->SetAssignmentText("EMPS_QUANTRATE", "0.5");
    EXPECT_EQ(warnings.size(), 1);
    ed->SetAssignmentText("EMPS_RATE", "25000");  // not the share: no check
    EXPECT_EQ(warnings.size(), 1);

    // No staff position for the pair: no rates at all.
    ed->ChooseDepartment(s.surgery);
    ed->SetAssignmentText("EMPS_QUANTRATE", "0.1");
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].startsWith("Превышение вакансий штатного расписания. Всего вакансий - 0. Заполнено - 0.1."));
}

TEST_F(EditorTest, ClosingWithoutSavingDiscardsEverything)
{
    // A demonstration employee with at least two posts and at least one allowance, so every kind
    // of edit has something to act on.
    const int64_t emp = Q("SELECT FIRST 1 E.EMP_ID FROM EMPLIST E WHERE E.DEP_ID_INTERNAL = :O AND "
                          "(SELECT COUNT(*) FROM EMPSTAF S WHERE S.EMP_ID = E.EMP_ID) >= 2 AND EXISTS "
                          "(SELECT 1 FROM EMPSSTIMULATE A WHERE A.EMP_ID = E.EMP_ID) ORDER BY E.EMP_ID",
                          {{"O", demoOrg}}).toInt64();
    ASSERT_GT(emp, 0);
    const QString before = Stored(emp);
    ASSERT_EQ(before.count('|'), 2);
    ASSERT_GT(before.section('|', 2).size(), 0);  // allowances are there to lose
    auto ed = Editor(demoOrg);
    ed->OpenEmployee(emp);
    // The edits change the employee, a post's salary, a new allowance, a deleted post and a new
    // post. Cancel must undo all of them.
    ed->SetEmployeeText("EMP_FNAME", "Изменённая");
    ed->SetAssignmentText("EMPS_RATE", "1");
    bool added = false;
    ed->AddAllowance(&added);
    ed->DSetEmpsStimulate.SetField("STIM_ID", 4);
    ed->SetAllowanceText("STIM_SUM", "123");
    ed->PostAllowance();
    ed->DSetEmpStaf.Next();
    ed->DeleteAssignment();
    ed->AddAssignment();
    ed->Cancel();
    ed.reset();
    EXPECT_EQ(Stored(emp), before);

    // The new employee of a cancelled add leaves nothing either.
    const int count = Q("SELECT COUNT(*) FROM EMPLIST").toInt();
    auto add = Editor(demoOrg);
    add->OpenNew();
    add->SetEmployeeText("EMP_TAB", "5");
    add->SetEmployeeText("EMP_FNAME", "Никто");
    add->Cancel();
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST").toInt(), count);
}

TEST_F(EditorTest, DeletingAPostTakesItsAllowancesAndAsksByDepartment)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 8, "Волков");
    const int64_t kept = AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    // The post to delete is a second job in surgery, with an allowance inserted straight into the
    // database.
    const int64_t gone = AddAssignment(emp, s.surgery, s.doctor, "20000", 0.5, {}, {}, 1);
    Exec("INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (:E, :S, 6, 10)",
         {{"E", emp}, {"S", gone}});
    auto ed = Editor(s.org);
    ed->OpenEmployee(emp);
    ed->DSetEmpStaf.Locate({{"EMPS_ID", gone}});
    // The question names the post by its department's code and name.
    EXPECT_EQ(ed->DeleteAssignmentQuestion(), "Вы действительно хотите удалить Подразделение - \"01 Хирургия\"");
    // A new allowance of the post being deleted must not be written for a post that is gone.
    bool added = false;
    // The unsaved allowance is added to the post that is then deleted. After Save only the kept
    // post remains and no allowance of the employee is stored.
    ed->AddAllowance(&added);
    ed->DSetEmpsStimulate.SetField("STIM_ID", 1);
    ed->DSetEmpsStimulate.SetField("STIM_SUM", M("100"));
    ed->PostAllowance();
    ed->DeleteAssignment();
    EXPECT_EQ(ed->DSetEmpStaf.RecordCount(), 1);
    ASSERT_FALSE(ed->Save().has_value());
    EXPECT_EQ(Q("SELECT LIST(EMPS_ID) FROM EMPSTAF WHERE EMP_ID = :E", {{"E", emp}}).toString(), QString::number(kept));
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMP_ID = :E", {{"E", emp}}).toInt(), 0);
}

TEST_F(EditorTest, BadInputIsRefusedInRussianAndChangesNothing)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 9, "Зайцев", D(1, 1, 2015));
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    auto ed = Editor(s.org);
    ed->OpenEmployee(emp);
    // employee picks the employee set or the assignment set. A null text stands for the 51-letter
    // name.
    struct Case { bool employee; const char *column; const char *text; const char *starts; };
    const Case cases[] = {
        {false, "EMPS_RATE", "двадцать", "В поле «Оклад» нужно ввести сумму"},
        {false, "EMPS_RATE", "-5", "Сумма в поле «Оклад» не может быть отрицательной"},
        {false, "EMPS_QUANTRATE", "0,5x", "В поле «Объем работы по должности» нужно ввести число"},
        {false, "EMPS_DADM", "31.02.2020", "В поле «Дата приема на работу» введена дата, которой не существует"},
        {false, "EMPS_DADM", "2020-02-01", "В поле «Дата приема на работу» нужно ввести дату в виде ДД.ММ.ГГГГ"},
        {true, "EMP_DSTAGE", "вчера", "В поле «Дата начала стажа» нужно ввести дату"},
        {true, "EMP_TAB", "12а", "В поле «Табельный N» нужно ввести целое число"},
        {true, "EMP_FNAME", nullptr, "Текст в поле «Фамилия» не может быть длиннее 50 символов"},
        {true, "EMP_NNAME", "Ян\U0001F600", "Поле «Имя» содержит символы"},
    };
    // One letter over the 50-character limit; the accepted forms below show that exactly 50
    // passes.
    const QString longName(51, QChar(0x0416));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        DataSet &set = c.employee ? ed->DSetEmpList : ed->DSetEmpStaf;
        const Value before = set.Field(c.column);
        const QString text = c.text ? QString::fromUtf8(c.text) : longName;
        const auto f = c.employee ? ed->SetEmployeeText(c.column, text) : ed->SetAssignmentText(c.column, text);
        ASSERT_TRUE(f.has_value());
        EXPECT_TRUE(f->message.startsWith(QString::fromUtf8(c.starts))) << f->message.toStdString();
        EXPECT_EQ(f->column, c.column);
        // Each refusal names the column it was given and leaves that field as it was.
        EXPECT_EQ(Value::Compare(set.Field(c.column), before), 0);
    }
    // Rate pay is still 20 000 × 1, so no refused text reached the totals.
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 20000.0);
    // Accepted forms.
    EXPECT_FALSE(ed->SetAssignmentText("EMPS_RATE", " 21 500,5 ").has_value());
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("21500.50"));
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 21500.5);
    // A short day.month.two-digit-year form is accepted and read as 2016.
    EXPECT_FALSE(ed->SetEmployeeText("EMP_DSTAGE", "1.2.16").has_value());
    EXPECT_EQ(ed->DSetEmpList.Field("EMP_DSTAGE").toDate(), D(1, 2, 2016));
    EXPECT_FALSE(ed->SetEmployeeText("EMP_FNAME", QString(50, QChar(0x0416))).has_value());
    // Empty text clears the date to null.
    EXPECT_FALSE(ed->SetAssignmentText("EMPS_DDISM", "").has_value());
    EXPECT_TRUE(ed->DSetEmpStaf.Field("EMPS_DDISM").isNull());
}

TEST_F(EditorTest, AStaffPositionSetsThePostAndAsksBeforeReplacingASalary)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 10, "Белов", D(1, 1, 2024));
    auto ed = Editor(s.org);
    ed->OpenEmployee(emp);
    ed->AddAssignment();
    // Profession, department, salary and an optional qualification level code; the level is given
    // as a fourth value below.
    const EmployeeEditorData::StaffChoice choice{s.doctor, s.therapy, M("20000")};
    EXPECT_FALSE(ed->StaffChoiceAsksSalary(choice));  // no salary yet: taken without a question
    ed->ApplyStaffChoice(choice, false);
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("20000"));
    EXPECT_EQ(ed->DSetEmpStaf.Field("DEP_ID").toInt64(), s.therapy);
    EXPECT_EQ(ed->DSetEmpStaf.Field("PROF_ID").toInt64(), s.doctor);
    ed->SetAssignmentText("EMPS_QUANTRATE", "1");
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 20000.0);

    const EmployeeEditorData::StaffChoice other{s.nurse, s.ward, M("18000")};
    EXPECT_TRUE(ed->StaffChoiceAsksSalary(other));
    // Declining the salary still takes the position's profession.
    ed->ApplyStaffChoice(other, false);  // "Заменить оклад?" answered Cancel
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("20000"));
    EXPECT_EQ(ed->DSetEmpStaf.Field("PROF_ID").toInt64(), s.nurse);
    ed->ApplyStaffChoice(other, true);
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("18000"));
    EXPECT_EQ(ed->Totals().ratePay.ToDouble(), 18000.0);
    EXPECT_FALSE(ed->StaffChoiceAsksSalary({s.nurse, s.ward, M("0")}));  // a zero salary changes nothing
    // Choices without a level code leave QUAL_ID empty.
    EXPECT_TRUE(ed->DSetEmpStaf.Field("QUAL_ID").isNull());  // the average names no level

    // a level salary fills the qualification level of that code as well; the average leaves it
    auto levelOf = [&](int kod) { return Q("SELECT MIN(QUAL_ID) FROM QUALIFICLEVEL WHERE QUAL_KOD = :K", {{"K", kod}}); };
    ASSERT_FALSE(levelOf(3).isNull());
    // The level is expected to be the smallest QUAL_ID with that code, as levelOf computes.
    ed->ApplyStaffChoice({s.nurse, s.ward, M("19000"), 3}, true);
    EXPECT_EQ(ed->DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("19000"));
    EXPECT_EQ(ed->DSetEmpStaf.Field("QUAL_ID"), levelOf(3));
    // A level code of 0 leaves the previously chosen level in place.
    ed->ApplyStaffChoice({s.nurse, s.ward, M("19500"), 0}, true);
    EXPECT_EQ(ed->DSetEmpStaf.Field("QUAL_ID"), levelOf(3));
    ed->ApplyStaffChoice({s.nurse, s.ward, M("21000"), 5}, false);  // salary kept: the level chosen stays too
    EXPECT_EQ(ed->DSetEmpStaf.Field("QUAL_ID"), levelOf(3));
    ed->ApplyStaffChoice({s.nurse, s.ward, M("21000"), 5}, true);
    EXPECT_EQ(ed->DSetEmpStaf.Field("QUAL_ID"), levelOf(5));
}

TEST_F(EditorTest, FirstFreeNumberOfAnEmptyOrganisationIsOne)
{
    const Small s = MakeSmall();
    auto ed = Editor(s.org);
    ed->OpenNew();
    EXPECT_EQ(ed->PersonnelNumberHint(), "Первый свободный табельный номер - 1");
}

TEST_F(EditorTest, TheEditorComputesThroughTheSessionCalculatorWithoutChangingIt)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 11, "Попов", D(1, 1, 2010));
    AddAssignment(emp, s.therapy, s.doctor, "12345.67", 0.5);
    LiveTariffSource source(*read, s.org);
    TariffCalculator session(&source);
    session.LoadTariffSettings(*read, s.org);
    // The editor gets empty settings plus the session calculator, so its figures can only match
    // the session's if it computes through that calculator.
    EmployeeEditorData ed(*read, *write, s.org, TariffSettings{}, kReport, &session);
    ed.OpenEmployee(emp);
    // the session's settings count (TariffSettings{} given to the editor would give no top-up limit)
    const PayBreakdown pay = session.ComputeAssignmentPay(AssignmentRowFrom(ed.DSetEmpStaf.Table().Current()),
                                                          D(1, 1, 2010), kReport, QDate(), false);
    EXPECT_EQ(pay.RatePay, ed.Totals().ratePay);
    // 12 345.67 × 0.5 = 6172.835, rounded to 6172.84.
    EXPECT_EQ(ed.Totals().ratePay, M("6172.84"));  // RoundMoney(12345.67 × 0.5)
    EXPECT_EQ(pay.OrdinarySenioritySum, ed.Totals().ordinarySum);
    EXPECT_EQ(ed.Totals().minimumWageTopUp, M("0"));  // 0.5 × 12 130 = 6065 < 6172.84 + 30 %
}
