#include "tools/ToolSupport.h"
#include "tools/ToolCommands.h"
#include "platform/TerminalPassword.h"
#include "session/EntryPassword.h"
#include <QFileDevice>
#include <cstdio>

QTextStream &ToolOut()
{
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
    ToolOut().flush();
    ToolErr() << text << '\n';
    ToolErr().flush();
}

bool ToolOutputComplete()
{
    ToolOut().flush();
    // the stream's file keeps the error of a failed flush even where the C library's is cleared
    const auto *file = qobject_cast<const QFileDevice *>(ToolOut().device());
    const bool streamOk = ToolOut().status() == QTextStream::Ok && (!file || file->error() == QFileDevice::NoError);
    const bool fileOk = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return streamOk && fileOk;
}

QString ToolPassword()
{
    for (const char *name : {"VIRMENA_PASSWORD", "ISC_PASSWORD"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return QString();
}

QString ToolUser()
{
    for (const char *name : {"VIRMENA_USER", "ISC_USER"}) {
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
    for (const ToolCommand &c : ToolCommandTable())
        if (QLatin1String(c.name) == QLatin1String(command)) {
            ToolError(QStringLiteral("virmena-db %1: %2\nИспользование: virmena-db %1 %3")
                          .arg(QLatin1String(command), problem, QString::fromUtf8(c.usage)));
            return ToolUsage;
        }
    ToolError(problem);
    return ToolUsage;
}

int CheckEntryPassword(Database &db, int organisationKey)
{
    QString stored, name;
    {
        Transaction tr(db, Transaction::Kind::Read);
        Statement st(tr, QStringLiteral("SELECT DEP_PASSWORD, DEP_DEF FROM DEPARTMENT "
                                        "WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
        st.Open();
        if (st.Fetch()) {
            stored = st.Get(0).isNull() ? QString() : st.Get(0).toString();
            name = st.Get(1).toString();
        }
        st.Close();
        tr.Commit();
    }
    if (stored.isEmpty()) return ToolOk;

    std::optional<QString> entered;
    if (qEnvironmentVariableIsSet("VIRMENA_ENTRY_PASSWORD")) entered = qEnvironmentVariable("VIRMENA_ENTRY_PASSWORD");
    else entered = ReadPasswordWithoutEcho(QStringLiteral("Пароль на вход в организацию \"%1\": ").arg(name));
    if (!entered) {
        ToolError(QStringLiteral("Организация \"%1\" защищена паролем на вход. Задайте его в переменной окружения "
                                 "VIRMENA_ENTRY_PASSWORD или введите с терминала.").arg(name));
        return ToolUsage;
    }
    try {
        if (!VerifyEntryPassword(*entered, stored)) {
            ToolError(QStringLiteral("Пароль на вход в организацию \"%1\" неверный.").arg(name));
            return ToolFailed;
        }
    } catch (const Base64Error &e) {
        ToolError(QStringLiteral("Пароль организации \"%1\" в базе повреждён: %2").arg(name, QString::fromUtf8(e.what())));
        return ToolFailed;
    }
    try {
        UpgradeEntryPassword(db, organisationKey, *entered, stored);
    } catch (const std::exception &) {
        // a read-only database keeps the earlier form until a login that can write
    }
    return ToolOk;
}
