#include "maintenance/FormBackup.h"
#include "db/SafeBackupRestore.h"
#include "ui/ErrorHandler.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QFileInfo>
#include <QPushButton>

FormBackup::FormBackup(DMVirmena &dm, QWidget *parent)
    : ServiceWindow(dm, QStringLiteral("FormBackup"), QStringLiteral("Создание резервной копии"), 1019,
                    QStringLiteral("Создать резервную копию базы"), parent)
{
}

void FormBackup::NExecuteClick()
{
    if (IsRunning() || !BExecute->isEnabled()) return;
    WaitCursor wait;
    const ServiceFields f = Fields();
    const ServiceParams params = ServiceParamsOf(f);
    // a backup never writes over a file (a database, an older copy) the user did not mean to lose
    bool replace = false;
    if (ServiceFileIsLocal(params) && QFileInfo::exists(f.backupFile) && QFileInfo(f.backupFile).isFile()) {
        wait.Restore();
        if (!AskYesNo(this, QStringLiteral("Файл копии существует. Заменить его?"))) return;
        replace = true;
    }
    ClearLog();
    SetRunning(true);
    try {
        // written beside the target first: a failing backup leaves an older copy as it was
        RunService(QStringLiteral("==================== Начало сохранения ===================="),
                   [&](const ServiceManager::LineHandler &onLine) {
                       BackupDatabaseSafely(params, f.databaseFile, f.backupFile, replace, onLine);
                   });
    } catch (const std::exception &e) {
        // the lines received so far stay in the log
        SetRunning(false);
        wait.Restore();
        ShowErrorMessage(this, QStringLiteral("Сохранение завершилось аварийно. ") + ErrorText(e));
        return;
    }
    SetRunning(false);
    AddLine(QStringLiteral("=================== Сохранение окончено ======================="));
}
