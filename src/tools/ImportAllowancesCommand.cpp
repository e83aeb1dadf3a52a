/*
 * Takes one positional argument, the database name, attaches to it and runs the allowance
 * conversion, then prints how many assignment and staff-position allowance rows were added. A
 * database already converted, or a server error, ends with exit code ToolFailed.
 */
#include "bulk/core/LoadStimulate.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"

// The allowance conversion of the hidden menu item, for an administrator converting a server
// database without the program's windows. All or nothing, like the window.
int RunImportAllowancesCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {}, {}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("import-allowances", a.error);
    const QString name = a.positional[0];
    Database db;
    try {
        db.Attach(ToolConnection(name));
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось подключиться к базе %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
    int rc = ToolOk;
    try {
        // A result flagged alreadyLoaded is a refusal, not success: the message is printed and the
        // exit code is ToolFailed, so a repeated run can be told apart from a real conversion.
        const LoadStimulate::Result r = LoadStimulate::Convert(db);
        if (r.alreadyLoaded) {
            ToolError(QString::fromUtf8(LoadStimulate::AlreadyLoaded));
            rc = ToolFailed;
        } else {
            ToolOut() << QStringLiteral("Добавлено доплат назначений: %1").arg(r.assignmentRows) << '\n'
                      << QStringLiteral("Добавлено доплат штатных единиц: %1").arg(r.positionRows) << '\n'
                      << QString::fromUtf8(LoadStimulate::Done) << '\n';
            ToolOut().flush();
        }
    } catch (const DbError &e) {
        // The message tells the user the database was left unchanged, which rests on the
        // conversion being all or nothing.
        ToolError(QStringLiteral("Загрузка доплат не выполнена, база оставлена без изменений:\n") + e.text());
        rc = ToolFailed;
    }
    // Detach errors are swallowed so that they cannot replace the exit code the conversion already
    // set.
    try { db.Detach(); } catch (const DbError &) {}
    return rc;
}
