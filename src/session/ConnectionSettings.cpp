/*
 * Reads and writes the connection choice kept in the PATHDB section of the settings file, and
 * turns it into the full database name through BuildDatabaseName. ReadConnectionParams builds the
 * name the next start connects with. ConfirmConnectionChoice stores what the connection dialog
 * chose and builds the same name from it.
 */
#include "session/ConnectionSettings.h"
#include "platform/SettingsFile.h"

namespace {
const QString Section = QStringLiteral("PATHDB");
}

ConnectionChoice ReadConnectionChoice(const SettingsFile &ini)
{
    ConnectionChoice c;
    // Missing integer keys read as 0, which means a local server and protocol 0.
    c.server = ini.ReadInteger(Section, QStringLiteral("CBServer"), 0);
    c.serverName = ini.ReadString(Section, QStringLiteral("CBServerName"));
    c.protocol = ini.ReadInteger(Section, QStringLiteral("CBProtocol"), 0);
    c.databaseName = ini.ReadString(Section, QStringLiteral("DatabaseName"));
    return c;
}

ConnectionParams ReadConnectionParams(const SettingsFile &ini)
{
    ConnectionChoice c = ReadConnectionChoice(ini);
    ConnectionParams p;
    // A remote server without a name gives no prefix, as in the connection dialog: the name
    // the dialog connected with is the name the next start connects with.
    const QString server = c.serverName.trimmed();
    // With no database path the name stays empty, and the session reports that there is no
    // database to connect to. The stored protocol is used as is, since a local choice is always
    // written with protocol 0.
    p.databaseName = c.databaseName.isEmpty() ? QString() : BuildDatabaseName(server.isEmpty() ? 0 : c.protocol, server, c.databaseName);
    p.userName = ini.ReadString(Section, QStringLiteral("UserName"), QStringLiteral("SYSDBA"));
    p.password = ini.ReadString(Section, QStringLiteral("Password"));
    return p;
}

// `choice` is changed in place, so the caller gets back the trimmed server name.
QString ConfirmConnectionChoice(SettingsFile &ini, ConnectionChoice &choice)
{
    const bool remote = choice.server == 1;
    int prefixProtocol = 0;
    if (remote) {
        choice.serverName = choice.serverName.trimmed();
        // A remote server with a blank name keeps protocol 0 for the prefix, but the protocol
        // chosen is still stored.
        if (!choice.serverName.isEmpty()) prefixProtocol = choice.protocol;
    }
    ini.WriteInteger(Section, QStringLiteral("CBServer"), choice.server);
    ini.WriteString(Section, QStringLiteral("CBServerName"), remote ? choice.serverName : QString());
    ini.WriteInteger(Section, QStringLiteral("CBProtocol"), remote ? choice.protocol : 0);
    ini.WriteString(Section, QStringLiteral("DatabaseName"), choice.databaseName);
    // For a local server the name passed here is untrimmed, but with protocol 0 it yields no
    // prefix.
    return BuildDatabaseName(prefixProtocol, choice.serverName, choice.databaseName);
}
