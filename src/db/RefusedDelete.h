#pragma once
// The server refuses to delete a row that other rows still point to ("violation of FOREIGN KEY
// constraint ..."). The user reads what uses the row, in Russian; the server's text stays
// available beside it.
#include <QString>

class DbError;

// The constraint named in a foreign key violation, or "" when the error is not one.
QString ForeignKeyConstraintOf(const DbError &e);
// "Удаление невозможно: подразделение указано в должностях работников." for a refused delete
// of a row still in use; "" for any other error.
QString RefusedDeleteText(const DbError &e);
