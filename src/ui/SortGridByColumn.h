#pragma once
// A click on a column title: the grid's rows sorted ascending by that column (by the field it
// names for sorting, e.g. a look-up's text), the sort marker on its title and the title in
// navy, every other title in the window text colour. A second click sorts the same way again.
class DataGrid;

// A data set posts a pending edit first: a refused check throws CheckError, the server DbError,
// and nothing is sorted.
void SortGridByColumn(DataGrid &grid, int column);
