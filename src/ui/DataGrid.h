#pragma once
// The data grid of every list and directory window: a table over a DataSet (edited in place,
// each row posted when the user leaves it) or over a MemTable (staging tables, read-only
// lists). It brings the multi-level titles with the sort marker, the filter row, the footer
// with sums, frozen columns on the left, look-up / pick-list / check / date / number editors,
// incremental search by typing, a row indicator, and the keys every directory shares:
// Ins adds, Del deletes (only while the row is not being edited), Enter posts an edited row
// or runs the window's Enter command, Esc drops the row's changes.
//
// A row the data set's checks refuse stays current and in edit: the check's message is shown
// and the focus goes to the column it names.
#include "db/DataSet.h"
#include "ui/GridColumn.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>

class FilterRow;
class GridDelegate;
class GridHeader;
class GridModel;
class PlacementStorage;
class QLineEdit;

class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // --- source --------------------------------------------------------------------------------
    void SetDataSet(DataSet &data, std::vector<GridColumn> columns);
    void SetTable(MemTable &table, std::vector<GridColumn> columns);
    GridModel *Model() const { return m_model; }
    DataSet *Data() const;

    // --- behaviour -----------------------------------------------------------------------------
    void SetReadOnly(bool readOnly);  // no in-place editing; whole rows are highlighted
    bool IsReadOnly() const { return m_readOnly; }
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return m_frozenCount; }
    // Where the frozen columns end, in the viewport's coordinates (0 without them).
    int FrozenEdge() const;
    void SetFilterRowVisible(bool visible);
    FilterRow *Filter() const { return m_filter; }
    // Applies the filter row's boxes now (typing applies them after a short pause). False
    // when a pending edit was refused (its message shown).
    bool ApplyFilterNow();
    // Columns whose filter box holds a condition that cannot be read (marked in red).
    const std::vector<int> &UnreadableFilters() const { return m_unreadable; }
    void SetTitleSort(bool enabled) { m_titleSort = enabled; }
    bool TitleSort() const { return m_titleSort; }
    void SetTree(const QString &keyField, const QString &parentField, int treeColumn = 0);
    void ExpandAll();
    void CollapseAll();
    // Sets the widths of columns declared without one from their titles and first rows.
    void FitColumns();
    // Widens the columns whose titles' words no longer fit (after a font change); never narrows.
    void EnsureTitleWidths();
    // Column widths kept in the window's settings section (key: this grid's object name).
    void KeepColumnWidths(PlacementStorage *placement);
    // Widens the text columns to their longest text among the first `rows` rows, each to at
    // most `maxWidth` (a saved width given by KeepColumnWidths still wins when shown).
    void FitColumnsToContent(int maxWidth = 420, int rows = 500);

    // --- commands ------------------------------------------------------------------------------
    // Takes an open cell editor's text into the row.
    void CommitEditor();
    // Commits the cell editor; a new row nobody typed into is dropped, not checked, as when
    // the user moves off it. True when the row went.
    bool DropUntouchedNewRow();
    // Commits the cell editor and posts the row (an untouched new row is dropped); false when
    // a check or the server refused it (the message shown, the focus on the column named).
    bool PostRow();
    void CancelRow();
    // A new row (before the current one, or at the end), the focus on its first editable cell.
    bool InsertRow(bool append = false);
    void ShowCheckFailure(const CheckFailure &failure);
    void ShowError(const std::exception &error);
    // Makes the column of that field current in the current row and takes the focus.
    void FocusColumn(const QString &field);
    int CurrentColumn() const;
    int CurrentRow() const;
    // Moves to a row and column as a user would (a pending edit is posted first).
    bool GoTo(int row, int column = -1);
    // The shared edit commands: in an open cell editor they act on its text; otherwise on the
    // current cell (paste and cut only where the cell can be edited).
    void CopyCell();
    void CutCell();
    void PasteCell();
    void SelectAllText();
    // The incremental search's text so far.
    const QString &SearchText() const { return m_search; }

    GridHeader *Header() const { return m_header; }
    QTableView *FrozenView() const { return m_frozen; }
    QWidget *Footer() const { return m_footer; }
    GridDelegate *Delegate() const { return m_delegate; }

    // Keys are handled here for this view and for the frozen one; public for the frozen view.
    bool HandleKey(QKeyEvent *event, QAbstractItemView *view);
    void keyboardSearch(const QString &search) override;

signals:
    void insertPressed();  // Ins; when nobody listens a row is inserted
    void deletePressed();  // Del while the row is not being edited
    void enterPressed();   // Enter on a row that is not being edited; when nobody listens the cell editor opens
    void rowActivated();   // double click on a cell that is not edited in place
    void titleClicked(int column);
    void rowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class GridSelectionModel;
    void Attach(GridModel *model);
    bool AllowRowChange(QModelIndex &index);
    void OnModelCurrent(int row);
    void OnTitleClicked(int column);
    void UpdateFrozenGeometry();
    void UpdateFooterGeometry();
    void ApplyViewSettings(QTableView *view);
    int FirstVisibleColumn() const;
    int FooterHeight() const;
    void DeferFailure(std::function<void()> show);
    void DropUntouchedRow();
    QLineEdit *OpenLineEditor() const;

    GridModel *m_model = nullptr;
    GridDelegate *m_delegate = nullptr;
    GridHeader *m_header = nullptr;
    FilterRow *m_filter = nullptr;
    QTableView *m_frozen = nullptr;
    GridHeader *m_frozenHeader = nullptr;
    QWidget *m_footer = nullptr;
    int m_frozenCount = 0;
    bool m_readOnly = false;
    bool m_titleSort = true;
    bool m_syncing = false;      // the view follows the table's current row
    bool m_userMove = false;     // the table follows the view
    bool m_failurePending = false;
    bool m_inGeometries = false;
    bool m_fitted = false;
    std::vector<int> m_unreadable;
    QTimer m_filterTimer;
    QString m_search;
    QElapsedTimer m_searchClock;
};

// A click on a column title: the grid's rows sorted ascending by that column (by the field it
// names for sorting, e.g. a look-up's text), the sort marker on its title and the title in
// navy, every other title in the window text colour. A second click sorts the same way again.
// A data set posts a pending edit first: a refused check throws CheckError, the server DbError,
// and nothing is sorted.
void SortGridByColumn(DataGrid &grid, int column);
