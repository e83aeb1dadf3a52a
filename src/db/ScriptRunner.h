#pragma once
// Runs SQL scripts in the form of the server's interactive tool: statements ended by the
// terminator (";" until SET TERM changes it), COMMIT, ROLLBACK, SET AUTODDL ON|OFF,
// "--" and "/* */" comments; strings and quoted identifiers may contain the terminator.
// The first failing statement stops the run and its DbError propagates; statements before it
// are not undone.
#include "db/Database.h"
#include <QString>
#include <QStringList>

class ScriptRunner {
public:
    // Bound to a write transaction; binding commits it when active (pending work of others is kept).
    explicit ScriptRunner(Transaction &tr);

    // Splits a script into statements and commands (terminators removed, comments kept inside
    // statements); SET TERM is consumed by the splitter. Exposed for tests.
    static QStringList Split(const QString &script);

    // Executes the statements in order. Automatic commit after DDL is off unless the script
    // turns SET AUTODDL ON. Returns the number of statements executed.
    int Run(const QString &script);

    // Reads the file as single-byte text (code page 1251, no other conversion) and runs it.
    int RunFile(const QString &path);

private:
    Transaction &m_tr;
};
