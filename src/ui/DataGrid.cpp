/*
 * A table view over a GridModel whose current row follows the data set's current record. Every
 * change of the current cell goes through GridSelectionModel into AllowRowChange, which drops an
 * untouched new row, asks the model to move and refuses the change if posting fails. Moves started
 * by the data set come back through OnModelCurrent, and the m_syncing and m_userMove flags keep
 * the two directions from calling each other. Frozen columns are a second view laid over the left
 * edge, sharing the model, selection model and delegate, with linked vertical scroll bars and
 * mirrored widths. The footer sits in a bottom viewport margin. Errors met inside events are shown
 * after the event by DeferFailure, and then ReopenRefusedInput puts refused text back into its
 * cell.
 */
#include "ui/DataGrid.h"
#include "ui/ErrorHandler.h"
#include "ui/FilterRow.h"
#include "ui/GridEditors.h"
#include "ui/GridHeader.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>

// --- the current row follows the data set ------------------------------------------------------------

// Every change of the current cell passes here, from the keyboard, the mouse and code alike:
// leaving a row posts it first, and a refused post keeps the user on the row.
class GridSelectionModel : public QItemSelectionModel {
public:
    // Parented to the grid, which also decides every row change for it.
    GridSelectionModel(QAbstractItemModel *model, DataGrid *grid) : QItemSelectionModel(model, grid), m_grid(grid) {}

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        // AllowRowChange may move the target when a row above it is dropped, so a copy goes in and
        // the adjusted index is used.
        QModelIndex target = index;
        if (!m_grid->AllowRowChange(target)) {
            // Remembered so the select() that the same click sends next can be ignored.
            m_refused = index;
            return;
        }
        // Cleared on every accepted move, so only the last refused click blocks selection.
        m_refused = QPersistentModelIndex();
        QItemSelectionModel::setCurrentIndex(target, command);
    }
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        // the click that was refused must not select its cell either
        if (m_refused.isValid() && selection.contains(m_refused)) return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    DataGrid *m_grid;
    QPersistentModelIndex m_refused;
};

// --- frozen columns ----------------------------------------------------------------------------------

namespace {

class FrozenColumnsView : public QTableView {
public:
    explicit FrozenColumnsView(DataGrid *grid) : QTableView(grid), m_grid(grid) {}
    // Letters typed in the frozen part search the whole grid, as in the main view.
    void keyboardSearch(const QString &search) override { m_grid->keyboardSearch(search); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys go through the grid's own handling first, with this view passed along so the grid
        // knows where focus is.
        if (!m_grid->HandleKey(event, this)) QTableView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        QTableView::mouseDoubleClickEvent(event);
        // A double click counts as choosing the row only when it did not open an editor: not
        // already editing, and not an editable cell opened by double click.
        if (index.isValid() && state() != EditingState && !(model()->flags(index) & Qt::ItemIsEditable && editTriggers() & DoubleClicked))
            emit m_grid->rowActivated();
    }

private:
    DataGrid *m_grid;
};

// The footer row: sums and counts under their columns, drawn across both views.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    // Frozen columns are laid out from the viewport's left edge and never scroll; the others
    // follow the main header's scroll position and are clipped right of the frozen edge, so their
    // sums do not show under the frozen part.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xEE, 0xF1, 0xF6));
        p.setPen(QColor(0xB4, 0xBB, 0xC6));
        p.drawLine(rect().topLeft(), rect().topRight());
        GridModel *model = m_grid->Model();
        if (!model) return;
        const QHeaderView *main = m_grid->horizontalHeader();
        // The viewport's x in footer coordinates, where column 0 begins.
        const int left = m_grid->viewport()->x() - x();
        const int frozen = m_grid->FrozenColumns();
        int frozenRight = left;
        for (int c = 0; c < frozen && c < model->columnCount(); ++c) frozenRight += m_grid->columnWidth(c);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (m_grid->isColumnHidden(c)) continue;
            QRect r;
            if (c < frozen) {
                int x0 = left;
                for (int d = 0; d < c; ++d) x0 += m_grid->columnWidth(d);
                r = QRect(x0, 0, m_grid->columnWidth(c), height());
                p.setClipping(false);
            } else {
                r = QRect(left + main->sectionViewportPosition(c), 0, main->sectionSize(c), height());
                p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
            }
            p.setPen(QColor(0xB4, 0xBB, 0xC6));
            p.drawLine(r.topRight(), r.bottomRight());
            QString text = model->FooterText(c);
            if (text.isEmpty()) continue;
            if (c >= frozen && r.left() < frozenRight) {
                // partly under the frozen columns: the sum whole or not at all
                if (r.right() < frozenRight) continue;
                r.setLeft(frozenRight);
                // For example frozen edge 150, a column from 120 to 220: its text shows from 150
                // only if it fits in the remaining 70 pixels with 8 to spare, or it is skipped.
                if (QFontMetrics(bold).horizontalAdvance(text) + 8 > r.width()) continue;
            }
            p.setPen(palette().color(QPalette::WindowText));
            // Text footers align left, counts and sums right.
            const int align = model->Column(c).footer == FooterKind::Text ? Qt::AlignLeft : Qt::AlignRight;
            p.drawText(r.adjusted(4, 0, -4, 0), align | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid *m_grid;
};

// The refused cell and text are held as grid properties between the delegate's signal and the
// deferred reopening.
const char *const kRefusedRow = "refusedInputRow";
const char *const kRefusedColumn = "refusedInputColumn";
const char *const kRefusedText = "refusedInputText";
void ReopenRefusedInput(DataGrid *grid);

// The general error box for a failure met inside an event and shown after it.
void ShowFailure(QWidget *parent, const std::exception_ptr &failure)
{
    try {
        // Rethrown only to reach the std::exception inside the stored pointer.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        ShowErrorBox(parent, e);
    }
}

// An open cell editor of the view (its state() is its own business).
bool IsEditing(const QAbstractItemView *view)
{
    // An open editor is an index widget at the current cell; a null view, as when there are no
    // frozen columns, is never editing.
    return view && view->indexWidget(view->currentIndex()) != nullptr;
}

}  // namespace

// --- DataGrid ----------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    // The footer starts hidden and is shown once a model with footer columns is attached.
    m_footer = new GridFooter(this);
    m_footer->hide();
    m_header = new GridHeader(this);
    setHorizontalHeader(m_header);
    m_filter = new FilterRow(this);
    m_delegate = nullptr;
    setAlternatingRowColors(false);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Read-only mode replaces these triggers; they are the editable defaults.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font, with 8 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setFixedWidth(18);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setHighlightSections(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #d0d5dd; }"));
    m_filterTimer.setSingleShot(true);
    // Typed filters wait 350 ms after the last change, so each keystroke does not requery.
    m_filterTimer.setInterval(350);
    connect(&m_filterTimer, &QTimer::timeout, this, [this] { ApplyFilterNow(); });
    connect(m_filter, &FilterRow::changed, this, [this](int c) {
        // Lists and check boxes change in one step, so their filter applies at once; other kinds
        // wait for the timer.
        const bool typed = m_model && m_model->KindOf(c) != GridColumnKind::Lookup && m_model->KindOf(c) != GridColumnKind::PickList
                           && m_model->KindOf(c) != GridColumnKind::Check;
        if (typed) m_filterTimer.start();
        else ApplyFilterNow();
    });
    connect(m_filter, &FilterRow::cleared, this, [this] { ApplyFilterNow(); });
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::OnTitleClicked);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // A width change in the main header is copied to the frozen view, then the overlay is
        // resized to the new frozen width.
        if (m_frozen && c < m_frozenCount && m_frozen->columnWidth(c) != size) m_frozen->setColumnWidth(c, size);
        UpdateFrozenGeometry();
        m_footer->update();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] {
        // The frozen header keeps the main header's height, so the first rows of both views line
        // up.
        if (m_frozenHeader) {
            m_frozenHeader->UpdateTitleHeight();
            m_frozenHeader->setFixedHeight(m_header->sizeHint().height());
        }
        UpdateFrozenGeometry();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Filter editors follow their columns when the grid scrolls sideways.
        m_header->PlaceFilterEditors();
        m_footer->update();
    });
}

DataGrid::~DataGrid()
{
    // the views go before the model they show
    disconnect(m_header, nullptr, this, nullptr);
    // The frozen view goes before the model it shows; its header, a child of it, goes with it.
    delete m_frozen;
    m_frozen = nullptr;
    m_frozenHeader = nullptr;
    // The header and view let go of the model before it is deleted.
    m_header->SetGridModel(nullptr);
    setModel(nullptr);
    delete m_model;
}

DataSet *DataGrid::Data() const
{
    return m_model ? m_model->Data() : nullptr;
}

void DataGrid::SetDataSet(DataSet &data, std::vector<GridColumn> columns)
{
    // The model is parented to the grid; Attach deletes the one it replaces.
    auto *model = new GridModel(data, this);
    model->SetColumns(std::move(columns));
    Attach(model);
}

void DataGrid::SetTable(MemTable &table, std::vector<GridColumn> columns)
{
    auto *model = new GridModel(table, this);
    model->SetColumns(std::move(columns));
    Attach(model);
}

// Swaps in a new model: the selection model and delegate are made again for it, the frozen view is
// pointed at the same objects, and the old model is deleted only after no view shows it.
void DataGrid::Attach(GridModel *model)
{
    GridModel *old = m_model;
    m_model = model;
    m_model->SetReadOnly(m_readOnly);
    // Model errors met inside events are held back and shown once the event is over.
    m_model->SetErrorHandler([this](const std::exception &) {
        DeferFailure([this, failure = std::current_exception()] { ShowFailure(this, failure); });
    });
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(m_model);
    // setModel makes its own default selection model; it is replaced at once by one that routes
    // moves through AllowRowChange, and both the default and the previous selection model are
    // deleted.
    QItemSelectionModel *made = selectionModel();
    auto *selection = new GridSelectionModel(m_model, this);
    setSelectionModel(selection);
    if (made != oldSelection) delete made;
    delete oldSelection;
    delete m_delegate;
    m_delegate = new GridDelegate(m_model, this);
    m_delegate->SetTintCurrentRow(!m_readOnly);
    setItemDelegate(m_delegate);
    connect(m_delegate, &GridDelegate::inputRefused, this, [this](const QModelIndex &index, const QString &text) {
        setProperty(kRefusedRow, index.row());
        setProperty(kRefusedColumn, index.column());
        setProperty(kRefusedText, text);
        // If a failure message is already pending, its deferred call reopens the input afterwards;
        // otherwise the reopening is scheduled here.
        if (!m_failurePending) QTimer::singleShot(0, this, [this] { ReopenRefusedInput(this); });
    });
    m_header->SetGridModel(m_model);
    m_header->SetFilterRow(m_filter, [this](int c) { return c >= m_frozenCount; });
    m_filter->Resize(m_model->columnCount());
    connect(m_model, &GridModel::currentRowChanged, this, &DataGrid::OnModelCurrent);
    connect(m_model, &GridModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The first reset that brings rows fits the columns to their content; later resets keep
        // the widths.
        if (!m_fitted && m_model->RowCount() > 0) FitColumns();
        m_header->UpdateTitleHeight();
    });
    if (m_frozen) {
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(selection);
        m_frozen->setItemDelegate(m_delegate);
        m_frozenHeader->SetGridModel(m_model);
        m_frozenHeader->SetFilterRow(m_filter, [this](int c) { return c < m_frozenCount; });
        // Reapplied so the frozen view hides and sizes its columns for the new model.
        SetFrozenColumns(m_frozenCount);
    }
    delete old;
    m_fitted = false;
    // m_fitted is cleared first, so this fit, or the next reset with rows, measures the new
    // content.
    FitColumns();
    m_footer->setVisible(FooterHeight() > 0);
    updateGeometries();
    // Puts the current cell on the data set's current record.
    OnModelCurrent(m_model->CurrentRow());
}

void DataGrid::ApplyViewSettings(QTableView *view)
{
    // The frozen view copies the grid's selection, edit and scroll settings, so both parts behave
    // alike.
    view->setSelectionMode(selectionMode());
    view->setSelectionBehavior(selectionBehavior());
    view->setEditTriggers(editTriggers());
    view->setWordWrap(false);
    view->setVerticalScrollMode(verticalScrollMode());
    view->setTabKeyNavigation(true);
}

void DataGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_model) m_model->SetReadOnly(readOnly);
    if (m_delegate) m_delegate->SetTintCurrentRow(!readOnly);
    // A read-only grid selects whole rows and opens no editors; an editable one selects cells and
    // tints the current row instead.
    setSelectionBehavior(readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    if (m_frozen) ApplyViewSettings(m_frozen);
    OnModelCurrent(m_model ? m_model->CurrentRow() : -1);
}

void DataGrid::SetFrozenColumns(int count)
{
    // A negative count is taken as 0.
    m_frozenCount = std::max(0, count);
    // With no frozen columns the overlay is deleted, along with its header.
    if (m_frozenCount == 0) {
        delete m_frozen;
        m_frozen = nullptr;
        m_frozenHeader = nullptr;
        m_header->SetFilterRow(m_filter, {});
        return;
    }
    if (!m_frozen) {
        auto *view = new FrozenColumnsView(this);
        m_frozen = view;
        m_frozenHeader = new GridHeader(view);
        m_frozenHeader->FollowBandsOf(m_header);
        view->setHorizontalHeader(m_frozenHeader);
        view->verticalHeader()->hide();
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setStyleSheet(QStringLiteral("QTableView { gridline-color: #d0d5dd; border: none; border-right: 1px solid #8a93a3; }"));
        view->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        ApplyViewSettings(view);
        // Vertical scroll bars are linked both ways, so the two parts always show the same rows.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int c, int, int size) {
            // A width dragged in the frozen header goes back to the main view, which then copies
            // it to the frozen view through its own header signal.
            if (c < m_frozenCount && columnWidth(c) != size) setColumnWidth(c, size);
        });
        connect(m_frozenHeader, &QHeaderView::sectionClicked, this, &DataGrid::OnTitleClicked);
        if (m_model) {
            view->setModel(m_model);
            view->setSelectionModel(selectionModel());
            view->setItemDelegate(m_delegate);
        }
        view->show();
    }
    if (m_model) {
        m_frozenHeader->SetGridModel(m_model);
        m_frozenHeader->SetFilterRow(m_filter, [this](int c) { return c < m_frozenCount; });
        m_frozenHeader->SetFilterVisible(m_header->FilterVisible());
        m_header->SetFilterRow(m_filter, [this](int c) { return c >= m_frozenCount; });
        for (int c = 0; c < m_model->columnCount(); ++c) {
            // The frozen view shows only the first count columns, at the main view's widths.
            m_frozen->setColumnHidden(c, c >= m_frozenCount);
            if (c < m_frozenCount) m_frozen->setColumnWidth(c, columnWidth(c));
        }
    }
    m_frozenHeader->UpdateTitleHeight();
    // Sized after the view is set up, so the frozen header matches the main header's height,
    // filter row included.
    m_frozenHeader->setFixedHeight(m_header->sizeHint().height());
    UpdateFrozenGeometry();
}

void DataGrid::SetFilterRowVisible(bool visible)
{
    m_header->SetFilterVisible(visible);
    if (m_frozenHeader) m_frozenHeader->SetFilterVisible(visible);
    updateGeometries();
}

bool DataGrid::ApplyFilterNow()
{
    // A pending timer is stopped, so a typed filter applied now is not applied again later.
    m_filterTimer.stop();
    if (!m_model) return true;
    try {
        // An open editor is committed first, so its value is in the data before the data is
        // requeried.
        CommitEditor();
        // m_unreadable receives the columns whose filter text could not be read; those columns set
        // no condition.
        m_model->ApplyFilter(m_filter->Entries(), &m_unreadable);
    } catch (const CheckError &e) {
        ShowCheckFailure(e.failure());
        // On failure the filter boxes keep their colours and false is returned.
        return false;
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    // a box that cannot be read is marked, and sets no condition
    for (GridHeader *h : {m_header, m_frozenHeader}) {
        if (!h) continue;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            auto *line = qobject_cast<QLineEdit *>(h->FilterEditor(c));
            if (!line) continue;
            const bool bad = std::find(m_unreadable.begin(), m_unreadable.end(), c) != m_unreadable.end();
            line->setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #fde2e2; }") : QString());
        }
    }
    return true;
}

void DataGrid::SetTree(const QString &keyField, const QString &parentField, int treeColumn)
{
    if (m_model) m_model->SetTree(keyField, parentField, treeColumn);
}

void DataGrid::ExpandAll()
{
    if (m_model) m_model->ExpandAll();
}

void DataGrid::CollapseAll()
{
    if (m_model) m_model->CollapseAll();
}

void DataGrid::FitColumns()
{
    if (!m_model) return;
    const QFontMetrics fm(font());
    const QFontMetrics hfm(m_header->font());
    // At most the first 200 rows are measured, so a large table does not slow the fitting.
    const int sample = std::min(m_model->RowCount(), 200);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &col = m_model->Column(c);
        // the longest word of the title (titles wrap, words do not), at least a short phrase
        int title = 0;
        // Titles wrap between words, so only the longest word must fit; the whole title counts up
        // to 140 pixels.
        for (const QString &word : col.LowerTitle().split(' ', Qt::SkipEmptyParts))
            title = std::max(title, hfm.horizontalAdvance(word));
        title = std::max(title, std::min(hfm.horizontalAdvance(col.LowerTitle()), 140));
        const int marker = 16;  // room for the sort marker
        int w = col.width;
        if (w <= 0) {
            int content = 0;
            if (m_model->KindOf(c) == GridColumnKind::Check) {
                content = 24;
            } else {
                for (int r = 0; r < sample; ++r) content = std::max(content, fm.horizontalAdvance(m_model->TextAt(r, c)));
                if (m_model->KindOf(c) == GridColumnKind::Lookup || m_model->KindOf(c) == GridColumnKind::PickList) content += 20;
            }
            // For example a 50 pixel title word and 100 pixel content give max(50 + 24, 100 + 14)
            // = 114, kept within 40 to 360.
            w = std::clamp(std::max(title + 8 + marker, content + 14), 40, 360);
        } else {
            // a width given in pixels still leaves room for every word of the title
            int words = 0;
            for (const QString &word : col.LowerTitle().split(' ', Qt::SkipEmptyParts))
                words = std::max(words, hfm.horizontalAdvance(word));
            // For example a set width of 60 and a 70 pixel title word give 94.
            w = std::max(w, words + 8 + marker);
        }
        setColumnWidth(c, w);
        if (m_frozen && c < m_frozenCount) m_frozen->setColumnWidth(c, w);
    }
    // Only a fit that saw rows counts, so a grid first fitted while empty fits again when rows
    // arrive.
    if (sample > 0) m_fitted = true;
    m_header->UpdateTitleHeight();
}

// Widens text and list columns to their content in the first rows rows, capped at maxWidth; a
// column is never narrowed.
void DataGrid::FitColumnsToContent(int maxWidth, int rows)
{
    if (!m_model) return;
    const QFontMetrics fm(font());
    const int n = std::min(rows, m_model->RowCount());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c)) continue;
        const GridColumnKind kind = m_model->KindOf(c);
        if (kind != GridColumnKind::Text && kind != GridColumnKind::Lookup && kind != GridColumnKind::PickList) continue;
        int needed = 0;
        for (int r = 0; r < n; ++r) needed = std::max(needed, fm.horizontalAdvance(m_model->TextAt(r, c)) + 14);
        needed = std::min(needed, maxWidth);
        if (needed > columnWidth(c)) setColumnWidth(c, needed);
    }
}

void DataGrid::KeepColumnWidths(PlacementStorage *placement)
{
    if (!placement) return;
    // The header needs an object name before the placement storage takes it; the grid's name, or
    // "Grid", is used when it has none.
    if (m_header->objectName().isEmpty()) m_header->setObjectName(objectName().isEmpty() ? QStringLiteral("Grid") : objectName());
    placement->AddColumns(m_header);
}

// --- current row ---------------------------------------------------------------------------------------

bool DataGrid::AllowRowChange(QModelIndex &index)
{
    // Moves made by the grid itself, invalid targets and the current row pass without touching the
    // data set.
    if (m_syncing || !m_model || !index.isValid()) return true;
    if (index.row() == m_model->CurrentRow()) return true;
    // Set while the grid moves the data set, so OnModelCurrent ignores the echo of that move.
    m_userMove = true;
    try {
        // dropping an untouched new row moves the rows below it up
        QPersistentModelIndex target(index);
        DropUntouchedRow();
        // The target itself was the dropped new row, so the move is refused.
        if (!target.isValid()) {
            m_userMove = false;
            return false;
        }
        index = target;
        // After a drop the target may have become the current row, so no further move is needed.
        if (index.row() == m_model->CurrentRow()) {
            m_userMove = false;
            return true;
        }
        // Moving may post the row being edited; a refused post throws and keeps the user on the
        // row.
        m_model->MakeCurrent(index.row());
    } catch (const CheckError &e) {
        m_userMove = false;
        // The message waits until the click or key that caused it is over, and its column is
        // focused then.
        DeferFailure([this, f = e.failure()] { ShowCheckFailure(f); });
        return false;
    } catch (const std::exception &) {
        m_userMove = false;
        DeferFailure([this, failure = std::current_exception()] { ShowFailure(this, failure); });
        return false;
    }
    m_userMove = false;
    // Emitted only for a move that succeeded.
    emit rowChanged(index.row());
    return true;
}

void DataGrid::DeferFailure(std::function<void()> show)
{
    // shown once the mouse or key event that caused it is over
    if (m_failurePending) return;
    // While one message is waiting, later failures are dropped, so one event does not open a stack
    // of boxes.
    m_failurePending = true;
    QTimer::singleShot(0, this, [this, show = std::move(show)] {
        m_failurePending = false;
        show();
        // Once the message is closed, a refused typed value goes back into its cell.
        ReopenRefusedInput(this);
    });
}

namespace {
// A typed value the model refused goes back into its cell once the message is read, so the
// user corrects it instead of typing it again.
void ReopenRefusedInput(DataGrid *grid)
{
    const QVariant row = grid->property(kRefusedRow);
    if (!row.isValid() || !grid->Model()) return;
    const int column = grid->property(kRefusedColumn).toInt();
    const QString text = grid->property(kRefusedText).toString();
    // The properties are cleared before anything else, so a refused value is reopened at most
    // once.
    for (const char *p : {kRefusedRow, kRefusedColumn, kRefusedText}) grid->setProperty(p, QVariant());
    const QModelIndex index = grid->Model()->index(row.toInt(), column);
    if (!index.isValid()) return;
    // A frozen column is edited in the frozen view, which owns that cell's editor.
    QAbstractItemView *view = (grid->FrozenView() && column < grid->FrozenColumns())
                                  ? static_cast<QAbstractItemView *>(grid->FrozenView())
                                  : static_cast<QAbstractItemView *>(grid);
    view->setCurrentIndex(index);
    view->setFocus();
    view->edit(index);
    QWidget *editor = view->indexWidget(index);
    if (!editor) return;
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    // A date editor keeps its text in an inner line edit.
    if (auto *date = qobject_cast<GridDateEdit *>(editor)) line = date->Line();
    if (line) {
        line->setText(text);
        line->setFocus();
    }
}
}

void DataGrid::OnModelCurrent(int row)
{
    // A move the grid itself started is already shown; there is no model to follow without one.
    if (m_userMove || !m_model) return;
    // m_syncing lets this move pass GridSelectionModel without posting through AllowRowChange.
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        // The current column is kept, or the first visible one is used when there is no current
        // cell.
        int col = currentIndex().isValid() ? currentIndex().column() : FirstVisibleColumn();
        if (col < 0) col = 0;
        const QModelIndex idx = m_model->index(row, col);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                                   | (m_readOnly ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        scrollTo(idx);
    }
    m_syncing = false;
    viewport()->update();
    if (m_frozen) m_frozen->viewport()->update();
    emit rowChanged(row);
}

int DataGrid::FirstVisibleColumn() const
{
    if (!m_model) return -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    return -1;
}

int DataGrid::CurrentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

int DataGrid::CurrentRow() const
{
    return m_model ? m_model->CurrentRow() : -1;
}

bool DataGrid::GoTo(int row, int column)
{
    // A row outside the model is refused with false.
    if (!m_model || row < 0 || row >= m_model->RowCount()) return false;
    if (column < 0) column = CurrentColumn() >= 0 ? CurrentColumn() : FirstVisibleColumn();
    const QModelIndex idx = m_model->index(row, column);
    // Goes through the selection model, so the move can be refused like a click.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                               | (m_readOnly ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    // True only if the data set really moved, which a refused post prevents.
    return m_model->CurrentRow() == row;
}

// --- commands ------------------------------------------------------------------------------------------

void DataGrid::CommitEditor()
{
    // Either part may hold the open editor, so both views are checked.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(this), static_cast<QAbstractItemView *>(m_frozen)}) {
        if (!IsEditing(view)) continue;
        QWidget *editor = view->indexWidget(view->currentIndex());
        if (!editor) continue;
        // as the editor itself would on Enter: the view that owns it takes the text and closes it
        emit m_delegate->commitData(editor);
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::DropUntouchedRow()
{
    // as a user expects: a row opened for editing and left as it was is not saved
    DataSet *ds = Data();
    // Any row in editing state that the user did not touch is cancelled, an inserted one removed
    // and an edited one left as stored.
    if (ds && m_model->RowEditing() && !m_model->Touched()) ds->Cancel();
}

bool DataGrid::DropUntouchedNewRow()
{
    // An open editor is committed first, so a value typed but not yet taken counts as a touch.
    CommitEditor();
    DataSet *ds = Data();
    // Only a new row is dropped; a touched one or an edit of a stored row is left to be posted.
    if (!ds || ds->GetState() != DataSet::State::Insert || m_model->Touched()) return false;
    ds->Cancel();
    return true;
}

bool DataGrid::PostRow()
{
    // An untouched new row is dropped instead of posted, and that counts as success.
    if (DropUntouchedNewRow()) return true;
    DataSet *ds = Data();
    if (!ds || !m_model->RowEditing()) return true;
    try {
        // Post reports a check failure by its result or by throwing; both show the message and
        // return false.
        if (auto failure = ds->Post()) {
            ShowCheckFailure(*failure);
            return false;
        }
    } catch (const CheckError &e) {
        ShowCheckFailure(e.failure());
        return false;
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    return true;
}

void DataGrid::CancelRow()
{
    DataSet *ds = Data();
    if (!ds) return;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(this), static_cast<QAbstractItemView *>(m_frozen)}) {
        if (!IsEditing(view)) continue;
        // Editors close with the model cache reverted, so their text is not committed onto the
        // cancelled row.
        if (QWidget *editor = view->indexWidget(view->currentIndex()))
            emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    ds->Cancel();
}

bool DataGrid::InsertRow(bool append)
{
    DataSet *ds = Data();
    // Refused when read-only or with no data set.
    if (!ds || m_readOnly) return false;
    CommitEditor();
    try {
        if (append) ds->Append();
        else ds->Insert();
    } catch (const CheckError &e) {
        ShowCheckFailure(e.failure());
        return false;
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    int first = -1;
    // The first column that is shown and editable takes the cursor.
    for (int c = 0; c < m_model->columnCount() && first < 0; ++c)
        if (!isColumnHidden(c) && m_model->IsEditable(c)) first = c;
    const int row = m_model->CurrentRow();
    if (first >= 0 && row >= 0) {
        // With m_syncing set, putting the cursor on the new row does not go through
        // AllowRowChange, which would post or drop the row just made.
        m_syncing = true;
        selectionModel()->setCurrentIndex(m_model->index(row, first), QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
        // A frozen column is focused in the frozen view.
        QAbstractItemView *view = first < m_frozenCount && m_frozen ? static_cast<QAbstractItemView *>(m_frozen) : this;
        view->setFocus();
        view->scrollTo(m_model->index(row, first));
    } else {
        setFocus();
    }
    return true;
}

void DataGrid::ShowCheckFailure(const CheckFailure &failure)
{
    ShowMessage(window(), failure.message);
    // The message names the column at fault when it can, and the cursor goes there.
    if (!failure.column.isEmpty()) FocusColumn(failure.column);
}

void DataGrid::ShowError(const std::exception &error)
{
    ShowErrorBox(window(), error);
}

void DataGrid::FocusColumn(const QString &field)
{
    if (!m_model) return;
    const int c = m_model->GridColumnOf(field);
    const int row = m_model->CurrentRow();
    // A frozen column is focused in the frozen view; focus moves even when the field has no column
    // here.
    QAbstractItemView *view = c >= 0 && c < m_frozenCount && m_frozen ? static_cast<QAbstractItemView *>(m_frozen) : this;
    if (c >= 0 && row >= 0) {
        m_syncing = true;
        selectionModel()->setCurrentIndex(m_model->index(row, c), QItemSelectionModel::ClearAndSelect
                                                                       | (m_readOnly ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        m_syncing = false;
        view->scrollTo(m_model->index(row, c));
    }
    view->setFocus();
}

QLineEdit *DataGrid::OpenLineEditor() const
{
    for (const QAbstractItemView *view : {static_cast<const QAbstractItemView *>(this), static_cast<const QAbstractItemView *>(m_frozen)}) {
        if (!IsEditing(view)) continue;
        QWidget *editor = view->indexWidget(view->currentIndex());
        if (auto *line = qobject_cast<QLineEdit *>(editor)) return line;
        // An editor that is not a line edit, such as a date field, has its line edit looked up
        // among its children.
        if (editor) return editor->findChild<QLineEdit *>();
    }
    return nullptr;
}

void DataGrid::CopyCell()
{
    // With an editor open, clipboard commands act on its text; otherwise on the whole cell.
    if (QLineEdit *line = OpenLineEditor()) return line->copy();
    if (!m_model || !currentIndex().isValid()) return;
    QApplication::clipboard()->setText(m_model->TextAt(currentIndex().row(), currentIndex().column()));
}

void DataGrid::CutCell()
{
    if (QLineEdit *line = OpenLineEditor()) return line->cut();
    if (!m_model || !currentIndex().isValid()) return;
    CopyCell();
    // Cutting clears the cell with an empty value, except in a lookup column or a cell that cannot
    // be edited, where it only copies.
    if (m_model->IsCellEditable(currentIndex().row(), currentIndex().column()) && m_model->KindOf(currentIndex().column()) != GridColumnKind::Lookup)
        m_model->TrySetValue(currentIndex().row(), currentIndex().column(), Value());
}

void DataGrid::PasteCell()
{
    if (QLineEdit *line = OpenLineEditor()) return line->paste();
    if (!m_model || !currentIndex().isValid() || !m_model->IsCellEditable(currentIndex().row(), currentIndex().column())) return;
    const GridColumnKind kind = m_model->KindOf(currentIndex().column());
    // Lists and check boxes take no pasted text.
    if (kind == GridColumnKind::Lookup || kind == GridColumnKind::PickList || kind == GridColumnKind::Check) return;
    // Pasted text is trimmed and goes through the model's normal input path.
    m_model->setData(currentIndex(), QApplication::clipboard()->text().trimmed(), Qt::EditRole);
}

void DataGrid::SelectAllText()
{
    if (QLineEdit *line = OpenLineEditor()) return line->selectAll();
    if (!m_model || !currentIndex().isValid() || !m_model->IsCellEditable(currentIndex().row(), currentIndex().column())) return;
    QAbstractItemView *view = currentIndex().column() < m_frozenCount && m_frozen ? static_cast<QAbstractItemView *>(m_frozen) : this;
    // An editor is opened first, and its text is then selected.
    view->edit(currentIndex());
    if (QLineEdit *line = OpenLineEditor()) line->selectAll();
}

// --- keys ----------------------------------------------------------------------------------------------

bool DataGrid::HandleKey(QKeyEvent *event, QAbstractItemView *view)
{
    // Returns true when the key was used here; false lets the view handle it as usual.
    if (!m_model) return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // While an editor is open, keys belong to the editor.
    if (IsEditing(view)) return false;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier) return false;
        // A window that listens for Insert decides what a new row is; without a listener the grid
        // adds one itself.
        if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::insertPressed))) emit insertPressed();
        else InsertRow();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier) return false;
        if (m_model->RowEditing()) return true;  // only a row at rest is deleted
        emit deletePressed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier) return false;  // Ctrl+Enter belongs to the window
        // Enter posts a row being edited; at rest it goes to a listener if any, or else opens the
        // cell's editor, except for check boxes.
        if (m_model->RowEditing()) {
            PostRow();
            return true;
        }
        if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::enterPressed))) {
            emit enterPressed();
            return true;
        }
        if (view->currentIndex().isValid() && m_model->IsCellEditable(view->currentIndex().row(), view->currentIndex().column())
            && m_model->KindOf(view->currentIndex().column()) != GridColumnKind::Check) {
            view->edit(view->currentIndex());
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Escape cancels only a row being edited; otherwise it goes on to the window.
        if (!m_model->RowEditing()) return false;
        CancelRow();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!m_model->IsTree() || mods != Qt::NoModifier) return false;
        // Plus expands the current tree row and minus collapses it; without a tree the keys are
        // typed as usual.
        if (CurrentRow() >= 0) m_model->SetExpanded(CurrentRow(), event->key() == Qt::Key_Plus);
        return true;
    case Qt::Key_Right:
        // from the last frozen column on into the scrolling part
        if (m_frozen && view == m_frozen && currentIndex().column() == m_frozenCount - 1 && m_frozenCount < m_model->columnCount()) {
            m_syncing = true;
            selectionModel()->setCurrentIndex(m_model->index(CurrentRow(), m_frozenCount), QItemSelectionModel::ClearAndSelect);
            m_syncing = false;
            horizontalScrollBar()->setValue(0);
            setFocus();
            return true;
        }
        return false;
    case Qt::Key_Left:
        // Left from the first scrolling column goes back into the frozen view.
        if (m_frozen && view == this && currentIndex().column() == m_frozenCount) {
            m_syncing = true;
            selectionModel()->setCurrentIndex(m_model->index(CurrentRow(), m_frozenCount - 1), QItemSelectionModel::ClearAndSelect);
            m_syncing = false;
            m_frozen->setFocus();
            return true;
        }
        return false;
    default: return false;
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event, this)) QTableView::keyPressEvent(event);
}

void DataGrid::keyboardSearch(const QString &search)
{
    if (!m_model || search.isEmpty()) return;
    // Letters typed within the system's keyboard input interval add to the search; for example
    // typing a then b quickly searches "ab".
    if (m_searchClock.isValid() && m_searchClock.elapsed() < QApplication::keyboardInputInterval()) m_search += search;
    else m_search = search;
    m_searchClock.start();
    int col = CurrentColumn() >= 0 ? CurrentColumn() : FirstVisibleColumn();
    if (col < 0) return;
    // The search starts at the current row, or at 0 when there is none.
    const int from = std::max(0, CurrentRow());
    int row = m_model->FindPrefix(col, m_search, from);
    // If "ab" matches no row, the search starts again from "b" alone.
    if (row < 0 && m_search.size() > 1) {
        // no row goes on with this text: start again from the last letter
        m_search = search;
        row = m_model->FindPrefix(col, m_search, from);
    }
    // The grid moves only when a match is found elsewhere, and through GoTo, so the move can be
    // refused.
    if (row >= 0 && row != CurrentRow()) GoTo(row, col);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    // As in the frozen view: a double click chooses the row only when it did not open an editor.
    if (index.isValid() && state() != EditingState
        && !((m_model->flags(index) & Qt::ItemIsEditable) && (editTriggers() & DoubleClicked)))
        emit rowActivated();
}

void DataGrid::OnTitleClicked(int column)
{
    // Listeners hear of every title click; sorting follows only when title sorting is on.
    emit titleClicked(column);
    if (!m_titleSort || !m_model) return;
    try {
        // An untouched new row is dropped first, so it is not sorted into place as a real row.
        DropUntouchedNewRow();
        SortGridByColumn(*this, column);
    } catch (const CheckError &e) {
        ShowCheckFailure(e.failure());
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

// --- geometry ------------------------------------------------------------------------------------------

int DataGrid::FooterHeight() const
{
    if (!m_model) return 0;
    for (const GridColumn &c : m_model->Columns())
        if (c.footer != FooterKind::None) return fontMetrics().height() + 10;
    return 0;
}

void DataGrid::updateGeometries()
{
    // Setting the margins below calls this method again; the flag ends that recursion.
    if (m_inGeometries) return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    const int footer = FooterHeight();
    if (footer > 0) {
        const QMargins m = viewportMargins();
        // The bottom margin reserves room for the footer below the rows.
        setViewportMargins(m.left(), m.top(), m.right(), footer);
        // the rows scroll within what the footer leaves
        verticalScrollBar()->setRange(0, std::max(0, verticalHeader()->length() - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    m_footer->setVisible(footer > 0);
    UpdateFooterGeometry();
    UpdateFrozenGeometry();
    m_inGeometries = false;
}

void DataGrid::UpdateFooterGeometry()
{
    const int footer = FooterHeight();
    if (footer <= 0) return;
    const QRect vp = viewport()->geometry();
    // The footer starts under the row header when that is shown, and spans to the viewport's right
    // edge.
    const int left = verticalHeader()->isVisible() ? vp.left() - verticalHeader()->width() : vp.left();
    m_footer->setGeometry(left, vp.bottom() + 1, vp.right() - left + 1, footer);
    // Raised so the frozen overlay does not cover it.
    m_footer->raise();
    m_footer->update();
}

int DataGrid::FrozenEdge() const
{
    // The pixel width of the frozen columns, 0 without them.
    if (!m_frozen || !m_model) return 0;
    int w = 0;
    for (int c = 0; c < m_frozenCount && c < m_model->columnCount(); ++c) w += columnWidth(c);
    return w;
}

void DataGrid::UpdateFrozenGeometry()
{
    if (!m_frozen || !m_model) return;
    int w = 0;
    for (int c = 0; c < m_frozenCount && c < m_model->columnCount(); ++c) w += columnWidth(c);
    const QRect vp = viewport()->geometry();
    const int headerH = horizontalHeader()->height();
    // The overlay covers the header band and the viewport; the extra pixel holds its right border
    // line.
    m_frozen->setGeometry(vp.left(), vp.top() - headerH, w + 1, vp.height() + headerH);
    m_frozen->raise();
    // The footer stays above the overlay, which was just raised.
    m_footer->raise();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    UpdateFrozenGeometry();
    UpdateFooterGeometry();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only sideways scrolling moves footer texts.
    if (dx) m_footer->update();
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row heights follow the new font in both parts.
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        if (m_frozen) {
            m_frozen->setFont(font());
            m_frozen->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        }
        m_footer->setFont(font());
        updateGeometries();
        // the title font changes right after the grid's (interface fonts): widen what it needs
        QTimer::singleShot(0, this, [this] { EnsureTitleWidths(); });
    }
}

void DataGrid::EnsureTitleWidths()
{
    if (!m_model) return;
    const QFontMetrics hfm(m_header->font());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int words = 0;
        for (const QString &word : m_model->Column(c).LowerTitle().split(' ', Qt::SkipEmptyParts))
            words = std::max(words, hfm.horizontalAdvance(word));
        // Only too-narrow columns widen, to the longest title word plus 24 pixels.
        if (columnWidth(c) < words + 24) setColumnWidth(c, words + 24);
    }
    m_header->UpdateTitleHeight();
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // A frozen cell, or a grid without frozen columns, needs nothing more.
    if (!m_frozen || !current.isValid() || current.column() < m_frozenCount) return current;
    // a column moving under the frozen ones scrolls into view beside them
    int frozenWidth = 0;
    for (int c = 0; c < m_frozenCount; ++c) frozenWidth += columnWidth(c);
    const int x = visualRect(current).left();
    // For example a frozen width of 150 and a cell starting at 100 scroll back by 50, so the cell
    // shows just right of the frozen edge.
    if (x < frozenWidth) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
    return current;
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!m_frozen || !index.isValid() || index.column() >= m_frozenCount) {
        QTableView::scrollTo(index, hint);
        // After normal scrolling a column may still sit under the overlay; it is pushed out past
        // the frozen edge.
        if (m_frozen && index.isValid() && index.column() >= m_frozenCount) {
            int frozenWidth = 0;
            for (int c = 0; c < m_frozenCount; ++c) frozenWidth += columnWidth(c);
            const int x = visualRect(index).left();
            if (x < frozenWidth) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
        }
        return;
    }
    // frozen columns never scroll sideways; only the row is brought into view
    const int h = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(h);
}

void SortGridByColumn(DataGrid &grid, int column)
{
    GridModel *model = grid.Model();
    // An out-of-range column or a missing model does nothing.
    if (!model || column < 0 || column >= model->columnCount()) return;
    const GridColumn &col = model->Column(column);
    // A column may sort by another field than the one it shows.
    const QString field = col.sortField.isEmpty() ? col.field : col.sortField;
    model->SortBy(field);
    model->SetSortColumn(column);
    // The header is repainted so the sort marker moves to the column.
    grid.Header()->viewport()->update();
}
