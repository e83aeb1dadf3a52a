#pragma once
// Where the database is: section PATHDB of the settings file.
#include "db/Database.h"
#include <QString>

class SettingsFile;

struct ConnectionChoice {
    int server = 0;         // CBServer: 0 local server, 1 remote server
    QString serverName;     // CBServerName
    int protocol = 0;       // CBProtocol: 0 Local, 1 NamedPipe, 2 SPX, 3 TCP
    QString databaseName;   // DatabaseName, the file path as the server sees it
};

ConnectionChoice ReadConnectionChoice(const SettingsFile &ini);

// The connection the data module makes at start: the name built from the protocol, the server
// and the path, with UserName (default "SYSDBA") and Password exactly as the file holds them.
ConnectionParams ReadConnectionParams(const SettingsFile &ini);

// The full database name of a choice; trims the server name (when the server is remote). A
// remote server with a blank name gives no prefix.
QString ConnectionChoiceName(ConnectionChoice &choice);
// Writes PATHDB (a local server stores no server name and protocol 0). The dialog writes it only
// once the database was reached, so a wrong path never becomes the next start's.
void WriteConnectionChoice(SettingsFile &ini, const ConnectionChoice &choice);
// Both: the name, and PATHDB written.
QString ConfirmConnectionChoice(SettingsFile &ini, ConnectionChoice &choice);
