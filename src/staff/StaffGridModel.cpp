/*
 * Presents one DataSet as a flat Qt table. Each model column is matched to a set column by field
 * name, and model row r is record r+1 of the set. Edits of ordinary cells go through the Enter
 * callback, and its refusals are handed to onRefused. Flag columns are written directly as 0 or 1.
 * A listener on the set keeps views in step: a changed row repaints, while any insert, removal,
 * reset or state change resets the whole model.
 */
#include "staff/StaffGridModel.h"
#include <algorithm>

namespace {
// These two fields are shown only as check boxes; a stored 1 is checked and any other value is
// unchecked.
bool IsFlag(const QString &f)
{
    return f == QLatin1String("STF_COUNTRY") || f == QLatin1String("STIM_PRORATE");
}
}

StaffGridModel::StaffGridModel(DataSet &set, std::vector<StaffColumn> columns, Enter enter, QObject *parent)
    : QAbstractTableModel(parent), m_set(set), m_columns(std::move(columns)), m_enter(std::move(enter))
{
    DataSet::Listener l;
    l.rows.reset = [this] { beginResetModel(); endResetModel(); };
    // An inserted or removed row resets the model rather than reporting that single row, so
    // attached views rebuild from scratch.
    l.rows.inserted = [this](int) { beginResetModel(); endResetModel(); };
    l.rows.removed = [this](int) { beginResetModel(); endResetModel(); };
    l.rows.changed = [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); };
    l.stateChanged = [this](DataSet::State) { beginResetModel(); endResetModel(); };
    // The listener id is kept so the destructor can detach it. The set is held by reference and
    // must outlive the model.
    m_listener = m_set.AddListener(std::move(l));
}

StaffGridModel::~StaffGridModel()
{
    m_set.RemoveListener(m_listener);
}

int StaffGridModel::rowCount(const QModelIndex &parent) const
{
    // A closed set shows an empty grid.
    if (parent.isValid() || !m_set.IsOpen()) return 0;
    return m_set.RecordCount();
}

int StaffGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString StaffGridModel::Field(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? QString::fromLatin1(m_columns[size_t(column)].field) : QString();
}

// Matching ignores case and returns the first hit, or -1 when the field is not a column of this
// model.
int StaffGridModel::ColumnOf(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (field.compare(QLatin1String(m_columns[i].field), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QVariant StaffGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_set.IsOpen() || index.row() >= m_set.RecordCount()) return {};
    const QString field = Field(index.column());
    // The lookup is by name, so the column list need not follow the SELECT order. A field the set
    // lacks shows nothing.
    const int c = m_set.ColumnIndex(field);
    if (c < 0) return {};
    const Value v = m_set.Table().ValueAt(index.row(), c);
    if (IsFlag(field)) {
        if (role == Qt::CheckStateRole) return v.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Flags answer only CheckStateRole. Other cells answer display, edit and alignment.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole) return {};
    const ColumnType t = m_set.Table().Column(c).type;
    const bool number = t == ColumnType::Money2 || t == ColumnType::Money4 || t == ColumnType::Double ||
                        t == ColumnType::Integer || t == ColumnType::BigInt;
    if (role == Qt::TextAlignmentRole)
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (v.isNull()) return QString();
    // Both money scales are shown with two decimals.
    if (t == ColumnType::Money2 || t == ColumnType::Money4) return v.toMoney().ToString(2);
    return v.toString();
}

bool StaffGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_set.IsOpen()) return false;
    const QString field = Field(index.column());
    // SetField and Enter act on the set's current record, so the cursor is moved to the edited row
    // first. RecNo counts from 1.
    if (m_set.RecNo() != index.row() + 1) m_set.SetRecNo(index.row() + 1);
    if (IsFlag(field) && role == Qt::CheckStateRole) {
        // Check boxes bypass the Enter rules and store 1 or 0.
        m_set.SetField(field, Value(value.toInt() == Qt::Checked ? 1 : 0));
        return true;
    }
    if (role != Qt::EditRole) return false;
    // A refused entry leaves the field unchanged, reports the failure and returns false.
    if (auto refused = m_enter(field, value.toString())) {
        if (onRefused) onRefused(*refused);
        return false;
    }
    return true;
}

Qt::ItemFlags StaffGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const QString field = Field(index.column());
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The read-only test comes first, so a read-only flag column gets no check box either.
    if (std::find(m_readOnly.begin(), m_readOnly.end(), field) != m_readOnly.end()) return f;
    const int c = m_set.ColumnIndex(field);
    if (IsFlag(field)) return f | Qt::ItemIsUserCheckable;
    // Only fields that exist in the set's table become editable.
    if (c >= 0 && c < m_set.Table().ColumnCount()) f |= Qt::ItemIsEditable;
    return f;
}

QVariant StaffGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    // A '|' in a title becomes a line break, so "Профессия|Код" is drawn on two lines.
    return QString::fromUtf8(m_columns[size_t(section)].title).replace(QLatin1Char('|'), QLatin1Char('\n'));
}
