/*
 * Adapts an in-memory table, optionally reached through a data set with edit states, to a Qt table
 * model for the grid. Listener callbacks for reset, insert, remove, change and current-row moves
 * become Qt model signals. View rows map to table rows one to one, or, in tree mode, through a
 * depth-first order rebuilt from key and parent fields. Cell text is formatted per column kind and
 * parsed back on edit. Look-up texts and footer totals are cached and marked dirty by the
 * notifications. The filter row's entries are compiled into one row predicate that is handed to
 * the table or the data set.
 */
#include "ui/GridModel.h"
#include "ui/DisplayRules.h"
#include "db/DateText.h"
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

QString TitleForMessages(const GridColumn &c)
{
    QString t = c.title;
    // Two-level titles are stored with a bar between their parts, and messages show a slash there
    // instead. A column with no title is named by its field.
    t.replace('|', QStringLiteral(" / "));
    return t.isEmpty() ? c.field : t;
}

bool IsIntegerType(ColumnType t)
{
    // Key columns count as integers here as well, so they parse, sum and show without decimals.
    return t == ColumnType::Integer || t == ColumnType::BigInt || t == ColumnType::Key;
}

// "12.03.2024", "12.3.24", "12032024": the forms people type dates in.
QDate ReadDate(const QString &text)
{
    QString s = text.trimmed();
    // Commas, slashes and hyphens all become dots, so 12/03/2024 and 12-03-2024 read like
    // 12.03.2024. Four-digit years are tried before two-digit ones.
    s.replace(',', '.').replace('/', '.').replace('-', '.');
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy", "ddMMyyyy"}) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d;
    }
    // Qt reads a yy year as 1900 to 1999, so a year below 1950 is moved on a century. Example:
    // 12.03.24 first gives 1924 and then 2024, while 12.03.75 stays 1975.
    for (const char *f : {"dd.MM.yy", "d.M.yy", "ddMMyy"}) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d.year() < 1950 ? d.addYears(100) : d;  // "24" is 2024, not 1924
    }
    // An invalid date means the text fits none of the forms.
    return {};
}

// A leading comparison of a filter box: "=", "<>", ">", "<", ">=", "<=".
enum class Op { Eq, Ne, Gt, Lt, Ge, Le };
Op TakeOp(QString &s)
{
    s = s.trimmed();
    // Two-character operators are tried first, so that <= is not read as < followed by =. The
    // operator is cut from s in place and the rest is trimmed; a text with no operator means
    // equality.
    struct { const char *text; Op op; } ops[] = {{"<>", Op::Ne}, {">=", Op::Ge}, {"<=", Op::Le},
                                                 {"=", Op::Eq},  {">", Op::Gt},  {"<", Op::Lt}};
    for (const auto &o : ops) {
        if (s.startsWith(QLatin1String(o.text))) {
            s = s.mid(int(strlen(o.text))).trimmed();
            return o.op;
        }
    }
    return Op::Eq;
}

template <class T>
bool Holds(Op op, const T &a, const T &b)
{
    // Only == and < of T are needed, and every other comparison is built from them. Example: >= is
    // "not less than".
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return !(a == b);
    case Op::Gt: return b < a;
    case Op::Lt: return a < b;
    case Op::Ge: return !(a < b);
    case Op::Le: return !(b < a);
    }
    return false;
}

}  // namespace

GridModel::GridModel(DataSet &data, QObject *parent)
    : QAbstractTableModel(parent), m_data(&data), m_table(const_cast<MemTable *>(&data.Table()))
{
    Attach();
}

GridModel::GridModel(MemTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(&table)
{
    Attach();
}

GridModel::~GridModel()
{
    // This removes this model's listener from the table or data set and from every look-up source,
    // so no callback reaches the model after it is gone.
    Detach();
}

void GridModel::Attach()
{
    MemTable::Listener rows;
    rows.reset = [this] { OnReset(); };
    rows.inserted = [this](int r) { OnInserted(r); };
    rows.removed = [this](int r) { OnRemoved(r); };
    rows.changed = [this](int r) { OnChanged(r); };
    rows.currentChanged = [this] { OnCurrent(); };
    if (m_data) {
        DataSet::Listener l;
        l.rows = std::move(rows);
        // A change of edit state clears the touched flag and repaints the current row's vertical
        // header, because headerData shows a different marker for each state.
        l.stateChanged = [this](DataSet::State) {
            m_touched = false;
            const int r = CurrentRow();
            if (r >= 0) emit headerDataChanged(Qt::Vertical, r, r);
            emit rowStateChanged();
        };
        m_listener = m_data->AddListener(std::move(l));
    } else {
        m_listener = m_table->AddListener(std::move(rows));
    }
    // Without a tree, view row n is table row n, so the count is taken straight from the table.
    m_rows = m_table->IsOpen() ? m_table->RecordCount() : 0;
}

void GridModel::Detach()
{
    if (m_data) m_data->RemoveListener(m_listener);
    else m_table->RemoveListener(m_listener);
    for (LookupCache &lc : m_lookups)
        if (lc.source && lc.listener) const_cast<MemTable *>(lc.source)->RemoveListener(lc.listener);
    m_lookups.clear();
}

// --- columns ---------------------------------------------------------------------------------

void GridModel::SetColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    // Listeners on the old columns' look-up sources are removed first, because m_lookups is
    // replaced below.
    for (LookupCache &lc : m_lookups)
        if (lc.source && lc.listener) const_cast<MemTable *>(lc.source)->RemoveListener(lc.listener);
    m_columns = std::move(columns);
    // There is one cache per column, so m_lookups is indexed like m_columns. A column that is not
    // a look-up keeps an empty cache with no source.
    m_lookups.assign(m_columns.size(), {});
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns[i];
        if (c.kind != GridColumnKind::Lookup || !c.lookup.source) continue;
        LookupCache &lc = m_lookups[i];
        lc.source = c.lookup.source;
        const MemTable *src = lc.source;
        MemTable::Listener l;
        // Any change in a source marks every column that uses that source dirty and repaints them.
        l.reset = [this, src] { LookupChanged(src); };
        l.inserted = [this, src](int) { LookupChanged(src); };
        l.removed = [this, src](int) { LookupChanged(src); };
        l.changed = [this, src](int) { LookupChanged(src); };
        lc.listener = const_cast<MemTable *>(src)->AddListener(std::move(l));
    }
    // Field indexes must be resolved before the tree order is built, because the tree order reads
    // the key and parent columns.
    ResolveFields();
    if (m_tree) BuildTreeOrder();
    m_rows = !m_table->IsOpen() ? 0 : m_tree ? int(m_order.size()) : m_table->RecordCount();
    m_footerDirty = true;
    endResetModel();
}

void GridModel::ResolveFields()
{
    m_fields.assign(m_columns.size(), -1);
    // A field the table lacks resolves to -1. Such a column shows empty and can't be edited.
    for (size_t i = 0; i < m_columns.size(); ++i) m_fields[i] = m_table->ColumnIndex(m_columns[i].field);
    m_keyCol = m_tree ? m_table->ColumnIndex(m_keyField) : -1;
    m_parentCol = m_tree ? m_table->ColumnIndex(m_parentField) : -1;
}

int GridModel::GridColumnOf(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

GridColumnKind GridModel::KindOf(int c) const
{
    const GridColumn &col = m_columns[c];
    // An Auto kind is derived from the field's type. A column whose field is missing is treated as
    // text.
    if (col.kind != GridColumnKind::Auto) return col.kind;
    const int f = FieldOf(c);
    if (f < 0) return GridColumnKind::Text;
    switch (m_table->Column(f).type) {
    case ColumnType::Integer:
    case ColumnType::BigInt:
    case ColumnType::Key:
    case ColumnType::Double: return GridColumnKind::Number;
    case ColumnType::Money2:
    case ColumnType::Money4: return GridColumnKind::Money;
    case ColumnType::Date: return GridColumnKind::Date;
    case ColumnType::Bool: return GridColumnKind::Check;
    default: return GridColumnKind::Text;
    }
}

int GridModel::DecimalsOf(int c) const
{
    const GridColumn &col = m_columns[c];
    // The order is: the column's own setting, then 2 for money, then 2 for percentages, then 0 for
    // integers. -1 means no fixed count, which FormatNumber shows with up to 15 significant
    // digits.
    if (col.decimals >= 0) return col.decimals;
    if (KindOf(c) == GridColumnKind::Money) return 2;
    const int f = FieldOf(c);
    if (f >= 0 && IsPercentColumn(m_table->Column(f).name)) return 2;  // one look for every percentage
    if (f >= 0 && IsIntegerType(m_table->Column(f).type)) return 0;
    return -1;
}

bool GridModel::IsEditable(int c) const
{
    return !m_readOnly && c >= 0 && c < int(m_columns.size()) && !m_columns[c].readOnly && FieldOf(c) >= 0;
}

bool GridModel::IsCellEditable(int row, int c) const
{
    if (!IsEditable(c)) return false;
    // The lock callback receives the table row, so a tree row is mapped first. A row out of range
    // skips the lock check and follows the column alone.
    if (m_rowLocked && row >= 0 && row < m_rows) {
        const int t = TableRow(row);
        if (t >= 0 && m_rowLocked(m_table->RowAt(t))) return false;
    }
    return true;
}

// --- notifications -----------------------------------------------------------------------------

void GridModel::OnReset()
{
    beginResetModel();
    ResolveFields();
    if (m_tree) BuildTreeOrder();
    m_rows = !m_table->IsOpen() ? 0 : m_tree ? int(m_order.size()) : m_table->RecordCount();
    endResetModel();
    DirtyFooter();
    // -2 never matches any row, not even -1 for "no row", so OnCurrent always sends the marker
    // again after a reset.
    m_lastCurrent = -2;
    OnCurrent();
}

void GridModel::OnInserted(int tableRow)
{
    // In a tree, a new row can land anywhere in the order, so the whole layout is rebuilt.
    if (m_tree) return Relayout();
    // m_insertingAt holds the table row only while beginInsertRows runs, and is -1 at all other
    // times. Without a tree the table row is also the view row.
    m_insertingAt = tableRow;
    beginInsertRows({}, tableRow, tableRow);
    m_insertingAt = -1;
    ++m_rows;
    endInsertRows();
    DirtyFooter();
    OnCurrent();  // a new row is the current one, and the table does not say so itself
}

void GridModel::OnRemoved(int tableRow)
{
    if (m_tree) return Relayout();
    // A removal outside the known rows means the counts disagree, so the model resets rather than
    // remove a row Qt never had.
    if (tableRow < 0 || tableRow >= m_rows) return OnReset();
    m_removingAt = tableRow;
    beginRemoveRows({}, tableRow, tableRow);
    m_removingAt = -1;
    --m_rows;
    endRemoveRows();
    DirtyFooter();
    // The removed row may have been the current one, so the next OnCurrent is made to report
    // again.
    m_lastCurrent = -2;
}

void GridModel::OnChanged(int tableRow)
{
    // Any change to the row under edit marks it touched, and the touched flag is cleared on the
    // next state change.
    if (RowEditing() && m_table->IsOpen() && tableRow == m_table->RecNo() - 1) m_touched = true;
    if (m_tree) {
        // a row that changed its key or parent moves in the tree
        if (tableRow < 0 || tableRow >= int(m_viewOfTable.size()) || m_keyCol < 0 || m_parentCol < 0) return Relayout();
        if (m_table->ValueAt(tableRow, m_keyCol).toString() != m_keyOf[tableRow]
            || m_table->ValueAt(tableRow, m_parentCol).toString() != m_parentOf[tableRow])
            return Relayout();
        // A row folded out of view has view row -1 and repaints nothing.
        const int vr = m_viewOfTable[tableRow];
        if (vr >= 0) emit dataChanged(index(vr, 0), index(vr, columnCount() - 1));
        DirtyFooter();
        return;
    }
    if (tableRow < 0 || tableRow >= m_rows) return OnReset();
    emit dataChanged(index(tableRow, 0), index(tableRow, columnCount() - 1));
    DirtyFooter();
}

void GridModel::OnCurrent()
{
    const int r = CurrentRow();
    if (r == m_lastCurrent) return;
    const int old = m_lastCurrent;
    m_lastCurrent = r;
    // Only the old and new rows' vertical headers repaint, since only they show a marker. old is
    // checked against m_rows because the table may have shrunk since.
    if (old >= 0 && old < m_rows) emit headerDataChanged(Qt::Vertical, old, old);
    if (r >= 0) emit headerDataChanged(Qt::Vertical, r, r);
    emit currentRowChanged(r);
}

void GridModel::DirtyFooter()
{
    m_footerDirty = true;
    emit footerChanged();
}

void GridModel::LookupChanged(const MemTable *source)
{
    bool any = false;
    for (size_t i = 0; i < m_lookups.size(); ++i) {
        // Several columns may share one source. Each of them is marked dirty so LookupIndex
        // rebuilds it on the next read, and the whole column repaints.
        if (m_lookups[i].source != source) continue;
        m_lookups[i].dirty = true;
        any = true;
        if (m_rows > 0) emit dataChanged(index(0, int(i)), index(m_rows - 1, int(i)));
    }
    if (any) DirtyFooter();
}

// --- rows ----------------------------------------------------------------------------------------

int GridModel::ViewRow(int tableRow) const
{
    if (tableRow < 0) return -1;
    if (!m_tree) return tableRow < m_rows ? tableRow : -1;
    // A row hidden inside a folded branch, or past the last tree build, gives -1.
    return tableRow < int(m_viewOfTable.size()) ? m_viewOfTable[tableRow] : -1;
}

int GridModel::CurrentRow() const
{
    if (!m_table->IsOpen() || m_table->IsEmpty()) return -1;
    // RecNo counts from 1 while table rows count from 0.
    return ViewRow(m_table->RecNo() - 1);
}

void GridModel::MakeCurrent(int row)
{
    if (row < 0 || row >= m_rows) return;
    const int t = TableRow(row);
    // The record is set only when it differs from the current one.
    if (m_table->RecNo() - 1 == t) return;
    if (m_data) m_data->SetRecNo(t + 1);
    else m_table->SetRecNo(t + 1);
}

bool GridModel::RowEditing() const
{
    if (!m_data) return false;
    auto s = m_data->GetState();
    return s == DataSet::State::Edit || s == DataSet::State::Insert;
}

Value GridModel::ValueAt(int row, int c) const
{
    const int f = FieldOf(c);
    // An unknown field or a row out of range gives a null value.
    if (f < 0 || row < 0 || row >= m_rows) return {};
    const int t = TableRow(row);
    return t < 0 ? Value() : m_table->ValueAt(t, f);
}

QString GridModel::FormatMoney(const Money &m, int decimals, bool groups)
{
    // With grouping and two decimals the shared money display is used, and every other case is
    // grouped here. Example: -1234567.5 with 4 decimals gives -1 234 567.5000, with no-break
    // spaces inserted at positions 4 and then 1 of the unsigned text.
    if (groups && decimals == 2) return MoneyDisplay(m);
    QString s = m.ToString(decimals);
    if (!groups) return s;
    const bool neg = s.startsWith('-');
    if (neg) s.remove(0, 1);
    int point = s.indexOf('.');
    if (point < 0) point = s.size();
    for (int i = point - 3; i > 0; i -= 3) s.insert(i, QChar(0x00A0));  // no-break space between thousands
    return neg ? '-' + s : s;
}

QString GridModel::FormatNumber(const Value &v, int decimals)
{
    if (v.isNull()) return {};
    // An integer with no decimals stays exact. A set decimal count uses 'f', and -1 uses 15
    // significant digits without trailing zeros. Example: 2.5 gives 2.50 with 2 decimals and 2.5
    // with -1.
    if (v.type() == Value::Type::Integer && decimals <= 0) return v.toString();
    if (decimals >= 0) return QString::number(v.toDouble(), 'f', decimals);
    return QString::number(v.toDouble(), 'g', 15);
}

QString GridModel::TextAt(int row, int c) const
{
    const Value v = ValueAt(row, c);
    switch (KindOf(c)) {
    case GridColumnKind::Number:
        // A share column with no decimal count of its own uses the share display instead of plain
        // number text.
        if (const int f = FieldOf(c); f >= 0 && !v.isNull() && m_columns[c].decimals < 0 && IsShareColumn(m_table->Column(f).name))
            return ShareDisplay(v.toDouble());
        return FormatNumber(v, DecimalsOf(c));
    case GridColumnKind::Money: return v.isNull() ? QString() : FormatMoney(v.toMoney(), DecimalsOf(c));
    case GridColumnKind::Date: return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case GridColumnKind::Check: return v.isNull() ? QString() : v.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    // A value missing from the pick list shows as it is stored.
    case GridColumnKind::PickList: return PickText(c, v);
    case GridColumnKind::Lookup: return LookupText(c, v);
    default: return v.toString();
    }
}

Value GridModel::ParseText(int c, const QString &text) const
{
    const GridColumn &col = m_columns[c];
    const QString s = text.trimmed();
    // Blank text is null for every kind and clears the cell. Each refusal throws DbError with
    // SQLSTATE 22018, invalid character value for cast.
    if (s.isEmpty()) return {};
    auto refuse = [&](const char *what) -> Value {
        throw DbError(QStringLiteral("Столбец «%1»: \"%2\" не является %3")
                          .arg(TitleForMessages(col), s, QString::fromUtf8(what)),
                      QStringLiteral("22018"));
    };
    switch (KindOf(c)) {
    case GridColumnKind::Number: {
        QString n = s;
        // Plain spaces and no-break spaces, the thousands separators FormatMoney writes, are
        // removed, and a comma becomes the point. So 1 234,5 reads as 1234.5.
        n.remove(' ').remove(QChar(0x00A0)).replace(',', '.');
        const int f = FieldOf(c);
        // Integer fields refuse fractions: 12.5 fails toLongLong and is refused.
        if (f >= 0 && IsIntegerType(m_table->Column(f).type)) {
            bool ok = false;
            qlonglong x = n.toLongLong(&ok);
            if (!ok) return refuse("целым числом");
            return Value(int64_t(x));
        }
        bool ok = false;
        double d = n.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return refuse("числом");
        return Value(d);
    }
    case GridColumnKind::Money: {
        auto m = Money::Parse(s);
        if (!m) return refuse("суммой");
        return Value(*m);
    }
    case GridColumnKind::Date: {
        QDate d = ReadDate(s);
        // A text shaped like a date that names no real day, such as 31.02.2024, gets its own
        // message. LooksLikeDate decides what counts as that shape.
        if (!d.isValid() && LooksLikeDate(s))
            throw DbError(QStringLiteral("Столбец «%1»: даты %2 не существует").arg(TitleForMessages(col), s),
                          QStringLiteral("22018"));
        if (!d.isValid()) return refuse("датой (ДД.ММ.ГГГГ)");
        return Value(d);
    }
    // Text columns keep the input as typed, untrimmed.
    default: return Value(text);
    }
}

void GridModel::SetValue(int row, int c, const Value &value)
{
    const int f = FieldOf(c);
    if (f < 0 || row < 0 || row >= m_rows) return;
    // The row is made current first, because the data set writes fields of its current record.
    MakeCurrent(row);
    Value v = value;
    // On a field that is not Bool, a check column stores integers.
    if (KindOf(c) == GridColumnKind::Check && !v.isNull() && m_table->Column(f).type != ColumnType::Bool)
        v = Value(v.toBool() ? 1 : 0);  // flags are 1 and 0
    try {
        if (m_data) m_data->SetField(f, v);
        else m_table->SetValueAt(TableRow(row), f, v);
        m_touched = true;
    } catch (const DbError &e) {
        // the table names the field; the user knows the column by its title
        QString text = e.text();
        const QString prefix = QStringLiteral("Поле %1").arg(m_table->Column(f).name);
        // When the message starts with the field-name prefix, only that prefix is replaced by the
        // column title and the rest is kept. The error is thrown again with the same SQLSTATE and
        // codes.
        if (text.startsWith(prefix)) text = QStringLiteral("Столбец «%1»").arg(TitleForMessages(m_columns[c])) + text.mid(prefix.size());
        throw DbError(text, e.sqlState(), e.codes(), e.sqlCode());
    }
}

bool GridModel::TrySetValue(int row, int c, const Value &value)
{
    try {
        SetValue(row, c, value);
        return true;
    } catch (const std::exception &e) {
        if (m_onError) m_onError(e);
        return false;
    }
}

// --- look-ups ------------------------------------------------------------------------------------

const QHash<QString, QString> &GridModel::LookupIndex(int c) const
{
    LookupCache &lc = m_lookups[c];
    // The index is rebuilt only on the first read after it is marked dirty. A missing or closed
    // source, or unknown columns, leave it empty, so every key shows blank. Keys are compared as
    // text.
    if (lc.dirty) {
        lc.texts.clear();
        const GridLookup &lk = m_columns[c].lookup;
        if (lk.source && lk.source->IsOpen()) {
            int k = lk.source->ColumnIndex(lk.sourceKey), d = lk.source->ColumnIndex(lk.display);
            if (k >= 0 && d >= 0) {
                for (int r = lk.source->RecordCount() - 1; r >= 0; --r)  // the first row of a key wins
                    lc.texts.insert(lk.source->ValueAt(r, k).toString(), lk.source->ValueAt(r, d).toString());
            }
        }
        lc.dirty = false;
    }
    return lc.texts;
}

QString GridModel::LookupText(int c, const Value &key) const
{
    if (key.isNull() || c < 0 || c >= int(m_columns.size())) return {};
    return LookupIndex(c).value(key.toString());
}

QString GridModel::PickText(int c, const Value &value) const
{
    if (value.isNull()) return {};
    const QString k = value.toString();
    // Values are compared as text.
    for (const auto &[v, text] : m_columns[c].pickList)
        if (v.toString() == k) return text;
    return k;
}

// --- search ----------------------------------------------------------------------------------------

int GridModel::FindPrefix(int c, const QString &prefix, int from) const
{
    if (prefix.isEmpty() || m_rows == 0 || c < 0 || c >= int(m_columns.size())) return -1;
    // The search wraps around from the start row. Example: with 5 rows and from 3, rows 3, 4, 0,
    // 1, 2 are tried against the shown text, ignoring case.
    from = std::clamp(from, 0, m_rows - 1);
    for (int i = 0; i < m_rows; ++i) {
        const int r = (from + i) % m_rows;
        if (TextAt(r, c).startsWith(prefix, Qt::CaseInsensitive)) return r;
    }
    return -1;
}

// --- footer ----------------------------------------------------------------------------------------

Value GridModel::FooterValue(int c) const
{
    if (c < 0 || c >= int(m_columns.size())) return {};
    // All footers are computed together whenever any of them is dirty. Totals run over table rows
    // 0 to RecordCount - 1, not over the view order, so rows folded away in a tree still count.
    if (m_footerDirty) {
        m_footer.assign(m_columns.size(), Value());
        const int n = m_table->IsOpen() ? m_table->RecordCount() : 0;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const GridColumn &col = m_columns[i];
            const int f = m_fields[i];
            if (col.footer == FooterKind::Count) {
                m_footer[i] = Value(n);
            } else if (col.footer == FooterKind::Text) {
                m_footer[i] = Value(col.footerText);
            } else if (col.footer == FooterKind::Sum && f >= 0) {
                const ColumnType t = m_table->Column(f).type;
                // Money is summed as Money, integer types as 64-bit integers, and everything else
                // as doubles.
                if (t == ColumnType::Money2 || t == ColumnType::Money4) {
                    Money sum;
                    for (int r = 0; r < n; ++r) sum += m_table->ValueAt(r, f).toMoney();
                    m_footer[i] = Value(sum);
                } else if (IsIntegerType(t)) {
                    int64_t sum = 0;
                    for (int r = 0; r < n; ++r) sum += m_table->ValueAt(r, f).toInt64();
                    m_footer[i] = Value(sum);
                } else {
                    double sum = 0;
                    for (int r = 0; r < n; ++r) sum += m_table->ValueAt(r, f).toDouble();
                    m_footer[i] = Value(sum);
                }
            }
        }
        m_footerDirty = false;
    }
    return m_footer[c];
}

QString GridModel::FooterText(int c) const
{
    const Value v = FooterValue(c);
    if (v.isNull()) return {};
    const GridColumn &col = m_columns[c];
    if (col.footer == FooterKind::Text || col.footer == FooterKind::Count) return v.toString();
    // A sum of Numeric type is read as money.
    if (v.type() == Value::Type::Numeric) return FormatMoney(v.toMoney(), DecimalsOf(c));
    // a money column computed as a floating number sums to one too: it still reads as money
    if (KindOf(c) == GridColumnKind::Money) return FormatMoney(Money::FromDouble(v.toDouble()), DecimalsOf(c));
    if (const int f = FieldOf(c); f >= 0 && col.decimals < 0 && IsShareColumn(m_table->Column(f).name))
        return ShareDisplay(v.toDouble());
    return FormatNumber(v, DecimalsOf(c));
}

// --- filter row ------------------------------------------------------------------------------------

std::function<bool(const RowView &)> GridModel::CompileEntry(int c, const GridFilterEntry &e) const
{
    const int f = FieldOf(c);
    // Null means the entry sets no condition, and CompileFilter skips it. Each predicate reads the
    // raw value of the field index it captured.
    if (f < 0 || e.IsEmpty()) return nullptr;
    const GridColumnKind kind = KindOf(c);
    if (kind == GridColumnKind::Check) {
        // The entry's key holds the wanted state, and it is compared with the stored truth value.
        const bool want = e.key.toBool();
        return [f, want](const RowView &r) { return r[f].toBool() == want; };
    }
    if (kind == GridColumnKind::Lookup || kind == GridColumnKind::PickList) {
        // A key chosen in the combo matches on the exact key text, and null cells never match.
        if (!e.key.isNull()) {
            const QString k = e.key.toString();
            return [f, k](const RowView &r) {
                Value v = r[f];
                return !v.isNull() && v.toString() == k;
            };
        }
        // a typed text: matched against the shown texts
        const QString needle = e.text.trimmed();
        // The predicate looks up the shown text through this model on every call, so a typed part
        // of a displayed name matches any row whose text contains it, ignoring case.
        return [this, c, f, needle, kind](const RowView &r) {
            Value v = r[f];
            QString shown = kind == GridColumnKind::Lookup ? LookupText(c, v) : PickText(c, v);
            return shown.contains(needle, Qt::CaseInsensitive);
        };
    }
    QString s = e.text;
    if (kind == GridColumnKind::Text) {
        s = s.trimmed();
        // A leading = asks for the whole text, compared trimmed and ignoring case. Any other text
        // matches rows that contain it.
        if (s.startsWith('=')) {
            const QString whole = s.mid(1).trimmed();
            return [f, whole](const RowView &r) { return r[f].toString().trimmed().compare(whole, Qt::CaseInsensitive) == 0; };
        }
        return [f, s](const RowView &r) { return r[f].toString().contains(s, Qt::CaseInsensitive); };
    }
    // Other kinds take an optional operator and then parse the rest the way an edit is parsed.
    // Text that fails throws DbError, which CompileFilter reports as unreadable. Example: >= 1
    // 000,5 on a number column gives Ge with operand 1000.5.
    const Op op = TakeOp(s);
    const Value operand = ParseText(c, s);
    // An operator with no value after it parses to null and sets no condition.
    if (operand.isNull()) return nullptr;
    switch (kind) {
    case GridColumnKind::Money: {
        const Money m = operand.toMoney();
        return [f, op, m](const RowView &r) {
            Value v = r[f];
            return !v.isNull() && Holds(op, v.toMoney(), m);
        };
    }
    case GridColumnKind::Date: {
        const QDate d = operand.toDate();
        return [f, op, d](const RowView &r) {
            Value v = r[f];
            return !v.isNull() && Holds(op, v.toDate(), d);
        };
    }
    default: {
        // An integer operand compares as int64, which keeps large keys exact. Fractions compare as
        // doubles.
        if (operand.type() == Value::Type::Integer) {
            const int64_t x = operand.toInt64();
            return [f, op, x](const RowView &r) {
                Value v = r[f];
                return !v.isNull() && Holds(op, v.toInt64(), x);
            };
        }
        const double x = operand.toDouble();
        return [f, op, x](const RowView &r) {
            Value v = r[f];
            return !v.isNull() && Holds(op, v.toDouble(), x);
        };
    }
    }
}

std::function<bool(const RowView &)> GridModel::CompileFilter(const std::vector<GridFilterEntry> &entries,
                                                              std::vector<int> *unreadable) const
{
    std::vector<std::function<bool(const RowView &)>> parts;
    // The base filter is always part of the result, and every condition must hold for a row to
    // pass.
    if (m_baseFilter) parts.push_back(m_baseFilter);
    if (unreadable) unreadable->clear();
    // Entries past the column count are ignored.
    for (size_t c = 0; c < entries.size() && c < m_columns.size(); ++c) {
        try {
            if (auto p = CompileEntry(int(c), entries[c])) parts.push_back(std::move(p));
        } catch (const DbError &) {
            // An unreadable entry is left out and its column is listed, so the other conditions
            // still apply.
            if (unreadable) unreadable->push_back(int(c));
        }
    }
    // Null means no filter at all.
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) return parts.front();
    return [parts = std::move(parts)](const RowView &r) {
        for (const auto &p : parts)
            if (!p(r)) return false;
        return true;
    };
}

void GridModel::ApplyFilter(const std::vector<GridFilterEntry> &entries, std::vector<int> *unreadable)
{
    auto predicate = CompileFilter(entries, unreadable);
    // The data set receives the predicate as it is, null included. A bare table needs ClearFilter
    // when nothing is left.
    if (m_data) {
        m_data->SetFilter(std::move(predicate));
    } else if (predicate) {
        m_table->SetFilter(std::move(predicate));
    } else {
        m_table->ClearFilter();
    }
}

// --- looks -----------------------------------------------------------------------------------------

void GridModel::SetSortColumn(int c)
{
    // This only marks which column is drawn as sorted; the headers of all columns repaint.
    m_sortColumn = c;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void GridModel::SortBy(const QString &field)
{
    // A closed table or an unknown field is ignored.
    if (!m_table->IsOpen() || m_table->ColumnIndex(field) < 0) return;
    if (m_data) m_data->Sort({{field, false}});
    else m_table->Sort({{field, false}});
}

// --- tree ------------------------------------------------------------------------------------------

void GridModel::SetTree(const QString &keyField, const QString &parentField, int treeColumn)
{
    // The tree fields are resolved before the order is built. -2 makes the current-row marker be
    // sent again for the new layout.
    beginResetModel();
    m_tree = true;
    m_keyField = keyField;
    m_parentField = parentField;
    m_treeColumn = treeColumn;
    ResolveFields();
    BuildTreeOrder();
    m_rows = m_table->IsOpen() ? int(m_order.size()) : 0;
    endResetModel();
    m_lastCurrent = -2;
    OnCurrent();
}

Value GridModel::KeyOfTableRow(int tableRow) const
{
    if (m_keyCol < 0 || tableRow < 0) return {};
    return m_table->ValueAt(tableRow, m_keyCol);
}

// Fills m_order (view row to table row), m_depth, m_hasChildren and m_viewOfTable (table row to
// view row, or -1 when folded away). Without key or parent columns, every row becomes a top-level
// leaf in table order.
void GridModel::BuildTreeOrder()
{
    m_order.clear();
    m_depth.clear();
    m_hasChildren.clear();
    m_parents.clear();
    const int n = m_table->IsOpen() ? m_table->RecordCount() : 0;
    m_viewOfTable.assign(n, -1);
    m_keyOf.clear();
    m_parentOf.clear();
    if (n == 0 || m_keyCol < 0 || m_parentCol < 0) {
        for (int t = 0; t < n; ++t) {
            m_viewOfTable[t] = t;
            m_order.push_back(t);
            m_depth.push_back(0);
            m_hasChildren.push_back(0);
        }
        return;
    }
    QHash<QString, int> byKey;
    m_keyOf.assign(n, QString());
    m_parentOf.assign(n, QString());
    std::vector<QString> &keys = m_keyOf, &parents = m_parentOf;
    for (int t = 0; t < n; ++t) {
        keys[t] = m_table->ValueAt(t, m_keyCol).toString();
        parents[t] = m_table->ValueAt(t, m_parentCol).toString();
        // Keys are compared as text. An empty key can't be a parent, and for a duplicated key the
        // first row is the parent.
        if (!keys[t].isEmpty() && !byKey.contains(keys[t])) byKey.insert(keys[t], t);
    }
    std::vector<std::vector<int>> children(n);
    std::vector<int> roots;
    for (int t = 0; t < n; ++t) {
        auto it = byKey.find(parents[t]);
        // A row is a root when it has no parent, names a key that no row has, or names itself.
        // Example: rows A (key 1), B (parent 1) and C (parent 9) give roots A and C, and the order
        // A at depth 0, B at 1, C at 0.
        if (parents[t].isEmpty() || it == byKey.end() || it.value() == t) {
            roots.push_back(t);
        } else {
            children[it.value()].push_back(t);
            // m_parents collects every key that has a child, for CollapseAll and KeyHasChildren.
            m_parents.insert(parents[t]);
        }
    }
    // seen keeps a row from being visited twice when the parent links form a loop.
    std::vector<char> seen(n, 0);
    // depth first, siblings in table order; a folded row hides its branch
    std::function<void(int, int)> walk = [&](int t, int depth) {
        seen[t] = 1;
        m_viewOfTable[t] = int(m_order.size());
        m_order.push_back(t);
        m_depth.push_back(depth);
        m_hasChildren.push_back(children[t].empty() ? 0 : 1);
        // Folding is remembered by key, so it lasts through relayouts for as long as the key stays
        // the same.
        const bool open = !m_collapsed.contains(keys[t]);
        for (int ch : children[t]) {
            if (seen[ch]) continue;
            if (open) {
                walk(ch, depth + 1);
            } else {
                // mark the hidden branch as seen
                std::function<void(int)> hide = [&](int x) {
                    seen[x] = 1;
                    for (int y : children[x])
                        if (!seen[y]) hide(y);
                };
                hide(ch);
            }
        }
    };
    for (int r : roots)
        if (!seen[r]) walk(r, 0);
    for (int t = 0; t < n; ++t)  // rows of a loop in the parent references: shown at the top level
        if (!seen[t]) walk(t, 0);
}

void GridModel::Relayout()
{
    beginResetModel();
    BuildTreeOrder();
    // The reset also sends the current-row marker again, because view rows have moved.
    m_rows = m_table->IsOpen() ? int(m_order.size()) : 0;
    endResetModel();
    DirtyFooter();
    m_lastCurrent = -2;
    OnCurrent();
}

bool GridModel::IsExpanded(int row) const
{
    if (!m_tree || row < 0 || row >= m_rows) return false;
    // A row is expanded unless its key is in the folded set.
    return !m_collapsed.contains(KeyOfTableRow(m_order[row]).toString());
}

void GridModel::SetExpanded(int row, bool expanded)
{
    if (!m_tree || row < 0 || row >= m_rows) return;
    const QString key = KeyOfTableRow(m_order[row]).toString();
    if (expanded == !m_collapsed.contains(key)) return;
    // The table row is saved before Relayout, because m_order is rebuilt there.
    const int tableRow = m_order[row];
    if (expanded) m_collapsed.remove(key);
    else m_collapsed.insert(key);
    Relayout();
    // the current row folded away: the folded node takes its place
    if (!expanded && CurrentRow() < 0 && m_table->IsOpen() && !m_table->IsEmpty()) {
        try {
            MakeCurrent(ViewRow(tableRow));
        } catch (const std::exception &e) {
            if (m_onError) m_onError(e);
        }
    }
}

void GridModel::ExpandAll()
{
    if (!m_tree || m_collapsed.isEmpty()) return;
    m_collapsed.clear();
    Relayout();
}

void GridModel::CollapseAll()
{
    if (!m_tree) return;
    // In depth-first order, the nearest row at depth 0 above the current row is the root of its
    // branch. Example: depths 0, 1, 2, 1 with the current row at index 2 step back to index 0.
    int current = m_table->IsOpen() && !m_table->IsEmpty() ? m_table->RecNo() - 1 : -1;
    // the root of the current row's branch stays current
    int rootTableRow = -1;
    if (current >= 0 && current < int(m_viewOfTable.size()) && m_viewOfTable[current] >= 0) {
        int vr = m_viewOfTable[current];
        while (vr > 0 && m_depth[vr] > 0) --vr;
        rootTableRow = m_order[vr];
    }
    // Folding every key that has children leaves only the roots shown.
    m_collapsed = m_parents;
    Relayout();
    if (rootTableRow >= 0 && CurrentRow() < 0) {
        try {
            MakeCurrent(ViewRow(rootTableRow));
        } catch (const std::exception &e) {
            if (m_onError) m_onError(e);
        }
    }
}

bool GridModel::KeyHasChildren(const Value &key) const
{
    if (key.isNull()) return false;
    // Outside a tree no key has children.
    if (m_tree) return m_parents.contains(key.toString());
    return false;
}

// --- QAbstractItemModel ----------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: any valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows) return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Check cells give no display text; their state comes through CheckStateRole.
        if (KindOf(c) == GridColumnKind::Check) return {};
        return TextAt(index.row(), c);
    case Qt::EditRole: {
        const GridColumnKind k = KindOf(c);
        if (k == GridColumnKind::Money) {
            Value v = ValueAt(index.row(), c);
            // A money edit starts from the ungrouped text. Other kinds edit their shown text,
            // which ParseText reads back.
            return v.isNull() ? QString() : FormatMoney(v.toMoney(), DecimalsOf(c), false);
        }
        return TextAt(index.row(), c);
    }
    case Qt::CheckStateRole:
        if (KindOf(c) != GridColumnKind::Check) return {};
        return ValueAt(index.row(), c).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const GridColumn &col = m_columns[c];
        // An alignment set on the column still centres the text vertically.
        if (col.alignment) return int(col.alignment | Qt::AlignVCenter);
        switch (KindOf(c)) {
        case GridColumnKind::Number:
        case GridColumnKind::Money: return int(Qt::AlignRight | Qt::AlignVCenter);
        case GridColumnKind::Date:
        case GridColumnKind::Check: return int(Qt::AlignCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    case Qt::ForegroundRole:
        // The row colour callback receives the table row, and an invalid colour leaves the
        // default.
        if (m_rowColor && TableRow(index.row()) >= 0) {
            QColor color = m_rowColor(m_table->RowAt(TableRow(index.row())));
            if (color.isValid()) return color;
        }
        return {};
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !IsCellEditable(index.row(), index.column())) return false;
    try {
        // A check toggle stores a truth value. Edit text goes through ParseText, and any error
        // goes to the callback, with false returned.
        if (role == Qt::CheckStateRole) {
            const bool on = value.toInt() == Qt::Checked;
            SetValue(index.row(), index.column(), Value::FromBool(on));
            return true;
        }
        if (role != Qt::EditRole) return false;
        SetValue(index.row(), index.column(), ParseText(index.column(), value.toString()));
        return true;
    } catch (const std::exception &e) {
        if (m_onError) m_onError(e);
        return false;
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsCellEditable(index.row(), index.column())) {
        f |= Qt::ItemIsEditable;
        // A check column is user-checkable only when its cell is editable.
        if (KindOf(index.column()) == GridColumnKind::Check) f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < int(m_columns.size())) return m_columns[section].title;
        return {};
    }
    if (role == Qt::DisplayRole) {
        // Only the current row is marked: * while inserting, a pencil while editing, and an arrow
        // otherwise. Every other row shows empty text.
        if (section != CurrentRow()) return QString();
        if (m_data && m_data->GetState() == DataSet::State::Insert) return QStringLiteral("*");
        if (m_data && m_data->GetState() == DataSet::State::Edit) return QStringLiteral("✎");
        return QStringLiteral("►");
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}
