#pragma once
// Helpers of the report tests: a QApplication for fonts and widgets, reading .xlsx files back,
// running the poppler tools and the console program.
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

struct XlsxCell {
    QString type;      // "s" shared text, "n" or "" number, "str" formula text
    QString value;     // text or number as written
    QString formula;   // without "="
    int style = 0;
};

struct XlsxSheet {
    bool ok = false;
    QString error;
    QMap<QString, XlsxCell> cells;       // by name: "A1"
    QStringList merges;                  // "A1:B2"
    QMap<QString, double> margins;       // left, right, top, bottom in inches
    QString orientation;
    QMap<int, double> rowHeights;        // 1-based row -> points (custom heights)
    QMap<int, double> columnWidths;      // 1-based column -> width
    // styles.xml
    QStringList numberFormatOfStyle;     // per cellXfs index: format code ("General" when none)
    std::vector<bool> boldOfStyle, italicOfStyle, wrapOfStyle;
    std::vector<QString> fillOfStyle;    // rgb of the solid fill, empty when none
    std::vector<unsigned> bordersOfStyle;  // bit 0 left, 1 right, 2 top, 3 bottom
    QStringList hAlignOfStyle;

    QString Text(const QString &cell) const { return cells.value(cell).value; }
    double Number(const QString &cell) const { return Text(cell).toDouble(); }
    QString NumberFormat(const QString &cell) const;
    // The look of a cell through its style; false, 0 or empty for a style the sheet lacks.
    int Style(const QString &cell) const { return cells.value(cell).style; }
    bool Bold(const QString &cell) const { return Flag(boldOfStyle, cell); }
    bool Italic(const QString &cell) const { return Flag(italicOfStyle, cell); }
    unsigned Borders(const QString &cell) const;
    QString Align(const QString &cell) const;

private:
    bool Flag(const std::vector<bool> &ofStyle, const QString &cell) const;
};

XlsxSheet ReadXlsx(const QString &path);
class SheetWriter;
// Saves the sheet (a failure fails the test) and reads the file back.
XlsxSheet SaveAndReadXlsx(SheetWriter &sheet, const QString &path);
// The raw text of one part of a zip file ("xl/worksheets/sheet1.xml").
QByteArray ReadZipEntry(const QString &path, const QString &entry);

// Runs a program and returns its standard output; empty when it fails.
QString RunTool(const QString &program, const QStringList &args);

struct ToolRun {
    int exitCode = -1;  // -1 when the program crashed or did not finish
    QString out, err;
};
// Runs a program (up to five minutes) and keeps its exit code and both outputs.
ToolRun RunProgram(const QString &program, const QStringList &args);
