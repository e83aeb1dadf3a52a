/*
 * Tests of the window, font, message-box, error, cursor and edit helpers, each building widgets on
 * the test application and checking what the helper left behind. A registry keeps one window per
 * name, and modeless editors disable their opener down a chain that unwinds as each editor closes.
 * Closing the other windows takes editors before their openers and stops at the first refusal.
 * Placement storage writes a window's geometry, splitter and column sizes to an ini file when the
 * window closes and puts them back when the storage is created. Interface fonts are read per group
 * with sizes held to bounds, then applied to matching widgets and saved with their flags; a
 * ModalDriver answers message boxes and records their captions and texts.
 */
#include "db/Database.h"
#include "fixtures/TempDb.h"
#include "platform/SettingsFile.h"
#include "ui/EditActions.h"
#include "ui/ErrorHandler.h"
#include "ui/InterfaceFonts.h"
#include "ui/MessageBoxes.h"
#include "ui/ModelessEditor.h"
#include "ui/Placement.h"
#include "ui/UiTestSupport.h"
#include "ui/WaitCursor.h"
#include "ui/WindowRegistry.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// ---------------------------------------------------------------- single instances and editors

TEST(WindowRegistry, OneInstanceRestoredWhenMinimisedAndForgottenWhenDestroyed)
{
    // Widgets need the application object, so it comes first; the counter tells how many times the
    // factory ran.
    TestApp();
    int made = 0;
    auto make = [&] { ++made; auto *w = new QWidget; w->resize(100, 50); return w; };
    QWidget *w = WindowRegistry::Instance().ShowSingle("TestWindow", make);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    // Minimised on purpose: the second ShowSingle for the same name must restore the existing
    // window and not call the factory, so made stays 1.
    w->showMinimized();
    EXPECT_EQ(WindowRegistry::Instance().ShowSingle("TestWindow", make), w);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());

    w->close();
    // The deletion WA_DeleteOnClose asks for happens in the event loop, so events are let run
    // before the registry is asked.
    Settle();
    EXPECT_EQ(WindowRegistry::Instance().Find("TestWindow"), nullptr);
    QWidget *again = WindowRegistry::Instance().ShowSingle("TestWindow", make);
    EXPECT_EQ(made, 2);
    // A plain delete, with no close, must also drop the registry entry.
    delete again;
    EXPECT_EQ(WindowRegistry::Instance().Find("TestWindow"), nullptr);
}

TEST(ModelessEditor, OpenerStaysDisabledUntilTheEditorIsGone)
{
    TestApp();
    QWidget opener;
    opener.show();
    auto *editor = new QWidget;
    ShowModelessEditor(&opener, editor);
    EXPECT_FALSE(opener.isEnabled());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(EditorOf(&opener), editor);

    // a chain: the editor opens its own editor
    auto *inner = new QWidget;
    ShowModelessEditor(editor, inner);
    EXPECT_FALSE(editor->isEnabled());
    // With the chain opener → editor → inner, only the innermost open editor is brought forward,
    // not the disabled windows behind it.
    EXPECT_EQ(WindowsToBringForward(&opener, SingleRouting::EditorChain), std::vector<QWidget *>{inner});
    inner->close();
    Settle();
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(EditorOf(editor), nullptr);
    EXPECT_FALSE(opener.isEnabled());
    EXPECT_EQ(WindowsToBringForward(&opener, SingleRouting::EditorChain), std::vector<QWidget *>{editor});

    editor->close();  // closing (not only deleting) gives the opener back
    Settle();
    EXPECT_TRUE(opener.isEnabled());
    EXPECT_EQ(EditorOf(&opener), nullptr);
    // With no editor left, the opener itself is the window brought forward.
    EXPECT_EQ(WindowsToBringForward(&opener, SingleRouting::EditorChain), std::vector<QWidget *>{&opener});
}

TEST(CloseOtherWindows, EditorsCloseBeforeTheirOpenersAndARefusalStopsIt)
{
    TestApp();
    // Ignoring the close while refuse is set plays an editor that keeps its changes and will not
    // go.
    class Stubborn : public QWidget {
    public:
        bool refuse = true;
    protected:
        void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
    };
    QWidget keep;
    keep.show();
    auto *opener = new QWidget;
    opener->setAttribute(Qt::WA_DeleteOnClose);
    opener->show();
    // The QPointer turns null once the opener is deleted, so the test can tell whether it went
    // without touching freed memory.
    QPointer<QWidget> guardedOpener(opener);
    auto *editor = new Stubborn;
    ShowModelessEditor(opener, editor);
    // keep is excluded from closing; the editor's refusal makes the call false, and its opener,
    // closed only after its editors, is still alive.
    EXPECT_FALSE(CloseOtherWindows({&keep}));  // the editor keeps its changes
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(guardedOpener);
    editor->refuse = false;
    EXPECT_TRUE(CloseOtherWindows({&keep}));
    Settle();
    // The opener has WA_DeleteOnClose, so once events have run it is deleted and the pointer is
    // null.
    EXPECT_FALSE(guardedOpener);
    EXPECT_TRUE(keep.isVisible());
}

// ---------------------------------------------------------------- placement

TEST(Placement, PositionSizeSplittersAndColumnsComeBack)
{
    TestApp();
    TempDir dir;
    const QString ini = dir.File("virmena.ini");
    QStandardItemModel model(2, 3);

    // Both the saving and the restoring window are built alike, so the object names match what is
    // stored: section BrowseTest and key Columns.DBGTest.
    auto build = [&](QWidget &w, QSplitter *&splitter, QTableView *&grid) {
        w.setObjectName("BrowseTest");
        splitter = new QSplitter(&w);
        splitter->setObjectName("SplitterTree");
        splitter->addWidget(new QLabel("tree"));
        grid = new QTableView;
        grid->setModel(&model);
        grid->horizontalHeader()->setObjectName("DBGTest");
        splitter->addWidget(grid);
        (new QVBoxLayout(&w))->addWidget(splitter);
    };
    {
        QWidget w;
        QSplitter *splitter;
        QTableView *grid;
        build(w, splitter, grid);
        // Registering the splitter and the header before the window is shown lets them be restored
        // in the second half.
        auto *store = new PlacementStorage(&w, ini);
        store->AddSplitter(splitter);
        store->AddColumns(grid->horizontalHeader());
        w.resize(420, 310);
        w.move(30, 40);
        w.show();
        splitter->setSizes({100, 300});
        grid->horizontalHeader()->resizeSection(0, 77);
        grid->horizontalHeader()->resizeSection(2, 55);
        w.close();  // saved as the window goes
    }
    SettingsFile file(ini);
    EXPECT_EQ(file.ReadInteger("BrowseTest", "Width", 0), 420);
    EXPECT_EQ(file.ReadInteger("BrowseTest", "Height", 0), 310);
    EXPECT_TRUE(file.ValueExists("BrowseTest", "PixelsPerInch"));
    // The column value is a comma-separated list of widths; the first item is column 0, resized to
    // 77 above.
    EXPECT_EQ(file.ReadString("BrowseTest", "Columns.DBGTest").split(',').value(0), "77");

    QWidget w;
    QSplitter *splitter;
    QTableView *grid;
    build(w, splitter, grid);
    auto *store = new PlacementStorage(&w, ini);
    store->AddSplitter(splitter);
    store->AddColumns(grid->horizontalHeader());
    // Size and position are already applied when the storage is created, before show.
    EXPECT_EQ(w.size(), QSize(420, 310));  // before it is shown
    EXPECT_EQ(w.pos(), QPoint(file.ReadInteger("BrowseTest", "Left", -1), file.ReadInteger("BrowseTest", "Top", -1)));
    w.show();
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 77);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), 55);
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The splitter's first pane is allowed to come back within 2 pixels rather than exactly at
    // 100.
    EXPECT_NEAR(sizes[0], 100, 2);
}

TEST(Placement, APositionOffEveryScreenIsNotUsed)
{
    TestApp();
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    // 50000,50000 lies off any screen, so the stored position is dropped and the move to 10,10
    // stands, while the stored size is still used.
    ini.WriteInteger("Far", "Left", 50000);
    ini.WriteInteger("Far", "Top", 50000);
    ini.WriteInteger("Far", "Width", 300);
    ini.WriteInteger("Far", "Height", 200);
    QWidget w;
    w.setObjectName("Far");
    w.move(10, 10);
    new PlacementStorage(&w, ini.Path());
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    EXPECT_EQ(w.size(), QSize(300, 200));
}

// ---------------------------------------------------------------- fonts

TEST(InterfaceFonts, NoSectionsKeepTheDesignedFonts)
{
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    // The second argument is the main window's font; with an empty file every group keeps
    // useDefault.
    const InterfaceFonts fonts = ReadInterfaceFonts(ini, QFont("DejaVu Sans", 8));
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button})
        EXPECT_TRUE(fonts.Group(g).useDefault);

    // a flag cleared with nothing else stored takes the main window's font
    ini.WriteBool("SetupFontEntry", "CB_Entry", false);
    // The size "big" is no number, yet the entry group still takes size 9 from the main font, and
    // its bold becomes style 1.
    ini.WriteString("SetupFontEntry", "Size_Entry", "big");
    QFont main("DejaVu Sans", 9);
    main.setBold(true);
    const InterfaceFonts f2 = ReadInterfaceFonts(ini, main);
    EXPECT_FALSE(f2.entry.useDefault);
    EXPECT_EQ(f2.entry.face, "DejaVu Sans");
    EXPECT_EQ(f2.entry.size, 9);
    EXPECT_EQ(f2.entry.style, 1);
}

// A size typed into the settings file is held to 6..72 points: 500 would make every window unusable.
TEST(InterfaceFonts, SizesFromTheFileAreHeldToUsableBounds)
{
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    // Stored text and the size read from it: 500 and 73 become 72, 5 and 1 become 6, in-range 6,
    // 12 and 72 pass unchanged.
    const struct { const char *stored; int read; } cases[] = {{"500", 72}, {"73", 72}, {"72", 72}, {"6", 6}, {"5", 6}, {"1", 6}, {"12", 12}};
    for (const auto &c : cases) {
        ini.WriteBool("SetupFontTable", "CB_Table", false);
        ini.WriteString("SetupFontTable", "Size_Table", c.stored);
        const InterfaceFonts f = ReadInterfaceFonts(ini, QFont("DejaVu Sans", 9));
        EXPECT_EQ(f.table.size, c.read) << c.stored;
        EXPECT_EQ(FontOf(f.table, QFont("DejaVu Sans", 9)).pointSize(), c.read) << c.stored;
    }
    // FontOf clamps as well, so a setting built in code with 500 points still yields a 72-point
    // font.
    FontGroupSetting huge{false, "DejaVu Sans", 500, 0};
    EXPECT_EQ(FontOf(huge, QFont()).pointSize(), 72);
}

TEST(InterfaceFonts, ListsFontReachesGridsAndListsOnly)
{
    TestApp();
    QWidget w;
    auto *grid = new QTableView(&w);
    QStandardItemModel model(1, 2);
    grid->setModel(&model);
    auto *tools = new QToolBar(&w);
    auto *combo = new QComboBox(&w);
    auto *edit = new QLineEdit(&w);
    auto *date = new QDateEdit(&w);
    auto *label = new QLabel("x", &w);
    auto *button = new QPushButton("x", &w);
    auto *footer = new QLabel("итого", &w);
    footer->setProperty("fontGroup", "tableFaceSize");  // a grid's footer takes face and size only
    const QFont designedEdit = edit->font(), designedLabel = label->font(), designedButton = button->font();

    InterfaceFonts fonts;
    // The style is a bit set: 1 bold and 2 italic here, checked on the grid and its header below.
    fonts.table = {false, "DejaVu Serif", 15, 1 | 2};
    ApplyInterfaceFonts(&w, fonts);

    EXPECT_EQ(grid->font().family(), "DejaVu Serif");
    EXPECT_EQ(grid->font().pointSize(), 15);
    EXPECT_TRUE(grid->font().bold());
    EXPECT_EQ(grid->horizontalHeader()->font().family(), "DejaVu Serif");  // the title row
    EXPECT_TRUE(grid->horizontalHeader()->font().italic());
    EXPECT_EQ(tools->font().family(), "DejaVu Serif");
    EXPECT_EQ(combo->font().family(), "DejaVu Serif");
    EXPECT_EQ(combo->font().pointSize(), 15);
    // The combo takes the table group's face and size only, so its bold bit is not applied.
    EXPECT_FALSE(combo->font().bold());  // face and size only
    EXPECT_EQ(footer->font().pointSize(), 15);
    EXPECT_FALSE(footer->font().bold());
    // Edit, label and button keep their designed fonts while the entry and button groups are still
    // default.
    EXPECT_EQ(edit->font(), designedEdit);
    EXPECT_EQ(label->font(), designedLabel);
    EXPECT_EQ(button->font(), designedButton);

    // Style 4 is underline and 8 strikeout, checked on the edit and the button.
    fonts.entry = {false, "DejaVu Sans Mono", 11, 4};
    fonts.button = {false, "DejaVu Sans", 12, 8};
    ApplyInterfaceFonts(&w, fonts);
    EXPECT_EQ(edit->font().family(), "DejaVu Sans Mono");
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(date->font().family(), "DejaVu Sans Mono");
    EXPECT_TRUE(button->font().strikeOut());
    // A label belongs to no group, so its font never changes.
    EXPECT_EQ(label->font(), designedLabel);
}

TEST(InterfaceFonts, SavingErasesADefaultGroupAndWritesTheFlags)
{
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    InterfaceFonts fonts;
    fonts.table = {false, "DejaVu Serif", 14, 2};
    fonts.entry = {false, "DejaVu Sans", 10, 0};
    SaveInterfaceFonts(ini, fonts);
    EXPECT_EQ(ReadInterfaceFonts(ini, QFont()).table, fonts.table);
    EXPECT_EQ(ReadInterfaceFonts(ini, QFont()).entry, fonts.entry);
    // The button group was left default, so its flag is written as true.
    EXPECT_TRUE(ini.ReadBool("SetupFontButton", "CB_Button", false));

    fonts.entry.useDefault = true;
    SaveInterfaceFonts(ini, fonts);
    // Saving a default group erases its section down to the flag alone, stored as "1"; a
    // non-default group's flag is "0".
    EXPECT_EQ(ini.ReadSection("SetupFontEntry"), QStringList{"CB_Entry"});
    EXPECT_EQ(ini.ReadString("SetupFontEntry", "CB_Entry"), "1");
    EXPECT_EQ(ini.ReadString("SetupFontTable", "CB_Table"), "0");
}

// ---------------------------------------------------------------- message boxes, errors, cursor

TEST(MessageBoxes, ConfirmationCaptionAndAnswers)
{
    TestApp();
    ModalDriver driver;
    // Answers are queued in order: Ok makes the first ConfirmBox true, Cancel makes the second
    // false.
    driver.ThenMessage(QMessageBox::Ok).ThenMessage(QMessageBox::Cancel);
    EXPECT_TRUE(ConfirmBox(nullptr, "Вы действительно хотите удалить профессию - \"Врач\""));
    EXPECT_FALSE(ConfirmBox(nullptr, "Вы действительно хотите удалить профессию - \"Врач\""));
    EXPECT_EQ(driver.captions, (QStringList{"Внимание!!!", "Внимание!!!"}));
    EXPECT_EQ(driver.messages[0], "Вы действительно хотите удалить профессию - \"Врач\"");
}

TEST(ErrorHandler, AFailedActionShowsTheServersText)
{
    TestApp();
    // The statement is run once directly to learn the server's own text, which RunAction must then
    // show unchanged.
    EmptyTempDb db;
    Transaction tr(db.Db(), Transaction::Kind::Write);
    QString serverText;
    try {
        ExecSql(tr, "INSERT INTO NO_SUCH_TABLE VALUES (1)");
    } catch (const DbError &e) {
        serverText = e.text();
    }
    ASSERT_FALSE(serverText.isEmpty());

    ModalDriver driver;
    // RunAction catches the database error, shows it under the program's caption and returns
    // false.
    const bool ok = RunAction(nullptr, [&] { ExecSql(tr, "INSERT INTO NO_SUCH_TABLE VALUES (1)"); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(driver.messages, QStringList{serverText});
    EXPECT_EQ(driver.captions, QStringList{"Вирмена"});
    EXPECT_TRUE(RunAction(nullptr, [] {}));
    // A plain std::exception is caught and its text shown the same way.
    EXPECT_FALSE(RunAction(nullptr, [] { throw std::runtime_error("Нет данных"); }));
    EXPECT_EQ(driver.messages.last(), "Нет данных");
}

TEST(WaitCursor, RestoredHoweverTheOperationEnds)
{
    TestApp();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        // The wait cursor is set while the object lives and must be gone after the throw unwinds
        // past it.
        WaitCursor wait;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("fail");
    } catch (const std::exception &) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(EditActions, ActOnTheFocusedField)
{
    TestApp();
    QWidget w;
    auto *edit = new QLineEdit("Главный врач", &w);
    auto *other = new QLineEdit(&w);
    (new QVBoxLayout(&w))->addWidget(edit);
    w.layout()->addWidget(other);
    w.show();
    QMenu menu;
    // Four actions in menu order with Russian captions; the first carries Ctrl+X.
    AddEditActions(&menu);
    QStringList captions;
    for (QAction *a : menu.actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Вырезать", "Копировать", "Вставить", "Выделить все"}));
    EXPECT_EQ(menu.actions()[0]->shortcut(), QKeySequence("Ctrl+X"));

    // Select all, then cut, empties the field and leaves its text on the clipboard, which paste
    // puts into the other field.
    EXPECT_TRUE(RunEditAction(edit, "selectAll"));
    EXPECT_TRUE(RunEditAction(edit, "cut"));
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(RunEditAction(other, "paste"));
    EXPECT_EQ(other->text(), "Главный врач");
    QLabel label("x");
    // A QLabel cannot copy this way, so the action reports false.
    EXPECT_FALSE(RunEditAction(&label, "copy"));
}
