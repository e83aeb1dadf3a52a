/*
 * Keeps an in-memory table of typed columns with a cursor, sorting, a filter, locate, bookmarks
 * and change notifications. Values come in through Convert, which turns any Value into the
 * column's type or throws DbError. They are stored column by column in per-type vectors indexed by
 * slot, a row's index in order of creation, which is not reused until Close. m_live marks the
 * slots not deleted, m_order lists every slot in sort order, and m_visible holds the live slots
 * passing the filter in that order, with m_pos as the current index into it. Sort, filter and
 * undelete rebuild m_visible from m_order, single-row changes patch it in place, and listeners
 * hear of each change unless notifications are held back.
 */
#include "db/MemTable.h"
#include "db/Database.h"
#include "db/ScaledInt.h"
#include <ibase.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Conversion failure with SQLSTATE 22018 (invalid character value for cast); `what` is the UTF-8
// text naming the expected kind of value.
[[noreturn]] void NotA(const MemColumn &c, const Value &v, const char *what)
{
    throw DbError(QStringLiteral("Поле %1: значение \"%2\" не является %3")
                      .arg(c.name, v.toString(), QString::fromUtf8(what)),
                  QStringLiteral("22018"));
}

// Conversion failure with SQLSTATE 22003 (numeric value out of range).
[[noreturn]] void OutOfRange(const MemColumn &c, const Value &v)
{
    throw DbError(QStringLiteral("Поле %1: значение %2 вне допустимого диапазона").arg(c.name, v.toString()),
                  QStringLiteral("22003"));
}

using ScaledInt::DivRound;
using ScaledInt::Pow10;

// Reads any Value as a 64-bit integer for the integer-like column types; text must hold a whole
// decimal integer after trimming, so "12.5" is refused rather than rounded.
int64_t IntegerFrom(const MemColumn &c, const Value &v)
{
    const auto &raw = v.raw();
    switch (v.type()) {
    case Value::Type::Integer: return std::get<int64_t>(raw);
    case Value::Type::Boolean: return std::get<bool>(raw) ? 1 : 0;
    case Value::Type::Double: {
        double d = std::round(std::get<double>(raw));  // half away from zero, as the server does
        // The bound stays just below the int64 limit (about 9.22e18), so the cast below cannot
        // overflow.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) OutOfRange(c, v);
        return static_cast<int64_t>(d);
    }
    case Value::Type::Numeric: {
        auto n = std::get<Numeric>(raw);
        // A positive scale means the value carries that many decimal places: 12345 with scale 2
        // (123.45) goes through DivRound(12345, 100).
        return n.scale <= 0 ? n.value : DivRound(n.value, Pow10(n.scale));
    }
    case Value::Type::Text: {
        bool ok = false;
        qlonglong x = std::get<QString>(raw).trimmed().toLongLong(&ok);
        if (!ok) NotA(c, v, "целым числом");
        return x;
    }
    default: NotA(c, v, "целым числом");
    }
}

// Ten-thousandths, rounded half away from zero to `places` (2 or 4).
Money MoneyFrom(const MemColumn &c, const Value &v, int places)
{
    // The result is kept in ten-thousandths: the integer 7 becomes 7 × Money::Scale, and each
    // overflow of int64 is reported as out of range rather than wrapping.
    const auto &raw = v.raw();
    int64_t r = 0;
    switch (v.type()) {
    case Value::Type::Integer:
    case Value::Type::Boolean:
        if (__builtin_mul_overflow(v.toInt64(), Money::Scale, &r)) OutOfRange(c, v);
        break;
    case Value::Type::Double: {
        double d = std::get<double>(raw);
        // 9.2e14 ten-thousand times over stays below the int64 limit, so FromDouble gets no value
        // it cannot hold.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e14) OutOfRange(c, v);
        r = Money::FromDouble(d).Raw();
        break;
    }
    case Value::Type::Numeric: {
        auto n = std::get<Numeric>(raw);
        if (n.scale <= 4) {
            // Scale up to four places: 12345 with scale 2 becomes 12345 × 100 = 1234500, that is
            // 123.4500.
            if (__builtin_mul_overflow(n.value, Pow10(4 - n.scale), &r)) OutOfRange(c, v);
        } else {
            // More than four places are rounded away by DivRound: scale 6 divides by 100.
            r = DivRound(n.value, Pow10(n.scale - 4));
        }
        break;
    }
    case Value::Type::Text: {
        auto m = Money::Parse(std::get<QString>(raw));
        if (!m) NotA(c, v, "числом");
        r = m->Raw();
        break;
    }
    default: NotA(c, v, "числом");
    }
    Money m = Money::FromRaw(r);
    // Money2 columns store the value already rounded to two places, though still in
    // ten-thousandths.
    return places == 2 ? m.RoundedTo2() : m;
}

// Text as a boolean: any integer (non-zero is true) or "true"/"false" in any case; anything else
// gives no value, which Convert reports as an error.
std::optional<bool> BoolText(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    qlonglong x = t.toLongLong(&ok);
    if (ok) return x != 0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

// Sort weight of one UTF-16 unit for CompareTextRu. Weights are doubled so that ё can sit in the
// odd slot right after е: е (0x435) weighs 0x86A, ё 0x86B, ж (0x436) 0x86C. Capitals weigh as
// their lower-case letters, and all ASCII weighs less than any Cyrillic letter.
inline uint32_t TextWeight(char16_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z' ? c + 32 : c) * 2u;
    if (c >= 0x410 && c <= 0x42F) c += 0x20;  // А..Я -> а..я
    else if (c == 0x401) c = 0x451;           // Ё -> ё
    if (c == 0x451) return 0x435 * 2u + 1;     // ё right after е
    if (c >= 0x430 && c <= 0x44F) return c * 2u;
    return uint32_t(QChar::toLower(char32_t(c))) * 2u;
}

// Comparisons the filter language knows; IsNull and IsNotNull take no literal.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, IsNull, IsNotNull };

// One parsed comparison: column index, the column's type for CompareCells, and the literal already
// converted to that type.
struct Condition {
    int column;
    ColumnType type;
    Op op;
    Value literal;
};

// Evaluates one condition on one field value. NULL is treated as an ordinary value, not as
// unknown: "= NULL" means IS NULL, "<> NULL" means IS NOT NULL, and an ordering against NULL is
// false.
bool Holds(const Condition &c, const Value &f)
{
    switch (c.op) {
    case Op::IsNull: return f.isNull();
    case Op::IsNotNull: return !f.isNull();
    default: break;
    }
    if (c.literal.isNull()) return c.op == Op::Eq ? f.isNull() : c.op == Op::Ne ? !f.isNull() : false;
    // A NULL field against a non-null literal satisfies only "<>".
    if (f.isNull()) return c.op == Op::Ne;
    int r = CompareCells(c.type, f, c.literal);
    switch (c.op) {
    case Op::Eq: return r == 0;
    case Op::Ne: return r != 0;
    case Op::Lt: return r < 0;
    case Op::Gt: return r > 0;
    case Op::Le: return r <= 0;
    case Op::Ge: return r >= 0;
    default: return false;
    }
}

// The small condition language of SetFilter.
class FilterParser {
public:
    // Grammar: condition (AND condition)*, where a condition is a column name followed by IS [NOT]
    // NULL or by a comparison sign and a literal. Any syntax error or unknown column throws
    // DbError quoting the whole text; an empty text fails at the first name.
    FilterParser(const MemTable &t, const QString &text) : m_t(t), m_s(text) {}

    std::vector<Condition> Parse()
    {
        std::vector<Condition> out;
        for (;;) {
            QString name = Ident();
            // Column names are matched through MemTable::ColumnIndex, so case does not matter.
            if (name.isEmpty()) Fail(QStringLiteral("ожидалось имя поля"));
            int col = m_t.ColumnIndex(name);
            if (col < 0) Fail(QStringLiteral("нет поля %1").arg(name));
            Condition c{col, m_t.Column(col).type, Op::Eq, {}};
            Skip();
            // Keyword reads a whole identifier, so a column named like "ISX" is not taken for IS.
            if (Keyword("IS")) {
                c.op = Keyword("NOT") ? Op::IsNotNull : Op::IsNull;
                if (!Keyword("NULL")) Fail(QStringLiteral("после IS ожидалось NULL"));
            } else {
                // The literal is converted to the column's type here, so an unusable value fails
                // while parsing instead of on every row.
                c.op = Operator();
                c.literal = Literal(m_t.Column(col));
            }
            out.push_back(std::move(c));
            Skip();
            // The text may end only after a complete condition; anything else left over must start
            // with AND.
            if (m_i >= m_s.size()) break;
            if (!Keyword("AND")) Fail(QStringLiteral("ожидалось AND"));
        }
        return out;
    }

private:
    [[noreturn]] void Fail(const QString &why) const
    {
        throw DbError(QStringLiteral("Неверное условие отбора \"%1\": %2").arg(m_s, why));
    }
    void Skip() { while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i; }
    static bool IdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }
    // An identifier starts with a letter or '_' and may then contain digits and '$'; on any other
    // character it returns an empty string without moving.
    QString Ident()
    {
        Skip();
        qsizetype b = m_i;
        if (m_i < m_s.size() && (m_s[m_i].isLetter() || m_s[m_i] == '_'))
            while (m_i < m_s.size() && IdentChar(m_s[m_i])) ++m_i;
        return m_s.mid(b, m_i - b);
    }
    // Consumes the word only when the whole identifier equals it, ignoring case; otherwise
    // restores the position so the caller can try something else.
    bool Keyword(const char *word)
    {
        Skip();
        qsizetype save = m_i;
        if (Ident().compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
        m_i = save;
        return false;
    }
    Op Operator()
    {
        Skip();
        auto at = [&](const char *op) {
            QLatin1String o(op);
            if (m_s.mid(m_i, o.size()) != o) return false;
            m_i += o.size();
            return true;
        };
        // Two-character signs are tried before one-character ones, so "<=" is not read as "<"
        // followed by a stray "=".
        if (at("<>") || at("!=")) return Op::Ne;
        if (at("<=")) return Op::Le;
        if (at(">=")) return Op::Ge;
        if (at("=")) return Op::Eq;
        if (at("<")) return Op::Lt;
        if (at(">")) return Op::Gt;
        Fail(QStringLiteral("ожидался знак сравнения"));
    }
    // Three kinds of literal: a quoted string, the word NULL, or an optionally signed run of
    // digits and dots.
    Value Literal(const MemColumn &col)
    {
        Skip();
        if (m_i >= m_s.size()) Fail(QStringLiteral("ожидалось значение"));
        if (m_s[m_i] == '\'') {
            QString text;
            for (++m_i;; ++m_i) {
                if (m_i >= m_s.size()) Fail(QStringLiteral("не закрыта кавычка"));
                if (m_s[m_i] == '\'') {
                    // A doubled quote inside a string stands for one quote: 'O''Neil' gives
                    // O'Neil.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '\'') { text += '\''; ++m_i; continue; }
                    ++m_i;
                    break;
                }
                text += m_s[m_i];
            }
            return MemTable::Convert(col, Value(text));
        }
        if (Keyword("NULL")) return Value();
        qsizetype b = m_i;
        // The scan only checks the shape loosely: "1.2.3" passes here and is refused by Convert,
        // while "-" or "5." fails because the last character must be a digit.
        if (m_s[m_i] == '-' || m_s[m_i] == '+') ++m_i;
        while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == '.')) ++m_i;
        QString number = m_s.mid(b, m_i - b);
        if (number.isEmpty() || !number.back().isDigit()) Fail(QStringLiteral("ожидалось значение"));
        // through text, so a decimal reaches a money column exactly
        return MemTable::Convert(col, Value(number));
    }

    const MemTable &m_t;
    QString m_s;
    qsizetype m_i = 0;
};

// Kinds of row notification passed to NotifyRow.
enum { kInserted, kRemoved, kChanged };
}

// ---------------------------------------------------------------------------------------------

int CompareTextRu(const QString &a, const QString &b)
{
    // Characters are compared by TextWeight up to the shorter length; the first differing weight
    // decides, so "ёж" sorts after "еж" and before "ж".
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *x = a.constData(), *y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] == y[i]) continue;
        uint32_t wx = TextWeight(x[i].unicode()), wy = TextWeight(y[i].unicode());
        if (wx != wy) return wx < wy ? -1 : 1;
    }
    // When one text is a prefix of the other by weight, the shorter comes first.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Texts of equal length and equal weights differ only in case; the case-sensitive compare
    // keeps the order total so that equal results mean equal texts.
    int r = QString::compare(a, b, Qt::CaseSensitive);
    return r < 0 ? -1 : r > 0;
}

// Compares two cells of a column type with NULL lowest: a NULL against a value gives -1, two NULLs
// give 0.
int CompareCells(ColumnType type, const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    const auto &x = a.raw();
    const auto &y = b.raw();
    auto cmp = [](const auto &p, const auto &q) { return p < q ? -1 : (q < p ? 1 : 0); };
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Key:
        if (auto p = std::get_if<int64_t>(&x), q = std::get_if<int64_t>(&y); p && q) return cmp(*p, *q);
        break;
    case ColumnType::Double:
        if (auto p = std::get_if<double>(&x), q = std::get_if<double>(&y); p && q) return cmp(*p, *q);
        break;
    case ColumnType::Money2:
    case ColumnType::Money4:
        // Money is compared directly only when both sides are Numeric of the same scale; other
        // pairs fall through to Value::Compare.
        if (auto p = std::get_if<Numeric>(&x), q = std::get_if<Numeric>(&y); p && q && p->scale == q->scale)
            return cmp(p->value, q->value);
        break;
    case ColumnType::Text:
        if (auto p = std::get_if<QString>(&x), q = std::get_if<QString>(&y); p && q) return CompareTextRu(*p, *q);
        break;
    case ColumnType::Date:
        if (auto p = std::get_if<QDate>(&x), q = std::get_if<QDate>(&y); p && q) return cmp(*p, *q);
        break;
    case ColumnType::Time:
        if (auto p = std::get_if<QTime>(&x), q = std::get_if<QTime>(&y); p && q) return cmp(*p, *q);
        break;
    case ColumnType::Timestamp:
        if (auto p = std::get_if<QDateTime>(&x), q = std::get_if<QDateTime>(&y); p && q) return cmp(*p, *q);
        break;
    case ColumnType::Bool:
        if (auto p = std::get_if<bool>(&x), q = std::get_if<bool>(&y); p && q) return cmp(*p, *q);
        break;
    }
    return Value::Compare(a, b);  // values stored around the conversion (restored rows)
}

// ---------------------------------------------------------------------------------------------

void MemTable::SetColumns(std::vector<MemColumn> columns)
{
    // Any change of columns drops all rows: Close empties the stores for the old columns before
    // the new ones are checked.
    Close();
    QHash<QString, int> index;
    for (int i = 0; i < int(columns.size()); ++i) {
        // Names are compared case-insensitively: "Name" and "NAME" count as the same column and
        // are refused as a duplicate.
        QString key = columns[i].name.toUpper();
        if (key.isEmpty()) throw DbError(QStringLiteral("Поле без имени"));
        if (index.contains(key)) throw DbError(QStringLiteral("Поле %1 объявлено дважды").arg(columns[i].name));
        index.insert(key, i);
    }
    // The index and columns are replaced only after every name passed, so a refused list leaves
    // the old columns in place (on a closed table).
    m_columns = std::move(columns);
    m_index = std::move(index);
    m_stores.clear();
    m_stores.resize(m_columns.size());
}

void MemTable::AddColumn(const MemColumn &column)
{
    // Goes through SetColumns with a copy, so adding a column also closes the table and discards
    // its rows.
    auto cols = m_columns;
    cols.push_back(column);
    SetColumns(std::move(cols));
}

// Picks the in-memory type for a column described by the server. An exact numeric with scale 2
// becomes Money2, scale 1, 3 or 4 Money4, a larger scale Double; scale 0 gives Integer or BigInt
// unless the scratch-table names below apply.
MemColumn MemTable::ColumnFrom(const ColumnInfo &info)
{
    MemColumn c{info.name, ColumnType::Integer, 0};
    // The scratch table's columns give the staging types by name.
    const bool scratch = info.relation.compare(QLatin1String("TMPCACHE"), Qt::CaseInsensitive) == 0;
    switch (info.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (info.scale > 0) {
            c.type = info.scale == 2 ? ColumnType::Money2 : info.scale <= 4 ? ColumnType::Money4 : ColumnType::Double;
        } else if (scratch && info.field.compare(QLatin1String("TMPC_BOOL"), Qt::CaseInsensitive) == 0) {
            c.type = ColumnType::Bool;
        } else if (scratch && info.field.compare(QLatin1String("TPMC_ID"), Qt::CaseInsensitive) == 0) {
            c.type = ColumnType::Key;
        } else {
            c.type = info.sqlType == SQL_INT64 ? ColumnType::BigInt : ColumnType::Integer;
        }
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: c.type = ColumnType::Double; break;
    case SQL_TEXT:
    case SQL_VARYING:
        c.type = ColumnType::Text;
        // For text the length limit is the column's declared length; a text blob keeps size 0,
        // which Convert treats as no limit.
        c.size = int(info.length);
        break;
    case SQL_TYPE_DATE: c.type = ColumnType::Date; break;
    case SQL_TYPE_TIME: c.type = ColumnType::Time; break;
    case SQL_TIMESTAMP: c.type = ColumnType::Timestamp; break;
    case SQL_BOOLEAN: c.type = ColumnType::Bool; break;
    case SQL_BLOB:
        // Only text blobs (sub-type 1) are supported; every other blob and unknown SQL type
        // throws.
        if (info.subType == 1) { c.type = ColumnType::Text; break; }
        [[fallthrough]];
    default:
        throw DbError(QStringLiteral("Поле %1: тип столбца базы данных %2 не поддерживается")
                          .arg(info.name).arg(info.sqlType));
    }
    return c;
}

void MemTable::SetColumnsFrom(const std::vector<ColumnInfo> &info)
{
    std::vector<MemColumn> cols;
    cols.reserve(info.size());
    for (const auto &i : info) cols.push_back(ColumnFrom(i));
    SetColumns(std::move(cols));
}

int MemTable::ColumnIndex(const QString &name) const
{
    // Keys are stored upper-cased, so the exact lookup hits only for upper-case names and the
    // second lookup covers any other spelling.
    auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) return it.value();
    it = m_index.constFind(name.toUpper());
    return it == m_index.constEnd() ? -1 : it.value();
}

// Like ColumnIndex, but an unknown name throws DbError instead of giving -1.
int MemTable::RequireColumn(const QString &name) const
{
    int i = ColumnIndex(name);
    if (i < 0) throw DbError(QStringLiteral("Поле %1 не найдено").arg(name));
    return i;
}

// Turns any Value into the column's type or throws DbError; NULL stays NULL. Every write path of
// the table goes through this, so Put and Cell can rely on the stored variant matching the column
// type.
Value MemTable::Convert(const MemColumn &c, const Value &v)
{
    if (v.isNull()) return {};
    const auto &raw = v.raw();
    // Blank text for a non-text column counts as NULL, so clearing an entry field empties a
    // numeric or date cell instead of failing.
    if (c.type != ColumnType::Text && v.type() == Value::Type::Text && std::get<QString>(raw).trimmed().isEmpty())
        return {};  // a cleared entry field
    switch (c.type) {
    case ColumnType::Integer: {
        int64_t x = IntegerFrom(c, v);
        // Integer columns keep the 32-bit range: 3000000000 throws out of range even though
        // IntegerFrom accepted it.
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) OutOfRange(c, v);
        return Value(x);
    }
    case ColumnType::BigInt:
    case ColumnType::Key: return Value(IntegerFrom(c, v));
    case ColumnType::Double:
        switch (v.type()) {
        case Value::Type::Double: return v;
        case Value::Type::Integer:
        case Value::Type::Numeric:
        case Value::Type::Boolean: return Value(v.toDouble());
        case Value::Type::Text: {
            bool ok = false;
            // A comma is accepted as the decimal separator: "1,5" gives 1.5.
            double d = std::get<QString>(raw).trimmed().replace(',', '.').toDouble(&ok);
            if (!ok) NotA(c, v, "числом");
            return Value(d);
        }
        default: NotA(c, v, "числом");
        }
    case ColumnType::Money2: return Value(MoneyFrom(c, v, 2));
    case ColumnType::Money4: return Value(MoneyFrom(c, v, 4));
    case ColumnType::Text: {
        QString s = v.type() == Value::Type::Text ? std::get<QString>(raw) : v.toString();
        // The limit counts QString units: with size 10 an 11-character text is refused with
        // SQLSTATE 22001 rather than cut.
        if (c.size > 0 && s.size() > c.size)
            throw DbError(QStringLiteral("Поле %1: текст длиннее %2 символов: \"%3\"").arg(c.name).arg(c.size).arg(s),
                          QStringLiteral("22001"));
        return Value(s);
    }
    case ColumnType::Date:
        if (v.type() == Value::Type::Date) return v;
        if (v.type() == Value::Type::Timestamp) return Value(std::get<QDateTime>(raw).date());
        // Text is accepted as a date only when Value::toDate reads it as a valid date; everything
        // else is reported as not a date.
        if (v.type() == Value::Type::Text && v.toDate().isValid()) return Value(v.toDate());
        NotA(c, v, "датой");
    case ColumnType::Time:
        if (v.type() == Value::Type::Time) return v;
        if (v.type() == Value::Type::Timestamp) return Value(std::get<QDateTime>(raw).time());
        if (v.type() == Value::Type::Text) {
            QString s = std::get<QString>(raw).trimmed();
            // Formats are tried in this order; the first that yields a valid time wins, so "9:05"
            // is read by "H:mm".
            for (const char *f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
                QTime t = QTime::fromString(s, QLatin1String(f));
                if (t.isValid()) return Value(t);
            }
        }
        NotA(c, v, "временем");
    case ColumnType::Timestamp:
        if (v.type() == Value::Type::Timestamp) return v;
        if (v.type() == Value::Type::Date) return Value(QDateTime(std::get<QDate>(raw), QTime(0, 0)));
        if (v.type() == Value::Type::Text) {
            QString s = std::get<QString>(raw).trimmed();
            // The day-first formats are tried before ISO 8601; a text with a date only gets
            // midnight.
            for (const char *f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
                QDateTime t = QDateTime::fromString(s, QLatin1String(f));
                if (t.isValid()) return Value(t);
            }
            QDateTime t = QDateTime::fromString(s, Qt::ISODate);
            if (t.isValid()) return Value(t);
        }
        NotA(c, v, "датой и временем");
    case ColumnType::Bool:
        switch (v.type()) {
        case Value::Type::Boolean: return v;
        case Value::Type::Integer:
        case Value::Type::Numeric:
        // Any numeric value is true when non-zero, so 0.5 becomes true.
        case Value::Type::Double: return Value::FromBool(v.toDouble() != 0);
        case Value::Type::Text:
            if (auto b = BoolText(std::get<QString>(raw))) return Value::FromBool(*b);
            [[fallthrough]];
        default: NotA(c, v, "логическим значением (1 или 0)");
        }
    }
    // Reached only for a column type the switch does not list; each listed case returns or throws.
    return v;
}

// ---------------------------------------------------------------------------------------------

void MemTable::Open()
{
    // Opening always starts empty: rows, sort and filter from an earlier opening are discarded,
    // and listeners get a reset.
    Close();
    m_open = true;
    NotifyReset();
}

void MemTable::Close()
{
    m_idBase += Bookmark(m_live.size());  // bookmarks of this opening stop working
    m_stores.clear();
    m_stores.resize(m_columns.size());
    m_live.clear();
    m_order.clear();
    m_visible.clear();
    m_alive = 0;
    m_pos = 0;
    m_eof = m_bof = true;
    m_sortKeys.clear();
    m_filter = nullptr;
    m_filterText.clear();
    // Listeners hear of a close only when something was open, so closing twice or closing before
    // the first Open sends nothing.
    bool was = m_open;
    m_open = false;
    if (was) NotifyReset();
}

void MemTable::RequireOpen() const
{
    if (!m_open) throw DbError(QStringLiteral("Набор данных закрыт"));
}

void MemTable::RequireCurrent() const
{
    RequireOpen();
    if (m_visible.empty()) throw DbError(QStringLiteral("Нет текущей записи"));
}

// --- cells ------------------------------------------------------------------------------------

Value MemTable::Cell(int slot, int column) const
{
    // Reads one stored cell back as a Value; the null flag wins over whatever the store vector
    // still holds.
    const Store &st = m_stores[column];
    // Each store fills only the vector of its column's type, so a slot indexes ints, dbls, texts
    // or stamps according to the type alone.
    if (st.null[slot]) return {};
    switch (m_columns[column].type) {
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Key: return Value(st.ints[slot]);
    case ColumnType::Money2:
    case ColumnType::Money4: return Value(Money::FromRaw(st.ints[slot]));
    // Dates are kept as Julian day numbers and times as milliseconds since midnight, both in the
    // ints vector.
    case ColumnType::Date: return Value(QDate::fromJulianDay(st.ints[slot]));
    case ColumnType::Time: return Value(QTime::fromMSecsSinceStartOfDay(int(st.ints[slot])));
    case ColumnType::Bool: return Value::FromBool(st.ints[slot] != 0);
    case ColumnType::Double: return Value(st.dbls[slot]);
    case ColumnType::Text: return Value(st.texts[slot]);
    case ColumnType::Timestamp: return Value(st.stamps[slot]);
    }
    return {};
}

// `v` is already of the column's type (Convert).
void MemTable::Put(int slot, int column, const Value &v)
{
    // Writes a converted value into a slot; the caller must have passed it through Convert, since
    // std::get throws on a variant of another type.
    Store &st = m_stores[column];
    const ColumnType type = m_columns[column].type;
    st.null[slot] = v.isNull();
    if (v.isNull()) {
        // Text and timestamp cells drop their contents when set to NULL; numeric cells keep stale
        // bits that the null flag hides.
        if (type == ColumnType::Text) st.texts[slot] = QString();
        else if (type == ColumnType::Timestamp) st.stamps[slot] = QDateTime();
        return;
    }
    const auto &raw = v.raw();
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Key: st.ints[slot] = std::get<int64_t>(raw); break;
    case ColumnType::Money2:
    case ColumnType::Money4: st.ints[slot] = v.toMoney().Raw(); break;
    case ColumnType::Date: st.ints[slot] = std::get<QDate>(raw).toJulianDay(); break;
    case ColumnType::Time: st.ints[slot] = std::get<QTime>(raw).msecsSinceStartOfDay(); break;
    case ColumnType::Bool: st.ints[slot] = std::get<bool>(raw) ? 1 : 0; break;
    case ColumnType::Double: st.dbls[slot] = std::get<double>(raw); break;
    case ColumnType::Text: st.texts[slot] = std::get<QString>(raw); break;
    case ColumnType::Timestamp: st.stamps[slot] = std::get<QDateTime>(raw); break;
    }
}

// Orders two slots by one column straight from the stores without building Values; NULL sorts
// first, as in CompareCells.
int MemTable::CompareSlots(int column, int a, int b) const
{
    const Store &st = m_stores[column];
    bool na = st.null[a], nb = st.null[b];
    if (na || nb) return int(!na) - int(!nb);
    auto cmp = [](const auto &p, const auto &q) { return p < q ? -1 : (q < p ? 1 : 0); };
    switch (m_columns[column].type) {
    case ColumnType::Double: return cmp(st.dbls[a], st.dbls[b]);
    case ColumnType::Text: return CompareTextRu(st.texts[a], st.texts[b]);
    case ColumnType::Timestamp: return cmp(st.stamps[a], st.stamps[b]);
    default: return cmp(st.ints[a], st.ints[b]);
    }
}

// Every column of a slot as Values, in column order; works on deleted slots as well.
std::vector<Value> MemTable::RowOf(int slot) const
{
    std::vector<Value> row;
    row.reserve(m_columns.size());
    for (int c = 0; c < ColumnCount(); ++c) row.push_back(Cell(slot, c));
    return row;
}

// Reads a cell of the slot this view was made for; the view holds no copy, so later changes to the
// row show through.
Value RowView::operator[](int column) const
{
    return m_table.Cell(m_slot, column);
}

Value RowView::Get(const QString &name) const
{
    return m_table.Cell(m_slot, m_table.RequireColumn(name));
}

// --- rows -------------------------------------------------------------------------------------

std::vector<std::pair<int, Value>> MemTable::ConvertFields(const FieldValues &values) const
{
    // Converts every named value before anything is written, so callers get all-or-nothing
    // behaviour: one bad field throws before a row is touched.
    std::vector<std::pair<int, Value>> out;
    out.reserve(values.size());
    for (const auto &[name, v] : values) {
        int i = RequireColumn(name);
        out.emplace_back(i, Convert(m_columns[i], v));
    }
    return out;
}

// Adds a slot at the end of every store with all cells NULL and marks it live; it is not yet in
// m_order or m_visible until AddSlot.
int MemTable::NewSlot()
{
    int slot = int(m_live.size());
    m_live.push_back(1);
    for (int c = 0; c < ColumnCount(); ++c) {
        Store &st = m_stores[c];
        st.null.push_back(1);
        // Each store grows only the vector its type uses, keeping every vector the same length as
        // m_live.
        switch (m_columns[c].type) {
        case ColumnType::Double: st.dbls.push_back(0); break;
        case ColumnType::Text: st.texts.push_back(QString()); break;
        case ColumnType::Timestamp: st.stamps.push_back(QDateTime()); break;
        default: st.ints.push_back(0); break;
        }
    }
    return slot;
}

// Places a new slot in the sort order (at the end, or before `orderBeforeSlot`) and at
// `visiblePos` among visible rows, then makes it current. The filter is not applied here: the new
// row stays visible until the next Rebuild.
void MemTable::AddSlot(int slot, int visiblePos, int orderBeforeSlot)
{
    if (orderBeforeSlot < 0) {
        m_order.push_back(slot);
    } else {
        auto it = std::find(m_order.begin(), m_order.end(), orderBeforeSlot);
        m_order.insert(it, slot);
    }
    m_visible.insert(m_visible.begin() + visiblePos, slot);
    ++m_alive;
    m_pos = visiblePos;
    m_eof = m_bof = false;
    NotifyRow(kInserted, visiblePos);
}

void MemTable::Append(const FieldValues &values)
{
    RequireOpen();
    auto cells = ConvertFields(values);  // first, so a refused value adds no row
    int slot = NewSlot();
    for (const auto &[c, v] : cells) Put(slot, c, v);
    AddSlot(slot, int(m_visible.size()), -1);
}

// Takes a full row in column order; all values are converted before the slot is created, so a
// refused value adds no row.
void MemTable::AppendValues(std::vector<Value> values)
{
    RequireOpen();
    if (values.size() != m_columns.size()) throw DbError(QStringLiteral("Число значений не совпадает с числом полей"));
    for (int c = 0; c < ColumnCount(); ++c) values[c] = Convert(m_columns[c], values[c]);
    int slot = NewSlot();
    for (int c = 0; c < ColumnCount(); ++c) Put(slot, c, values[c]);
    AddSlot(slot, int(m_visible.size()), -1);
}

void MemTable::Insert(const FieldValues &values)
{
    RequireOpen();
    auto cells = ConvertFields(values);
    int slot = NewSlot();
    for (const auto &[c, v] : cells) Put(slot, c, v);
    // The new row goes before the current one, both among visible rows and in the sort order; on
    // an empty view it becomes the only row.
    if (m_visible.empty()) AddSlot(slot, 0, -1);
    else AddSlot(slot, m_pos, m_visible[m_pos]);
}

void MemTable::Edit(const FieldValues &values)
{
    RequireCurrent();
    auto cells = ConvertFields(values);  // all or nothing
    for (const auto &[c, v] : cells) Put(m_visible[m_pos], c, v);
    NotifyRow(kChanged, m_pos);
}

void MemTable::SetField(int column, const Value &value)
{
    RequireCurrent();
    if (column < 0 || column >= ColumnCount()) throw DbError(QStringLiteral("Нет поля с номером %1").arg(column));
    Put(m_visible[m_pos], column, Convert(m_columns[column], value));
    NotifyRow(kChanged, m_pos);
}

Value MemTable::Field(int column) const
{
    RequireCurrent();
    if (column < 0 || column >= ColumnCount()) throw DbError(QStringLiteral("Нет поля с номером %1").arg(column));
    return Cell(m_visible[m_pos], column);
}

bool MemTable::IsNull(int column) const
{
    RequireCurrent();
    if (column < 0 || column >= ColumnCount()) throw DbError(QStringLiteral("Нет поля с номером %1").arg(column));
    return m_stores[column].null[m_visible[m_pos]];
}

std::vector<Value> MemTable::CurrentValues() const
{
    RequireCurrent();
    return RowOf(m_visible[m_pos]);
}

RowView MemTable::Current() const
{
    RequireCurrent();
    return RowView(*this, m_visible[m_pos]);
}

// Deletion only clears the live flag: the slot and its values stay, so the bookmark still works
// for RowValues, RestoreRow and Undelete.
void MemTable::Delete()
{
    RequireCurrent();
    int pos = m_pos;
    m_live[m_visible[pos]] = 0;
    --m_alive;
    m_visible.erase(m_visible.begin() + pos);
    // The cursor keeps its index, which now points at the following row; deleting the last row
    // moves it to the new last row and sets eof.
    if (m_visible.empty()) {
        m_pos = 0;
        m_eof = m_bof = true;
    } else if (pos >= int(m_visible.size())) {
        m_pos = int(m_visible.size()) - 1;
        m_eof = true;
        m_bof = false;
    } else {
        m_eof = m_bof = false;
    }
    NotifyRow(kRemoved, pos);
    NotifyCurrent();
}

// ---------------------------------------------------------------------------------------------

void MemTable::First()
{
    // As with datasets, First sets bof even when rows exist; eof is set only when there is nothing
    // to stand on.
    m_pos = 0;
    m_bof = true;
    m_eof = m_visible.empty();
    NotifyCurrent();
}

void MemTable::Last()
{
    m_pos = m_visible.empty() ? 0 : int(m_visible.size()) - 1;
    // Last sets eof on the last row, so a loop of Prior calls can start from here.
    m_eof = true;
    m_bof = m_visible.empty();
    NotifyCurrent();
}

void MemTable::Next()
{
    if (m_pos + 1 < int(m_visible.size())) {
        ++m_pos;
        m_eof = m_bof = false;
        NotifyCurrent();
    } else {
        // Moving past the end only raises eof; the cursor and listeners stay as they are.
        m_eof = true;
        m_bof = m_visible.empty();
    }
}

void MemTable::Prior()
{
    if (m_pos > 0 && !m_visible.empty()) {
        --m_pos;
        m_eof = m_bof = false;
        NotifyCurrent();
    } else {
        m_bof = true;
        m_eof = m_visible.empty();
    }
}

// `recNo` is 1-based over the visible rows; a number outside 1..count changes nothing and returns
// false.
bool MemTable::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > int(m_visible.size())) return false;
    m_pos = recNo - 1;
    m_eof = m_bof = false;
    NotifyCurrent();
    return true;
}

// ---------------------------------------------------------------------------------------------

void MemTable::Rebuild(int keepSlot)
{
    m_visible.clear();
    m_visible.reserve(m_alive);
    // Visible rows are rebuilt in sort order from live slots that pass the filter, if there is
    // one.
    for (int s : m_order) {
        if (!m_live[s]) continue;
        if (m_filter && !m_filter(RowView(*this, s))) continue;
        m_visible.push_back(s);
    }
    m_pos = 0;
    // The cursor returns to `keepSlot` when it is still visible; otherwise it lands on the first
    // row.
    if (keepSlot >= 0) {
        auto it = std::find(m_visible.begin(), m_visible.end(), keepSlot);
        if (it != m_visible.end()) m_pos = int(it - m_visible.begin());
    }
    // After a rebuild the cursor stands on a row with neither bof nor eof set, unless nothing is
    // visible.
    m_eof = m_bof = m_visible.empty();
    NotifyReset();
}

// Resolves sort keys by name (an unknown name throws before anything moves) and sorts by column
// index.
void MemTable::Sort(const std::vector<SortKey> &keys)
{
    std::vector<std::pair<int, bool>> idx;
    for (const auto &k : keys) idx.emplace_back(RequireColumn(k.column), k.descending);
    SortByIndex(idx);
}

void MemTable::SortByIndex(const std::vector<std::pair<int, bool>> &columnDescending)
{
    RequireOpen();
    for (auto [c, d] : columnDescending)
        if (c < 0 || c >= ColumnCount()) throw DbError(QStringLiteral("Нет поля с номером %1").arg(c));
    // The current row is remembered by slot, since sorting moves it to another index.
    int keep = m_visible.empty() ? -1 : m_visible[m_pos];
    // The stable sort keeps rows with equal keys in their previous order. Deleted slots are sorted
    // too, so an undeleted row comes back in its place. Descending flips only non-zero results, so
    // NULLs go first ascending and last descending.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (auto [c, descending] : columnDescending) {
            int r = CompareSlots(c, a, b);
            if (r != 0) return descending ? r > 0 : r < 0;
        }
        return false;
    });
    // The keys are recorded by column name for later reading through m_sortKeys.
    m_sortKeys.clear();
    for (auto [c, d] : columnDescending) m_sortKeys.push_back({m_columns[c].name, d});
    Rebuild(keep);
}

// Replaces any filter with a predicate; the text of a filter set from an expression is forgotten
// here, and an empty function shows all rows.
void MemTable::SetFilter(std::function<bool(const RowView &)> predicate)
{
    RequireOpen();
    int keep = m_visible.empty() ? -1 : m_visible[m_pos];
    m_filter = std::move(predicate);
    m_filterText.clear();
    Rebuild(keep);
}

std::function<bool(const RowView &)> MemTable::CompileFilter(const QString &expression) const
{
    auto conditions = FilterParser(*this, expression).Parse();
    // The conditions are copied into the closure, so the compiled filter keeps working after the
    // expression text is gone; a row passes only if every condition holds.
    return [conditions = std::move(conditions)](const RowView &row) {
        for (const auto &c : conditions)
            if (!Holds(c, row[c.column])) return false;
        return true;
    };
}

void MemTable::SetFilter(const QString &expression)
{
    // A blank expression clears the filter instead of failing to parse.
    if (expression.trimmed().isEmpty()) return ClearFilter();
    SetFilter(CompileFilter(expression));
    // Set after the call because the predicate overload clears m_filterText; a parse error throws
    // earlier and leaves the old filter in place.
    m_filterText = expression;
}

void MemTable::ClearFilter()
{
    RequireOpen();
    int keep = m_visible.empty() ? -1 : m_visible[m_pos];
    m_filter = nullptr;
    m_filterText.clear();
    Rebuild(keep);
}

// Tells whether a slot holds all the key values; a NULL key matches only a NULL cell and the
// reverse.
bool MemTable::Matches(int slot, const std::vector<std::pair<int, Value>> &keys, LocateOptions options) const
{
    for (const auto &[c, v] : keys) {
        const Value f = Cell(slot, c);
        if (f.isNull() || v.isNull()) {
            if (f.isNull() != v.isNull()) return false;
            continue;
        }
        // Text options apply to text columns only: a partial key matches a cell that starts with
        // it, e.g. "Ива" finds "Иванов". Other columns always need an exact match.
        if (m_columns[c].type == ColumnType::Text && (options.caseInsensitive || options.partialKey)) {
            const QString &s = std::get<QString>(f.raw());
            const QString &k = std::get<QString>(v.raw());
            Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (options.partialKey ? !s.startsWith(k, cs) : s.compare(k, cs) != 0) return false;
            continue;
        }
        if (CompareCells(m_columns[c].type, f, v) != 0) return false;
    }
    return true;
}

bool MemTable::LocateFrom(int pos, const FieldValues &values, LocateOptions options)
{
    RequireOpen();
    auto keys = ConvertFields(values);
    // The search runs forward over visible rows from `pos` and does not wrap around; rows hidden
    // by the filter are never found.
    for (int p = pos; p < int(m_visible.size()); ++p) {
        if (!Matches(m_visible[p], keys, options)) continue;
        m_pos = p;
        m_eof = m_bof = false;
        NotifyCurrent();
        return true;
    }
    // With no match the cursor stays where it was and listeners hear nothing.
    return false;
}

bool MemTable::Locate(const FieldValues &values, LocateOptions options)
{
    return LocateFrom(0, values, options);
}

bool MemTable::LocateNext(const FieldValues &values, LocateOptions options)
{
    // Searches from the row after the current one, so repeated calls step through every match.
    return LocateFrom(m_visible.empty() ? 0 : m_pos + 1, values, options);
}

// ---------------------------------------------------------------------------------------------

Bookmark MemTable::GetBookmark() const
{
    // A bookmark is the slot plus m_idBase; -1 means no current row.
    return m_visible.empty() ? -1 : m_idBase + m_visible[m_pos];
}

// Maps a bookmark to a slot of this opening, or -1. Close moves m_idBase past every old bookmark:
// with base 0 and 5 slots, bookmark 3 becomes 3 - 5 = -2 after Close and is refused.
int MemTable::SlotOf(Bookmark b) const
{
    Bookmark s = b - m_idBase;
    // Deleted slots still map here; callers that need a live row check m_live themselves.
    return b >= 0 && s >= 0 && s < Bookmark(m_live.size()) ? int(s) : -1;
}

bool MemTable::BookmarkValid(Bookmark b) const
{
    int s = SlotOf(b);
    return s >= 0 && m_live[s];
}

bool MemTable::GotoBookmark(Bookmark b)
{
    int s = SlotOf(b);
    if (s < 0 || !m_live[s]) return false;
    auto it = std::find(m_visible.begin(), m_visible.end(), s);
    // A live row hidden by the filter cannot become current, and the cursor stays where it was.
    if (it == m_visible.end()) return false;
    m_pos = int(it - m_visible.begin());
    m_eof = m_bof = false;
    NotifyCurrent();
    return true;
}

std::vector<Value> MemTable::RowValues(Bookmark b) const
{
    int s = SlotOf(b);
    // Gives an empty vector for an unknown bookmark; a deleted row still gives its values, which
    // RestoreRow can put back.
    return s < 0 ? std::vector<Value>() : RowOf(s);
}

// Writes a whole saved row back into its slot, live or deleted; a wrong bookmark or column count
// throws before any cell changes.
void MemTable::RestoreRow(Bookmark b, const std::vector<Value> &values)
{
    int s = SlotOf(b);
    if (s < 0 || values.size() != m_columns.size()) throw DbError(QStringLiteral("Неверная закладка записи"));
    std::vector<Value> converted(values.size());
    // All values are converted before any is written, so a refused value leaves the row as it was.
    for (int c = 0; c < ColumnCount(); ++c) converted[c] = Convert(m_columns[c], values[c]);
    for (int c = 0; c < ColumnCount(); ++c) Put(s, c, converted[c]);
    auto it = std::find(m_visible.begin(), m_visible.end(), s);
    if (it != m_visible.end()) NotifyRow(kChanged, int(it - m_visible.begin()));
}

// Deletes the row of a bookmark, wherever the cursor is; false for an unknown or already deleted
// row.
bool MemTable::Remove(Bookmark b)
{
    int s = SlotOf(b);
    if (s < 0 || !m_live[s]) return false;
    auto it = std::find(m_visible.begin(), m_visible.end(), s);
    if (it != m_visible.end()) {
        int pos = int(it - m_visible.begin());
        // Removing the current row goes through Delete, which also moves the cursor and notifies
        // its change.
        if (pos == m_pos) {
            Delete();
            return true;
        }
        int current = m_visible[m_pos];
        m_visible.erase(it);
        // The cursor stays on the same row, which moves up one index when the removed row was
        // above it.
        m_pos = int(std::find(m_visible.begin(), m_visible.end(), current) - m_visible.begin());
        m_live[s] = 0;
        --m_alive;
        NotifyRow(kRemoved, pos);
        return true;
    }
    // A row hidden by the filter is only marked deleted; no visible row changed, so listeners are
    // not told.
    m_live[s] = 0;
    --m_alive;
    return true;
}

// Bookmarks of all live rows in sort order, including those the filter hides.
std::vector<Bookmark> MemTable::Bookmarks() const
{
    std::vector<Bookmark> out;
    out.reserve(m_alive);
    for (int s : m_order)
        if (m_live[s]) out.push_back(m_idBase + s);
    return out;
}

// A view of any slot of this opening, deleted ones included; an unknown bookmark throws.
RowView MemTable::ViewOf(Bookmark b) const
{
    int s = SlotOf(b);
    if (s < 0) throw DbError(QStringLiteral("Неверная закладка записи"));
    return RowView(*this, s);
}

// Changes one cell through its bookmark, whether or not the row is visible; listeners hear of it
// only when it is.
void MemTable::SetValue(Bookmark b, int column, const Value &value)
{
    int s = SlotOf(b);
    if (s < 0 || column < 0 || column >= ColumnCount()) throw DbError(QStringLiteral("Неверная закладка записи"));
    Put(s, column, Convert(m_columns[column], value));
    int row = VisibleRowOf(b);
    if (row >= 0) NotifyRow(kChanged, row);
}

// The visible index of a bookmarked row, or -1 when it is unknown, deleted or filtered out.
int MemTable::VisibleRowOf(Bookmark b) const
{
    int s = SlotOf(b);
    if (s < 0 || !m_live[s]) return -1;
    if (!m_visible.empty() && m_visible[m_pos] == s) return m_pos;  // the usual question
    auto it = std::find(m_visible.begin(), m_visible.end(), s);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

// `row` indexes the visible rows from 0; the error text gives row and column 1-based.
void MemTable::SetValueAt(int row, int column, const Value &value)
{
    RequireOpen();
    if (row < 0 || row >= int(m_visible.size()) || column < 0 || column >= ColumnCount())
        throw DbError(QStringLiteral("Нет ячейки %1, %2").arg(row + 1).arg(column + 1));
    Put(m_visible[row], column, Convert(m_columns[column], value));
    NotifyRow(kChanged, row);
}

// Brings back a deleted row of this opening; false when the bookmark is unknown or the row is
// live.
bool MemTable::Undelete(Bookmark b)
{
    int s = SlotOf(b);
    if (s < 0 || m_live[s]) return false;
    m_live[s] = 1;
    ++m_alive;
    // The slot kept its place in m_order, so the row returns where it was and becomes current if
    // the filter lets it through.
    Rebuild(s);
    return true;
}

// ---------------------------------------------------------------------------------------------

int MemTable::AddListener(Listener listener)
{
    // Ids only grow, so an id from RemoveListener is never handed out again.
    int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

// Unknown ids are ignored.
void MemTable::RemoveListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &p) { return p.first == id; });
}

void MemTable::EnableNotifications()
{
    // Notifications are held back while m_quiet is above zero; each call counts one level down,
    // and extra calls at zero do nothing. When the last level ends and anything was missed,
    // listeners get one reset instead of the individual events.
    if (m_quiet > 0 && --m_quiet == 0 && m_missed) {
        m_missed = false;
        NotifyReset();
    }
}

void MemTable::NotifyReset()
{
    if (m_listeners.empty()) return;
    // While held back, every kind of event only records that something was missed.
    if (m_quiet) { m_missed = true; return; }
    // by index and by copy: a callback may add or remove listeners
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (auto f = m_listeners[i].second.reset) f();
}

// Tells each listener of one row inserted, removed or changed at visible index `row`; a listener
// without a callback for that kind gets a reset instead.
void MemTable::NotifyRow(int kind, int row)
{
    if (m_listeners.empty()) return;
    if (m_quiet) { m_missed = true; return; }
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        const Listener &l = m_listeners[i].second;
        // A copy of the callback is called, so a listener that removes itself while it runs does
        // not destroy the function being called.
        auto f = kind == kInserted ? l.inserted : kind == kRemoved ? l.removed : l.changed;
        if (f) f(row);
        else if (auto r = l.reset) r();
    }
}

// Tells listeners that the current row moved; listeners without a callback for that are skipped,
// with no reset in its place.
void MemTable::NotifyCurrent()
{
    if (m_listeners.empty()) return;
    if (m_quiet) { m_missed = true; return; }
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (auto f = m_listeners[i].second.currentChanged) f();
}
