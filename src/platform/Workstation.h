#pragma once
// Who works here, as the operating system tells it: what the change journal records of a write.
#include <QString>

QString WorkstationHostName();
// The login name of the operating-system user running the program.
QString OperatingSystemUserName();
