// Rounding, calendar arithmetic and the first free personnel number: pure functions.
#include "tariff/PersonnelNumber.h"
#include "tariff/RoundMoney.h"
#include "tariff/SeniorityDates.h"
#include <gtest/gtest.h>

namespace {
QDate D(int d, int m, int y) { return QDate(y, m, d); }
}

TEST(RoundMoney, WorkedValues)
{
    struct Case { double in; const char *out; } cases[] = {
        {2.345, "2.35"}, {2.344, "2.34"}, {2.3449992, "2.35"},   // the nudge reaches the half
        {1.005, "1.01"}, {0, "0.00"},
        {10.125, "10.13"}, {10.124, "10.12"}, {99.995, "100.00"},
        {1549.9995, "1550.00"}, {166.665, "166.67"}, {0.004, "0.00"}, {0.005, "0.01"},
        // negatives are cut toward zero at a kopeck: their fraction is never >= 0.5
        {-2.347, "-2.34"}, {-2.345, "-2.34"}, {-0.009, "0.00"},
    };
    for (const Case &c : cases) {
        const Money m = RoundMoney(c.in);
        EXPECT_EQ(m.ToString(4), QString(c.out) + "00") << c.in;
        EXPECT_EQ(m.Raw() % 100, 0) << "not a whole kopeck: " << c.in;
    }
}

TEST(RoundMoney, ToFixedPointIsNearestTenThousandthTiesToEven)
{
    struct Case { long double in; int64_t raw; } cases[] = {
        {1042.929L, 10429290}, {0.00005L, 0}, {0.00015L, 2}, {-0.00015L, -2},
        {666.665L, 6666650}, {30.0L, 300000}, {12.34564L, 123456}, {12.34566L, 123457},
    };
    for (const Case &c : cases) EXPECT_EQ(ToFixedPoint(c.in).Raw(), c.raw) << double(c.in);
}

TEST(SeniorityDates, YearsMonthsDays)
{
    struct Case { QDate a, b; YearsMonthsDaysResult r; } cases[] = {
        {D(31, 1, 2020), D(1, 3, 2020), {0, 1, 1}},     // days borrowed from January
        {D(15, 3, 2010), D(14, 3, 2020), {9, 11, 30}},
        {D(15, 3, 2010), D(15, 3, 2020), {10, 0, 0}},   // the anniversary itself
        {D(29, 2, 2016), D(28, 2, 2017), {0, 11, 28}},  // February of a leap year has 29 days
        {D(31, 12, 2019), D(30, 1, 2020), {0, 0, 30}},
        {D(14, 3, 2020), D(15, 3, 2010), {9, 11, 30}},  // order does not matter
        {D(5, 5, 2020), D(5, 5, 2020), {0, 0, 0}},
        {D(1, 3, 1900), D(28, 2, 1901), {0, 11, 27}},   // 1900 is no leap year
        {D(29, 2, 2000), D(28, 3, 2000), {0, 0, 28}},   // 2000 is one
    };
    for (const Case &c : cases)
        EXPECT_EQ(YearsMonthsDays(c.a, c.b), c.r) << c.a.toString().toStdString() << " - " << c.b.toString().toStdString();
}

TEST(SeniorityDates, BreakDaysCountsBothEnds)
{
    EXPECT_EQ(BreakDays(D(1, 3, 2015), D(31, 3, 2015)), 31);
    EXPECT_EQ(BreakDays(D(31, 3, 2015), D(1, 3, 2015)), 31);
    EXPECT_EQ(BreakDays(D(7, 7, 2021), D(7, 7, 2021)), 1);
    EXPECT_EQ(BreakDays(QDate(), D(7, 7, 2021)), 0);
    EXPECT_EQ(BreakDays(D(7, 7, 2021), QDate(10000, 1, 1)), 0);
    EXPECT_EQ(BreakDays(ZeroDate(), D(31, 12, 1899)), 2);
}

TEST(PersonnelNumber, FirstFreeNumber)
{
    struct Case { std::vector<int64_t> in; int64_t out; } cases[] = {
        {{1, 2, 3, 5}, 4}, {{3, 4, 7}, 5}, {{}, 1},
        {{1, 1, 2, 2, 4}, 3},    // duplicates do not hide a gap
        {{7, 5, 6, 5}, 8},       // unsorted input
        {{10}, 11},              // nothing below the smallest is proposed
    };
    for (const Case &c : cases) EXPECT_EQ(FirstFreeNumber(c.in), c.out);
}
