/*
 * Reads a table file, either a .xlsx workbook or CSV text, into a TableFile of numbered rows of
 * cells, and sets a Russian error text instead when it can't. ReadTableFile loads at most one byte
 * past the file-size limit, and ReadTableData chooses a reader by the leading bytes. ReadWorkbook
 * opens the zip archive in memory, finds the first sheet through workbook.xml and its
 * relationships, and loads the shared strings whole. SheetParser then streams that sheet's XML in
 * 64 KiB pieces, so an oversized sheet is refused before it is fully unpacked, and it spreads
 * merged values at the end. ReadCsv decodes the text, guesses the separator and parses quoted
 * fields; every TableReadLimits bound is checked as data grows.
 */
#include "reports/xlsx/TableFileReader.h"
#include "platform/Cp1251.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <zip.h>

namespace {
constexpr int kSheetMaxRow = 1048576;   // the most rows and columns a worksheet can have
constexpr int kSheetMaxColumn = 16384;
// Cap on the total number of cells ApplyMerges may fill, summed over all merged areas of a sheet.
constexpr qint64 kMergedCellsMax = 5'000'000;

// The cell TableRow::At returns for a column a row doesn't hold; being static, the reference it
// hands out never dangles.
const TableCell kEmptyCell;

// Message for a structurally broken file; size-limit failures use their own wording instead.
QString Damaged(const QString &name, const QString &why)
{
    return QStringLiteral("Файл %1 повреждён: %2").arg(name, why);
}

// --- the archive -------------------------------------------------------------------------------

struct ZipCloser {
    // The archive is opened read-only, so discarding it only closes it and writes nothing.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

class Archive {
public:
    // The zip source points straight into m_data (freep 0: libzip never frees it), so m_data must
    // outlive m_zip. Members are destroyed in reverse order, and m_zip, declared last, goes first.
    Archive(const QByteArray &data, const QString &name, const TableReadLimits &limits)
        : m_data(data), m_name(name), m_limits(limits)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
        if (source) {
            m_zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
            // libzip takes ownership of the source only when opening succeeds, so on failure it is
            // freed here.
            if (!m_zip) zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    bool IsOpen() const { return m_zip != nullptr; }
    bool Has(const QString &entry) const
    {
        // Exact, case-sensitive match on the full entry path.
        return zip_name_locate(m_zip.get(), entry.toUtf8().constData(), 0) >= 0;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> Open(const QString &entry) const
    {
        // A null pointer when the entry is missing or can't be opened.
        return std::unique_ptr<zip_file_t, ZipFileCloser>(zip_fopen(m_zip.get(), entry.toUtf8().constData(), 0));
    }
    // The whole part, or an error text (missing parts give an empty array and no error).
    QByteArray Read(const QString &entry, QString *error) const
    {
        QByteArray out;
        auto f = Open(entry);
        // A missing part gives an empty array with no error; ReadWorkbook relies on this to fall
        // back to default paths.
        if (!f) return out;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f.get(), buf, sizeof buf)) > 0) {
            out.append(buf, qsizetype(n));
            // Checked after every chunk, so a part that unpacks far beyond its compressed size is
            // cut off at most one chunk past the limit, not inflated whole.
            if (out.size() > m_limits.maxPartBytes) {
                *error = QStringLiteral("Файл %1 слишком велик: его часть %2 занимает в распакованном виде больше %3 МБ")
                             .arg(m_name, entry).arg(m_limits.maxPartBytes / (1024 * 1024));
                return {};
            }
        }
        // A read failure still returns what was read, but callers check the error first and
        // discard the data.
        if (n < 0) *error = Damaged(m_name, QStringLiteral("не читается часть %1 архива").arg(entry));
        return out;
    }

private:
    QByteArray m_data;  // libzip reads from it for as long as the archive is open
    QString m_name;
    // A reference: the limits passed to ReadWorkbook must outlive the archive.
    const TableReadLimits &m_limits;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// --- workbook parts ------------------------------------------------------------------------------

QString Attribute(const QXmlStreamReader &x, QLatin1String local)
{
    // Matches on the local name only, so a prefixed attribute such as the relationship id of
    // <sheet> is found as "id"; gives an empty string when it is absent.
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == local) return a.value().toString();
    return {};
}

struct SheetEntry {
    QString name, relationId;
};

// Sheets in document order. An XML error just ends the loop and is not reported, leaving the
// sheets read before it.
std::vector<SheetEntry> WorkbookSheets(const QByteArray &xml)
{
    std::vector<SheetEntry> sheets;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
            sheets.push_back({Attribute(x, QLatin1String("name")), Attribute(x, QLatin1String("id"))});
    }
    return sheets;
}

// Resolves a relationship id to an archive path. An absolute target "/xl/worksheets/s.xml" loses
// its slash; a relative "worksheets/s.xml" becomes "xl/worksheets/s.xml", relative to the workbook
// in xl/. Gives an empty string when no id matches.
QString RelationTarget(const QByteArray &xml, const QString &id)
{
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")
            && Attribute(x, QLatin1String("Id")) == id) {
            QString target = Attribute(x, QLatin1String("Target"));
            if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return {};
}

// Shared strings: every <si>, its <t> texts joined (rich text runs), phonetic hints left out.
bool ReadSharedStrings(const QByteArray &xml, std::vector<QString> &out, QString *why)
{
    QXmlStreamReader x(xml);
    QString current;
    bool inItem = false;
    // Depth of <rPh> nesting; while it is above zero, <t> text belongs to a phonetic hint and is
    // skipped.
    int phonetic = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            if (x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && inItem && !phonetic) {
                // Reads through the end of <t>, so that element's end event never reaches the
                // switch; several runs of one <si> are appended in order.
                current += x.readElementText(QXmlStreamReader::IncludeChildElements);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (x.name() == QLatin1String("si")) {
                inItem = false;
                // Pushed even when empty, so each string's position stays equal to the index "s"
                // cells use.
                out.push_back(current);
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
            break;
        default:
            break;
        }
    }
    if (x.hasError()) {
        *why = QStringLiteral("ошибка в списке строк (%1)").arg(x.errorString());
        return false;
    }
    return true;
}

// "B12" -> column 1 (from 0) and row 12; false when it is no cell reference.
bool ParseCellReference(QStringView ref, int *column, int *row)
{
    // Letters are read as bijective base 26: "B" gives 2, so column 1; "AA" gives 1*26+1 = 27, so
    // column 26. Only ASCII letters count, and the bound is checked at each letter so c can't
    // overflow.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kSheetMaxColumn) return false;
        ++i;
    }
    // No letters, or letters with no digits after them ("AB"), is not a reference.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // The rest must be a whole number within the sheet: "B12x" and "B0" fail.
    if (!ok || r < 1 || r > kSheetMaxRow) return false;
    *column = c - 1;
    *row = r;
    return true;
}

// Columns from 0 and rows from 1, as ParseCellReference gives them.
struct Merge {
    int firstRow, firstColumn, lastRow, lastColumn;
};

// Streams the worksheet in pieces, so a huge sheet is refused once its row limit is passed
// without unpacking the rest.
class SheetParser {
public:
    // Keeps references to the name, limits and shared strings, all owned by ReadWorkbook, which
    // outlives the parser.
    SheetParser(const QString &name, const TableReadLimits &limits, const std::vector<QString> &strings)
        : m_name(name), m_limits(limits), m_strings(strings) {}

    // Drains the reader until it runs out of input, then feeds it the next unpacked chunk. A
    // premature-end error only means more data is needed; once the entry is exhausted that error
    // stays and is reported below as broken markup, as for a cut-off sheet.
    bool Parse(zip_file_t *f, TableFile &out)
    {
        char buf[65536];
        qint64 total = 0;
        bool more = true;
        while (true) {
            while (!m_x.atEnd()) {
                m_x.readNext();
                // Stop at the first error and let the check below tell "needs more data" from real
                // damage.
                if (m_x.hasError()) break;
                if (!Step(out)) return false;
            }
            if (m_x.error() == QXmlStreamReader::PrematureEndOfDocumentError && more) {
                const zip_int64_t n = zip_fread(f, buf, sizeof buf);
                if (n < 0) return Fail(out, Damaged(m_name, QStringLiteral("не читается лист книги")));
                // End of the entry: one more pass through the loop finds the reader unchanged and
                // leaves it.
                if (n == 0) {
                    more = false;
                    continue;
                }
                // Counts unpacked bytes, not the compressed size of the entry.
                total += n;
                if (total > m_limits.maxPartBytes)
                    return Fail(out, QStringLiteral("Файл %1 слишком велик: лист занимает в распакованном виде больше %2 МБ")
                                         .arg(m_name).arg(m_limits.maxPartBytes / (1024 * 1024)));
                m_x.addData(QByteArray(buf, qsizetype(n)));
                continue;
            }
            break;
        }
        if (m_x.hasError())
            return Fail(out, Damaged(m_name, QStringLiteral("ошибка в разметке листа, строка %1 (%2)")
                                                 .arg(m_x.lineNumber()).arg(m_x.errorString())));
        if (!m_merges.empty()) return ApplyMerges(out);
        return true;
    }

private:
    bool Fail(TableFile &out, const QString &error)
    {
        out.error = error;
        return false;
    }

    // One XML event of the sheet. Rows, cells and their values are tracked in member state,
    // because an element may start in one chunk and end in another.
    bool Step(TableFile &out)
    {
        if (m_x.isStartElement()) {
            const QStringView n = m_x.name();
            if (n == QLatin1String("row")) {
                const QString r = Attribute(m_x, QLatin1String("r"));
                // A <row> without r follows the previous row; rows must strictly rise, so "5"
                // after "5" is refused.
                int number = m_lastRow + 1;
                if (!r.isEmpty()) {
                    bool ok = false;
                    number = r.toInt(&ok);
                    if (!ok || number < 1 || number > kSheetMaxRow)
                        return Fail(out, Damaged(m_name, QStringLiteral("неверный номер строки листа \"%1\"").arg(r)));
                }
                if (number <= m_lastRow)
                    return Fail(out, Damaged(m_name, QStringLiteral("строки листа идут не по порядку (%1)").arg(number)));
                m_lastRow = number;
                m_row = TableRow{number, {}};
                // -1, so the first cell of the row without an r attribute lands in column 0.
                m_column = -1;
            } else if (n == QLatin1String("c")) {
                const QString r = Attribute(m_x, QLatin1String("r"));
                // A cell without r takes the next column; one with r must name the current row.
                int column = m_column + 1, row = m_lastRow;
                if (!r.isEmpty() && (!ParseCellReference(r, &column, &row) || row != m_lastRow))
                    return Fail(out, Damaged(m_name, QStringLiteral("неверная ссылка на ячейку \"%1\"").arg(r)));
                // ParseCellReference already bounds lettered columns, so this catches columns
                // reached by counting cells that have no r attribute.
                if (column >= kSheetMaxColumn)
                    return Fail(out, Damaged(m_name, QStringLiteral("столбец за пределами листа")));
                m_column = column;
                // Cell type; empty means a number.
                m_type = Attribute(m_x, QLatin1String("t"));
                m_cell = TableCell{};
                m_value.clear();
                m_hasValue = false;
                m_inCell = true;
            } else if (m_inCell && n == QLatin1String("v")) {
                // text is gathered from the character events: an element may end in the next piece
                m_value.clear();
                m_hasValue = true;
                m_collect = true;
            } else if (m_inCell && n == QLatin1String("f")) {
                // Only marks the cell as a formula. Its text is never collected, so the cell's
                // value is the cached <v>.
                m_cell.formula = true;
            } else if (m_inCell && n == QLatin1String("is")) {
                // Inline string: the <t> runs inside <is> are appended to one value, since m_value
                // is cleared only here.
                m_inline = true;
                m_value.clear();
                m_hasValue = true;
            } else if (m_inline && n == QLatin1String("t") && !m_phonetic) {
                m_collect = true;
            } else if (m_inline && n == QLatin1String("rPh")) {
                // Phonetic hints inside an inline string are skipped, as in the shared strings.
                ++m_phonetic;
            } else if (n == QLatin1String("mergeCell")) {
                // "A1:C3" gives first column 0, row 1, last column 2, row 3. A single-cell ref
                // without a colon, or a reversed area, is refused.
                const QString ref = Attribute(m_x, QLatin1String("ref"));
                const qsizetype colon = ref.indexOf(QLatin1Char(':'));
                Merge m{};
                if (colon < 0 || !ParseCellReference(QStringView(ref).left(colon), &m.firstColumn, &m.firstRow)
                    || !ParseCellReference(QStringView(ref).mid(colon + 1), &m.lastColumn, &m.lastRow)
                    || m.lastRow < m.firstRow || m.lastColumn < m.firstColumn)
                    return Fail(out, Damaged(m_name, QStringLiteral("неверная область объединённых ячеек \"%1\"").arg(ref)));
                m_merges.push_back(m);
                if (m_merges.size() > 100000)
                    return Fail(out, QStringLiteral("Файл %1: на листе слишком много объединённых ячеек").arg(m_name));
            }
        } else if (m_x.isCharacters()) {
            // Only text inside <v> or <t> is kept; whitespace between elements is ignored.
            if (m_collect) m_value += m_x.text();
        } else if (m_x.isEndElement()) {
            const QStringView n = m_x.name();
            if (n == QLatin1String("v") || n == QLatin1String("t")) {
                m_collect = false;
            } else if (n == QLatin1String("rPh")) {
                --m_phonetic;
            } else if (n == QLatin1String("is")) {
                m_inline = false;
            } else if (n == QLatin1String("c") && m_inCell) {
                m_inCell = false;
                // A failed cell, such as a bad shared-string index, aborts the whole parse.
                if (!FinishCell(out)) return false;
            } else if (n == QLatin1String("row")) {
                if (!FinishRow(out)) return false;
            }
        }
        return true;
    }

    bool FinishCell(TableFile &out)
    {
        if (m_hasValue) {
            // A shared string: the trimmed value must be an index into the list, from 0 to one
            // less than its size.
            if (m_type == QLatin1String("s")) {
                bool ok = false;
                const qlonglong i = m_value.trimmed().toLongLong(&ok);
                if (!ok || i < 0 || i >= qlonglong(m_strings.size()))
                    return Fail(out, Damaged(m_name, QStringLiteral("ячейка ссылается на строку %1, которой нет в списке строк")
                                                         .arg(m_value.left(20))));
                m_cell.kind = TableCell::Kind::Text;
                m_cell.text = m_strings[size_t(i)];
            } else if (m_type == QLatin1String("str") || m_type == QLatin1String("inlineStr")
                       || m_type == QLatin1String("d")) {
                m_cell.kind = TableCell::Kind::Text;
                m_cell.text = m_value;
            } else if (m_type == QLatin1String("b")) {
                m_cell.kind = TableCell::Kind::Bool;
                // Bool: only "1" is true, and any other text counts as 0; the trimmed text is kept
                // too.
                m_cell.number = m_value.trimmed() == QLatin1String("1") ? 1 : 0;
                m_cell.text = m_value.trimmed();
            } else if (m_type == QLatin1String("e")) {
                m_cell.kind = TableCell::Kind::Error;
                m_cell.text = m_value.trimmed();
            } else {
                bool ok = false;
                // Untyped or "n" cells: "12.5" becomes Number 12.5, with the trimmed text kept
                // alongside.
                m_cell.number = m_value.trimmed().toDouble(&ok);
                if (!ok) {
                    // a number cell that holds no number: shown to the user as it stands
                    m_cell.kind = TableCell::Kind::Error;
                    m_cell.text = m_value.trimmed();
                } else {
                    m_cell.kind = TableCell::Kind::Number;
                    m_cell.text = m_value.trimmed();
                }
            }
        }
        // Columns past maxColumns are dropped without an error. Empty cells that are not formulas
        // are not stored, which keeps rows short; a formula with no cached value is kept as an
        // empty cell marked formula.
        if (m_column >= m_limits.maxColumns || (m_cell.kind == TableCell::Kind::Empty && !m_cell.formula)) return true;
        // Gaps fill with empty cells: cells in A and D give a vector of 4 with B and C empty.
        if (int(m_row.cells.size()) <= m_column) m_row.cells.resize(size_t(m_column) + 1);
        m_row.cells[size_t(m_column)] = std::move(m_cell);
        return true;
    }

    bool FinishRow(TableFile &out)
    {
        // A row counts as content when any stored cell is non-empty or a formula.
        bool content = false;
        for (const TableCell &c : m_row.cells)
            if (!c.IsEmpty() || c.formula) content = true;
        if (!content && m_merges.empty()) return true;  // styled empty rows: many files have them to the end
        if (!content) {
            // merged areas are applied later and may fill it: kept only while it stays cheap
            if (!m_row.cells.empty()) out.rows.push_back(std::move(m_row));
            return true;
        }
        // Only rows with content count toward maxRows; with maxRows 1000, the 1001st such row
        // fails.
        out.rows.push_back(std::move(m_row));
        if (int(out.rows.size()) > m_limits.maxRows)
            return Fail(out, QStringLiteral("Файл %1 слишком велик: в нём больше %2 заполненных строк")
                                 .arg(m_name).arg(m_limits.maxRows));
        return true;
    }

    // A merged area shows its first cell's value everywhere: a department written once over
    // the rows of its people means the department of each of them.
    bool ApplyMerges(TableFile &out)
    {
        // Rows keyed by number, so merged areas can add rows the sheet never listed and the result
        // comes out sorted.
        std::map<int, TableRow> rows;
        for (TableRow &r : out.rows) rows[r.number] = std::move(r);
        qint64 filled = 0;
        for (const Merge &m : m_merges) {
            // Areas starting past the column limit or on a missing row are skipped, and so are
            // areas whose first cell is empty.
            if (m.firstColumn >= m_limits.maxColumns) continue;
            auto first = rows.find(m.firstRow);
            if (first == rows.end()) continue;
            // A copy, not a reference: resizing the first row's cells below may reallocate the
            // vector holding this cell.
            const TableCell value = first->second.At(m.firstColumn);
            if (value.IsEmpty()) continue;
            const int lastColumn = std::min(m.lastColumn, m_limits.maxColumns - 1);
            // Counts every cell of the area, its first cell included: A2:B4 adds 3 rows * 2
            // columns = 6. The total is checked before any filling, so an oversized area is
            // refused without being written.
            filled += qint64(m.lastRow - m.firstRow + 1) * (lastColumn - m.firstColumn + 1);
            if (filled > kMergedCellsMax || m.lastRow - m.firstRow + 1 > m_limits.maxRows)
                return Fail(out, QStringLiteral("Файл %1 слишком велик: объединённые ячейки занимают слишком много строк").arg(m_name));
            for (int r = m.firstRow; r <= m.lastRow; ++r) {
                // Creates rows the sheet left out, with their number set.
                TableRow &row = rows[r];
                row.number = r;
                if (int(row.cells.size()) <= lastColumn) row.cells.resize(size_t(lastColumn) + 1);
                for (int c = m.firstColumn; c <= lastColumn; ++c)
                    if (r != m.firstRow || c != m.firstColumn) row.cells[size_t(c)] = value;
            }
        }
        // The moved-from entries are dropped, and the rows are rebuilt in ascending order without
        // those left with no content.
        out.rows.clear();
        for (auto &[number, row] : rows) {
            bool content = false;
            for (const TableCell &c : row.cells)
                if (!c.IsEmpty() || c.formula) content = true;
            if (content) out.rows.push_back(std::move(row));
        }
        if (int(out.rows.size()) > m_limits.maxRows)
            return Fail(out, QStringLiteral("Файл %1 слишком велик: в нём больше %2 заполненных строк")
                                 .arg(m_name).arg(m_limits.maxRows));
        return true;
    }

    const QString &m_name;
    const TableReadLimits &m_limits;
    const std::vector<QString> &m_strings;
    QXmlStreamReader m_x;
    TableRow m_row;
    TableCell m_cell;
    QString m_type, m_value;
    bool m_hasValue = false, m_inCell = false, m_inline = false, m_collect = false;
    int m_phonetic = 0;
    int m_lastRow = 0, m_column = -1;
    std::vector<Merge> m_merges;
};

// Only the first sheet is read. Steps run in this order: archive, workbook.xml, its relationships,
// the sheet path, shared strings, then the streamed sheet. format is set even when reading fails,
// and ok only when all of it succeeds.
TableFile ReadWorkbook(const QByteArray &data, const QString &name, const TableReadLimits &limits)
{
    TableFile out;
    out.format = QStringLiteral("xlsx");
    Archive zip(data, name, limits);
    if (!zip.IsOpen()) {
        out.error = QStringLiteral("Файл %1 повреждён или не является книгой Excel (.xlsx): архив не читается").arg(name);
        return out;
    }
    QString error;
    QString sheetPath;
    const QByteArray workbook = zip.Read(QStringLiteral("xl/workbook.xml"), &error);
    if (!error.isEmpty()) {
        out.error = error;
        return out;
    }
    if (!workbook.isEmpty()) {
        const std::vector<SheetEntry> sheets = WorkbookSheets(workbook);
        if (!sheets.empty()) {
            // Named after the first listed sheet even when the fallback path below is used.
            out.sheetName = sheets.front().name;
            const QByteArray rels = zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), &error);
            if (!error.isEmpty()) {
                out.error = error;
                return out;
            }
            sheetPath = RelationTarget(rels, sheets.front().relationId);
        }
    }
    // Default sheet path when the workbook or its relationships are missing or point at a part
    // that isn't there.
    if (sheetPath.isEmpty() || !zip.Has(sheetPath)) sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    if (!zip.Has(sheetPath)) {
        out.error = QStringLiteral("В файле %1 нет листа с данными: это не книга Excel (.xlsx) или она повреждена").arg(name);
        return out;
    }
    std::vector<QString> strings;
    const QByteArray shared = zip.Read(QStringLiteral("xl/sharedStrings.xml"), &error);
    // Shared strings are optional: without them the list stays empty, and any "s" cell then fails
    // in FinishCell.
    if (error.isEmpty() && !shared.isEmpty() && !ReadSharedStrings(shared, strings, &error)) error = Damaged(name, error);
    if (!error.isEmpty()) {
        out.error = error;
        return out;
    }
    auto sheet = zip.Open(sheetPath);
    if (!sheet) {
        out.error = Damaged(name, QStringLiteral("лист книги не открывается"));
        return out;
    }
    SheetParser parser(name, limits, strings);
    if (!parser.Parse(sheet.get(), out)) {
        // Partial rows are cleared so callers never see a half-read sheet; the parser has set
        // out.error.
        out.rows.clear();
        return out;
    }
    out.ok = true;
    return out;
}

// --- text ----------------------------------------------------------------------------------------

QString DecodeText(const QByteArray &data)
{
    // A UTF-8 byte-order mark is dropped before decoding.
    if (data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data.mid(3));
    // Strict UTF-8 over the whole data in one call. Any invalid sequence sends the entire text to
    // DecodeCp1251.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    return DecodeCp1251(data);
}

// Counts unquoted ';', ',' and tab on the first line that has any of them; quotes toggle, so the
// comma in "a,b" is not counted. A semicolon wins over tab and comma: "1,5;2,5" gives ';', because
// a comma there can be a decimal mark. With no separator at all, comma.
QChar GuessSeparator(const QString &text)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"')) quoted = !quoted;
        else if (!quoted && (ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))) {
            // A line break inside quotes doesn't end the sampled line. Lines without separators
            // are passed over until one has some.
            if (semicolons + commas + tabs > 0) break;
        } else if (!quoted && ch == QLatin1Char(';')) ++semicolons;
        else if (!quoted && ch == QLatin1Char(',')) ++commas;
        else if (!quoted && ch == QLatin1Char('\t')) ++tabs;
    }
    if (semicolons) return QLatin1Char(';');
    if (tabs) return QLatin1Char('\t');
    return QLatin1Char(',');
}

TableFile ReadCsv(const QByteArray &data, const QString &name, const TableReadLimits &limits)
{
    TableFile out;
    out.format = QStringLiteral("csv");
    // UTF-16 byte-order marks: refused with advice to resave.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        out.error = QStringLiteral("Файл %1 записан в кодировке UTF-16: сохраните его как «CSV UTF-8» или как книгу Excel (.xlsx)")
                        .arg(name);
        return out;
    }
    // A zero byte means binary data, not text.
    if (data.contains('\0')) {
        out.error = QStringLiteral("Файл %1 не является ни книгой Excel (.xlsx), ни текстом CSV").arg(name);
        return out;
    }
    const QString text = DecodeText(data);
    const QChar separator = GuessSeparator(text);
    TableRow row;
    TableCell cell;
    QString field;
    // Source line counter, so each row's number is the line where it starts, even after quoted
    // fields that span lines.
    int line = 1;
    row.number = 1;
    bool quoted = false, wasQuoted = false;
    // An empty unquoted field is an Empty cell; a quoted "" is Text with an empty string. Fields
    // past maxColumns are dropped, and no field is trimmed.
    auto endField = [&] {
        TableCell c;
        if (!field.isEmpty() || wasQuoted) {
            c.kind = TableCell::Kind::Text;
            c.text = field;
        }
        if (int(row.cells.size()) < limits.maxColumns) row.cells.push_back(std::move(c));
        field.clear();
        wasQuoted = false;
    };
    // Rows with only empty cells are dropped, but numbering follows lines, so row numbers match
    // the file's lines. The limit is checked after the push, so the row that passes it fails the
    // read.
    auto endRow = [&]() -> bool {
        endField();
        bool content = false;
        for (const TableCell &c : row.cells)
            if (!c.IsEmpty()) content = true;
        if (content) out.rows.push_back(std::move(row));
        row = TableRow{line + 1, {}};
        if (int(out.rows.size()) > limits.maxRows) {
            out.error = QStringLiteral("Файл %1 слишком велик: в нём больше %2 заполненных строк").arg(name).arg(limits.maxRows);
            return false;
        }
        return true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // A doubled quote inside quotes is a literal quote; a single one closes the field, and
            // later text is appended: "a"b gives ab.
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == QLatin1Char('\n')) ++line;
                field += ch;
            }
            continue;
        }
        // A quote opens a quoted field only at the start of a field, dropping spaces before it; a
        // quote later in a field is kept as text.
        if (ch == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (ch == separator) {
            endField();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // CRLF ends one row, and a lone CR or LF also ends a row.
            if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            if (!endRow()) {
                out.rows.clear();
                return out;
            }
            ++line;
        } else {
            field += ch;
        }
    }
    if (quoted) {
        // Names the line where the unclosed field's row began.
        out.error = Damaged(name, QStringLiteral("кавычка, открытая в строке %1, не закрыта").arg(row.number));
        return out;
    }
    // Ends the last row when the file has no final line break; after one, the resulting empty row
    // is dropped.
    if (!endRow()) {
        out.rows.clear();
        return out;
    }
    out.ok = true;
    return out;
}
}

// Negative or past-the-end columns give the static empty cell, so callers may ask for any column.
const TableCell &TableRow::At(int column) const
{
    return column >= 0 && column < int(cells.size()) ? cells[size_t(column)] : kEmptyCell;
}

TableFile ReadTableData(const QByteArray &data, const QString &name, const TableReadLimits &limits)
{
    TableFile out;
    // Checked here too, because data may come from elsewhere than ReadTableFile.
    if (data.size() > limits.maxFileBytes) {
        out.error = QStringLiteral("Файл %1 слишком велик: больше %2 МБ").arg(name).arg(limits.maxFileBytes / (1024 * 1024));
        return out;
    }
    // Zip signatures: an ordinary archive or an empty one; either goes to the workbook reader.
    if (data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06")) return ReadWorkbook(data, name, limits);
    // These leading bytes are refused with the message about old .xls or encrypted files.
    if (data.startsWith("\xD0\xCF\x11\xE0")) {
        out.error = QStringLiteral("Файл %1 записан в старом формате Excel (.xls) или зашифрован: сохраните его как "
                                   "книгу Excel (.xlsx) или как CSV").arg(name);
        return out;
    }
    if (data.trimmed().isEmpty()) {
        out.error = QStringLiteral("Файл %1 пуст").arg(name);
        return out;
    }
    // A file named .xlsx that isn't a zip is refused rather than read as CSV.
    if (QFileInfo(name).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        out.error = QStringLiteral("Файл %1 назван книгой Excel (.xlsx), но не является ею").arg(name);
        return out;
    }
    return ReadCsv(data, name, limits);
}

TableFile ReadTableFile(const QString &path, const TableReadLimits &limits)
{
    const QString name = QFileInfo(path).fileName();
    TableFile out;
    QFile f(path);
    // The open error names the full path; the other errors name only the file.
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString());
        return out;
    }
    if (f.size() > limits.maxFileBytes) {
        out.error = QStringLiteral("Файл %1 слишком велик: больше %2 МБ").arg(name).arg(limits.maxFileBytes / (1024 * 1024));
        return out;
    }
    // Reads at most one byte past the limit, so a file that grew after the size check still fails
    // ReadTableData's check.
    const QByteArray data = f.read(limits.maxFileBytes + 1);
    return ReadTableData(data, name, limits);
}
