// Writing the sheet as an .xlsx file: the parts of the package (workbook, styles, shared
// strings, the worksheet) printed as XML straight from the cells kept in memory, zipped by
// ZipWriter into a file beside the target and put in its place only when complete.
#include "reports/engine/TextLayout.h"
#include "reports/xlsx/CellReference.h"
#include "reports/xlsx/SheetWriter.h"
#include "reports/xlsx/ZipWriter.h"
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace {

// libdeflate's level for the parts. On the large organisation's summary list (17 MB of sheet
// XML) the save took 151 ms at level 1 for 3.0 MB, 169 ms at 3 for 2.7 MB, 221 ms at 5 for
// 2.4 MB (about what the files were before), 276 ms at 6 for hardly less: 5 keeps the file small
// for a few hundredths of a second.
constexpr int CompressionLevel = 5;

// SharedStrings cuts longer texts to this many UTF-16 units.
constexpr int MaxCellText = 32767;   // characters a cell holds in the spreadsheet program
// Converts column widths counted in characters into pixels. It must agree with font 0 (Calibri 11)
// written in Styles.
constexpr double DigitPixels = 7;    // a digit of the Normal style's Calibri 11
constexpr double CellPaddingPixels = 5;
// The width used for columns the writer gives no width, both in the cols list and in ColumnPoints.
constexpr double DefaultColumnCharacters = 8.43;
// Used in the workbook's sheet entry, in the print-area and print-title names, and in the app
// properties. SaveWorkbook searches that text for it exactly as it is written here.
constexpr std::string_view SheetName = "Лист1";
constexpr std::string_view XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// The colours of the classic palette that the reports use by index; 0 for none.
uint32_t PaletteRgb(int index)
{
    // Any index not listed gives 0. XfOf then resets that index to 0, so an unknown colour and "no
    // colour" share one xf.
    switch (index) {
    case 1: return 0xFF000000;
    case 2: return 0xFFFFFFFF;
    case 3: return 0xFFFF0000;
    case 4: return 0xFF00FF00;
    case 5: return 0xFF0000FF;
    case 6: return 0xFFFFFF00;
    case 7: return 0xFFFF00FF;
    case 8: return 0xFF00FFFF;
    case 15: return 0xFFC0C0C0;
    default: return 0;
    }
}

// The width stored for a column `characters` digits wide: the spreadsheet program adds the cell
// padding and keeps whole pixels (a width under one digit gets its share of the padding only).
double StoredColumnWidth(double characters)
{
    // Zero, negative and NaN widths give 0, which Worksheet writes as a hidden column.
    if (!(characters > 0)) return 0;
    // For 8.43 characters: floor(59.01 + 0.5) = 59 pixels, plus 5 = 64; then 64 / 7 × 256 =
    // 2340.57, floored to 2340 / 256 = 9.140625. For 0.5 characters: floor(0.5 × 12 + 0.5) = 6
    // pixels, giving 219 / 256.
    const double pixels = characters < 1 ? std::floor(characters * (DigitPixels + CellPaddingPixels) + 0.5)
                                         : std::floor(characters * DigitPixels + 0.5) + CellPaddingPixels;
    return std::floor(pixels / DigitPixels * 256) / 256;
}

// True at "_xHHHH_", which the spreadsheet program reads as an escaped character.
bool LooksEscaped(const QChar *p, qsizetype left)
{
    // p[0] is the "_" the caller stands on, so seven units are needed: "_", "x", four hex digits
    // and "_".
    if (left < 7 || p[1] != QLatin1Char('x') || p[6] != QLatin1Char('_')) return false;
    for (int i = 2; i < 6; ++i) {
        const char16_t c = p[i].unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// An XML text being printed into one growing buffer.
class Xml {
public:
    // Holds the whole part. The part builders move it out when they finish.
    std::string s;

    Xml &operator<<(std::string_view v)
    {
        s.append(v);
        return *this;
    }
    Xml &operator<<(char c)
    {
        s.push_back(c);
        return *this;
    }
    void Uint(uint64_t v)
    {
        char b[24];
        // A uint64_t needs at most 20 digits, so the 24-byte buffer always suffices.
        s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
    }
    // The shortest text that reads back as the same double, with a decimal point in any locale.
    void Number(double v)
    {
        // Without this check, -0 would print as "-0".
        if (v == 0) {  // also -0
            s.push_back('0');
            return;
        }
        char b[32];
        // to_chars with no precision gives the shortest text that reads back as the same value,
        // and it ignores the C locale. 32 bytes hold any such double.
        s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
    }
    void Hex8(uint32_t v)
    {
        static const char digits[] = "0123456789ABCDEF";
        // Eight hex digits, most significant first: 0x1234ABCD prints "1234ABCD".
        for (int shift = 28; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 15]);
    }
    // UTF-16 text as escaped UTF-8. As cell text (`cellText`), characters XML cannot carry are
    // written as the spreadsheet program's "_xHHHH_" (and a literal "_xHHHH_" keeps its "_" that
    // way); elsewhere they are dropped. Lone surrogates become U+FFFD.
    void Text(const QChar *p, qsizetype n, bool cellText)
    {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i].unicode();
            if (c < 0x80) {
                switch (c) {
                case '&': s.append("&amp;"); continue;
                case '<': s.append("&lt;"); continue;
                case '>': s.append("&gt;"); continue;
                case '"': s.append("&quot;"); continue;
                // Tab and newline can be carried in XML text. Other control characters below 0x20,
                // carriage return among them, are escaped in cell text and dropped elsewhere.
                case '\t': case '\n': s.push_back(char(c)); continue;
                case '_':
                    // A literal "_x0041_" would otherwise be read back as an escaped character.
                    // Writing its "_" as _x005F_ keeps the text as typed.
                    if (cellText && LooksEscaped(p + i, n - i)) s.append("_x005F_");
                    else s.push_back('_');
                    continue;
                default: break;
                }
                if (c >= 0x20) s.push_back(char(c));
                else if (cellText) Escaped(c);
            } else if (c < 0x800) {
                // Two UTF-8 bytes cover U+0080 to U+07FF.
                s.push_back(char(0xC0 | (c >> 6)));
                s.push_back(char(0x80 | (c & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1].unicode() >= 0xDC00 && p[i + 1].unicode() <= 0xDFFF) {
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (p[i + 1].unicode() - 0xDC00);
                ++i;
                s.push_back(char(0xF0 | (u >> 18)));
                s.push_back(char(0x80 | ((u >> 12) & 0x3F)));
                s.push_back(char(0x80 | ((u >> 6) & 0x3F)));
                s.push_back(char(0x80 | (u & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                s.append("\xEF\xBF\xBD");
            } else if (c >= 0xFFFE) {
                if (cellText) Escaped(c);
            } else {
                s.push_back(char(0xE0 | (c >> 12)));
                s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                s.push_back(char(0x80 | (c & 0x3F)));
            }
        }
    }
    void Text(const QString &t, bool cellText = false) { Text(t.constData(), t.size(), cellText); }

private:
    // Always four uppercase hex digits: 0x01 gives "_x0001_".
    void Escaped(char16_t c)
    {
        static const char digits[] = "0123456789ABCDEF";
        s.append("_x");
        for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(c >> shift) & 15]);
        s.push_back('_');
    }
};

// Whether a cell text needs xml:space="preserve" to keep its outer spaces and line breaks.
bool NeedsPreserve(const QString &t)
{
    // The test looks only at the first and last characters, because inner spaces survive XML
    // without the attribute.
    auto space = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    return !t.isEmpty() && (space(t.front()) || space(t.back()));
}

// Days since 30.12.1899 as the spreadsheet program counts them (with its 29.02.1900); 0 for a
// date before 1900, which it cannot show.
int SpreadsheetDate(const QDate &d)
{
    // The three Julian days are computed once, on the first call.
    static const qint64 base = QDate(1899, 12, 30).toJulianDay();
    static const qint64 march1900 = QDate(1900, 3, 1).toJulianDay();
    static const qint64 first = QDate(1900, 1, 1).toJulianDay();
    const qint64 jd = d.toJulianDay();
    if (jd < first) return 0;
    // For 1.1.1900, jd − base = 2, less 1, gives 1. For 28.02.1900 the result is 59. For 1.3.1900
    // it is 61, because the spreadsheet counts a 29.02.1900 as day 60. Only dates before March
    // lose the one day.
    return int(jd - base - (jd < march1900 ? 1 : 0));
}

// The part of one merged range within a row: its columns, and the xf its blank cells are written
// with.
struct Span {
    int col1, col2;
    uint32_t xf;
};

} // namespace

// The parts of one sheet's package, printed from the writer's cells.
class SheetFile {
public:
    // Keeps a reference to the writer, which must outlive this object. Both caches start as
    // Unknown, one entry per writer format. m_baseXf is the xf of a default format; it styles
    // every column, and any span whose first cell is absent.
    explicit SheetFile(const SheetWriter &w) : m_w(w)
    {
        m_xfOfFormat[0].assign(w.m_formats.size(), Unknown);
        m_xfOfFormat[1].assign(w.m_formats.size(), Unknown);
        m_baseXf = XfOf(SheetCellFormat(), false);
    }
    // A further sheet of the same workbook: the formats and strings of the sheets before it
    // are shared (one styles part, one strings part).
    SheetFile(const SheetWriter &w, SheetFile &&before)
        : m_w(w), m_xfs(std::move(before.m_xfs)), m_xfIndex(std::move(before.m_xfIndex)),
          m_stringIndex(std::move(before.m_stringIndex)), m_strings(std::move(before.m_strings)), m_stringUses(before.m_stringUses)
    {
        // The caches are rebuilt because format indices belong to each writer. The xfs and strings
        // carry over, so one styles part and one strings part serve every sheet.
        m_xfOfFormat[0].assign(w.m_formats.size(), Unknown);
        m_xfOfFormat[1].assign(w.m_formats.size(), Unknown);
        m_baseXf = XfOf(SheetCellFormat(), false);
    }

    // Worksheet fills m_xfs and m_strings as it prints, so it must run before Styles,
    // SharedStrings, ContentTypes and WorkbookRelations. It moves m_x's buffer out, so each
    // SheetFile calls it once.
    std::string Worksheet();
    std::string SharedStrings() const;
    std::string Styles() const;
    std::string Workbook() const;
    std::string WorkbookRelations() const;
    std::string ContentTypes() const;
    static std::string PackageRelations();
    static std::string CoreProperties();
    static std::string AppProperties();
    // Decides whether a strings part, its relationship and its content type are written. All three
    // must agree, or the package is inconsistent.
    bool HasStrings() const { return !m_strings.empty(); }

private:
    static constexpr uint32_t Unknown = ~0u;

    uint32_t XfOf(const SheetCellFormat &f, bool isDate);
    // A date cell with the same format index gets its own xf, because XfOf gives dates a default
    // number format.
    uint32_t CellXf(const SheetCell &cell)
    {
        const bool isDate = cell.kind == SheetCell::Kind::Date;
        uint32_t &xf = m_xfOfFormat[isDate][cell.format];
        if (xf == Unknown) xf = XfOf(m_w.m_formats[cell.format], isDate);
        return xf;
    }
    uint32_t StringIndex(const QString &t);
    // Merged ranges crossing a row (0-based), by first column; the cells of a range that hold
    // nothing of their own are written blank in the look of its first cell.
    void SpansOfRow(size_t row, std::vector<Span> &out);
    // A cell with no value is still written when it was formatted, so its borders and fill appear.
    static bool Written(const SheetCell &c) { return c.kind != SheetCell::Kind::Empty || c.formatted; }
    // Opens the <c> element and leaves the s attribute open. The caller writes the xf number and
    // then closes the element.
    void CellName(std::string_view column, std::string_view row)
    {
        m_x << "<c r=\"" << column << row << "\" s=\"";
    }
    // Column letters are cached by number. Index 0 is never filled, since columns count from 1.
    const std::string &ColumnName(int column);  // 1-based
    double ColumnPoints(int firstColumn, int lastColumn) const;
    double WrappedTextHeight(const SheetCell &cell, int col1, int col2);
    double WrappedRowHeight(size_t row, const SheetWriter::RowInfo &ri);

    const SheetWriter &m_w;
    FontMeasureCache m_fonts;
    // Measuring fonts needs a QGuiApplication. Without one, WrappedRowHeight returns 0 and no row
    // gets a computed height.
    bool m_canMeasure = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    Xml m_x;
    // cell formats: the writer's format index (plain and as a date) -> xf; xfs distinct
    std::vector<uint32_t> m_xfOfFormat[2];
    // m_xfs[i] is xf i + 1. m_xfIndex finds an existing xf for an equal format, so every xf is
    // distinct.
    std::vector<SheetCellFormat> m_xfs;  // xf 1 onwards; xf 0 is the Normal style
    std::unordered_map<SheetCellFormat, uint32_t, SheetCellFormatHash> m_xfIndex;
    uint32_t m_baseXf = 0;
    // shared strings in order of first use
    QHash<QString, uint32_t> m_stringIndex;
    std::vector<QString> m_strings;
    // Counts every string cell written, repeats included. It becomes the sst count attribute;
    // uniqueCount is m_strings.size().
    uint64_t m_stringUses = 0;
    std::vector<std::string> m_columnNames;
};

uint32_t SheetFile::XfOf(const SheetCellFormat &f, bool isDate)
{
    // Missing sizes, an empty date format and unknown colours are filled in before the lookup.
    // Formats that differ only in those fields therefore share one xf.
    SheetCellFormat eff = f;
    if (!(eff.fontSize > 0)) eff.fontSize = m_w.m_baseFontSize;
    if (isDate && eff.numberFormat.isEmpty()) eff.numberFormat = QStringLiteral("dd.mm.yyyy");
    if (!PaletteRgb(eff.fillColorIndex)) eff.fillColorIndex = 0;
    if (!PaletteRgb(eff.fontColorIndex)) eff.fontColorIndex = 0;
    auto it = m_xfIndex.find(eff);
    if (it != m_xfIndex.end()) return it->second;
    // Numbered after the existing xfs, plus one for the Normal xf 0.
    const uint32_t xf = uint32_t(m_xfs.size() + 1);
    m_xfs.push_back(eff);
    m_xfIndex.emplace(eff, xf);
    return xf;
}

uint32_t SheetFile::StringIndex(const QString &t)
{
    // Every call counts as a use, even when the text is already known.
    ++m_stringUses;
    auto it = m_stringIndex.constFind(t);
    if (it != m_stringIndex.constEnd()) return it.value();
    // The index is the text's position in order of first use, which is the order SharedStrings
    // prints them in.
    const uint32_t index = uint32_t(m_strings.size());
    m_strings.push_back(t);
    m_stringIndex.insert(t, index);
    return index;
}

const std::string &SheetFile::ColumnName(int column)
{
    // Grows the cache to `column` and fills only the new entries. Entries from 1 up are filled,
    // never 0.
    if (size_t(column) >= m_columnNames.size()) {
        const size_t from = m_columnNames.size();
        m_columnNames.resize(size_t(column) + 1);
        for (size_t c = std::max<size_t>(from, 1); c < m_columnNames.size(); ++c)
            m_columnNames[c] = ColumnLetters(int(c)).toStdString();
    }
    return m_columnNames[size_t(column)];
}

// The width of columns as the spreadsheet program draws them, in points (96 pixels an inch).
double SheetFile::ColumnPoints(int firstColumn, int lastColumn) const
{
    double pixels = 0;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        auto it = m_w.m_columnWidths.find(c);
        const double characters = it != m_w.m_columnWidths.end() ? it->second : DefaultColumnCharacters;
        // Each width is first rounded as the file stores it. The total is in pixels at 96 per
        // inch, so × 0.75 gives points: a default column is 9.140625 × 7 = 63.98 pixels, about 48
        // points.
        pixels += StoredColumnWidth(characters) * DigitPixels;
    }
    return pixels * 0.75;
}

// The height in points a wrapped text cell needs over columns col1..col2; 0 when one line does.
double SheetFile::WrappedTextHeight(const SheetCell &cell, int col1, int col2)
{
    // Only non-empty text cells with wrap on and shrink off can need more than one line.
    if (cell.kind != SheetCell::Kind::Text || cell.text.isEmpty()) return 0;
    const SheetCellFormat &f = m_w.m_formats[cell.format];
    if (!f.wrap || f.shrink) return 0;
    ObjectStyle style;
    style.fontFamily = QStringLiteral("Liberation Sans");  // drawn as Arial, the same widths
    style.fontSize = f.fontSize > 0 ? f.fontSize : m_w.m_baseFontSize;
    style.bold = f.bold;
    style.italic = f.italic;
    const FontMeasure &fm = m_fonts.Get(style);
    // less the cell's inner margins, a little more than the spreadsheet programs keep
    const double widthMm = (ColumnPoints(col1, col2) - 3) * 25.4 / 72 + 2 * TextPaddingX;
    // A text with no line break whose length times the font's widest character fits the width
    // cannot wrap, so line breaking is skipped.
    if (!cell.text.contains(QLatin1Char('\n')) && MmToDots(widthMm - 2 * TextPaddingX) >= cell.text.size() * fm.metrics.maxWidth())
        return 0;  // cannot need a second line
    const int lines = int(BreakTextLines(fm, cell.text, widthMm, true).size());
    // Each line takes 1.275 × the font size, plus 2.5 points. For three lines at 10 pt: 3 × 10 ×
    // 1.275 + 2.5 = 40.75.
    return lines > 1 ? lines * style.fontSize * 1.275 + 2.5 : 0;
}

// The height a row needs for its wrapped texts (each in its column, or its merged range), in
// points; 0 when every text fits one line. Spreadsheet programs keep a row without a height at
// one line when they open a file, and cut the rest of such a text. A range over several rows
// gets what its text needs beyond the rows above on its last row.
double SheetFile::WrappedRowHeight(size_t row, const SheetWriter::RowInfo &ri)
{
    if (!m_canMeasure) return 0;
    double need = 0;
    const std::vector<uint32_t> noMerges;
    // The indices, into m_merges, of the merged ranges that cross this row.
    const std::vector<uint32_t> &merges = row < m_w.m_mergeRows.size() ? m_w.m_mergeRows[row] : noMerges;
    for (size_t c = 0; c < ri.cells.size(); ++c) {
        int col1 = int(c) + 1, col2 = col1;
        bool tall = false;
        // A cell inside a merged range is measured across the range's columns. A range over
        // several rows is left to the second loop, which measures it on its last row.
        for (uint32_t i : merges) {
            const CellRange &m = m_w.m_merges[i];
            if (m.col1 > col1 || m.col2 < col1) continue;
            tall = m.row1 != m.row2;
            col1 = m.col1;
            col2 = m.col2;
        }
        if (!tall) need = std::max(need, WrappedTextHeight(ri.cells[c], col1, col2));
    }
    for (uint32_t i : merges) {
        const CellRange &m = m_w.m_merges[i];
        // Only ranges over several rows that end on this row count. row is 0-based and m.row2 is
        // 1-based, hence the + 1.
        if (m.row1 == m.row2 || size_t(m.row2) != row + 1) continue;
        const SheetCell *first = m_w.Cell(m.row1, m.col1);
        const double whole = first ? WrappedTextHeight(*first, m.col1, m.col2) : 0;
        if (whole <= 0) continue;
        double above = 0;
        // The rows above within the range add up their heights: 15 for a row with no info,
        // otherwise its given height or its own wrapped height, at least 15. This call recurses
        // into those rows.
        for (int r = m.row1; r < m.row2; ++r) {
            if (size_t(r - 1) >= m_w.m_rows.size()) {
                above += 15;
                continue;
            }
            const auto &info = m_w.m_rows[size_t(r - 1)];
            above += info.height ? *info.height : std::max(15.0, WrappedRowHeight(size_t(r - 1), info));
        }
        // For example, a text needing 60 points over rows 3 to 5, where rows 3 and 4 are 15 each,
        // asks 30 points of row 5.
        need = std::max(need, whole - above);
    }
    // Rounds up to a quarter point, so 40.6 becomes 40.75. A need of 15 or less gives 0, and no
    // height is written.
    return need > 15 ? std::ceil(need * 4) / 4 : 0;  // 15 points: the sheet's default row
}

void SheetFile::SpansOfRow(size_t row, std::vector<Span> &out)
{
    out.clear();
    if (row >= m_w.m_mergeRows.size()) return;
    for (uint32_t i : m_w.m_mergeRows[row]) {
        const CellRange &m = m_w.m_merges[i];
        const SheetCell *first = m_w.Cell(m.row1, m.col1);
        // A range whose first cell is absent uses the base xf.
        out.push_back(Span{m.col1, m.col2, first ? CellXf(*first) : m_baseXf});
    }
    // Sorted by first column, so Worksheet can walk a row's spans with one index as the column
    // grows.
    std::sort(out.begin(), out.end(), [](const Span &a, const Span &b) { return a.col1 < b.col1; });
}

std::string SheetFile::Worksheet()
{
    m_w.Merges();  // drops overlapped ranges, so each row lists only live ones
    const auto &rows = m_w.m_rows;
    std::vector<Span> spans;
    // a merged range may reach below the last row that holds anything
    const size_t rowCount = std::max(rows.size(), m_w.m_mergeRows.size());
    const SheetWriter::RowInfo noRow;
    auto rowAt = [&](size_t r) -> const SheetWriter::RowInfo & { return r < rows.size() ? rows[r] : noRow; };

    // the used range, and a guess at the size of the text
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    size_t cellCount = 0;
    // A first pass finds the used range for the dimension element and counts cells to size the
    // buffer.
    for (size_t r = 0; r < rowCount; ++r) {
        const auto &cells = rowAt(r).cells;
        int lo = 0, hi = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (!Written(cells[c])) continue;
            if (!lo) lo = int(c) + 1;
            hi = int(c) + 1;
            ++cellCount;
        }
        if (r < m_w.m_mergeRows.size())
            for (uint32_t i : m_w.m_mergeRows[r]) {
                const CellRange &m = m_w.m_merges[i];
                // A merged range widens the used range even when blank, because its blank cells
                // are written too.
                lo = lo ? std::min(lo, m.col1) : m.col1;
                hi = std::max(hi, m.col2);
                cellCount += size_t(m.col2 - m.col1 + 1);
            }
        if (!lo) continue;
        if (!firstRow) firstRow = int(r) + 1;
        lastRow = int(r) + 1;
        firstCol = firstCol ? std::min(firstCol, lo) : lo;
        lastCol = std::max(lastCol, hi);
    }
    // A rough guess of 36 bytes a cell and 48 a row, so the buffer seldom reallocates.
    m_x.s.reserve(cellCount * 36 + rowCount * 48 + 4096);

    m_x << XmlDeclaration << "<worksheet xmlns=\"" << MainNs << "\" xmlns:r=\"" << RelNs << "\">";
    // fitToPage must be set here for the fitToWidth and fitToHeight written in pageSetup to take
    // effect.
    if (m_w.m_fitWide > 0) m_x << "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    m_x << "<dimension ref=\"";
    // One written cell gives a single name such as "B2"; otherwise a range such as "A1:D9". An
    // empty sheet gives "A1".
    if (firstRow) {
        m_x << ColumnName(firstCol);
        m_x.Uint(uint64_t(firstRow));
        if (lastRow != firstRow || lastCol != firstCol) {
            m_x << ':' << ColumnName(lastCol);
            m_x.Uint(uint64_t(lastRow));
        }
    } else {
        m_x << "A1";
    }
    m_x << "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
           "<sheetFormatPr defaultRowHeight=\"15\"/>";

    // every column in the sheet's base font; widths where given
    m_x << "<cols>";
    // A width of 0 marks the run hidden. Only columns the writer sized get customWidth.
    auto column = [&](int from, int to, double characters, bool custom) {
        const double width = StoredColumnWidth(characters);
        m_x << "<col min=\"";
        m_x.Uint(uint64_t(from));
        m_x << "\" max=\"";
        m_x.Uint(uint64_t(to));
        m_x << "\" width=\"";
        m_x.Number(width);
        m_x << "\" style=\"";
        m_x.Uint(m_baseXf);
        m_x << (width == 0 ? "\" hidden=\"1" : "") << (custom ? "\" customWidth=\"1\"/>" : "\"/>");
    };
    // Gaps between given widths are filled with default runs, so every column from 1 to 16384
    // carries the base style. With widths for columns 2 and 5 in that order, the runs are 1, 2,
    // 3–4, 5 and 6–16384.
    int next = 1;
    for (const auto &[col, characters] : m_w.m_columnWidths) {
        if (col < 1 || col > 16384) continue;
        if (col > next) column(next, col - 1, DefaultColumnCharacters, false);
        column(col, col, characters, true);
        next = col + 1;
    }
    if (next <= 16384) column(next, 16384, DefaultColumnCharacters, false);
    m_x << "</cols><sheetData>";

    char rowText[16];
    for (size_t r = 0; r < rowCount; ++r) {
        const auto &ri = rowAt(r);
        SpansOfRow(r, spans);
        // A row is printed across its cells and up to the end of its last span by first column, so
        // blank merged cells past the last real cell still appear.
        const size_t width = std::max(ri.cells.size(), spans.empty() ? size_t(0) : size_t(spans.back().col2));
        bool any = !spans.empty();
        for (size_t c = 0; c < ri.cells.size() && !any; ++c) any = Written(ri.cells[c]);
        // A row with no cells, no height and no format is left out entirely.
        if (!any && !ri.height && !ri.format) continue;

        // The row number text is made once per row and reused in every cell name.
        const std::string_view rowName(rowText, size_t(std::to_chars(rowText, rowText + sizeof rowText, r + 1).ptr - rowText));
        m_x << "<row r=\"" << rowName << '"';
        if (ri.format) {
            m_x << " s=\"";
            m_x.Uint(XfOf(*ri.format, false));
            m_x << "\" customFormat=\"1\"";
        }
        // A given height wins. Otherwise the computed wrapped height is used, and 0 writes no ht
        // attribute.
        const double height = ri.height ? *ri.height : WrappedRowHeight(r, ri);
        if (height > 0) {
            m_x << " ht=\"";
            m_x.Number(height);
            m_x << "\" customHeight=\"1\"";
        }
        // A row that exists only for its height or format is closed at once.
        if (!any) {
            m_x << "/>";
            continue;
        }
        m_x << '>';
        size_t span = 0;
        for (size_t c = 0; c < width; ++c) {
            const int col = int(c) + 1;
            while (span < spans.size() && spans[span].col2 < col) ++span;
            const SheetCell *cell = c < ri.cells.size() ? &ri.cells[c] : nullptr;
            if (!cell || !Written(*cell)) {
                // A blank cell inside a merged range takes the range's first-cell xf, so borders
                // and fill run across the whole merge.
                if (span < spans.size() && spans[span].col1 <= col) {
                    CellName(ColumnName(col), rowName);
                    m_x.Uint(spans[span].xf);
                    m_x << "\"/>";
                }
                continue;
            }
            CellName(ColumnName(col), rowName);
            m_x.Uint(CellXf(*cell));
            switch (cell->kind) {
            case SheetCell::Kind::Empty:
                m_x << "\"/>";
                break;
            case SheetCell::Kind::Text:
                // Empty text is written as a styled blank cell, not as an empty shared string.
                if (cell->text.isEmpty()) {
                    m_x << "\"/>";
                } else {
                    m_x << "\" t=\"s\"><v>";
                    m_x.Uint(StringIndex(cell->text));
                    m_x << "</v></c>";
                }
                break;
            case SheetCell::Kind::Number:
                // NaN and infinities cannot be stored as numbers, so the cell shows the #NUM!
                // error instead.
                if (std::isfinite(cell->number)) {
                    m_x << "\"><v>";
                    m_x.Number(cell->number);
                    m_x << "</v></c>";
                } else {
                    m_x << "\" t=\"e\"><v>#NUM!</v></c>";
                }
                break;
            case SheetCell::Kind::Date:
                // A date before 1900 has no serial, so it is written as dd.MM.yyyy text.
                if (const int serial = SpreadsheetDate(cell->date)) {
                    m_x << "\"><v>";
                    m_x.Uint(uint64_t(serial));
                    m_x << "</v></c>";
                } else {
                    m_x << "\" t=\"s\"><v>";
                    m_x.Uint(StringIndex(cell->date.toString(QStringLiteral("dd.MM.yyyy"))));
                    m_x << "</v></c>";
                }
                break;
            case SheetCell::Kind::Formula: {
                m_x << "\"><f>";
                const QString &f = cell->text;
                // The file stores formulas without the leading "=". Control characters are
                // dropped, since cellText is false.
                const qsizetype skip = f.startsWith(QLatin1Char('=')) ? 1 : 0;
                m_x.Text(f.constData() + skip, f.size() - skip, false);
                m_x << "</f>";
                // The writer's own value is cached with the formula. fullCalcOnLoad in the
                // workbook part makes the spreadsheet program compute it again.
                const double value = m_w.CellNumber(int(r) + 1, col);
                if (std::isfinite(value)) {
                    m_x << "<v>";
                    m_x.Number(value);
                    m_x << "</v>";
                }
                m_x << "</c>";
                break;
            }
            }
        }
        m_x << "</row>";
    }
    m_x << "</sheetData>";

    // The writer's ranges are listed as they are after Merges() above.
    const auto &merges = m_w.m_merges;
    if (!merges.empty()) {
        m_x << "<mergeCells count=\"";
        m_x.Uint(merges.size());
        m_x << "\">";
        for (const CellRange &m : merges) {
            m_x << "<mergeCell ref=\"" << ColumnName(m.col1);
            m_x.Uint(uint64_t(m.row1));
            m_x << ':' << ColumnName(m.col2);
            m_x.Uint(uint64_t(m.row2));
            m_x << "\"/>";
        }
        m_x << "</mergeCells>";
    }

    m_x << "<pageMargins left=\"";
    // The writer keeps margins in points, and the file wants inches: 36 points gives 0.5.
    m_x.Number(m_w.m_margins[0] / 72.0);
    m_x << "\" right=\"";
    m_x.Number(m_w.m_margins[1] / 72.0);
    m_x << "\" top=\"";
    m_x.Number(m_w.m_margins[2] / 72.0);
    m_x << "\" bottom=\"";
    m_x.Number(m_w.m_margins[3] / 72.0);
    m_x << "\" header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\"";  // A4
    if (m_w.m_fitWide > 0) {
        // 1 page wide is the default, so only other counts are written. fitToHeight 0 lets the
        // pages run as long as needed.
        if (m_w.m_fitWide != 1) {
            m_x << " fitToWidth=\"";
            m_x.Uint(uint64_t(m_w.m_fitWide));
            m_x << '"';
        }
        m_x << " fitToHeight=\"0\"";
    }
    m_x << " orientation=\"" << (m_w.m_orientation == SheetCode::Landscape ? "landscape" : "portrait") << "\"/></worksheet>";
    return std::move(m_x.s);
}

std::string SheetFile::SharedStrings() const
{
    Xml x;
    size_t bytes = 0;
    // A guess of two bytes per UTF-16 unit plus the tags.
    for (const QString &t : m_strings) bytes += size_t(t.size()) * 2 + 16;
    x.s.reserve(bytes + 256);
    x << XmlDeclaration << "<sst xmlns=\"" << MainNs << "\" count=\"";
    x.Uint(m_stringUses);
    x << "\" uniqueCount=\"";
    x.Uint(m_strings.size());
    x << "\">";
    for (const QString &t : m_strings) {
        // a longer text would make the file unreadable: it is cut to what a cell holds
        qsizetype n = std::min<qsizetype>(t.size(), MaxCellText);
        // A cut between the halves of a surrogate pair would leave a lone high surrogate, so the
        // cut moves back one unit. If t[32766] is a high surrogate, 32766 units are kept.
        if (n < t.size() && t[n - 1].isHighSurrogate()) --n;
        // Preserve is decided on the whole text, not on the part kept after a cut.
        x << (NeedsPreserve(t) ? "<si><t xml:space=\"preserve\">" : "<si><t>");
        x.Text(t.constData(), n, true);
        x << "</t></si>";
    }
    x << "</sst>";
    return std::move(x.s);
}

std::string SheetFile::Styles() const
{
    // fonts, fills, borders and number formats, each once, numbered as the xfs name them
    struct FontKey {
        // Fonts are shared when these fields match. Every report font is written as Arial.
        bool bold, italic, underline;
        double size;
        uint32_t rgb;
        bool operator==(const FontKey &) const = default;
    };
    std::vector<FontKey> fonts;
    // Fills 0 and 1 are the required none and gray125 entries, so palette fills start at index 2.
    std::vector<uint32_t> fills;       // from fill 2 on
    // A border is the four-bit edge mask itself: bit 0 left, 1 right, 2 top, 3 bottom. Mask 0 is
    // entry 0.
    std::vector<unsigned> borders{0};  // border 0: none
    std::vector<QString> numberFormats;
    struct XfIds {
        size_t font, fill, border, numFmt;
    };
    std::vector<XfIds> ids;
    ids.reserve(m_xfs.size());
    // Finds a value or appends it, numbering entries in order of first use. The search is linear.
    auto indexIn = [](auto &list, const auto &value) {
        auto it = std::find(list.begin(), list.end(), value);
        if (it != list.end()) return size_t(it - list.begin());
        list.push_back(value);
        return list.size() - 1;
    };
    for (const SheetCellFormat &f : m_xfs) {
        XfIds id{};
        // Font 0 is the Normal style's, so report fonts start at 1.
        id.font = 1 + indexIn(fonts, FontKey{f.bold, f.italic, f.underline, f.fontSize, PaletteRgb(f.fontColorIndex)});
        id.fill = f.fillColorIndex ? 2 + indexIn(fills, PaletteRgb(f.fillColorIndex)) : 0;
        id.border = indexIn(borders, f.borders & 15u);
        // Custom number formats are numbered from 164; an empty format and "General" use the
        // built-in 0.
        if (f.numberFormat.isEmpty() || f.numberFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            id.numFmt = 0;
        else
            id.numFmt = 164 + indexIn(numberFormats, f.numberFormat);
        ids.push_back(id);
    }

    Xml x;
    x << XmlDeclaration << "<styleSheet xmlns=\"" << MainNs << "\">";
    if (!numberFormats.empty()) {
        x << "<numFmts count=\"";
        x.Uint(numberFormats.size());
        x << "\">";
        for (size_t i = 0; i < numberFormats.size(); ++i) {
            x << "<numFmt numFmtId=\"";
            x.Uint(164 + i);
            x << "\" formatCode=\"";
            x.Text(numberFormats[i]);
            x << "\"/>";
        }
        x << "</numFmts>";
    }
    // font 0 is the Normal style's: column widths are counted in its digits
    x << "<fonts count=\"";
    x.Uint(fonts.size() + 1);
    // Calibri 11 for font 0 must match DigitPixels, since column widths are counted in its digits.
    x << "\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    for (const FontKey &f : fonts) {
        x << "<font>";
        if (f.bold) x << "<b/>";
        if (f.italic) x << "<i/>";
        if (f.underline) x << "<u/>";
        x << "<sz val=\"";
        x.Number(f.size);
        x << "\"/>";
        if (f.rgb) {
            x << "<color rgb=\"";
            x.Hex8(f.rgb);
            x << "\"/>";
        }
        x << "<name val=\"Arial\"/><family val=\"2\"/></font>";
    }
    x << "</fonts><fills count=\"";
    x.Uint(fills.size() + 2);
    // The two fills every styles part begins with, written before the palette fills.
    x << "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (uint32_t rgb : fills) {
        x << "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
        x.Hex8(rgb);
        x << "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    x << "</fills><borders count=\"";
    x.Uint(borders.size());
    x << "\">";
    for (unsigned b : borders) {
        x << "<border>";
        const char *edges[] = {"left", "right", "top", "bottom"};
        for (int e = 0; e < 4; ++e) {
            // Each set bit gives a thin edge in the automatic colour; a clear bit writes an empty
            // edge.
            if (b & (1u << e)) x << '<' << edges[e] << " style=\"thin\"><color auto=\"1\"/></" << edges[e] << '>';
            else x << '<' << edges[e] << "/>";
        }
        x << "<diagonal/></border>";
    }
    x << "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"";
    // Counts the Normal xf 0 plus m_xfs, matching the numbers XfOf handed out.
    x.Uint(m_xfs.size() + 1);
    x << "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (size_t i = 0; i < m_xfs.size(); ++i) {
        const SheetCellFormat &f = m_xfs[i];
        const XfIds &id = ids[i];
        x << "<xf numFmtId=\"";
        x.Uint(id.numFmt);
        x << "\" fontId=\"";
        x.Uint(id.font);
        x << "\" fillId=\"";
        x.Uint(id.fill);
        x << "\" borderId=\"";
        x.Uint(id.border);
        x << "\" xfId=\"0\"";
        // The apply flags are set only for parts that differ from the Normal xf; the font is
        // always applied.
        if (id.numFmt) x << " applyNumberFormat=\"1\"";
        x << " applyFont=\"1\"";
        if (id.fill) x << " applyFill=\"1\"";
        if (id.border) x << " applyBorder=\"1\"";
        // Alignments other than these three write no horizontal attribute.
        const char *horizontal = f.hAlign == SheetCode::AlignLeft ? "left"
                               : f.hAlign == SheetCode::AlignCenter ? "center"
                               : f.hAlign == SheetCode::AlignRight ? "right" : nullptr;
        const char *vertical = f.vAlign == SheetCode::AlignTop ? "top" : f.vAlign == SheetCode::AlignMiddle ? "center" : nullptr;
        // An xf with no alignment, wrap or shrink needs no alignment element.
        if (!horizontal && !vertical && !f.wrap && !f.shrink) {
            x << "/>";
            continue;
        }
        x << " applyAlignment=\"1\"><alignment";
        if (horizontal) x << " horizontal=\"" << horizontal << '"';
        if (vertical) x << " vertical=\"" << vertical << '"';
        if (f.wrap) x << " wrapText=\"1\"";
        if (f.shrink) x << " shrinkToFit=\"1\"";
        x << "/></xf>";
    }
    x << "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    return std::move(x.s);
}

std::string SheetFile::Workbook() const
{
    Xml x;
    x << XmlDeclaration << "<workbook xmlns=\"" << MainNs << "\" xmlns:r=\"" << RelNs << "\">"
      << "<bookViews><workbookView/></bookViews><sheets><sheet name=\"" << SheetName << "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    // The print area is taken as {first row, first column, last row, last column}. For example,
    // {1, 2, 40, 8} gives 'Лист1'!$B$1:$H$40. Only a first row above 0 enables it.
    const int *area = m_w.m_printArea;
    const int *titles = m_w.m_repeatRows;
    // Title rows need a first row above 0 and a last row not below it. For example, {3, 4} gives
    // $3:$4.
    const bool hasArea = area[0] > 0, hasTitles = titles[0] > 0 && titles[1] >= titles[0];
    if (hasArea || hasTitles) {
        x << "<definedNames>";
        if (hasArea) {
            x << "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'" << SheetName << "'!$" << ColumnLetters(area[1]).toStdString() << '$';
            x.Uint(uint64_t(area[0]));
            x << ":$" << ColumnLetters(area[3]).toStdString() << '$';
            x.Uint(uint64_t(area[2]));
            x << "</definedName>";
        }
        if (hasTitles) {
            x << "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'" << SheetName << "'!$";
            x.Uint(uint64_t(titles[0]));
            x << ":$";
            x.Uint(uint64_t(titles[1]));
            x << "</definedName>";
        }
        x << "</definedNames>";
    }
    // the values written with the formulas are ours: the spreadsheet program computes them again
    x << "<calcPr fullCalcOnLoad=\"1\"/></workbook>";
    return std::move(x.s);
}

std::string SheetFile::WorkbookRelations() const
{
    Xml x;
    x << XmlDeclaration << "<Relationships xmlns=\"" << PackageRelNs << "\">"
      << "<Relationship Id=\"rId1\" Type=\"" << RelNs << "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      << "<Relationship Id=\"rId2\" Type=\"" << RelNs << "/styles\" Target=\"styles.xml\"/>";
    // rId3 appears only when the sheet has strings, matching the part Save adds.
    if (HasStrings()) x << "<Relationship Id=\"rId3\" Type=\"" << RelNs << "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    x << "</Relationships>";
    return std::move(x.s);
}

std::string SheetFile::ContentTypes() const
{
    const std::string_view office = "application/vnd.openxmlformats-officedocument.";
    Xml x;
    x << XmlDeclaration << "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      << "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      << "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      << "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" << office << "spreadsheetml.sheet.main+xml\"/>"
      << "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" << office << "spreadsheetml.worksheet+xml\"/>"
      << "<Override PartName=\"/xl/styles.xml\" ContentType=\"" << office << "spreadsheetml.styles+xml\"/>";
    if (HasStrings()) x << "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" << office << "spreadsheetml.sharedStrings+xml\"/>";
    x << "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      << "<Override PartName=\"/docProps/app.xml\" ContentType=\"" << office << "extended-properties+xml\"/></Types>";
    return std::move(x.s);
}

std::string SheetFile::PackageRelations()
{
    Xml x;
    x << XmlDeclaration << "<Relationships xmlns=\"" << PackageRelNs << "\">"
      << "<Relationship Id=\"rId1\" Type=\"" << RelNs << "/officeDocument\" Target=\"xl/workbook.xml\"/>"
      << "<Relationship Id=\"rId2\" Type=\"" << PackageRelNs << "/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
      << "<Relationship Id=\"rId3\" Type=\"" << RelNs << "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    return std::move(x.s);
}

std::string SheetFile::CoreProperties()
{
    // One UTC time is used for both created and modified.
    const std::string now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    Xml x;
    x << XmlDeclaration
      << "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      << "<dc:creator>Вирмена</dc:creator><cp:lastModifiedBy>Вирмена</cp:lastModifiedBy>"
      << "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" << now << "</dcterms:created>"
      << "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" << now << "</dcterms:modified></cp:coreProperties>";
    return std::move(x.s);
}

std::string SheetFile::AppProperties()
{
    // The file is made for Excel and says so: LibreOffice lays out row heights as Excel does only
    // for files that name it here (with another name its rows come out taller and the pages
    // break elsewhere). Who made the file is in the core properties.
    Xml x;
    x << XmlDeclaration
      << "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      << "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
      << "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
         "<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
      << "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>" << SheetName << "</vt:lpstr></vt:vector></TitlesOfParts>"
      << "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged></Properties>";
    return std::move(x.s);
}

bool SheetWriter::Save(const QString &path, QString *error) const
{
    // Stores the message when asked for it and returns false, so every failure is one return.
    auto fail = [&](const QString &what) {
        if (error) *error = what;
        return false;
    };
    // The workbook is written under a temporary name beside the target and put in place only
    // when it is complete: a full disk leaves neither a cut-short nor an empty file behind.
    const QString temporary = path + QStringLiteral(".tmp-xlsx");
    // Clears any temporary file left by an earlier failed save.
    QFile::remove(temporary);
    // Deletes the temporary file on every early return. It is disarmed only after the rename
    // succeeds.
    struct RemoveOnExit {
        QString file;
        ~RemoveOnExit() { if (!file.isEmpty()) QFile::remove(file); }
    } cleanup{temporary};

    ZipWriter zip(CompressionLevel);
    if (!zip.Open(temporary))
        return fail(QStringLiteral("Не удалось записать файл %1: нет такой папки, нет доступа к ней или нет места на диске").arg(path));
    auto add = [&zip](const char *name, const std::string &part) { return zip.Add(name, part.data(), part.size()); };

    SheetFile parts(*this);
    const std::string sheet = parts.Worksheet();  // first: it finds the strings and formats the others list
    // The parts are added in order, and && stops at the first failed write. ContentTypes and
    // WorkbookRelations run after Worksheet, so HasStrings is settled.
    const bool written = add("[Content_Types].xml", parts.ContentTypes()) && add("_rels/.rels", SheetFile::PackageRelations())
                      && add("docProps/core.xml", SheetFile::CoreProperties()) && add("docProps/app.xml", SheetFile::AppProperties())
                      && add("xl/workbook.xml", parts.Workbook()) && add("xl/_rels/workbook.xml.rels", parts.WorkbookRelations())
                      && add("xl/styles.xml", parts.Styles())
                      && (!parts.HasStrings() || add("xl/sharedStrings.xml", parts.SharedStrings()))
                      && add("xl/worksheets/sheet1.xml", sheet) && zip.Finish();
    if (!written) {
        // A package over the zip size limit gets its own message; every other failure is put down
        // to disk space or access.
        if (zip.error() == ZipWriter::Error::TooLarge)
            return fail(QStringLiteral("Не удалось записать файл %1: лист занял бы больше 4 ГБ").arg(path));
        return fail(QStringLiteral("Не удалось записать файл %1: нет места на диске или нет доступа к папке").arg(path));
    }
    std::error_code ec;  // one step: an older file of that name stays whole until the new one is there
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    if (ec) return fail(QStringLiteral("Не удалось записать файл %1").arg(path));
    // The temporary name no longer exists after the rename; clearing stops the cleanup from
    // running.
    cleanup.file.clear();
    return true;
}

bool SaveWorkbook(const QString &path, const std::vector<std::pair<QString, const SheetWriter *>> &sheets, QString *error)
{
    auto fail = [&](const QString &what) {
        if (error) *error = what;
        return false;
    };
    // An empty list fails before anything is written to disk.
    if (sheets.empty()) return fail(QStringLiteral("Нет листов для файла %1").arg(path));
    const QString temporary = path + QStringLiteral(".tmp-xlsx");
    QFile::remove(temporary);
    struct RemoveOnExit {
        QString file;
        ~RemoveOnExit() { if (!file.isEmpty()) QFile::remove(file); }
    } cleanup{temporary};

    // every sheet printed first: the shared strings and formats are known only then
    std::vector<std::string> parts;
    // Each SheetFile takes over the xfs and strings of the one before. The last `file` therefore
    // holds every sheet's formats and strings for the styles and strings parts.
    std::unique_ptr<SheetFile> file = std::make_unique<SheetFile>(*sheets[0].second);
    parts.push_back(file->Worksheet());
    for (size_t i = 1; i < sheets.size(); ++i) {
        file = std::make_unique<SheetFile>(*sheets[i].second, std::move(*file));
        parts.push_back(file->Worksheet());
    }
    const size_t n = sheets.size();
    auto utf8 = [](const QString &s) { return s.toStdString(); };
    QString workbook = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"%1\" xmlns:r=\"%2\">"
                                      "<bookViews><workbookView/></bookViews><sheets>")
                           .arg(QString::fromUtf8(MainNs.data(), qsizetype(MainNs.size())), QString::fromUtf8(RelNs.data(), qsizetype(RelNs.size())));
    QString names, rels, types;
    QString definedNames;
    for (size_t i = 0; i < n; ++i) {
        // The name is escaped for use in both attributes and text.
        const QString name = sheets[i].first.toHtmlEscaped();
        // Sheet i gets sheetId and rId i + 1. Since rId1..rIdn are the sheets, styles takes n + 1
        // and strings n + 2.
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(name).arg(i + 1);
        names += QStringLiteral("<vt:lpstr>%1</vt:lpstr>").arg(name);
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1).arg(QString::fromUtf8(RelNs.data(), qsizetype(RelNs.size())));
        types += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                                "spreadsheetml.worksheet+xml\"/>").arg(i + 1);
        const int *titles = sheets[i].second->m_repeatRows;
        // Title rows are written per sheet, with the 0-based localSheetId.
        if (titles[0] > 0 && titles[1] >= titles[0])
            definedNames += QStringLiteral("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"%1\">'%2'!$%3:$%4</definedName>")
                                .arg(i).arg(name).arg(titles[0]).arg(titles[1]);
    }
    workbook += QStringLiteral("</sheets>");
    if (!definedNames.isEmpty()) workbook += QStringLiteral("<definedNames>") + definedNames + QStringLiteral("</definedNames>");
    workbook += QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/></workbook>");
    const QString relNs = QString::fromUtf8(RelNs.data(), qsizetype(RelNs.size()));
    rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>").arg(n + 1).arg(relNs);
    if (file->HasStrings())
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/sharedStrings\" Target=\"sharedStrings.xml\"/>").arg(n + 2).arg(relNs);
    const std::string workbookRels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\""
                                     + std::string(PackageRelNs) + "\">" + utf8(rels) + "</Relationships>";
    // Taken from the last SheetFile, whose HasStrings covers all sheets.
    std::string contentTypes = file->ContentTypes();
    // the single sheet's entry gives way to one per sheet
    const std::string one = "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                            "spreadsheetml.worksheet+xml\"/>";
    // The single-sheet override is replaced by one entry per sheet. The search text must match
    // what ContentTypes prints, character for character.
    const size_t at = contentTypes.find(one);
    if (at != std::string::npos) contentTypes.replace(at, one.size(), utf8(types));
    std::string app = SheetFile::AppProperties();
    // Likewise, the sheet count and the one sheet name in the app properties become n and the n
    // escaped names. This needs SheetName written exactly as AppProperties prints it.
    const std::string oneName = "<vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>"
                                + std::string(SheetName) + "</vt:lpstr>";
    const size_t atName = app.find(oneName);
    if (atName != std::string::npos)
        app.replace(atName, oneName.size(), "<vt:i4>" + std::to_string(n) + "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\""
                                                + std::to_string(n) + "\" baseType=\"lpstr\">" + utf8(names));

    ZipWriter zip(CompressionLevel);
    if (!zip.Open(temporary))
        return fail(QStringLiteral("Не удалось записать файл %1: нет такой папки, нет доступа к ней или нет места на диске").arg(path));
    auto add = [&zip](const char *name, const std::string &part) { return zip.Add(name, part.data(), part.size()); };
    bool written = add("[Content_Types].xml", contentTypes) && add("_rels/.rels", SheetFile::PackageRelations())
                   && add("docProps/core.xml", SheetFile::CoreProperties()) && add("docProps/app.xml", app)
                   && add("xl/workbook.xml", utf8(workbook)) && add("xl/_rels/workbook.xml.rels", workbookRels)
                   && add("xl/styles.xml", file->Styles()) && (!file->HasStrings() || add("xl/sharedStrings.xml", file->SharedStrings()));
    // The worksheets go in last, named sheet1 to sheetN in list order, stopping at the first
    // failed write.
    for (size_t i = 0; written && i < n; ++i) written = add(("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml").c_str(), parts[i]);
    // The zip is finished only when every part was added.
    if (!written || !zip.Finish()) return fail(QStringLiteral("Не удалось записать файл %1: нет места на диске или нет доступа к папке").arg(path));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    if (ec) return fail(QStringLiteral("Не удалось записать файл %1").arg(path));
    cleanup.file.clear();
    return true;
}
