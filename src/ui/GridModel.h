#pragma once
// The item model of the data grids: a view of a DataSet (editable, with its states and checks)
// or of a bare MemTable (staging tables, look-up lists). Rows are the table's visible rows;
// cells are read straight from the table by column index, so a grid of 10,000 rows costs
// nothing until its cells are painted. In tree mode the rows are put in tree order (each row
// under the row whose key its parent field holds) and branches can be folded.
//
// The model follows the table through its change notices. It must be destroyed before the
// data set or table it shows (and before every look-up source of its columns).
#include "db/DataSet.h"
#include "ui/GridColumn.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

// The filter row's boxes: a text per column (text, number and date columns) or a chosen
// value (look-up, pick list and check columns; NULL = no condition).
struct GridFilterEntry {
    QString text;
    Value key;
    bool IsEmpty() const { return text.trimmed().isEmpty() && key.isNull(); }
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(DataSet &data, QObject *parent = nullptr);
    explicit GridModel(MemTable &table, QObject *parent = nullptr);
    ~GridModel() override;

    // --- columns ----------------------------------------------------------------------------
    void SetColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &Columns() const { return m_columns; }
    const GridColumn &Column(int c) const { return m_columns[c]; }
    int FieldOf(int c) const { return c >= 0 && c < int(m_fields.size()) ? m_fields[c] : -1; }
    int GridColumnOf(const QString &field) const;  // first column showing the field; -1
    GridColumnKind KindOf(int c) const;             // Auto resolved by the field's type
    int DecimalsOf(int c) const;
    bool IsEditable(int c) const;
    bool IsCellEditable(int row, int c) const;  // the column, unless the row is locked
    // Rows that are not edited in place (fixed rows of a directory).
    void SetRowLocked(std::function<bool(const RowView &)> locked) { m_rowLocked = std::move(locked); }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    DataSet *Data() const { return m_data; }
    const MemTable &Table() const { return *m_table; }

    // --- rows ------------------------------------------------------------------------------
    int RowCount() const { return m_rows; }
    // The table row of a row of the model (-1 for a row the table no longer has).
    int TableRow(int row) const
    {
        if (m_tree) return m_order[row];
        // while a change the table already made is being announced, the old rows are shown
        if (m_insertingAt >= 0 && row >= m_insertingAt) return row + 1;
        if (m_removingAt >= 0 && row >= m_removingAt) return row == m_removingAt ? -1 : row - 1;
        return row;
    }
    int ViewRow(int tableRow) const;
    int CurrentRow() const;  // the table's current row; -1 when there is none
    // Moves the table's current row there. A data set posts a pending edit first: a refused
    // check throws CheckError, a refusal of the server DbError, and the row stays where it was.
    void MakeCurrent(int row);
    bool RowEditing() const;  // the data set is in edit or insert
    // Whether a field of the row being edited changed since the edit began (a new row nobody
    // filled in is dropped rather than saved when the user leaves it).
    bool Touched() const { return m_touched; }
    Value ValueAt(int row, int c) const;
    QString TextAt(int row, int c) const;  // as the cell shows it
    // Writes a cell (a data set goes into edit); throws DbError for a value the field refuses.
    void SetValue(int row, int c, const Value &value);
    // The same from the editors: a failure goes to the error handler and false comes back.
    bool TrySetValue(int row, int c, const Value &value);
    // The text as typed in an editor, read for the column's kind (a comma is a decimal point,
    // an empty text is NULL). A text that is no number or date throws DbError with a message
    // for the user naming the column by its title.
    Value ParseText(int c, const QString &text) const;

    // Texts of a value as a column of that kind shows it.
    static QString FormatMoney(const Money &m, int decimals = 2, bool groups = true);
    static QString FormatNumber(const Value &v, int decimals);

    // --- look-ups and pick lists -------------------------------------------------------------
    QString LookupText(int c, const Value &key) const;
    QString PickText(int c, const Value &value) const;

    // --- incremental search ------------------------------------------------------------------
    // The first row from `from` on (wrapping round) whose text in the column begins with the
    // prefix, without regard to case; -1 when none.
    int FindPrefix(int c, const QString &prefix, int from) const;

    // --- footer ------------------------------------------------------------------------------
    // Sum or count over the rows shown; recomputed lazily after a change.
    Value FooterValue(int c) const;
    QString FooterText(int c) const;

    // --- filter row --------------------------------------------------------------------------
    // Puts the filter row's conditions on the data (AND of all boxes, together with the base
    // filter). Text columns: the text contained, without regard to case ("=" for the whole
    // text); number, money and date columns: "5", "=5", "<>5", ">5", "<5", ">=5", "<=5";
    // look-up, pick-list and check columns: the chosen value. A data set posts a pending edit
    // first (CheckError). A box whose text cannot be read sets no condition; its column goes
    // to `unreadable`.
    void ApplyFilter(const std::vector<GridFilterEntry> &entries, std::vector<int> *unreadable = nullptr);
    std::function<bool(const RowView &)> CompileFilter(const std::vector<GridFilterEntry> &entries,
                                                       std::vector<int> *unreadable = nullptr) const;
    // A condition of the window's own, kept under every filter-row condition.
    void SetBaseFilter(std::function<bool(const RowView &)> base) { m_baseFilter = std::move(base); }

    // --- looks -------------------------------------------------------------------------------
    // Text colour of a row (card index: second jobs navy, dismissals silver); invalid = default.
    void SetRowColor(std::function<QColor(const RowView &)> color) { m_rowColor = std::move(color); }
    void SetSortColumn(int c);  // the title drawn with the sort marker
    // Sorts the rows ascending by a field (a data set posts a pending edit first).
    void SortBy(const QString &field);
    int SortColumn() const { return m_sortColumn; }

    // --- tree mode ---------------------------------------------------------------------------
    void SetTree(const QString &keyField, const QString &parentField, int treeColumn = 0);
    bool IsTree() const { return m_tree; }
    int TreeColumn() const { return m_treeColumn; }
    int Depth(int row) const { return m_tree ? m_depth[row] : 0; }
    bool HasChildren(int row) const { return m_tree && m_hasChildren[row]; }
    bool IsExpanded(int row) const;
    void SetExpanded(int row, bool expanded);
    void ExpandAll();
    void CollapseAll();
    // Whether a row of the table (by key) has rows under it, folded or not.
    bool KeyHasChildren(const Value &key) const;

    // --- errors --------------------------------------------------------------------------------
    // setData cannot throw through the view: its failures go here (the grid shows them).
    void SetErrorHandler(std::function<void(const std::exception &)> handler) { m_onError = std::move(handler); }

    // --- QAbstractItemModel ------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void currentRowChanged(int row);
    void rowStateChanged();  // the data set went into or out of edit / insert
    void footerChanged();

private:
    void Attach();
    void Detach();
    void ResolveFields();
    void OnReset();
    void OnInserted(int tableRow);
    void OnRemoved(int tableRow);
    void OnChanged(int tableRow);
    void OnCurrent();
    void Relayout();  // tree order again
    void BuildTreeOrder();
    void DirtyFooter();
    void LookupChanged(const MemTable *source);
    const QHash<QString, QString> &LookupIndex(int c) const;
    Value KeyOfTableRow(int tableRow) const;
    std::function<bool(const RowView &)> CompileEntry(int c, const GridFilterEntry &e) const;

    DataSet *m_data = nullptr;
    MemTable *m_table = nullptr;
    int m_listener = 0;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fields;
    bool m_readOnly = false;
    int m_rows = 0;
    int m_lastCurrent = -1;
    int m_insertingAt = -1, m_removingAt = -1;
    bool m_touched = false;

    // look-up texts per column, rebuilt when a source changes
    struct LookupCache {
        const MemTable *source = nullptr;
        int listener = 0;
        bool dirty = true;
        QHash<QString, QString> texts;
    };
    mutable std::vector<LookupCache> m_lookups;  // one per grid column (unused for others)

    mutable bool m_footerDirty = true;
    mutable std::vector<Value> m_footer;

    std::function<bool(const RowView &)> m_baseFilter;
    std::function<QColor(const RowView &)> m_rowColor;
    std::function<bool(const RowView &)> m_rowLocked;
    std::function<void(const std::exception &)> m_onError;
    int m_sortColumn = -1;

    bool m_tree = false;
    QString m_keyField, m_parentField;
    int m_keyCol = -1, m_parentCol = -1, m_treeColumn = 0;
    std::vector<int> m_order, m_depth;
    std::vector<char> m_hasChildren;
    std::vector<int> m_viewOfTable;  // table row -> view row (-1 folded away)
    QSet<QString> m_collapsed;        // keys of folded rows
    QSet<QString> m_parents;          // keys that have children
    std::vector<QString> m_keyOf, m_parentOf;  // per table row, as the order was built
};
