#pragma once
// "virmena-db report": any print of the program built without a window, through the same
// builders, templates and sheet writers as the windows.
//   virmena-db report --list
//   virmena-db report NAME DB [--org KEY] [--date DD.MM.YYYY | YYYY-MM-DD] [--form 0..4] [--emps-id ID]
//                    [--variant normal|short|full] [--from DATE --to DATE] [--year YYYY] [--percent P] [--dep DEP_ID]
//                    (--pdf FILE | --xlsx FILE)
// --form is the tarification list's form, --emps-id the assignment of the employee card,
// --variant the staff schedule's variant, --from and --to the period of "next-group", --dep the
// department of "emp-by-post" (and of "fund"); --year
// (2000..2100, required), --percent (default 10) and --dep (a department with its branch; the
// whole organisation without it) are those of the payroll fund "fund".
// DB is a database file or "host:path"; user and password come from VIRMENA_USER and
// VIRMENA_PASSWORD (else ISC_USER, ISC_PASSWORD) as for every command of the tool, never from
// the command line, where other users could read them. Without --org: the organisation with the
// lowest key. A template the engine cannot fully use (an unknown element or attribute, a data set
// or field the report lacks) is an error naming its line; SIGTERM or SIGINT once the database is
// read stops the work and leaves no file (exit 1).
#include <QStringList>

// `args` are the arguments after "report". Returns the process exit code: 0 done, 1 failed,
// 2 wrong usage. Needs a QGuiApplication, or no application object yet (it makes one then).
int RunReportCommand(const QStringList &args);
