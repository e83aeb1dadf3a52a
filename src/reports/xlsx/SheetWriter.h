#pragma once
// The spreadsheet operations the reports use, kept as an API and written into an .xlsx file
// by our own writer (SheetFile.cpp). Rows and columns count from 1; ranges are texts such as "A1:B2".
// The sheet is kept in memory until Save, so formats may be applied after the values (as the
// report layouts do) and formulas are written with the value they compute.
#include "db/Money.h"
#include "db/Value.h"
#include <QDate>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct CellRange;

// Number format of money cells: in an .xlsx file the code is stored in this invariant form and
// the spreadsheet program shows it with the user's own separators.
inline const char *SheetMoneyFormat() { return "#,##0.00"; }

// Alignment, colour and border codes as the report layouts give them.
namespace SheetCode {
constexpr int AlignLeft = 2, AlignCenter = 3, AlignRight = 4;  // horizontal
constexpr int AlignTop = 1, AlignMiddle = 2;                    // vertical
constexpr int ColorYellow = 6, ColorBlue = 5;                   // fill and font colour indexes
constexpr int BorderLeft = 1, BorderRight = 2, BorderTop = 3, BorderBottom = 4;
constexpr int LineContinuous = 1;
constexpr int UnderlineSingle = 2;
constexpr int Portrait = 1, Landscape = 2;
}

struct SheetCellFormat {
    bool bold = false, italic = false, underline = false;
    double fontSize = 0;  // 0: the sheet's base size
    int hAlign = 0, vAlign = 0;
    bool wrap = false, shrink = false;
    int fillColorIndex = 0, fontColorIndex = 0;
    unsigned borders = 0;  // bit 0 left, 1 right, 2 top, 3 bottom
    QString numberFormat;
    bool operator==(const SheetCellFormat &) const = default;
};

struct SheetCellFormatHash {
    size_t operator()(const SheetCellFormat &f) const noexcept;
};

// One cell, kept small: a list sheet holds half a million of them. Its format is a number in
// the writer's table of distinct formats (SheetWriter::CellFormat).
struct SheetCell {
    enum class Kind : uint8_t { Empty, Text, Number, Date, Formula };
    Kind kind = Kind::Empty;
    bool formatted = false;
    uint32_t format = 0;  // 0: the plain format
    double number = 0;    // number, or the formula's computed value
    QDate date;
    QString text;         // text, or the formula in A1 form
};

class SheetWriter;

// A rectangle of cells (or whole rows) to format, as Range(...), Cells(r, c) and Rows(n) give.
class SheetRange {
public:
    SheetRange(SheetWriter *w, int r1, int c1, int r2, int c2, bool wholeRows = false)
        : m_w(w), m_r1(r1), m_c1(c1), m_r2(r2), m_c2(c2), m_rows(wholeRows) {}

    SheetRange &Merge();
    SheetRange &HorizontalAlignment(int code);  // 2 left, 3 centre, 4 right
    SheetRange &VerticalAlignment(int code);    // 1 top, 2 centre
    SheetRange &WrapText(bool on = true);
    SheetRange &ShrinkToFit(bool on = true);
    SheetRange &Bold(bool on = true);
    SheetRange &Italic(bool on = true);
    SheetRange &Underline(int style = SheetCode::UnderlineSingle);  // 2 single; anything else none
    SheetRange &FontSize(double points);
    SheetRange &InteriorColorIndex(int index);  // 6 yellow
    SheetRange &FontColorIndex(int index);      // 5 blue
    // LineStyle 1 on Borders: every line of every cell of the range.
    SheetRange &Borders(int lineStyle = SheetCode::LineContinuous);
    // LineStyle 1 on Borders(index): one edge of the range (1 left, 2 right, 3 top, 4 bottom).
    SheetRange &Border(int index, int lineStyle = SheetCode::LineContinuous);
    SheetRange &NumberFormat(const QString &format);
    SheetRange &RowHeight(double points);
    // Rows fit their content again (explicit heights are dropped).
    SheetRange &AutoFit();

    int FirstRow() const { return m_r1; }
    int FirstColumn() const { return m_c1; }
    int LastRow() const { return m_r2; }
    int LastColumn() const { return m_c2; }

private:
    template <class F> SheetRange &Apply(F f);
    SheetWriter *m_w;
    int m_r1, m_c1, m_r2, m_c2;
    bool m_rows;
};

class SheetWriter {
public:
    SheetWriter();
    ~SheetWriter();

    // ---- page set-up
    void SetMargins(double left, double right, double top, double bottom);  // points
    void SetOrientation(int orientation);                                   // 1 portrait, 2 landscape
    void SetBaseFontSize(double points);
    void SetColumnWidth(int column, double characters);
    void SetRowHeight(int row, double points);
    // Cells printed (1-based, inclusive); without it the spreadsheet program prints every cell
    // that has a value or a format.
    void SetPrintArea(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Printed scaled down to this many pages across (as many down as it takes); 0: at full size.
    // One page across unless a sheet says otherwise: a list's columns are never split over sheets.
    void SetFitToPagesWide(int pages) { m_fitWide = pages; }
    // Rows printed again at the top of every printed page: the column header of a list.
    void SetRepeatRows(int firstRow, int lastRow)
    {
        m_repeatRows[0] = firstRow;
        m_repeatRows[1] = lastRow;
    }

    // ---- content
    void SetCell(int row, int column, const QString &text);
    void SetCell(int row, int column, const char *text) { SetCell(row, column, QString::fromUtf8(text)); }
    void SetCell(int row, int column, int64_t number);
    void SetCell(int row, int column, int number) { SetCell(row, column, int64_t(number)); }
    void SetCell(int row, int column, double number);
    void SetCell(int row, int column, Money amount);
    void SetCell(int row, int column, const QDate &date);
    void SetCell(int row, int column, const Value &value);  // NULL leaves the cell empty
    // A formula with R1C1 references relative to the cell ("=SUM(R[-3]C:R[-1]C)"). Throws
    // std::invalid_argument when a reference leaves the sheet.
    void SetFormulaR1C1(int row, int column, const QString &formula);

    // ---- ranges; an invalid range text throws std::invalid_argument
    SheetRange Range(const QString &a1);
    SheetRange Cells(int row, int column);
    SheetRange Rows(int row);
    SheetRange Rows(int firstRow, int lastRow);

    // ---- reading back what was written (used by formulas and tests)
    const SheetCell *Cell(int row, int column) const;
    // The value a formula or number cell shows; 0 for text and empty cells.
    double CellNumber(int row, int column) const;
    const SheetCellFormat &CellFormat(const SheetCell &cell) const { return m_formats[cell.format]; }
    int LastRow() const { return int(m_rows.size()); }
    const std::vector<CellRange> &Merges() const;

    // Writes a new .xlsx file (an existing file is replaced; see NewReportFilePath).
    bool Save(const QString &path, QString *error = nullptr) const;

private:
    friend class SheetRange;
    friend class SheetFile;
    friend bool SaveWorkbook(const QString &, const std::vector<std::pair<QString, const SheetWriter *>> &, QString *);
    SheetCell &At(int row, int column);
    struct RowInfo {
        std::vector<SheetCell> cells;
        std::optional<double> height;
        std::optional<SheetCellFormat> format;  // from Rows(n): given to cells made later
    };
    RowInfo &RowAt(int row);
    double Evaluate(int row, int column, int depth) const;
    uint32_t FormatIndex(const SheetCellFormat &f);
    void AddMerge(const CellRange &r);

    std::vector<RowInfo> m_rows;
    std::map<int, double> m_columnWidths;
    // distinct formats, each once; cells name them by index
    std::vector<SheetCellFormat> m_formats;
    std::unordered_map<SheetCellFormat, uint32_t, SheetCellFormatHash> m_formatIndex;
    // merged ranges; an overlapped one is marked dead and dropped when the list is read, and
    // each row lists the ranges that cross it, so a new merge looks only at its own rows
    mutable std::vector<CellRange> m_merges;
    mutable std::vector<char> m_mergeAlive;
    mutable std::vector<std::vector<uint32_t>> m_mergeRows;
    mutable bool m_mergesDirty = false;
    double m_baseFontSize = 10;
    double m_margins[4] = {50, 10, 25, 25};  // left, right, top, bottom in points
    int m_orientation = SheetCode::Portrait;
    int m_printArea[4] = {0, 0, 0, 0};  // first row, first column, last row, last column; 0: none
    int m_fitWide = 1;                  // pages across when printed; 0: at full size
    int m_repeatRows[2] = {0, 0};       // first and last row printed on every page; 0: none
    mutable std::vector<std::vector<char>> m_evaluating;
};

// A workbook of several sheets (name, content), the first shown when opened; written as Save writes one.
bool SaveWorkbook(const QString &path, const std::vector<std::pair<QString, const SheetWriter *>> &sheets, QString *error = nullptr);

// A new file "<folder>/<baseName> yyyy-MM-dd hh-mm-ss.xlsx" (with " (2)", " (3)" ... when
// taken), created empty so no later report takes the same name; the folder is made if needed.
// Empty with `error` set when nothing can be created there.
QString NewReportFilePath(const QString &folder, const QString &baseName, const QString &suffix, QString *error = nullptr);
// The folder where spreadsheets of reports are written: "Вирмена" in the user's documents.
QString SpreadsheetFolder();
// Opens a file with the desktop's program for its type; false when none could be started.
bool OpenWithDesktop(const QString &path);
