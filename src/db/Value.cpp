/*
 * Converts a Value's variant to each requested kind and orders two values for sorting. Each
 * converter switches on the stored alternative and falls back to the kind's empty value (0, empty
 * text, invalid date) for NULL and unconvertible types. Numeric goes through NumericToLd only when
 * a floating result is needed; money and text keep its scaled integer.
 */
#include "db/Value.h"
#include <cmath>

namespace {
// Divides by 10 once per scale step in long double: value 12345 with scale 2 gives 123.45.
long double NumericToLd(const Numeric &n)
{
    long double d = n.value;
    for (int i = 0; i < n.scale; ++i) d /= 10;
    return d;
}
}

int64_t Value::toInt64() const
{
    switch (type()) {
    case Type::Integer: return std::get<int64_t>(m_v);
    // llround rounds halves away from zero: 2.5 gives 3, and -2.5 gives -3.
    case Type::Double: return static_cast<int64_t>(std::llround(std::get<double>(m_v)));
    case Type::Numeric: return static_cast<int64_t>(std::llround(NumericToLd(std::get<Numeric>(m_v))));
    // Text that is not a whole number, "12.5" included, gives 0.
    case Type::Text: return std::get<QString>(m_v).trimmed().toLongLong();
    case Type::Boolean: return std::get<bool>(m_v) ? 1 : 0;
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Integer: return double(std::get<int64_t>(m_v));
    case Type::Double: return std::get<double>(m_v);
    case Type::Numeric: return double(NumericToLd(std::get<Numeric>(m_v)));
    case Type::Text: return std::get<QString>(m_v).trimmed().toDouble();
    case Type::Boolean: return std::get<bool>(m_v) ? 1 : 0;
    default: return 0;
    }
}

Money Value::toMoney() const
{
    switch (type()) {
    case Type::Integer: return Money::FromUnits(std::get<int64_t>(m_v));
    case Type::Double: return Money::FromDouble(std::get<double>(m_v));
    // The scaled integer goes to Money without passing through double.
    case Type::Numeric: { auto n = std::get<Numeric>(m_v); return Money::FromScaled(n.value, n.scale); }
    // Unparsable text gives the empty Money; Boolean, dates and NULL fall to the default and give
    // it too.
    case Type::Text: return Money::Parse(std::get<QString>(m_v)).value_or(Money());
    default: return Money();
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(std::get<int64_t>(m_v));
    case Type::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Numeric: {
        auto n = std::get<Numeric>(m_v);
        if (n.scale == 0) return QString::number(n.value);
        bool neg = n.value < 0;
        // Digits are left-padded to scale+1 so there is always a digit before the point: value -5
        // with scale 2 gives "005", split into "0" and "05", then "-0.05".
        QString digits = QString::number(neg ? -n.value : n.value).rightJustified(n.scale + 1, '0');
        QString s = digits.left(digits.size() - n.scale) + '.' + digits.right(n.scale);
        return neg ? '-' + s : s;
    }
    case Type::Text: return std::get<QString>(m_v);
    case Type::Date: return std::get<QDate>(m_v).toString("dd.MM.yyyy");
    case Type::Time: return std::get<QTime>(m_v).toString("HH:mm:ss");
    case Type::Timestamp: return std::get<QDateTime>(m_v).toString("dd.MM.yyyy HH:mm:ss");
    case Type::Blob: return QString::fromUtf8(std::get<QByteArray>(m_v));
    case Type::Boolean: return std::get<bool>(m_v) ? "1" : "0";
    }
    return {};
}

QDate Value::toDate() const
{
    if (type() == Type::Date) return std::get<QDate>(m_v);
    if (type() == Type::Timestamp) return std::get<QDateTime>(m_v).date();
    if (type() == Type::Text) {
        QString s = std::get<QString>(m_v).trimmed();
        QDate d = QDate::fromString(s, "dd.MM.yyyy");
        // Tries the display form dd.MM.yyyy first, then ISO yyyy-MM-dd; text in neither form gives
        // an invalid date.
        return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
    }
    return {};
}

QTime Value::toTime() const
{
    if (type() == Type::Time) return std::get<QTime>(m_v);
    if (type() == Type::Timestamp) return std::get<QDateTime>(m_v).time();
    return {};
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::Timestamp) return std::get<QDateTime>(m_v);
    // A Date becomes a timestamp at midnight, which is how Compare orders a Date against a
    // Timestamp.
    if (type() == Type::Date) return QDateTime(std::get<QDate>(m_v), QTime(0, 0));
    return {};
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Blob) return std::get<QByteArray>(m_v);
    // Non-blob values are their display text in UTF-8; NULL gives an empty array.
    return toString().toUtf8();
}

int Value::Compare(const Value &a, const Value &b)
{
    // NULLs sort first: two NULLs give 0, only a NULL gives -1, and only b NULL gives 1.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    auto numeric = [](Type t) { return t == Type::Integer || t == Type::Double || t == Type::Numeric || t == Type::Boolean; };
    if (numeric(a.type()) && numeric(b.type())) {
        if (a.type() == Type::Numeric && b.type() == Type::Numeric) {
            // exact for equal scales (the usual case: one column)
            auto x = std::get<Numeric>(a.m_v), y = std::get<Numeric>(b.m_v);
            if (x.scale == y.scale) return x.value < y.value ? -1 : x.value > y.value;
        }
        if (a.type() == Type::Integer && b.type() == Type::Integer) {
            auto x = std::get<int64_t>(a.m_v), y = std::get<int64_t>(b.m_v);
            return x < y ? -1 : x > y;
        }
        // Mixed numeric kinds, and Numerics of different scales, compare as long double; Boolean
        // takes part as 1 or 0.
        long double x = a.type() == Type::Numeric ? NumericToLd(std::get<Numeric>(a.m_v)) : (long double)a.toDouble();
        long double y = b.type() == Type::Numeric ? NumericToLd(std::get<Numeric>(b.m_v)) : (long double)b.toDouble();
        return x < y ? -1 : x > y;
    }
    if (a.type() == Type::Date && b.type() == Type::Date) {
        auto x = std::get<QDate>(a.m_v), y = std::get<QDate>(b.m_v);
        return x < y ? -1 : x > y;
    }
    // Any Date or Timestamp not paired with another Date is compared through toDateTime, so a Date
    // equals a Timestamp at midnight of that day.
    if (a.type() == Type::Timestamp || b.type() == Type::Timestamp || a.type() == Type::Date || b.type() == Type::Date) {
        auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y;
    }
    if (a.type() == Type::Time && b.type() == Type::Time) {
        auto x = std::get<QTime>(a.m_v), y = std::get<QTime>(b.m_v);
        return x < y ? -1 : x > y;
    }
    // Everything else compares by toString text, case-sensitive, so Text against a number compares
    // the number's display digits.
    return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive) < 0 ? -1
         : QString::compare(a.toString(), b.toString(), Qt::CaseSensitive) > 0;
}
