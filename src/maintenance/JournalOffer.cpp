/*
 * Offers to add the change journal to a connected database that lacks it. OfferChangeJournal
 * checks for the journal in the read transaction and looks up a per-database "declined" flag in
 * the settings file. It then asks through a three-button box, and only "add" goes on to
 * AddChangeJournalWithBackup. That function builds service fields from the saved connection
 * choice, backs the database up to a timestamped file beside it, and only then runs the journal
 * update script on the write transaction. Errors from the check or the work go through RunAction,
 * so the offer returns false and the session works on without the journal.
 */
#include "maintenance/JournalOffer.h"
#include "db/SafeBackupRestore.h"
#include "db/UserError.h"
#include "maintenance/core/ChangeJournal.h"
#include "maintenance/core/ServiceRun.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "schema/DatabaseSchema.h"
#include "session/ConnectionSettings.h"
#include "session/DMVirmena.h"
#include "ui/ErrorHandler.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("JournalOffer");

// The key is the first 16 hex digits of the SHA-1 of the name's UTF-8 bytes. A name of any length
// gives a short key, and the same name always gives the same key, but a name spelled differently
// (case, separators) gets its own.
QString DatabaseMark(const DMVirmena &dm)
{
    // the settings file keeps one key per declined database, named by a digest of its name
    return QString::fromLatin1(
        QCryptographicHash::hash(dm.ConnectedDatabaseName().toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}
}

QString JournalBackupFileName(const QString &databaseFile)
{
    const int dot = databaseFile.lastIndexOf(QLatin1Char('.'));
    const int slash = std::max(databaseFile.lastIndexOf(QLatin1Char('/')), databaseFile.lastIndexOf(QLatin1Char('\\')));
    // A dot counts as an extension only after the last separator of either kind. "D:/db/base.gdb"
    // gives "D:/db/base-before-journal-YYYYMMDD-HHMMSS.fbk", while in "C:\data.v2\BASE" the dot
    // lies in a folder name, so the whole path is kept as the stem.
    const QString stem = dot > slash ? databaseFile.left(dot) : databaseFile;
    return stem + QStringLiteral("-before-journal-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))
           + QStringLiteral(".fbk");
}

QString AddChangeJournalWithBackup(DMVirmena &dm)
{
    const SettingsFile ini = dm.Settings();
    const ConnectionChoice choice = ReadConnectionChoice(ini);
    ServiceFields f;
    // The server name is used only when the saved choice is remote (1), the same reading
    // ServiceWindow gives it.
    f.serverName = choice.server == 1 ? choice.serverName : QString();
    f.protocol = choice.protocol;
    f.databaseFile = choice.databaseName;
    f.backupFile = JournalBackupFileName(choice.databaseName);
    // The user name follows the same rule as the service window's read-only field: the settings
    // file's PATHDB user, combined with the session's user by ServiceUserName.
    f.userName = ServiceUserName(ini.ReadString(QStringLiteral("PATHDB"), QStringLiteral("UserName")),
                                 dm.DBVirmena.Params().userName);
    f.password = ini.ReadString(QStringLiteral("PATHDB"), QStringLiteral("Password"));
    const ServiceParams params = ServiceParamsOf(f);
    // Runs off the GUI thread and discards the report lines. With replace false, an existing file
    // is not overwritten. An exception here propagates before the script runs, so the database is
    // left unchanged.
    RunServiceOffThread([&](const ServiceManager::LineHandler &onLine) {
        BackupDatabaseSafely(params, f.databaseFile, f.backupFile, false, onLine);
    }, [](const QString &) {});

    const ScriptRunOutcome r = RunUpdateScript(dm.WriteTransVirmena, JournalScriptPath());
    // The error names the backup file, so a failed script still tells the user where the copy
    // before it lies.
    if (!r.succeeded) throw UserError(ScriptOutcomeMessage(r) + QStringLiteral("\nРезервная копия базы: ") + f.backupFile);
    return f.backupFile;
}

bool OfferChangeJournal(DMVirmena &dm, QWidget *parent)
{
    if (!dm.IsConnected()) return false;
    bool has = true;
    // A failing check counts as "no offer". The commit then ends the read transaction the check
    // used.
    if (!RunAction(parent, [&] {
            has = HasChangeJournal(dm.ReadTransVirmena);
            dm.ReadTransVirmena.Commit();
        }))
        return false;
    SettingsFile ini = dm.Settings();
    if (has || ini.ReadBool(kSection, DatabaseMark(dm), false)) return false;

    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QStringLiteral("В базе нет журнала изменений: программа не записывает, кто, когда и как менял оклады, "
                                   "доплаты и должности, и не может отменить операцию (например, индексацию окладов).\n\n"
                                   "Добавить журнал в базу? Перед этим будет сделана резервная копия базы рядом с ней."),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("JournalOffer"));
    QPushButton *add = box.addButton(QStringLiteral("Добавить журнал"), QMessageBox::AcceptRole);
    add->setObjectName(QStringLiteral("JournalOfferAdd"));
    QPushButton *later = box.addButton(QStringLiteral("Не сейчас"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("JournalOfferLater"));
    QPushButton *never = box.addButton(QStringLiteral("Не предлагать для этой базы"), QMessageBox::DestructiveRole);
    never->setObjectName(QStringLiteral("JournalOfferNever"));
    box.setDefaultButton(add);
    // Escape and closing the box act like "Не сейчас".
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == never) {
        ini.WriteBool(kSection, DatabaseMark(dm), true);
        return false;
    }
    // Any answer other than "never" or "add" returns without writing the flag, so the offer comes
    // again next time.
    if (box.clickedButton() != add) return false;

    QString backup;
    {
        WaitCursor wait;
        // The wait cursor ends with this scope, before the success message is shown.
        if (!RunAction(parent, [&] { backup = AddChangeJournalWithBackup(dm); })) return false;
    }
    ShowMessage(parent, QStringLiteral("Журнал изменений добавлен в базу.\nРезервная копия базы до изменения: %1").arg(backup));
    return true;
}
