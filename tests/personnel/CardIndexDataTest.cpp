// The card index's data on a real database: the department tree, the employee list of a tree
// node, the search walking across departments, deleting an employee, the stored sort.
#include "PersonnelTestDb.h"
#include "personnel/CardIndexData.h"
#include "platform/SettingsFile.h"
#include <QSet>

namespace {
// Fixture over the shared personnel test database, adding only a helper that turns one column of a
// data set into strings so whole columns can be compared against string lists.
class CardIndexTest : public PersonnelDb {
protected:
    // Reads every record of the data set's table by row index, finding the column once by name.
    // Money2 columns are printed with two decimals, so a stored rate of 20000 compares as
    // "20000.00". Every other type goes through toString.
    QStringList Column(const DataSet &ds, const QString &name)
    {
        QStringList out;
        const MemTable &t = ds.Table();
        const int c = t.RequireColumn(name);
        const bool money = t.Column(c).type == ColumnType::Money2;
        for (int r = 0; r < t.RecordCount(); ++r)
            out << (money ? t.ValueAt(r, c).toMoney().ToString(2) : t.ValueAt(r, c).toString());
        return out;
    }
};
}

TEST_F(CardIndexTest, TreeShowsCodesAndFullNamesAndNestsUnderTheOrganisation)
{
    const Small s = MakeSmall();
    // The card index is built on the read and write connections for one organisation, and Open
    // must come before any department is selected or searched.
    CardIndexData ci(*read, *write, s.org);
    ci.Open();
    // By parent, then text: the organisation by its short name; lower departments by code and
    // full name, or the full name alone without a code.
    EXPECT_EQ(Column(ci.DSetDep, "DEP_DEF"),
              (QStringList{"Тестовая больница", "01 Хирургическое отделение", "02 Терапевтическое отделение",
                           "Палата интенсивной терапии"}));
    EXPECT_EQ(ci.RootDepartment(), s.root);
    // Only the organisation row counts as top level. A department directly below it, such as
    // therapy, does not.
    EXPECT_TRUE(ci.IsTopLevel(s.root));
    EXPECT_FALSE(ci.IsTopLevel(s.therapy));
    // Levels count from the root at 0: root 0, therapy 1, and the ward below therapy 2.
    EXPECT_EQ(ci.DepartmentLevel(s.ward), 2);
    EXPECT_EQ(ci.DepartmentText(s.ward), "Палата интенсивной терапии");

    // Only the session organisation's rows, every one reachable from the root.
    CardIndexData demo(*read, *write, demoOrg);
    demo.Open();
    // The tree holds exactly as many rows as the demo organisation has departments, so none of its
    // departments is dropped.
    EXPECT_EQ(demo.DSetDep.RecordCount(),
              Q("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :O", {{"O", demoOrg}}).toInt());
    for (int r = 0; r < demo.DSetDep.RecordCount(); ++r)
        EXPECT_GE(demo.DepartmentLevel(demo.DSetDep.Table().ValueAt(r, 0).toInt64()), 0);
}

TEST_F(CardIndexTest, NodesListTheirOwnAssignmentsAndTheOrganisationEveryEmployee)
{
    const Small s = MakeSmall();
    const int64_t a = AddEmployee(s.org, 1, "Антонов");
    AddAssignment(a, s.therapy, s.doctor, "20000", 1);
    // The date argument is the dismissal date, which the dismissed-job comment relies on. The
    // listing below shows it as 01.02.2024.
    AddAssignment(a, s.ward, s.nurse, "10000", 0.5, {}, D(1, 2, 2024), 1);  // a dismissed second job
    const int64_t b = AddEmployee(s.org, 2, "Борисов");
    AddAssignment(b, s.ward, s.doctor, "20000", 1);
    // An employee with no assignment at all, who can only appear under the organisation node.
    AddEmployee(s.org, 3, "Без должности");

    CardIndexData ci(*read, *write, s.org);
    ci.Open();
    // Therapy has the ward below it, yet only Антонов's own therapy assignment is listed.
    ci.SelectDepartment(s.therapy);
    // The sub-department's assignments are not listed with its parent.
    EXPECT_EQ(Column(ci.DSetEmpList, "EMP_FNAME"), QStringList{"Антонов"});
    EXPECT_EQ(Column(ci.DSetEmpList, "PROF_DEF"), QStringList{"Врач-терапевт"});
    ci.SelectDepartment(s.ward);
    EXPECT_EQ(Column(ci.DSetEmpList, "EMP_FNAME"), (QStringList{"Антонов", "Борисов"}));
    EXPECT_FALSE(Column(ci.DSetEmpList, "EMP_FNAME").contains("Без должности"));
    // Dismissed assignments are listed: the report date does not restrict the grid.
    EXPECT_EQ(Column(ci.DSetEmpList, "EMPS_DDISM"), (QStringList{"01.02.2024", ""}));

    ci.SelectDepartment(s.root);
    // One row per assignment, not per employee. Антонов's 2 assignments, Борисов's 1 and the
    // employee without a post give 4.
    EXPECT_EQ(ci.DSetEmpList.RecordCount(), 4);
    ASSERT_TRUE(ci.DSetEmpList.Locate({{"EMP_FNAME", QStringLiteral("Без должности")}}));
    // The employee without a post still gets a row, with null assignment fields, as a left join
    // would give.
    EXPECT_TRUE(ci.DSetEmpList.Field("EMPS_ID").isNull());
    EXPECT_TRUE(ci.DSetEmpList.Field("PROF_DEF").isNull());

    // The demonstration organisation: every assignment once, plus employees without one.
    CardIndexData demo(*read, *write, demoOrg);
    demo.Open();
    demo.SelectDepartment(demo.RootDepartment());
    // Counted with the same left join: one row per assignment plus one row for each employee
    // without any.
    EXPECT_EQ(demo.DSetEmpList.RecordCount(),
              Q("SELECT COUNT(*) FROM EMPLIST E LEFT JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
                "WHERE E.DEP_ID_INTERNAL = :O", {{"O", demoOrg}}).toInt());
}

TEST_F(CardIndexTest, SearchWalksAllMatchesAcrossDepartmentsThenStartsAgain)
{
    const Small s = MakeSmall();
    const int64_t a = AddEmployee(s.org, 15, "Петров");
    AddAssignment(a, s.surgery, s.doctor, "20000", 1);
    AddAssignment(a, s.ward, s.nurse, "10000", 0.5, {}, {}, 1);
    const int64_t b = AddEmployee(s.org, 150, "ПЕТРОВА");
    AddAssignment(b, s.ward, s.nurse, "10000", 1);
    const int64_t c = AddEmployee(s.org, 7, "Сидоров");
    AddAssignment(c, s.therapy, s.doctor, "20000", 1);

    CardIndexData ci(*read, *write, s.org);
    ci.Open();
    ci.SelectDepartment(s.root);
    using O = CardIndexData::SearchOutcome;
    // Blank text gives Nothing and text matching no one gives NotFound. Both outcomes differ from
    // Finished, which ends a walk that did find rows.
    EXPECT_EQ(ci.Search("  ").outcome, O::Nothing);
    EXPECT_EQ(ci.Search("Иванов").outcome, O::NotFound);

    // Case ignored, beginnings match; departments in tree order: surgery (01), then the ward.
    struct Step { int64_t dep; const char *name; const char *prof; };
    // Петров has two assignments and each is a separate stop. ПЕТРОВА matches because its
    // beginning equals the search text once case is ignored. Сидоров is never reached.
    const Step walk[] = {{s.surgery, "Петров", "Врач-терапевт"},
                         {s.ward, "Петров", "Медицинская сестра"},
                         {s.ward, "ПЕТРОВА", "Медицинская сестра"}};
    // The second round shows that after Finished the same text starts again from the first match.
    for (int round = 0; round < 2; ++round) {
        for (const Step &step : walk) {
            const auto r = ci.Search("пЕтРов");
            ASSERT_EQ(r.outcome, O::Found);
            EXPECT_EQ(r.department, step.dep);
            // A hit also moves the tree selection to the found department and the list cursor to
            // the matching row.
            EXPECT_EQ(ci.SelectedDepartment(), step.dep);
            EXPECT_EQ(ci.DSetEmpList.Field("EMP_FNAME").toString(), QString::fromUtf8(step.name));
            EXPECT_EQ(ci.DSetEmpList.Field("PROF_DEF").toString(), QString::fromUtf8(step.prof));
        }
        EXPECT_EQ(ci.Search("пЕтРов").outcome, O::Finished);  // once, then from the top again
    }

    // A whole number searches personnel numbers by their beginning.
    auto r = ci.Search("15");
    // The number 15 matches 15 and 150 by beginning. Петров (15) has two assignments, so the first
    // two hits are on 15 and the third is on 150.
    ASSERT_EQ(r.outcome, O::Found);
    EXPECT_EQ(ci.DSetEmpList.Field("EMP_TAB").toInt(), 15);
    EXPECT_EQ(ci.Search("15").outcome, O::Found);
    EXPECT_EQ(ci.Search("15").outcome, O::Found);
    EXPECT_EQ(ci.DSetEmpList.Field("EMP_TAB").toInt(), 150);
    EXPECT_EQ(ci.Search("15").outcome, O::Finished);
    // A different text starts a new walk. Its only match, Сидоров (7), is in therapy.
    r = ci.Search("7");
    EXPECT_EQ(r.department, s.therapy);
    // Only checks that no row is reached; the outcome may be NotFound or Finished.
    EXPECT_FALSE(ci.Search("8").outcome == O::Found);
}

TEST_F(CardIndexTest, ARepeatedSearchGoesOnWhereItStoppedWhenTheListIsReadAgain)
{
    // In tree order: surgery, therapy, the ward below therapy.
    const Small s = MakeSmall();
    const int64_t a = AddEmployee(s.org, 1, "Петров");
    AddAssignment(a, s.surgery, s.doctor, "20000", 1);
    const int64_t c = AddEmployee(s.org, 2, "Петренко");
    AddAssignment(c, s.therapy, s.doctor, "20000", 1);
    const int64_t b = AddEmployee(s.org, 3, "Петрова");
    AddAssignment(b, s.ward, s.nurse, "10000", 1);

    CardIndexData ci(*read, *write, s.org);
    ci.Open();
    ci.SelectDepartment(s.root);
    using O = CardIndexData::SearchOutcome;
    // Returns the EMP_ID of the row the search stopped on, or -1 for any outcome other than Found.
    auto next = [&]() -> int64_t {
        const auto r = ci.Search("петр");
        return r.outcome == O::Found ? ci.DSetEmpList.Field("EMP_ID").toInt64() : -1;
    };

    // The list read again (the editor was closed) in the middle of the walk.
    EXPECT_EQ(next(), a);
    EXPECT_EQ(next(), c);
    // After Reread the walk continues with the ward match instead of going back to surgery, so the
    // search position outlives a fresh read of the list.
    ci.Reread();
    EXPECT_EQ(next(), b);
    EXPECT_EQ(ci.Search("петр").outcome, O::Finished);

    // The employee just found is deleted: the walk goes on with the one after him.
    EXPECT_EQ(next(), a);
    // After Finished the walk restarted at a, which is then deleted. The next hit is c, and only
    // two matches remain before Finished.
    ci.DeleteCurrentEmployee();
    EXPECT_EQ(next(), c);
    EXPECT_EQ(next(), b);
    EXPECT_EQ(ci.Search("петр").outcome, O::Finished);
}

TEST_F(CardIndexTest, DeletingAnEmployeeTakesEverythingOfHisAndKeepsTheRowNumber)
{
    // A demonstration employee with allowances and breaks.
    const int64_t emp = Q("SELECT FIRST 1 S.EMP_ID FROM EMPSTAF S JOIN EMPSSTIMULATE A ON A.EMPS_ID = S.EMPS_ID "
                          "JOIN EMPSPEC B ON B.EMP_ID = S.EMP_ID JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                          "WHERE E.DEP_ID_INTERNAL = :O ORDER BY S.EMP_ID", {{"O", demoOrg}}).toInt64();
    // The demonstration data must hold at least one such employee, or the rest of the test is
    // meaningless.
    ASSERT_GT(emp, 0);
    // The department of his first assignment, whose list is sure to contain at least one of his
    // rows.
    const int64_t dep = Q("SELECT FIRST 1 DEP_ID FROM EMPSTAF WHERE EMP_ID = :E", {{"E", emp}}).toInt64();
    CardIndexData ci(*read, *write, demoOrg);
    ci.Open();
    ci.SelectDepartment(dep);
    const int before = ci.DSetEmpList.RecordCount();
    ASSERT_TRUE(ci.DSetEmpList.Locate({{"EMP_ID", emp}}));
    const int recNo = ci.DSetEmpList.RecNo();
    // The number of his rows in this department's list, which is exactly how many rows the list
    // should lose.
    const int rowsOfHis = Q("SELECT COUNT(*) FROM EMPSTAF WHERE EMP_ID = :E AND DEP_ID = :D", {{"E", emp}, {"D", dep}}).toInt();

    // The static question joins the three name parts with spaces inside quotes.
    EXPECT_EQ(CardIndexData::DeleteQuestion({"Иванов", "Иван", "Иванович"}),
              "Вы действительно хотите удалить работника - \"Иванов Иван Иванович\"");
    ci.DeleteCurrentEmployee();
    // Deletion reaches every table keyed by the employee, allowances and breaks included, not just
    // the employee row.
    for (const char *table : {"EMPLIST", "EMPSTAF", "EMPSPEC", "EMPSSTIMULATE"})
        EXPECT_EQ(Q(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMP_ID = :E").arg(table), {{"E", emp}}).toInt(), 0)
            << table;
    EXPECT_EQ(ci.DSetEmpList.RecordCount(), before - rowsOfHis);
    // The cursor keeps its record number, clamped to the new count. For example, the 5th of 5 rows
    // deleted leaves the cursor on record 4.
    EXPECT_EQ(ci.DSetEmpList.RecNo(), std::min(recNo, ci.DSetEmpList.RecordCount()));
    EXPECT_FALSE(ci.DSetEmpList.Locate({{"EMP_ID", emp}}));

    // An empty list: nothing happens.
    const Small s = MakeSmall();
    CardIndexData empty(*read, *write, s.org);
    empty.Open();
    empty.SelectDepartment(s.surgery);
    // Surgery of the small organisation has no employees, so the list is empty and deleting must
    // do nothing and not throw.
    EXPECT_NO_THROW(empty.DeleteCurrentEmployee());
}

TEST_F(CardIndexTest, TheSortChosenIsKeptInTheSettingsAndSurvivesRereading)
{
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    // With no file written yet, the stored sort reads back as 0.
    EXPECT_EQ(CardIndexData::ReadSortSetting(ini), 0);  // no file yet
    const Small s = MakeSmall();
    // Personnel numbers 10, 9, 8 and 7 are inserted in that order. Odd i gets 30000, so numbers 9
    // and 7 have 30000 and numbers 10 and 8 have 20000.
    for (int i = 0; i < 4; ++i)
        AddAssignment(AddEmployee(s.org, 10 - i, QStringLiteral("Фамилия%1").arg(i)), s.therapy, s.doctor,
                      i % 2 ? "30000" : "20000", 1);

    {
        CardIndexData ci(*read, *write, s.org);
        ci.Open();
        ci.SelectDepartment(s.therapy);
        // ColumnOf turns a field name into the grid column index that SortByColumn and the
        // settings use.
        ci.SortByColumn(CardIndexData::ColumnOf("EMP_TAB"));
        EXPECT_EQ(Column(ci.DSetEmpList, "EMP_TAB"), (QStringList{"7", "8", "9", "10"}));
        ci.SortByColumn(CardIndexData::ColumnOf("EMP_TAB"));  // a second click does not reverse
        EXPECT_EQ(Column(ci.DSetEmpList, "EMP_TAB"), (QStringList{"7", "8", "9", "10"}));
        ci.SortByColumn(CardIndexData::ColumnOf("EMPS_RATE"));
        CardIndexData::WriteSortSetting(ini, ci.SortColumn());
    }
    // The setting is the column index of EMPS_RATE, which is 10, in section BrowseEmpList, key
    // Sort.
    EXPECT_EQ(ini.ReadInteger("BrowseEmpList", "Sort", -1), 10);

    CardIndexData again(*read, *write, s.org);
    again.Open();
    // The sort is set before any department is selected, so every later read of the list uses it.
    again.SortByColumn(CardIndexData::ReadSortSetting(ini));
    EXPECT_EQ(again.SortField(), "EMPS_RATE");
    again.SelectDepartment(s.therapy);
    EXPECT_EQ(Column(again.DSetEmpList, "EMPS_RATE"), (QStringList{"20000.00", "20000.00", "30000.00", "30000.00"}));
    // Record 3 is chosen and Reread keeps both the record number and the rate order.
    again.DSetEmpList.SetRecNo(3);
    again.Reread();
    EXPECT_EQ(again.DSetEmpList.RecNo(), 3);
    EXPECT_EQ(Column(again.DSetEmpList, "EMPS_RATE").first(), "20000.00");

    // Neither a non-number nor an index outside the grid is accepted; both read back as the
    // default 0.
    ini.WriteString("BrowseEmpList", "Sort", "абв");
    EXPECT_EQ(CardIndexData::ReadSortSetting(ini), 0);
    ini.WriteInteger("BrowseEmpList", "Sort", 99);
    EXPECT_EQ(CardIndexData::ReadSortSetting(ini), 0);
}
