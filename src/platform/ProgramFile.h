#pragma once
#include <QString>

// Full path of the running program file; empty when the platform cannot tell.
QString ProgramFilePath();
// Folder of the program file (templates and the help file live beside it).
QString ProgramFolder();
// A file or folder of the program's data (report templates, the help file): beside the program file
// first (a build tree, a program unpacked into one folder, Windows), then the installed data
// folder <prefix>/share/virmena/<name> for a program in <prefix>/bin. When neither exists,
// the place beside the program, so a message names where it was looked for.
QString ProgramDataPath(const QString &name);
