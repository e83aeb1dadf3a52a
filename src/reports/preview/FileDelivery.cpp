/*
 * Puts a written spreadsheet or report file into a folder and tells the user where it went. The
 * last folder used is kept in the program's settings file under one section and key.
 * LastReportFolder reads that folder and falls back to the documents folder or home.
 * RememberReportFolder writes the folder of each chosen path. AskSheetPath opens the save dialog
 * in that folder. DeliverSheet gets a path by taking a new name in a given folder or by asking,
 * saves the sheet as long work that cannot be cancelled, and then opens the file or announces
 * where it is.
 */
#include "reports/preview/FileDelivery.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "reports/engine/PreparedReport.h"
#include "reports/xlsx/SheetWriter.h"
#include "ui/LongWork.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <stdexcept>

namespace {
const QString kSection = QStringLiteral("ReportFiles");
const QString kKey = QStringLiteral("LastFolder");

// A new SettingsFile is built on each call from the program file's path; nothing is cached here.
SettingsFile Settings()
{
    return SettingsFile(SettingsFilePath(ProgramFilePath()));
}
}

QString LastReportFolder()
{
    const QString kept = Settings().ReadString(kSection, kKey);
    // A kept folder that is no longer a directory is not used, so the dialog does not open in a
    // vanished place.
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation gives an empty string when the platform has no documents folder, so home is
    // the last resort.
    return docs.isEmpty() ? QDir::homePath() : docs;
}

void RememberReportFolder(const QString &filePath)
{
    try {
        // Only the folder is kept, not the file name: for example, a path ending in
        // Reports/list.xlsx stores the Reports folder.
        Settings().WriteString(kSection, kKey, QFileInfo(filePath).absolutePath());
    } catch (const std::exception &) {
        // a settings file that cannot be written only loses the convenience
    }
}

QString AskSheetPath(QWidget *parent, const QString &baseName, const QDate &date)
{
    // An invalid or default date is replaced by today, so ReportFileName is always given a valid
    // date.
    const QString name = ReportFileName(baseName, date.isValid() ? date : QDate::currentDate(), QStringLiteral("xlsx"));
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить таблицу"),
                                                QDir(LastReportFolder()).filePath(name),
                                                QStringLiteral("Книга Excel (*.xlsx)"));
    if (path.isEmpty()) return {};
    // The extension check ignores case, so list.XLSX is kept as it is; any other ending is added
    // to, for example list.csv becomes list.csv.xlsx.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    // The folder is remembered as soon as a path is chosen, before anything is written there.
    RememberReportFolder(path);
    return path;
}

void AnnounceWrittenFile(QWidget *parent, const QString &path, const QString &note)
{
    const QString shown = QDir::toNativeSeparators(path);
    QString text = QStringLiteral("Файл записан:\n%1").arg(shown);
    if (!note.isEmpty()) text += QStringLiteral("\n\n") + note;
    // With no parent, the box is placed over the active window.
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    QPushButton *folder = box.addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
    // Enter and Escape both answer Ok, so the folder opens only when its own button is clicked.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == folder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString DeliverSheet(QWidget *parent, const SheetWriter &sheet, const QString &baseName, const QString &folder, bool open,
                     const QDate &date)
{
    QString error, path;
    if (!folder.isEmpty()) {
        // When a folder is given, no dialog appears; NewReportFilePath reports its failure through
        // error, which becomes the exception text.
        path = NewReportFilePath(folder, baseName, QStringLiteral(".xlsx"), &error);
        if (path.isEmpty()) throw std::runtime_error(error.toStdString());
    } else {
        path = AskSheetPath(parent, baseName, date);
        // A cancelled dialog returns an empty path and throws nothing.
        if (path.isEmpty()) return {};
    }
    bool saved = false;
    // no cancel halfway: a half-written file would only mislead
    RunLongWork(parent, QStringLiteral("Запись таблицы в файл..."), [&](LongWorkProgress &) { saved = sheet.Save(path, &error); }, false);
    if (!saved) throw std::runtime_error(error.toStdString());
    // The announcement appears only when opening was asked for and failed; a successful open, or
    // open being false, shows no message.
    if (open && !OpenWithDesktop(path))
        AnnounceWrittenFile(parent, path, QStringLiteral("Программа для просмотра таблиц не запустилась: "
                                                         "откройте файл из его папки."));
    return path;
}
