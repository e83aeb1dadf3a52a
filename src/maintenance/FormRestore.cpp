/*
 * Adds a "replace existing database file" box to the shared service window and runs the restore.
 * The click stops when the target file exists and replace is off. If the session is connected to
 * the same database, it closes the other windows and disconnects before RunService runs the
 * restore. The connection parameters are taken beforehand and attached again afterwards, whether
 * the restore returned or threw.
 */
#include "maintenance/FormRestore.h"
#include "db/SafeBackupRestore.h"
#include "session/DMVirmena.h"
#include "ui/ErrorHandler.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QPushButton>
#include "ui/WindowRegistry.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>

FormRestore::FormRestore(DMVirmena &dm, QWidget *parent)
    : ServiceWindow(dm, QStringLiteral("FormRestore"), QStringLiteral("Восстановление базы"), 1020,
                    QStringLiteral("Восстановить базу"), parent)
{
    CBReplace = new QCheckBox(QStringLiteral("Заменить существующий файл базы"), this);
    CBReplace->setObjectName(QStringLiteral("CBReplace"));
    // Row 4 sits below the four field rows ServiceWindow lays out, spanning columns 1 to 3.
    FieldGrid()->addWidget(CBReplace, 4, 1, 1, 3);
}

void FormRestore::NExecuteClick()
{
    // The same guard the backup window uses: no second run while one is in progress, and no run
    // with incomplete fields.
    if (IsRunning() || !BExecute->isEnabled()) return;
    DMVirmena &dm = Dm();
    const ServiceFields f = Fields();
    const ServiceParams params = ServiceParamsOf(f);
    const bool replace = CBReplace->isChecked();
    ClearLog();
    // This check comes before any window is closed or the session disconnected, so a refusal here
    // changes nothing.
    if (!replace && QFileInfo::exists(f.databaseFile)) {
        ShowMessage(this, QStringLiteral("Восстановление невозможно. Файл базы существует."));
        return;
    }

    const bool hadSession = dm.IsConnected();
    // Taken before Disconnect so the same connection can be attached again at the end.
    const ConnectionParams session = dm.DBVirmena.Params();
    if (hadSession && IsSessionDatabase(session.databaseName, f)) {
        // the windows reading the session's data go before its connection does
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        // This window and its owner's top-level window stay open. If any other window refuses to
        // close, the session is still connected.
        if (!CloseOtherWindows({this, owner})) {
            ShowMessage(this, QStringLiteral("Закройте открытые окна программы перед восстановлением базы."));
            return;
        }
        dm.Disconnect();
    }

    {
        WaitCursor wait;
        SetRunning(true);
        try {
            RunService(QStringLiteral("==================== Начало восстановления ===================="),
                       [&](const ServiceManager::LineHandler &onLine) {
                           // into a temporary file beside the target, which replaces it only
                           // once the whole backup was restored
                           RestoreDatabaseSafely(params, f.backupFile, f.databaseFile, replace, onLine);
                       });
            SetRunning(false);
            AddLine(QStringLiteral("=================== Восстановление завершено ======================="));
        } catch (const std::exception &e) {
            SetRunning(false);
            // The busy cursor is dropped before the message box, which would otherwise show under
            // it.
            wait.Restore();
            ShowErrorMessage(this, QStringLiteral("Восстановление завершилось аварийно. ") + ErrorText(e));
        }
    }

    // Opened again whatever the outcome; a failure here goes to the general error box.
    if (hadSession && !dm.IsConnected()) {
        // Only a connection this method closed is attached again. A session that was not
        // connected, or that used another database, still has hadSession false or IsConnected
        // true. The tariff settings are then loaded for the reopened connection.
        dm.DBVirmena.Attach(session);
        dm.LoadTariffSettings();
    }
}
