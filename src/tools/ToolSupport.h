#pragma once
// What the commands of virmena-db share: the console streams, credentials, database names,
// and usage errors (the parser itself is ToolArgs.h).
#include "db/Database.h"
#include "db/ServiceManager.h"
#include "tools/ToolArgs.h"
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <map>

QTextStream &ToolOut();
QTextStream &ToolErr();
// Prints one error line to standard error.
void ToolError(const QString &text);
// Flushes standard output and tells whether everything written to it arrived (a full disk or a
// closed pipe behind "> file" must not end with exit code 0).
bool ToolOutputComplete();

// The database password: VIRMENA_PASSWORD, else ISC_PASSWORD, else empty (the embedded engine
// needs none). Never taken from the command line, where other users of the machine could read it.
QString ToolPassword();
// VIRMENA_USER, else ISC_USER, else SYSDBA.
QString ToolUser();
ConnectionParams ToolConnection(const QString &databaseName);

// A database name as the program builds it (protocol prefix, server, path) taken apart again,
// for the services, which want the server and the file separately.
struct DatabaseLocation {
    int protocol = 0;   // 0 Local, 1 NamedPipe, 2 SPX, 3 TCP
    QString server;     // empty when local
    QString path;       // the file as the server sees it
};
DatabaseLocation SplitDatabaseName(const QString &name);
ServiceParams ToolServiceParams(const DatabaseLocation &where);

// Prints the usage error of a command and returns ToolUsage.
int ToolUsageError(const char *command, const QString &problem);
