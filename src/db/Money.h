#pragma once
// Fixed-point amount: a signed 64-bit count of ten-thousandths (four decimal places).
// Stored amounts never pass through double; only intermediate products of the tariff
// computation do, and those come back through RoundMoney.
#include "db/UserError.h"
#include <QString>
#include <cstdint>
#include <compare>
#include <optional>

// An amount beyond what Money holds (about ±9.2·10^14): thrown by every operation that would
// otherwise wrap around and report a wrong figure as a right one. `field()` names the figure when
// the code that knows it has added it (WithField), empty otherwise.
class MoneyRangeError : public UserError {
public:
    explicit MoneyRangeError(const QString &field = QString());
    const QString &field() const { return m_field; }
    // The same error naming the figure; one named already keeps its name (the innermost is exact).
    MoneyRangeError WithField(const QString &field) const { return m_field.isEmpty() ? MoneyRangeError(field) : *this; }

private:
    QString m_field;
};

class Money {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money FromRaw(int64_t raw) { Money m; m.m_raw = raw; return m; }
    // A value with `scale` decimal places (e.g. 12345 with scale 2 = 123.45); more than four are truncated toward zero.
    static Money FromScaled(int64_t value, int scale);
    static Money FromUnits(int64_t units);
    // Exact conversion of a double to the nearest ten-thousandth (half away from zero); a value
    // out of range (or not a number) throws MoneyRangeError.
    static Money FromDouble(double v);
    // Parses "1234.5", "-0.05", "1 234,50" (blanks and one comma or point allowed). nullopt when not a number.
    static std::optional<Money> Parse(const QString &text);

    constexpr int64_t Raw() const { return m_raw; }
    // The value as a count of 10^-scale units, rounded half away from zero when scale < 4.
    int64_t ToScaled(int scale) const;
    double ToDouble() const { return double(m_raw) / Scale; }
    // "1234.50": point, no thousands separator, `decimals` places (rounded half away from zero).
    QString ToString(int decimals = 2) const;
    // Rounded half away from zero to two places (plain money rounding of a stored value).
    Money RoundedTo2() const { return FromScaled(ToScaled(2), 2); }

    // Sums and products check their range: a figure that does not fit throws MoneyRangeError.
    Money operator+(Money o) const { int64_t r; if (__builtin_add_overflow(m_raw, o.m_raw, &r)) Overflow(); return FromRaw(r); }
    Money operator-(Money o) const { int64_t r; if (__builtin_sub_overflow(m_raw, o.m_raw, &r)) Overflow(); return FromRaw(r); }
    Money operator-() const { if (m_raw == INT64_MIN) Overflow(); return FromRaw(-m_raw); }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // The amount times a whole number (twelve months of a year).
    Money Times(int64_t factor) const { int64_t r; if (__builtin_mul_overflow(m_raw, factor, &r)) Overflow(); return FromRaw(r); }
    constexpr auto operator<=>(const Money &) const = default;
    constexpr bool IsZero() const { return m_raw == 0; }

    [[noreturn]] static void Overflow();

private:
    int64_t m_raw = 0;
};
