#pragma once
// Cell addresses: "A1" texts, ranges "A1:B2", and the relative R1C1 references of formulas.
// Rows and columns count from 1.
#include <QString>
#include <optional>

struct CellRange {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    bool operator==(const CellRange &) const = default;
};

// "A" for 1, "Z" for 26, "AA" for 27 ...
QString ColumnLetters(int column);
// "B3" for (3, 2); with `absRow`/`absCol` the parts get "$".
QString CellName(int row, int column, bool absRow = false, bool absCol = false);
// Parses "A1", "A1:B2" and "$A$1"; nullopt when the text is not such a range.
std::optional<CellRange> ParseCellRange(const QString &text);

// Turns a formula with R1C1 references into A1 form for the cell at (row, column):
// "=SUM(R[-3]C:R[-1]C)" in D10 gives "=SUM(D7:D9)"; R5C2 gives $B$5; text in double quotes is
// left alone. nullopt with `error` set when a reference leaves the sheet.
std::optional<QString> ConvertR1C1ToA1(const QString &formula, int row, int column, QString *error = nullptr);
