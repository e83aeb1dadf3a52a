// The three bulk windows as a user drives them: boxes, ticks, messages, the refusals of the
// database shown and nothing written, the menu commands, and their look with a list made.
#include "BulkFixture.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "bulk/BrowseGroupStimul.h"
#include "bulk/BrowseIndexationRate.h"
#include "bulk/BulkCommands.h"
#include "bulk/FormLoadStimulate.h"
#include "schema/DemoData.h"
#include "ui/DataGrid.h"
#include "ui/DeptTreeCombo.h"
#include "ui/DeptTree.h"
#include "ui/GridKitTestSupport.h"
#include "ui/GridModel.h"
#include "ui/UiTestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The constructor takes the database content so that the screenshot fixture below can start from
// the demonstration data instead of the bare schema.
class BulkWindowsTest : public ::testing::Test {
protected:
    explicit BulkWindowsTest(SchemaTempDb::Content content = SchemaTempDb::Content::Schema)
        : db(content), org(db.Db()), dm(settings.File("virmena.ini"))
    {
        TestApp();
        // The session is pointed at the temporary database. The organisation key must be set
        // before the tariff settings are loaded for it.
        dm.SwitchDatabase(db.FilePath());
        dm.OrganisationKey = org.org;
        dm.OrganisationName = QStringLiteral("Тестовая больница");
        dm.LoadTariffSettings();
    }
    ~BulkWindowsTest() override
    {
        // Any bulk windows a test leaves open are closed with delete-on-close. Settle then runs
        // the deferred deletions, so the windows are gone before dm and db are destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<BrowseIndexationRate *>(w) || qobject_cast<BrowseGroupStimul *>(w) ||
                qobject_cast<FormLoadStimulate *>(w)) {
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->close();
            }
        Settle();
    }
    template <class W>
    W *Open() { return OpenWindow<W>(dm); }
    // Focus, select all, Delete, then typed keys. The box's edit handlers run as they would for a
    // user, which the percent and sum checks depend on.
    static void SetBox(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QApplication::processEvents();
    }
    // Looks the tool button up by object name and returns null if none matches.
    static QToolButton *Tool(QWidget *w, const char *name) { return w->findChild<QToolButton *>(QLatin1String(name)); }
    // The FLAG column of the in-memory list holds each row's tick.
    static bool Ticked(const MemTable &list, int row) { return list.ValueAt(row, list.ColumnIndex("FLAG")).toBool(); }

    TempDir settings;
    SchemaTempDb db;
    SmallOrg org;
    DMVirmena dm;
};

TEST_F(BulkWindowsTest, IndexationComputesTicksAndSaves)
{
    auto *w = Open<BrowseIndexationRate>();
    EXPECT_EQ(w->E_Percent->text(), QStringLiteral("10"));
    EXPECT_EQ(w->E_Sum->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->RBPercent->isChecked());
    EXPECT_FALSE(w->CBRound->isChecked());
    EXPECT_EQ(w->E_Dep->CurrentText(), QStringLiteral("Тестовая больница"));  // the whole organisation at first

    // Ward A together with its sub-ward holds a1, a2 and a3. b1 lies in ward B, so the list has
    // three rows.
    ASSERT_TRUE(w->E_Dep->SelectKey(Value(org.wardA)));
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    MemTable &list = w->Data().EmpList;
    ASSERT_EQ(w->DBGEmpList->Model()->RowCount(), 3);

    {
        ModalDriver driver;
        driver.ThenMessage();
        // A negative percent is refused with a message, and nothing is computed.
        SetBox(w->E_Percent, QStringLiteral("-5"));
        QTest::mouseClick(w->NCompute, Qt::LeftButton);
        Settle();
        ASSERT_EQ(driver.messages, QStringList{QStringLiteral("Укажите процент увеличения оклада")});
    }
    SetBox(w->E_Percent, QStringLiteral("10"));
    QTest::mouseClick(w->NCompute, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(list.Locate({{"EMPS_ID", Value(org.a1)}}));
    // 12345.67 raised by 10 % is 13580.237, rounded to two places as 13580.24.
    EXPECT_EQ(list.Field("RATE_NEW").toMoney(), M("13580.24"));
    // by surname: Иванова (a1), Петрова (a2), Сидорова (a3)
    ClickTitle(w->DBGEmpList->horizontalHeader(), 2);
    // Column 2 is the surname, so ascending order puts Иванова (a1) first.
    ASSERT_EQ(list.ValueAt(0, list.ColumnIndex("EMPS_ID")).toInt64(), org.a1);

    // all ticked, then the space bar unticks the first row and moves to the second
    QTest::mouseClick(Tool(w, "NEmpMarkAll"), Qt::LeftButton);
    EXPECT_EQ(Ticks::CountTicked(list), 3);
    w->DBGEmpList->GoTo(0, 2);
    w->DBGEmpList->setFocus();
    QTest::keyClick(w->DBGEmpList, Qt::Key_Space);
    Settle();
    EXPECT_FALSE(Ticked(list, 0));
    // RecNo counts from one, so 2 means the cursor moved to the second row.
    EXPECT_EQ(list.RecNo(), 2);
    // Rows 1 and 2 were ticked and row 0 was not. Inverting leaves only row 0 (a1) ticked, a count
    // of 1.
    QTest::mouseClick(Tool(w, "NEmpInvert"), Qt::LeftButton);
    EXPECT_TRUE(Ticked(list, 0));
    EXPECT_EQ(Ticks::CountTicked(list), 1);

    {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NSave, Qt::LeftButton);
        Settle();
        ASSERT_EQ(driver.messages, QStringList{QStringLiteral("Изменение окладов по выбранным сотрудникам завершено")});
    }
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", org.a1}}).toMoney(), M("13580.24"));
    // a2 was not ticked, so its rate stays at 10000.
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", org.a2}}).toMoney(), M("10000"));
    // the sort column is kept for the next list
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    EXPECT_EQ(list.ValueAt(0, list.ColumnIndex("EMPS_ID")).toInt64(), org.a1);
    // Making the list again keeps both the sort column and the order it gives.
    EXPECT_EQ(w->DBGEmpList->Model()->SortColumn(), 2);

    // the staff page: other captions, the percentage only
    w->SetPage(IndexationRate::Page::Staff);
    Settle();
    EXPECT_EQ(w->NMakeList->text(), QStringLiteral("Сформировать список штатных единиц"));
    EXPECT_EQ(w->NSave->text(), QStringLiteral("Сохранить новые оклады в штатном расписании"));
    EXPECT_FALSE(w->GBMethod->isVisible());
    EXPECT_FALSE(w->E_Sum->isVisible());
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    // On the staff page the same branch yields sA and sA1. sB lies outside it.
    EXPECT_EQ(w->DBGStaffList->Model()->RowCount(), 2);
    w->SetPage(IndexationRate::Page::Employees);
    EXPECT_TRUE(w->GBMethod->isVisible());
}

TEST_F(BulkWindowsTest, IndexationNewSalaryTypedByHandIsSaved)
{
    auto *w = Open<BrowseIndexationRate>();
    ASSERT_TRUE(w->E_Dep->SelectKey(Value(org.wardA)));
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    MemTable &list = w->Data().EmpList;
    ClickTitle(w->DBGEmpList->horizontalHeader(), 2);  // Иванова first
    // GridColumnOf gives a negative number when the grid has no such column, hence the assert.
    const int rateNew = w->DBGEmpList->Model()->GridColumnOf(QStringLiteral("RATE_NEW"));
    ASSERT_GE(rateNew, 0);
    EXPECT_FALSE(w->DBGEmpList->Model()->IsEditable(w->DBGEmpList->Model()->GridColumnOf(QStringLiteral("RATE"))));
    DoubleClickCell(w->DBGEmpList, 0, rateNew);
    // The decimal comma is accepted, so "15000,5" is stored as 15000.50.
    TypeText(QStringLiteral("15000,5"));
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_EQ(list.ValueAt(0, list.ColumnIndex("RATE_NEW")).toMoney(), M("15000.50"));
    ClickCell(w->DBGEmpList, 0, 0);  // a click on the tick column ticks the row
    Settle();
    ASSERT_TRUE(Ticked(list, 0));
    ModalDriver driver;
    driver.ThenMessage();
    QTest::mouseClick(w->NSave, Qt::LeftButton);
    Settle();
    EXPECT_EQ(DbValue(db.Db(), "SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", org.a1}}).toMoney(), M("15000.50"));
}

TEST_F(BulkWindowsTest, IndexationRefusedByTheDatabaseChangesNothingAndSaysWhy)
{
    auto *w = Open<BrowseIndexationRate>();
    // With no department chosen, the list covers all four assignments, including the dismissed
    // one.
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);  // the whole organisation
    Settle();
    QTest::mouseClick(w->NCompute, Qt::LeftButton);
    QTest::mouseClick(Tool(w, "NEmpMarkAll"), Qt::LeftButton);
    // The refusal is installed after computing and before saving, so only the write to b1 fails.
    RefuseRow(db.Db(), "EMPSTAF", "EMPS_ID", org.b1, false);
    ModalDriver driver;
    driver.ThenMessage();
    QTest::mouseClick(w->NSave, Qt::LeftButton);
    Settle();
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QString::fromUtf8(RefusalText()))) << driver.messages[0].toStdString();
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("Ничего не изменено")));
    // 12345.67 + 10000 + 0 + 5000 = 27345.67, the starting rates. The single refusal rolled back
    // every row, not just b1.
    EXPECT_EQ(DbValue(db.Db(), "SELECT SUM(EMPS_RATE) FROM EMPSTAF").toMoney(), M("27345.67"));
}

TEST_F(BulkWindowsTest, GroupAllowanceBoxesAndChecks)
{
    auto *w = Open<BrowseGroupStimul>();
    // A new window has no action and no kind, and the percent box stays disabled until an action
    // is chosen.
    EXPECT_EQ(w->CurrentAction(), GroupStimul::Action::None);
    EXPECT_EQ(w->CurrentKind(), 0);
    EXPECT_FALSE(w->E_Percent->isEnabled());
    {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        EXPECT_EQ(driver.messages, QStringList{QStringLiteral("Укажите действие")});
        // The warning puts the focus on the action box.
        EXPECT_EQ(w->focusWidget(), w->CBAction);
    }
    w->SetAction(GroupStimul::Action::Add);
    EXPECT_TRUE(w->E_Percent->isEnabled() && w->E_Sum->isEnabled());
    // 10 after 500 empties the sum box
    SetBox(w->E_Sum, QStringLiteral("500"));
    SetBox(w->E_Percent, QStringLiteral("10"));
    EXPECT_EQ(w->E_Sum->text(), QString());
    EXPECT_EQ(w->E_Percent->text(), QStringLiteral("10"));
    // Only a non-zero value clears the other box.
    SetBox(w->E_Sum, QStringLiteral("0"));  // a zero empties nothing
    EXPECT_EQ(w->E_Percent->text(), QStringLiteral("10"));
    SetBox(w->E_Sum, QStringLiteral("1500"));
    EXPECT_EQ(w->E_Percent->text(), QString());
    {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        EXPECT_EQ(driver.messages, QStringList{QStringLiteral("Укажите доплату")});
    }
    // SetKind reports whether the kind could be chosen.
    ASSERT_TRUE(w->SetKind(7));
    // "Выполнить" before a list is made: nothing, no message
    {
        ModalDriver driver;
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty());
    }
    // With the sum emptied, neither box has a value.
    SetBox(w->E_Sum, QString());
    {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        EXPECT_EQ(driver.messages, QStringList{QStringLiteral("Заполните процент или сумму доплаты")});
        EXPECT_EQ(w->focusWidget(), w->E_Percent);
    }
    w->SetAction(GroupStimul::Action::Remove);
    EXPECT_FALSE(w->E_Percent->isEnabled());
    // None of the failed attempts above wrote any allowance.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 0);
}

TEST_F(BulkWindowsTest, GroupAllowanceAddsToTickedRowsAndShowsTheDetail)
{
    auto *w = Open<BrowseGroupStimul>();
    ASSERT_TRUE(w->E_Dep->SelectKey(Value(org.wardA)));
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    ASSERT_EQ(w->DBGEmpList->Model()->RowCount(), 3);
    QTest::mouseClick(Tool(w, "NEmpMarkAll"), Qt::LeftButton);
    w->SetAction(GroupStimul::Action::Add);
    ASSERT_TRUE(w->SetKind(7));
    SetBox(w->E_Sum, QStringLiteral("1500"));
    QTest::mouseClick(w->NExecute, Qt::LeftButton);
    Settle();
    // All three ticked rows get the allowance, including dismissed a2, as a sum with no percent.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE WHERE STIM_ID = 7 AND STIM_SUM = 1500 "
                               "AND STIM_PERCENT IS NULL").toInt(), 3);
    EXPECT_EQ(w->DBGEmpStimul->Model()->RowCount(), 1);  // the detail of the current row, read again
    // another row: its own allowance shows
    w->DBGEmpList->GoTo(1, 2);
    Settle();
    EXPECT_EQ(w->DBGEmpStimul->Model()->RowCount(), 1);
    // After moving to row 1, the detail is read again for that row's assignment.
    EXPECT_EQ(w->Data().DSetEmpStimul.Field("EMPS_ID").toInt64(),
              w->Data().EmpList.ValueAt(1, w->Data().EmpList.ColumnIndex("EMPS_ID")).toInt64());

    // deleting one from the detail asks first
    ModalDriver driver;
    // The confirmation is answered with Ok.
    driver.ThenMessage(QMessageBox::Ok);
    w->NDeleteStimulClick();
    Settle();
    ASSERT_EQ(driver.captions, QStringList{QStringLiteral("Внимание!!!")});
    EXPECT_EQ(driver.messages[0], QStringLiteral("Вы действительно хотите удалить доплату - \"За качество выполняемых работ\""));
    // Three rows were added and one was deleted, leaving 2.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 2);
}

TEST_F(BulkWindowsTest, GroupAllowanceRefusedByTheDatabaseChangesNothingAndSaysWhy)
{
    auto *w = Open<BrowseGroupStimul>();
    // The staff page over the whole organisation lists all three positions.
    w->SetPage(GroupStimul::Page::Staff);
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    ASSERT_EQ(w->DBGStaffList->Model()->RowCount(), 3);
    QTest::mouseClick(Tool(w, "NStaffMarkAll"), Qt::LeftButton);
    w->SetAction(GroupStimul::Action::Add);
    ASSERT_TRUE(w->SetKind(3));
    SetBox(w->E_Percent, QStringLiteral("20"));
    const MemTable &l = w->Data().StaffList;
    // Inserts are refused for the position in the third row of the staff list only. The count
    // below shows the other two were not kept either.
    RefuseRow(db.Db(), "STAFFSTIMULATE", "STF_ID", l.ValueAt(2, l.ColumnIndex("STF_ID")).toInt64(), true);
    ModalDriver driver;
    driver.ThenMessage();
    QTest::mouseClick(w->NExecute, Qt::LeftButton);
    Settle();
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QString::fromUtf8(RefusalText()))) << driver.messages[0].toStdString();
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM STAFFSTIMULATE").toInt(), 0);
}

TEST_F(BulkWindowsTest, ConversionWindowRunsOnceAndReportsARefusal)
{
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // Every assignment gets a value here, so the conversion has something to load.
        ExecSql(tr, "UPDATE EMPSTAF SET EMPS_GRADE_BAD = 0.2");
        tr.Commit();
    }
    RefuseRow(db.Db(), "EMPSSTIMULATE", "EMPS_ID", org.b1, true);
    auto *w = Open<FormLoadStimulate>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Загрузка надбавок"));
    EXPECT_GE(w->minimumWidth(), 350);
    {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        // With one insert refused, nothing at all is loaded.
        EXPECT_TRUE(driver.messages[0].contains(QString::fromUtf8(RefusalText())));
        EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 0);
    }
    DropRefusal(db.Db());
    // The first run after the refusal is dropped succeeds. A second run finds the table filled and
    // stops with its own message.
    for (const char *expected : {"Выполнено.", "Данные в таблице надбавок уже есть. Выполнение прервано."}) {
        ModalDriver driver;
        driver.ThenMessage();
        QTest::mouseClick(w->NExecute, Qt::LeftButton);
        Settle();
        EXPECT_EQ(driver.messages, QStringList{QString::fromUtf8(expected)});
        EXPECT_TRUE(w->isVisible());  // the window stays open
    }
    // Four rows, matching the four assignments given a value above. The stopped second run added
    // none.
    EXPECT_EQ(DbValue(db.Db(), "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt(), 4);
}

TEST_F(BulkWindowsTest, DepartmentDropDownChoosesFromTheTree)
{
    auto *w = Open<BrowseIndexationRate>();
    DeptTreeCombo *combo = w->E_Dep;
    // The drop-down starts on the organisation's root department.
    EXPECT_EQ(combo->CurrentKey().toInt64(), org.orgDep);
    QTest::mouseClick(combo->findChild<QToolButton *>(QStringLiteral("DeptTreeComboButton")), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(combo->PopupVisible());
    DeptTree *tree = combo->Tree();
    QTreeWidgetItem *item = tree->ItemOfKey(Value(org.wardA1));
    ASSERT_NE(item, nullptr);
    // Ancestors are expanded and the item scrolled into view, so it has a visible rectangle that
    // the click can hit.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    Settle();
    EXPECT_FALSE(combo->PopupVisible());
    EXPECT_EQ(combo->CurrentKey().toInt64(), org.wardA1);
    // The shown text is the department's code, then its name.
    EXPECT_EQ(combo->CurrentText(), QStringLiteral("02 Терапия, палаты"));
    QTest::mouseClick(w->NMakeList, Qt::LeftButton);
    Settle();
    // The sub-ward holds a2 and a3. The dismissed a2 still counts.
    EXPECT_EQ(w->Data().EmpList.RecordCount(), 2);  // the sub-ward alone
}

TEST_F(BulkWindowsTest, MenuCommandsOpenTheWindows)
{
    // The commands are registered before they are looked up. Each factory builds its window with
    // no parent.
    RegisterBulkCommands();
    for (const char *command : {"NIndexRate", "NGroupStimulate", "NLoadStimulate"}) {
        const CommandTable::WindowFactory *factory = CommandTable::Instance().Window(QLatin1String(command));
        ASSERT_NE(factory, nullptr) << command;
        QWidget *w = (*factory)(nullptr);
        ASSERT_NE(w, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->close();
    }
    Settle();
}

// The look of the windows on the demonstration hospital, with a list made and rows ticked (the
// pictures are kept with VIRMENA_SCREENSHOT_DIR set).
class BulkScreensTest : public BulkWindowsTest {
protected:
    BulkScreensTest() : BulkWindowsTest(SchemaTempDb::Content::Demo)
    {
        // The base constructor set the SmallOrg key. It is replaced here by the first
        // demonstration organisation.
        dm.OrganisationKey = db.Organisations().front();
        dm.OrganisationName = QString::fromUtf8(DemoFacts::HospitalName);
    }
    // A department of the hospital with several assignments.
    int64_t BusyDepartment()
    {
        // Groups the organisation's assignments by department and takes the department with the
        // most, so that the ticked rows below exist.
        return DbValue(db.Db(), "SELECT FIRST 1 ES.DEP_ID FROM EMPSTAF ES JOIN DEPARTMENT D ON D.DEP_ID = ES.DEP_ID "
                                "WHERE D.DEP_ID_INTERNAL = :O GROUP BY ES.DEP_ID ORDER BY COUNT(*) DESC",
                       {{"O", dm.OrganisationKey}}).toInt64();
    }
};

TEST_F(BulkScreensTest, Windows)
{
    auto *ix = Open<BrowseIndexationRate>();
    ix->resize(1200, 700);
    ASSERT_TRUE(ix->E_Dep->SelectKey(Value(BusyDepartment())));
    QTest::mouseClick(ix->NMakeList, Qt::LeftButton);
    QTest::mouseClick(ix->NCompute, Qt::LeftButton);
    // Rows 0, 2 and 3 are ticked straight in the list, without clicks.
    for (int r : {0, 2, 3}) ix->Data().EmpList.SetValueAt(r, ix->Data().EmpList.ColumnIndex("FLAG"), Value::FromBool(true));
    Settle();
    Shoot(ix, "bulk-indexation-employees");
    ix->SetPage(IndexationRate::Page::Staff);
    QTest::mouseClick(ix->NMakeList, Qt::LeftButton);
    QTest::mouseClick(ix->NCompute, Qt::LeftButton);
    // Ticks the current staff row.
    QTest::mouseClick(Tool(ix, "NStaffMark"), Qt::LeftButton);
    Settle();
    Shoot(ix, "bulk-indexation-staff");
    ix->close();

    auto *gs = Open<BrowseGroupStimul>();
    gs->resize(1200, 760);
    ASSERT_TRUE(gs->E_Dep->SelectKey(Value(BusyDepartment())));
    QTest::mouseClick(gs->NMakeList, Qt::LeftButton);
    // Rows 0, 1 and 4 are ticked directly, so the department must have at least five assignments.
    for (int r : {0, 1, 4}) gs->Data().EmpList.SetValueAt(r, gs->Data().EmpList.ColumnIndex("FLAG"), Value::FromBool(true));
    gs->SetAction(GroupStimul::Action::Add);
    gs->SetKind(7);
    SetBox(gs->E_Percent, QStringLiteral("15"));
    Settle();
    Shoot(gs, "bulk-group-employees");
    gs->SetPage(GroupStimul::Page::Staff);
    QTest::mouseClick(gs->NMakeList, Qt::LeftButton);
    QTest::mouseClick(Tool(gs, "NStaffMarkAll"), Qt::LeftButton);
    Settle();
    Shoot(gs, "bulk-group-staff");
    gs->close();

    auto *load = Open<FormLoadStimulate>();
    // The loading window is shot as it opens, without running it.
    Shoot(load, "bulk-load-stimulate");
}

}
