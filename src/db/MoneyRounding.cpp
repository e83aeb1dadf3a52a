#include "db/MoneyRounding.h"
#include <cmath>

namespace {
Money ToKopeck(double x)
{
    const double y = x + 0.000001;
    const long double product = static_cast<long double>(y) * 100.0L;
    long double whole = std::trunc(product);
    const long double fraction = product - whole;
    if (fraction >= 0.5L) whole += 1.0L;
    return Money::FromRaw(static_cast<int64_t>(whole) * 100);
}

Money ToTenThousandth(long double x)
{
    const long double scaled = x * Money::Scale;
    long double lower = std::floor(scaled);
    const long double diff = scaled - lower;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0.0L)) lower += 1.0L;
    return Money::FromRaw(static_cast<int64_t>(lower));
}
}

Money RoundedMoney(long double x, MoneyRounding rounding)
{
    // the kopeck rule works on the double as the pay computation hands it over
    return rounding == MoneyRounding::Kopeck ? ToKopeck(static_cast<double>(x)) : ToTenThousandth(x);
}

Money TimesShare(Money amount, double share, MoneyRounding rounding)
{
    return RoundedMoney(amount.ToDouble() * share, rounding);
}

Money PercentOf(Money amount, double percent, MoneyRounding rounding)
{
    return RoundedMoney(amount.ToDouble() * percent / 100, rounding);
}
