// virmena-db: creates, fills, backs up, restores and updates Вирмена databases from the console.
#include "tools/ToolCommands.h"
#include <QCoreApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RunTool(app.arguments().mid(1));
}
