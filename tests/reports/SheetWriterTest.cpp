/*
 * Tests the spreadsheet export from cell references to the finished zip file. The helpers turn
 * R1C1 formulas and range text into row and column numbers. SheetWriter collects cells, formats,
 * merges and page set-up in memory, and ZipWriter packs the parts. Most tests follow one path:
 * build a sheet through SetCell, SetFormulaR1C1 and the Range, Cells and Rows format chains, call
 * Save, then read the file back through ReadXlsx or ReadZipEntry and compare it with what was set.
 * Formula results are checked twice, through CellNumber before saving and as the value stored in
 * the file. Each test writes into its own QTemporaryDir.
 */
#include "ReportTestSupport.h"
#include "reports/xlsx/CellReference.h"
#include "reports/xlsx/SheetWriter.h"
#include "reports/xlsx/ZipWriter.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(CellReference, R1C1ToA1)
{
    struct Case { const char *formula; int row, col; const char *expected; };
    // Each case gives the row and column of the cell that holds the formula. Relative offsets are
    // added to that position, and absolute indexes get a $. For example, "=R2C[-1]" at row 4,
    // column 4 keeps row 2 fixed and moves to column 3, which gives C$2. The last case at column
    // 27 crosses from Z to AB.
    const Case cases[] = {
        {"=SUM(R[-3]C:R[-1]C)", 10, 4, "=SUM(D7:D9)"},
        {"=RC[-2]-RC[-1]", 5, 3, "=A5-B5"},
        {"=R[1]C[1]", 1, 1, "=B2"},
        {"=R1C1", 7, 7, "=$A$1"},
        {"=R2C[-1]+R[-1]C3", 4, 4, "=C$2+$C3"},
        {"=SUM(R[2]C:R[12]C)", 20, 11, "=SUM(K22:K32)"},
        {"=ROUND(RC[-1]*1.5,2)", 3, 27, "=ROUND(Z3*1.5,2)"},
        {"=\"RC[-1]\"&RC[-1]", 2, 2, "=\"RC[-1]\"&A2"},   // text in quotes stays
        {"=rc[-1]", 2, 2, "=A2"},
        {"=SUM(R[-1]C[-1]:R[-1]C[1])", 2, 27, "=SUM(Z1:AB1)"},
    };
    for (const auto &c : cases) {
        QString err;
        // A failed conversion gives an empty optional and puts the reason in err. The ASSERT stops
        // at the first such case, so the empty value is never dereferenced on the next line.
        auto a1 = ConvertR1C1ToA1(c.formula, c.row, c.col, &err);
        ASSERT_TRUE(a1.has_value()) << c.formula << " " << err.toStdString();
        EXPECT_EQ(*a1, QString(c.expected)) << c.formula;
    }
    // references off the sheet are refused
    for (const char *bad : {"=R[-5]C", "=RC[-3]", "=R0C1"}) {
        QString err;
        EXPECT_FALSE(ConvertR1C1ToA1(bad, 3, 2, &err).has_value()) << bad;
        EXPECT_FALSE(err.isEmpty());
    }
}

TEST(CellReference, RangesByText)
{
    // The range comes back as top row, left column, bottom row, right column. "B3:L4" gives row 3,
    // column 2 to row 4, column 12. $ anchors are ignored, and reversed corners such as "L4:B3"
    // give the same range.
    EXPECT_EQ(ParseCellRange("A1:A1"), (CellRange{1, 1, 1, 1}));
    EXPECT_EQ(ParseCellRange("B3:L4"), (CellRange{3, 2, 4, 12}));
    EXPECT_EQ(ParseCellRange("$AA$10"), (CellRange{10, 27, 10, 27}));
    EXPECT_EQ(ParseCellRange("L4:B3"), (CellRange{3, 2, 4, 12}));
    // Each of these is refused: empty text, a column or a row alone, row zero, a trailing colon, a
    // letter outside A–Z, and letters after the row number.
    for (const char *bad : {"", "A", "1", "A0", "A1:", "Ж1", "A1B"}) EXPECT_FALSE(ParseCellRange(bad).has_value()) << bad;
    // Column letters count in base 26 with no zero digit. For example, 28 = 1·26 + 2 gives "AB",
    // and 703 = 26·26 + 26 + 1 gives "AAA".
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(28), "AB");
    EXPECT_EQ(ColumnLetters(703), "AAA");
}

TEST(SheetWriter, WritesCellsMergesFormulasAndFormats)
{
    SheetWriter w;
    // Margins are given in points in the order left, right, top, bottom. The file stores inches,
    // which is why the checks at the end divide by 72.
    w.SetMargins(50, 10, 25, 25);
    w.SetOrientation(SheetCode::Landscape);
    w.SetBaseFontSize(8);
    w.SetColumnWidth(1, 10);
    w.SetColumnWidth(3, 7);

    w.SetCell(1, 1, "Форма № 3");
    w.SetCell(2, 1, QStringLiteral("Организационно-штатный список работников\nБольница"));
    w.Range("A2:L2").Merge().HorizontalAlignment(SheetCode::AlignCenter).Bold().FontSize(10);
    w.Rows(2).RowHeight(65);
    w.Range("A3:L4").Borders().WrapText().VerticalAlignment(SheetCode::AlignMiddle);
    // Two scaled decimal places turn 1234550 into 12345.50.
    w.SetCell(5, 1, Money::FromScaled(1234550, 2));
    w.SetCell(6, 1, 250.25);
    w.SetCell(7, 1, int64_t(3));
    // The sum covers A5:A7: 12345.5 + 250.25 + 3 = 12598.75. CellNumber already returns this
    // before Save, so the writer works out formula values itself.
    w.SetFormulaR1C1(8, 1, "=SUM(R[-3]C:R[-1]C)");
    w.SetCell(5, 2, 100.0);
    // C5 = A5 − B5 = 12345.5 − 100 = 12245.5.
    w.SetFormulaR1C1(5, 3, "=RC[-2]-RC[-1]");
    w.SetCell(9, 1, QDate(2024, 3, 1));
    // An empty Value writes no cell at all; the check further down finds no A10 in the file.
    w.SetCell(10, 1, Value());  // NULL: nothing
    w.Range("A5:A8").NumberFormat(SheetMoneyFormat());
    w.Range("A8:L8").InteriorColorIndex(SheetCode::ColorYellow).Italic();
    w.Cells(8, 2).FontColorIndex(SheetCode::ColorBlue);
    // A border with one side set marks only that outer edge of the range. The bottom border
    // reaches B11 in the middle of A11:C11, while the left border of A12:C13 reaches A13 but not
    // B13.
    w.Range("A11:C11").Border(SheetCode::BorderBottom);
    w.Range("A12:C13").Border(SheetCode::BorderLeft);
    // a total line written before the block it sums (as the tarification sheet does)
    w.SetFormulaR1C1(14, 4, "=SUM(R[1]C:R[2]C)");
    w.SetCell(15, 4, 1.5);
    w.SetFormulaR1C1(16, 4, "=R[-1]C*2");
    EXPECT_DOUBLE_EQ(w.CellNumber(8, 1), 12345.5 + 250.25 + 3);
    EXPECT_DOUBLE_EQ(w.CellNumber(14, 4), 4.5);

    QTemporaryDir dir;
    // The Cyrillic file name also puts Save's handling of non-ASCII paths to the test.
    QString path = dir.filePath("лист.xlsx");
    QString err;
    ASSERT_TRUE(w.Save(path, &err)) << err.toStdString();
    XlsxSheet s = ReadXlsx(path);
    ASSERT_TRUE(s.ok) << s.error.toStdString();

    EXPECT_EQ(s.Text("A1"), "Форма № 3");
    EXPECT_EQ(s.Text("A2"), QStringLiteral("Организационно-штатный список работников\nБольница"));
    EXPECT_TRUE(s.merges.contains("A2:L2"));
    EXPECT_DOUBLE_EQ(s.Text("A5").toDouble(), 12345.5);
    EXPECT_EQ(s.Text("A6"), "250.25");  // decimal point whatever the locale
    EXPECT_EQ(s.cells["A8"].formula, "SUM(A5:A7)");
    EXPECT_DOUBLE_EQ(s.Text("A8").toDouble(), 12598.75);
    EXPECT_EQ(s.cells["C5"].formula, "A5-B5");
    EXPECT_DOUBLE_EQ(s.Text("C5").toDouble(), 12245.5);
    EXPECT_EQ(s.cells["D14"].formula, "SUM(D15:D16)");
    EXPECT_DOUBLE_EQ(s.Text("D14").toDouble(), 4.5);
    EXPECT_FALSE(s.cells.contains("A10"));
    // A5 and A8 get the money format through NumberFormat. A9 gets the date format only because it
    // holds a QDate.
    EXPECT_EQ(s.NumberFormat("A5"), "#,##0.00");
    EXPECT_EQ(s.NumberFormat("A8"), "#,##0.00");
    EXPECT_EQ(s.NumberFormat("A9"), "dd.mm.yyyy");
    EXPECT_DOUBLE_EQ(s.Text("A9").toDouble(), 45352);  // 01.03.2024 as a spreadsheet date

    // Style indexes point into the per-style vectors that ReadXlsx parses from styles.xml.
    int a2 = s.cells["A2"].style, b3 = s.cells["B3"].style, a8 = s.cells["A8"].style;
    EXPECT_TRUE(s.boldOfStyle[size_t(a2)]);
    EXPECT_EQ(s.hAlignOfStyle[a2], "center");
    EXPECT_TRUE(s.wrapOfStyle[size_t(b3)]);
    // Borders() sets all four sides: bits 0 to 3 give 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(s.bordersOfStyle[size_t(b3)], 15u);
    EXPECT_TRUE(s.italicOfStyle[size_t(a8)]);
    EXPECT_EQ(s.fillOfStyle[size_t(a8)], "FFFFFF00");
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["B11"].style)], 8u);   // bottom only
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["A13"].style)], 1u);   // left edge of the range
    EXPECT_EQ(s.bordersOfStyle[size_t(s.cells["B13"].style)], 0u);

    EXPECT_DOUBLE_EQ(s.rowHeights.value(2), 65);
    EXPECT_DOUBLE_EQ(s.columnWidths.value(1), 10.7109375);  // Excel adds the cell padding to the stored width
    EXPECT_EQ(s.orientation, "landscape");
    // 50 points are 50 / 72 ≈ 0.694 inches.
    EXPECT_NEAR(s.margins["left"], 50 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["right"], 10 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["top"], 25 / 72.0, 1e-6);
    EXPECT_NEAR(s.margins["bottom"], 25 / 72.0, 1e-6);
}

// Formats set on a whole row reach cells written into it later, so B3 comes out bold while A4 in
// the next row stays plain. AutoFit called after RowHeight removes row 4's custom height, so the
// file has no height for it.
TEST(SheetWriter, RowFormatsReachLaterCellsAndAutoFitDropsHeights)
{
    SheetWriter w;
    w.Rows(3).Bold().FontSize(10).RowHeight(18);
    w.SetCell(3, 2, "Отделение");
    w.SetCell(4, 1, "Обычная строка");
    w.Rows(4).RowHeight(30);
    w.Rows(4).AutoFit();
    QTemporaryDir dir;
    QString path = dir.filePath("rows.xlsx");
    ASSERT_TRUE(w.Save(path));
    XlsxSheet s = ReadXlsx(path);
    EXPECT_TRUE(s.boldOfStyle[size_t(s.cells["B3"].style)]);
    EXPECT_FALSE(s.boldOfStyle[size_t(s.cells["A4"].style)]);
    EXPECT_DOUBLE_EQ(s.rowHeights.value(3), 18);
    EXPECT_FALSE(s.rowHeights.contains(4));
}

// A row without a height of its own gets the height its wrapped texts need: spreadsheet
// programs open such a row one line high and cut the rest of the text.
TEST(SheetWriter, RowsWithWrappedTextGetTheHeightTheyNeed)
{
    const QString longText = QStringLiteral("Заместитель главного врача по медицинской части");
    struct Case {
        const char *what;
        QString text;
        double columnWidth;   // characters
        int mergedColumns;    // 1: no merge
        bool wrap;
        int minLines, maxLines;  // 0, 0: no height written
    };
    // Heights are checked within a range of lines because the number of wrapped lines depends on
    // how the writer measures the text. A text that fits, or one not wrapped, gets no height at
    // all.
    const Case cases[] = {
        {"short text", QStringLiteral("Врач"), 20, 1, true, 0, 0},
        {"long text, no wrapping", longText, 10, 1, false, 0, 0},
        {"long text wrapped in a narrow column", longText, 12, 1, true, 3, 6},
        {"the same over a merge two columns wide", longText, 12, 2, true, 2, 3},
        {"line feeds", QStringLiteral("Средний оклад\nдля расчета\nвакансий"), 40, 1, true, 3, 3},
    };
    SheetWriter w;
    int row = 0;
    for (const Case &c : cases) {
        ++row;
        // The next case starts two columns further on. The text column, and the column next to it
        // that the two-column merge uses, are therefore never resized by a later case.
        const int col = 2 * row;  // a column (and the two after it) of its own
        w.SetColumnWidth(col, c.columnWidth);
        w.SetColumnWidth(col + 1, c.columnWidth);
        w.SetColumnWidth(col + 2, c.columnWidth);
        w.SetCell(row, col, c.text);
        // For the merge case (row 4, column 8) this builds "H4:I4".
        if (c.mergedColumns > 1) w.Range(CellName(row, col) + ':' + CellName(row, col + c.mergedColumns - 1)).Merge();
        w.Cells(row, col).WrapText(c.wrap);
    }
    // an explicit height stays as it is
    w.SetCell(row + 1, 1, longText);
    w.Cells(row + 1, 1).WrapText();
    w.Rows(row + 1).RowHeight(40);
    QTemporaryDir dir;
    const XlsxSheet s = SaveAndReadXlsx(w, dir.filePath("heights.xlsx"));
    row = 0;
    for (const Case &c : cases) {
        ++row;
        SCOPED_TRACE(c.what);
        if (c.maxLines == 0) {
            EXPECT_FALSE(s.rowHeights.contains(row));
            continue;
        }
        // about 12.75 points a line of the 10-point font, with the cell's margins
        const double h = s.rowHeights.value(row);
        // For example, the line-feed case needs exactly three lines, so its height must lie
        // between 38.25 and 43.25 points.
        EXPECT_GE(h, c.minLines * 12.75) << h;
        EXPECT_LE(h, c.maxLines * 12.75 + 5) << h;
    }
    EXPECT_DOUBLE_EQ(s.rowHeights.value(row + 1), 40);
}

// Bad coordinates, ranges and formulas throw std::invalid_argument at the call. The first formula
// reaches row 0 from row 1. Save reports failure through its result and err instead of throwing.
TEST(SheetWriter, BadInputIsRefused)
{
    SheetWriter w;
    EXPECT_THROW(w.Range("A1:"), std::invalid_argument);
    EXPECT_THROW(w.SetFormulaR1C1(1, 1, "=R[-1]C"), std::invalid_argument);
    EXPECT_THROW(w.Cells(0, 1), std::invalid_argument);
    QString err;
    EXPECT_FALSE(w.Save("/nonexistent-folder/x.xlsx", &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(SheetWriter, NewFilesNeverReplaceEarlierOnes)
{
    QTemporaryDir dir;
    QString folder = dir.filePath("Вирмена");
    // The folder "Вирмена" is never created beforehand, yet the first path exists afterwards.
    // NewReportFilePath creates the file, so the second call finds that name taken and adds "
    // (2)".
    QString first = NewReportFilePath(folder, "Тарификация", ".xlsx");
    QString second = NewReportFilePath(folder, "Тарификация", ".xlsx");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("Тарификация "));
    EXPECT_TRUE(second.endsWith(" (2).xlsx"));
    // separators in a name do not lead out of the folder
    QString odd = NewReportFilePath(folder, "../a/b", ".xlsx");
    EXPECT_EQ(QFileInfo(odd).absolutePath(), QDir(folder).absolutePath());
}

// The same input written twice must give byte-identical parts. Any value that changes between runs
// in the sheet, strings or styles would fail the comparison.
TEST(SheetWriter, TwoWritesGiveTheSameSheet)
{
    auto write = [](const QString &path) {
        SheetWriter w;
        w.SetOrientation(SheetCode::Landscape);
        for (int r = 1; r <= 50; ++r) {
            w.SetCell(r, 1, QStringLiteral("Строка %1").arg(r));
            w.SetCell(r, 2, Money::FromScaled(r * 12345, 2));
            w.Range(QStringLiteral("A%1:C%1").arg(r)).Borders();
        }
        // From row 51, R[-50] is row 1 and R[-1] is row 50, so the total covers B1:B50.
        w.SetFormulaR1C1(51, 2, "=SUM(R[-50]C:R[-1]C)");
        w.Range("B1:B51").NumberFormat(SheetMoneyFormat());
        EXPECT_TRUE(w.Save(path));
    };
    QTemporaryDir dir;
    write(dir.filePath("1.xlsx"));
    write(dir.filePath("2.xlsx"));
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
        QByteArray a = ReadZipEntry(dir.filePath("1.xlsx"), part);
        EXPECT_FALSE(a.isEmpty()) << part;
        EXPECT_EQ(a, ReadZipEntry(dir.filePath("2.xlsx"), part)) << part;
    }
}

// Texts, numbers and dates come back as the spreadsheet program reads them: XML's special and
// forbidden characters escaped, outer spaces kept, numbers exact, dates in its own day count.
TEST(SheetWriter, TextsNumbersAndDatesKeepTheirValue)
{
    SheetWriter w;
    // Tab and line feed pass through unchanged. Other control characters, carriage return among
    // them, come back as _xHHHH_ escapes. A literal "_x0041_" has its underscore escaped as
    // _x005F_, so a reader does not take it for an escape. A lone surrogate comes back as U+FFFD.
    struct TextCase { QString text, stored; };  // stored: as the file holds it
    const TextCase texts[] = {
        {"a & b < c > d \"q\"", "a & b < c > d \"q\""},
        {"  по краям  ", "  по краям  "},
        {"строка\nследующая\n", "строка\nследующая\n"},
        {"табуляция\tздесь", "табуляция\tздесь"},
        {QStringLiteral("знак\x01управления"), "знак_x0001_управления"},
        {"перевод\rкаретки", "перевод_x000D_каретки"},
        {"_x0041_ как есть", "_x005F_x0041_ как есть"},
        {QString::fromUtf8("смайлик \xF0\x9F\x98\x80 в тексте"), QString::fromUtf8("смайлик \xF0\x9F\x98\x80 в тексте")},
        {QString(QChar(0xD800)) + "x", QString(QChar(0xFFFD)) + "x"},  // a lone surrogate cannot be written
    };
    int row = 1;
    for (const auto &t : texts) w.SetCell(row++, 1, t.text);
    // 40000 characters are more than a cell holds, so the check below expects only the first
    // 32767.
    const QString longText(40000, QChar(0x044F));
    w.SetCell(row, 1, longText);

    struct NumberCase { double value; const char *stored; };
    // The expected texts are the shortest that read back to the same double: 0.1 + 0.2 keeps all
    // 17 digits, and -0.0 is written as "0". The check below compares with EXPECT_EQ, not with a
    // tolerance.
    const NumberCase numbers[] = {
        {0.1 + 0.2, "0.30000000000000004"}, {1e-7, "1e-07"}, {-0.0, "0"}, {123456789012.34, "123456789012.34"},
        {-2.5, "-2.5"}, {1e300, "1e+300"},
    };
    row = 1;
    for (const auto &n : numbers) w.SetCell(row++, 2, n.value);
    // NaN and infinity have no number form in the file; the checks below expect error cells
    // holding "#NUM!".
    w.SetCell(row++, 2, std::numeric_limits<double>::quiet_NaN());
    w.SetCell(row++, 2, std::numeric_limits<double>::infinity());

    struct DateCase { QDate date; const char *stored; };
    // Dates use the spreadsheet's day count, where 1 January 1900 is day 1. That count includes a
    // 29 February 1900, so 28 February is 59 and 1 March is 61. Dates before day 1 are written as
    // text.
    const DateCase dates[] = {
        {QDate(1900, 1, 1), "1"}, {QDate(1900, 2, 28), "59"}, {QDate(1900, 3, 1), "61"}, {QDate(2024, 3, 1), "45352"},
        {QDate(1899, 12, 31), "31.12.1899"},  // before the spreadsheet's first day: as text
    };
    row = 1;
    for (const auto &d : dates) w.SetCell(row++, 3, d.date);

    QTemporaryDir dir;
    const XlsxSheet s = SaveAndReadXlsx(w, dir.filePath("values.xlsx"));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    row = 1;
    for (const auto &t : texts) {
        const QString cell = QStringLiteral("A%1").arg(row++);
        EXPECT_EQ(s.cells[cell].type, "s") << cell.toStdString();
        EXPECT_EQ(s.Text(cell), t.stored) << cell.toStdString();
    }
    EXPECT_EQ(s.Text(QStringLiteral("A%1").arg(row)), longText.left(32767));  // all a cell holds
    row = 1;
    for (const auto &n : numbers) {
        const QString cell = QStringLiteral("B%1").arg(row++);
        EXPECT_EQ(s.Text(cell), n.stored) << cell.toStdString();
        EXPECT_EQ(s.Number(cell), n.value) << cell.toStdString();
    }
    // Row is 7 at this point, so B7 holds the NaN and B8 the infinity.
    for (int i = 0; i < 2; ++i, ++row) {
        const QString cell = QStringLiteral("B%1").arg(row);
        EXPECT_EQ(s.cells[cell].type, "e") << cell.toStdString();  // an error cell, not text the program refuses
        EXPECT_EQ(s.Text(cell), "#NUM!");
    }
    row = 1;
    for (const auto &d : dates) {
        const QString cell = QStringLiteral("C%1").arg(row++);
        EXPECT_EQ(s.Text(cell), d.stored) << cell.toStdString();
    }
    EXPECT_EQ(s.NumberFormat("C4"), "dd.mm.yyyy");
}

// A merged range shows the look of its first cell: the cells under it that hold nothing of their
// own are written in that look (borders all round), those with their own format keep it.
TEST(SheetWriter, MergedCellsWithoutContentTakeTheLookOfTheFirst)
{
    // The empty cells of merge A1:C2 are written with A1's style, borders and bold included. In
    // A4:C4, C4 has its own Italic, so it keeps its own style with no borders, while B4 takes
    // A4's. A5:B6 reaches into row 6, where nothing else is written, and those cells are still
    // written. A3 belongs to no merge and never appears in the file.
    SheetWriter w;
    w.SetCell(1, 1, "Итого");
    w.Range("A1:C2").Merge();
    w.Cells(1, 1).Borders().Bold();
    w.Range("A4:C4").Merge();
    w.Cells(4, 1).Borders();
    w.Cells(4, 3).Italic();
    w.SetCell(5, 1, "Подпись");
    w.Range("A5:B6").Merge();  // reaching below the last row with anything in it
    w.Cells(5, 1).Border(SheetCode::BorderBottom);
    QTemporaryDir dir;
    const XlsxSheet s = SaveAndReadXlsx(w, dir.filePath("merge.xlsx"));
    ASSERT_TRUE(s.ok);
    for (const char *cell : {"B1", "C1", "A2", "B2", "C2"}) {
        ASSERT_TRUE(s.cells.contains(cell)) << cell;
        EXPECT_EQ(s.Style(cell), s.Style("A1")) << cell;
    }
    EXPECT_EQ(s.Style("B4"), s.Style("A4"));
    EXPECT_TRUE(s.Italic("C4"));
    EXPECT_EQ(s.Borders("C4"), 0u);
    EXPECT_FALSE(s.cells.contains("A3"));
    for (const char *cell : {"B5", "A6", "B6"}) EXPECT_EQ(s.Style(cell), s.Style("A5")) << cell;
}

namespace {

// The names of the elements directly inside the root of an XML part, and the root's attributes.
struct XmlOutline {
    QStringList children;
    QMap<QString, QString> rootAttributes;
    QMap<QString, int> childCount;  // per child element: how many elements it holds
    QMap<QString, QString> childCountAttribute;
};

// Walks the XML and tracks element depth. Depth 1 is the root, whose attributes are kept. Depth 2
// holds the children, whose names are listed with any count attribute. Each depth-3 element is
// counted under the latest child; anything deeper is ignored. A parse error fails the calling test
// through EXPECT.
XmlOutline Outline(const QByteArray &xml)
{
    XmlOutline o;
    QXmlStreamReader x(xml);
    int depth = 0;
    QString child;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (depth == 1) {
                for (const auto &a : x.attributes()) o.rootAttributes[a.qualifiedName().toString()] = a.value().toString();
            } else if (depth == 2) {
                child = x.name().toString();
                o.children << child;
                if (x.attributes().hasAttribute("count")) o.childCountAttribute[child] = x.attributes().value("count").toString();
            } else if (depth == 3) {
                // The count is kept by name, so two children with the same name would share one
                // count.
                ++o.childCount[child];
            }
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return o;
}

} // namespace

// What a spreadsheet program checks before it opens a file: every part has a content type, the
// relationships lead to parts that are there, the worksheet's elements come in the schema's
// order, counts agree with what they count, and the print set-up is in the workbook's names.
TEST(SheetWriter, PackageIsCompleteAndInTheSchemaOrder)
{
    SheetWriter w;
    w.SetOrientation(SheetCode::Landscape);
    w.SetColumnWidth(2, 30);
    for (int r = 1; r <= 30; ++r) {
        // r % 7 gives seven distinct texts over 30 rows. The strings part must therefore list 7
        // unique entries and count 30 uses.
        w.SetCell(r, 1, QStringLiteral("Строка %1").arg(r % 7));
        w.SetCell(r, 2, Money::FromScaled(r * 101, 2));
        w.Range(QStringLiteral("A%1:C%1").arg(r)).Borders();
    }
    w.Range("B1:B30").NumberFormat(SheetMoneyFormat());
    w.Range("A3:A4").InteriorColorIndex(SheetCode::ColorYellow).FontColorIndex(SheetCode::ColorBlue);
    w.Range("A31:C31").Merge();
    w.SetPrintArea(1, 1, 31, 3);
    w.SetRepeatRows(1, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("package.xlsx");
    ASSERT_TRUE(w.Save(path));

    const QByteArray types = ReadZipEntry(path, "[Content_Types].xml");
    for (const char *part : {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "/xl/styles.xml", "/xl/sharedStrings.xml",
                             "/docProps/core.xml", "/docProps/app.xml"}) {
        EXPECT_TRUE(types.contains(QByteArray("PartName=\"") + part + '"')) << part;
        // part + 1 drops the leading slash: content-type part names start with one, zip entry
        // names do not.
        EXPECT_FALSE(ReadZipEntry(path, QString::fromLatin1(part + 1)).isEmpty()) << part;
    }
    for (const QString rels : {"_rels/.rels", "xl/_rels/workbook.xml.rels"}) {
        // Targets in workbook.xml.rels are relative to xl/, while those in the root .rels are
        // relative to the package root.
        const QString folder = rels.startsWith("xl/") ? "xl/" : "";
        const QByteArray xml = ReadZipEntry(path, rels);
        const auto targets = QRegularExpression("Target=\"([^\"]+)\"").globalMatch(QString::fromUtf8(xml));
        int n = 0;
        for (auto it = targets; it.hasNext(); ++n) {
            const QString target = it.next().captured(1);
            EXPECT_FALSE(ReadZipEntry(path, folder + target).isEmpty()) << target.toStdString();
        }
        // Each relationships file must name at least three targets, and every one of them must
        // open.
        EXPECT_GE(n, 3) << rels.toStdString();
    }

    const XmlOutline sheet = Outline(ReadZipEntry(path, "xl/worksheets/sheet1.xml"));
    const QStringList schemaOrder = {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData",
                                     "mergeCells", "pageMargins", "pageSetup"};
    // The list must match exactly, so a missing, extra or reordered element fails.
    EXPECT_EQ(sheet.children, schemaOrder);
    EXPECT_EQ(sheet.childCountAttribute["mergeCells"], "1");
    // Rows 1 to 30 plus row 31, which holds nothing but the merged range.
    EXPECT_EQ(sheet.childCount["sheetData"], 31);  // rows

    const XmlOutline styles = Outline(ReadZipEntry(path, "xl/styles.xml"));
    EXPECT_EQ(styles.children, (QStringList{"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles"}));
    // Every list that has a count attribute must count exactly its own children.
    for (const QString &list : styles.childCountAttribute.keys())
        EXPECT_EQ(styles.childCountAttribute[list].toInt(), styles.childCount[list]) << list.toStdString();
    // Four of the first sets of rows…
    EXPECT_EQ(styles.childCount["fills"], 3);  // none, the required gray125, yellow

    const QByteArray strings = ReadZipEntry(path, "xl/sharedStrings.xml");
    const XmlOutline sst = Outline(strings);
    EXPECT_EQ(sst.rootAttributes["count"], "30");  // every use
    EXPECT_EQ(sst.rootAttributes["uniqueCount"], "7");
    EXPECT_EQ(sst.children.size(), 7);

    const QString workbook = QString::fromUtf8(ReadZipEntry(path, "xl/workbook.xml"));
    // The print area and the repeated title rows are stored as names defined for sheet 0. The
    // titles $1:$2 come from SetRepeatRows(1, 2).
    EXPECT_TRUE(workbook.contains("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'Лист1'!$A$1:$C$31</definedName>"));
    EXPECT_TRUE(workbook.contains("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'Лист1'!$1:$2</definedName>"));
    const QString sheetXml = QString::fromUtf8(ReadZipEntry(path, "xl/worksheets/sheet1.xml"));
    // fitToPage with fitToHeight 0 fits the width to the page and leaves the number of pages down
    // the sheet free.
    EXPECT_TRUE(sheetXml.contains("<pageSetUpPr fitToPage=\"1\"/>"));
    EXPECT_TRUE(sheetXml.contains("fitToHeight=\"0\""));
    // The dimension runs down to row 31, which holds only the merge.
    EXPECT_TRUE(sheetXml.contains("<dimension ref=\"A1:C31\"/>"));

    // a sheet without any text has no strings part, and nothing refers to one
    SheetWriter numbersOnly;
    numbersOnly.SetCell(1, 1, 5.0);
    const QString plain = dir.filePath("numbers.xlsx");
    ASSERT_TRUE(numbersOnly.Save(plain));
    // ReadZipEntry gives an empty result for an entry the zip lacks, which is how the missing
    // strings part is detected.
    EXPECT_TRUE(ReadZipEntry(plain, "xl/sharedStrings.xml").isEmpty());
    EXPECT_FALSE(ReadZipEntry(plain, "[Content_Types].xml").contains("sharedStrings"));
    EXPECT_FALSE(ReadZipEntry(plain, "xl/_rels/workbook.xml.rels").contains("sharedStrings"));
    EXPECT_EQ(ReadXlsx(plain).Number("A1"), 5);
}

// Entries come back whole through another zip reader (which checks their CRC), a tiny one is
// stored rather than grown, and what would need zip64 is refused rather than written wrongly.
TEST(ZipWriter, EntriesReadBackAndTooLargeIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    QByteArray text;
    // 5000 nearly identical rows compress well. The size check below requires the file to be under
    // a fifth of the raw text, so big.xml must be compressed.
    for (int i = 0; i < 5000; ++i) text += "<row r=\"" + QByteArray::number(i) + "\"><c>Иванова</c></row>";
    {
        ZipWriter zip(4);
        ASSERT_TRUE(zip.Open(path));
        ASSERT_TRUE(zip.Add("big.xml", text.constData(), size_t(text.size())));
        ASSERT_TRUE(zip.Add("tiny", "x", 1));
        ASSERT_TRUE(zip.Add("empty", "", 0));
        ASSERT_TRUE(zip.Finish());
    }
    // Each entry must come back whole, and the empty entry must also be accepted by Add.
    EXPECT_EQ(ReadZipEntry(path, "big.xml"), text);
    EXPECT_EQ(ReadZipEntry(path, "tiny"), "x");
    EXPECT_LT(QFileInfo(path).size(), text.size() / 5);

    ZipWriter zip(4);
    ASSERT_TRUE(zip.Open(dir.filePath("b.zip")));
    static const char byte = 0;  // the size is refused before any data is read
    // 2^32 bytes is one more than a 32-bit size field holds. After the refusal, error() reports
    // TooLarge and Finish fails too.
    EXPECT_FALSE(zip.Add("huge", &byte, size_t(1) << 32));
    EXPECT_EQ(zip.error(), ZipWriter::Error::TooLarge);
    EXPECT_FALSE(zip.Finish());
}
