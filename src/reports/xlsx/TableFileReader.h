#pragma once
// Reads a table that came from outside: the first sheet of an .xlsx workbook (libzip for the
// archive, QXmlStreamReader for the parts) or a .csv text (UTF-8 with or without a byte-order
// mark, or code page 1251; ";" or "," between fields). The file is whatever the user picked, so
// every fault (not what it claims, too large, damaged) comes back as a Russian message; nothing
// is trusted, nothing crashes.
//
// Cells are kept as they were written; what a cell means (a date, a sum) is for the caller,
// who knows the column: a date in .xlsx is a serial number in a cell styled as a date.
#include <QByteArray>
#include <QString>
#include <vector>

struct TableCell {
    enum class Kind : unsigned char { Empty, Text, Number, Bool, Error };
    Kind kind = Kind::Empty;
    bool formula = false;   // the value is the one the spreadsheet program computed and kept
    double number = 0;      // Number, Bool (0 or 1)
    QString text;           // Text and Error as written; Number as written in the file ("12.5")

    bool IsEmpty() const { return kind == Kind::Empty || (kind == Kind::Text && text.trimmed().isEmpty()); }
};

struct TableRow {
    int number = 0;  // the row's number in the sheet or the line of the text file (from 1)
    std::vector<TableCell> cells;  // by column from 0; trailing empty cells may be absent
    const TableCell &At(int column) const;
};

struct TableFile {
    bool ok = false;
    QString error;          // why the file was refused (Russian); empty when ok
    QString sheetName;      // .xlsx: the sheet read
    QString format;         // "xlsx" or "csv"
    std::vector<TableRow> rows;  // rows with at least one cell that is not empty, in order
};

struct TableReadLimits {
    qint64 maxFileBytes = 64LL * 1024 * 1024;         // the file as it lies on disk
    qint64 maxPartBytes = 512LL * 1024 * 1024;        // one unpacked part of a workbook
    int maxRows = 200000;                             // rows with content
    int maxColumns = 500;                             // columns read; later ones are left out
};

// Decides by the content (a zip archive or text), not by the name; `name` is for messages.
TableFile ReadTableData(const QByteArray &data, const QString &name, const TableReadLimits &limits = {});
TableFile ReadTableFile(const QString &path, const TableReadLimits &limits = {});
