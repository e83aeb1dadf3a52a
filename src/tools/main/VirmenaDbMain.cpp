// virmena-db: creates, fills, backs up, restores and updates Вирмена databases from the console.
#include "db/Database.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QGuiApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    int rc = ToolFailed;
    {
        // Reports lay out text with real fonts: a GUI application object, without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        rc = RunTool(app.arguments().mid(1));
        ToolOut().flush();
        ToolErr().flush();
    }
    // Every attachment and service is closed by now; stop the engine and leave.
    QuitProcess(rc);
}
