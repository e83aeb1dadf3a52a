#include "db/MoneyRounding.h"
#include <cmath>

namespace {
// The conversion of a long double to an integer, toward zero. Without SSE3 the compiler brackets
// every such conversion with two reloads of the FPU control word, each costlier than the
// arithmetic around it; the pay run converts every figure it computes. SSE3's truncating store
// does it in one instruction (every x86-64 processor of the last fifteen years has it).
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("sse3")))
#endif
int64_t TowardZero(long double x)
{
    return static_cast<int64_t>(x);
}

// Every amount Money holds is far inside this range, where the conversion above is exact.
constexpr long double IntegerRange = 4.0e18L;

Money ToKopeck(double x)
{
    const double y = x + 0.000001;
    const long double product = static_cast<long double>(y) * 100.0L;
    if (!(std::fabs(product) < IntegerRange)) {
        long double whole = std::trunc(product);
        if (product - whole >= 0.5L) whole += 1.0L;
        return Money::FromRaw(static_cast<int64_t>(whole) * 100);
    }
    int64_t whole = TowardZero(product);
    if (product - static_cast<long double>(whole) >= 0.5L) ++whole;
    return Money::FromRaw(whole * 100);
}

Money ToTenThousandth(long double x)
{
    const long double scaled = x * Money::Scale;
    if (!(std::fabs(scaled) < IntegerRange)) {
        long double lower = std::floor(scaled);
        const long double diff = scaled - lower;
        if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0.0L)) lower += 1.0L;
        return Money::FromRaw(static_cast<int64_t>(lower));
    }
    int64_t lower = TowardZero(scaled);
    if (static_cast<long double>(lower) > scaled) --lower;   // floor of a negative fraction
    const long double diff = scaled - static_cast<long double>(lower);
    if (diff > 0.5L || (diff == 0.5L && (lower & 1) != 0)) ++lower;
    return Money::FromRaw(lower);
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
