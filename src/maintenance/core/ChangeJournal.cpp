/*
 * Undoes and purges the change journal that the database's triggers fill. The journal lines of one
 * operation are read in order and folded into one RowChange per table and key, holding the kind of
 * the first and last line and the first old and last new value of each column. PlanUndo uses these
 * rows to look for journaled changes made by later operations and for rows whose current values no
 * longer match what the operation left. UndoOperation repeats that check inside its own write
 * transaction, refuses on any conflict, and otherwise writes the before-values back. PurgeJournal
 * deletes old operations and then records the purge as an operation of its own.
 */
#include "maintenance/core/ChangeJournal.h"
#include "db/OperationTag.h"
#include "db/UserError.h"
#include "db/WriteScope.h"
#include "platform/ProgramFile.h"
#include "schema/DatabaseSchema.h"
#include <QDir>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// One journaled table and the name of its integer key column, which is the column the journal's
// JRN_KEY refers to.
struct TableInfo {
    QString name, key;
};

// Parents before children: re-created rows go in this order, removed rows in the reverse one.
const std::vector<TableInfo> &Tables()
{
    // The undo follows this order: it deletes added rows walking from the end and re-creates or
    // updates rows walking from the start. Moving an entry changes the order of the undo's writes.
    static const std::vector<TableInfo> t = {
        {"CORPORATE", "CORP_ID"},   {"STIMULATE", "STIM_ID"},         {"PROFESSION", "PROF_ID"},
        {"STAGE", "STG_ID"},        {"EMPLIST", "EMP_ID"},            {"EMPSTAF", "EMPS_ID"},
        {"EMPSSTIMULATE", "EMPSS_ID"}, {"EMPSPEC", "EMPSS_ID"},       {"STAFF", "STF_ID"},
        {"STAFFSTIMULATE", "STFS_ID"},
    };
    return t;
}

// Returns null for a table not in the list. FindChangedOutsideJournal then skips that table's
// rows, and UndoOperation never touches them.
const TableInfo *FindTable(const QString &name)
{
    for (const TableInfo &t : Tables())
        if (t.name == name) return &t;
    return nullptr;
}

// What the operation did to one row, from its journal lines in order.
struct RowChange {
    QChar firstKind, lastKind;
    std::map<QString, Value> before;  // each column's value before the operation (first mention)
    std::map<QString, Value> after;   // and after it (last mention)
    bool existedBefore() const { return firstKind != QLatin1Char('I'); }
    bool existsAfter() const { return lastKind != QLatin1Char('D'); }
};

using RowKey = std::pair<QString, int64_t>;

std::map<RowKey, RowChange> ReadOperationRows(Transaction &tr, int64_t operation)
{
    std::map<RowKey, RowChange> rows;
    // ORDER BY JRN_ID keeps the lines in the order they were written. Because of that, the first
    // mention of a column is its old value and the last mention is its new one.
    Statement st(tr, QStringLiteral("SELECT JRN_TABLE, JRN_KEY, JRN_KIND, JRN_COLUMN, JRN_OLD, JRN_NEW FROM JOURNAL "
                                    "WHERE JOP_ID = :OP ORDER BY JRN_ID"));
    st.Set(QStringLiteral("OP"), Value(operation));
    st.Open();
    while (st.Fetch()) {
        // The table name is trimmed so the key matches the names in Tables(). The first line seen
        // for a key creates its entry with a null firstKind.
        RowChange &r = rows[{st.Get(0).toString().trimmed(), st.Get(1).toInt64()}];
        const QChar kind = st.Get(2).toString().at(0);
        if (r.firstKind.isNull()) r.firstKind = kind;
        r.lastKind = kind;
        const QString column = st.Get(3).toString().trimmed();
        if (!r.before.count(column)) r.before[column] = st.Get(4);
        r.after[column] = st.Get(5);
    }
    st.Close();
    return rows;
}

// The columns of a table as the server knows them: the only names spliced into the undo's SQL.
QSet<QString> TableColumns(Transaction &tr, const QString &table)
{
    QSet<QString> columns;
    Statement st(tr, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T"));
    st.Set(QStringLiteral("T"), Value(table));
    st.Open();
    while (st.Fetch()) columns.insert(st.Get(0).toString());
    st.Close();
    return columns;
}

void RequireJournal(Transaction &tr)
{
    if (!HasChangeJournal(tr))
        throw UserError(QStringLiteral("В базе нет журнала изменений: его добавляет скрипт обновления %1").arg(JournalScriptName));
}

struct OperationHead {
    QString description;
    QDateTime time;
};

// Throws UserError when the number is not in JOURNAL_OPERATION. PlanUndo calls this both for the
// operation being undone and for each later operation that a conflict names.
OperationHead ReadOperation(Transaction &tr, int64_t operation)
{
    Statement st(tr, QStringLiteral("SELECT JOP_DESCRIPTION, JOP_TIME FROM JOURNAL_OPERATION WHERE JOP_ID = :OP"));
    st.Set(QStringLiteral("OP"), Value(operation));
    st.Open();
    if (!st.Fetch()) throw UserError(QStringLiteral("Операции %1 нет в журнале изменений").arg(operation));
    OperationHead h{st.Get(0).toString(), st.Get(1).toDateTime()};
    st.Close();
    return h;
}

// Rows changed by an operation after `operation`, as the journal tells it.
void FindLaterChanges(Transaction &tr, int64_t operation, const std::map<RowKey, RowChange> &rows, UndoPlan &plan)
{
    // Keys are grouped per table and queried in slices of at most 1000 per IN list; for example,
    // 2500 keys give slices of 1000, 1000 and 500. MIN(JOP_ID) gives, for each key, the earliest
    // operation after `operation` that touched it. That operation becomes the conflict's
    // laterOperation.
    std::map<QString, std::vector<int64_t>> keysOf;
    for (const auto &[k, r] : rows) keysOf[k.first].push_back(k.second);
    for (auto &[table, keys] : keysOf) {
        for (size_t from = 0; from < keys.size(); from += 1000) {
            const std::vector<int64_t> slice(keys.begin() + from, keys.begin() + std::min(keys.size(), from + 1000));
            Statement st(tr, QStringLiteral("SELECT J.JRN_KEY, MIN(J.JOP_ID) FROM JOURNAL J WHERE J.JRN_TABLE = :T "
                                            "AND J.JRN_KEY IN (%1) AND J.JOP_ID > :OP GROUP BY J.JRN_KEY")
                                 .arg(IntegerKeyList(slice)));
            st.Set(QStringLiteral("T"), Value(table));
            st.Set(QStringLiteral("OP"), Value(operation));
            st.Open();
            while (st.Fetch()) plan.conflicts.push_back({table, st.Get(0).toInt64(), st.Get(1).toInt64(), {}, {}});
            st.Close();
        }
    }
}

// Rows whose current values differ from what the operation left although the journal holds no
// later change (written while the journal's triggers were not there, for example).
void FindChangedOutsideJournal(Transaction &tr, const std::map<RowKey, RowChange> &rows, UndoPlan &plan)
{
    std::set<RowKey> known;
    // Rows that already have a journaled conflict are left out, so each row is reported at most
    // once.
    for (const UndoConflict &c : plan.conflicts) known.insert({c.table, c.key});
    std::map<QString, std::vector<int64_t>> keysOf;
    for (const auto &[k, r] : rows)
        if (!known.count(k)) keysOf[k.first].push_back(k.second);
    for (auto &[table, keys] : keysOf) {
        const TableInfo *info = FindTable(table);
        if (!info) continue;
        const QSet<QString> valid = TableColumns(tr, table);
        // every column the operation mentioned for any of these rows, as text the way the journal keeps it
        QStringList columns;
        for (int64_t key : keys)
            for (const auto &[c, v] : rows.at({table, key}).after)
                if (valid.contains(c) && c != info->key && !columns.contains(c)) columns << c;
        // Each column is cast to VARCHAR(500) so it can be compared as text with the journal's
        // values. The selected column at index i+1 is columns[i]; the comparison below relies on
        // this order.
        QString select = QStringLiteral("SELECT ") + info->key;
        for (const QString &c : columns) select += QStringLiteral(", CAST(%1 AS VARCHAR(500))").arg(c);
        std::map<int64_t, std::vector<Value>> current;
        for (size_t from = 0; from < keys.size(); from += 1000) {
            const std::vector<int64_t> slice(keys.begin() + from, keys.begin() + std::min(keys.size(), from + 1000));
            Statement st(tr, select + QStringLiteral(" FROM %1 WHERE %2 IN (%3)").arg(table, info->key, IntegerKeyList(slice)));
            st.Open();
            while (st.Fetch()) {
                std::vector<Value> v;
                for (int i = 1; i < st.ColumnCount(); ++i) v.push_back(st.Get(i));
                current[st.Get(0).toInt64()] = std::move(v);
            }
            st.Close();
        }
        for (int64_t key : keys) {
            const RowChange &r = rows.at({table, key});
            const auto it = current.find(key);
            // A difference in existence alone is a conflict. For example, the operation deleted
            // the row (existsAfter false) but the row is found now, or the other way round.
            bool differs = (it != current.end()) != r.existsAfter();
            if (!differs && it != current.end()) {
                for (int i = 0; i < columns.size() && !differs; ++i) {
                    const auto a = r.after.find(columns[i]);
                    // The column list is shared by every key of the table, so a column that this
                    // row's operation never set is skipped. Null against non-null, or unequal
                    // text, marks the row as changed.
                    if (a == r.after.end()) continue;
                    const Value &now = it->second[size_t(i)];
                    differs = now.isNull() != a->second.isNull()
                              || (!now.isNull() && now.toString() != a->second.toString());
                }
            }
            // A laterOperation of 0 is what UndoConflictText reports as a change with no journal
            // entry.
            if (differs) plan.conflicts.push_back({table, key, 0, {}, {}});
        }
    }
}

} // namespace

const std::vector<QString> &JournaledTables()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> n;
        for (const TableInfo &t : Tables()) n.push_back(t.name);
        return n;
    }();
    return names;
}

QString JournalScriptPath() { return QDir(ProgramDataPath(QStringLiteral("Update"))).filePath(JournalScriptName); }

UndoPlan PlanUndo(Transaction &tr, int64_t operation)
{
    RequireJournal(tr);
    const OperationHead head = ReadOperation(tr, operation);
    UndoPlan plan;
    plan.operation = operation;
    plan.description = head.description;
    plan.time = head.time;
    const std::map<RowKey, RowChange> rows = ReadOperationRows(tr, operation);
    // A row that the operation both added and deleted counts neither here nor in the writes, so
    // plan.rows may be smaller than the number of keys read.
    for (const auto &[k, r] : rows)
        if (r.existedBefore() || r.existsAfter()) ++plan.rows;
    FindLaterChanges(tr, operation, rows, plan);
    FindChangedOutsideJournal(tr, rows, plan);
    // Each later operation's description and time are read once, however many conflicts name that
    // operation.
    std::map<int64_t, OperationHead> heads;
    for (UndoConflict &c : plan.conflicts) {
        if (!c.laterOperation) continue;
        if (!heads.count(c.laterOperation)) heads[c.laterOperation] = ReadOperation(tr, c.laterOperation);
        c.laterDescription = heads[c.laterOperation].description;
        c.laterTime = heads[c.laterOperation].time;
    }
    return plan;
}

QString UndoConflictText(const UndoPlan &plan, int limit)
{
    QStringList lines;
    for (const UndoConflict &c : plan.conflicts) {
        // Once `limit` lines are written, one summary line counts the rest. For example, 25
        // conflicts with limit 20 give 20 lines and then "... и ещё 5".
        if (int(lines.size()) == limit) {
            lines << QStringLiteral("... и ещё %1").arg(plan.conflicts.size() - size_t(limit));
            break;
        }
        lines << (c.laterOperation
                      ? QStringLiteral("%1, ключ %2: изменена позже операцией %3 «%4» (%5)")
                            .arg(c.table).arg(c.key).arg(c.laterOperation).arg(c.laterDescription,
                                                                                c.laterTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
                      : QStringLiteral("%1, ключ %2: изменена без записи в журнале").arg(c.table).arg(c.key));
    }
    return lines.join(QLatin1Char('\n'));
}

int64_t UndoOperation(Database &db, int64_t operation)
{
    Transaction tr(db, Transaction::Kind::Write);
    WriteScope write(tr);
    // The plan is built in the same write transaction as the writes, so the conflict check and the
    // undo see the same rows.
    const UndoPlan plan = PlanUndo(tr, operation);
    if (!plan.conflicts.empty())
        throw UserError(QStringLiteral("Операцию %1 «%2» отменить нельзя: строки, которые она изменила, изменены позже. "
                                       "Ничего не записано.\n%3")
                            .arg(operation).arg(plan.description, UndoConflictText(plan)));
    // This check comes after the conflict check, so an operation with conflicts is reported as
    // conflicting even if it counts no rows.
    if (plan.rows == 0) throw UserError(QStringLiteral("Операция %1 не изменила ни одной строки: отменять нечего").arg(operation));
    const std::map<RowKey, RowChange> rows = ReadOperationRows(tr, operation);

    // The tag is set before any write, so the undo's own changes are journaled under the new
    // «Отмена операции» operation, with the undone operation's number passed along.
    TagOperation(tr, QStringLiteral("Отмена операции %1: %2").arg(operation).arg(plan.description), operation);
    std::map<QString, QSet<QString>> columnsOf;
    auto validColumns = [&](const QString &table) -> const QSet<QString> & {
        auto it = columnsOf.find(table);
        if (it == columnsOf.end()) it = columnsOf.emplace(table, TableColumns(tr, table)).first;
        return it->second;
    };

    // rows the operation added: children first
    for (auto t = Tables().rbegin(); t != Tables().rend(); ++t) {
        // One DELETE statement per table is reused for every key the operation inserted and left
        // in place.
        Statement st(tr, QStringLiteral("DELETE FROM %1 WHERE %2 = :K").arg(t->name, t->key));
        for (const auto &[k, r] : rows)
            if (k.first == t->name && !r.existedBefore() && r.existsAfter()) {
                st.Set(QStringLiteral("K"), Value(k.second));
                st.Execute();
            }
    }
    // rows it changed, then rows it deleted (parents first): their values before it
    std::map<QString, std::unique_ptr<Statement>> prepared;
    // Parents come first here, so a deleted parent is back before its children are re-inserted.
    for (const TableInfo &t : Tables()) {
        const QSet<QString> &valid = validColumns(t.name);
        for (const auto &[k, r] : rows) {
            if (k.first != t.name || !r.existedBefore()) continue;
            QStringList names;
            std::vector<Value> values;
            for (const auto &[c, v] : r.before) {
                // Any journal column that the table no longer has stops the whole undo before it
                // writes the current row. Commit is never reached in that case.
                if (!valid.contains(c))
                    throw UserError(QStringLiteral("В журнале столбец %1 таблицы %2, которого в базе нет").arg(c, t.name));
                if (c == t.key) continue;
                names << c;
                values.push_back(v);
            }
            QString sql;
            if (r.existsAfter()) {
                // A row changed only in its key column has nothing to set and is skipped.
                if (names.isEmpty()) continue;
                QStringList sets;
                for (int i = 0; i < names.size(); ++i) sets << QStringLiteral("%1 = CAST(:V%2 AS VARCHAR(500))").arg(names[i]).arg(i);
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :K").arg(t.name, sets.join(QStringLiteral(", ")), t.key);
            } else {
                QStringList params;
                for (int i = 0; i < names.size(); ++i) params << QStringLiteral("CAST(:V%1 AS VARCHAR(500))").arg(i);
                // For example, STAGE with before-values for columns A and B gives INSERT INTO
                // STAGE (STG_ID, A, B) VALUES (:K, CAST(:V0 AS VARCHAR(500)), CAST(:V1 AS
                // VARCHAR(500))).
                sql = QStringLiteral("INSERT INTO %1 (%2%3) VALUES (:K%4)")
                          .arg(t.name, t.key, names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(QStringLiteral(", ")),
                               params.isEmpty() ? QString() : QStringLiteral(", ") + params.join(QStringLiteral(", ")));
            }
            // rows of one table changed in the same columns share one prepared statement
            auto it = prepared.find(sql);
            // The statement text is the cache key, so only rows of one table whose before-values
            // name the same columns share a statement.
            if (it == prepared.end()) it = prepared.emplace(sql, std::make_unique<Statement>(tr, sql)).first;
            Statement &st = *it->second;
            st.Set(QStringLiteral("K"), Value(k.second));
            for (size_t i = 0; i < values.size(); ++i) st.Set(QStringLiteral("V%1").arg(i), values[i]);
            st.Execute();
        }
    }
    // The prepared statements are released before the commit.
    prepared.clear();
    // Reads this transaction's journal operation number, kept in the USER_TRANSACTION context
    // variable JOURNAL_OP, and returns it as the undo's own operation.
    const int64_t undo = QueryValue(tr, QStringLiteral("SELECT CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'JOURNAL_OP') AS BIGINT) "
                                                       "FROM RDB$DATABASE")).toInt64();
    write.Commit();
    return undo;
}

int PurgeJournal(Database &db, const QDate &before)
{
    Transaction tr(db, Transaction::Kind::Write);
    WriteScope write(tr);
    RequireJournal(tr);
    std::vector<int64_t> ops;
    {
        // The cutoff is midnight at the start of `before`, so that day's operations stay. For
        // example, 10.03 removes only operations timed before 10.03 00:00.
        Statement st(tr, QStringLiteral("SELECT JOP_ID FROM JOURNAL_OPERATION WHERE JOP_TIME < :D"));
        st.Set(QStringLiteral("D"), Value(QDateTime(before, QTime(0, 0))));
        st.Open();
        while (st.Fetch()) ops.push_back(st.Get(0).toInt64());
        st.Close();
    }
    int64_t lines = 0;
    {
        // For each operation, its JOURNAL rows go first and then the operation's head. `lines`
        // adds up the rows deleted, for the purge's description.
        Statement rowsOf(tr, QStringLiteral("DELETE FROM JOURNAL WHERE JOP_ID = :OP"));
        Statement op(tr, QStringLiteral("DELETE FROM JOURNAL_OPERATION WHERE JOP_ID = :OP"));
        for (int64_t id : ops) {
            rowsOf.Set(QStringLiteral("OP"), Value(id));
            rowsOf.Execute();
            lines += rowsOf.AffectedRows();
            op.Set(QStringLiteral("OP"), Value(id));
            op.Execute();
        }
    }
    // the purge leaves an operation of its own, with no rows: who removed what, and when
    TagOperation(tr, QStringLiteral("Очистка журнала до %1: удалено операций %2, строк %3")
                         .arg(before.toString(QStringLiteral("dd.MM.yyyy"))).arg(ops.size()).arg(lines));
    ExecSql(tr, QStringLiteral("EXECUTE PROCEDURE JOURNAL_CURRENT_OPERATION"));
    write.Commit();
    // Returns the number of operations removed, not the number of journal lines.
    return int(ops.size());
}
