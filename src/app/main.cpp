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
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Every window is closed and every transaction ended by now; the engine has written the database
// file and closed it before it tidies its shared monitoring memory. Seen here: after some endings
// started by a signal that tidying never finishes (the process spins in the engine's detach).
// The files are safe at that point, so the program ends anyway after a generous wait instead of
// staying behind as a process the user cannot see.
void DisconnectWithin(std::unique_ptr<DMVirmena> dm, std::chrono::seconds limit, int exitCode)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, limit, [&] { return done; })) {
            std::fputs("Сервер базы данных не завершил отключение; программа закрыта без его ответа.\n", stderr);
            QuitProcess(exitCode);
        }
    });
    dm.reset();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    guard.join();
}

} // namespace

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
    DisconnectWithin(std::move(dm), std::chrono::seconds(5), rc);
    QuitProcess(rc);
}
