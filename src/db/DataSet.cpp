/*
 * An editable data set over a MemTable: Open runs the select SQL through the read transaction,
 * fills the table, and adds look-up and calculated columns after the database columns. Edit,
 * Insert or Append, Post, Cancel and Delete move the set between Browse, Edit and Insert. Without
 * cached updates each post or delete is written at once inside a WriteScope on the write
 * transaction. With cached updates each row's change is recorded, and ApplyUpdates later writes
 * the recorded changes of several sets together. A detail set listens to its master's table and
 * either reopens with the master's values as parameters (Requery) or filters its own rows by them
 * (LocalFilter). Every move first posts the pending edit and checks that open details can follow.
 */
#include "db/DataSet.h"
#include "db/WriteScope.h"
#include <QHash>
#include <algorithm>

namespace {
// A parameter that appears twice in the SQL is bound only once.
QStringList UniqueNames(const Statement &st)
{
    QStringList names = st.ParamNames();
    names.removeDuplicates();
    return names;
}
}

DataSet::DataSet(Transaction &read, Transaction &write) : m_read(read), m_write(write) {}

DataSet::~DataSet()
{
    // The set detaches from its master, and each detail is cut loose so that it never calls back
    // into a destroyed set.
    SetMaster(nullptr, {});
    for (DataSet *d : m_details) {
        d->m_master = nullptr;
        d->m_masterListener = 0;  // it lived on our table, which goes with us
    }
}

// --- set-up ----------------------------------------------------------------------------------

void DataSet::SetKey(const QString &column, const QString &generator, KeyTiming timing, int step)
{
    m_keyColumn = column;
    m_generator = generator;
    m_keyTiming = timing;
    m_keyStep = step;
}

Value DataSet::Param(const QString &name) const
{
    // Parameter names are kept in upper case, so the look-up ignores case; an unknown name gives a
    // null Value.
    auto it = m_params.find(name.toUpper());
    return it == m_params.end() ? Value() : it->second;
}

void DataSet::SetCachedUpdates(bool cached)
{
    // Turning cached updates off while changes are recorded is refused, because nothing would
    // write those changes later; turning them on is allowed at any time.
    if (!cached && HasPendingUpdates())
        throw DbError(QStringLiteral("Есть несохранённые изменения: сохраните или отмените их"));
    m_cached = cached;
}

void DataSet::AddLookupField(const QString &name, const QString &keyColumn, const MemTable &source,
                             const QString &sourceKey, const QString &resultColumn)
{
    // Derived columns are built into the table only by Open, so a field declared on an open set
    // would never appear; declaring it is refused instead.
    if (IsOpen()) throw DbError(QStringLiteral("Поле %1 нужно объявить до открытия набора данных").arg(name));
    DerivedSpec d;
    d.column.name = name;
    d.keyColumn = keyColumn;
    d.source = &source;
    d.sourceKey = sourceKey;
    d.resultColumn = resultColumn;
    m_derivedSpecs.push_back(std::move(d));
}

void DataSet::AddCalculatedField(const MemColumn &column, std::function<Value(const RowView &)> calculate)
{
    if (IsOpen()) throw DbError(QStringLiteral("Поле %1 нужно объявить до открытия набора данных").arg(column.name));
    DerivedSpec d;
    d.column = column;
    d.calculate = std::move(calculate);
    m_derivedSpecs.push_back(std::move(d));
}

void DataSet::SetMaster(DataSet *master, std::vector<std::pair<QString, QString>> links, MasterMode mode)
{
    // The set is first removed from the old master's detail list and from the old master's table
    // listeners.
    if (m_master) {
        auto &list = m_master->m_details;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (m_masterListener) m_master->m_table.RemoveListener(m_masterListener);
        m_masterListener = 0;
    }
    m_master = master;
    m_links = std::move(links);
    m_masterMode = mode;
    // Cleared so that the first MasterChanged after linking always reopens or filters, even when
    // the master's values look unchanged.
    m_linked = false;
    if (!m_master) return;
    m_master->m_details.push_back(this);
    // Every change to the master's table, the cursor moving included, ends in MasterChanged, which
    // itself decides whether anything needs doing.
    MemTable::Listener l;
    l.reset = [this] { MasterChanged(); };
    l.inserted = [this](int) { MasterChanged(); };
    l.removed = [this](int) { MasterChanged(); };
    l.changed = [this](int) { MasterChanged(); };
    l.currentChanged = [this] { MasterChanged(); };
    m_masterListener = m_master->m_table.AddListener(std::move(l));
}

// --- life ------------------------------------------------------------------------------------

void DataSet::SetState(State s)
{
    if (m_state == s) return;
    m_state = s;
    // The listeners are copied so that one may remove itself while they are being called. The same
    // state twice notifies nobody.
    auto listeners = m_stateListeners;  // a listener may remove itself
    for (auto &[id, f] : listeners) f(s);
}

void DataSet::RequireActive() const
{
    if (m_state == State::Inactive) throw DbError(QStringLiteral("Набор данных закрыт"));
}

void DataSet::Open()
{
    if (m_selectSql.isEmpty()) throw DbError(QStringLiteral("Для набора данных не задан запрос выборки"));
    if (HasPendingUpdates()) throw DbError(QStringLiteral("Есть несохранённые изменения: сохраните или отмените их"));
    // Details are checked before anything changes, so a refused post in a detail leaves this set
    // as it was.
    CheckDetailsCanFollow();
    if (m_master && m_masterMode == MasterMode::Requery) {
        m_lastLink = LinkValues();
        // In Requery mode the master's current values become the detail's parameters under the
        // detail-side link names, in upper case like every parameter.
        for (size_t i = 0; i < m_links.size(); ++i) m_params[m_links[i].second.toUpper()] = m_lastLink[i];
        m_linked = true;
    }

    Statement st(m_read, m_selectSql);
    for (const QString &name : UniqueNames(st)) {
        auto it = m_params.find(name.toUpper());
        // Every parameter in the select must have a value; a missing one stops Open before the
        // table is touched.
        if (it == m_params.end()) throw DbError(QStringLiteral("Не задано значение параметра :%1").arg(name));
        st.Set(name, it->second);
    }
    st.Open();

    std::vector<MemColumn> cols;
    for (const ColumnInfo &c : st.Columns()) cols.push_back(MemTable::ColumnFrom(c));
    m_dbColumns = int(cols.size());
    // Derived columns follow the database columns, so derived spec i is column m_dbColumns + i. A
    // look-up column takes its type and size from the source's result column.
    for (const DerivedSpec &d : m_derivedSpecs) {
        MemColumn c = d.column;
        if (d.source) {
            const MemColumn &result = d.source->Column(d.source->RequireColumn(d.resultColumn));
            c.type = result.type;
            c.size = result.size;
        }
        cols.push_back(c);
    }

    // While the table is being filled the set counts as inactive. On any failure the table is
    // closed and the listeners are told the set is inactive, so a half-filled table is never shown
    // as open.
    m_state = State::Inactive;
    m_table.DisableNotifications();
    try {
        m_table.SetColumns(cols);
        m_derived.clear();
        for (size_t i = 0; i < m_derivedSpecs.size(); ++i) {
            const DerivedSpec &s = m_derivedSpecs[i];
            Derived d;
            d.column = m_dbColumns + int(i);
            if (s.source) {
                d.keyColumn = m_table.RequireColumn(s.keyColumn);
                d.source = s.source;
                d.sourceKey = s.sourceKey;
                d.resultColumn = s.resultColumn;
            }
            d.calculate = s.calculate;
            m_derived.push_back(std::move(d));
        }
        m_table.Open();
        std::vector<Value> row(cols.size());
        while (st.Fetch()) {
            for (int c = 0; c < m_dbColumns; ++c) row[c] = st.Get(c);
            m_table.AppendValues(row);
        }
        st.Close();
        Recalculate();
        m_table.First();
    } catch (...) {
        m_table.Close();
        m_table.EnableNotifications();
        SetState(State::Inactive);
        throw;
    }
    // A new open starts with no recorded changes and no edit in progress.
    m_changes.clear();
    m_editOriginal.clear();
    m_editRow = -1;
    m_state = State::Browse;  // before the reset goes out: details ask whether we are open
    if (m_master && m_masterMode == MasterMode::LocalFilter) m_linked = false;
    ApplyFilters();
    m_table.EnableNotifications();
    // The state is already set directly, so listeners are called here rather than through
    // SetState, which would return at once because the state is unchanged.
    auto listeners = m_stateListeners;
    for (auto &[id, f] : listeners) f(m_state);
}

void DataSet::Close()
{
    if (m_state == State::Inactive) return;
    // Recorded cached changes and a pending edit are dropped without being written, and the user
    // filter is forgotten.
    m_changes.clear();
    m_editOriginal.clear();
    m_editRow = -1;
    m_userFilter = nullptr;
    m_state = State::Inactive;
    m_table.Close();
    auto listeners = m_stateListeners;
    for (auto &[id, f] : listeners) f(m_state);
}

void DataSet::Refresh()
{
    RequireActive();
    CheckBrowseMode();
    Value key;
    int keyCol = m_keyColumn.isEmpty() ? -1 : m_table.ColumnIndex(m_keyColumn);
    // The current row's key value and its position are remembered so that the cursor can be put
    // back after the reopen.
    if (keyCol >= 0 && !IsEmpty()) key = m_table.Field(keyCol);
    int recNo = RecNo();
    auto sortKeys = m_table.SortKeys();
    Open();
    // Open builds a new table, so the sort keys read before the reopen are applied again.
    if (!sortKeys.empty()) m_table.Sort(sortKeys);
    if (!(keyCol >= 0 && !key.isNull() && m_table.Locate({{m_keyColumn, key}}))) {
        // The key is looked for first; failing that the old position is used, clamped to the new
        // count. Example: on row 7 with only 5 rows left, SetRecNo(5); if that fails too, the
        // first row.
        if (!m_table.SetRecNo(std::min(recNo, RecordCount()))) m_table.First();
    }
}

void DataSet::RefreshRow()
{
    RequireActive();
    CheckBrowseMode();
    if (!IsEmpty()) RefreshFromDb(GetBookmark());
}

// --- walking ---------------------------------------------------------------------------------

void DataSet::CheckBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert) return;
    // A post refused by a check becomes a CheckError, so a move or a refresh never leaves an
    // unposted edit behind.
    if (auto failure = Post()) throw CheckError(*failure);
}

void DataSet::CheckDetailsCanFollow()
{
    // The check goes down the whole tree of details; each open detail must post its edit. A
    // Requery detail may not hold cached changes, because moving the master would reopen it and
    // lose them. A LocalFilter detail keeps its rows, so its changes survive the move.
    for (DataSet *d : m_details) {
        if (!d->IsOpen()) continue;
        d->CheckBrowseMode();
        d->CheckDetailsCanFollow();
        if (d->m_masterMode == MasterMode::Requery && d->HasPendingUpdates())
            throw DbError(QStringLiteral("Есть несохранённые изменения подчинённых данных: сохраните или отмените их"));
    }
}

// Each cursor move, Sort included, posts this set's edit and checks its details before the table
// moves; the move then reaches the details through their listeners.
#define DATASET_MOVE(call)         \
    RequireActive();               \
    CheckBrowseMode();             \
    CheckDetailsCanFollow();       \
    return call

void DataSet::First() { DATASET_MOVE(m_table.First()); }
void DataSet::Last() { DATASET_MOVE(m_table.Last()); }
void DataSet::Next() { DATASET_MOVE(m_table.Next()); }
void DataSet::Prior() { DATASET_MOVE(m_table.Prior()); }
bool DataSet::SetRecNo(int recNo) { DATASET_MOVE(m_table.SetRecNo(recNo)); }
bool DataSet::Locate(const FieldValues &values, LocateOptions options) { DATASET_MOVE(m_table.Locate(values, options)); }
bool DataSet::LocateNext(const FieldValues &values, LocateOptions options)
{
    DATASET_MOVE(m_table.LocateNext(values, options));
}
bool DataSet::GotoBookmark(Bookmark b) { DATASET_MOVE(m_table.GotoBookmark(b)); }
void DataSet::Sort(const std::vector<SortKey> &keys) { DATASET_MOVE(m_table.Sort(keys)); }
#undef DATASET_MOVE

void DataSet::SetFilter(const QString &expression)
{
    RequireActive();
    // A blank expression removes the user filter instead of compiling an empty one.
    SetFilter(expression.trimmed().isEmpty() ? nullptr : m_table.CompileFilter(expression));
}

void DataSet::SetFilter(std::function<bool(const RowView &)> predicate)
{
    RequireActive();
    CheckBrowseMode();
    CheckDetailsCanFollow();
    m_userFilter = std::move(predicate);
    ApplyFilters();
}

void DataSet::ClearFilter()
{
    SetFilter(std::function<bool(const RowView &)>());
}

// The user's filter, and in a local-filter detail the master's values.
void DataSet::ApplyFilters()
{
    if (!m_master || m_masterMode != MasterMode::LocalFilter) {
        if (m_userFilter) m_table.SetFilter(m_userFilter);
        else if (m_table.IsFiltered()) m_table.ClearFilter();
        return;
    }
    m_lastLink = LinkValues();
    m_linked = true;
    const bool none = !m_master->IsOpen() || m_master->IsEmpty();
    std::vector<int> cols;
    for (const auto &link : m_links) cols.push_back(m_table.RequireColumn(link.second));
    // The filter captures copies of the link values. A closed or empty master hides every row, and
    // a null link value matches no row. The user's filter applies only to rows that pass the link.
    m_table.SetFilter([cols, values = m_lastLink, none, user = m_userFilter](const RowView &row) {
        if (none) return false;
        for (size_t i = 0; i < cols.size(); ++i)
            if (values[i].isNull() || Value::Compare(row[cols[i]], values[i]) != 0) return false;
        return !user || user(row);
    });
}

std::vector<Value> DataSet::LinkValues() const
{
    std::vector<Value> values(m_links.size());
    // With the master closed or empty every link value is null.
    if (!m_master || !m_master->IsOpen() || m_master->IsEmpty()) return values;
    for (size_t i = 0; i < m_links.size(); ++i) values[i] = m_master->m_table.Field(m_links[i].first);
    return values;
}

void DataSet::MasterChanged()
{
    if (!m_master) return;
    if (m_masterMode == MasterMode::Requery) {
        // A closed master closes a Requery detail; a pending edit and recorded changes are dropped
        // with it.
        if (!m_master->IsOpen()) {
            Close();
            m_linked = false;
            return;
        }
        // Returns early when the link values are unchanged, so editing or moving the master within
        // the same link values does not reopen the detail.
        if (m_linked && IsOpen() && LinkValues() == m_lastLink) return;
        // Only reached past the guards of CheckDetailsCanFollow when the master itself drops its
        // row (a cancelled insert, cancelled updates): what hung on that row goes with it.
        if (m_state == State::Edit || m_state == State::Insert) Cancel();
        m_changes.clear();
        Open();
        return;
    }
    if (!IsOpen()) return;  // a local-filter detail is opened by its window
    // For a LocalFilter detail the filter is rebuilt only when the master's link values differ
    // from the ones it was built with; a pending edit is cancelled first, because its row may
    // become hidden.
    if (m_linked && LinkValues() == m_lastLink) return;
    if (m_state == State::Edit || m_state == State::Insert) Cancel();
    ApplyFilters();
}

// --- fields ----------------------------------------------------------------------------------

void DataSet::SetField(int column, const Value &value)
{
    RequireActive();
    if (column < 0 || column >= m_table.ColumnCount())
        throw DbError(QStringLiteral("Нет поля с номером %1").arg(column));
    if (IsDerived(column))
        throw DbError(QStringLiteral("Поле %1 вычисляется и не изменяется").arg(m_table.Column(column).name));
    // Setting a field in Browse starts an edit, so the original values are saved before the first
    // change.
    if (m_state == State::Browse) Edit();
    const Value before = m_table.Field(column);
    m_table.SetField(column, value);
    RecalcRow(m_table.GetBookmark());
    // The field-change callback runs only when the stored value really changed. The running list
    // keeps it from re-entering for the same column when the callback sets that column again,
    // while other columns may still trigger it. The list entry is removed on both normal and
    // thrown exits.
    if (!m_onFieldChanged || m_table.Field(column) == before) return;
    if (std::find(m_fieldChangeRunning.begin(), m_fieldChangeRunning.end(), column) != m_fieldChangeRunning.end())
        return;
    m_fieldChangeRunning.push_back(column);
    try {
        m_onFieldChanged(*this, column);
    } catch (...) {
        m_fieldChangeRunning.pop_back();
        throw;
    }
    m_fieldChangeRunning.pop_back();
}

Value DataSet::OldValue(const QString &name) const
{
    int c = m_table.RequireColumn(name);
    Bookmark row = m_table.GetBookmark();
    // A recorded cached change holds the values as read, so it comes before the edit's own
    // original. A row with neither gives its current value.
    for (const Change &ch : m_changes)
        if (ch.row == row && !ch.original.empty()) return ch.original[c];
    if (m_state == State::Edit && !m_editOriginal.empty()) return m_editOriginal[c];
    return m_table.Field(c);
}

void DataSet::RecalcRow(Bookmark row)
{
    if (m_derived.empty() || row < 0) return;
    for (const Derived &d : m_derived) {
        RowView view = m_table.ViewOf(row);
        // Derived values are recomputed in column order, and each calculation gets a fresh view of
        // the row, so a later derived column sees the values set for earlier ones.
        Value v = d.calculate ? d.calculate(view) : LookupValue(d, view[d.keyColumn]);
        m_table.SetValue(row, d.column, v);
    }
}

Value DataSet::LookupValue(const Derived &d, const Value &key) const
{
    if (key.isNull() || !d.source->IsOpen()) return {};
    int sk = d.source->ColumnIndex(d.sourceKey), rc = d.source->ColumnIndex(d.resultColumn);
    if (sk < 0 || rc < 0) return {};
    // Keys are compared as text, so an integer 5 matches a source key of "5". The first matching
    // source row wins, as in Recalculate.
    const QString k = key.toString();
    for (int r = 0; r < d.source->RecordCount(); ++r)
        if (d.source->ValueAt(r, sk).toString() == k) return d.source->ValueAt(r, rc);
    return {};
}

void DataSet::Recalculate()
{
    if (m_derived.empty() || !m_table.IsOpen()) return;
    // one pass over each look-up source instead of one per row
    std::vector<QHash<QString, Value>> indexes(m_derived.size());
    for (size_t i = 0; i < m_derived.size(); ++i) {
        const Derived &d = m_derived[i];
        if (!d.source || !d.source->IsOpen()) continue;
        int sk = d.source->ColumnIndex(d.sourceKey), rc = d.source->ColumnIndex(d.resultColumn);
        if (sk < 0 || rc < 0) continue;
        for (int r = d.source->RecordCount() - 1; r >= 0; --r)  // the first row of a key wins
            indexes[i].insert(d.source->ValueAt(r, sk).toString(), d.source->ValueAt(r, rc));
    }
    m_table.DisableNotifications();
    for (Bookmark row : m_table.Bookmarks()) {
        for (size_t i = 0; i < m_derived.size(); ++i) {
            const Derived &d = m_derived[i];
            RowView view = m_table.ViewOf(row);
            Value v;
            if (d.calculate) {
                v = d.calculate(view);
            } else {
                Value key = view[d.keyColumn];
                if (!key.isNull()) v = indexes[i].value(key.toString());
            }
            m_table.SetValue(row, d.column, v);
        }
    }
    m_table.EnableNotifications();
}

// --- editing ---------------------------------------------------------------------------------

void DataSet::Edit()
{
    RequireActive();
    if (m_state == State::Edit || m_state == State::Insert) return;
    if (IsEmpty()) throw DbError(QStringLiteral("Нет записи для изменения"));
    // The row's values are kept so that Cancel can restore them and OldValue and OLD_ parameters
    // can use them.
    m_editOriginal = m_table.CurrentValues();
    m_editRow = m_table.GetBookmark();
    SetState(State::Edit);
}

void DataSet::Append() { BeginNewRow(true); }
void DataSet::Insert() { BeginNewRow(false); }

void DataSet::BeginNewRow(bool append)
{
    RequireActive();
    CheckBrowseMode();
    CheckDetailsCanFollow();
    FieldValues init;
    if (m_master) {
        // Only link columns that come from the database are prefilled with the master's values;
        // derived link columns are left to be calculated.
        std::vector<Value> link = LinkValues();
        for (size_t i = 0; i < m_links.size(); ++i) {
            int c = m_table.ColumnIndex(m_links[i].second);
            if (c >= 0 && c < m_dbColumns) init.emplace_back(m_links[i].second, link[i]);
        }
    }
    // The current row is remembered so that a failed set-up or a Cancel can return the cursor to
    // it.
    m_beforeInsert = m_table.GetBookmark();
    if (append) m_table.Append(init);
    else m_table.Insert(init);
    m_editRow = m_table.GetBookmark();
    m_editOriginal.clear();
    m_state = State::Insert;  // so that the set-up below does not start an edit
    try {
        if (!m_generator.isEmpty() && m_keyTiming == KeyTiming::OnNewRow) TakeKey();
        if (m_onNewRow) m_onNewRow(*this);
        RecalcRow(m_editRow);
    } catch (...) {
        // A failure in key taking or in the new-row callback removes the half-made row and puts
        // the cursor back, so the set stays in Browse.
        m_table.Remove(m_editRow);
        m_table.GotoBookmark(m_beforeInsert);
        m_state = State::Browse;
        throw;
    }
    // Set to Browse first, so that SetState sees a change and tells the listeners about the
    // insert.
    m_state = State::Browse;
    SetState(State::Insert);
}

void DataSet::TakeKey()
{
    int kc = m_table.RequireColumn(m_keyColumn);
    // A generator is outside transactions; a transaction started only for it ends at once.
    const bool started = !m_write.IsActive();
    int64_t key = NextGeneratorValue(m_write, m_generator, m_keyStep);
    if (started) m_write.Commit();
    m_table.SetField(kc, Value(key));
}

std::optional<CheckFailure> DataSet::Post()
{
    RequireActive();
    if (m_state != State::Edit && m_state != State::Insert) return std::nullopt;
    // The before-post callback runs before the checks, so it can fill fields they look at. The
    // first failure is returned and the row stays in Edit or Insert.
    if (m_beforePost) m_beforePost(*this);
    for (const Check &check : m_checks)
        if (auto failure = check(*this)) return failure;
    // A BeforePost key is taken only when the key field is still null, so a key that was typed or
    // taken earlier is kept.
    if (!m_generator.isEmpty() && m_keyTiming == KeyTiming::BeforePost && m_table.Field(m_keyColumn).isNull()) {
        TakeKey();
        RecalcRow(m_editRow);
    }

    const Bookmark row = m_table.GetBookmark();
    const bool inserting = m_state == State::Insert;
    if (m_cached) {
        // A row edited again after an earlier post keeps its first change and its first original
        // values. An insert needs no originals.
        if (inserting) m_changes.push_back({row, ChangeKind::Insert, {}});
        else if (!FindChange(row)) m_changes.push_back({row, ChangeKind::Update, m_editOriginal});
    } else {
        std::vector<Value> current = m_table.CurrentValues();
        WriteScope write(m_write);  // nothing half-written stays; on failure the row stays in edit
        Execute(inserting ? ChangeKind::Insert : ChangeKind::Update, current, inserting ? current : m_editOriginal);
        write.Commit();
    }
    m_editOriginal.clear();
    SetState(State::Browse);
    // After a direct write the row is read back, so values the database set itself appear in the
    // table.
    if (!m_cached) RefreshFromDb(row);
    return std::nullopt;
}

void DataSet::Cancel()
{
    if (m_state == State::Edit) {
        // Cancelling an edit restores the values saved by Edit; cancelling an insert removes the
        // new row and returns to the row that was current before it.
        if (!m_editOriginal.empty()) m_table.RestoreRow(m_editRow, m_editOriginal);
    } else if (m_state == State::Insert) {
        m_table.Remove(m_editRow);
        m_table.GotoBookmark(m_beforeInsert);
    } else {
        return;
    }
    m_editOriginal.clear();
    SetState(State::Browse);
}

void DataSet::Delete()
{
    RequireActive();
    // A row that was never posted is only dropped; nothing goes to the database.
    if (m_state == State::Insert) return Cancel();
    if (m_state == State::Edit) Cancel();
    if (IsEmpty()) throw DbError(QStringLiteral("Нет записи для удаления"));
    CheckDetailsCanFollow();
    const Bookmark row = m_table.GetBookmark();
    std::vector<Value> values = m_table.CurrentValues();
    if (m_cached) {
        auto it = std::find_if(m_changes.begin(), m_changes.end(), [row](const Change &c) { return c.row == row; });
        // A row with no recorded change is recorded as a delete with its current values.
        if (it == m_changes.end()) m_changes.push_back({row, ChangeKind::Delete, values});
        else if (it->kind == ChangeKind::Insert) m_changes.erase(it);  // never reached the database
        else it->kind = ChangeKind::Delete;                            // keeps the values as read
    } else {
        WriteScope write(m_write);
        Execute(ChangeKind::Delete, values, values);
        write.Commit();
    }
    m_table.Delete();
}

// --- statements ------------------------------------------------------------------------------

Value DataSet::ParamValue(const QString &name, const std::vector<Value> &current, const std::vector<Value> &original) const
{
    const QString n = name.toUpper();
    auto dbColumn = [&](const QString &c) {
        int i = m_table.ColumnIndex(c);
        return i >= 0 && i < m_dbColumns ? i : -1;
    };
    // OLD_NAME takes the original values, which are the current ones for an insert or a delete.
    // Example: :OLD_EMPS_ID binds the EMPS_ID as read while :EMPS_ID binds the edited one. Derived
    // columns are never bound; a name that is neither a database column nor a parameter is
    // refused.
    if (n.startsWith(QLatin1String("OLD_"))) {
        int i = dbColumn(n.mid(4));
        if (i >= 0) return (original.empty() ? current : original)[i];
    }
    if (int i = dbColumn(n); i >= 0) return current[i];
    auto it = m_params.find(n);
    if (it != m_params.end()) return it->second;
    throw DbError(QStringLiteral("Не задано значение параметра :%1").arg(name));
}

void DataSet::Bind(Statement &st, const std::vector<Value> &current, const std::vector<Value> &original) const
{
    for (const QString &name : UniqueNames(st)) st.Set(name, ParamValue(name, current, original));
}

void DataSet::Execute(ChangeKind kind, const std::vector<Value> &current, const std::vector<Value> &original)
{
    const QString &sql = kind == ChangeKind::Insert ? m_insertSql : kind == ChangeKind::Update ? m_updateSql : m_deleteSql;
    if (sql.isEmpty()) {
        const char *what = kind == ChangeKind::Insert ? "добавление" : kind == ChangeKind::Update ? "изменение" : "удаление";
        throw DbError(QStringLiteral("Для этих данных %1 записей не предусмотрено").arg(QString::fromUtf8(what)));
    }
    Statement st(m_write, sql);
    Bind(st, current, original);
    st.Execute();
    // A row another workstation deleted (or whose key it changed) must not pass for saved.
    // A delete that finds nothing already has what was asked.
    if (kind == ChangeKind::Update && st.AffectedRows() == 0)
        throw DbError(QStringLiteral("Запись не найдена в базе данных: её удалил или изменил другой пользователь. "
                                     "Обновите данные."));
}

void DataSet::RefreshFromDb(Bookmark row)
{
    // The row's values are the parameters of the refresh SQL. Only database columns named in its
    // result are replaced; with no row returned the values stay as they were.
    if (m_refreshSql.isEmpty() || !m_table.BookmarkValid(row)) return;
    std::vector<Value> values = m_table.RowValues(row);
    Statement st(m_read, m_refreshSql);
    Bind(st, values, values);
    st.Open();
    if (st.Fetch()) {
        for (int c = 0; c < st.ColumnCount(); ++c) {
            int i = m_table.ColumnIndex(st.Columns()[c].name);
            if (i >= 0 && i < m_dbColumns) values[i] = st.Get(c);
        }
    }
    st.Close();
    m_table.RestoreRow(row, values);
    RecalcRow(row);
}

DataSet::Change *DataSet::FindChange(Bookmark row)
{
    for (Change &c : m_changes)
        if (c.row == row) return &c;
    return nullptr;
}

// --- cached changes --------------------------------------------------------------------------

void DataSet::ApplyUpdates(const std::vector<DataSet *> &sets)
{
    if (sets.empty()) return;
    // All the sets must share one write transaction, because one WriteScope has to cover every
    // statement.
    Transaction &w = sets.front()->m_write;
    for (DataSet *s : sets)
        if (&s->m_write != &w) throw DbError(QStringLiteral("Наборы данных записывают в разные транзакции"));
    for (DataSet *s : sets) s->CheckBrowseMode();
    if (std::none_of(sets.begin(), sets.end(), [](DataSet *s) { return s->HasPendingUpdates(); })) return;

    {
        WriteScope write(w);  // all or nothing; on failure the changes stay recorded for another attempt
        // Deletes run first, from the last set to the first; inserts and updates then run from the
        // first set to the last. Example: for {master, detail} the detail's deletes come before
        // the master's, and the master's inserts before the detail's.
        for (auto it = sets.rbegin(); it != sets.rend(); ++it)
            for (const Change &c : (*it)->m_changes)
                if (c.kind == ChangeKind::Delete) (*it)->Execute(c.kind, c.original, c.original);
        for (DataSet *s : sets)
            for (const Change &c : s->m_changes) {
                if (c.kind == ChangeKind::Delete) continue;
                // An insert or update writes the row's values as they are now, so edits made after
                // the change was recorded are written too.
                std::vector<Value> current = s->m_table.RowValues(c.row);
                s->Execute(c.kind, current, c.kind == ChangeKind::Insert ? current : c.original);
            }
        write.Commit();
    }
    // Recorded changes are cleared and rows reread only after the commit; a throw above leaves the
    // changes recorded.
    for (DataSet *s : sets) s->AfterApply();
}

void DataSet::AfterApply()
{
    std::vector<Change> done;
    done.swap(m_changes);
    for (const Change &c : done)
        if (c.kind != ChangeKind::Delete) RefreshFromDb(c.row);
}

void DataSet::CancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert) Cancel();
    if (m_changes.empty()) return;
    std::vector<Change> undo;
    undo.swap(m_changes);
    m_table.DisableNotifications();
    // Changes are undone in reverse order. A deleted row is brought back and then given its values
    // as read, which also undoes an update that came before the delete.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        switch (it->kind) {
        case ChangeKind::Insert: m_table.Remove(it->row); break;
        case ChangeKind::Update: m_table.RestoreRow(it->row, it->original); break;
        case ChangeKind::Delete:
            m_table.Undelete(it->row);
            m_table.RestoreRow(it->row, it->original);
            break;
        }
    }
    m_table.EnableNotifications();
}

// --- notifications ---------------------------------------------------------------------------

int DataSet::AddListener(Listener listener)
{
    int id = m_table.AddListener(std::move(listener.rows));
    // The state listener is stored under the id of the row listener, so one id removes both.
    if (listener.stateChanged) m_stateListeners[id] = std::move(listener.stateChanged);
    return id;
}

void DataSet::RemoveListener(int id)
{
    m_table.RemoveListener(id);
    m_stateListeners.erase(id);
}
