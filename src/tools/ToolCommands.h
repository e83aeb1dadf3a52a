#pragma once
// virmena-db: the console tool. Each command is a function taking the arguments after its name
// and returning the process exit code; it prints to standard output and errors to standard error.
// Commands are listed in one table (ToolCommands.cpp): a new command is a function in its own
// .cpp file plus one line there.
#include <QString>
#include <QStringList>
#include <vector>

using ToolCommandFunction = int (*)(const QStringList &args);

struct ToolCommand {
    const char *name;
    const char *usage;    // arguments after the name
    const char *summary;  // one line of help
    ToolCommandFunction run;
    const char *details = nullptr;  // more for "virmena-db NAME --help"
};

// Exit codes shared by all commands: every wrong use of the arguments is ToolUsage.
enum ToolExit { ToolOk = 0, ToolFailed = 1, ToolUsage = 2 };

const std::vector<ToolCommand> &ToolCommandTable();

// Dispatches argv[1..]: the command name, then its arguments; "--help" (or none) prints the help.
int RunTool(const QStringList &args);

int RunCreateCommand(const QStringList &args);   // create DB [--org NAME]
int RunDemoCommand(const QStringList &args);     // demo DB [--size demo|large]
int RunBackupCommand(const QStringList &args);   // backup DB FILE [--replace]
int RunRestoreCommand(const QStringList &args);  // restore FILE DB [--replace]
int RunScriptCommand(const QStringList &args);   // script DB FILE
int RunImportAllowancesCommand(const QStringList &args);  // import-allowances DB
int RunExportEmployeesCommand(const QStringList &args);   // export-employees DB --org K [--date D] FILE [--replace]
int RunImportEmployeesCommand(const QStringList &args);   // import-employees DB --org K FILE [options]
