// virmena-db: creates, fills, backs up, restores and updates Вирмена databases from the console.
#include "db/Database.h"
#include "platform/EmbeddedEngine.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <clocale>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // the tool works on a database the program may have open at the same moment
    PrepareEmbeddedEngine();
    int rc = ToolFailed;
    {
        // Reports lay out text with real fonts and need a GUI application object (without a
        // display); every other command is plain console work.
        std::unique_ptr<QCoreApplication> app;
        if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        std::setlocale(LC_NUMERIC, "C");
        rc = RunTool(app->arguments().mid(1));
        if (!ToolOutputComplete()) {
            ToolErr() << QStringLiteral("Не удалось записать вывод: нет места на диске или вывод закрыт; результат неполон.\n");
            if (rc == ToolOk) rc = ToolFailed;
        }
        ToolErr().flush();
    }
    // Every attachment and service is closed by now; leave without the library's exit handlers.
    QuitProcess(rc);
}
