#pragma once
// Several workstations on one database: a save writes a row only while it still holds what the
// window read. Before its UPDATE or DELETE a save reads the row again in its own write
// transaction with a lock (SELECT ... WITH LOCK), compares the columns it writes with the
// values it read, and writes nothing of the whole save when one differs; the lock keeps the
// row as compared until the save commits. The same check serves the data sets, the bulk saves
// and the organisation's settings, and whatever later has to refuse a row changed since.
//
// A lock held by another transaction is waited for kLockTimeoutSeconds (the write transaction's
// lock timeout), then refused with LockConflictText.
#include "db/Database.h"
#include "db/UserError.h"
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct ColumnChange {
    QString column;
    Value read;  // what the window read
    Value now;   // what the database holds
};

struct RowChange {
    QString table;
    Value key;
    bool deleted = false;               // the row is no longer there
    bool added = false;                 // a row that was not there when read (a group of rows)
    std::vector<ColumnChange> columns;  // the compared columns that differ
    std::vector<std::pair<QString, Value>> current;  // every compared column as the database holds it
    QString row;                        // how the user knows the row ("Иванов, врач"); may be empty
};

// Reads rows of one table by their key, optionally locking them, and compares the given
// columns with the values expected. Prepared once for many rows (the bulk saves).
class RowCheck {
public:
    // table, keyColumn and columns are plain identifiers (checked): the names of the program's
    // own statements, never input.
    RowCheck(Transaction &tr, const QString &table, const QString &keyColumn, const QStringList &columns, bool lock = true);
    ~RowCheck();
    RowCheck(const RowCheck &) = delete;
    RowCheck &operator=(const RowCheck &) = delete;

    // Nothing when the row holds `expected` (in the order of the columns); otherwise what differs,
    // or that the row is gone. A lock conflict throws DbError.
    std::optional<RowChange> Compare(const Value &key, const std::vector<Value> &expected);

private:
    QString m_table;
    QStringList m_columns;
    std::unique_ptr<Statement> m_st;
};

// The small form: table, key, expected column values -> what differs (nothing: the row is as read).
std::optional<RowChange> CheckRowUnchanged(Transaction &tr, const QString &table, const QString &keyColumn,
                                           const Value &key, const std::vector<std::pair<QString, Value>> &expected,
                                           bool lock = true);

// Equal as the user would see them: NULL only equals NULL, numbers compare as numbers.
bool SameValue(const Value &a, const Value &b);
// A value in a message: money "152 222.00", a date "01.02.2024", a text in quotes, "(пусто)".
QString ValueInMessage(const Value &v);

// A save refused because rows changed since they were read. The text names what changed
// (field title, old -> new) and asks whether to re-read; `reread` (when set) re-reads the rows
// and keeps what the user typed on top of them, for another save.
class RowsChangedError : public UserError {
public:
    RowsChangedError(std::vector<RowChange> changes, const QString &text, std::function<void()> reread = {})
        : UserError(text), m_changes(std::move(changes)), m_reread(std::move(reread)) {}
    const std::vector<RowChange> &changes() const { return m_changes; }
    bool CanReread() const { return bool(m_reread); }
    void Reread() const { if (m_reread) m_reread(); }

private:
    std::vector<RowChange> m_changes;
    std::function<void()> m_reread;
};

// The editors' text: "Данные изменены на другом рабочем месте после того, как вы их открыли:
// Оклад 152 222.00 → 160 000.00. Перечитать данные? Ваши изменения будут показаны для
// повторного ввода." titleOf gives a column's title (the column name when it has none).
QString RowsChangedText(const std::vector<RowChange> &changes, const std::function<QString(const QString &)> &titleOf);

// A lock another workstation holds (or a row it changed while we waited): "Запись сейчас
// изменяется на другом рабочем месте ..."; "" for any other error.
QString LockConflictText(const DbError &e);
