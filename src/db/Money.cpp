/*
 * Converts between the raw count of ten-thousandths and other forms: integers of a given decimal
 * scale, doubles and text. FromScaled and ToScaled shift by a power of ten relative to the fixed
 * four places, ToString prints from ToScaled, and Parse builds the whole and fractional parts
 * digit by digit before one FromRaw.
 */
#include "db/Money.h"
#include "db/ScaledInt.h"
#include <cmath>

namespace {
using ScaledInt::DivRound;
using ScaledInt::Pow10;
}

Money Money::FromScaled(int64_t value, int scale)
{
    // A coarser scale is widened exactly: 12345 at scale 2 becomes 12345 * 100 = 1234500 raw, that
    // is 123.45.
    if (scale <= 4) return FromRaw(value * Pow10(4 - scale));
    // Integer division drops the extra places toward zero: 1234567 at scale 6 gives 12345 raw.
    return FromRaw(value / Pow10(scale - 4));
}

Money Money::FromDouble(double v)
{
    return FromRaw(static_cast<int64_t>(std::llround(static_cast<long double>(v) * Scale)));
}

int64_t Money::ToScaled(int scale) const
{
    if (scale >= 4) return m_raw * Pow10(scale - 4);
    return DivRound(m_raw, Pow10(4 - scale));
}

QString Money::ToString(int decimals) const
{
    if (decimals > 4) decimals = 4;
    int64_t v = ToScaled(decimals);
    bool neg = v < 0;
    // The magnitude is taken in unsigned arithmetic so that INT64_MIN is never negated as a signed
    // value; v = -5 gives -(-4) + 1 = 5.
    uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
    uint64_t p = uint64_t(Pow10(decimals));
    QString s = QString::number(a / p);
    // The fraction is zero-padded: a = 105, p = 100 prints "1.05".
    if (decimals > 0) s += '.' + QString::number(a % p).rightJustified(decimals, '0');
    // The sign comes from v, not from the quotient, so -0.05 still prints "-0.05".
    return neg ? '-' + s : s;
}

std::optional<Money> Money::Parse(const QString &text)
{
    QString t = text.trimmed();
    t.remove(' ');
    t.remove(QChar(0x00A0));
    t.replace(',', '.');
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; ++i; }
    int64_t whole = 0, frac = 0;
    int fracDigits = 0, digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c == '.') { if (point) return std::nullopt; point = true; continue; }
        // isDigit also accepts non-ASCII digits; the upper bound keeps only 0 to 9.
        if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
        int d = c.unicode() - '0';
        ++digits;
        if (!point) {
            // Checked before the digit is appended, so that whole * Scale plus a four-digit
            // fraction stays inside int64_t.
            if (whole > (INT64_MAX / Scale - 9) / 10) return std::nullopt;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d; ++fracDigits;
        } else if (fracDigits == 4) {
            // a fifth digit rounds the fourth half away from zero
            if (d >= 5) frac += 1;
            // Digits after the fifth are ignored. "0.99995" gives frac 9999 + 1 = 10000, which
            // carries into the whole part at the sum below.
            ++fracDigits;
        }
    }
    // A sign or point alone, such as "-" or ".", has no digits.
    if (digits == 0) return std::nullopt;
    // "1.5" leaves frac 5, padded to 5000.
    while (fracDigits < 4) { frac *= 10; ++fracDigits; }
    int64_t raw = whole * Scale + frac;
    return FromRaw(neg ? -raw : raw);
}
