/*
 * Supplies the in-cell editors of a DataGrid and the painting of its cells. GridDelegate reads
 * each column's kind from GridModel and creates the matching editor: a GridDateEdit (a masked date
 * line with a calendar pop-up), a pick-list combo, a LookupCombo whose rows come from a
 * LookupListModel built from the look-up's source table, or a validated line edit. Values go into
 * the editor through setEditorData and back through setModelData, which skips values equal to the
 * cell's current one. paint, helpEvent and editorEvent handle tree indents with fold markers,
 * check boxes, cells clipped beside frozen columns, and tooltips for cut-off text.
 */
#include "ui/GridEditors.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- GridDateEdit ----------------------------------------------------------------------------------

GridDateEdit::GridDateEdit(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_line = new QLineEdit(this);
    m_line->setFrame(false);
    // The mask takes digits only and shows '_' in the unfilled places of dd.MM.yyyy.
    m_line->setInputMask(QStringLiteral("99.99.9999;_"));
    m_line->setAlignment(Qt::AlignCenter);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("▾"));
    m_button->setToolTip(QStringLiteral("Календарь"));
    // The button never takes the focus, so pressing it does not make the line lose focus and end
    // the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    lay->addWidget(m_line, 1);
    lay->addWidget(m_button);
    setFocusProxy(m_line);
    connect(m_button, &QToolButton::clicked, this, &GridDateEdit::ShowCalendar);
    // the grid's delegate watches this widget: hand it the line's loss of focus
    m_line->installEventFilter(this);
    setAutoFillBackground(true);
}

bool GridDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line && event->type() == QEvent::FocusOut) {
        // The line's FocusOut is repeated as this widget's own, with the same reason; the line
        // still receives the event as usual.
        QFocusEvent out(QEvent::FocusOut, static_cast<QFocusEvent *>(event)->reason());
        QCoreApplication::sendEvent(this, &out);
    }
    return QWidget::eventFilter(watched, event);
}

void GridDateEdit::SetDate(const QDate &date)
{
    m_line->setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    // The cursor goes to the start, so typing fills the mask from the first digit.
    m_line->setCursorPosition(0);
}

QString GridDateEdit::Text() const
{
    QString t = m_line->text();
    // Separators, blanks and spaces are stripped only for the test: with no digit left the field
    // counts as empty and a null string is returned; otherwise the line's text is returned, even
    // when only partly filled.
    QString digits = t;
    digits.remove('.').remove('_').remove(' ');
    return digits.isEmpty() ? QString() : t;
}

void GridDateEdit::ShowCalendar()
{
    // The pop-up frame deletes itself when closed, so each opening builds a new calendar.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(1, 1, 1, 1);
    auto *cal = new QCalendarWidget(popup);
    cal->setGridVisible(true);
    cal->setFirstDayOfWeek(Qt::Monday);
    QDate current = QDate::fromString(m_line->text(), QStringLiteral("dd.MM.yyyy"));
    // An empty or unreadable line leaves the calendar on its own default date.
    if (current.isValid()) cal->setSelectedDate(current);
    lay->addWidget(cal);
    // A click writes the date, closes the pop-up and emits picked; on that signal the delegate
    // commits the value and closes the editor.
    connect(cal, &QCalendarWidget::clicked, popup, [this, popup](const QDate &d) {
        SetDate(d);
        popup->close();
        emit picked();
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    cal->setFocus();
}

// --- LookupListModel -------------------------------------------------------------------------------

LookupListModel::LookupListModel(const GridLookup &lk, QObject *parent) : QAbstractTableModel(parent)
{
    QStringList cols = lk.listColumns;
    // The display column always becomes column 0, the one the combo box shows: display "NAME" with
    // list columns CODE, NAME gives NAME, CODE, NAME, and the duplicate is then dropped.
    if (cols.isEmpty() || cols.front().compare(lk.display, Qt::CaseInsensitive) != 0) cols.prepend(lk.display);
    cols.removeDuplicates();
    m_columns = int(cols.size());
    // With allowEmpty, row 0 has a null key and empty texts, and choosing it clears the cell's
    // key.
    if (lk.allowEmpty) {
        m_keys.emplace_back();
        m_texts.push_back(std::vector<QString>(m_columns));
    }
    if (!lk.source || !lk.source->IsOpen()) return;
    const int k = lk.source->ColumnIndex(lk.sourceKey);
    std::vector<int> idx;
    for (const QString &c : cols) idx.push_back(lk.source->ColumnIndex(c));
    // Without the key column no source rows are listed; a missing list column only leaves its
    // texts empty.
    if (k < 0) return;
    for (int r = 0; r < lk.source->RecordCount(); ++r) {
        m_keys.push_back(lk.source->ValueAt(r, k));
        std::vector<QString> texts(m_columns);
        for (int i = 0; i < m_columns; ++i)
            if (idx[i] >= 0) texts[i] = lk.source->ValueAt(r, idx[i]).toString();
        m_texts.push_back(std::move(texts));
    }
}

int LookupListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_keys.size()); }
int LookupListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_texts[index.row()][index.column()];
    return {};
}

int LookupListModel::RowOfKey(const Value &key) const
{
    const QString k = key.toString();
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].isNull() ? key.isNull() : (!key.isNull() && m_keys[i].toString() == k)) return int(i);
    return -1;
}

// --- LookupCombo -----------------------------------------------------------------------------------

LookupCombo::LookupCombo(const GridLookup &lookup, QWidget *parent) : QComboBox(parent)
{
    // The model belongs to the combo; a header-less table view shows every list column in a row,
    // while the box itself shows column 0.
    m_list = new LookupListModel(lookup, this);
    auto *view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    setModel(m_list);
    setView(view);
    setModelColumn(0);
    setMaxVisibleItems(std::max(1, lookup.listRows));
    view->resizeColumnsToContents();
}

void LookupCombo::SelectKey(const Value &key)
{
    // An unknown key gives index -1, so no item is chosen.
    setCurrentIndex(m_list->RowOfKey(key));
}

Value LookupCombo::CurrentKey() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_list->rowCount() ? m_list->KeyAt(i) : Value();
}

void LookupCombo::showPopup()
{
    auto *tv = qobject_cast<QTableView *>(view());
    if (tv) {
        tv->resizeColumnsToContents();
        int w = 0;
        // The widths are summed before they are changed; each column gets 8 px more, capped at
        // 420. For example, columns of 100 and 500 px give 108 + 420, plus the scroll bar and 4
        // px.
        for (int c = 0; c < m_list->columnCount(); ++c) w += std::min(tv->columnWidth(c) + 8, 420);
        for (int c = 0; c < m_list->columnCount(); ++c) tv->setColumnWidth(c, std::min(tv->columnWidth(c) + 8, 420));
        w += tv->verticalScrollBar()->sizeHint().width() + 4;
        tv->setMinimumWidth(std::max(w, width()));
    }
    QComboBox::showPopup();
}

// --- GridDelegate ----------------------------------------------------------------------------------

GridDelegate::GridDelegate(GridModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int c = index.column();
    // The method is const, but the editors' connections must emit the delegate's signals.
    auto *self = const_cast<GridDelegate *>(this);
    const int f = m_model->FieldOf(c);
    switch (m_model->KindOf(c)) {
    case GridColumnKind::Check: return nullptr;  // toggled in place
    case GridColumnKind::Date: {
        auto *e = new GridDateEdit(parent);
        // Choosing a calendar date commits at once; NoHint leaves the current cell where it is.
        connect(e, &GridDateEdit::picked, self, [self, e] {
            emit self->commitData(e);
            emit self->closeEditor(e, QAbstractItemDelegate::NoHint);
        });
        return e;
    }
    case GridColumnKind::PickList: {
        auto *cb = new QComboBox(parent);
        // Each item carries its value as text, which setEditorData looks up with findData.
        for (const auto &[v, text] : m_model->Column(c).pickList) cb->addItem(text, v.toString());
        // activated follows only the user's choice, so picking an item commits the value and
        // closes the editor at once.
        connect(cb, &QComboBox::activated, self, [self, cb] {
            emit self->commitData(cb);
            emit self->closeEditor(cb, QAbstractItemDelegate::NoHint);
        });
        // The call is queued so the list opens only after the editor has been placed and shown.
        QTimer::singleShot(0, cb, [cb] { cb->showPopup(); });
        return cb;
    }
    case GridColumnKind::Lookup: {
        auto *cb = new LookupCombo(m_model->Column(c).lookup, parent);
        connect(cb, &QComboBox::activated, self, [self, cb] {
            emit self->commitData(cb);
            emit self->closeEditor(cb, QAbstractItemDelegate::NoHint);
        });
        QTimer::singleShot(0, cb, [cb] { cb->showPopup(); });
        return cb;
    }
    case GridColumnKind::Number:
    case GridColumnKind::Money: {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QString pattern;
        // A column without a table field is treated as a floating-point one.
        const ColumnType t = f >= 0 ? m_model->Table().Column(f).type : ColumnType::Double;
        // Money columns allow an optional minus, digits and spaces for grouping, and a point or
        // comma with up to 4 places for Money4 columns, otherwise 2; integer and key types take
        // digits only.
        if (m_model->KindOf(c) == GridColumnKind::Money)
            pattern = QStringLiteral("-?[0-9 ]*([.,][0-9]{0,%1})?").arg(t == ColumnType::Money4 ? 4 : 2);
        else if (t == ColumnType::Integer || t == ColumnType::BigInt || t == ColumnType::Key)
            pattern = QStringLiteral("-?[0-9]*");
        else
            pattern = QStringLiteral("-?[0-9]*([.,][0-9]*)?");
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        return e;
    }
    default: {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        // A text field with a declared size limits the typing to that size.
        if (f >= 0 && m_model->Table().Column(f).type == ColumnType::Text && m_model->Table().Column(f).size > 0)
            e->setMaxLength(m_model->Table().Column(f).size);
        return e;
    }
    }
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const Value v = m_model->ValueAt(index.row(), index.column());
    // LookupCombo is tested before QComboBox because it is one; the pick-list combo is matched by
    // the value's text, and a null value chooses no item.
    if (auto *d = qobject_cast<GridDateEdit *>(editor)) {
        d->SetDate(v.toDate());
    } else if (auto *lc = qobject_cast<LookupCombo *>(editor)) {
        lc->SelectKey(v);
    } else if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        cb->setCurrentIndex(v.isNull() ? -1 : cb->findData(v.toString()));
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        e->setText(index.data(Qt::EditRole).toString());
        // a key typed to start the edit replaces the text; otherwise the cursor goes to the end
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const int row = index.row(), c = index.column();
    const Value current = m_model->ValueAt(row, c);
    if (auto *d = qobject_cast<GridDateEdit *>(editor)) {
        // The cell's date is put in the editor's own form, empty for null, so an unchanged cell
        // compares equal.
        const QString was = current.isNull() ? QString() : current.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (d->Text() == was) return;  // opening and leaving a cell changes nothing
        // A text the model refuses is reported through inputRefused, with what was typed.
        if (!m_model->setData(index, d->Text(), Qt::EditRole))
            emit const_cast<GridDelegate *>(this)->inputRefused(index, d->Text());
    } else if (auto *lc = qobject_cast<LookupCombo *>(editor)) {
        const Value key = lc->CurrentKey();
        // Nothing is written when no row is chosen, when both keys are null or when their texts
        // are equal.
        if (lc->currentIndex() < 0 || (key.isNull() && current.isNull()) || (!key.isNull() && !current.isNull() && key.toString() == current.toString()))
            return;
        m_model->TrySetValue(row, c, key);
    } else if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        const int i = cb->currentIndex();
        if (i < 0) return;
        const auto &items = m_model->Column(c).pickList;
        // The items were added in pickList order, so the combo index is also the list index.
        if (i >= int(items.size())) return;
        const Value v = items[i].first;
        if (!current.isNull() && v.toString() == current.toString()) return;
        m_model->TrySetValue(row, c, v);
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (e->text() == index.data(Qt::EditRole).toString()) return;
        if (!m_model->setData(index, e->text(), Qt::EditRole))
            emit const_cast<GridDelegate *>(this)->inputRefused(index, e->text());
    }
}

int GridDelegate::TreeIndent(const QModelIndex &index) const
{
    // Only the tree column of a tree model is indented, by depth + 1 steps, with the last step
    // holding the fold marker: depth 2 gives 3 * kIndentStep.
    if (!m_model->IsTree() || index.column() != m_model->TreeColumn()) return 0;
    return (m_model->Depth(index.row()) + 1) * kIndentStep;
}

QRect GridDelegate::FoldMarkerRect(const QRect &cell, const QModelIndex &index) const
{
    // The marker takes the step right after the row's depth indent.
    return QRect(cell.left() + m_model->Depth(index.row()) * kIndentStep, cell.top(), kIndentStep, cell.height());
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect r = option.rect;
    r.setLeft(r.left() + TreeIndent(index));
    // Drop-down and date editors keep at least their natural height, even in a lower row.
    if (qobject_cast<QComboBox *>(editor) || qobject_cast<GridDateEdit *>(editor))
        r.setHeight(std::max(r.height(), editor->sizeHint().height()));
    editor->setGeometry(r);
}

bool FitBesideFrozenColumns(QStyleOptionViewItem &opt, int column)
{
    // A cell partly scrolled under the frozen columns is drawn in its visible part only, with
    // its text whole or not at all: the end of "41 800.00" must not read as "800.00".
    const auto *grid = qobject_cast<const DataGrid *>(opt.widget);
    // Views that are not DataGrids, grids without frozen columns, and the frozen columns
    // themselves are drawn as usual.
    if (!grid || grid->FrozenColumns() <= 0 || column < grid->FrozenColumns()) return true;
    const int edge = grid->FrozenEdge();
    if (opt.rect.left() >= edge) return true;
    if (opt.rect.right() < edge) return false;  // wholly under them
    opt.rect.setLeft(edge);
    // The visible part keeps its text only if the text fits with 8 px to spare; a 60 px part with
    // 70 px of text is drawn blank.
    if (opt.fontMetrics.horizontalAdvance(opt.text) + 8 > opt.rect.width()) opt.text.clear();
    return true;
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // The current row gets a light tint when tinting is on; a selected cell keeps the selection
    // colour.
    if (m_tint && !selected && index.row() == m_model->CurrentRow()) opt.backgroundBrush = QColor(0xE8, 0xF0, 0xFB);
    if (!FitBesideFrozenColumns(opt, index.column())) return;

    const int indent = TreeIndent(index);
    if (indent > 0) {
        // the indent and the fold marker, then the text beside them
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // The background is drawn over the whole cell first, so the indent gets the row's colours
        // too.
        QStyleOptionViewItem bg = opt;
        bg.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &bg, painter, w);
        if (m_model->HasChildren(index.row())) {
            const QRect m = FoldMarkerRect(opt.rect, index);
            const QPoint c = m.center();
            QPolygon tri;
            // An expanded row gets a triangle pointing down and a collapsed one a triangle
            // pointing right, both centred in the marker step.
            if (m_model->IsExpanded(index.row())) tri << QPoint(c.x() - 4, c.y() - 2) << QPoint(c.x() + 4, c.y() - 2) << QPoint(c.x(), c.y() + 3);
            else tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 3, c.y());
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(selected ? opt.palette.highlightedText() : QBrush(QColor(0x55, 0x5F, 0x6E)));
            painter->drawPolygon(tri);
            painter->restore();
        }
        opt.rect.setLeft(opt.rect.left() + indent);
        opt.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(painter, opt, QModelIndex());  // text only: the index would repaint the background
        return;
    }

    if (m_model->KindOf(index.column()) == GridColumnKind::Check) {
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        QStyleOptionViewItem bg = opt;
        bg.text.clear();
        // The background is drawn without the style's own check indicator and text, and a single
        // box is drawn centred instead.
        bg.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &bg, painter, w);
        QStyleOptionButton box;
        const QSize s(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                      style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
        box.rect = QRect(opt.rect.center() - QPoint(s.width() / 2, s.height() / 2), s);
        box.state = QStyle::State_Enabled | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // A cell the model does not let be edited shows a disabled box.
        if (!m_model->IsCellEditable(index.row(), index.column())) box.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
        return;
    }
    QStyledItemDelegate::paint(painter, opt, QModelIndex());
}

bool GridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The room is the cell width less the tree indent and 8 px of margin.
    const int room = opt.rect.width() - TreeIndent(index) - 8;
    // Text wider than the room is shown whole as the tooltip; otherwise the cell's own tooltip is
    // shown, or none.
    if (!text.isEmpty() && opt.fontMetrics.horizontalAdvance(text) > room) {
        QToolTip::showText(event->globalPos(), text, view, opt.rect);
        return true;
    }
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) QToolTip::showText(event->globalPos(), own, view, opt.rect);
    else QToolTip::hideText();
    return true;
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Only the tree column of a row with children has a fold marker to hit.
    if (m_model->IsTree() && index.column() == m_model->TreeColumn() && m_model->HasChildren(index.row())) {
        const bool mouse = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
        if (mouse) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && FoldMarkerRect(option.rect, index).contains(me->position().toPoint())) {
                // Expansion flips on the release only; the press is left to the view.
                if (event->type() == QEvent::MouseButtonRelease) m_model->SetExpanded(index.row(), !m_model->IsExpanded(index.row()));
                return true;  // a double click on the marker neither edits nor activates
            }
        }
    }
    if (m_model->KindOf(index.column()) == GridColumnKind::Check && m_model->IsCellEditable(index.row(), index.column())) {
        auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The release toggles only a cell that is the view's current one, or any cell when no view
        // is known.
        const bool here = !view || view->currentIndex() == index;
        // Flips the check state through the model that the view passed in.
        auto toggle = [&] {
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        };
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a left-button release inside the cell toggles; other events go on unhandled.
            if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint()) || !here) return false;
            toggle();
            return true;
        }
        case QEvent::MouseButtonDblClick: return true;  // the release already toggled
        case QEvent::KeyPress: {
            auto *ke = static_cast<QKeyEvent *>(event);
            // Space or Select toggles the box; other keys go on unhandled.
            if (ke->key() != Qt::Key_Space && ke->key() != Qt::Key_Select) return false;
            toggle();
            return true;
        }
        default: return false;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
