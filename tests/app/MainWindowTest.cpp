/*
 * Tests the main window: the order of its menus and tool bar, enabling each command by whether
 * CommandTable has it registered, routing a repeated command to the window already open and to the
 * modeless editors in front of it, and the show handler that runs the login and takes the chosen
 * organisation into the session. CommandRoutingTest registers factories for four commands that
 * count their calls and name the widget after the command's target, which is how WindowRegistry
 * finds it. ShowHandlerTest sets termination to a no-op, so a cancelled login shows up in
 * TerminateRequested instead of ending the test run.
 */
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "app/NewConnect.h"
#include "app/OrganisationLogin.h"
#include "app/ShellTestDb.h"
#include "app/WinSelectDep.h"
#include "ui/ModelessEditor.h"
#include "ui/ShadowLabel.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRegistry.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
// The items of a menu as "name" or "-" for a separator, submenus as "[title]".
QStringList Layout(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions) {
        // Items and separators go into one list, so a test compares order and separators together;
        // commands appear by object name, submenus by their title in brackets.
        if (a->isSeparator()) out << "-";
        else if (a->menu()) out << "[" + a->text() + "]";
        else out << a->objectName();
    }
    return out;
}
QMenu *SubMenu(QWidget *owner, const QString &title)
{
    // Matches a submenu by its action's visible text; nullptr when none matches, which each caller
    // checks with ASSERT_TRUE before use.
    for (QAction *a : owner->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}
}

TEST(MainMenu, ItemsOrderSeparatorsAndHiddenItems)
{
    TestApp();
    TempDir dir;
    MainVirmena w(dir.File("virmena.ini"));
    QStringList top;
    for (QAction *a : w.menuBar()->actions()) top << a->text();
    EXPECT_EQ(top, (QStringList{"Справочники", "Картотека", "Сервис", "О программе", "Помощь", "Выход"}));

    QMenu *dirs = SubMenu(w.menuBar(), "Справочники");
    ASSERT_TRUE(dirs);
    EXPECT_EQ(Layout(dirs->actions()),
              (QStringList{"NDepartment", "NDep", "-", "NPKG", "NQualificLevel", "NQualificCat", "NGrade", "-", "NCategory",
                           "NProfession", "NTypeStagey", "NStage", "NGradeKoeff", "-", "NStimulate", "-", "NComission",
                           "NCorporate", "NBrowseStaff"}));
    QMenu *service = SubMenu(w.menuBar(), "Сервис");
    ASSERT_TRUE(service);
    EXPECT_EQ(Layout(service->actions()),
              (QStringList{"ServisPathDB", "-", "[Сервисные работы с базой]", "NLoadEmployees", "-", "NSutupFont", "NPasswordWage"}));
    QMenu *works = SubMenu(service, "Сервисные работы с базой");
    ASSERT_TRUE(works);
    EXPECT_EQ(Layout(works->actions()), (QStringList{"NScript", "NScriptFulFil", "-", "NBackup", "NRestore", "-",
                                                     "NIndexRate", "NGroupStimulate", "-", "NLoadStimulate"}));

    // captions, and the hidden items: present, never shown
    for (const MainVirmena::MenuCommand &c : MainVirmena::Commands()) {
        QAction *a = w.CommandAction(c.name);
        ASSERT_TRUE(a) << c.name.toStdString();
        EXPECT_EQ(a->text(), c.caption);
        // A hidden command still has its action, so CommandAction finds it, but the action is
        // never visible.
        EXPECT_EQ(a->isVisible(), !c.hidden) << c.name.toStdString();
    }
    const QStringList hidden{"NDep", "NGrade", "NCategory", "NStage", "NGradeKoeff", "NLoadStimulate"};
    for (const QString &n : hidden) EXPECT_TRUE(MainVirmena::FindCommand(n)->hidden) << n.toStdString();
    // The hidden NGradeKoeff keeps its full caption although no one sees it in the menu.
    EXPECT_EQ(w.CommandAction("NGradeKoeff")->text(), "Коэффициента и суммы доплат по разрядам ЕТС");

    // the tool bar runs the menu's own commands
    EXPECT_EQ(Layout(w.ToolBar()->actions()), (QStringList{"NEmpList", "-", "NBrowseStaff", "-", "NProfession", "NPKG"}));
    for (QAction *a : w.ToolBar()->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_FALSE(a->toolTip().isEmpty());
    }
    EXPECT_EQ(w.windowTitle(), "Вирмена");
    // No maximize button, and the window's size is bounded: at least 600 wide, at most 160 high.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w.minimumWidth(), 600);
    EXPECT_EQ(w.maximumHeight(), 160);
}

TEST(MainMenu, ACommandIsEnabledOnlyOnceItsWindowIsRegistered)
{
    TestApp();
    TempDir dir;
    // Unregistered before the window is built, so the NPKG action starts disabled whatever earlier
    // tests registered.
    CommandTable::Instance().Unregister("NPKG");
    MainVirmena w(dir.File("virmena.ini"));
    // the shell's own windows and commands
    for (const char *n : {"ServisPathDB", "NSutupFont", "NPasswordWage", "NAbout", "NHelp", "NClose"})
        EXPECT_TRUE(w.CommandAction(n)->isEnabled()) << n;
    QAction *toolButton = nullptr;
    for (QAction *a : w.ToolBar()->actions())
        if (a->objectName() == "NPKG") toolButton = a;
    ASSERT_TRUE(toolButton);
    EXPECT_FALSE(w.CommandAction("NPKG")->isEnabled());
    EXPECT_FALSE(toolButton->isEnabled());

    int opened = 0;
    // The factory counts its calls and returns a bare widget, so the trigger below can be checked
    // without a real directory window.
    CommandTable::Instance().RegisterWindow("NPKG", [&](QWidget *) { ++opened; return new QWidget; });
    // States are refreshed explicitly after registering; the menu action and the tool button both
    // follow.
    w.RefreshCommandStates();
    EXPECT_TRUE(w.CommandAction("NPKG")->isEnabled());
    EXPECT_TRUE(toolButton->isEnabled());
    toolButton->trigger();  // the tool bar runs the menu's command
    EXPECT_EQ(opened, 1);
    // The window the trigger opened is deleted and NPKG unregistered, so later tests start without
    // either.
    delete WindowRegistry::Instance().Find("BrowsePKG");
    CommandTable::Instance().Unregister("NPKG");
}

// ---------------------------------------------------------------- command routing

class CommandRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        for (const char *name : {"NEmpList", "NDepartment", "NPKG", "NComission"}) {
            const QString n = name;
            CommandTable::Instance().RegisterWindow(n, [this, n](QWidget *) {
                ++created[n];
                auto *w = new QWidget;
                // The object name is the command's target, so WindowRegistry::Find(opens) returns
                // this widget.
                w->setObjectName(MainVirmena::FindCommand(n)->opens);
                w->resize(200, 100);
                return w;
            });
        }
    }
    void TearDown() override
    {
        for (const char *name : {"NEmpList", "NDepartment", "NPKG", "NComission"}) {
            const MainVirmena::MenuCommand *c = MainVirmena::FindCommand(name);
            // Deletes whichever windows a test left open before the commands go, so the next test
            // starts with none registered.
            if (QWidget *w = WindowRegistry::Instance().Find(c->opens)) delete w;
            CommandTable::Instance().Unregister(name);
        }
        // Editors a test already deleted are null through QPointer, and deleting null does
        // nothing.
        for (QWidget *w : editors) delete w;
        Settle();
    }
    QWidget *Editor(QWidget *opener)
    {
        auto *e = new QWidget;
        e->resize(150, 80);
        // ShowModelessEditor ties the editor to its opener; the card index test shows the opener
        // disabled while the editor exists.
        ShowModelessEditor(opener, e);
        editors << e;
        return e;
    }
    QApplication &app = TestApp();  // before the window members
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
    MainVirmena main{dir.File("virmena.ini")};
    std::map<QString, int> created;
    // QPointer, so an editor a test deleted itself becomes null instead of dangling.
    QList<QPointer<QWidget>> editors;
};

TEST_F(CommandRoutingTest, ASecondCommandRestoresTheOneWindowInsteadOfMakingAnother)
{
    for (const char *name : {"NPKG", "NComission"}) {
        main.RunCommand(name);
        QWidget *w = WindowRegistry::Instance().Find(MainVirmena::FindCommand(name)->opens);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        // Minimized so the repeated command can be seen restoring it.
        w->showMinimized();
        ASSERT_TRUE(w->isMinimized());
        main.RunCommand(name);
        // The second command restored the same window; the factory ran only once.
        EXPECT_EQ(created[name], 1) << name;
        EXPECT_EQ(WindowRegistry::Instance().Find(MainVirmena::FindCommand(name)->opens), w);
        EXPECT_FALSE(w->isMinimized()) << name;

        // closed, the window goes and its reference with it; the next command makes a new one
        w->close();
        Settle();
        // Closing removes the window's registry entry, so the next command calls the factory again
        // and the count reaches 2.
        EXPECT_EQ(WindowRegistry::Instance().Find(MainVirmena::FindCommand(name)->opens), nullptr);
        main.RunCommand(name);
        EXPECT_EQ(created[name], 2) << name;
    }
}

TEST_F(CommandRoutingTest, CardIndexBehindItsEditorBringsTheEditorForward)
{
    main.RunCommand("NEmpList");
    QWidget *cards = WindowRegistry::Instance().Find("BrowseEmpList");
    ASSERT_TRUE(cards);
    QWidget *editor = Editor(cards);
    // The card index is disabled while its editor is open.
    EXPECT_FALSE(cards->isEnabled());
    cards->showMinimized();
    editor->showMinimized();

    main.RunCommand("NEmpList");
    EXPECT_FALSE(editor->isMinimized());  // the editor comes forward ...
    EXPECT_TRUE(cards->isMinimized());    // ... not the disabled card index
    EXPECT_EQ(created["NEmpList"], 1);

    // the editor behind its break window: the break window comes forward
    QWidget *breaks = Editor(editor);
    breaks->showMinimized();
    editor->showMinimized();
    main.RunCommand("NEmpList");
    EXPECT_FALSE(breaks->isMinimized());
    EXPECT_TRUE(editor->isMinimized());

    // editors gone: the card index is enabled again and comes forward itself
    delete breaks;
    delete editor;
    // With both editors deleted the card index is enabled again, and the command brings it forward
    // itself.
    EXPECT_TRUE(cards->isEnabled());
    main.RunCommand("NEmpList");
    EXPECT_FALSE(cards->isMinimized());
}

TEST_F(CommandRoutingTest, DepartmentDirectoryBringsItsEnabledEditorAlong)
{
    main.RunCommand("NDepartment");
    QWidget *tree = WindowRegistry::Instance().Find("BrowseDepartment");
    ASSERT_TRUE(tree);
    QWidget *editor = Editor(tree);
    tree->showMinimized();
    editor->showMinimized();
    main.RunCommand("NDepartment");
    EXPECT_FALSE(tree->isMinimized());
    EXPECT_FALSE(editor->isMinimized());
    // With AlsoEditor the list holds the tree and then its editor; once the editor is disabled
    // only the tree is left.
    EXPECT_EQ(WindowsToBringForward(tree, SingleRouting::AlsoEditor), (std::vector<QWidget *>{tree, editor}));
    editor->setEnabled(false);
    EXPECT_EQ(WindowsToBringForward(tree, SingleRouting::AlsoEditor), (std::vector<QWidget *>{tree}));
}

// ---------------------------------------------------------------- the show handler

namespace {
ModalDriver::Step LoginAs(int depId, const QString &entry)
{
    // Returns a step the ModalDriver runs on the next modal window: it must be the login window;
    // the step selects the organisation by DEP_ID, types the entry and logs in.
    return [depId, entry](QWidget *w) {
        auto *login = qobject_cast<WinSelectDep *>(w);
        ASSERT_NE(login, nullptr) << w->metaObject()->className();
        login->DB_Dep->setCurrentIndex(login->DB_Dep->findData(depId));
        login->E_Password->setText(entry);
        login->LoginClick();
    };
}
void CancelLogin(QWidget *w)
{
    // Fails the test if the modal window is not the login window; otherwise presses its Cancel
    // button.
    ASSERT_NE(qobject_cast<WinSelectDep *>(w), nullptr) << w->metaObject()->className();
    qobject_cast<WinSelectDep *>(w)->NCancel->click();
}
}

class ShowHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        dm.SwitchDatabase(db.FilePath());
        main.SetTerminate([] {});
    }
    QApplication &app = TestApp();  // before the window members
    ShellTestDb db;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
    MainVirmena main{dir.File("virmena.ini")};
};

TEST_F(ShowHandlerTest, LoginTakesTheOrganisationIntoTheSession)
{
    SettingsFile ini = dm.Settings();
    // The font settings are written before the login, and dm.Fonts below shows the values read
    // from them.
    ini.WriteBool("SetupFontTable", "CB_Table", false);
    ini.WriteString("SetupFontTable", "Name_Table", "DejaVu Serif");
    ini.WriteInteger("SetupFontTable", "Size_Table", 13);

    ModalDriver driver;
    driver.Then(LoginAs(20, ShellPassword));
    main.RunShowHandler();
    EXPECT_TRUE(driver.StepsDone());
    EXPECT_FALSE(main.TerminateRequested());
    // DEP_ID 20 becomes organisation key 2 in this database, and its name becomes the window's
    // caption.
    EXPECT_EQ(dm.OrganisationKey, 2);
    EXPECT_EQ(dm.OrganisationName, "Больница с паролем");
    EXPECT_EQ(main.windowTitle(), "Больница с паролем");
    EXPECT_EQ(main.StatusPanel()->text(), db.FilePath());
    EXPECT_TRUE(main.StatusPanel()->font().bold());
    EXPECT_EQ(main.L_NamePrg()->Text(), "В и р м е н а     V 4.17.2");
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 15.5);
    EXPECT_EQ(dm.MinimumWage().ToString(), "19242.50");
    // After the login the organisation list is closed again.
    EXPECT_FALSE(dm.DSetDep.IsOpen());
    EXPECT_FALSE(dm.Fonts.table.useDefault);
    EXPECT_EQ(dm.Fonts.table.face, "DejaVu Serif");
    EXPECT_EQ(dm.Fonts.table.size, 13);
    EXPECT_TRUE(dm.Fonts.entry.useDefault);
    EXPECT_EQ(RememberedOrganisation(dm.Settings()), 20);
}

TEST_F(ShowHandlerTest, CancellingTheLoginEndsTheProgram)
{
    ModalDriver driver;
    driver.Then(CancelLogin);
    main.RunShowHandler();
    EXPECT_TRUE(main.TerminateRequested());
}

TEST_F(ShowHandlerTest, AnOrganisationWithoutSettingsRowHasZeroTariffSettings)
{
    {
        ModalDriver driver;
        driver.Then(LoginAs(10, ""));
        main.RunShowHandler();
        // Organisation 10 has a 25 percent rural increase: on a base of 10000.00 that is 2500.00,
        // a total of 12500.00.
        EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 25);
        // the session's computation works with them (and reads the organisation's allowances live)
        const PayBreakdown pay = dm.ComputePositionPay(PositionRow{999999, Money::FromUnits(10000), true, 0}, true, 1.0);
        EXPECT_EQ(pay.RuralIncrease.ToString(), "2500.00");
        EXPECT_EQ(pay.TotalPay.ToString(), "12500.00");
    }
    ModalDriver driver;
    driver.Then(LoginAs(30, ShellPassword));
    main.RunShowHandler();  // as after "Путь доступа к базе"
    EXPECT_EQ(dm.OrganisationKey, 3);
    // Organisation 30 has zeros, so the same position gets no rural increase and the minimum wage
    // is zero.
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 0);
    EXPECT_TRUE(dm.MinimumWage().IsZero());
    EXPECT_TRUE(dm.ComputePositionPay(PositionRow{999999, Money::FromUnits(10000), true, 0}, true, 1.0)
                    .RuralIncrease.IsZero());
}

TEST_F(ShowHandlerTest, DatabaseSwitchFromTheMenu)
{
    {
        ModalDriver login;
        login.Then(LoginAs(10, ""));
        main.RunShowHandler();
    }
    // cancelled: nothing changes, no new login
    {
        ModalDriver driver;
        // Cancelling the connection dialog leaves the database and the organisation as they were,
        // and no login window follows.
        driver.Then([](QWidget *w) { qobject_cast<NewConnect *>(w)->NCancel->click(); });
        main.RunCommand("ServisPathDB");
        EXPECT_TRUE(driver.StepsDone());
        EXPECT_TRUE(driver.unexpected.isEmpty());
        EXPECT_EQ(dm.ConnectedDatabaseName(), db.FilePath());
        EXPECT_EQ(dm.OrganisationKey, 1);
    }
    // another database, its login cancelled: the program ends
    ShellTestDb other("other.fdb");
    {
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
                  auto *d = qobject_cast<NewConnect *>(w);
                  d->DatabaseName->setText(other.FilePath());
                  // Connecting to the other database opens a new login window, which the next step
                  // cancels.
                  d->NConnectDatabase->click();
              })
            .Then(CancelLogin);
        main.RunCommand("ServisPathDB");
        EXPECT_TRUE(driver.StepsDone());
        EXPECT_EQ(dm.ConnectedDatabaseName(), other.FilePath());
        // The new path is already connected and saved under PATHDB in the settings file when the
        // cancelled login asks the program to end.
        EXPECT_EQ(SettingsFile(dm.SettingsFileName).ReadString("PATHDB", "DatabaseName"), other.FilePath());
        EXPECT_TRUE(main.TerminateRequested());
    }
}
