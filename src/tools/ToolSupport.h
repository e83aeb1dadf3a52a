#pragma once
// What the commands of virmena-db share: the console streams, credentials, database names,
// and argument parsing.
#include "db/Database.h"
#include "db/ServiceManager.h"
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <map>

QTextStream &ToolOut();
QTextStream &ToolErr();
// Prints one error line to standard error.
void ToolError(const QString &text);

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

// Arguments of one command: positional values and "--name value" / "--flag" options.
struct ToolArgs {
    QStringList positional;
    QStringList flags;                 // options without a value that were given
    std::map<QString, QString> values; // options with a value
    QString error;                     // not empty when the arguments do not fit
};
// `valueOptions` take the next argument as their value; `flagOptions` take none.
ToolArgs ParseToolArgs(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
                       int positionalCount);
// Prints the usage error of a command and returns ToolUsage.
int ToolUsageError(const char *command, const QString &problem);
