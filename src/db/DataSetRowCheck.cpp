/*
 * Implements the row check and the messages built from its results. A RowCheck takes table and
 * column names that have passed an identifier check, turns them into one prepared SELECT by key,
 * and reuses that statement for each Compare. Compare binds the key, opens the statement and
 * retries once after an update conflict, then reads each column and checks it against the expected
 * value through SameValue. The result is a RowChange, or nothing when every compared column
 * matches. CheckRowUnchanged wraps one such check. RowsChangedText and ValueInMessage turn
 * RowChange lists into the editor's text, and LockConflictText maps four lock-related error codes
 * to a fixed text.
 */
#include "db/DataSetRowCheck.h"
#include "db/DbError.h"
#include <QRegularExpression>
#include <QStringList>
#include <ibase.h>

namespace {
// Throws DbError for any name that fails the pattern. These names are pasted straight into SQL
// text and are never bound as parameters.
void RequireIdentifier(const QString &name)
{
    // The name must start with a letter and continue with letters, digits, "_" or "$". This
    // rejects an empty name, spaces and quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch()) throw DbError(QStringLiteral("Недопустимое имя в проверке записи: %1").arg(name));
}

bool IsNumber(const Value &v)
{
    // Boolean counts as a number here, so a Boolean compares against an Integer through
    // Value::Compare rather than as text.
    return v.type() == Value::Type::Integer || v.type() == Value::Type::Double || v.type() == Value::Type::Numeric
        || v.type() == Value::Type::Boolean;
}

// "152222.00" -> "152 222.00"
QString GroupThousands(const QString &number)
{
    // The sign and the fractional tail are split off first so that only the integer digits get
    // grouped. For example, "-152222.00" gives sign "-", digits "152222" and tail ".00".
    QString sign, digits = number, tail;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        tail = digits.mid(dot);
        digits.truncate(dot);
    }
    // Spaces are inserted from the right, so earlier positions do not shift. For "1234567", i=4
    // gives "1234 567" and i=1 gives "1 234 567". A number of three or fewer digits is left as it
    // is.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
    return sign + digits + tail;
}
}

bool SameValue(const Value &a, const Value &b)
{
    // Two nulls are equal. A null and a non-null value are always different.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    // When one side is a number and the other is not, the two are compared as text. For example,
    // Integer 5 equals Text "5".
    if (IsNumber(a) != IsNumber(b)) return a.toString() == b.toString();
    // Both values are numbers, or neither is, so Value::Compare decides and a result of 0 means
    // equal.
    return Value::Compare(a, b) == 0;
}

QString ValueInMessage(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return QStringLiteral("(пусто)");
    case Value::Type::Numeric: {
        const Numeric n = std::get<Numeric>(v.raw());
        // A Numeric with scale 2 or more goes through toMoney with two decimals before grouping. A
        // scale of 0 or 1 is grouped from toString as it is.
        if (n.scale >= 2) return GroupThousands(v.toMoney().ToString(2));
        return GroupThousands(v.toString());
    }
    // Integers are shown without thousands grouping.
    case Value::Type::Integer: return v.toString();
    case Value::Type::Double: return QString::number(v.toDouble(), 'g', 15);
    case Value::Type::Text:
    // Text and blob contents are trimmed and placed in «» quotes, so leading or trailing blanks do
    // not show in the message.
    case Value::Type::Blob: return QStringLiteral("«%1»").arg(v.toString().trimmed());
    default: return v.toString();
    }
}

// Every name is checked before any SQL is built, so a bad name throws before a statement is
// prepared. The Statement is created here and prepared once.
RowCheck::RowCheck(Transaction &tr, const QString &table, const QString &keyColumn, const QStringList &columns, bool lock)
    : m_table(table), m_columns(columns)
{
    RequireIdentifier(table);
    RequireIdentifier(keyColumn);
    for (const QString &c : columns) RequireIdentifier(c);
    // one column at least, so that a row that is there is told from one that is not
    const QString list = columns.isEmpty() ? keyColumn : columns.join(QStringLiteral(", "));
    // For example, table EMP, key ID, columns SALARY and NAME, with lock, gives "SELECT SALARY,
    // NAME FROM EMP WHERE ID = :ROW_CHECK_KEY WITH LOCK".
    m_st = std::make_unique<Statement>(
        tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ROW_CHECK_KEY%4").arg(list, table, keyColumn,
                                                                              lock ? QStringLiteral(" WITH LOCK") : QString()));
}

RowCheck::~RowCheck() = default;

std::optional<RowChange> RowCheck::Compare(const Value &key, const std::vector<Value> &expected)
{
    // The key is bound on each call, which lets one prepared RowCheck serve many rows.
    m_st->Set(QStringLiteral("ROW_CHECK_KEY"), key);
    // A row another transaction committed while we waited for its lock is refused once as an
    // update conflict; read again, it is the committed row, and the comparison says what changed.
    for (int attempt = 0;; ++attempt) {
        try {
            m_st->Open();
            break;
        } catch (const DbError &e) {
            // The error is rethrown on the second failure, on any error that is not an update
            // conflict, and on a conflict that also carries a lock timeout. So at most one retry
            // happens.
            if (attempt > 0 || !e.hasCode(isc_update_conflict) || e.hasCode(isc_lock_timeout)) throw;
        }
    }
    RowChange change;
    change.table = m_table;
    change.key = key;
    // When no row is found, the result is marked deleted with no columns and no current values. It
    // is returned even though nothing was compared.
    if (!m_st->Fetch()) {
        m_st->Close();
        change.deleted = true;
        return change;
    }
    // current receives every selected column. Only the first expected.size() columns are compared,
    // and extra expected values are ignored.
    for (int i = 0; i < m_columns.size(); ++i) {
        const Value now = m_st->Get(i);
        change.current.emplace_back(m_columns[i], now);
        if (size_t(i) < expected.size() && !SameValue(expected[size_t(i)], now))
            change.columns.push_back({m_columns[i], expected[size_t(i)], now});
    }
    m_st->Close();
    // A present row where every compared value matches gives nothing.
    if (change.columns.empty()) return std::nullopt;
    return change;
}

// The pairs are split into parallel column and value lists. A new RowCheck, and so a new prepared
// statement, is built on every call.
std::optional<RowChange> CheckRowUnchanged(Transaction &tr, const QString &table, const QString &keyColumn,
                                           const Value &key, const std::vector<std::pair<QString, Value>> &expected,
                                           bool lock)
{
    QStringList columns;
    std::vector<Value> values;
    for (const auto &[column, value] : expected) {
        columns << column;
        values.push_back(value);
    }
    RowCheck check(tr, table, keyColumn, columns, lock);
    return check.Compare(key, values);
}

// Each change becomes one part: "deleted" first, then "added", else the differing columns as
// "title old → new". A non-empty row label is put in front. A part identical to an earlier one is
// dropped, and the first order is kept.
QString RowsChangedText(const std::vector<RowChange> &changes, const std::function<QString(const QString &)> &titleOf)
{
    QStringList parts;
    for (const RowChange &c : changes) {
        QString part;
        if (c.deleted) {
            part = QStringLiteral("запись удалена");
        } else if (c.added) {
            part = QStringLiteral("добавлена запись");
        } else {
            QStringList columns;
            for (const ColumnChange &col : c.columns) {
                // An unset titleOf, or one that returns an empty title, falls back to the column
                // name.
                const QString title = titleOf ? titleOf(col.column) : col.column;
                columns << QStringLiteral("%1 %2 → %3").arg(title.isEmpty() ? col.column : title,
                                                             ValueInMessage(col.read), ValueInMessage(col.now));
            }
            part = columns.join(QStringLiteral(", "));
        }
        if (!c.row.isEmpty()) part = c.row + QStringLiteral(": ") + part;
        if (!parts.contains(part)) parts << part;
    }
    return QStringLiteral("Данные изменены на другом рабочем месте после того, как вы их открыли: %1. "
                          "Перечитать данные? Ваши изменения будут показаны для повторного ввода.")
        .arg(parts.join(QStringLiteral("; ")));
}

QString LockConflictText(const DbError &e)
{
    // Any error carrying none of these four codes gives an empty string, which signals that it is
    // not a lock conflict.
    if (!e.hasCode(isc_lock_conflict) && !e.hasCode(isc_update_conflict) && !e.hasCode(isc_lock_timeout)
        && !e.hasCode(isc_deadlock))
        return {};
    return QStringLiteral("Запись сейчас изменяется на другом рабочем месте. Сохранение не выполнено: "
                          "повторите попытку через несколько секунд.");
}
