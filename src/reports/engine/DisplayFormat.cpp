/*
 * Turns values into printed text. FormatReportValue sends date patterns to Qt's date formatting.
 * Patterns made only of # 0 , . become text with a fixed number of decimals, grouped by spaces
 * through GroupNumberText when the pattern has a comma. Any other pattern gives the value's own
 * text. MoneyDisplayText applies the grouped path to a Money directly.
 */
#include "reports/engine/DisplayFormat.h"
#include <cmath>

namespace {

// Puts a space before each digit whose distance from the end is a multiple of three. For
// "1234567", n is 7, so spaces go before i=1 and i=4, giving "1 234 567".
QString GroupDigits(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// "-1234.50" -> "-1 234.50"
QString GroupNumberText(const QString &plain)
{
    // The sign is split off before grouping. Otherwise "-123" would count four characters and come
    // out as "- 123".
    bool neg = plain.startsWith('-');
    QString body = neg ? plain.mid(1) : plain;
    int point = int(body.indexOf('.'));
    QString whole = point < 0 ? body : body.left(point);
    QString rest = point < 0 ? QString() : body.mid(point);
    return (neg ? "-" : "") + GroupDigits(whole) + rest;
}

bool IsNumeric(const Value &v)
{
    using T = Value::Type;
    return v.type() == T::Integer || v.type() == T::Numeric || v.type() == T::Double || v.type() == T::Boolean;
}

// Decimal text of a number with `decimals` places, rounded half away from zero; exact for
// integers and stored amounts.
QString NumberText(const Value &v, int decimals)
{
    // Above four places the text comes from the double, so it may not be exact. Up to four places,
    // integers and stored amounts keep their exact digits.
    if (decimals > 4) return QString::number(v.toDouble(), 'f', decimals);
    // Integers are padded with zeros, not converted: 12 with two places gives "12.00".
    if (v.type() == Value::Type::Integer || v.type() == Value::Type::Boolean) {
        QString s = QString::number(v.toInt64());
        return decimals > 0 ? s + '.' + QString(decimals, '0') : s;
    }
    if (v.type() == Value::Type::Double) return Money::FromDouble(v.toDouble()).ToString(decimals);
    return v.toMoney().ToString(decimals);
}

} // namespace

QString MoneyDisplayText(Money amount, int decimals)
{
    return GroupNumberText(amount.ToString(decimals));
}

bool IsZeroValue(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Integer: return value.toInt64() == 0;
    case Value::Type::Numeric: return std::get<Numeric>(value.raw()).value == 0;
    case Value::Type::Double: return value.toDouble() == 0;
    case Value::Type::Boolean: return !value.toBool();
    // Text, dates, times and NULL never count as zero.
    default: return false;
    }
}

QString FormatReportValue(const Value &value, const QString &format)
{
    if (value.isNull()) return {};
    if (format.isEmpty()) return value.toString();
    QString f = format.trimmed();
    if (f.compare("money", Qt::CaseInsensitive) == 0) f = "#,##0.00";

    // Any of d, M, y, H or s marks a date pattern. The numeric check below allows none of them, so
    // the two paths never overlap. A date pattern on a non-date value prints the value's own text.
    const bool dateLike = f.contains('d') || f.contains('M') || f.contains('y') || f.contains('H') || f.contains('s');
    const auto t = value.type();
    if (dateLike) {
        if (t == Value::Type::Date) return value.toDate().toString(f);
        if (t == Value::Type::Timestamp) return value.toDateTime().toString(f);
        if (t == Value::Type::Time) return value.toTime().toString(f);
        return value.toString();
    }
    // a numeric pattern made of # 0 , .
    bool numericPattern = !f.isEmpty();
    for (QChar c : f)
        if (c != '#' && c != '0' && c != ',' && c != '.') { numericPattern = false; break; }
    if (!numericPattern) return value.toString();
    Value number = value;
    if (!IsNumeric(number)) {
        // text holding a number is printed in the same form; other text stays as it is
        auto m = Money::Parse(value.toString());
        if (!m) return value.toString();
        number = Value(*m);
    }
    int point = int(f.indexOf('.'));
    // The decimals are the characters after the point. "#,##0.00" has its point at index 5 of 8
    // characters, so 8 - 5 - 1 = 2.
    int decimals = point < 0 ? 0 : int(f.size()) - point - 1;
    QString text = NumberText(number, decimals);
    // Grouping depends only on whether a comma appears, not on where it stands.
    return f.contains(',') ? GroupNumberText(text) : text;
}
