#pragma once
// Helpers of the report tests: a QApplication for fonts and widgets, reading .xlsx files back,
// running the poppler tools.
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
    QString NumberFormat(const QString &cell) const;
};

XlsxSheet ReadXlsx(const QString &path);
// The raw text of one part of a zip file ("xl/worksheets/sheet1.xml").
QByteArray ReadZipEntry(const QString &path, const QString &entry);

// Runs a program and returns its standard output; empty when it fails.
QString RunTool(const QString &program, const QStringList &args);
