#pragma once
// An attach refused because another program holds the database file in a mode that shares
// nothing. Database::Attach then throws a DbError whose text says so in Russian and names the
// program to close, with the server's own text below it.
#include "db/DbError.h"

bool IsDatabaseInUse(const DbError &e);
// The Russian paragraph of such an error's text (without the server's text); empty for the
// text of any other error.
QString DatabaseInUseMessage(const QString &errorText);
