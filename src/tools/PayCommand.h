#pragma once
#include <QStringList>
#include <QTextStream>

// virmena-db pay DB --org KEY --date YYYY-MM-DD [--vacancies]
// Writes the pay of every assignment current on the date (and of every vacant share of a staff
// position) as CSV to standard output. `args` are the words after "pay". Returns the exit code;
// errors go to standard error in Russian.
int RunPayCommand(const QStringList &args);
int RunPayCommand(const QStringList &args, QTextStream &out, QTextStream &err);
