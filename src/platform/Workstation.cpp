/*
 * Gives the machine's host name and the login name of the current user; the user name comes from
 * the first non-empty of three environment variables.
 */
#include "platform/Workstation.h"
#include <QSysInfo>
#include <QtGlobal>

QString WorkstationHostName() { return QSysInfo::machineHostName(); }

QString OperatingSystemUserName()
{
    // USERNAME on Windows, USER (or LOGNAME) elsewhere
    for (const char *name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty()) return v;
    }
    // Empty when none of the variables is set.
    return QString();
}
