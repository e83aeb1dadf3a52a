#pragma once
#include <QStringList>

// virmena-db pay DB --org KEY --date YYYY-MM-DD [--vacancies]
// The pay of every assignment current on the date (and of every vacant share of a staff
// position) as CSV on standard output; `args` are the words after "pay".
int RunPayCommand(const QStringList &args);
