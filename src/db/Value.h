#pragma once
// A typed database value with NULL. Exact numerics keep their scale (money is NUMERIC(18,2)
// on disk and is read as a scaled integer, never through double).
#include "db/Money.h"
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

struct Numeric {
    int64_t value = 0; // count of 10^-scale units
    int scale = 0;     // number of decimal places (0..18)
    bool operator==(const Numeric &) const = default;
};

class Value {
public:
    enum class Type { Null, Integer, Double, Numeric, Text, Date, Time, Timestamp, Blob, Boolean };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : m_v(int64_t(v)) {}
    Value(int64_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(Numeric v) : m_v(v) {}
    Value(Money v) : m_v(Numeric{v.Raw(), 4}) {}
    Value(const QString &v) : m_v(v) {}
    Value(const char *v) : m_v(QString::fromUtf8(v)) {}
    Value(const QDate &v) { if (v.isValid()) m_v = v; }
    Value(const QTime &v) { if (v.isValid()) m_v = v; }
    Value(const QDateTime &v) { if (v.isValid()) m_v = v; }
    Value(const QByteArray &v) : m_v(v) {}
    static Value FromBool(bool b) { Value r; r.m_v = b; return r; }

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }

    // Conversions; a NULL gives the zero value of the kind (0, 0.0, "", invalid date).
    int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble() const;
    Money toMoney() const;
    bool toBool() const { return toInt64() != 0; }  // flags: NULL and 0 read as no
    QString toString() const;                        // display form: numbers with ".", dates dd.MM.yyyy
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const Value &o) const { return m_v == o.m_v; }
    // Order used by sorts: NULL first, numbers compared as numbers, text case-sensitive by code point.
    static int Compare(const Value &a, const Value &b);

    const auto &raw() const { return m_v; }

private:
    std::variant<std::monostate, int64_t, double, Numeric, QString, QDate, QTime, QDateTime, QByteArray, bool> m_v;
};
