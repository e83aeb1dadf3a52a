/*
 * Builds the main window's menus and toolbar from one static command table. Each entry gives a
 * name, caption, opened window, kind (Single, Modal or Action), two flags and a routing. Items are
 * enabled only for commands registered in CommandTable, except three handled here directly. The
 * first showing schedules RunShowHandler, which opens the organisation list, runs the login and
 * loads the session's settings. RunCommand dispatches clicks by kind. Closing first closes the
 * other windows, then ends the application unless a terminate hook is set.
 */
#include "app/MainVirmena.h"
#include "app/AboutProgram.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "app/FormPasswordWage.h"
#include "app/FormSetupFont.h"
#include "app/HelpViewer.h"
#include "app/NewConnect.h"
#include "app/WinSelectDep.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include "ui/ShadowLabel.h"
#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace {
using K = MainVirmena::Kind;
// A short alias keeps the table rows readable.
constexpr SingleRouting Plain = SingleRouting::Plain;
}

const std::vector<MainVirmena::MenuCommand> &MainVirmena::Commands()
{
    // Menu order comes from BuildMenu, not from this list; FindCommand returns the first entry of
    // a name, and for Single commands the opened name is the registry key.
    static const std::vector<MenuCommand> commands{
        {"NDepartment", "Подразделения", "BrowseDepartment", K::Single, true, false, SingleRouting::AlsoEditor},
        {"NDep", "(Подразделения)", "BrowseDep", K::Single, true, true, Plain},
        {"NPKG", "Профессиональные квалификационные группы", "BrowsePKG", K::Single, true, false, Plain},
        {"NQualificLevel", "Квалификационные уровни", "BrowseQualificLevel", K::Single, true, false, Plain},
        {"NQualificCat", "Квалификационные категории", "BrowseQualificCat", K::Single, true, false, Plain},
        {"NGrade", "Разряды по ЕТКС", "BrowseETKS", K::Single, true, true, Plain},
        {"NCategory", "Категории", "BrowseCategory", K::Single, true, true, Plain},
        {"NProfession", "Профессии", "BrowseProfession", K::Single, true, false, SingleRouting::AlsoEditor},
        {"NTypeStagey", "Типы стажей/Стажевые группы", "BrowseTypeStage", K::Single, true, false, Plain},
        {"NStage", "Стажевые группы", "BrowseStage", K::Single, true, true, Plain},
        {"NGradeKoeff", "Коэффициента и суммы доплат по разрядам ЕТС", "BrowseGradeCoeff", K::Single, true, true, Plain},
        {"NStimulate", "Виды выплат стимулирующего и компенсационного характера", "BrowseStimulate", K::Single, true, false, Plain},
        {"NComission", "Тарификационная комиссия", "BrowseCommission", K::Single, true, false, Plain},
        {"NCorporate", "Общие настройки", "FormCorporate", K::Single, true, false, Plain},
        {"NBrowseStaff", "Штатное расписание", "BrowseStaff", K::Single, true, false, Plain},
        {"NEmpList", "Картотека", "BrowseEmpList", K::Single, true, false, SingleRouting::EditorChain},
        {"ServisPathDB", "Путь доступа к базе", "NewConnect", K::Modal, false, false, Plain},
        {"NScript", "Обновление структур из скриптов", "", K::Action, false, false, Plain},
        {"NScriptFulFil", "Выполненные скрипты", "BrowseScriptFilFil", K::Single, false, false, Plain},
        {"NBackup", "Создание резервной копии", "FormBackup", K::Modal, false, false, Plain},
        {"NRestore", "Восстановление из резервной копии", "FormRestore", K::Modal, false, false, Plain},
        {"NIndexRate", "Индексация окладов", "BrowseIndexationRate", K::Single, false, false, Plain},
        {"NGroupStimulate", "Групповая обработка доплат", "BrowseGroupStimul", K::Single, true, false, Plain},
        {"NLoadStimulate", "Загрузка доплат из предыдущей версии", "FormLoadStimulate", K::Single, true, true, Plain},
        {"NLoadEmployees", "Загрузка сотрудников из файла", "FormLoadEmployees", K::Single, true, false, Plain},
        {"NSutupFont", "Настройка шрифтов", "FormSetupFont", K::Single, false, false, Plain},
        {"NPasswordWage", "Смена пароля на вход в программу", "FormPasswordWage", K::Modal, false, false, Plain},
        {"NAbout", "О программе", "AboutProgram", K::Modal, false, false, Plain},
        {"NHelp", "Помощь", "", K::Action, false, false, Plain},
        {"NClose", "Выход", "", K::Action, false, false, Plain},
    };
    return commands;
}

// A linear search over the table; an unknown name gives nullptr.
const MainVirmena::MenuCommand *MainVirmena::FindCommand(const QString &name)
{
    for (const MenuCommand &c : Commands())
        if (c.name == name) return &c;
    return nullptr;
}

MainVirmena::MainVirmena(const QString &settingsFileName)
    : m_settingsFileName(settingsFileName.isEmpty() ? SettingsFilePath(ProgramFilePath()) : settingsFileName)
{
    DMVirmena::EnsureDecimalPoint();
    setObjectName(QStringLiteral("MainVirmena"));
    setWindowTitle(QStringLiteral("Вирмена"));
    // There is no maximise button; together with the height limit below, the window stays a strip.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    SetHelpContext(this, 1001);
    // Registration comes before BuildMenu, whose RefreshCommandStates enables only registered
    // names, so the three shell forms start enabled.
    RegisterShellCommands();

    BuildMenu();
    // BuildToolBar copies actions that BuildMenu stored in m_actions, so it must run second.
    BuildToolBar();

    m_header = new ShadowLabel(QString(), this);
    m_header->setObjectName(QStringLiteral("L_NamePrg"));
    QFont hf(QStringLiteral("Arial"));
    hf.setPixelSize(29);
    hf.setItalic(true);
    hf.setWeight(QFont::ExtraBold);
    m_header->setFont(hf);
    m_header->SetColors(QColor(0x80, 0x80, 0x80), Qt::black, Qt::white);
    m_header->setAutoFillBackground(true);
    QPalette pal = m_header->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_header->setPalette(pal);
    setCentralWidget(m_header);

    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(m_statusPanel, 1);
    statusBar()->setSizeGripEnabled(false);

    setMinimumSize(600, 140);
    setMaximumHeight(160);
    resize(760, 150);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center().x() - width() / 2, r.top() + r.height() / 4);  // first start; the placement moves it after
    }
    new PlacementStorage(this, m_settingsFileName, PlacementStorage::Geometry);
}

void MainVirmena::BuildMenu()
{
    auto addItem = [this](QWidget *menu, const QString &name) {
        // c is used unchecked, so every name passed here must be in Commands().
        const MenuCommand *c = FindCommand(name);
        auto *a = new QAction(c->caption, this);
        a->setObjectName(name);
        a->setToolTip(c->caption);
        if (c->hidden) a->setVisible(false);
        // The lambda captures the name by value, and RunCommand looks the command up again on each
        // click.
        connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
        // m_actions, keyed by command name, is what CommandAction and the toolbar read.
        m_actions[name] = a;
        menu->addAction(a);
        return a;
    };
    QMenuBar *bar = menuBar();
    QMenu *dirs = bar->addMenu(QStringLiteral("Справочники"));
    dirs->setObjectName(QStringLiteral("MenuDirectories"));
    for (const char *n : {"NDepartment", "NDep"}) addItem(dirs, n);
    dirs->addSeparator();
    for (const char *n : {"NPKG", "NQualificLevel", "NQualificCat", "NGrade"}) addItem(dirs, n);
    dirs->addSeparator();
    for (const char *n : {"NCategory", "NProfession", "NTypeStagey", "NStage", "NGradeKoeff"}) addItem(dirs, n);
    dirs->addSeparator();
    addItem(dirs, "NStimulate");
    dirs->addSeparator();
    for (const char *n : {"NComission", "NCorporate", "NBrowseStaff"}) addItem(dirs, n);

    // Added to the bar itself, this command is a top-level item with no drop-down.
    addItem(bar, "NEmpList");

    QMenu *service = bar->addMenu(QStringLiteral("Сервис"));
    service->setObjectName(QStringLiteral("MenuService"));
    addItem(service, "ServisPathDB");
    service->addSeparator();
    QMenu *works = service->addMenu(QStringLiteral("Сервисные работы с базой"));
    works->setObjectName(QStringLiteral("MenuDatabaseWorks"));
    for (const char *n : {"NScript", "NScriptFulFil"}) addItem(works, n);
    works->addSeparator();
    for (const char *n : {"NBackup", "NRestore"}) addItem(works, n);
    works->addSeparator();
    for (const char *n : {"NIndexRate", "NGroupStimulate"}) addItem(works, n);
    works->addSeparator();
    addItem(works, "NLoadStimulate");
    addItem(service, "NLoadEmployees");
    service->addSeparator();
    for (const char *n : {"NSutupFont", "NPasswordWage"}) addItem(service, n);

    for (const char *n : {"NAbout", "NHelp", "NClose"}) addItem(bar, n);

    // Images in the drop-down menus; the menu bar itself shows captions only.
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    m_actions["NBrowseStaff"]->setIcon(icon(QStyle::SP_FileDialogListView));
    m_actions["NProfession"]->setIcon(icon(QStyle::SP_DirIcon));
    m_actions["NPKG"]->setIcon(icon(QStyle::SP_FileDialogContentsView));
    m_actions["NDepartment"]->setIcon(icon(QStyle::SP_DirHomeIcon));
    m_actions["ServisPathDB"]->setIcon(icon(QStyle::SP_DriveHDIcon));
    // Runs once every action exists, so each one gets its enabled state.
    RefreshCommandStates();
}

void MainVirmena::BuildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Панель инструментов"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Buttons of their own (a menu-bar item with an image would lose its caption); each runs
    // the menu command of the same caption and follows its enabled state.
    const auto button = [this](const QString &name, QStyle::StandardPixmap image) {
        QAction *command = m_actions[name];
        auto *a = new QAction(style()->standardIcon(image), command->text(), m_toolBar);
        a->setObjectName(name);
        a->setToolTip(command->text());
        a->setEnabled(command->isEnabled());
        connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
        // QAction::changed also fires on enabled changes, so each toolbar copy follows later
        // RefreshCommandStates calls.
        connect(command, &QAction::changed, a, [a, command] { a->setEnabled(command->isEnabled()); });
        m_toolBar->addAction(a);
    };
    button(QStringLiteral("NEmpList"), QStyle::SP_FileDialogDetailedView);
    m_toolBar->addSeparator();
    button(QStringLiteral("NBrowseStaff"), QStyle::SP_FileDialogListView);
    m_toolBar->addSeparator();
    button(QStringLiteral("NProfession"), QStyle::SP_DirIcon);
    button(QStringLiteral("NPKG"), QStyle::SP_FileDialogContentsView);
}

QAction *MainVirmena::CommandAction(const QString &name) const
{
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

void MainVirmena::RefreshCommandStates()
{
    const CommandTable &table = CommandTable::Instance();
    for (const MenuCommand &c : Commands()) {
        QAction *a = CommandAction(c.name);
        if (!a) continue;
        // These three are handled inside RunCommand itself and are enabled whatever the table
        // holds.
        const bool builtIn = c.name == QLatin1String("ServisPathDB") || c.name == QLatin1String("NHelp")
                             || c.name == QLatin1String("NClose");
        a->setEnabled(builtIn || table.Has(c.name));
    }
}

void MainVirmena::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A restore from the task bar is not a new showing; the login runs once the window is up.
    if (event->spontaneous() || m_showHandlerPending) return;
    m_showHandlerPending = true;
    // The zero timeout defers the login until the event loop runs, after the window has appeared.
    QTimer::singleShot(0, this, [this] {
        m_showHandlerPending = false;
        RunShowHandler();
    });
}

void MainVirmena::closeEvent(QCloseEvent *event)
{
    // The main window is passed as an exception; if another window refuses to close, this one
    // stays open too.
    if (!CloseOtherWindows({this})) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // With a terminate hook set, ending the application is left to that hook.
    if (event->isAccepted() && !m_terminate) QCoreApplication::quit();
}

void MainVirmena::RequestTerminate()
{
    // The flag is set before the hook or quit runs, whichever applies.
    m_terminateRequested = true;
    if (m_terminate) m_terminate();
    else QCoreApplication::quit();
}

void MainVirmena::RunShowHandler()
{
    DMVirmena &dm = DMVirmena::Instance();
    RefreshCommandStates();
    // A failure here is reported by RunAction and ends the program.
    if (!RunAction(this, [&] { dm.DSetDep.Open(dm.ReadTransVirmena); })) {
        // without the organisation list there is nothing to log in to
        RequestTerminate();
        return;
    }
    {
        // The block destroys the login dialog before the settings are loaded.
        WinSelectDep login(dm, this);
        // A rejected login requests termination; the steps below run either way.
        if (login.exec() != QDialog::Accepted) RequestTerminate();
    }
    QFont statusFont(QStringLiteral("MS Sans Serif"), font().pointSize());
    statusFont.setBold(true);
    m_statusPanel->setFont(statusFont);
    m_statusPanel->setText(dm.ConnectedDatabaseName());
    // Taken before the title reads OrganisationName; an empty name leaves the title "Вирмена".
    dm.TakeCurrentOrganisation();
    setWindowTitle(dm.OrganisationName.isEmpty() ? QStringLiteral("Вирмена") : dm.OrganisationName);
    // The organisation list is needed only for the login; a later database switch reopens it by
    // running this handler again.
    dm.DSetDep.Close();
    // A failed tariff load is reported, and the fonts are still loaded after it.
    RunAction(this, [&] { dm.LoadTariffSettings(); });
    // The main window's font is passed as the base for the session's interface fonts.
    dm.LoadInterfaceFonts(font());
    m_header->SetText(QStringLiteral("В и р м е н а     V 4.17.2"));
}

void MainVirmena::RunCommand(const QString &name)
{
    const MenuCommand *c = FindCommand(name);
    if (!c) return;

    // These built-ins bypass CommandTable entirely.
    if (name == QLatin1String("ServisPathDB")) return ServisPathDBClick();
    if (name == QLatin1String("NHelp")) {
        HelpViewer::Instance().ShowContext(1001, this);
        return;
    }
    if (name == QLatin1String("NClose")) {
        close();
        return;
    }

    const CommandTable &table = CommandTable::Instance();
    if (c->kind == Kind::Action) {
        // An Action command with nothing registered is ignored without a message.
        if (const auto *action = table.FindAction(name)) RunAction(this, [&] { (*action)(this); });
        return;
    }
    const CommandTable::WindowFactory *factory = table.Window(name);
    if (!factory) return;
    if (c->kind == Kind::Single) {
        RunAction(this, [&] {
            // The factory is wrapped so the registry receives it together with the opened name and
            // the command's routing.
            WindowRegistry::Instance().ShowSingle(c->opens, [&] { return (*factory)(this); }, c->routing);
        });
        return;
    }
    // modal: a new instance each time, destroyed when closed
    RunAction(this, [&] {
        QWidget *w = (*factory)(this);
        if (!w) return;
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->exec();
        } else {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
        }
    });
}

void MainVirmena::ServisPathDBClick()
{
    DMVirmena &dm = DMVirmena::Instance();
    NewConnect dialog(dm, this);
    // The hook spares the main window and the connection dialog; refusing leaves the old database
    // in use.
    dialog.SetBeforeSwitch([this, &dialog] {
        // the windows of the old database go before it does
        if (CloseOtherWindows({this, &dialog})) return true;
        ShowMessage(&dialog, QStringLiteral("Закройте открытые окна программы перед сменой базы."));
        return false;
    });
    dialog.exec();
    // Only a selection that was made and connected reruns the login, for the new database.
    if (dialog.SelectionMade() && dialog.Connected()) RunShowHandler();
}

void RegisterShellCommands()
{
    CommandTable &t = CommandTable::Instance();
    // This factory ignores the owner, so the font window is parentless, while the other two forms
    // get the owner as parent.
    t.RegisterWindow(QStringLiteral("NSutupFont"), [](QWidget *) { return new FormSetupFont(DMVirmena::Instance()); });
    t.RegisterWindow(QStringLiteral("NPasswordWage"),
                     [](QWidget *owner) { return new FormPasswordWage(DMVirmena::Instance(), owner); });
    t.RegisterWindow(QStringLiteral("NAbout"), [](QWidget *owner) { return new AboutProgram(owner); });
}
