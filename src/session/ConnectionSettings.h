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

// "Подключить" of the connection dialog, without the dialog: trims the server name (when the
// server is remote), writes PATHDB (a local server stores no server name and protocol 0) and
// returns the full database name. A remote server with a blank name gives no prefix.
QString ConfirmConnectionChoice(SettingsFile &ini, ConnectionChoice &choice);
