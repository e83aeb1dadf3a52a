/*
 * Shared helpers for the console commands: lazily made streams over stdout and stderr, error and
 * usage reporting, the credentials taken from the environment, and the splitting of a database
 * name into protocol, server and path. ToolError and ToolOutputComplete both flush the output
 * stream first, so text reaches the console in the order it was written. ToolConnection and
 * ToolServiceParams read the same user and password helpers, so a command's attachment and its
 * service calls use one identity. ToolUsageError reads the command table to add the command's
 * usage line to its message.
 */
#include "tools/ToolSupport.h"
#include "tools/ToolCommands.h"
#include <QFileDevice>
#include <cstdio>

QTextStream &ToolOut()
{
    // One stream per process, made on first use and kept until exit, so every command writes
    // through the same buffer.
    static QTextStream out(stdout);
    return out;
}

QTextStream &ToolErr()
{
    static QTextStream err(stderr);
    return err;
}

void ToolError(const QString &text)
{
    // Pending normal output goes first, so an error shows after the lines printed before it when
    // both streams reach one terminal.
    ToolOut().flush();
    ToolErr() << text << '\n';
    ToolErr().flush();
}

bool ToolOutputComplete()
{
    // The flush must come before the checks below, or a write that fails only when flushed would
    // go unnoticed.
    ToolOut().flush();
    // the stream's file keeps the error of a failed flush even where the C library's is cleared
    const auto *file = qobject_cast<const QFileDevice *>(ToolOut().device());
    // A stream with no file behind it is judged by its status alone.
    const bool streamOk = ToolOut().status() == QTextStream::Ok && (!file || file->error() == QFileDevice::NoError);
    const bool fileOk = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return streamOk && fileOk;
}

QString ToolPassword()
{
    // The first variable that is set and not empty wins; the password is not trimmed, since spaces
    // may belong to it.
    for (const char *name : {"VIRMENA_PASSWORD", "ISC_PASSWORD"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return QString();
}

QString ToolUser()
{
    for (const char *name : {"VIRMENA_USER", "ISC_USER"}) {
        // Unlike the password, the user name is trimmed, so a value of only spaces falls through
        // to the next variable.
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) return value;
    }
    return QStringLiteral("SYSDBA");
}

ConnectionParams ToolConnection(const QString &databaseName)
{
    ConnectionParams p;
    p.databaseName = databaseName;
    p.userName = ToolUser();
    p.password = ToolPassword();
    return p;
}

DatabaseLocation SplitDatabaseName(const QString &name)
{
    DatabaseLocation where;
    where.path = name;
    // Named pipe form, a backslash pair then server then backslash; for example "\\srv\d\x.fdb"
    // gives protocol 1, server "srv", path "d\x.fdb". A name with nothing between the leading pair
    // and the next backslash stays local with its full text as the path.
    if (name.startsWith(QLatin1String("\\\\"))) {
        const int slash = name.indexOf('\\', 2);
        if (slash > 2) {
            where.protocol = 1;
            where.server = name.mid(2, slash - 2);
            where.path = name.mid(slash + 1);
        }
        return where;
    }
    const int at = name.indexOf('@');
    const int colon = name.indexOf(':');
    // A server name is not empty, has no backslash, and does not start with a slash or a dot, so
    // relative and rooted paths are never read as servers.
    auto plainServer = [](const QString &s) {
        return !s.isEmpty() && !s.contains('\\') && !s.startsWith('/') && !s.startsWith('.');
    };
    // SPX: SRV@path, the "@" before any colon or folder separator.
    if (at > 0 && (colon < 0 || at < colon) && plainServer(name.left(at)) && !name.left(at).contains('/')) {
        where.protocol = 2;
        where.server = name.left(at);
        where.path = name.mid(at + 1);
        return where;
    }
    // TCP: SRV:path; a single letter before the colon is a drive ("D:\DATA").
    if (colon >= 2 && plainServer(name.left(colon))) {
        where.protocol = 3;
        where.server = name.left(colon);
        where.path = name.mid(colon + 1);
    }
    return where;
}

ServiceParams ToolServiceParams(const DatabaseLocation &where)
{
    ServiceParams p;
    p.server = where.server;
    p.protocol = where.protocol;
    p.userName = ToolUser();
    p.password = ToolPassword();
    return p;
}

int ToolUsageError(const char *command, const QString &problem)
{
    // The command is looked up by name in the table so the message can end with its usage line.
    for (const ToolCommand &c : ToolCommandTable())
        if (QLatin1String(c.name) == QLatin1String(command)) {
            ToolError(QStringLiteral("virmena-db %1: %2\nИспользование: virmena-db %1 %3")
                          .arg(QLatin1String(command), problem, QString::fromUtf8(c.usage)));
            return ToolUsage;
        }
    // An unknown command name still yields the usage exit code, with the bare problem text.
    ToolError(problem);
    return ToolUsage;
}
