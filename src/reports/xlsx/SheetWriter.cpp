/*
 * Builds a worksheet in memory for reports and has helpers to pick a new file path and open it.
 * Rows and cells are created on demand through RowAt and At. Cell formats are stored once each in
 * a table and cells hold indices into it. Range, Cells and Rows return SheetRange objects, and
 * every format setter goes through Apply, which copies a cell's format, changes it and interns the
 * result through FormatIndex. Merges live in an append-only list with alive flags and per-row
 * index lists, which Merges compacts lazily. CellNumber evaluates formulas with FormulaEvaluator,
 * which calls back into Evaluate for referenced cells under a depth cap and per-cell in-progress
 * flags.
 */
#include "reports/xlsx/SheetWriter.h"
#include "reports/xlsx/CellReference.h"
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Evaluate returns 0 for a reference once the chain of nested cell references is deeper than this.
constexpr int MaxEvalDepth = 64;

// Arithmetic over cells: + - * /, parentheses, numbers, cell names, and SUM, MIN, MAX,
// AVERAGE, ROUND, ABS over values and ranges.
class FormulaEvaluator {
public:
    // The callback gives the value of a cell by row and column. A leading '=' is skipped, so
    // "=A1+1" and "A1+1" parse the same.
    FormulaEvaluator(const QString &text, std::function<double(int, int)> cell) : m_s(text), m_cell(std::move(cell))
    {
        if (m_s.startsWith('=')) m_i = 1;
    }

    // The result is 0 if any step set the error flag or if text is left unread. For example,
    // "1+2)" stops before ")" and so gives 0.
    double Run()
    {
        double v = Expr();
        Skip();
        return m_bad || m_i < m_s.size() ? 0 : v;
    }

private:
    void Skip() { while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i; }
    // Skips whitespace first, then consumes c only if it is next, so callers can test for optional
    // tokens.
    bool Eat(QChar c)
    {
        Skip();
        if (m_i < m_s.size() && m_s[m_i] == c) { ++m_i; return true; }
        return false;
    }

    // Terms are combined left to right, so "8-3-2" is (8-3)-2 = 3.
    double Expr()
    {
        double v = Term();
        for (;;) {
            if (Eat('+')) v += Term();
            else if (Eat('-')) v -= Term();
            else return v;
        }
    }

    // Sits below Expr so that * and / bind tighter than + and -. Dividing by zero sets the error
    // flag, which makes the whole formula 0 in Run.
    double Term()
    {
        double v = Factor();
        for (;;) {
            if (Eat('*')) v *= Factor();
            else if (Eat('/')) {
                double d = Factor();
                if (d == 0) { m_bad = true; return 0; }
                v /= d;
            } else return v;
        }
    }

    // A cell name at the current position ("$B$7"); the position moves past it.
    bool CellAt(int &row, int &col)
    {
        // Takes the longest run of letters, digits and '$' and lets ParseCellRange judge it. Only
        // the first corner of the parsed range is used, and on failure the position goes back to
        // just after the whitespace.
        Skip();
        int b = m_i;
        while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == '$')) ++m_i;
        auto r = ParseCellRange(m_s.mid(b, m_i - b));
        if (!r) { m_i = b; return false; }
        row = r->row1;
        col = r->col1;
        return true;
    }

    // Arguments of a function: values and ranges, flattened.
    std::vector<double> Args()
    {
        // An empty list "()" gives no values. Each argument is first tried as a range; if that
        // fails the position is rewound and the argument is parsed as an expression.
        std::vector<double> out;
        if (Eat(')')) return out;
        do {
            int save = m_i, r1, c1, r2, c2;
            if (CellAt(r1, c1) && Eat(':') && CellAt(r2, c2)) {
                // Corners may be given in either order: "B3:A1" and "A1:B3" both yield the same
                // six cells, row by row.
                for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
                    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) out.push_back(m_cell(r, c));
            } else {
                m_i = save;
                out.push_back(Expr());
            }
        } while (Eat(',') || Eat(';'));
        // Both ',' and ';' separate arguments. A missing ')' sets the error flag.
        if (!Eat(')')) m_bad = true;
        return out;
    }

    double Factor()
    {
        // Unary signs recurse, so "--2" gives 2 and "-+3" gives -3.
        if (Eat('-')) return -Factor();
        if (Eat('+')) return Factor();
        if (Eat('(')) {
            double v = Expr();
            if (!Eat(')')) m_bad = true;
            return v;
        }
        Skip();
        if (m_i >= m_s.size()) { m_bad = true; return 0; }
        if (m_s[m_i].isDigit() || m_s[m_i] == '.') {
            int b = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == '.')) ++m_i;
            bool ok = false;
            // The run may hold several dots. "1.2.3" fails to convert and sets the error flag.
            double v = m_s.mid(b, m_i - b).toDouble(&ok);
            if (!ok) m_bad = true;
            return v;
        }
        // a function name followed by "(", else a cell
        int b = m_i;
        while (m_i < m_s.size() && m_s[m_i].isLetter()) ++m_i;
        // The name is uppercased, so "sum(" works too. Eat skips spaces, so "SUM (A1)" is also a
        // call. If no "(" follows, the code rewinds and the letters are read as part of a cell
        // name such as "A1".
        QString name = m_s.mid(b, m_i - b).toUpper();
        if (!name.isEmpty() && Eat('(')) {
            std::vector<double> a = Args();
            if (name == "SUM") { double s = 0; for (double x : a) s += x; return s; }
            if (name == "MIN") return a.empty() ? 0 : *std::min_element(a.begin(), a.end());
            if (name == "MAX") return a.empty() ? 0 : *std::max_element(a.begin(), a.end());
            // MIN, MAX and AVERAGE of an empty list give 0.
            if (name == "AVERAGE") { double s = 0; for (double x : a) s += x; return a.empty() ? 0 : s / double(a.size()); }
            if (name == "ABS" && a.size() == 1) return std::fabs(a[0]);
            if (name == "ROUND" && a.size() == 2) {
                // The digit count is rounded to a whole number first. For example, ROUND(1.25, 1)
                // uses p = 10 and std::round(12.5) = 13, which gives 1.3, since halves round away
                // from zero.
                double p = std::pow(10.0, std::round(a[1]));
                return std::round(a[0] * p) / p;
            }
            // Reached for an unknown name or a wrong argument count, such as ABS(1,2).
            m_bad = true;
            return 0;
        }
        m_i = b;
        int r, c;
        if (CellAt(r, c)) return m_cell(r, c);
        m_bad = true;
        return 0;
    }

    QString m_s;
    std::function<double(int, int)> m_cell;
    // Read position in m_s. It only moves forward except where a parse attempt rewinds it.
    int m_i = 0;
    // Sticky error flag. Once set, Run returns 0 whatever value comes out.
    bool m_bad = false;
};

} // namespace

// Hashes the fields that the format's equality also needs to agree on. The five flags are packed
// into bits 0 to 4 before being mixed in.
size_t SheetCellFormatHash::operator()(const SheetCellFormat &f) const noexcept
{
    size_t h = qHash(f.numberFormat);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(size_t(f.bold) | size_t(f.italic) << 1 | size_t(f.underline) << 2 | size_t(f.wrap) << 3 | size_t(f.shrink) << 4);
    mix(std::hash<double>()(f.fontSize));
    mix(size_t(f.hAlign) << 8 ^ size_t(f.vAlign));
    mix(size_t(f.fillColorIndex) << 8 ^ size_t(f.fontColorIndex));
    mix(f.borders);
    return h;
}

// ---- ranges ---------------------------------------------------------------------------------

template <class F> SheetRange &SheetRange::Apply(F f)
{
    // neighbouring cells mostly go from the same format to the same format: remember the last
    // change instead of looking the new format up for every cell
    uint32_t lastFrom = UINT32_MAX, lastTo = 0;
    // Copies the cell's current format, applies f and interns the result. If this cell starts from
    // the same index as the last changed cell and the result equals that cell's new format, lastTo
    // is reused without a lookup. For example, ten default cells made bold cost one FormatIndex
    // call.
    auto change = [&](SheetCell &cell, int r, int c) {
        SheetCellFormat changed = m_w->m_formats[cell.format];
        f(changed, r, c);
        if (cell.format == lastFrom && changed == m_w->m_formats[lastTo]) {
            cell.format = lastTo;
        } else {
            lastFrom = cell.format;
            cell.format = lastTo = m_w->FormatIndex(changed);
        }
        // Marks the cell so that row-wide ranges no longer skip it even while it is empty.
        cell.formatted = true;
    };
    for (int r = m_r1; r <= m_r2; ++r) {
        // Row ranges change the row's own format, created from the default on first use and passed
        // column 0. Then they change the stored cells, with 1-based columns. Cells added later get
        // the row format from At.
        if (m_rows) {
            auto &ri = m_w->RowAt(r);
            if (!ri.format) ri.format = SheetCellFormat();
            f(*ri.format, r, 0);
            for (size_t c = 0; c < ri.cells.size(); ++c) {
                auto &cell = ri.cells[c];
                if (cell.kind == SheetCell::Kind::Empty && !cell.formatted) continue;
                change(cell, r, int(c) + 1);
            }
            continue;
        }
        // Rectangles create every cell in them through At.
        for (int c = m_c1; c <= m_c2; ++c) change(m_w->At(r, c), r, c);
    }
    return *this;
}

SheetRange &SheetRange::Merge()
{
    // Single cells and row ranges are left unmerged.
    if (m_rows || (m_r1 == m_r2 && m_c1 == m_c2)) return *this;
    // Creates the top-left cell (and its row) before recording the merge.
    m_w->At(m_r1, m_c1);
    m_w->AddMerge(CellRange{m_r1, m_c1, m_r2, m_c2});
    return *this;
}

SheetRange &SheetRange::HorizontalAlignment(int code) { return Apply([code](SheetCellFormat &f, int, int) { f.hAlign = code; }); }
SheetRange &SheetRange::VerticalAlignment(int code) { return Apply([code](SheetCellFormat &f, int, int) { f.vAlign = code; }); }
SheetRange &SheetRange::WrapText(bool on) { return Apply([on](SheetCellFormat &f, int, int) { f.wrap = on; }); }
SheetRange &SheetRange::ShrinkToFit(bool on) { return Apply([on](SheetCellFormat &f, int, int) { f.shrink = on; }); }
SheetRange &SheetRange::Bold(bool on) { return Apply([on](SheetCellFormat &f, int, int) { f.bold = on; }); }
SheetRange &SheetRange::Italic(bool on) { return Apply([on](SheetCellFormat &f, int, int) { f.italic = on; }); }
SheetRange &SheetRange::Underline(int style)
{
    // Only the single-underline code turns underline on. Any other code turns it off.
    return Apply([style](SheetCellFormat &f, int, int) { f.underline = style == SheetCode::UnderlineSingle; });
}
SheetRange &SheetRange::FontSize(double points) { return Apply([points](SheetCellFormat &f, int, int) { f.fontSize = points; }); }
SheetRange &SheetRange::InteriorColorIndex(int index) { return Apply([index](SheetCellFormat &f, int, int) { f.fillColorIndex = index; }); }
SheetRange &SheetRange::FontColorIndex(int index) { return Apply([index](SheetCellFormat &f, int, int) { f.fontColorIndex = index; }); }
SheetRange &SheetRange::NumberFormat(const QString &format) { return Apply([&format](SheetCellFormat &f, int, int) { f.numberFormat = format; }); }

SheetRange &SheetRange::Borders(int lineStyle)
{
    // A continuous line sets all four edge bits (15 = 1|2|4|8). Any other style clears them all.
    unsigned bits = lineStyle == SheetCode::LineContinuous ? 15u : 0u;
    return Apply([bits](SheetCellFormat &f, int, int) { f.borders = bits; });
}

SheetRange &SheetRange::Border(int index, int lineStyle)
{
    if (index < 1 || index > 4) throw std::invalid_argument("border index must be 1..4");
    // Border indices 1 to 4 map to bits 0 to 3.
    const unsigned bit = 1u << (index - 1);
    const bool on = lineStyle == SheetCode::LineContinuous;
    // The bounds are copied because Apply passes the lambda only a format and a position.
    const int r1 = m_r1, r2 = m_r2, c1 = m_c1, c2 = m_c2;
    const bool rows = m_rows;
    return Apply([=](SheetCellFormat &f, int r, int c) {
        // Only cells on the named edge change. For example, a top border on B2:D4 touches only
        // B2:D2. In row ranges, left and right borders apply to every cell and to the row format.
        bool edge = (index == SheetCode::BorderLeft && (rows || c == c1)) || (index == SheetCode::BorderRight && (rows || c == c2))
                 || (index == SheetCode::BorderTop && r == r1) || (index == SheetCode::BorderBottom && r == r2);
        if (!edge) return;
        if (on) f.borders |= bit;
        else f.borders &= ~bit;
    });
}

SheetRange &SheetRange::RowHeight(double points)
{
    for (int r = m_r1; r <= m_r2; ++r) m_w->RowAt(r).height = points;
    return *this;
}

SheetRange &SheetRange::AutoFit()
{
    // Clears any explicit height, leaving the row with none set.
    for (int r = m_r1; r <= m_r2; ++r) m_w->RowAt(r).height.reset();
    return *this;
}

// ---- writer ---------------------------------------------------------------------------------

SheetWriter::SheetWriter()
{
    // Interns the default format first, so it gets index 0.
    FormatIndex(SheetCellFormat());
}

SheetWriter::~SheetWriter() = default;

// Equal formats share one index. The table only grows, so indices handed out stay valid.
uint32_t SheetWriter::FormatIndex(const SheetCellFormat &f)
{
    auto it = m_formatIndex.find(f);
    if (it != m_formatIndex.end()) return it->second;
    const uint32_t index = uint32_t(m_formats.size());
    m_formats.push_back(f);
    m_formatIndex.emplace(f, index);
    return index;
}

void SheetWriter::AddMerge(const CellRange &r)
{
    // a merge that overlaps an earlier one replaces it, as the spreadsheet program does
    if (m_mergeRows.size() < size_t(r.row2)) m_mergeRows.resize(size_t(r.row2));
    for (int row = r.row1; row <= r.row2; ++row) {
        for (uint32_t i : m_mergeRows[size_t(row - 1)]) {
            const CellRange &m = m_merges[i];
            if (m_mergeAlive[i] && !(m.col2 < r.col1 || m.col1 > r.col2)) {
                m_mergeAlive[i] = 0;
                m_mergesDirty = true;
            }
        }
    }
    const uint32_t index = uint32_t(m_merges.size());
    m_merges.push_back(r);
    m_mergeAlive.push_back(1);
    for (int row = r.row1; row <= r.row2; ++row) m_mergeRows[size_t(row - 1)].push_back(index);
}

const std::vector<CellRange> &SheetWriter::Merges() const
{
    // Although const, this rebuilds the mutable list. It keeps the alive merges in order, then
    // rebuilds the per-row lists, because every index after a dropped merge has shifted.
    if (m_mergesDirty) {
        std::vector<CellRange> alive;
        alive.reserve(m_merges.size());
        for (size_t i = 0; i < m_merges.size(); ++i)
            if (m_mergeAlive[i]) alive.push_back(m_merges[i]);
        m_merges.swap(alive);
        m_mergeAlive.assign(m_merges.size(), 1);
        for (auto &rowList : m_mergeRows) rowList.clear();
        for (uint32_t i = 0; i < m_merges.size(); ++i)
            for (int row = m_merges[i].row1; row <= m_merges[i].row2; ++row) m_mergeRows[size_t(row - 1)].push_back(i);
        m_mergesDirty = false;
    }
    return m_merges;
}

void SheetWriter::SetMargins(double left, double right, double top, double bottom)
{
    // Stored in the order left, right, top, bottom.
    m_margins[0] = left;
    m_margins[1] = right;
    m_margins[2] = top;
    m_margins[3] = bottom;
}

void SheetWriter::SetOrientation(int orientation) { m_orientation = orientation; }
void SheetWriter::SetBaseFontSize(double points) { m_baseFontSize = points; }
void SheetWriter::SetColumnWidth(int column, double characters) { m_columnWidths[column] = characters; }
void SheetWriter::SetRowHeight(int row, double points) { RowAt(row).height = points; }

SheetWriter::RowInfo &SheetWriter::RowAt(int row)
{
    // 1048576 is the sheet's row limit. Asking for row 1000 grows the vector to 1000 rows.
    if (row < 1 || row > 1048576) throw std::invalid_argument("row out of the sheet");
    if (size_t(row) > m_rows.size()) m_rows.resize(size_t(row));
    return m_rows[size_t(row - 1)];
}

SheetCell &SheetWriter::At(int row, int column)
{
    if (column < 1 || column > 16384) throw std::invalid_argument("column out of the sheet");
    auto &ri = RowAt(row);
    // Only newly added cells get the row format. For example, after Rows(3).Bold(), SetCell(3, 5,
    // ...) makes E3 bold.
    if (size_t(column) > ri.cells.size()) {
        size_t old = ri.cells.size();
        ri.cells.resize(size_t(column));
        if (ri.format) {
            const uint32_t f = FormatIndex(*ri.format);
            for (size_t c = old; c < ri.cells.size(); ++c) ri.cells[c].format = f;
        }
    }
    return ri.cells[size_t(column - 1)];
}

void SheetWriter::SetCell(int row, int column, const QString &text)
{
    auto &c = At(row, column);
    c.kind = SheetCell::Kind::Text;
    c.text = text;
}

void SheetWriter::SetCell(int row, int column, int64_t number) { SetCell(row, column, double(number)); }

void SheetWriter::SetCell(int row, int column, double number)
{
    auto &c = At(row, column);
    c.kind = SheetCell::Kind::Number;
    c.number = number;
    // The text is cleared so that earlier text or formula text does not stay with a number.
    c.text.clear();
}

void SheetWriter::SetCell(int row, int column, Money amount) { SetCell(row, column, amount.ToDouble()); }

void SheetWriter::SetCell(int row, int column, const QDate &date)
{
    auto &c = At(row, column);
    // An invalid date empties the cell and keeps its other fields.
    if (!date.isValid()) { c.kind = SheetCell::Kind::Empty; return; }
    c.kind = SheetCell::Kind::Date;
    c.date = date;
}

void SheetWriter::SetCell(int row, int column, const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: At(row, column).kind = SheetCell::Kind::Empty; break;
    // Booleans are stored as numbers through toInt64.
    case Value::Type::Integer: case Value::Type::Boolean: SetCell(row, column, value.toInt64()); break;
    case Value::Type::Double: SetCell(row, column, value.toDouble()); break;
    case Value::Type::Numeric: SetCell(row, column, value.toMoney()); break;
    case Value::Type::Date: case Value::Type::Timestamp: SetCell(row, column, value.toDate()); break;
    default: SetCell(row, column, value.toString()); break;
    }
}

void SheetWriter::SetFormulaR1C1(int row, int column, const QString &formula)
{
    QString err;
    // The relative R1C1 form is resolved against this cell. The stored A1 text is what
    // FormulaEvaluator parses, and the converter's message becomes the exception text.
    auto a1 = ConvertR1C1ToA1(formula, row, column, &err);
    if (!a1) throw std::invalid_argument(err.toStdString());
    auto &c = At(row, column);
    c.kind = SheetCell::Kind::Formula;
    c.text = *a1;
}

SheetRange SheetWriter::Range(const QString &a1)
{
    auto r = ParseCellRange(a1);
    if (!r) throw std::invalid_argument(("not a cell range: " + a1).toStdString());
    return SheetRange(this, r->row1, r->col1, r->row2, r->col2);
}

SheetRange SheetWriter::Cells(int row, int column)
{
    At(row, column);
    return SheetRange(this, row, column, row, column);
}

SheetRange SheetWriter::Rows(int row) { return Rows(row, row); }

SheetRange SheetWriter::Rows(int firstRow, int lastRow)
{
    // Validates both rows and grows the vector once, to lastRow. The range spans columns 1 to
    // 16384 with the row flag set.
    RowAt(lastRow);
    RowAt(firstRow);
    return SheetRange(this, firstRow, 1, lastRow, 16384, true);
}

const SheetCell *SheetWriter::Cell(int row, int column) const
{
    // Returns nullptr outside stored rows or cells and, unlike At, creates nothing.
    if (row < 1 || size_t(row) > m_rows.size()) return nullptr;
    const auto &cells = m_rows[size_t(row - 1)].cells;
    if (column < 1 || size_t(column) > cells.size()) return nullptr;
    return &cells[size_t(column - 1)];
}

double SheetWriter::Evaluate(int row, int column, int depth) const
{
    const SheetCell *c = Cell(row, column);
    // Missing cells, text and dates count as 0.
    if (!c) return 0;
    if (c->kind == SheetCell::Kind::Number) return c->number;
    if (c->kind != SheetCell::Kind::Formula || depth > MaxEvalDepth) return 0;
    // a formula that reaches itself again counts as 0 there
    if (m_evaluating.size() < m_rows.size()) m_evaluating.resize(m_rows.size());
    auto &flags = m_evaluating[size_t(row - 1)];
    if (flags.size() < size_t(column)) flags.resize(size_t(column), 0);
    // A cell already being evaluated gives 0. For example, with A1 "=B1+1" and B1 "=A1+1",
    // evaluating A1 reaches A1 again as 0, so B1 is 1 and A1 is 2.
    if (flags[size_t(column - 1)]) return 0;
    flags[size_t(column - 1)] = 1;
    double v = FormulaEvaluator(c->text, [&](int r, int col) { return Evaluate(r, col, depth + 1); }).Run();
    // The flag is cleared afterwards, so a cell reached twice through separate branches, such as
    // D1 in "=B1+C1" when B1 and C1 both use D1, is counted both times.
    m_evaluating[size_t(row - 1)][size_t(column - 1)] = 0;
    return v;
}

double SheetWriter::CellNumber(int row, int column) const { return Evaluate(row, column, 0); }

void SheetWriter::SetPrintArea(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Stored as first row, first column, last row, last column. All must be 1-based and not
    // reversed.
    if (firstRow < 1 || firstColumn < 1 || lastRow < firstRow || lastColumn < firstColumn)
        throw std::invalid_argument("invalid print area");
    m_printArea[0] = firstRow;
    m_printArea[1] = firstColumn;
    m_printArea[2] = lastRow;
    m_printArea[3] = lastColumn;
}

// ---- files ----------------------------------------------------------------------------------

QString SpreadsheetFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents folder is known. The result is a fixed
    // subfolder of it.
    if (docs.isEmpty()) docs = QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Вирмена"));
}

QString NewReportFilePath(const QString &folder, const QString &baseName, const QString &suffix, QString *error)
{
    // mkpath also succeeds when the folder already exists. On failure, the path is empty and
    // error, if given, names the folder.
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    // names of reports come from the program, but keep path separators out of them anyway
    QString safe = baseName;
    // Characters not allowed in file names on common systems become '_'.
    for (QChar bad : QStringLiteral("/\\:*?\"<>|")) safe.replace(bad, '_');
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss");
    for (int n = 1; n < 1000; ++n) {
        // The first try has no counter. Later tries add " (2)", " (3)" and so on.
        QString name = safe + ' ' + stamp + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + suffix;
        QString path = QDir(folder).filePath(name);
        QFile f(path);
        // NewOnly fails when the file exists. On success, the empty file is left on disk,
        // reserving the name.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        // Only an existing file moves on to the next number. Any other failure to create ends with
        // an error.
        if (!f.exists()) {
            if (error) *error = QStringLiteral("Не удалось создать файл %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return {};
        }
    }
    if (error) *error = QStringLiteral("Не удалось подобрать имя нового файла в папке %1").arg(QDir::toNativeSeparators(folder));
    return {};
}

bool OpenWithDesktop(const QString &path)
{
    // Returns whatever QDesktopServices reports for opening the local file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
