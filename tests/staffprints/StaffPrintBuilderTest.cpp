// The staff schedule print rows of the hand-made organisation in each variant: departments in
// tree order, positions in the grid's order, branch totals below the branch's last position.
#include "db/Database.h"
#include "reports/staff/StaffPrintBuilder.h"
#include "schema/DatabaseSchema.h"
#include "staffprints/StaffFixture.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// sort names a grid column, and an empty one keeps the default order. descending reverses that
// order, and current picks the department whose own positions statItog sums.
StaffPrintData Build(StaffFixture &f, StaffVariant variant, const QString &sort = {}, bool descending = false,
                     int64_t current = 0)
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    StaffPrintParams p;
    p.organisationKey = f.org;
    p.variant = variant;
    p.positionSort = sort;
    p.positionSortDescending = descending;
    p.currentDepartment = current;
    return BuildStaffPrint(tr, p);
}

QString Num(const Value &v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2); }

// "FLAG|PROF_DEF|STF_VACANCY" per print row; total rows keep their leading blanks.
QStringList Rows(const MemTable &t)
{
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r)
        out << QStringLiteral("%1|%2|%3").arg(t.ValueAt(r, t.ColumnIndex("FLAG")).toInt64())
                   .arg(t.ValueAt(r, t.ColumnIndex("PROF_DEF")).toString(), Num(t.ValueAt(r, t.ColumnIndex("STF_VACANCY"))));
    return out;
}

// The indents of total lines: five blanks for a top-level department and ten for a sub-department.
const QString I1(5, ' '), I2(10, ' ');
} // namespace

TEST(StaffPrintBuilder, NormalVariantInTreeOrderWithBranchTotalsBelowTheirLastPosition)
{
    StaffFixture f;
    const StaffPrintData d = Build(f, StaffVariant::Normal);
    // FLAG 1 is a department header, 2 a position, and 3 a total or group line. Headers have no
    // rates, so Num prints a dash. The D1 total is 1 doctor + 2 nurses + 1 junior = 4; group 30 is
    // 3 and group 40 is 1.
    const QStringList expected = {
        "1|01 Терапевтическое отделение|-",
        "2|Врач-терапевт|1.00",
        "2|Медицинская сестра|2.00",
        "1|01.1 Палата|-",
        "2|Младшая медицинская сестра|1.00",
        // level 2: ten blanks; the sub-department's lines above its parent's
        "3|" + I2 + "Итого : 01.1 Палата|1.00",
        "3|" + I2 + "Средний медперсонал|1.00",
        "3|" + I1 + "Итого : 01 Терапевтическое отделение|4.00",
        "3|" + I1 + "Средний медперсонал|3.00",
        "3|" + I1 + "Врачи|1.00",
        // a department without positions: its header first, its totals after its sub-department's
        "1|02 Хирургическое отделение|-",
        "1|02.1 Операционный блок|-",
        "2|Врач-хирург|1.00",
        "2|Врач-хирург|0.50",
        "3|" + I2 + "Итого : 02.1 Операционный блок|1.50",
        "3|" + I2 + "Врачи|1.50",
        "3|" + I1 + "Итого : 02 Хирургическое отделение|1.50",
        "3|" + I1 + "Врачи|1.50",
        // 03 Архив has neither positions nor sub-departments: nothing
        "1|04 Поликлиника|-",
        "2|Уборщик служебных помещений|1.00",
        "3|" + I1 + "Итого : 04 Поликлиника|1.00",
        "3|" + I1 + "Рабочие|1.00",
    };
    EXPECT_EQ(Rows(*d.staffRep), expected);

    // position rows carry the position; headers and totals do not
    const MemTable &t = *d.staffRep;
    auto at = [&](int r, const char *c) { return t.ValueAt(r, t.ColumnIndex(c)); };
    EXPECT_EQ(at(2, "DEP_ID").toInt64(), f.d1);
    EXPECT_EQ(at(2, "PROF_COD").toInt64(), 300);
    EXPECT_FALSE(at(2, "STF_ID").isNull());
    // kopecks of the level salaries are kept
    EXPECT_EQ(at(2, "STF_RATE_BEGIN").toMoney(), *Money::Parse("12000.50"));
    // BEGIN3 holds the third level given, 13000.75. The second level, given as 0, does not shift
    // it.
    EXPECT_EQ(at(2, "STF_RATE_BEGIN3").toMoney(), *Money::Parse("13000.75"));
    EXPECT_EQ(at(1, "STF_RATE_END").toMoney(), *Money::Parse("24000.99"));
    EXPECT_EQ(at(2, "STF_RATE_AVERAGE").toMoney(), *Money::Parse("12500.63"));
    EXPECT_EQ(at(2, "STF_PERCENT_STAG").toDouble(), 10);
    // Rows 0, 5 and 7 are a header and two totals, and none of them carries a department or
    // position key.
    for (int r : {0, 5, 7})
        EXPECT_TRUE(at(r, "DEP_ID").isNull() && at(r, "STF_ID").isNull()) << r;
    // A total line has group code −1, and a group line has its group's own code, here 30.
    EXPECT_EQ(at(7, "PKG_KOD").toInt64(), -1);
    EXPECT_EQ(at(8, "PKG_KOD").toInt64(), 30);

    // the branch totals: by sequence number, then group code descending, the total line last
    QStringList itog;
    // Column 0 is a department sequence number that counts parents before children (1 is 01, 2 is
    // 01.1). Column 3 matches each department's tree level in this data. Sequence 5 is the
    // archive, with a 0.00 total that the print leaves out.
    for (int r = 0; r < d.itog->RecordCount(); ++r)
        itog << QStringLiteral("%1 %2 %3 %4").arg(d.itog->ValueAt(r, 0).toInt64()).arg(d.itog->ValueAt(r, 1).toInt64())
                    .arg(d.itog->ValueAt(r, 3).toInt64()).arg(Num(d.itog->ValueAt(r, 5)));
    EXPECT_EQ(itog, (QStringList{"1 40 1 1.00", "1 30 1 3.00", "1 -1 1 4.00", "2 30 2 1.00", "2 -1 2 1.00",
                                 "3 40 1 1.50", "3 -1 1 1.50", "4 40 2 1.50", "4 -1 2 1.50", "5 -1 1 0.00",
                                 "6 50 1 1.00", "6 -1 1 1.00"}));
    // Column 4 holds the total's caption without its indent.
    EXPECT_EQ(d.itog->ValueAt(2, 4).toString(), QStringLiteral("Итого : 01 Терапевтическое отделение"));

    // the organisation by group, the commission by its order, the heading
    QStringList groups;
    for (int r = 0; r < d.statVsego->RecordCount(); ++r)
        groups << d.statVsego->ValueAt(r, 1).toString() + " " + Num(d.statVsego->ValueAt(r, 2));
    // Organisation totals by group come from positions only: 30 = 2 nurses + 1 junior, 40 = 1
    // doctor + 1.5 surgeons, 50 = the D4 cleaner.
    EXPECT_EQ(groups, (QStringList{"Средний медперсонал 3.00", "Врачи 2.50", "Рабочие 1.00"}));
    ASSERT_EQ(d.commission->RecordCount(), 2);
    // Ordered by COM_KOD, so the chairman, inserted second, comes first. Column 3 is the name.
    EXPECT_EQ(d.commission->ValueAt(0, 3).toString(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("CORP_SHAPKASTAFF")).toString(), f.heading);
    // Only the full variant fills staffRepFull.
    EXPECT_EQ(d.staffRepFull->RecordCount(), 0);
    EXPECT_EQ(d.statementCount, 4);
}

TEST(StaffPrintBuilder, ShortVariantHasOnlyTheTotalLines)
{
    StaffFixture f;
    const StaffPrintData d = Build(f, StaffVariant::Short);
    QStringList totals;
    for (const QString &r : Rows(*d.staffRep))
        if (r.startsWith("3|")) totals << r;
    EXPECT_EQ(totals, (QStringList{"3|" + I2 + "Итого : 01.1 Палата|1.00", "3|" + I1 + "Итого : 01 Терапевтическое отделение|4.00",
                                   "3|" + I2 + "Итого : 02.1 Операционный блок|1.50",
                                   "3|" + I1 + "Итого : 02 Хирургическое отделение|1.50",
                                   "3|" + I1 + "Итого : 04 Поликлиника|1.00"}));
    // 5 headers + 6 positions + 5 totals = 16, so the short variant drops only the group lines.
    EXPECT_EQ(d.staffRep->RecordCount(), 16);
    // Every itog row is a total line with group code −1.
    for (int r = 0; r < d.itog->RecordCount(); ++r) EXPECT_EQ(d.itog->ValueAt(r, 1).toInt64(), -1);
    // the organisation's rates by group are printed in every variant
    EXPECT_EQ(d.statVsego->RecordCount(), 3);
}

TEST(StaffPrintBuilder, FullVariantCopiesTheRowsWithSalaryTextAndAllowances)
{
    StaffFixture f;
    const StaffPrintData d = Build(f, StaffVariant::Full);
    const MemTable &full = *d.staffRepFull;
    // staffRepFull mirrors staffRep row for row and adds the salary text.
    ASSERT_EQ(full.RecordCount(), d.staffRep->RecordCount());
    EXPECT_EQ(Rows(full), Rows(*d.staffRep));
    auto at = [&](int r, const char *c) { return full.ValueAt(r, full.ColumnIndex(c)); };
    // PROF_ID is null in the full copy even on position rows, while PROF_COD is kept.
    EXPECT_TRUE(at(1, "PROF_ID").isNull());
    EXPECT_EQ(at(1, "PROF_COD").toInt64(), 200);
    // the non-zero level salaries one per line, grouped, with their kopecks
    EXPECT_EQ(at(1, "STF_RATES_TEXT").toString(), QStringLiteral("20 000.00\n21 000.00\n22 000.00\n23 000.00\n24 000.99"));
    EXPECT_EQ(at(2, "STF_RATES_TEXT").toString(), QStringLiteral("12 000.50\n13 000.75"));
    // Header rows have no salary text.
    EXPECT_EQ(at(0, "STF_RATES_TEXT").toString(), QString());

    // allowances of the positions by allowance code
    const MemTable &a = *d.staffStimulate;
    // Only the junior nurse has allowances, ordered by code. The percent allowance comes back as
    // 110 and the sum as 130.
    ASSERT_EQ(a.RecordCount(), 2);
    auto al = [&](int r, const char *c) { return a.ValueAt(r, a.ColumnIndex(c)); };
    EXPECT_EQ(al(0, "STF_ID").toInt64(), f.junior1);
    EXPECT_EQ(al(0, "Stim_Cod").toInt64(), 110);
    EXPECT_EQ(al(0, "STIM_PERCENT").toDouble(), 12.5);
    EXPECT_EQ(al(1, "Stim_Cod").toInt64(), 130);
    EXPECT_EQ(al(1, "Stim_Name").toString(), QStringLiteral("За работу в ночное время"));
    // The sum is 1000 whole money units.
    EXPECT_EQ(al(1, "STIM_SUM").toMoney(), Money::FromUnits(1000));
    EXPECT_EQ(d.statementCount, 5);
}

TEST(StaffPrintBuilder, PositionsFollowTheGridOrderAndTheCurrentDepartmentsRates)
{
    StaffFixture f;
    // sorted by the number of rates, descending: the nurse (2) before the doctor (1)
    StaffPrintData d = Build(f, StaffVariant::Normal, "STF_VACANCY", true, f.d1);
    EXPECT_EQ(Rows(*d.staffRep).mid(1, 2), (QStringList{"2|Медицинская сестра|2.00", "2|Врач-терапевт|1.00"}));
    // by name: "Врач-терапевт" before "Медицинская сестра"; the department column keeps the key order
    d = Build(f, StaffVariant::Normal, "PROF_NAME");
    EXPECT_EQ(Rows(*d.staffRep).mid(1, 2), (QStringList{"2|Врач-терапевт|1.00", "2|Медицинская сестра|2.00"}));
    // Within one department, sorting by department name leaves the nurse before the doctor, as the
    // descending rate sort did.
    d = Build(f, StaffVariant::Normal, "DEP_NAME");
    EXPECT_EQ(Rows(*d.staffRep).mid(1, 2), (QStringList{"2|Медицинская сестра|2.00", "2|Врач-терапевт|1.00"}));

    // A current department with no sort given.
    d = Build(f, StaffVariant::Normal, {}, false, f.d1);
    ASSERT_EQ(d.statItog->RecordCount(), 2);  // D1's own positions: groups 30 and 40
    // Column 1 holds rates: 2 nurse rates for group 30, then 1 doctor rate for group 40.
    EXPECT_EQ(d.statItog->ValueAt(0, 1).toDouble(), 2);
    EXPECT_EQ(d.statItog->ValueAt(1, 1).toDouble(), 1);
}

TEST(StaffPrintBuilder, EmptyOrganisationAndUnknownOrganisation)
{
    StaffFixture f;
    int other = 0;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        other = CreateOrganisation(tr, "Пустая", "Пустая");
        tr.Commit();
    }
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    StaffPrintParams p;
    p.organisationKey = other;
    // Only organisationKey is set, and the other parameters keep their defaults.
    const StaffPrintData d = BuildStaffPrint(tr, p);
    EXPECT_EQ(d.staffRep->RecordCount(), 0);
    EXPECT_EQ(d.statVsego->RecordCount(), 0);
    // The new organisation still has its single corporate row.
    EXPECT_EQ(d.corporate->RecordCount(), 1);
    p.organisationKey = 999;
    EXPECT_THROW(BuildStaffPrint(tr, p), std::invalid_argument);
    // An empty variant name means normal, and the match ignores case.
    EXPECT_EQ(ParseStaffVariant(""), StaffVariant::Normal);
    EXPECT_EQ(ParseStaffVariant("FULL"), StaffVariant::Full);
    EXPECT_THROW(ParseStaffVariant("wide"), std::invalid_argument);
    EXPECT_EQ(StaffTemplateName(StaffVariant::Short), QStringLiteral("Staff_Short"));
}
