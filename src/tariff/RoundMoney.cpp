#include "tariff/RoundMoney.h"
#include <cmath>

Money RoundMoney(double x)
{
    const double y = x + 0.000001;
    const long double product = static_cast<long double>(y) * 100.0L;
    long double whole = std::trunc(product);
    const long double fraction = product - whole;
    if (fraction >= 0.5L) whole += 1.0L;
    return Money::FromRaw(static_cast<int64_t>(whole) * 100);
}

Money ToFixedPoint(long double x)
{
    const long double scaled = x * Money::Scale;
    long double lower = std::floor(scaled);
    const long double diff = scaled - lower;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0.0L)) lower += 1.0L;
    return Money::FromRaw(static_cast<int64_t>(lower));
}
