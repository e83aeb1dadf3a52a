// Вирмена: start-up of the program.
#include "session/DMVirmena.h"
#include "app/BuildInfo.h"
#include "app/MainVirmena.h"
#include "app/HelpViewer.h"
#include "app/StartUp.h"
#include "bulk/BulkCommands.h"
#include "directories/DirectoryCommands.h"
#include "directories/FormCorporate.h"
#include "maintenance/MaintenanceCommands.h"
#include "personnel/PersonnelCommands.h"
#include "staff/BrowseStaff.h"
#include "platform/EmbeddedEngine.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "reports/preview/ReportPreview.h"
#include "ui/ErrorHandler.h"
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    // Answered without a display: for scripts, and for checking an installed program.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("virmena %s\n", ProgramVersion().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", QStringLiteral(
                "Использование: virmena [--version] [--help]\n"
                "Вирмена: тарификация работников бюджетного учреждения.\n"
                "База данных указывается в программе (\"Сервис\" / \"Путь доступа к базе\") и хранится\n"
                "в файле настроек ~/virmena.ini. Обслуживание базы из консоли: virmena-db --help\n").toUtf8().constData());
            return 0;
        }
    }
    // virmena-db may work on the same database while the program has it open
    PrepareEmbeddedEngine();
    VirmenaApplication app(argc, argv);
    PrepareApplication(app);

    // Each subsystem names the windows its commands open.
    RegisterShellCommands();
    RegisterFormCorporate();
    RegisterDirectoryCommands();
    RegisterPersonnelCommands();
    RegisterBrowseStaff();
    RegisterBulkCommands();
    RegisterMaintenanceCommands();
    // every preview keeps the zoom the user chose in the settings file
    ReportPreview::SetSettingsFile(SettingsFilePath(ProgramFilePath()));

    auto mainWindow = std::make_unique<MainVirmena>();
    auto dm = std::make_unique<DMVirmena>(SettingsFilePath(ProgramFilePath()));
    EndOnTerminationRequest(mainWindow.get());
    if (!StartDataModule(*dm)) {
        dm.reset();
        QuitProcess(0);
    }
    EndOnTerminationRequest(mainWindow.get());
    app.SetToolTipHideDelay(10000);

    mainWindow->show();
    const int rc = app.exec();

    HelpViewer::Instance().CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainWindow.reset();
    dm.reset();
    QuitProcess(rc);
}
