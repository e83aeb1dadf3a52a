#pragma once
// The title row of a data grid: one- and two-level titles ("Профессия|Код": neighbouring
// columns with the same upper title share one band), titles wrapped over up to three lines
// rather than clipped, the sort marker with the sorted column's title in navy, and below the
// titles, when switched on, the filter row's boxes.
#include <QHeaderView>
#include <QPointer>
#include <functional>
#include <map>

class GridModel;
class FilterRow;
class QLineEdit;

class GridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

    void SetGridModel(GridModel *model);
    // The shared conditions and which columns get a box in this header (a grid with frozen
    // columns has two headers).
    void SetFilterRow(FilterRow *filter, std::function<bool(int column)> showsColumn);
    void SetFilterVisible(bool visible);
    bool FilterVisible() const { return m_filterVisible; }
    QWidget *FilterEditor(int column) const;  // null when the column has no box here

    int TitleHeight() const;
    int FilterHeight() const;
    QSize sizeHint() const override;
    // Lays the filter boxes out again (after scrolling, resizing or moving columns).
    void PlaceFilterEditors();
    // The titles' height follows the column widths; call when they may have changed.
    void UpdateTitleHeight();
    // The header of frozen columns takes the title bands of the grid's main header, so that both
    // end on the same line whichever has the taller titles.
    void FollowBandsOf(const GridHeader *leader);

    static QColor SortTitleColor() { return QColor(0, 0, 128); }  // navy

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void RebuildFilterEditors();
    int BandHeight(int lines) const;
    int LinesFor(const QString &text, int width) const;
    bool HasTwoLevels() const;

    QPointer<GridModel> m_model;
    QPointer<FilterRow> m_filter;
    std::function<bool(int)> m_showsColumn;
    bool m_filterVisible = false;
    std::map<int, QPointer<QWidget>> m_editors;
    int m_upperLines = 0, m_lowerLines = 1;
    QPointer<const GridHeader> m_leader;
};
