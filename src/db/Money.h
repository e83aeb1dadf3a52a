#pragma once
// Fixed-point amount: a signed 64-bit count of ten-thousandths (four decimal places).
// Stored amounts never pass through double; only intermediate products of the tariff
// computation do, and those come back through RoundMoney.
#include <QString>
#include <cstdint>
#include <compare>
#include <optional>

class Money {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money FromRaw(int64_t raw) { Money m; m.m_raw = raw; return m; }
    // A value with `scale` decimal places (e.g. 12345 with scale 2 = 123.45); more than four are truncated toward zero.
    static Money FromScaled(int64_t value, int scale);
    static constexpr Money FromUnits(int64_t units) { return FromRaw(units * Scale); }
    // Exact conversion of a double to the nearest ten-thousandth (half away from zero).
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

    constexpr Money operator+(Money o) const { return FromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return FromRaw(m_raw - o.m_raw); }
    constexpr Money operator-() const { return FromRaw(-m_raw); }
    Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    constexpr auto operator<=>(const Money &) const = default;
    constexpr bool IsZero() const { return m_raw == 0; }

private:
    int64_t m_raw = 0;
};
