#pragma once
// A run of a structure-update script with its row in the executed-script log SCRIPTFULFIL.
#include "db/Database.h"
#include <QString>
#include <QDate>
#include <functional>
#include <optional>

struct ScriptRunOutcome {
    bool succeeded = false;
    bool refused = false;  // a run-once script already run on this database: nothing done, nothing logged
    QString outcomeText;   // "Выполнено", or the text of the error that stopped the run
    QString lockText;      // a row held at another workstation stopped it: what to tell the user
    QString place;         // the failing statement: "строка 3, оператор «INSERT INTO ...»"; "" when none
    bool logged = false;   // the log row was written and committed
    QString logError;      // why it was not
};

// A script that starts with the comment "/* once: ... */" (the change journal's) runs once per
// database: when the log holds a successful run of a script of the same file name, it is refused
// (outcome `refused`, its message in outcomeText) before anything is executed or logged.
// The script's writes are named "Скрипт NAME" in the change journal.
// Runs the file on the write transaction (binding commits pending work first), commits what is
// still pending after a successful run, then writes the log row and commits: after a failure the
// statements that ran before it are committed together with the log row. `beforeLog` is called
// once the outcome is known and before the log row is written (the program shows its message there).
ScriptRunOutcome RunUpdateScript(Transaction &writeTr, const QString &path,
                                 const std::function<void(const ScriptRunOutcome &)> &beforeLog = {});
// The same with the file's bytes read already (the console tool reads before it attaches, so
// that a script from a pipe nobody writes to never holds the database open); `path` names it in the log.
ScriptRunOutcome RunUpdateScriptText(Transaction &writeTr, const QString &path, const QByteArray &bytes,
                                     const std::function<void(const ScriptRunOutcome &)> &beforeLog = {});

// SCR_NODE (and SCR_SCRIPTNAME, the path) as stored: cut to the column's 500 characters; a character the WIN1251 column cannot
// hold becomes "?", so that an unusual error text never costs the log row.
QString ScriptLogNodeText(const QString &outcome);

// The messages of a run, the same in the program and in virmena-db: the outcome ("Выполнение
// завершилось успешно" or the failure with the error's text) and a log row that could not be written.
// A failing statement is named by its line in the file and its beginning; the server's own text
// is then the details (under the details button; printed after the message by the tool).
QString ScriptOutcomeMessage(const ScriptRunOutcome &r);
QString ScriptOutcomeDetails(const ScriptRunOutcome &r);
QString ScriptLogFailureMessage(const ScriptRunOutcome &r);
constexpr int ScriptLogTextLength = 500;

// The file name of a logged script (the log keeps the full path of the run, with either separator).
QString ScriptLogFileName(const QString &loggedName);
// The date of the successful run of a script of this file name, when the log holds one.
std::optional<QDate> ScriptRunBefore(Transaction &tr, const QString &fileName);
// The script's text declares it runs once per database.
bool ScriptRunsOnce(const QString &scriptText);

class DataSet;
// The log of the scripts run (SCRIPTFULFIL), oldest first, read only: what "Выполненные
// скрипты" shows.
void SetUpScriptLogData(DataSet &data);
