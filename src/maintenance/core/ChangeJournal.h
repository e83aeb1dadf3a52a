#pragma once
// The change journal without windows: undo of an operation, purge, and the installation of the
// journal on a database made before it. The program's windows and virmena-db both call it.
// The journal itself is written by the database's triggers (Update/journal.sql).
#include "db/Database.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// One row an undo would write over although a later operation (or a writer the journal did not
// see) changed it since.
struct UndoConflict {
    QString table;
    int64_t key = 0;
    int64_t laterOperation = 0;  // 0: the row differs from what the operation left, with no journaled change
    QString laterDescription;
    QDateTime laterTime;
};

struct UndoPlan {
    int64_t operation = 0;
    QString description;
    QDateTime time;
    int rows = 0;                 // rows of the tables the undo writes (one per table and key)
    std::vector<UndoConflict> conflicts;
};

// The rows of `operation` and whether each can be put back. UserError when the database has no
// journal or the operation is not in it.
UndoPlan PlanUndo(Transaction &tr, int64_t operation);

// Puts back what the operation changed in one transaction of its own, named «Отмена операции N:
// ...» in the journal: old values of the rows it updated, the rows it deleted re-created, the
// rows it added deleted. Nothing is written when a row was changed since (UserError naming the
// rows and the later operations). Returns the number of the undo's own operation.
int64_t UndoOperation(Database &db, int64_t operation);

// The text shown for refused rows: one line per row, at most `limit` lines.
QString UndoConflictText(const UndoPlan &plan, int limit = 20);

// Removes the operations before `before` (and their rows) in one transaction; the purge is an
// operation of its own («Очистка журнала до ДАТА: ...»). Returns the operations removed.
int PurgeJournal(Database &db, const QDate &before);

// The shipped update script of the journal (Update/journal.sql beside the program or installed).
QString JournalScriptPath();

// Tables whose rows the journal records, parents before children (the order of re-creation).
const std::vector<QString> &JournaledTables();
