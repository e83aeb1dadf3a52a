#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "platform/InterruptibleRead.h"
#include <QFileInfo>

int RunScriptCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {}, {}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("script", a.error);
    const QString name = a.positional[0];
    const QString file = a.positional[1];
    // Read whole before the database is opened: a pipe nobody writes to must not hold it, and
    // SIGTERM or Ctrl+C end the wait at once.
    const InterruptibleReadResult script = ReadWholeFileInterruptibly(file);
    if (script.kind == InterruptibleReadResult::Interrupted) {
        ToolError(QStringLiteral("Выполнение прервано: скрипт %1 не дочитан (получен сигнал завершения). "
                                 "База не открывалась и не изменена.").arg(file));
        return ToolFailed;
    }
    Database db;
    try {
        db.Attach(ToolConnection(name));
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось подключиться к базе %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
    Transaction tr(db, Transaction::Kind::Write);
    const auto report = [](const ScriptRunOutcome &o) {
        if (o.succeeded) {
            ToolOut() << ScriptOutcomeMessage(o) << '\n';
            ToolOut().flush();
        } else {
            const QString details = ScriptOutcomeDetails(o);
            ToolError(details.isEmpty() ? ScriptOutcomeMessage(o) : ScriptOutcomeMessage(o) + "\n" + details);
        }
    };
    // a file that could not be read is run the ordinary way: its failure is logged like any other
    const ScriptRunOutcome r = script.kind == InterruptibleReadResult::Read ? RunUpdateScriptText(tr, file, script.bytes, report)
                                                                          : RunUpdateScript(tr, file, report);
    if (!r.logged && !r.refused)
        ToolError(ScriptLogFailureMessage(r));
    try { db.Detach(); } catch (const DbError &) {}
    return r.succeeded && r.logged ? ToolOk : ToolFailed;
}
