#include "db/MoneyRounding.h"
#include <cmath>
#include <cstdint>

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

// Money holds ±(2^63 - 1) ten-thousandths; a figure beyond (or not a number) is an error rather
// than a wrapped amount. Long double holds these bounds exactly, and the conversion above is
// exact inside them.
constexpr long double RawLimit = 9223372036854775807.0L;
constexpr int64_t KopeckLimit = INT64_MAX / 100;

// A non-negative amount: half up to the kopeck after the nudge.
Money ToKopeckUnsigned(double x)
{
    const double y = x + 0.000001;
    const long double product = static_cast<long double>(y) * 100.0L;
    if (!(product < static_cast<long double>(KopeckLimit))) throw MoneyRangeError();
    int64_t whole = TowardZero(product);
    if (product - static_cast<long double>(whole) >= 0.5L) ++whole;
    if (whole > KopeckLimit) throw MoneyRangeError();
    return Money::FromRaw(whole * 100);
}

// A negative amount rounds as the mirror image of its positive: -10.125 gives -10.13 as 10.125
// gives 10.13 (the nudge pushed a negative toward zero, so every half went the wrong way).
Money ToKopeck(double x)
{
    if (x < 0) return -ToKopeckUnsigned(-x);
    if (!(x >= 0)) throw MoneyRangeError();  // NaN
    return ToKopeckUnsigned(x);
}

Money ToTenThousandth(long double x)
{
    const long double scaled = x * Money::Scale;
    // one short of the bound at either end, so that the steps below stay inside int64
    if (!(std::fabs(scaled) < RawLimit - 1)) throw MoneyRangeError();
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
