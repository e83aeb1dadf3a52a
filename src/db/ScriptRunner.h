#pragma once
// Runs SQL scripts in the form of the server's interactive tool: statements ended by the
// terminator (";" until SET TERM changes it), COMMIT, ROLLBACK, SET AUTODDL ON|OFF,
// "--" and "/* */" comments; strings and quoted identifiers may contain the terminator.
// The first failing statement stops the run and its DbError propagates; statements before it
// are not undone.
#include "db/Database.h"
#include <QString>
#include <QStringList>
#include <vector>

// A statement of a script the server refused: where it stands in the file and how it begins,
// with the server's own error (text and codes) kept whole.
class ScriptStatementError : public DbError {
public:
    ScriptStatementError(const DbError &cause, int line, const QString &beginning)
        : DbError(cause), m_line(line), m_beginning(beginning) {}
    // The line of the file the server's position points to: the statement's first line plus the
    // server's line inside the statement (the statement's first line when it names none).
    int Line() const { return m_line; }
    // The statement's first words, on one line, cut with "..." when long.
    const QString &Beginning() const { return m_beginning; }

private:
    int m_line;
    QString m_beginning;
};

class ScriptRunner {
public:
    // Bound to a write transaction; binding commits it when active (pending work of others is kept).
    explicit ScriptRunner(Transaction &tr);

    // Splits a script into statements and commands (terminators removed, comments kept inside
    // statements); SET TERM is consumed by the splitter. Exposed for tests.
    static QStringList Split(const QString &script);
    // The same with the line of the script each statement starts on (from 1).
    struct Piece {
        QString text;
        int line = 1;
    };
    static std::vector<Piece> SplitWithLines(const QString &script);

    // Executes the statements in order; a statement the server refuses throws a
    // ScriptStatementError. Automatic commit after DDL is off unless the script
    // turns SET AUTODDL ON. Returns the number of statements executed.
    int Run(const QString &script);

    // Reads the file and runs it. Code page 1251 is the default; a file in UTF-8 (with or without
    // a byte-order mark) is recognised and read as such, so its Cyrillic is not garbled.
    int RunFile(const QString &path);
    static QString DecodeScriptText(const QByteArray &bytes);

    // Names the operation of the script's writes in the change journal; every transaction the
    // script starts (after its own COMMIT) is named again.
    void SetOperation(const QString &description) { m_operation = description; }

private:
    Transaction &m_tr;
    QString m_operation;
};
