#pragma once
// Creation of a new tarification database: its structure, the rows every database carries,
// and organisations (an organisation row of DEPARTMENT with its CORPORATE settings row).
#include "db/Database.h"
#include <QString>

// The texts of the creation scripts as compiled into the program (UTF-8, isql form).
QString SchemaScriptText();
QString FixedRowsScriptText();
// The change journal's script, as shipped in Update/ and compiled in.
QString JournalScriptText();
// Its file name in Update/ and in the executed-script log.
inline const QString JournalScriptName = QStringLiteral("journal.sql");

enum class WithJournal { Yes, No };
// Runs both scripts on an empty database and commits; with the journal (the default), also its
// script, logged in SCRIPTFULFIL as run at creation, so that running it again is refused.
// Throws DbError with the server's text. WithJournal::No makes a database as before the journal.
void CreateDatabaseSchema(Database &db, WithJournal journal = WithJournal::Yes);
// Adds the journal to a database made without it just now (the demonstration data are written
// first, so that the journal starts empty), logged the same way. Existing databases get it
// through the update-script run of the shipped file instead, which makes a backup first.
void AddChangeJournal(Database &db);

// The database has the change journal (its operation table).
bool HasChangeJournal(Transaction &tr);

// Adds an organisation: a DEPARTMENT row with DEP_PARENT = 0 whose DEP_ID_INTERNAL is its own
// DEP_ID, and its CORPORATE row (rural percentage and minimum wage 0). Returns the organisation
// key. Organisation keys live in SMALLINT columns, so a key above 32767 is refused (DbError).
// The caller commits.
int CreateOrganisation(Transaction &tr, const QString &name, const QString &fullName);

// Largest organisation key the SMALLINT DEP_ID_INTERNAL columns can hold.
constexpr int MaxOrganisationKey = 32767;
