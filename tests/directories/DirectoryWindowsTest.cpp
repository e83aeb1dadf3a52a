// The directory windows on a real database, offscreen: the department tree's rules through
// its window and editor, the tree grid (and its mend for an organisation without
// departments), choose mode and the choose routines, the profession editor, a walk through a
// small directory with the keyboard checking the database after each step, the fixed
// categories, the payment kinds' checks, the seniority windows and the menu commands.
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "directories/BrowseDepartment.h"
#include "directories/BrowseProfession.h"
#include "directories/BrowseTypeStage.h"
#include "directories/ChooseRoutines.h"
#include "directories/DepartmentGridPage.h"
#include "directories/DirectoryCommands.h"
#include "directories/SimpleDirectories.h"
#include "fixtures/SchemaDb.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/GridHeader.h"
#include "ui/GridKitTestSupport.h"
#include "ui/ModelessEditor.h"
#include "ui/WindowRegistry.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh SchemaTempDb, seeded in SetUp. Windows see it only through dm, which
// SetUp points at that file; Outside reads the same file on its own.
class DirectoryWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // DEP_DEF and DEP_DEF_FULL are both bound to :D, so every seeded department has equal
        // short and full names. A null kod gives a department without a code, which the tree shows
        // by name alone and sorts before coded siblings ("Приёмное" before "01 Терапия"). A parent
        // of 0 marks an organisation's own row.
        auto dep = [&](int id, int parent, const Value &kod, const QString &def, int org) {
            ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                        "VALUES (:ID, :P, :K, :D, :D, :ORG)",
                    {{"ID", id}, {"P", parent}, {"K", kod}, {"D", def}, {"ORG", org}});
        };
        // Organisation 1's own row has key 10. The tests use key 10 as the organisation node:
        // nothing may be added beside it, and first-level departments hang under it.
        dep(10, 0, {}, "Городская больница", 1);
        // Under 10, 11 and 12 carry codes, 14 has none, and 13 sits one level deeper under 11. So
        // 11 can't be deleted while 13 exists, and 13 is the leaf the delete test removes.
        dep(11, 10, "01", "Терапия", 1);
        dep(12, 10, "02", "Хирургия", 1);
        dep(13, 11, {}, "Палата", 1);
        dep(14, 10, {}, "Приёмное", 1);
        dep(20, 0, {}, "Сельская амбулатория", 2);  // an organisation without departments
        // Both groups point at list 3, whose text ("Форма №3. …") is not inserted here; the tests
        // expect it from the list rows the schema database already holds.
        ExecSql(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) "
                    "VALUES (1, 3, 1, 'Средний медицинский персонал', 'Средний')");
        ExecSql(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) "
                    "VALUES (2, 3, 2, 'Врачи и провизоры', 'Врачи')");
        // Type 1 gets two groups below and type 2 none. The seniority test relies on this when it
        // moves to the second type and expects an empty group set.
        ExecSql(tr, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (1, 'Медицинский', 1)");
        ExecSql(tr, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (2, 'Общий', 1)");
        // STAGE columns are filled by position: key, type, first year, last year, percent. Spans
        // 0-5 and 10-15 leave 6-9 free, and a later group 3-12 overlaps both.
        ExecSql(tr, "INSERT INTO STAGE VALUES (1, 1, 0, 5, 10)");
        ExecSql(tr, "INSERT INTO STAGE VALUES (2, 1, 10, 15, 30)");
        // Codes 205 and 101 under groups 1 and 2. The professions grid sorts by code, so row 0 is
        // 101, "Врачи и провизоры".
        ExecSql(tr, "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) "
                    "VALUES (1, 1, 205, 'Медсестра', 'Медицинская сестра палатная', 1)");
        ExecSql(tr, "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) "
                    "VALUES (2, 1, 101, 'Терапевт', 'Врач-терапевт', 2)");
        // Level keys 10 and 20 step by 10. With the sequence restarted at 20 below, the first
        // level added through the window gets 30, as the keyboard walk expects.
        ExecSql(tr, "INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_KOD, QUAL_DEF) VALUES (10, 1, '1 квалификационный уровень')");
        ExecSql(tr, "INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_KOD, QUAL_DEF) VALUES (20, 2, '2 квалификационный уровень')");
        // The seeded rows are committed before the sequences are altered; the sequences change in
        // a write transaction of their own.
        tr.Commit();
        // Restarting these sequences at 100 puts new keys above every seeded key (the highest
        // department key is 20), so an insert from a window never collides with a seeded row.
        Transaction ddl(db.Db(), Transaction::Kind::Write);
        for (const char *g : {"GEN_DEPARTMENT", "GEN_PROFESSION", "GEN_TYPESTAGE", "GEN_STAGE", "GEN_PKG"})
            ExecSql(ddl, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH 100").arg(QString::fromLatin1(g)));
        // This sequence restarts at the highest seeded level key rather than above it; the test
        // expects the next key to be 30.
        ExecSql(ddl, "ALTER SEQUENCE GEN_QUALIFICLEVEL RESTART WITH 20");
        ddl.Commit();
        // The session is switched only after both commits, so every window opened later reads the
        // seeded rows.
        dm.SwitchDatabase(db.FilePath());
        // Key 1 matches DEP_ID_INTERNAL of the seeded rows. Tests that need the empty organisation
        // set it to 2 themselves.
        dm.OrganisationKey = 1;
        dm.OrganisationName = "Городская больница";
    }
    void TearDown() override
    {
        ModalDriver driver;  // a window refusing to close must not hang the tests
        // Each top-level widget is closed, including editors and message boxes a failed test left
        // open. Settle then processes the events the closes queue.
        for (QWidget *w : QApplication::topLevelWidgets()) w->close();
        Settle();
    }
    // Reads through a read transaction of its own on the test database, not through dm's
    // transactions, so it sees what the windows actually committed.
    Value Outside(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction r(db.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql, params);
    }
    template <class W>
    W *Open() { return OpenWindow<W>(dm); }

    SchemaTempDb db;
    TempDir dir;
    // dm is built from dir.File, so dir must stay declared before dm; members are constructed in
    // declaration order.
    DMVirmena dm{dir.File("virmena.ini")};
};

// Finds a window command by its action name and triggers it. processEvents runs the queued work
// before the caller checks the result.
void Trigger(WindowFrame *w, const char *command)
{
    QAction *a = w->Command(QString::fromLatin1(command));
    // An ASSERT inside a void helper fails the test and returns from the helper only; the calling
    // test goes on.
    ASSERT_TRUE(a) << command;
    a->trigger();
    QApplication::processEvents();
}

}  // namespace

// --- the department tree ------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, DepartmentTreeAddsEditsAndDeletesByItsRules)
{
    // A QPointer turns null if the window is destroyed, so a window deleted on close never leaves
    // a dangling pointer.
    QPointer<BrowseDepartment> w = Open<BrowseDepartment>();
    DeptTree *tree = w->TVDepartment();
    EXPECT_EQ(w->windowTitle(), "Справочник подразделений");
    // Windows opened by Open are in browse mode, so "Выбрать" is disabled. In choose mode (see
    // ChooseModeHandsADepartmentBack) it is enabled.
    EXPECT_FALSE(w->Command("NSelect")->isEnabled());  // browse mode
    // The tree holds only the current organisation (key 1), so the empty organisation 20 is not a
    // top-level item.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Городская больница");
    QStringList labels;
    // Two spaces per level put depth and order into one list. For example, Палата at level 2 under
    // 01 Терапия becomes "    Палата".
    for (const auto &line : tree->Lines()) labels << QString(line.level * 2, ' ') + line.text;
    // code and name, or the name alone; siblings by code then name (no code first)
    EXPECT_EQ(labels, QStringList({"Городская больница", "  Приёмное", "  01 Терапия", "    Палата", "  02 Хирургия"}));

    // beside the organisation: nothing; the organisation is not edited either
    tree->SelectKey(Value(10));
    // On the organisation node both commands do nothing: no editor opens and the dataset stays in
    // Browse.
    Trigger(w, "NInsertLevel");
    Trigger(w, "NModifi");
    EXPECT_FALSE(EditorOf(w));
    EXPECT_EQ(w->DSetDepartment().GetState(), DataSet::State::Browse);

    // under the organisation: a first-level department, through the editor
    Trigger(w, "NInsertChild");
    // EditorOf finds the modeless editor the window opened. While it is open, the window itself is
    // disabled (checked below) until the save re-enables it.
    auto *editor = qobject_cast<ModifiDepartment *>(EditorOf(w));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Добавление подразделения");
    EXPECT_FALSE(w->isEnabled());
    ShowActive(editor);
    // the full name typed while the short one was empty fills it as well
    editor->E_DefFull->setFocus();
    // TypeText types into the focused widget, so each setFocus must come first. Typing the full
    // name while the short one is empty copies it into E_Def.
    TypeText("Неврология");
    EXPECT_EQ(editor->E_Def->text(), "Неврология");
    editor->E_Kod->setFocus();
    TypeText("03");
    // NSaveClick returns whether the row was saved. Settle lets the editor close and the window
    // become enabled again.
    EXPECT_TRUE(editor->NSaveClick());
    Settle();
    EXPECT_TRUE(w->isEnabled());
    const Value added = Outside("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_DEF_FULL = 'Неврология'");
    ASSERT_FALSE(added.isNull());
    // Inserting a child on the organisation node gives parent 10, the organisation's own row, not
    // 0.
    EXPECT_EQ(Outside("SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_ID = :ID", {{"ID", added}}).toInt(), 10);
    EXPECT_EQ(Outside("SELECT DEP_KOD FROM DEPARTMENT WHERE DEP_ID = :ID", {{"ID", added}}).toString(), "03");
    // DEP_ID_INTERNAL comes from dm.OrganisationKey, which is 1 here.
    EXPECT_EQ(Outside("SELECT DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_ID = :ID", {{"ID", added}}).toInt(), 1);
    EXPECT_EQ(tree->CurrentKey().toInt(), added.toInt());  // the tree shows the saved department
    // The tree label joins code and name with a space: "03" and "Неврология" give "03 Неврология".
    EXPECT_EQ(tree->CurrentText(), "03 Неврология");

    // beside a department: same parent; an empty full name is named and gets the focus
    tree->SelectKey(Value(13));
    // Палата (13) has parent 11, so a department added beside it also gets parent 11, as checked
    // after the save.
    Trigger(w, "NInsertLevel");
    editor = qobject_cast<ModifiDepartment *>(EditorOf(w));
    ASSERT_TRUE(editor);
    ShowActive(editor);
    {
        // The ModalDriver is scoped to this block and records the text of each message box shown
        // while it lives, so the list holds only this refusal.
        ModalDriver driver;
        editor->E_Def->setText("Процедурная");
        // A short name alone is refused. The message names the full name, the focus moves to
        // E_DefFull, and no row is written.
        EXPECT_FALSE(editor->NSaveClick());
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Введите полное наименование подразделения."}));
        EXPECT_EQ(editor->focusWidget(), editor->E_DefFull);
        EXPECT_TRUE(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_DEF = 'Процедурная'").toInt() == 0);
    }
    // Clearing the short name lets the save copy the full name into it, as the next query checks.
    editor->E_Def->clear();
    editor->E_DefFull->setText("Процедурный кабинет");
    EXPECT_TRUE(editor->NSaveClick());  // an empty short name takes the full one
    Settle();
    EXPECT_EQ(Outside("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_DEF_FULL = 'Процедурный кабинет'").toString(), "Процедурный кабинет");
    EXPECT_EQ(Outside("SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_DEF_FULL = 'Процедурный кабинет'").toInt(), 11);

    // editing; closing the editor without saving drops the change
    tree->SelectKey(Value(12));
    Trigger(w, "NModifi");
    editor = qobject_cast<ModifiDepartment *>(EditorOf(w));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Изменение подразделения");
    EXPECT_EQ(editor->E_DefFull->text(), "Хирургия");
    editor->E_DefFull->setText("Хирургическое отделение");
    // Closing without saving cancels the edit: the dataset returns to Browse, and both the stored
    // full name and the tree label stay "Хирургия".
    editor->close();
    Settle();
    EXPECT_EQ(w->DSetDepartment().GetState(), DataSet::State::Browse);
    EXPECT_EQ(Outside("SELECT DEP_DEF_FULL FROM DEPARTMENT WHERE DEP_ID = 12").toString(), "Хирургия");
    EXPECT_EQ(tree->CurrentText(), "02 Хирургия");

    // a department with departments under it is not deleted
    {
        ModalDriver driver;
        tree->SelectKey(Value(11));
        Trigger(w, "NDelete");
        Settle();
        // The refusal names the department by its tree label, code included ("01 Терапия"); the
        // grid page names it by its short name alone.
        EXPECT_EQ(driver.messages, QStringList({"Перед удалением \"01 Терапия\" необходимо удалить подчиненные структуры"}));
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID = 11").toInt(), 1);
    }
    // a leaf: asked first; Cancel keeps it, OK deletes it and the next node becomes current
    {
        ModalDriver driver;
        // Answers are queued in order, one per message box: the first delete question gets Cancel
        // and keeps the row, the second gets Ok and deletes it.
        driver.ThenMessage(QMessageBox::Cancel).ThenMessage(QMessageBox::Ok);
        tree->SelectKey(Value(13));
        Trigger(w, "NDelete");
        Settle();
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID = 13").toInt(), 1);
        Trigger(w, "NDelete");
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Вы действительно хотите удалить подразделение - \"Палата\"",
                                                "Вы действительно хотите удалить подразделение - \"Палата\""}));
        EXPECT_EQ(driver.captions.value(1), "Внимание!!!");
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID = 13").toInt(), 0);
        // After 13 is deleted, the current node becomes the one after it under 11: the department
        // saved without a code earlier, so its label has no code.
        EXPECT_EQ(tree->CurrentText(), "Процедурный кабинет");  // the node after it
    }
    // the organisation is never deleted
    tree->SelectKey(Value(10));
    // Deleting the organisation node removes nothing; its row is still there.
    Trigger(w, "NDelete");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID = 10").toInt(), 1);
    // fold and unfold the whole tree
    Trigger(w, "NCollapse");
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    Trigger(w, "NExpand");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    // Chosen stays false: a window in browse mode hands nothing back.
    EXPECT_FALSE(w->Chosen());
    w->close();
    Settle();
}

// Both pages follow the department changed or selected last: switching pages moves the other page
// to the same key.
TEST_F(DirectoryWindowsTest, PagesShowTheDepartmentChangedLastAndTheGridEditsInPlace)
{
    QPointer<BrowseDepartment> w = Open<BrowseDepartment>();
    DeptTree *tree = w->TVDepartment();
    DepartmentGridPage *page = w->Page2();
    tree->SelectKey(Value(13));
    w->Pages()->setCurrentIndex(1);
    Settle();
    EXPECT_EQ(page->CurrentKey().toInt(), 13);
    DataGrid *grid = page->DBGDep();
    // The grid is a tree model without the organisation row, so Терапия has depth 0 and Палата,
    // under it, depth 1.
    EXPECT_TRUE(grid->Model()->IsTree());
    EXPECT_EQ(grid->Model()->TextAt(grid->CurrentRow(), 0), "Палата");
    EXPECT_EQ(grid->Model()->Depth(grid->CurrentRow()), 1);  // under Терапия; the organisation is not a row here

    // a department typed in the grid: its full name follows the short one
    page->NInsertLevelClick();
    // Inserting a sibling of Палата puts the dataset in Insert. Its parent will be 11, as the
    // query below checks.
    ASSERT_EQ(page->DSetDep().GetState(), DataSet::State::Insert);
    TypeText("Изолятор");
    // Two Returns take this row from Insert back to Browse, as checked just after. The full name
    // is then copied from the short one.
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_EQ(page->DSetDep().GetState(), DataSet::State::Browse);
    EXPECT_EQ(Outside("SELECT DEP_DEF_FULL FROM DEPARTMENT WHERE DEP_DEF = 'Изолятор'").toString(), "Изолятор");
    EXPECT_EQ(Outside("SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_DEF = 'Изолятор'").toInt(), 11);
    const Value isolator = Outside("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_DEF = 'Изолятор'");

    // a row without a name is refused
    {
        ModalDriver driver;
        // A child row with only a code typed into column 2 is refused on its missing name. The
        // focus goes to column 0, and CancelRow drops the row so later steps start from Browse.
        page->NInsertChildClick();
        grid->GoTo(grid->CurrentRow(), 2);
        TypeText("77");
        PressKey(Qt::Key_Return);
        EXPECT_FALSE(page->Post());
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Введите наименование"}));
        EXPECT_EQ(grid->CurrentColumn(), 0);
        grid->CancelRow();
    }
    // the same delete rules, by the short name
    {
        ModalDriver driver;
        // Locate moves the grid to key 11. The refusal names the department by its short name,
        // without the code the tree would add.
        page->DSetDep().Locate({{"DEP_ID", 11}});
        page->NDeleteClick();
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Перед удалением \"Терапия\" необходимо удалить подчиненные структуры"}));
    }
    // back on page "1" the tree shows the department the grid was on
    page->DSetDep().Locate({{"DEP_ID", isolator}});
    // Back on the tree page, the current node is the department the grid was last on, found by its
    // key.
    w->Pages()->setCurrentIndex(0);
    Settle();
    EXPECT_EQ(tree->CurrentKey().toInt(), isolator.toInt());
    EXPECT_EQ(tree->CurrentText(), "Изолятор");
}

// Organisation 2 has only its own row. The grid page, which never shows that row, starts empty.
TEST_F(DirectoryWindowsTest, AnOrganisationWithoutDepartmentsGetsItsFirstOneUnderItself)
{
    dm.OrganisationKey = 2;
    dm.OrganisationName = "Сельская амбулатория";
    QPointer<BrowseDep> w = Open<BrowseDep>();
    EXPECT_EQ(w->windowTitle(), "Сельская амбулатория");
    DepartmentGridPage *page = w->Page();
    EXPECT_EQ(page->DSetDep().RecordCount(), 0);
    // With no current row there is nothing to stand beside, so inserting a sibling leaves the
    // dataset in Browse.
    page->NInsertLevelClick();  // nothing to stand beside
    EXPECT_EQ(page->DSetDep().GetState(), DataSet::State::Browse);
    page->NInsertChildClick();
    ASSERT_EQ(page->DSetDep().GetState(), DataSet::State::Insert);
    TypeText("Фельдшерский пункт");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(page->Post());
    // under the organisation's own row: never a second organisation
    EXPECT_EQ(Outside("SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_DEF = 'Фельдшерский пункт'").toInt(), 20);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = 2 AND DEP_PARENT = 0").toInt(), 1);
    // and a second one beside the first
    page->NInsertLevelClick();
    TypeText("Аптечный пункт");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(page->Post());
    // A sibling of the first department takes the same parent, 20.
    EXPECT_EQ(Outside("SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_DEF = 'Аптечный пункт'").toInt(), 20);
    EXPECT_FALSE(w->Chosen());  // a window browsing chooses nothing
    w->close();
    Settle();
}

TEST_F(DirectoryWindowsTest, ChooseModeHandsADepartmentBack)
{
    // a department set stands in for the employee editor's assignment
    DataSet target(dm.ReadTransVirmena, dm.WriteTransVirmena);
    target.SetSelectSql("SELECT DEP_ID, DEP_DEF FROM DEPARTMENT WHERE DEP_ID = 14");
    target.Open();

    // The driver runs its steps in order, one per modal window that opens: the choose window, the
    // refusal box it raises, then the same choose window again.
    ModalDriver driver;
    driver
        .Then([](QWidget *modal) {
            auto *w = qobject_cast<BrowseDepartment *>(modal);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->Command("NSelect")->isEnabled());
            // Choosing the organisation node raises the refusal message and leaves the window open
            // for the next step.
            w->TVDepartment()->SelectKey(Value(10));  // the organisation: refused, the window stays
            w->Command("NSelect")->trigger();
        })
        .ThenMessage()
        .Then([](QWidget *modal) {
            auto *w = qobject_cast<BrowseDepartment *>(modal);
            ASSERT_TRUE(w);
            w->TVDepartment()->SelectKey(Value(12));
            emit w->TVDepartment()->nodeActivated();  // a double click chooses in choose mode
        });
    // ChooseDepartment shows the modal window and returns the choice. It puts the target set into
    // Edit with the chosen key and doesn't post it; Cancel below undoes that.
    const Choice chosen = ChooseDepartment(dm, &target);
    Settle();
    EXPECT_EQ(driver.messages, QStringList({"Недопустим выбор подразделения верхнего уровня!!!"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->SelectedKey, 12);
    EXPECT_EQ(target.GetState(), DataSet::State::Edit);
    EXPECT_EQ(target.Field("DEP_ID").toInt(), 12);
    target.Cancel();

    // closing without a choice changes nothing
    ModalDriver again;
    again.Then([](QWidget *modal) { modal->close(); });
    // Closing without a choice returns an empty Choice and leaves the target in Browse, still on
    // key 14.
    EXPECT_FALSE(ChooseDepartment(dm, &target));
    Settle();
    EXPECT_EQ(target.GetState(), DataSet::State::Browse);
    EXPECT_EQ(target.Field("DEP_ID").toInt(), 14);
}

// --- professions ------------------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, ProfessionsListAndEditor)
{
    QPointer<BrowseProfession> w = Open<BrowseProfession>();
    DataGrid *grid = w->DBGProfession();
    // The grid is read-only, so professions are changed only through the editor.
    EXPECT_TRUE(grid->IsReadOnly());
    EXPECT_EQ(grid->Model()->SortColumn(), 0);  // sorted by the code when shown
    EXPECT_EQ(grid->Model()->TextAt(0, 0), "101");
    // Columns 2 and 3 show the group and its list looked up through PKG_ID, not stored in
    // PROFESSION.
    EXPECT_EQ(grid->Model()->TextAt(0, 2), "Врачи и провизоры");
    EXPECT_EQ(grid->Model()->TextAt(0, 3), "Форма №3. Медицинский и фармацевтический персонал");

    // a new profession: the group is asked for first, then the name
    Trigger(w, "NInsert");
    auto *editor = qobject_cast<ModifiProfession *>(EditorOf(w));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Добавление профессии");
    {
        ModalDriver driver;
        // Saving is refused first on the missing group, then, with the group chosen, on the
        // missing name, in the order CheckProfession checks them. SelectGroup also fills in the
        // group's list.
        EXPECT_FALSE(editor->NSaveClick());
        editor->SelectGroup(Value(1));
        EXPECT_EQ(editor->E_Ratl->text(), "Форма №3. Медицинский и фармацевтический персонал");
        EXPECT_FALSE(editor->NSaveClick());
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Введите профессиональную квалификационную группу.", "Введите наименование."}));
    }
    editor->E_DefFull->setText("Медицинская сестра процедурной");
    editor->E_Cod->setText("206");
    // Only the ordinary seniority type is chosen (type 1), so TPS_ID_SPECIAL stays null.
    editor->SelectOrdinary(Value(1));
    EXPECT_TRUE(editor->NSaveClick());
    Settle();
    // The short name is stored as the full one typed, since the editor's short name was left
    // empty.
    EXPECT_EQ(Outside("SELECT PROF_DEF FROM PROFESSION WHERE PROF_COD = 206").toString(), "Медицинская сестра процедурной");
    EXPECT_EQ(Outside("SELECT DEP_ID_INTERNAL FROM PROFESSION WHERE PROF_COD = 206").toInt(), 1);
    EXPECT_EQ(Outside("SELECT TPS_ID_ORDINARY FROM PROFESSION WHERE PROF_COD = 206").toInt(), 1);
    EXPECT_TRUE(Outside("SELECT TPS_ID_SPECIAL FROM PROFESSION WHERE PROF_COD = 206").isNull());
    // The grid stays on the saved profession, and column 2 shows its group's name.
    EXPECT_EQ(grid->Model()->TextAt(grid->CurrentRow(), 2), "Средний медицинский персонал");

    // Enter edits; Cancel drops the change
    grid->setFocus();
    // Return on the focused grid opens the editor for the current row. NCancelClick then drops the
    // change, so the stored full name is unchanged.
    PressKey(Qt::Key_Return);
    editor = qobject_cast<ModifiProfession *>(EditorOf(w));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Изменение профессии");
    editor->E_DefFull->setText("Другое");
    editor->NCancelClick();
    Settle();
    EXPECT_EQ(Outside("SELECT PROF_DEF_FULL FROM PROFESSION WHERE PROF_COD = 206").toString(), "Медицинская сестра процедурной");

    // delete asks with the code
    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Ok);
        // The current row is still the new profession, and the delete question names it by its
        // code, "206".
        Trigger(w, "NDelete");
        Settle();
        EXPECT_EQ(driver.messages, QStringList({"Вы действительно хотите удалить профессию - \"206\""}));
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM PROFESSION WHERE PROF_COD = 206").toInt(), 0);
    }
    w->close();
    Settle();

    // an organisation without professions: "Редактировать" opens nothing
    dm.OrganisationKey = 2;
    // Organisation 2 has no professions, so there is no current row and "Редактировать" opens no
    // editor.
    QPointer<BrowseProfession> empty = Open<BrowseProfession>();
    Trigger(empty, "NModifi");
    EXPECT_FALSE(EditorOf(empty));
}

TEST_F(DirectoryWindowsTest, ChooseProfessionSetsTheTargetsKey)
{
    DataSet target(dm.ReadTransVirmena, dm.WriteTransVirmena);
    target.SetSelectSql("SELECT PROF_ID, PROF_DEF FROM PROFESSION WHERE PROF_ID = 1");
    target.Open();
    ModalDriver driver;
    driver.Then([](QWidget *modal) {
        auto *w = qobject_cast<BrowseProfession *>(modal);
        ASSERT_TRUE(w);
        // FindPrefix looks for a row whose column 0 starts with "101". The profession with code
        // 101 has key 2, which is written into the target's PROF_ID.
        w->DBGProfession()->GoTo(w->DBGProfession()->Model()->FindPrefix(0, "101", 0));
        w->Command("NSelect")->trigger();
    });
    const Choice chosen = ChooseProfession(dm, target);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->SelectedKey, 2);
    EXPECT_EQ(target.Field("PROF_ID").toInt(), 2);
    target.Cancel();
}

// --- the small directories ---------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, WalkThroughTheLevelsDirectoryWithTheKeyboard)
{
    QPointer<BrowseQualificLevel> w = Open<BrowseQualificLevel>();
    DataGrid *grid = w->Grid();
    EXPECT_EQ(grid->Model()->RowCount(), 2);
    // Command returns null here because this window has no "Выбрать" action at all. The groups
    // window has one that is only disabled.
    EXPECT_FALSE(w->Command("NSelect"));  // this one has no "Выбрать"
    grid->setFocus();

    // add: Ins, the code, Tab, the name, Enter, Enter
    PressKey(Qt::Key_Insert);
    // Insert on the focused grid starts a new row. The code goes into column 0, Tab moves to the
    // name, and two Returns post the row.
    ASSERT_EQ(w->Data().GetState(), DataSet::State::Insert);
    TypeText("3");
    PressKey(Qt::Key_Tab);
    TypeText("3 квалификационный уровень");
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_EQ(w->Data().GetState(), DataSet::State::Browse);
    // keys in steps of 10
    EXPECT_EQ(Outside("SELECT QUAL_ID FROM QUALIFICLEVEL WHERE QUAL_KOD = 3").toInt(), 30);
    EXPECT_EQ(Outside("SELECT QUAL_DEF FROM QUALIFICLEVEL WHERE QUAL_KOD = 3").toString(), "3 квалификационный уровень");

    // edit: a cell changed, the row left
    grid->GoTo(grid->Model()->FindPrefix(1, "1 ", 0), 1);
    TypeText("Первый уровень");
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Down);
    Settle();
    EXPECT_EQ(Outside("SELECT QUAL_DEF FROM QUALIFICLEVEL WHERE QUAL_ID = 10").toString(), "Первый уровень");

    // delete: Del asks with the code, OK deletes
    ModalDriver driver;
    driver.ThenMessage(QMessageBox::Ok);
    // Del on the row with code 3 asks with the code. Ok removes it from both the database and the
    // grid, leaving two rows.
    grid->GoTo(grid->Model()->FindPrefix(1, "3 ", 0), 0);
    PressKey(Qt::Key_Delete);
    Settle();
    EXPECT_EQ(driver.messages, QStringList({"Вы действительно хотите удалить квалификационный уровень - \"3\""}));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM QUALIFICLEVEL").toInt(), 2);
    EXPECT_EQ(grid->Model()->RowCount(), 2);
    // no title sort in this directory
    ClickTitle(grid->horizontalHeader(), 1);
    // Clicking a title does not sort here, so SortColumn stays -1.
    EXPECT_EQ(grid->Model()->SortColumn(), -1);
}

TEST_F(DirectoryWindowsTest, GroupsNeedANameAndAListAndAskByTheFullName)
{
    QPointer<BrowsePKG> w = Open<BrowsePKG>();
    DataGrid *grid = w->Grid();
    EXPECT_EQ(grid->Model()->SortColumn(), 0);  // sorted by the code when shown
    EXPECT_FALSE(w->Command("NSelect")->isEnabled());
    EXPECT_EQ(grid->Model()->TextAt(0, 3), "Форма №3. Медицинский и фармацевтический персонал");
    ModalDriver driver;
    Trigger(w, "NInsert");
    grid->GoTo(grid->CurrentRow(), 1);
    TypeText("Должности работников культуры");
    PressKey(Qt::Key_Return);
    // The new group has a name but no list, so the post is refused and the focus goes to column 3,
    // the list column.
    EXPECT_FALSE(grid->PostRow());  // no list chosen
    Settle();
    EXPECT_EQ(driver.messages.value(0), "Введите тарификационный список");
    EXPECT_EQ(grid->CurrentColumn(), 3);
    // The list is set on the dataset directly, not through the grid, and the post then succeeds.
    // The short name is copied from the full one.
    w->Data().SetField("RATL_ID", 2);
    EXPECT_TRUE(grid->PostRow());
    EXPECT_EQ(Outside("SELECT PKG_DEF_SHORT FROM PKG WHERE PKG_DEF_FULL = 'Должности работников культуры'").toString(),
              "Должности работников культуры");  // the short name follows the full one
    driver.ThenMessage(QMessageBox::Cancel);
    Trigger(w, "NDelete");
    Settle();
    // Index 1 because the refusal above is message 0. The question names the group by its full
    // name.
    EXPECT_EQ(driver.messages.value(1), "Вы действительно хотите удалить ПКГ - \"Должности работников культуры\"");
}

TEST_F(DirectoryWindowsTest, FixedCategoriesCannotBeChangedOrDeleted)
{
    QPointer<BrowseCategory> w = Open<BrowseCategory>();
    DataGrid *grid = w->Grid();
    ModalDriver driver;
    grid->GoTo(0, 0);
    Trigger(w, "NModifi");
    Trigger(w, "NDelete");
    Settle();
    // Row 0 is one of the fixed categories: editing and deleting are each refused with their own
    // message, and the dataset stays in Browse.
    EXPECT_EQ(driver.messages, QStringList({"Редактирование данной категории недопустимо!", "Удаление данной категории недопустимо!"}));
    EXPECT_FALSE(grid->Model()->flags(grid->Model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(w->Data().GetState(), DataSet::State::Browse);
    // a fourth one is an ordinary row
    ShowActive(w);  // back from the message boxes
    Trigger(w, "NInsert");
    TypeText("Без категории");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(grid->PostRow());
    // The new category gets key 4, after the three fixed ones the schema database holds. Deleting
    // it returns the count to 3.
    EXPECT_EQ(Outside("SELECT CAT_DEF FROM CATEGORY WHERE CAT_ID = 4").toString(), "Без категории");
    driver.ThenMessage(QMessageBox::Ok);
    grid->GoTo(grid->Model()->FindPrefix(0, "Без", 0), 0);
    Trigger(w, "NDelete");
    Settle();
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM CATEGORY").toInt(), 3);
}

TEST_F(DirectoryWindowsTest, PaymentKindsAskForTheCodeFirstAndShowTheirKind)
{
    QPointer<BrowseStimulate> w = Open<BrowseStimulate>();
    DataGrid *grid = w->Grid();
    EXPECT_EQ(grid->Model()->TextAt(0, 2), "Компенсационная");
    // Column 3 is drawn as a check box. The grid keeps the default context-menu policy.
    EXPECT_EQ(grid->Model()->KindOf(3), GridColumnKind::Check);
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::DefaultContextMenu);  // no context menu here
    ModalDriver driver;
    Trigger(w, "NInsert");
    // A new row with nothing typed is dropped on posting: PostRow returns true and no message is
    // shown.
    EXPECT_TRUE(grid->PostRow());  // nothing typed: the new row is dropped, nothing asked
    EXPECT_TRUE(driver.messages.isEmpty());
    Trigger(w, "NInsert");
    grid->GoTo(grid->CurrentRow(), 1);
    TypeText("Без кода");
    PressKey(Qt::Key_Return);
    const int column = grid->CurrentColumn();
    // A name without a code is refused. This checker moves no focus, so the current column stays
    // where the typing left it.
    EXPECT_FALSE(grid->PostRow());
    Settle();
    EXPECT_EQ(driver.messages, QStringList({"Введите код выплаты"}));
    EXPECT_EQ(grid->CurrentColumn(), column);  // the focus stays where it was
    grid->CancelRow();
    // After CancelRow the row count is what the schema database started with; no payment kind was
    // added.
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM STIMULATE").toInt(), 11);
}

// --- seniority -------------------------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, SeniorityTypesSaveGroupsWithoutChecksAndGroupsWindowRefusesOverlaps)
{
    {
        QPointer<BrowseTypeStage> w = Open<BrowseTypeStage>();
        EXPECT_EQ(w->DBGTypeStage()->Model()->TextAt(0, 0), "Медицинский");
        EXPECT_EQ(w->DSetStage().RecordCount(), 2);
        // a new group belongs to the type above, and an overlap is saved here without a word
        ModalDriver driver;
        w->DBGStage()->setFocus();
        // The new group takes the type that is current above. Its span 3-12 overlaps both seeded
        // groups of type 1, yet this window saves it without a check or message.
        w->NInsertStageClick();
        TypeText("3");
        PressKey(Qt::Key_Tab);
        TypeText("12");
        PressKey(Qt::Key_Tab);
        TypeText("20");
        PressKey(Qt::Key_Return);
        EXPECT_TRUE(w->DBGStage()->PostRow());
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty());
        EXPECT_EQ(Outside("SELECT TPS_ID FROM STAGE WHERE STG_BEGIN = 3").toInt(), 1);
        // another type shows its own groups
        w->DBGTypeStage()->GoTo(1, 0);
        EXPECT_EQ(w->DSetStage().RecordCount(), 0);
        // a type's delete question names it; its groups go with it
        driver.ThenMessage(QMessageBox::Ok);
        w->DBGTypeStage()->GoTo(0, 0);
        // Deleting the type asks with its name, and its groups are deleted with it, including the
        // one just added.
        w->NDeleteTypeClick();
        Settle();
        EXPECT_EQ(driver.messages.value(0), "Вы действительно хотите удалить тип стажа - \"Медицинский\"");
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM STAGE WHERE TPS_ID = 1").toInt(), 0);
        w->close();
        Settle();
    }
    // groups of one type, with the span checks and the overlap rule
    Transaction tr(db.Db(), Transaction::Kind::Write);
    ExecSql(tr, "INSERT INTO STAGE VALUES (50, 2, 10, 15, 30)");
    tr.Commit();
    // Type 1 was deleted above, leaving type 2, "Общий", whose seeded group 10-15 was committed
    // just before.
    QPointer<BrowseStage> w = Open<BrowseStage>();
    EXPECT_EQ(w->CB_TypeStage()->currentText(), "Общий");
    EXPECT_EQ(w->ChosenType().toInt(), 2);
    DataGrid *grid = w->DBGStage();
    ModalDriver driver;
    grid->setFocus();
    w->NInsertClick();
    TypeText("5");
    PressKey(Qt::Key_Tab);
    TypeText("10");
    PressKey(Qt::Key_Tab);
    TypeText("25");
    PressKey(Qt::Key_Return);
    // Span 5-10 shares year 10 with 10-15, since both ends count, so the post is refused and the
    // focus goes to column 0, the first year.
    EXPECT_FALSE(grid->PostRow());
    Settle();
    EXPECT_EQ(driver.messages, QStringList({"Пересечение периодов"}));
    EXPECT_EQ(grid->CurrentColumn(), 0);
    // Ending the span at 9 stops it the year before 10-15, and the post is accepted under type 2.
    w->DSetStage().SetField("STG_END", 9);
    EXPECT_TRUE(grid->PostRow());
    EXPECT_EQ(Outside("SELECT TPS_ID FROM STAGE WHERE STG_BEGIN = 5").toInt(), 2);
    // the delete question gives the span
    driver.ThenMessage(QMessageBox::Cancel);
    w->NDeleteClick();
    Settle();
    // The delete question gives the span as "5 по 9"; Cancel keeps the row.
    EXPECT_EQ(driver.messages.value(1), "Вы действительно хотите удалить стаж с - \"5 по 9\"");
}

// --- prints ----------------------------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, PrintCommandsShowTheirPreviews)
{
    QPointer<BrowseDepartment> deps = Open<BrowseDepartment>();
    {
        ModalDriver driver;  // the preview is closed as it opens
        Trigger(deps, "NPrint");
        Settle();
        // The driver records the preview by its name in unexpected, which shows that exactly one
        // preview opened.
        EXPECT_EQ(driver.unexpected, QStringList({"ReportPreview"}));
    }
    QPointer<BrowsePKG> groups = Open<BrowsePKG>();
    {
        ModalDriver driver;
        Trigger(groups, "NPrintEmp");
        // Only NPrintEmp opens a preview here, so the list holds one entry.
        Trigger(groups, "NPrint");  // F5 has no print in this window
        Settle();
        EXPECT_EQ(driver.unexpected, QStringList({"ReportPreview"}));
    }
    QPointer<BrowseStage> stages = Open<BrowseStage>();
    {
        ModalDriver driver;
        // In the seniority groups window, F5 opens the print preview.
        QTest::keyClick(stages, Qt::Key_F5);
        Settle();
        EXPECT_EQ(driver.unexpected, QStringList({"ReportPreview"}));
    }
}

// --- the main menu -------------------------------------------------------------------------------------------

TEST_F(DirectoryWindowsTest, MenuCommandsOpenOneWindowEach)
{
    // The directory commands are registered before the main window is built, and every name below
    // is checked in the command table.
    RegisterDirectoryCommands();
    MainVirmena main(dir.File("virmena.ini"));
    // Each menu command is paired with the object name of the window it opens, which is also its
    // key in the window registry.
    const std::pair<const char *, const char *> commands[] = {
        {"NDepartment", "BrowseDepartment"}, {"NDep", "BrowseDep"},         {"NPKG", "BrowsePKG"},
        {"NQualificLevel", "BrowseQualificLevel"}, {"NQualificCat", "BrowseQualificCat"}, {"NGrade", "BrowseETKS"},
        {"NCategory", "BrowseCategory"}, {"NProfession", "BrowseProfession"}, {"NTypeStagey", "BrowseTypeStage"},
        {"NStage", "BrowseStage"}, {"NGradeKoeff", "BrowseGradeCoeff"}, {"NStimulate", "BrowseStimulate"},
        {"NComission", "BrowseCommission"},
    };
    for (const auto &[command, window] : commands) {
        ASSERT_TRUE(CommandTable::Instance().Has(command)) << command;
        const MainVirmena::MenuCommand *c = MainVirmena::FindCommand(command);
        ASSERT_TRUE(c);
        // Hidden commands have no visible action, so only visible ones are checked for being
        // enabled.
        if (!c->hidden) {
            EXPECT_TRUE(main.CommandAction(command)->isEnabled()) << command;
        }
        main.RunCommand(command);
        QWidget *w = WindowRegistry::Instance().Find(window);
        ASSERT_TRUE(w) << command;
        EXPECT_EQ(w->objectName(), window);
        EXPECT_EQ(qobject_cast<WindowFrame *>(w)->OpenModeAtStart(), OpenMode::Browse) << command;
        // Running the command a second time must bring back the registered window, not open a
        // second one.
        main.RunCommand(command);
        EXPECT_EQ(WindowRegistry::Instance().Find(window), w) << command;  // one instance
        w->close();
        Settle();
        // Closing the window removes it from the registry, so the next command starts from
        // nothing.
        EXPECT_EQ(WindowRegistry::Instance().Find(window), nullptr) << command;
    }
}
