#pragma once
// Backup and restore through the server's services interface. The verbose report is handed
// over line by line; the program never reads or writes the backup file itself.
#include "db/DbError.h"
#include <QString>
#include <functional>

struct ServiceParams {
    QString server;      // empty: the local machine; else the host name
    int protocol = 0;    // 0 Local, 1 NamedPipe, 2 SPX, 3 TCP (the prefix rules of database names)
    QString userName = "SYSDBA";
    QString password;
};

class ServiceManager {
public:
    using LineHandler = std::function<void(const QString &line)>;
    explicit ServiceManager(const ServiceParams &params);
    ~ServiceManager();
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    // "service_mgr" locally, "host:service_mgr" (etc. by protocol) for a server.
    QString ServiceName() const;

    // Both throw DbError with the server's text when attaching, starting or querying fails;
    // the service handle is released on every path, so the next call starts afresh.
    void Backup(const QString &databaseFile, const QString &backupFile, const LineHandler &onLine);
    // Always creates; `replace` allows overwriting an existing database file.
    void Restore(const QString &backupFile, const QString &databaseFile, bool replace, const LineHandler &onLine);

private:
    ServiceParams m_params;
};
