#pragma once
// An editable data set: a MemTable filled by a select statement, with the statements that
// write a row back (insert, update, delete, refresh), the states browse / edit / insert, checks
// before a post, keys from a generator, master/detail links, look-up and calculated fields.
//
// Reads run in the read transaction, writes in the write transaction. The statements name
// their parameters after columns (":EMP_FNAME"); ":OLD_<column>" is the column's value as it
// was read, so "UPDATE EMPLIST SET ... WHERE EMP_ID = :OLD_EMP_ID" finds the row even when
// the key itself was changed. A parameter that names no column takes the value given with
// SetParam (":DEP_ID_INTERNAL").
//
// Immediate mode (the default): every post or delete is committed at once; a server error
// rolls the write transaction back and leaves the row in edit for correction. Cached mode:
// posts and deletes are only recorded; ApplyUpdates writes them all in one transaction and
// commits, or rolls everything back and keeps the changes for another attempt.
//
// Nothing here shows a window: a refused check comes back as a CheckFailure, server errors as
// DbError.
#include "db/Database.h"
#include "db/MemTable.h"
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

struct CheckFailure {
    QString message;  // shown to the user as it stands
    QString column;   // the column whose editor gets the focus; may be empty
};

class DataSet;
using Check = std::function<std::optional<CheckFailure>(const DataSet &)>;

// Thrown when a pending edit has to be posted on the way (moving to another row, applying
// cached changes) and a check refuses it. The row stays in edit.
class CheckError : public std::runtime_error {
public:
    explicit CheckError(CheckFailure f) : std::runtime_error(f.message.toStdString()), m_failure(std::move(f)) {}
    const CheckFailure &failure() const { return m_failure; }
private:
    CheckFailure m_failure;
};

class DataSet {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class KeyTiming { OnNewRow, BeforePost };
    // Requery: the detail is selected again with the master's values as parameters whenever
    // the master row changes. LocalFilter: the detail is read once and only filtered in memory
    // by the master's values, so cached changes of every master row are kept together.
    enum class MasterMode { Requery, LocalFilter };

    DataSet(Transaction &read, Transaction &write);
    ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // --- set-up ------------------------------------------------------------------------------
    void SetSelectSql(const QString &sql) { m_selectSql = sql; }
    void SetInsertSql(const QString &sql) { m_insertSql = sql; }
    void SetUpdateSql(const QString &sql) { m_updateSql = sql; }
    void SetDeleteSql(const QString &sql) { m_deleteSql = sql; }
    void SetRefreshSql(const QString &sql) { m_refreshSql = sql; }
    // The key column; with a generator, new rows take its next value at the given moment
    // (before post only when the key is still NULL).
    void SetKey(const QString &column, const QString &generator = {}, KeyTiming timing = KeyTiming::BeforePost,
                int step = 1);
    void SetParam(const QString &name, const Value &value) { m_params[name.toUpper()] = value; }
    Value Param(const QString &name) const;
    void SetCachedUpdates(bool cached);
    bool CachedUpdates() const { return m_cached; }

    // Extra columns after those of the select, kept up to date for every row; they can be
    // sorted, filtered and located on, and are never written to the database.
    // Look-up: the value of `resultColumn` in the row of `source` whose `sourceKey` equals
    // this row's `keyColumn` (NULL when there is none).
    void AddLookupField(const QString &name, const QString &keyColumn, const MemTable &source,
                        const QString &sourceKey, const QString &resultColumn);
    void AddLookupField(const QString &name, const QString &keyColumn, const DataSet &source,
                        const QString &sourceKey, const QString &resultColumn)
    {
        AddLookupField(name, keyColumn, source.Table(), sourceKey, resultColumn);
    }
    void AddCalculatedField(const MemColumn &column, std::function<Value(const RowView &)> calculate);
    // Computes the look-up and calculated fields of every row again (after a source changed).
    void Recalculate();

    void AddCheck(Check check) { m_checks.push_back(std::move(check)); }
    // Runs on every new row after its key is taken: defaults such as the organisation key.
    void SetOnNewRow(std::function<void(DataSet &)> f) { m_onNewRow = std::move(f); }
    // Runs on post before the checks: fill-ins such as a full name defaulting to the short one.
    void SetBeforePost(std::function<void(DataSet &)> f) { m_beforePost = std::move(f); }
    // Runs after SetField changed a column of the current row (not for rows read, restored or
    // cancelled): rules between fields such as an average following its parts. It may set
    // other fields; it is not called again for the column it is running for.
    void SetOnFieldChanged(std::function<void(DataSet &, int column)> f) { m_onFieldChanged = std::move(f); }

    // links: master column -> detail parameter (Requery) or detail column (LocalFilter). New
    // detail rows receive the master's values in detail columns of those names.
    void SetMaster(DataSet *master, std::vector<std::pair<QString, QString>> links,
                   MasterMode mode = MasterMode::Requery);

    // --- life --------------------------------------------------------------------------------
    void Open();
    void Close();
    bool IsOpen() const { return m_state != State::Inactive; }
    State GetState() const { return m_state; }
    // Selects again and goes back to the row with the same key (or the same number).
    void Refresh();
    // Reads the current row again with the refresh statement.
    void RefreshRow();

    // --- walking (a pending edit is posted first; a refused check throws CheckError) ---------
    void First();
    void Last();
    void Next();
    void Prior();
    bool SetRecNo(int recNo);
    bool Locate(const FieldValues &values, LocateOptions options = {});
    bool LocateNext(const FieldValues &values, LocateOptions options = {});
    bool GotoBookmark(Bookmark b);
    bool Eof() const { return m_table.Eof(); }
    bool Bof() const { return m_table.Bof(); }
    bool IsEmpty() const { return m_table.IsEmpty(); }
    int RecNo() const { return m_table.RecNo(); }
    int RecordCount() const { return m_table.RecordCount(); }
    Bookmark GetBookmark() const { return m_table.GetBookmark(); }
    void Sort(const std::vector<SortKey> &keys);
    void SetFilter(const QString &expression);
    void SetFilter(std::function<bool(const RowView &)> predicate);
    void ClearFilter();
    // The filter set with SetFilter (empty when none); closing drops it.
    const std::function<bool(const RowView &)> &Filter() const { return m_userFilter; }

    // --- fields ------------------------------------------------------------------------------
    const MemTable &Table() const { return m_table; }
    int ColumnIndex(const QString &name) const { return m_table.ColumnIndex(name); }
    Value Field(int column) const { return m_table.Field(column); }
    Value Field(const QString &name) const { return m_table.Field(name); }
    // Puts the data set into edit when it browses. Look-up and calculated fields refuse.
    void SetField(int column, const Value &value);
    void SetField(const QString &name, const Value &value) { SetField(m_table.RequireColumn(name), value); }
    // The value as it was read (the current one for a row not yet in the database).
    Value OldValue(const QString &name) const;

    // --- editing -----------------------------------------------------------------------------
    void Append();
    void Insert();
    void Edit();
    // Runs the fill-ins and the checks; a refused check comes back and the row stays in edit.
    // Otherwise writes the row (or records it in cached mode) and returns to browse; the
    // refresh statement then reads back what the server's triggers made of it.
    std::optional<CheckFailure> Post();
    void Cancel();
    void Delete();

    // --- cached changes ------------------------------------------------------------------------
    bool HasPendingUpdates() const { return !m_changes.empty(); }
    void ApplyUpdates() { ApplyUpdates({this}); }
    // One transaction for several data sets sharing a write transaction (master first):
    // deletes run from the last data set to the first, then inserts and updates from the first
    // to the last, each data set in the order its changes were made.
    static void ApplyUpdates(const std::vector<DataSet *> &sets);
    void CancelUpdates();

    // --- notifications -------------------------------------------------------------------------
    struct Listener {
        MemTable::Listener rows;
        std::function<void(State)> stateChanged;
    };
    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    enum class ChangeKind { Insert, Update, Delete };
    struct Change {
        Bookmark row;
        ChangeKind kind;
        std::vector<Value> original;  // as read from the database (Update, Delete)
    };
    struct Derived {
        int column;
        // look-up
        int keyColumn = -1;
        const MemTable *source = nullptr;
        QString sourceKey, resultColumn;
        // calculated
        std::function<Value(const RowView &)> calculate;
    };
    struct DerivedSpec {
        MemColumn column;
        QString keyColumn;
        const MemTable *source = nullptr;
        QString sourceKey, resultColumn;
        std::function<Value(const RowView &)> calculate;
    };

    void SetState(State s);
    void RequireActive() const;
    void CheckBrowseMode();
    void CheckDetailsCanFollow();
    void BeginNewRow(bool append);
    void TakeKey();
    bool IsDerived(int column) const { return column >= m_dbColumns; }
    void RecalcRow(Bookmark row);
    void ApplyFilters();
    Value LookupValue(const Derived &d, const Value &key) const;
    Value ParamValue(const QString &name, const std::vector<Value> &current, const std::vector<Value> &original) const;
    void Bind(Statement &st, const std::vector<Value> &current, const std::vector<Value> &original) const;
    void Execute(ChangeKind kind, const std::vector<Value> &current, const std::vector<Value> &original);
    void RefreshFromDb(Bookmark row);
    Change *FindChange(Bookmark row);
    void AfterApply();
    void MasterChanged();
    std::vector<Value> LinkValues() const;

    Transaction &m_read;
    Transaction &m_write;
    QString m_selectSql, m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    QString m_keyColumn, m_generator;
    KeyTiming m_keyTiming = KeyTiming::BeforePost;
    int m_keyStep = 1;
    std::map<QString, Value> m_params;
    bool m_cached = false;
    std::vector<DerivedSpec> m_derivedSpecs;
    std::vector<Derived> m_derived;
    int m_dbColumns = 0;
    std::vector<Check> m_checks;
    std::function<void(DataSet &)> m_onNewRow, m_beforePost;
    std::function<void(DataSet &, int)> m_onFieldChanged;
    std::vector<int> m_fieldChangeRunning;  // columns whose change handler is running

    MemTable m_table;
    State m_state = State::Inactive;
    std::vector<Value> m_editOriginal;
    Bookmark m_editRow = -1;
    Bookmark m_beforeInsert = -1;
    std::vector<Change> m_changes;
    std::map<int, std::function<void(State)>> m_stateListeners;

    DataSet *m_master = nullptr;
    std::vector<std::pair<QString, QString>> m_links;
    MasterMode m_masterMode = MasterMode::Requery;
    std::vector<Value> m_lastLink;
    bool m_linked = false;
    std::function<bool(const RowView &)> m_userFilter;
    std::vector<DataSet *> m_details;
    int m_masterListener = 0;  // our listener on the master's table
};
