/*
 * Sorts the grid's model by the column's sortField, or by its field when sortField is empty,
 * records the sort column and repaints the header; a missing model or out-of-range column is
 * ignored.
 */
#include "ui/SortGridByColumn.h"
#include "ui/DataGrid.h"
#include "ui/GridHeader.h"
#include "ui/GridModel.h"

void SortGridByColumn(DataGrid &grid, int column)
{
    GridModel *model = grid.Model();
    if (!model || column < 0 || column >= model->columnCount()) return;
    const GridColumn &col = model->Column(column);
    const QString field = col.sortField.isEmpty() ? col.field : col.sortField;
    model->SortBy(field);
    model->SetSortColumn(column);
    grid.Header()->viewport()->update();
}
