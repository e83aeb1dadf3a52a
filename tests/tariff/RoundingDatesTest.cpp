// Rounding, calendar arithmetic and the first free personnel number: pure functions.
#include "tariff/PersonnelNumber.h"
#include "tariff/RoundMoney.h"
#include "tariff/SeniorityDates.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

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

// The rules take a fast integer path inside the range of Money and the library's floor and trunc
// outside it: both must give what the rules say, written here with the library alone.
TEST(RoundMoney, FastPathAgreesWithTheRuleWrittenPlainly)
{
    auto kopeck = [](double x) {
        const long double product = static_cast<long double>(x + 0.000001) * 100.0L;
        long double whole = std::trunc(product);
        if (product - whole >= 0.5L) whole += 1.0L;
        return static_cast<int64_t>(whole) * 100;
    };
    auto tenThousandth = [](long double x) {
        const long double scaled = x * 10000;
        long double lower = std::floor(scaled);
        const long double diff = scaled - lower;
        if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0.0L)) lower += 1.0L;
        return static_cast<int64_t>(lower);
    };
    std::vector<long double> values = {0, -0.0L, 0.5L, -0.5L, 0.00005L, -0.00005L, 0.00015L, 0.00025L, -0.00025L,
                                       1.005L, -1.005L, 2.5e14L, -2.5e14L, 3.99999e14L, 4.00001e14L, -4.00001e14L,
                                       9.2e14L, -9.2e14L};
    // halves and near halves at both scales, and a spread of magnitudes with both signs
    uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const long double unit = static_cast<long double>(seed >> 11) / static_cast<long double>(1ULL << 53);
        const long double magnitude = std::pow(10.0L, static_cast<int>(seed % 13) - 4);
        const long double v = (seed & 1 ? -1 : 1) * unit * magnitude;
        values.push_back(v);
        values.push_back(std::round(v * 200) / 200);        // a half kopeck
        values.push_back(std::round(v * 20000) / 20000);    // a half ten-thousandth
        values.push_back(std::round(v * 100) / 100 - 0.000001L);
    }
    for (long double v : values) {
        EXPECT_EQ(RoundMoney(static_cast<double>(v)).Raw(), kopeck(static_cast<double>(v))) << double(v);
        EXPECT_EQ(ToFixedPoint(v).Raw(), tenThousandth(v)) << double(v);
    }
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
