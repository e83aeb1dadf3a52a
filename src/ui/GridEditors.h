#pragma once
// In-place editors of the data grids, chosen by the column's kind: a line for text (as long
// as the field allows), numbers and money (only what can be a number gets typed; a comma
// counts as the decimal point), a date line with a calendar, a drop-down for pick lists and
// look-ups (the look-up drop-down shows several columns of its source, e.g. code and name,
// and sets the key), check boxes toggled by a click or the space bar. The delegate also draws
// the tree column (indent and fold marker) and the check boxes.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QWidget>
#include <vector>

#include "db/Value.h"

class GridModel;
class MemTable;
class QLineEdit;
class QToolButton;
struct GridLookup;

// A date typed as ДД.ММ.ГГГГ or picked from a calendar; an empty entry is no date.
class GridDateEdit : public QWidget {
    Q_OBJECT

public:
    explicit GridDateEdit(QWidget *parent = nullptr);
    void SetDate(const QDate &date);
    QString Text() const;  // "" when nothing was typed
    QLineEdit *Line() const { return m_line; }
    void ShowCalendar();

signals:
    void picked();  // a date was chosen in the calendar

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_line;
    QToolButton *m_button;
};

// The rows of a look-up source as the drop-down lists them: a snapshot of the chosen columns.
class LookupListModel : public QAbstractTableModel {
public:
    LookupListModel(const GridLookup &lookup, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const Value &KeyAt(int row) const { return m_keys[row]; }
    int RowOfKey(const Value &key) const;  // -1 when absent

private:
    std::vector<Value> m_keys;
    std::vector<std::vector<QString>> m_texts;  // per row, per list column
    int m_columns = 1;
};

// The look-up drop-down: a table of the source's list columns under a closed box that shows
// the display text.
class LookupCombo : public QComboBox {
    Q_OBJECT

public:
    LookupCombo(const GridLookup &lookup, QWidget *parent = nullptr);
    void SelectKey(const Value &key);
    Value CurrentKey() const;
    LookupListModel *List() const { return m_list; }
    void showPopup() override;

private:
    LookupListModel *m_list;
};

// Narrows a cell of the scrolling part that lies partly under the frozen columns to its visible
// part, dropping a text that would show only in part. False when nothing of it shows.
bool FitBesideFrozenColumns(QStyleOptionViewItem &opt, int column);

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridDelegate(GridModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A text cut at the cell's end shows whole as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The width the tree column's indent and fold marker take on a row.
    int TreeIndent(const QModelIndex &index) const;
    static constexpr int kIndentStep = 18;
    // Whether the rows of the current row get a light tint (editable grids mark the row so).
    void SetTintCurrentRow(bool tint) { m_tint = tint; }

signals:
    // A typed text the model refused: the grid gives it back to the cell once the message is read.
    void inputRefused(const QModelIndex &index, const QString &text);

private:
    QRect FoldMarkerRect(const QRect &cell, const QModelIndex &index) const;

    GridModel *m_model;
    bool m_tint = false;
};
