/*
 * Turns the backup and restore windows' field texts into service parameters, decides when those
 * fields allow a run, chooses the user name, and checks whether the files match the open session's
 * database. RunServiceOffThread runs the service work on a thread of its own. A local event loop
 * keeps the caller's thread handling events, hands each report line over on that thread, and
 * rethrows the work's failure once the thread has ended.
 */
#include "maintenance/core/ServiceRun.h"
#include "db/Database.h"
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <exception>

ServiceParams ServiceParamsOf(const ServiceFields &f)
{
    ServiceParams p;
    p.server = f.serverName.trimmed();
    // With no server named the protocol is forced to 0, whatever the field holds.
    p.protocol = p.server.isEmpty() ? 0 : f.protocol;
    p.userName = f.userName.trimmed();
    p.password = f.password;
    return p;
}

bool ServiceFieldsComplete(const ServiceFields &f)
{
    if (f.databaseFile.trimmed().isEmpty() || f.backupFile.trimmed().isEmpty() || f.userName.trimmed().isEmpty())
        return false;
    // A password is required only when a server is named. For example, an empty server with an
    // empty password counts as complete.
    return f.serverName.trimmed().isEmpty() || !f.password.trimmed().isEmpty();
}

QString ServiceUserName(const QString &settingsUser, const QString &sessionUser)
{
    if (!settingsUser.trimmed().isEmpty()) return settingsUser;
    // The settings' user wins, then the session's user, then SYSDBA.
    return sessionUser.trimmed().isEmpty() ? QStringLiteral("SYSDBA") : sessionUser;
}

bool IsSessionDatabase(const QString &sessionDatabaseName, const ServiceFields &f)
{
    if (sessionDatabaseName.isEmpty()) return false;
    if (sessionDatabaseName == f.databaseFile) return true;
    const ServiceParams p = ServiceParamsOf(f);
    return !p.server.isEmpty()
           && sessionDatabaseName == BuildDatabaseName(p.protocol == 0 ? 3 : p.protocol, p.server, f.databaseFile);
}

void RunServiceOffThread(const std::function<void(const ServiceManager::LineHandler &)> &work,
                         const ServiceManager::LineHandler &onLine)
{
    // Lines are posted to a receiver living on this thread; the thread's end is posted after
    // the last of them, so the loop below ends only once every line has been handed over.
    QObject receiver;
    QEventLoop loop;
    std::exception_ptr failure;
    // The lambdas capture locals by reference. This holds only because thread->wait() runs before
    // this function returns.
    QThread *thread = QThread::create([&] {
        try {
            work([&receiver, &onLine](const QString &line) {
                QMetaObject::invokeMethod(&receiver, [&onLine, line] { if (onLine) onLine(line); }, Qt::QueuedConnection);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QObject::connect(thread, &QThread::finished, &receiver, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    // wait() has already made sure the thread is finished, so deleting it here is the last use of
    // it.
    delete thread;
    if (failure) std::rethrow_exception(failure);
}
