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

    // Reads the file and runs it. Code page 1251 is the default; a file in UTF-8 (with or without
    // a byte-order mark) is recognised and read as such, so its Cyrillic is not garbled.
    int RunFile(const QString &path);
    static QString DecodeScriptText(const QByteArray &bytes);

private:
    Transaction &m_tr;
};
