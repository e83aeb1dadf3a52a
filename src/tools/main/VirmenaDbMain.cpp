// virmena-db: creates, fills, backs up, restores and updates Вирмена databases from the console.
#include "db/Database.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QGuiApplication>
#include <clocale>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    int rc = ToolFailed;
    {
        // Reports lay out text with fonts and write PDF: that needs a GUI application, without a screen.
        const bool gui = argc > 1 && std::strcmp(argv[1], "report") == 0;
        if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
        std::setlocale(LC_NUMERIC, "C");
        rc = RunTool(app->arguments().mid(1));
        ToolOut().flush();
        ToolErr().flush();
    }
    // Every attachment and service is closed by now; stop the engine and leave.
    QuitProcess(rc);
}
