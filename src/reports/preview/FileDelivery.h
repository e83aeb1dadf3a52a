#pragma once
// Where a written report file goes and what the user is told about it: the save dialog opens in
// the folder used last time; once the file is written the user reads where it is, with a button
// that opens its folder.
#include <QDate>
#include <QString>

class QWidget;
class SheetWriter;

// The folder of the last saved report file (the documents folder at first).
QString LastReportFolder();
void RememberReportFolder(const QString &filePath);

// The save dialog for a new .xlsx file named after the report as ReportFileName names it (the
// report's date; today when it has none); "" when the user cancels.
QString AskSheetPath(QWidget *parent, const QString &baseName, const QDate &date = {});

// "Файл записан: ..." with "Открыть папку"; `note` adds a line (why it was not opened).
void AnnounceWrittenFile(QWidget *parent, const QString &path, const QString &note = {});

// Writes the sheet: into `folder` under a new name when one is given (no question asked),
// else where the user says; then opens it with the desktop's spreadsheet program when
// `open`, telling where the file is when no program opens it. The written path, or "" when
// the user cancelled. A file that cannot be written throws.
QString DeliverSheet(QWidget *parent, const SheetWriter &sheet, const QString &baseName, const QString &folder, bool open,
                     const QDate &date = {});
