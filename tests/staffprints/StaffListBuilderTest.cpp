// The occupancy and vacancy lists of the hand-made organisation on 15.01.2026.
#include "db/Database.h"
#include "reports/staff/StaffListBuilder.h"
#include "schema/DatabaseSchema.h"
#include "staffprints/StaffFixture.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Opens its own read transaction on each call. An invalid date falls back to the fixture's list
// date, so callers pass a date only to move it.
StaffListData Build(StaffFixture &f, StaffListKind kind, QDate date = {})
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    return BuildStaffList(tr, {f.org, date.isValid() ? date : f.date, kind});
}

// Null cells print as a dash and others with two decimals, so expected rows compare rates as text:
// 0.5 becomes "0.50".
QString Num(const Value &v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2); }

// Joins the named columns of each row with '|'. Only Double cells go through Num, so codes and
// names stay plain text, and an absent holder gives an empty field.
QStringList Rows(const MemTable &t, std::initializer_list<const char *> columns)
{
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        QStringList cells;
        for (const char *c : columns) {
            const Value v = t.ValueAt(r, t.ColumnIndex(c));
            cells << (v.type() == Value::Type::Double ? Num(v) : v.toString());
        }
        out << cells.join('|');
    }
    return out;
}
} // namespace

// Each post appears once per holder on the date, or once with empty holder fields when nobody
// holds it. STF_VACANCY repeats the post's approved rates on each of its rows.
TEST(StaffLists, EmployeesByDepartmentAndPositionWithEveryHolder)
{
    StaffFixture f;
    const StaffListData d = Build(f, StaffListKind::Employees);
    const QStringList expected = {
        // the doctor's holder was dismissed the day before, the other comes tomorrow: no holder
        "01 Терапевтическое отделение|200|Врач-терапевт|||1.00",
        // 1.0 and 0.5 of 2 rates; dismissed on the date itself still holds
        "01 Терапевтическое отделение|300|Медицинская сестра|Половинкина|0.50|2.00",
        "01 Терапевтическое отделение|300|Медицинская сестра|Сестрова|1.00|2.00",
        "01.1 Палата|310|Младшая медицинская сестра|||1.00",
        // two schedule rows of one profession in one department are one post: its holder once
        "02.1 Операционный блок|210|Врач-хирург|Хирургова|1.00|1.50",
        "04 Поликлиника|500|Уборщик служебных помещений|||1.00",
    };
    EXPECT_EQ(Rows(*d.list, {"DEP_DEF", "PROF_COD", "PROF_DEF_FULL", "EMP_FNAME", "EMPS_QUANTRATE", "STF_VACANCY"}), expected);
    const MemTable &t = *d.list;
    // Row 2 is the full-rate nurse holder, whose tab number in the fixture is 3.
    EXPECT_EQ(t.ValueAt(2, t.ColumnIndex("EMP_TAB")).toInt64(), 3);
    EXPECT_EQ(t.ValueAt(2, t.ColumnIndex("DEP_ID")).toInt64(), f.d1);
    EXPECT_EQ(t.ValueAt(2, t.ColumnIndex("PROF_ID")).toInt64(), f.nurse);
    EXPECT_FALSE(t.ValueAt(2, t.ColumnIndex("EMPS_ID")).isNull());
    // An unheld post has no assignment key.
    EXPECT_TRUE(t.ValueAt(0, t.ColumnIndex("EMPS_ID")).isNull());
    // The first two columns of the corporate table hold the list date and the organisation name.
    EXPECT_EQ(d.corporate->ValueAt(0, 0).toDate(), f.date);
    EXPECT_EQ(d.corporate->ValueAt(0, 1).toString(), f.orgName);
    // Pins statementCount for this kind: 5 here, and 4 for the list by profession.
    EXPECT_EQ(d.statementCount, 5);

    // a day later the admitted doctor holds the post and the dismissed half is gone
    const StaffListData next = Build(f, StaffListKind::Employees, f.date.addDays(1));
    // Only the first three rows are compared. The unheld junior nurse post keeps both its name and
    // its rate empty.
    EXPECT_EQ(Rows(*next.list, {"PROF_COD", "EMP_FNAME", "EMPS_QUANTRATE"}).mid(0, 3),
              (QStringList{"200|Завтрашняя|1.00", "300|Сестрова|1.00", "310||"}));
}

TEST(StaffLists, VacanciesByStaffOnePerDepartmentAndProfession)
{
    StaffFixture f;
    // There is one row per department and profession, and STF_FREE is approved minus held. For
    // example, the nurses give 2.00 − 1.50 = 0.50. D3 has no row because it has no positions.
    const StaffListData d = Build(f, StaffListKind::VacanciesByStaff);
    EXPECT_EQ(Rows(*d.list, {"DEP_DEF", "PROF_COD", "STF_VACANCY", "EMPS_QUANTRATE", "STF_FREE"}),
              (QStringList{"01 Терапевтическое отделение|200|1.00|0.00|1.00",
                           "01 Терапевтическое отделение|300|2.00|1.50|0.50",
                           "01.1 Палата|310|1.00|0.00|1.00",
                           "02.1 Операционный блок|210|1.50|1.00|0.50",
                           // the cleaners work in the archive, which has no positions: here wholly vacant
                           "04 Поликлиника|500|1.00|0.00|1.00"}));
    EXPECT_EQ(d.statementCount, 5);
}

TEST(StaffLists, VacanciesByProfessionMayBeNegative)
{
    StaffFixture f;
    // Summed over the organisation by profession only. The cleaners give 1.00 approved − 1.50 held
    // = −0.50, and the value is not clamped at zero.
    const StaffListData d = Build(f, StaffListKind::VacanciesByProfession);
    EXPECT_EQ(Rows(*d.list, {"PROF_COD", "PROF_DEF_FULL", "STF_VACANCY", "EMPS_QUANTRATE", "STF_FREE"}),
              (QStringList{"200|Врач-терапевт|1.00|0.00|1.00", "210|Врач-хирург|1.50|1.00|0.50",
                           "300|Медицинская сестра|2.00|1.50|0.50", "310|Младшая медицинская сестра|1.00|0.00|1.00",
                           // 1 rate approved, 1.5 held in another department
                           "500|Уборщик служебных помещений|1.00|1.50|-0.50"}));
    EXPECT_EQ(d.statementCount, 4);
}

TEST(StaffLists, EmptyOrganisationMissingOrganisationAndDate)
{
    StaffFixture f;
    int other = 0;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        // A second organisation with no departments. It is committed before the read transaction
        // opens, so the read sees it.
        other = CreateOrganisation(tr, "Пустая", "Пустая");
        tr.Commit();
    }
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    for (StaffListKind kind : {StaffListKind::Employees, StaffListKind::VacanciesByStaff, StaffListKind::VacanciesByProfession})
        EXPECT_EQ(BuildStaffList(tr, {other, f.date, kind}).list->RecordCount(), 0);
    // Both an unknown organisation key and an invalid QDate raise std::invalid_argument.
    EXPECT_THROW(BuildStaffList(tr, {999, f.date, StaffListKind::Employees}), std::invalid_argument);
    EXPECT_THROW(BuildStaffList(tr, {f.org, QDate(), StaffListKind::Employees}), std::invalid_argument);
}
