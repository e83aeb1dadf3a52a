// virmena-db: creates, fills, backs up, restores and updates Вирмена databases from the console.
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    int rc = ToolFailed;
    {
        QCoreApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        rc = RunTool(app.arguments().mid(1));
        ToolOut().flush();
        ToolErr().flush();
    }
    std::fflush(nullptr);
    // Every attachment and service is closed by now. The embedded engine may still be ending the
    // thread of a finished backup or restore, and the client library's exit handlers would unload
    // the engine under it (a crash on the way out); leave without running them.
    std::_Exit(rc);
}
