#pragma once
// Creation of a new tarification database: its structure, the rows every database carries,
// and organisations (an organisation row of DEPARTMENT with its CORPORATE settings row).
#include "db/Database.h"
#include <QString>

// The texts of the creation scripts as compiled into the program (UTF-8, isql form).
QString SchemaScriptText();
QString FixedRowsScriptText();

// Runs both scripts on an empty database and commits. Throws DbError with the server's text.
void CreateDatabaseSchema(Database &db);

// Adds an organisation: a DEPARTMENT row with DEP_PARENT = 0 whose DEP_ID_INTERNAL is its own
// DEP_ID, and its CORPORATE row (rural percentage and minimum wage 0). Returns the organisation
// key. Organisation keys live in SMALLINT columns, so a key above 32767 is refused (DbError).
// The caller commits.
int CreateOrganisation(Transaction &tr, const QString &name, const QString &fullName);

// Largest organisation key the SMALLINT DEP_ID_INTERNAL columns can hold.
constexpr int MaxOrganisationKey = 32767;
