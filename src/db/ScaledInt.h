#pragma once
// Powers of ten and the rounding division of scaled integers (money, exact numerics), written
// once for the files of the data layer that rescale.
#include <cstdint>

namespace ScaledInt {
inline int64_t Pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Integer division rounding half away from zero.
inline int64_t DivRound(int64_t a, int64_t b)
{
    int64_t q = a / b, r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) q += (a < 0 ? -1 : 1);
    return q;
}
}
