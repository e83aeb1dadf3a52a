/*
 * Turns text typed into an entry field into a Value for a column, or into a CheckFailure that
 * carries a Russian message and the column's name. ParseFieldInput picks its rule by column type
 * and leaves other types to MemTable::Convert, with ParseUserDate supplying the date forms.
 * SetFieldFromText finds the column in the data set's table, parses the text and writes to the
 * current row only when the value differs.
 */
#include "personnel/FieldInput.h"
#include "db/DateText.h"
#include "platform/Cp1251.h"
#include <cmath>
#include <limits>

namespace {
CheckFailure Refuse(const MemColumn &column, const QString &message)
{
    return CheckFailure{message, column.name};
}

// Removes outer whitespace and every ordinary and no-break space, so digit groups parse: "1 200
// 000" becomes "1200000".
QString Stripped(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    return t;
}
}

QDate ParseUserDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    // Two-digit years as the users write them on cards: 50..99 are the 1900s.
    for (const char *f : {"dd.MM.yy", "d.M.yy"}) {
        QDate d = QDate::fromString(t, QLatin1String(f));
        if (!d.isValid()) continue;
        // A two-digit year comes back as 1900..1999, and one below 1950 is moved on a century:
        // "05.03.47" gives 1947 and then 2047, while "05.03.63" stays 1963.
        if (d.year() < 1950) d = d.addYears(100);
        return d;
    }
    return {};
}

std::variant<Value, CheckFailure> ParseFieldInput(const MemColumn &column, const QString &text,
                                                  const QString &caption, FieldInputOptions options)
{
    // Blank input of any non-text type is NULL; a text column keeps its text as typed, even when
    // it is empty or only spaces.
    if (column.type != ColumnType::Text && text.trimmed().isEmpty()) return Value();
    switch (column.type) {
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Key: {
        bool ok = false;
        const qlonglong v = Stripped(text).toLongLong(&ok);
        if (!ok)
            return Refuse(column, QStringLiteral("В поле «%1» нужно ввести целое число, а не \"%2\"").arg(caption, text.trimmed()));
        // Only Integer is held to the 32-bit range; BigInt and Key take whatever toLongLong
        // accepts. For example, "3 000 000 000" is refused for Integer but kept for BigInt.
        if (column.type == ColumnType::Integer
            && (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()))
            return Refuse(column, QStringLiteral("Число в поле «%1» слишком велико").arg(caption));
        if (v < 0 && !options.allowNegative)
            return Refuse(column, QStringLiteral("Число в поле «%1» не может быть отрицательным").arg(caption));
        return Value(int64_t(v));
    }
    case ColumnType::Double: {
        bool ok = false;
        // A comma counts as the decimal point, so "1,5" gives 1.5; an infinite or NaN result gets
        // the same message as text that is no number.
        const double v = Stripped(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return Refuse(column, QStringLiteral("В поле «%1» нужно ввести число, а не \"%2\"").arg(caption, text.trimmed()));
        if (v < 0 && !options.allowNegative)
            return Refuse(column, QStringLiteral("Число в поле «%1» не может быть отрицательным").arg(caption));
        return Value(v);
    }
    case ColumnType::Money2:
    case ColumnType::Money4: {
        const std::optional<Money> m = Money::Parse(text);
        if (!m)
            return Refuse(column, QStringLiteral("В поле «%1» нужно ввести сумму, а не \"%2\"").arg(caption, text.trimmed()));
        // A sign check comes first, then an upper bound on the raw value. If Raw counts
        // ten-thousandths, as four places imply, the bound 1e15 is 100 000 000 000.
        if (m->Raw() < 0 && !options.allowNegative)
            return Refuse(column, QStringLiteral("Сумма в поле «%1» не может быть отрицательной").arg(caption));
        // NUMERIC(18,2) holds far more, but Money keeps four places in 64 bits.
        if (m->Raw() > int64_t(1e15))
            return Refuse(column, QStringLiteral("Сумма в поле «%1» слишком велика").arg(caption));
        return Value(*m);
    }
    case ColumnType::Date: {
        const QDate d = ParseUserDate(text);
        // LooksLikeDate separates a date-shaped text that names a day that does not exist, such as
        // "31.02.2020", from text that is no date at all, so each gets its own message.
        if (!d.isValid() && LooksLikeDate(text))
            return Refuse(column, QStringLiteral("В поле «%1» введена дата, которой не существует: %2")
                                      .arg(caption, text.trimmed()));
        if (!d.isValid())
            return Refuse(column, QStringLiteral("В поле «%1» нужно ввести дату в виде ДД.ММ.ГГГГ, а не \"%2\"")
                                      .arg(caption, text.trimmed()));
        return Value(d);
    }
    case ColumnType::Text: {
        // Length is counted in QString units of the untrimmed text; a size of zero or less sets no
        // limit.
        if (column.size > 0 && text.size() > column.size)
            return Refuse(column, QStringLiteral("Текст в поле «%1» не может быть длиннее %2 символов (введено %3)")
                                      .arg(caption).arg(column.size).arg(text.size()));
        // The database keeps code page 1251: a character outside it would be refused on save.
        const QByteArray encoded = EncodeCp1251(text);
        // Encoding to 1251 and back must give the same text; a character the code page lacks comes
        // back changed, and the text is refused.
        if (DecodeCp1251(encoded) != text)
            return Refuse(column, QStringLiteral("Поле «%1» содержит символы, которые нельзя сохранить в базе данных")
                                      .arg(caption));
        return Value(text);
    }
    case ColumnType::Bool: {
        const QString t = text.trimmed();
        if (t == QLatin1String("1")) return Value::FromBool(true);
        if (t == QLatin1String("0")) return Value::FromBool(false);
        return Refuse(column, QStringLiteral("В поле «%1» нужно выбрать да или нет").arg(caption));
    }
    default:
        break;
    }
    try {
        return MemTable::Convert(column, Value(text));
    } catch (const DbError &e) {
        return Refuse(column, e.text());
    }
}

std::optional<CheckFailure> SetFieldFromText(DataSet &set, const QString &column, const QString &text,
                                             const QString &caption, FieldInputOptions options)
{
    const int c = set.Table().RequireColumn(column);
    auto parsed = ParseFieldInput(set.Table().Column(c), text, caption, options);
    if (auto *failure = std::get_if<CheckFailure>(&parsed)) return *failure;
    const Value &v = std::get<Value>(parsed);
    // An unchanged value skips SetField, so leaving a field without edits does not touch the row.
    // The null test keeps a change between NULL and a value from being skipped even if Compare
    // ranks the two equal.
    if (Value::Compare(set.Field(c), v) == 0 && set.Field(c).isNull() == v.isNull()) return std::nullopt;
    set.SetField(c, v);
    return std::nullopt;
}
