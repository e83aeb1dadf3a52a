// Seniority, allowance totals, pay and the department branch computed from given rows
// (the batch source's own data structure, filled by hand instead of loaded).
#include "tariff/BatchTariffSource.h"
#include "tariff/RoundMoney.h"
#include "tariff/TariffCalculator.h"
#include <gtest/gtest.h>

namespace {
// Takes day, month, year in the order dates are written in the tests and passes them to QDate as
// year, month, day.
QDate D(int d, int m, int y) { return QDate(y, m, d); }
// Dereferences the parse result directly, so every literal handed to it must be a number that
// Money::Parse accepts.
Money M(const char *s) { return *Money::Parse(s); }

// The employee and profession keys shared by every row built below, plus the keys of the two
// seniority types a profession can point to.
constexpr int64_t Emp = 7, Prof = 30, OrdinaryType = 100, SpecialType = 200;

// Builds a seniority group of the given type: the row key, the inclusive year range from begin to
// end, and the percent paid for it.
TariffData::Group G(int64_t type, int64_t id, int begin, int end, double percent)
{
    return {type, SeniorityGroup{id, begin, end, percent, false}};
}

// Builds an allowance row for an owner key. Flag 1 rows add to the compensation totals and flag 2
// rows to the stimulation totals. A row may carry a sum (prorated by the share or not), a percent,
// or both.
TariffData::Allowance A(int64_t owner, int64_t key, int flag, const char *sum, bool prorate, double percent)
{
    return {owner, key, flag, AllowanceRow{M(sum), prorate, percent}};
}

// A profession with both seniority types: ordinary 10 % for 0-9 years, 20 % for 10-14,
// 30 % from 15; special 20 % from 0 years.
TariffData BaseData()
{
    TariffData d;
    d.professions.push_back({Prof, {OrdinaryType, SpecialType}});
    // The group keyed 3 is listed first, so a match cannot depend on the rows being stored in key
    // or range order.
    d.groups = {G(OrdinaryType, 3, 15, 99, 30), G(OrdinaryType, 1, 0, 9, 10), G(OrdinaryType, 2, 10, 14, 20),
                G(SpecialType, 4, 0, 99, 20)};
    return d;
}

// Owner key 500 on allowance rows matches this empsId, which is how the assignment-pay tests
// attach allowances.
AssignmentRow Assignment(const char *rate, double share)
{
    AssignmentRow a;
    a.empId = Emp;
    a.empsId = 500;
    a.profId = Prof;
    a.rate = M(rate);
    a.share = share;
    return a;
}
}

TEST(Seniority, BreaksAreClippedToTheSeniorityPeriod)
{
    // The start is 01.09.2010 and the report date 31.12.2019. A break counts only the days it
    // overlaps that period, both ends included. For example, 01.08–10.09.2010 clips to 10 days,
    // giving 11.09.2010. A missing begin is clipped from the start (3 days, giving 04.09.2010). A
    // missing end drops the break altogether.
    struct Case { const char *what; QDate begin, end; int kind; QDate adjusted; } cases[] = {
        {"inside", D(1, 3, 2015), D(31, 3, 2015), 1, D(2, 10, 2010)},
        {"begins before the start", D(1, 8, 2010), D(10, 9, 2010), 1, D(11, 9, 2010)},
        {"ends after the report date", D(21, 12, 2019), D(15, 2, 2020), 1, D(12, 9, 2010)},
        {"before the start", D(1, 1, 2009), D(31, 8, 2010), 1, D(1, 9, 2010)},
        {"after the report date", D(1, 1, 2020), D(1, 2, 2020), 1, D(1, 9, 2010)},
        {"other kind", D(1, 3, 2015), D(31, 3, 2015), 2, D(1, 9, 2010)},
        {"no end date", D(1, 3, 2015), QDate(), 1, D(1, 9, 2010)},
        {"no begin date", QDate(), D(3, 9, 2010), 1, D(4, 9, 2010)},
    };
    for (const Case &c : cases) {
        TariffData d = BaseData();
        d.breaks.push_back({Emp, c.kind, {c.begin, c.end}});
        BatchTariffSource src(std::move(d));
        TariffCalculator calc(&src);
        // Only breaks whose kind equals this argument shift the start. That is why the kind-2 case
        // leaves 01.09.2010 unchanged.
        EXPECT_EQ(calc.AdjustedSeniorityStart(Emp, 1, D(1, 9, 2010), D(31, 12, 2019)), c.adjusted) << c.what;
    }
}

TEST(Seniority, BreaksAddUpAndOnlyTheEmployeesCount)
{
    TariffData d = BaseData();
    d.breaks = {{Emp, 1, {D(1, 3, 2015), D(31, 3, 2015)}}, {Emp, 1, {D(1, 1, 2016), D(10, 1, 2016)}},
                {Emp + 1, 1, {D(1, 1, 2017), D(31, 12, 2017)}}};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    // Two breaks of kind 1 add up to 31 + 10 = 41 days, moving 01.09.2010 to 12.10.2010. The other
    // employee's year-long break is ignored.
    EXPECT_EQ(calc.AdjustedSeniorityStart(Emp, 1, D(1, 9, 2010), D(1, 1, 2020)), D(12, 10, 2010));
}

TEST(Seniority, PercentByWholeYears)
{
    TariffData d = BaseData();
    // This kind-1 break only matters when it falls between the start and the report date. In the
    // 2000–2010 cases it lies after the report date and is clipped away.
    d.breaks.push_back({Emp, 1, {D(1, 3, 2015), D(31, 3, 2015)}});
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    struct Case { QDate start, report; int kind; double percent; int begin, end; } cases[] = {
        {D(15, 3, 2010), D(15, 3, 2020), 2, 20, 0, 99},    // special type
        {D(15, 3, 2005), D(15, 3, 2020), 2, 20, 0, 99},
        {D(16, 3, 2000), D(15, 3, 2010), 1, 10, 0, 9},     // one day short of 10 years
        {D(15, 3, 2000), D(15, 3, 2010), 1, 20, 10, 14},   // the anniversary
        {D(1, 9, 2000), D(1, 11, 2015), 1, 30, 15, 99},   // 15 years after the 31 days of the break
        // The break of 31 days moves a start of 01.09.2010 to 02.10.2010: 9 years on 01.10.2020.
        {D(1, 9, 2010), D(1, 10, 2020), 1, 10, 0, 9},
        {D(1, 9, 2010), D(2, 10, 2020), 1, 20, 10, 14},
        {D(1, 1, 2030), D(1, 1, 2020), 1, 10, 0, 9},       // a start after the report date is 0 years
    };
    for (const Case &c : cases) {
        // Kind 1 looks up the profession's ordinary seniority type and kind 2 its special type.
        // The special groups give 20 % from 0 years, whatever the break.
        const TariffCalculator::SeniorityMatch m = calc.MatchSeniority(Emp, Prof, c.start, c.report, c.kind);
        EXPECT_DOUBLE_EQ(m.percent, c.percent)
            << c.start.toString().toStdString() << " " << c.report.toString().toStdString();
        ASSERT_TRUE(m.group);
        EXPECT_EQ(m.group->SeniorityGroupBegin, c.begin);
        EXPECT_EQ(m.group->SeniorityGroupEnd, c.end);
        // SeniorityPercent must report the same percent that MatchSeniority finds.
        EXPECT_DOUBLE_EQ(calc.SeniorityPercent(Emp, Prof, c.start, c.report, c.kind), c.percent);
    }
}

TEST(Seniority, OverlappingGroupsResolveByBeginThenKeyWhateverTheRowOrder)
{
    // Groups [0, 1] and [1, 3] both hold 1 year: the one beginning first wins; with the same
    // beginning, the older row (smaller key). Rows are given in reverse physical order.
    TariffData d;
    // A profession with no special type: only kind 1 lookups can match here.
    d.professions.push_back({Prof, {OrdinaryType, std::nullopt}});
    d.groups = {G(OrdinaryType, 9, 1, 3, 15), G(OrdinaryType, 8, 0, 1, 5), G(OrdinaryType, 7, 0, 5, 7)};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    // From 01.01.2018 to 01.06.2019 is 1 year. Groups [0, 1] (key 8) and [0, 5] (key 7) both begin
    // lower than [1, 3], and key 7 is the smaller, so it gives 7 %.
    const auto m = calc.MatchSeniority(Emp, Prof, D(1, 1, 2018), D(1, 6, 2019), 1);
    EXPECT_DOUBLE_EQ(m.percent, 7);
    ASSERT_TRUE(m.group);
    EXPECT_EQ(m.group->SeniorityGroupEnd, 5);
    EXPECT_DOUBLE_EQ(calc.SeniorityPercent(Emp, Prof, D(1, 1, 2012), D(1, 6, 2019), 1), 0);  // 7 years: none
}

TEST(Seniority, NoMatchGivesZeroAndNoGroup)
{
    TariffData d = BaseData();
    d.professions.push_back({Prof + 1, {std::nullopt, std::nullopt}});
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    // 01.01.2005 to 01.06.2019 is 14 whole years, which lands in the 10–14 group at 20 %.
    const auto matched = calc.MatchSeniority(Emp, Prof, D(1, 1, 2005), D(1, 6, 2019), 1);
    ASSERT_DOUBLE_EQ(matched.percent, 20);
    EXPECT_EQ(matched.group, (SeniorityGroupBounds{10, 14}));
    // Profession 999 has no row at all, and Prof + 1 has a row with both types empty. Both must
    // give 0 and no group.
    for (int64_t prof : {int64_t(999), Prof + 1}) {   // no profession; no type
        const auto none = calc.MatchSeniority(Emp, prof, D(1, 1, 2005), D(1, 6, 2019), 1);
        EXPECT_EQ(none.percent, 0);
        EXPECT_FALSE(none.group);
    }
}

TEST(Seniority, Text)
{
    TariffData d = BaseData();
    d.breaks.push_back({Emp, 2, {D(1, 3, 2015), D(31, 3, 2015)}});
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    // The break here is of kind 2, so it does not touch this kind-1 text. The text gives years,
    // months and days, each followed by its letter and a space.
    EXPECT_EQ(calc.SeniorityText(D(10, 3, 2008), Emp, 1, D(15, 6, 2020)), "12г 3м 5д ");
    // The 31-day break moves the start to 02.10.2010, so on 01.10.2020 ten full years are not yet
    // reached.
    EXPECT_EQ(calc.SeniorityText(D(1, 9, 2010), Emp, 2, D(1, 10, 2020)), "9г 11м 30д ");  // after the break
    // An invalid start, or a start on or after the report date, gives empty text. A start one day
    // earlier gives one day.
    EXPECT_EQ(calc.SeniorityText(QDate(), Emp, 1, D(15, 6, 2020)), "");
    EXPECT_EQ(calc.SeniorityText(D(15, 6, 2020), Emp, 1, D(15, 6, 2020)), "");
    EXPECT_EQ(calc.SeniorityText(D(16, 6, 2020), Emp, 1, D(15, 6, 2020)), "");
    EXPECT_EQ(calc.SeniorityText(D(14, 6, 2020), Emp, 1, D(15, 6, 2020)), "0г 0м 1д ");
}

TEST(AllowanceTotals, SumsProratedAndPercentagesRounded)
{
    TariffData d;
    d.assignmentAllowances = {
        A(1, 10, 1, "1000.00", true, 0), A(1, 11, 1, "1000.00", false, 0), A(1, 12, 2, "0", false, 15),
        A(2, 13, 1, "333.33", true, 0), A(2, 14, 1, "10", true, 10),   // a row holding both counts both
    };
    d.positionAllowances = {A(1, 20, 2, "333.33", true, 0), A(1, 21, 1, "0", false, 15)};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);

    const Money ratePay = M("10333.33");
    EXPECT_EQ(calc.CompensationTotal(1, 0.5, ratePay), M("1500"));   // 500 prorated + 1000 not prorated
    EXPECT_EQ(calc.StimulationTotal(1, 0.5, ratePay), M("1550"));    // RoundMoney(1549.9995)

    // Owner 2 has 333.33 prorated at 0.5, giving 166.665, plus a row holding both 10 prorated (5)
    // and 10 % of the rate pay. The percent part is rounded to 1033.33, while the prorated sums
    // are not.
    EXPECT_EQ(calc.CompensationTotal(2, 0.5, ratePay), M("1204.995"));   // 166.665 + 5 + 1033.33: the third decimal is kept
    // An owner with no rows totals to a default Money.
    EXPECT_EQ(calc.StimulationTotal(3, 0.5, ratePay), Money());

    // Position rows are kept apart from assignment rows: owner 1 here is key 21's 15 % and key
    // 20's prorated 333.33.
    EXPECT_EQ(calc.PositionCompensationTotal(1, 0.5, ratePay), M("1550"));
    EXPECT_EQ(calc.PositionStimulationTotal(1, 0.5, ratePay), M("166.665"));
}

TEST(AssignmentPay, RuralIncreaseAndSeniorityChoice)
{
    struct Case { const char *what; double ordinary, special; const char *ordinarySum, *specialSum, *total; } cases[] = {
        {"no seniority", 0, 0, "0.00", "0.00", "6250.00"},
        {"ordinary larger", 30, 20, "1875.00", "1250.00", "8125.00"},
        {"special larger", 20, 25, "1250.00", "1562.50", "7812.50"},
        {"equal", 20, 20, "1250.00", "1250.00", "7500.00"},
        {"percent taken to four decimals first", 12.34567, 0, "771.61", "0.00", "7021.61"},
    };
    for (const Case &c : cases) {
        TariffData d;
        d.professions.push_back({Prof, {OrdinaryType, SpecialType}});
        d.groups = {G(OrdinaryType, 1, 0, 99, c.ordinary), G(SpecialType, 2, 0, 99, c.special)};
        BatchTariffSource src(std::move(d));
        TariffCalculator calc(&src);
        // The first value is the rural increase percent; the empty Money means no minimum wage,
        // hence the zero top-up below.
        calc.SetSettings({25, Money()});
        AssignmentRow a = Assignment("10000.00", 0.5);
        a.ruralWork = a.ordinarySeniority = a.specialSeniority = true;
        // Rate 10000 plus the 25 % rural increase of 2500 gives 12500, times share 0.5 gives
        // RatePay 6250. Both seniority sums are percents of RatePay, but TotalPay adds only the
        // larger one, the ordinary on a tie. Take 6250 + 1875 = 8125. In the last case 12.34567
        // becomes 12.3457 %, and 6250 × 12.3457 % = 771.60625, which rounds to 771.61.
        const PayBreakdown p = calc.ComputeAssignmentPay(a, D(1, 1, 2000), D(1, 1, 2020), D(1, 1, 2005), true);
        EXPECT_EQ(p.RuralIncrease, M("2500")) << c.what;
        EXPECT_EQ(p.RatePay, M("6250")) << c.what;
        EXPECT_EQ(p.OrdinarySeniorityPercent, ToFixedPoint(c.ordinary)) << c.what;
        EXPECT_EQ(p.SpecialSeniorityPercent, ToFixedPoint(c.special)) << c.what;
        EXPECT_EQ(p.OrdinarySenioritySum, M(c.ordinarySum)) << c.what;
        EXPECT_EQ(p.SpecialSenioritySum, M(c.specialSum)) << c.what;
        EXPECT_EQ(p.TotalPay, M(c.total)) << c.what;
        EXPECT_EQ(p.MinimumWageTopUp, Money()) << c.what;
    }
}

TEST(AssignmentPay, SeniorityNeedsItsFlagAndAStartBeforeTheReportDate)
{
    TariffData d;
    d.professions.push_back({Prof, {OrdinaryType, SpecialType}});
    d.groups = {G(OrdinaryType, 1, 0, 99, 10), G(SpecialType, 2, 0, 99, 10)};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    AssignmentRow a = Assignment("1000.00", 1);
    a.ordinarySeniority = true;
    // Share 1 and rate 1000, so the 10 % group adds 100. The special start counts only when
    // specialSeniority is set on the post.
    struct Case { QDate ordinary, special; bool specialFlag; const char *total; } cases[] = {
        {D(1, 5, 2020), QDate(), false, "1000.00"},       // start on the report date: 0 %
        {D(30, 4, 2020), QDate(), false, "1100.00"},      // one day earlier: the 0-year group
        {QDate(), D(30, 4, 2020), false, "1000.00"},      // special not paid on this post
        {QDate(), D(30, 4, 2020), true, "1100.00"},
    };
    for (const Case &c : cases) {
        a.specialSeniority = c.specialFlag;
        // The last argument false leaves allowances out, so TotalPay is the rate plus any
        // seniority sum.
        EXPECT_EQ(calc.ComputeAssignmentPay(a, c.ordinary, D(1, 5, 2020), c.special, false).TotalPay, M(c.total));
    }
}

TEST(AssignmentPay, AllowancesOnlyWhenAskedAndOnTheRuralRate)
{
    TariffData d;
    d.assignmentAllowances = {A(500, 1, 1, "1000.00", true, 0), A(500, 2, 2, "0", false, 15),
                              A(500, 3, 2, "333.33", true, 0)};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    calc.SetSettings({25, Money()});
    // 8266.66 × 25 % = 2066.665, rounded to 2066.67. Percent allowances are then taken of RatePay
    // 5166.67, so 15 % is 775.0005, rounded to 775.00. Prorated sums use the share: 1000 × 0.5 and
    // 333.33 × 0.5.
    AssignmentRow a = Assignment("8266.66", 1);   // with 25 % rural: 10333.33 (rounded increase 2066.67)
    a.ruralWork = true;
    a.share = 0.5;
    const PayBreakdown p = calc.ComputeAssignmentPay(a, QDate(), D(1, 1, 2020), QDate(), true);
    EXPECT_EQ(p.RuralIncrease, M("2066.67"));
    EXPECT_EQ(p.RatePay, M("5166.67"));
    EXPECT_EQ(p.CompensationSum, M("500"));
    EXPECT_EQ(p.StimulationSum, M("941.665"));   // 775 + 166.665
    EXPECT_EQ(p.TotalPay, M("6608.34"));   // RoundMoney(5166.67 + 500 + 941.665) rounds the half kopeck up

    // With allowances off, both allowance sums stay default and TotalPay is RatePay alone.
    const PayBreakdown bare = calc.ComputeAssignmentPay(a, QDate(), D(1, 1, 2020), QDate(), false);
    EXPECT_EQ(bare.CompensationSum, Money());
    EXPECT_EQ(bare.StimulationSum, Money());
    EXPECT_EQ(bare.TotalPay, M("5166.67"));
}

TEST(AssignmentPay, MinimumWageTopUpToFourDecimalsNeverNegative)
{
    // No rows at all, so pay is only the rate times the share.
    BatchTariffSource src{TariffData{}};
    TariffCalculator calc(&src);
    struct Case { const char *rate; double share; const char *topUp; } cases[] = {
        {"9000.90", 0.3333, "1042.929"},   // RatePay and TotalPay 3000.00
        {"12130.00", 1, "0"},
        {"15000.00", 1, "0"},              // above the minimum: no negative top-up
        {"12000.00", 1, "130.00"},
    };
    for (const Case &c : cases) {
        // With rural 0 and a minimum wage of 12130, the top-up is 12130 × share minus TotalPay.
        // For share 0.3333 that is 4042.929 − 3000.00, kept at four decimals. It is zero whenever
        // pay reaches or passes the minimum.
        calc.SetSettings({0, M("12130.00")});
        EXPECT_EQ(calc.ComputeAssignmentPay(Assignment(c.rate, c.share), QDate(), D(1, 1, 2020), QDate(), true)
                      .MinimumWageTopUp,
                  M(c.topUp))
            << c.rate;
    }
    // Default settings hold no minimum wage, so the top-up falls back to zero.
    calc.SetSettings({});
    EXPECT_EQ(calc.ComputeAssignmentPay(Assignment("1000", 1), QDate(), D(1, 1, 2020), QDate(), true).MinimumWageTopUp,
              Money());   // no settings row: no top-up
}

TEST(PositionPay, KeepsFractionsOfAKopeckAndHasNoSpecialSeniorityNorTopUp)
{
    TariffData d;
    d.positionAllowances = {A(40, 1, 1, "333.33", true, 0), A(40, 2, 2, "0", false, 10)};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    calc.SetSettings({25, M("99999")});

    // Key 40 matches the allowance owner above. The flag turns on the rural increase, and 12.5 is
    // the seniority percent fixed on the position.
    PositionRow pos{40, M("1000.00"), true, 12.5};
    // 1000 plus 25 % gives 1250, times 0.5 gives 625. Allowances are 166.665 prorated and 10 % of
    // 625 = 62.5. Seniority is 12.5 % of 625 = 78.125, rounded to 78.13. These sum unrounded to
    // 932.295.
    const PayBreakdown p = calc.ComputePositionPay(pos, true, 0.5);
    EXPECT_EQ(p.RuralIncrease, M("250.00"));
    EXPECT_EQ(p.RatePay, M("625"));
    EXPECT_EQ(p.CompensationSum, M("166.665"));
    EXPECT_EQ(p.StimulationSum, M("62.5"));
    EXPECT_EQ(p.OrdinarySenioritySum, M("78.13"));   // RoundMoney(78.125)
    EXPECT_EQ(p.TotalPay, M("932.295"));             // no final rounding to kopecks
    EXPECT_EQ(p.OrdinarySeniorityPercent, M("12.5"));   // the percentage fixed on the position
    EXPECT_EQ(p.SpecialSeniorityPercent, Money());
    EXPECT_EQ(p.SpecialSenioritySum, Money());
    EXPECT_EQ(p.MinimumWageTopUp, Money());          // even far below the minimum wage

    // Without allowances only 625 + 78.13 remains.
    EXPECT_EQ(calc.ComputePositionPay(pos, false, 0.5).TotalPay, M("703.13"));
}

TEST(DepartmentBranch, BothModesOverAGivenTree)
{
    // 1 is the organisation; 3 "Аптека" sorts before 2 "Бухгалтерия"; 4 under 2, 5 and 6 under 3.
    TariffData d;
    // Each row is a key, its parent key (0 for the top) and a flag. The rows are deliberately out
    // of key order.
    d.departments = {{1, 0, false}, {3, 1, false}, {2, 1, false}, {4, 2, false}, {6, 3, false}, {5, 3, false}};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    // Mode 1 walks down level by level from the given keys; mode 2 walks up the parents. An
    // unknown key or an empty list yields empty text.
    struct Case { const char *keys; int mode; const char *result; } cases[] = {
        {"1", 1, "1,3,2,4,6,5"},   // children of a level by parent key, then name
        {"3", 1, "3,6,5"},
        {"4", 1, "4"},             // a leaf is alone
        {"4,5", 1, "4,5"},
        {"", 1, ""},
        {"4", 2, "4,2,1"},
        {"1", 2, "1"},             // the organisation is alone
        {"99", 2, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(calc.DepartmentBranch(QString(c.keys), c.mode), c.result) << c.keys;
    // Text that is not a comma-separated list of keys is rejected with std::invalid_argument
    // rather than used.
    EXPECT_THROW(calc.DepartmentBranch(QString("1) OR (1=1"), 1), std::invalid_argument);
}

TEST(DepartmentBranch, ALoopInTheDataEnds)
{
    TariffData d;
    // Each department is the other's parent. Both walks must stop once every key has been visited,
    // giving "1,2".
    d.departments = {{1, 2, false}, {2, 1, false}};
    BatchTariffSource src(std::move(d));
    TariffCalculator calc(&src);
    EXPECT_EQ(calc.DepartmentBranch(QString("1"), 1), "1,2");
    EXPECT_EQ(calc.DepartmentBranch(QString("1"), 2), "1,2");
}
