#pragma once
// A run of a structure-update script with its row in the executed-script log SCRIPTFULFIL.
#include "db/Database.h"
#include <QString>
#include <functional>

struct ScriptRunOutcome {
    bool succeeded = false;
    QString outcomeText;   // "Выполнено", or the text of the error that stopped the run
    bool logged = false;   // the log row was written and committed
    QString logError;      // why it was not
};

// Runs the file on the write transaction (binding commits pending work first), commits what is
// still pending after a successful run, then writes the log row and commits: after a failure the
// statements that ran before it are committed together with the log row. `beforeLog` is called
// once the outcome is known and before the log row is written (the program shows its message there).
ScriptRunOutcome RunUpdateScript(Transaction &writeTr, const QString &path,
                                 const std::function<void(const ScriptRunOutcome &)> &beforeLog = {});

// SCR_NODE (and SCR_SCRIPTNAME, the path) as stored: cut to the column's 500 characters; a character the WIN1251 column cannot
// hold becomes "?", so that an unusual error text never costs the log row.
QString ScriptLogNodeText(const QString &outcome);

// The messages of a run, the same in the program and in virmena-db: the outcome ("Выполнение
// завершилось успешно" or the failure with the error's text) and a log row that could not be written.
QString ScriptOutcomeMessage(const ScriptRunOutcome &r);
QString ScriptLogFailureMessage(const ScriptRunOutcome &r);
constexpr int ScriptLogTextLength = 500;

class DataSet;
// The log of the scripts run (SCRIPTFULFIL), oldest first, read only: what "Выполненные
// скрипты" shows.
void SetUpScriptLogData(DataSet &data);
