/*
 * Holds two journal commands, undo and journal-purge. Each one checks its own options before any
 * connection is made, so a usage error never touches the database. Each then passes its work to
 * OnDatabase as a lambda. OnDatabase owns the attach, turns a UserError refusal or a DbError into
 * exit code ToolFailed, and tries to detach in every case once attached.
 */
#include "maintenance/core/ChangeJournal.h"
#include "db/UserError.h"
#include "tools/ToolArgs.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"

namespace {
// Attaches, runs the work, detaches; a refusal (UserError) or the server's error is a failure.
int OnDatabase(const QString &name, const std::function<void(Database &)> &work)
{
    Database db;
    try {
        db.Attach(ToolConnection(name));
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось подключиться к базе %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
    int rc = ToolOk;
    try {
        // The lambdas print only after their database call has returned, so a thrown refusal
        // leaves no success line on standard output.
        work(db);
    } catch (const UserError &e) {
        ToolError(e.text());
        rc = ToolFailed;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Ничего не записано:\n") + e.text());
        rc = ToolFailed;
    }
    // A failing detach is ignored so that it cannot change rc.
    try { db.Detach(); } catch (const DbError &) {}
    return rc;
}
}

int RunUndoCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--operation"}, {}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("undo", a.error);
    if (!a.values.count("--operation")) return ToolUsageError("undo", QStringLiteral("не указана операция (--operation N)"));
    // ParseToolKey returns 0 for anything that is not 1 to 18 digits within the bound, so a value
    // such as 0, -3 or abc gives 0 here and becomes a usage error.
    const int64_t op = ParseToolKey(a.values.at("--operation"), std::numeric_limits<int64_t>::max() / 2);
    if (!op) return ToolUsageError("undo", QStringLiteral("номер операции должен быть целым числом больше 0, а не \"%1\"")
                                               .arg(a.values.at("--operation")));
    // The lambda captures by reference, which is sound because OnDatabase runs it before this
    // function returns.
    return OnDatabase(a.positional[0], [&](Database &db) {
        const int64_t undo = UndoOperation(db, op);
        ToolOut() << QStringLiteral("Операция %1 отменена; отмена записана в журнал как операция %2\n").arg(op).arg(undo);
        ToolOut().flush();
    });
}

int RunJournalPurgeCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--before"}, {}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("journal-purge", a.error);
    if (!a.values.count("--before")) return ToolUsageError("journal-purge", QStringLiteral("не указана дата (--before ДАТА)"));
    // Both date forms are accepted; a day that the calendar does not have gives an invalid QDate
    // and a usage error before any connection is made.
    const QDate before = ParseToolDate(a.values.at("--before"));
    if (!before.isValid()) return ToolUsageError("journal-purge", ToolDateError("--before", a.values.at("--before")));
    return OnDatabase(a.positional[0], [&](Database &db) {
        const int removed = PurgeJournal(db, before);
        // The cut-off is printed as dd.MM.yyyy, whichever of the two forms was typed.
        ToolOut() << QStringLiteral("Из журнала изменений удалено операций до %1: %2\n")
                         .arg(before.toString(QStringLiteral("dd.MM.yyyy"))).arg(removed);
        ToolOut().flush();
    });
}
