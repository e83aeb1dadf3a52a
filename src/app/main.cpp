// Вирмена: start-up of the program.
#include "app/DMVirmena.h"
#include "app/MainVirmena.h"
#include "app/HelpViewer.h"
#include "app/StartUp.h"
#include "directories/DirectoryCommands.h"
#include "directories/FormCorporate.h"
#include "personnel/PersonnelCommands.h"
#include "staff/BrowseStaff.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "ui/ErrorHandler.h"
#include <memory>

int main(int argc, char **argv)
{
    VirmenaApplication app(argc, argv);
    PrepareApplication(app);

    // Each subsystem names the windows its commands open.
    RegisterShellCommands();
    RegisterFormCorporate();
    RegisterDirectoryCommands();
    RegisterPersonnelCommands();
    RegisterBrowseStaff();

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
