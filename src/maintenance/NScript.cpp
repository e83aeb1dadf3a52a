/*
 * Runs an update script the user picks. A file dialog limited to existing files supplies the path,
 * RunUpdateScript runs it, and a callback shows the outcome before the log row is written.
 */
#include "maintenance/NScript.h"
#include "session/DMVirmena.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QDir>
#include <QFileDialog>

void NScriptClick(DMVirmena &dm, QWidget *owner)
{
    QFileDialog dialog(owner, QStringLiteral("Выбор скрипта"), QString(),
                       QStringLiteral("Скрипты (*.sql);;Все файлы (*.*)"));
    dialog.setObjectName(QStringLiteral("ScriptDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // RunUpdateScript gets the path with the platform's separators.
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().first());

    WaitCursor wait;
    const ScriptRunOutcome r = RunUpdateScript(dm.WriteTransVirmena, path, [&](const ScriptRunOutcome &o) {
        // the log row is written once the user has closed this message
        wait.Restore();
        if (o.succeeded) ShowMessage(owner, ScriptOutcomeMessage(o));
        else ShowErrorMessage(owner, ScriptOutcomeMessage(o));
    });
    // A failure to write the log row gets its own error, even after a successful run.
    if (!r.logged) ShowErrorMessage(owner, ScriptLogFailureMessage(r));
}
