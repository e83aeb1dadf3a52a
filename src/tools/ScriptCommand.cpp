/*
 * Attaches to the named database and runs one update script file in a single write transaction.
 * The callback prints the outcome message to standard output on success and to the error stream on
 * failure. The exit code is ToolOk only when the script succeeded and its journal row was logged.
 */
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include "maintenance/core/UpdateScriptRun.h"
#include <QFileInfo>

int RunScriptCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {}, {}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("script", a.error);
    const QString name = a.positional[0];
    const QString file = a.positional[1];
    Database db;
    try {
        db.Attach(ToolConnection(name));
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось подключиться к базе %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
    // The transaction is handed to RunUpdateScript, and this function does not commit it.
    Transaction tr(db, Transaction::Kind::Write);
    const ScriptRunOutcome r = RunUpdateScript(tr, file, [](const ScriptRunOutcome &o) {
        if (o.succeeded) {
            ToolOut() << ScriptOutcomeMessage(o) << '\n';
            ToolOut().flush();
        } else {
            ToolError(ScriptOutcomeMessage(o));
        }
    });
    // A script that ran but could not be logged still fails the command, with its own message.
    if (!r.logged)
        ToolError(ScriptLogFailureMessage(r));
    // A failing detach is ignored so that the outcome of the script decides the exit code.
    try { db.Detach(); } catch (const DbError &) {}
    return r.succeeded && r.logged ? ToolOk : ToolFailed;
}
