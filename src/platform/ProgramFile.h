#pragma once
#include <QString>

// Full path of the running program file; empty when the platform cannot tell.
QString ProgramFilePath();
// Folder of the program file (templates and the help file live beside it).
QString ProgramFolder();
