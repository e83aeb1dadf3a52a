#pragma once
// At connection: a database made before the change journal is offered the journal (a backup
// first, then the shipped update script through the script log). A database without it keeps
// working; the offer can be declined for good per database.
#include <QString>

class DMVirmena;
class QWidget;

// Asks when the session's database has no journal and the user has not declined it for this
// database; returns true when the journal was added.
bool OfferChangeJournal(DMVirmena &dm, QWidget *parent);

// The work of "Добавить журнал" without the question: a backup of the database beside it, then
// the update script, logged. Returns the backup file; throws DbError / UserError on failure (a
// failed backup leaves the database untouched).
QString AddChangeJournalWithBackup(DMVirmena &dm);

// The backup's name beside the database: "NAME-before-journal-YYYYMMDD-HHMMSS.fbk".
QString JournalBackupFileName(const QString &databaseFile);
