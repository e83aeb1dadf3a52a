/*
 * Pay rules shared by the calculator and its callers; each works only on its arguments.
 */
#include "tariff/PayRules.h"
#include "db/MoneyRounding.h"
#include "tariff/RoundMoney.h"

bool SpecialSeniorityPaid(Money ordinarySum, Money specialSum)
{
    return specialSum > ordinarySum;
}

Money PaidSeniority(Money ordinarySum, Money specialSum)
{
    return SpecialSeniorityPaid(ordinarySum, specialSum) ? specialSum : ordinarySum;
}

Money MinimumWageTopUp(double share, Money minimumWage, Money totalPay)
{
    // Takes the share of the minimum wage minus the total in extended precision and converts it to
    // the ten-thousandth; a negative result becomes zero. Share 0.5 of 20000 is 10000, so a total
    // of 9000.5 gives 999.5 and a total of 12000 gives 0.
    const long double minimum = static_cast<long double>(share) * minimumWage.Raw() / Money::Scale;
    const Money topUp = ToFixedPoint(minimum - static_cast<long double>(totalPay.Raw()) / Money::Scale);
    return topUp.Raw() < 0 ? Money() : topUp;
}

double ProratedSum(Money sum, bool prorate, double share)
{
    const double s = sum.ToDouble();
    return prorate ? s * share : s;
}

Money AllowancePercentInPay(double percent, Money ratePay)
{
    return PercentOf(ratePay, percent, MoneyRounding::Kopeck);
}

double AllowanceAmountOnList(Money sum, bool prorate, double percent, Money ratePay, double share)
{
    return percent * ratePay.ToDouble() / 100 + ProratedSum(sum, prorate, share);
}

std::optional<double> AllowanceAmountInEditor(Money sum, bool prorate, double percent, Money ratePay, double share)
{
    // A non-zero sum wins, and the percentage is then ignored.
    if (!sum.IsZero()) return ProratedSum(sum, prorate, share);
    if (percent != 0) return ratePay.ToDouble() * percent / 100;
    return std::nullopt;
}
