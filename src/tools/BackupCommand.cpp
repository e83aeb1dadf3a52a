/*
 * Runs database backup and restore from the command line. Each command takes two positional
 * arguments and an optional --replace flag. Without --replace, it stops early when the local
 * target file already exists. Otherwise it runs the safe backup or restore routine between two
 * banner lines, printing progress as it goes. A database error ends either command with a message
 * and ToolFailed. Other exceptions are not caught here.
 */
#include "db/SafeBackupRestore.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QFileInfo>

namespace {
void PrintLine(const QString &line)
{
    ToolOut() << line << '\n';
    // Flushed after every line so that progress shows while a long backup runs, not only when it
    // ends.
    ToolOut().flush();
}
}

int RunBackupCommand(const QStringList &args)
{
    // Backup takes the database name first and the backup file second; restore takes them the
    // other way round.
    const ToolArgs a = ParseToolArgs(args, {}, {"--replace"}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("backup", a.error);
    const DatabaseLocation where = SplitDatabaseName(a.positional[0]);
    const QString backupFile = a.positional[1];
    const bool replace = a.flags.contains("--replace");
    // An existing file may be a database or the last good copy: kept unless replacing is asked for.
    if (!replace && ServiceFileIsLocal(ToolServiceParams(where)) && QFileInfo::exists(backupFile)) {
        ToolError(BackupTargetExistsText(backupFile) + QStringLiteral(" Чтобы заменить его, укажите --replace."));
        return ToolFailed;
    }
    try {
        PrintLine(QStringLiteral("==================== Начало сохранения ===================="));
        // PrintLine is the progress callback, so the routine's own messages appear between the two
        // banner lines.
        BackupDatabaseSafely(ToolServiceParams(where), where.path, backupFile, replace, PrintLine);
        PrintLine(QStringLiteral("=================== Сохранение окончено ======================="));
        return ToolOk;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Сохранение завершилось аварийно. ") + e.text());
        return ToolFailed;
    }
}

int RunRestoreCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {}, {"--replace"}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("restore", a.error);
    const QString backupFile = a.positional[0];
    const DatabaseLocation where = SplitDatabaseName(a.positional[1]);
    const bool replace = a.flags.contains("--replace");
    // Only a local file can be looked at here; a server refuses an existing file itself.
    if (!replace && ServiceFileIsLocal(ToolServiceParams(where)) && QFileInfo::exists(where.path)) {
        ToolError(RestoreTargetExistsText());
        return ToolFailed;
    }
    try {
        PrintLine(QStringLiteral("==================== Начало восстановления ===================="));
        RestoreDatabaseSafely(ToolServiceParams(where), backupFile, where.path, replace, PrintLine);
        PrintLine(QStringLiteral("=================== Восстановление завершено ======================="));
        return ToolOk;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Восстановление завершилось аварийно. ") + e.text());
        return ToolFailed;
    }
}
