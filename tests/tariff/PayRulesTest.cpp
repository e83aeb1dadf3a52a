// The pay and staffing rules shared by the calculator, the editor and the report builders.
#include "tariff/PayRules.h"
#include "db/MoneyRounding.h"
#include "tariff/RoundMoney.h"
#include "tariff/Staffing.h"
#include <gtest/gtest.h>

namespace {
Money M(const char *s) { return *Money::Parse(QString::fromLatin1(s)); }
QDate D(int d, int m, int y) { return QDate(y, m, d); }
}

TEST(MoneyProducts, ShareAndPercentNameTheirRounding)
{
    struct Case { const char *amount; double factor; bool percent; const char *kopeck, *tenThousandth; } cases[] = {
        {"10000.00", 0.5, false, "5000.00", "5000.00"},
        {"12345.67", 0.5, false, "6172.84", "6172.835"},    // the half kopeck goes up by the kopeck rule
        {"9000.90", 0.3333, false, "3000.00", "3000.00"},    // 2999.99997
        {"1000.00", 12.5, true, "125.00", "125.00"},
        {"625.00", 12.5, true, "78.13", "78.125"},
        {"10333.33", 15, true, "1550.00", "1549.9995"},     // the nudge of the kopeck rule
        {"-100.00", 0.333, false, "-33.29", "-33.30"},      // a negative amount is cut toward zero at a kopeck
    };
    for (const Case &c : cases) {
        const Money a = M(c.amount);
        const Money k = c.percent ? PercentOf(a, c.factor, MoneyRounding::Kopeck) : TimesShare(a, c.factor, MoneyRounding::Kopeck);
        const Money t = c.percent ? PercentOf(a, c.factor, MoneyRounding::TenThousandth)
                                  : TimesShare(a, c.factor, MoneyRounding::TenThousandth);
        EXPECT_EQ(k, M(c.kopeck)) << c.amount << " " << c.factor;
        EXPECT_EQ(t, M(c.tenThousandth)) << c.amount << " " << c.factor;
        // the named rules are the ones RoundMoney and ToFixedPoint apply
        const double product = c.percent ? a.ToDouble() * c.factor / 100 : a.ToDouble() * c.factor;
        EXPECT_EQ(k, RoundMoney(product));
        EXPECT_EQ(t, ToFixedPoint(product));
    }
}

TEST(PayRules, PaidSeniorityIsTheLargerOrdinaryOnATie)
{
    EXPECT_EQ(PaidSeniority(M("100"), M("99.99")), M("100"));
    EXPECT_EQ(PaidSeniority(M("100"), M("100.01")), M("100.01"));
    EXPECT_FALSE(SpecialSeniorityPaid(M("100"), M("100")));
    EXPECT_TRUE(SpecialSeniorityPaid(M("0"), M("0.01")));
}

TEST(PayRules, MinimumWageTopUpOfTheShareNeverNegative)
{
    EXPECT_EQ(MinimumWageTopUp(0.3333, M("12130"), M("3000")), M("1042.929"));
    EXPECT_EQ(MinimumWageTopUp(1, M("12130"), M("12000")), M("130"));
    EXPECT_EQ(MinimumWageTopUp(1, M("12130"), M("15000")), Money());
    EXPECT_EQ(MinimumWageTopUp(1, Money(), M("1000")), Money());   // no minimum wage set
}

TEST(PayRules, TheThreeAllowanceAmountsDifferWhereTheWindowsDo)
{
    const Money ratePay = M("10333.33");
    // a percentage alone: the pay rounds it, the list and the editor do not
    EXPECT_EQ(AllowancePercentInPay(15, ratePay), M("1550"));
    EXPECT_DOUBLE_EQ(AllowanceAmountOnList(Money(), false, 15, ratePay, 1), 1549.9995);
    EXPECT_DOUBLE_EQ(*AllowanceAmountInEditor(Money(), false, 15, ratePay, 1), 1549.9995);
    // a row holding both: the list counts both, the editor only the sum
    EXPECT_DOUBLE_EQ(AllowanceAmountOnList(M("10"), true, 10, M("1000"), 0.5), 105);
    EXPECT_DOUBLE_EQ(*AllowanceAmountInEditor(M("10"), true, 10, M("1000"), 0.5), 5);
    // a prorated sum keeps its fractions of a kopeck; a plain one ignores the share
    EXPECT_DOUBLE_EQ(ProratedSum(M("333.33"), true, 0.5), 166.665);
    EXPECT_DOUBLE_EQ(ProratedSum(M("333.33"), false, 0.5), 333.33);
    EXPECT_FALSE(AllowanceAmountInEditor(Money(), true, 0, ratePay, 1));
}

TEST(Staffing, CurrentOnADateBothEndsInclusiveMissingEndsOpen)
{
    const QDate day = D(1, 6, 2020);
    struct Case { QDate admitted, dismissed; bool current; } cases[] = {
        {QDate(), QDate(), true},
        {day, QDate(), true},            // admitted that day
        {day.addDays(1), QDate(), false},
        {QDate(), day, true},            // dismissed that day: still current
        {QDate(), day.addDays(-1), false},
        {D(1, 1, 2020), D(31, 12, 2020), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsCurrentOn(c.admitted, c.dismissed, day), c.current)
            << c.admitted.toString().toStdString() << " " << c.dismissed.toString().toStdString();
    EXPECT_EQ(CurrentOnDateSql("S"),
              "(S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATA) AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATA)");
    EXPECT_EQ(CurrentOnDateSql(QString(), "D"), "(EMPS_DDISM IS NULL OR EMPS_DDISM >= :D) AND (EMPS_DADM IS NULL OR EMPS_DADM <= :D)");
}

TEST(Staffing, VacancyIsUnitsMinusSharesHeld)
{
    SharesHeld held;
    held.Add(1, 10, 0.5);
    held.Add(1, 10, 0.25);
    held.Add(2, 10, 1);
    EXPECT_DOUBLE_EQ(held.Of(1, 10), 0.75);
    EXPECT_EQ(held.Of(1, 11), 0);
    EXPECT_DOUBLE_EQ(*VacantShare(2, held.Of(1, 10)), 1.25);
    EXPECT_FALSE(VacantShare(1, held.Of(2, 10)));     // fully held
    EXPECT_FALSE(VacantShare(0.5, held.Of(1, 10)));   // over-held
    EXPECT_DOUBLE_EQ(*VacantShare(1, held.Of(3, 3)), 1);
}
