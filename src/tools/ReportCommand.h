#pragma once
// "virmena-db report": any print of the program built without a window, through the same
// builders, templates and sheet writers as the windows.
//   virmena-db report --list
//   virmena-db report NAME DB [--org KEY] [--date DD.MM.YYYY | YYYY-MM-DD] [--form 0..4] [--emps-id ID]
//                    (--pdf FILE | --xlsx FILE)
// --form is the tarification list's form, --emps-id the assignment of the employee card.
// DB is a database file or "host:path"; user and password come from VIRMENA_USER and
// VIRMENA_PASSWORD (else ISC_USER, ISC_PASSWORD) as for every command of the tool, never from
// the command line, where other users could read them. Without --org: the organisation with the
// lowest key.
#include <QStringList>

// `args` are the arguments after "report". Returns the process exit code: 0 done, 1 failed,
// 2 wrong usage. Needs a QGuiApplication, or no application object yet (it makes one then).
int RunReportCommand(const QStringList &args);
