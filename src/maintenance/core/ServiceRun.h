#pragma once
// Backup and restore as the service windows run them, without the windows: which server the
// service goes to, when a run may start, and the run itself on a thread of its own, so that the
// window keeps repainting and shows each report line as it arrives.
#include "db/ServiceManager.h"
#include <QString>
#include <functional>

// The texts of the service windows' fields.
struct ServiceFields {
    QString serverName;    // "Имя сервера", also while the box is hidden
    int protocol = 0;      // "Протокол": 0 Local, 1 NamedPipe, 2 SPX, 3 TCP
    QString databaseFile;  // "Файл базы"
    QString backupFile;    // "Файл копии"
    QString userName;
    QString password;
};

// The server is chosen by the text of the server name, not by the server choice: a name left in
// the hidden box still sends the service to that server. No name: the local machine.
ServiceParams ServiceParamsOf(const ServiceFields &f);

// The database file, the backup file and the user, trimmed, are not empty; so is the password
// when a server is named. The local machine's embedded engine needs no password, and the
// settings file of a single workstation names none.
bool ServiceFieldsComplete(const ServiceFields &f);

// The user shown in the windows: the settings file's, else the session's.
QString ServiceUserName(const QString &settingsUser, const QString &sessionUser);

// True when the restore target is the database the session is attached to: its name is the
// text of "Файл базы" letter for letter, or the name that text gets on the chosen server.
bool IsSessionDatabase(const QString &sessionDatabaseName, const ServiceFields &f);

// Runs `work` on a thread of its own and returns when it has ended, rethrowing its failure. The
// lines `work` reports reach `onLine` on the calling thread, in order, while that thread goes
// on handling its events (painting, timers). Everything `onLine` received before the failure
// has been delivered when this returns or throws.
void RunServiceOffThread(const std::function<void(const ServiceManager::LineHandler &)> &work,
                         const ServiceManager::LineHandler &onLine);
