#include "app/StartUp.h"
#include "session/DMVirmena.h"
#include "app/Emblem.h"
#include "app/HelpViewer.h"
#include "app/NewConnect.h"
#include "db/DatabaseInUse.h"
#include "platform/DecimalPoint.h"
#include "db/EngineSignals.h"
#include "platform/TerminationRequest.h"
#include "ui/ErrorHandler.h"
#include "ui/Language.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QThread>
#include <QTimer>

void PrepareApplication(VirmenaApplication &app)
{
    SetProcessDecimalPoint();
    QCoreApplication::setApplicationName(ApplicationTitle());
    QGuiApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("virmena"));  // the installed desktop entry
    HelpViewer::Instance().SetApplicationHelpFile(QStringLiteral("help/index.htm"));
    HelpViewer::Instance().InstallHelpKey(&app);

    LoadQtRussianTexts(app);
    InstallDateLocale(app);

    // The windows name the faces of the platform they were drawn for; elsewhere the metric
    // twins of those faces stand in.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

bool StartDataModule(DMVirmena &dm, QWidget *dialogParent)
{
    QString error;
    const DMVirmena::StartResult result = dm.ConnectFromSettings(&error);
    if (result == DMVirmena::StartResult::Connected) return true;
    // A database another program holds alone: the path is right, say which program to close.
    const QString inUse = DatabaseInUseMessage(error);
    ShowMessage(dialogParent, result == DMVirmena::StartResult::NoDatabase
                                  ? QStringLiteral("База не найдена. Укажите путь доступа к базе!")
                                  : !inUse.isEmpty() ? inUse
                                  : QStringLiteral("Не удалось подключиться к базе. Укажите верный путь доступа к базе!"));
    NewConnect dialog(dm, dialogParent);
    dialog.exec();
    // A confirmation whose connection failed, followed by a cancel, leaves no database:
    // going on would only meet that error in every window, so the program stops as well.
    return dialog.SelectionMade() && dm.IsConnected();
}

namespace {

// Closes the dialogs from the top down (each as its close box would), then the main window.
void EndAsOnClosing(QPointer<QWidget> mainWindow)
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
        else modal->close();
        // the dialog's own loop ends first; then the next one
        QTimer::singleShot(20, qApp, [mainWindow] { EndAsOnClosing(mainWindow); });
        return;
    }
    if (mainWindow && mainWindow->isVisible()) mainWindow->close();
    else if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::quit();
    // Still starting (connecting, before the login window's loop): quit() would be lost; asked
    // again shortly, it meets the login window or the main window.
    else QTimer::singleShot(50, qApp, [mainWindow] { EndAsOnClosing(mainWindow); });
}

} // namespace

void EndOnTerminationRequest(QWidget *mainWindow)
{
    QPointer<QWidget> window(mainWindow);
    CatchTerminationRequests(qApp, [window] { EndAsOnClosing(window); });
    // the client library, once loaded, catches the signals first: it hands them on
    RouteEngineSignalsTo(&RaiseTerminationRequest);
}
