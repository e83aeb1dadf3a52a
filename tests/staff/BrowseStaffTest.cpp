// The staff schedule window on the demonstration hospital: browse mode from the menu, choose
// mode for the employee editor, refusals and confirmations as the user sees them, pending edits
// on the way out, the settings window of the header.
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "fixtures/SchemaDb.h"
#include "staff/BrowseStaff.h"
#include "StaffTestSupport.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/GridKitTestSupport.h"
#include "ui/GridModel.h"
#include "ui/GridHeader.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRegistry.h"
#include "reports/preview/ReportPreview.h"
#include <QFileInfo>
#include <QTimer>
#include <QCheckBox>
#include "ui/DisplayRules.h"
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own demo database file, a settings file in a temporary directory and a data
// module opened on that file. The members are built in declaration order: demo reads from db, and
// dm takes its settings path from dir, so db must precede demo and dir must precede dm.
class BrowseStaffTest : public ::testing::Test {
protected:
    BrowseStaffTest() : demo(db.Db())
    {
        // The data module is moved to the fixture's database file before the organisation is set.
        // Tariff settings are loaded last, once both are in place.
        TestApp();
        dm.SwitchDatabase(db.FilePath());
        dm.OrganisationKey = demo.org;
        dm.OrganisationName = QString::fromUtf8(DemoFacts::HospitalName);
        dm.LoadTariffSettings();
    }
    ~BrowseStaffTest() override
    {
        // This catches every browse window still open, including those opened through the registry
        // or by ChooseStaffPosition rather than by Open. It marks each one delete-on-close, so
        // closing it also destroys it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<BrowseStaff *>(w)) {
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->close();
            }
        // The deferred deletions run here, inside the destructor body, before the members dm and
        // db are destroyed.
        Settle();
    }

    // A browse window as the menu opens it.
    BrowseStaff *Open(OpenMode mode = OpenMode::Browse)
    {
        // With no parent the window is top level, so the destructor can find it. Delete-on-close
        // lets the tests watch a close through a QPointer that turns null.
        auto *w = new BrowseStaff(dm, nullptr, mode);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        Settle();
        return w;
    }
    // Checks go through the fixture's own connection, opened apart from the data module, which
    // opened the same file by path. They therefore show what the window has written, not the rows
    // it still holds in edit or insert.
    Value Db(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        return QueryValue(tr, sql, params);
    }
    // The same, active, so that clicks and keys move the focus as they would for a user.
    BrowseStaff *OpenActive(OpenMode mode = OpenMode::Browse)
    {
        BrowseStaff *w = Open(mode);
        // Focus-driven moves only work in an active window. These are leaving a cell editor,
        // clicking another grid, and pressing Return.
        ShowActive(w);
        Settle();
        return w;
    }
    // A click on a department in the tree.
    static void ClickDepartment(BrowseStaff &w, int64_t depId)
    {
        QTreeWidgetItem *item = w.TVDep->ItemOfKey(Value(depId));
        ASSERT_NE(item, nullptr);
        // Every ancestor is expanded and the item is scrolled into view first. A collapsed or
        // off-screen item would give an empty or unreachable rectangle, and the click would miss.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        w.TVDep->scrollToItem(item);
        QTest::mouseClick(w.TVDep->viewport(), Qt::LeftButton, {}, w.TVDep->visualItemRect(item).center());
        Settle();
    }
    // A click into a grid's rows (below the last one when it has none).
    static void ClickInto(DataGrid *grid, int row, int column)
    {
        // For a real row this clicks that cell. For a row out of range, for example -1, it clicks
        // four pixels above the bottom of the viewport, halfway across. That is empty space below
        // the rows when they do not fill the view, so the grid takes focus without any row being
        // picked.
        if (row >= 0 && row < grid->Model()->RowCount()) return ClickCell(grid, row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 4));
        Settle();
    }
    static bool HasFocus(QWidget *w)
    {
        QWidget *f = QApplication::focusWidget();
        // This is also true when focus sits in a child, such as a cell editor open inside the
        // grid.
        return f && (f == w || w->isAncestorOf(f));
    }
    // The table name is pasted into the SQL text. Callers pass only fixed literal table names.
    int Count(const char *table) { return Db(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }

    // The grid row of the position with the demo's allowances.
    int AllowanceRow(BrowseStaff &w)
    {
        // The row is found by the displayed code text of the position whose profession code is the
        // demo's allowance code. The search works only while the grid shows demo.withAllowances.
        // It returns -1 when that code is absent, and callers assert on that.
        const GridModel *m = w.DBGDSetStaff->Model();
        const int code = m->GridColumnOf("PROF_ID_COD");
        for (int r = 0; r < m->RowCount(); ++r)
            if (m->TextAt(r, code) == QString::number(demo.allowanceProfCode)) return r;
        return -1;
    }

    SchemaTempDb db{SchemaTempDb::Content::Demo};
    DemoHospital demo;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
};

TEST_F(BrowseStaffTest, BrowseModeShowsTheDepartmentsPositionsAndAllowances)
{
    BrowseStaff *w = Open();
    EXPECT_EQ(w->windowTitle(), "Штатное расписание");
    EXPECT_EQ(w->minimumSize(), QSize(700, 300));
    // Choosing is off in browse mode. The same two controls are enabled once the window is opened
    // through ChooseStaffPosition.
    EXPECT_FALSE(w->NSelect->isEnabled());
    EXPECT_FALSE(w->ASelect->isEnabled());
    EXPECT_TRUE(w->NPrintStaff->isEnabled());
    EXPECT_TRUE(w->NPrintLists->isEnabled());
    EXPECT_TRUE(w->NShapka->isEnabled());

    // the tree: the organisation at the top; the window opens on its first department, not
    // on the organisation row that holds no positions
    ASSERT_EQ(w->TVDep->topLevelItemCount(), 1);
    EXPECT_EQ(w->TVDep->topLevelItem(0)->text(0), QString::fromUtf8(DemoFacts::HospitalName));
    // The current item is a child of the organisation row, not the organisation itself. The
    // schedule's department key follows the tree's current key.
    EXPECT_FALSE(w->TVDep->CurrentIsRoot());
    EXPECT_EQ(w->TVDep->CurrentKey(), DeptTree::KeyOf(w->TVDep->topLevelItem(0)->child(0)));
    EXPECT_EQ(w->Schedule().CurrentDepartment(), w->TVDep->CurrentKey().toInt64());

    // the fourteen columns, the first three frozen, the footer summing the rates
    const GridModel *m = w->DBGDSetStaff->Model();
    ASSERT_EQ(m->columnCount(), 14);
    const char *titles[] = {"Профессия|Код", "Профессия|Наименование", "Кол-во ставок", "На сегодня|Занято", "На сегодня|Вакантно",
                            "Оклад в соответствии с квалификационным уровнем|1",
                            "Оклад в соответствии с квалификационным уровнем|2",
                            "Оклад в соответствии с квалификационным уровнем|3",
                            "Оклад в соответствии с квалификационным уровнем|4",
                            "Оклад в соответствии с квалификационным уровнем|5",
                            "Для расчета вакансий|Средний оклад", "Для расчета вакансий|% За выслугу лет",
                            "Для расчета вакансий|Учитывать работу на селе в вакансиях", "Подразделение"};
    for (int c = 0; c < 14; ++c) EXPECT_EQ(m->Column(c).title, QString::fromUtf8(titles[c])) << c;
    // The first three columns stay in place while the rest scroll: code, name and staff units.
    EXPECT_EQ(w->DBGDSetStaff->FrozenColumns(), 3);
    EXPECT_EQ(m->KindOf(12), GridColumnKind::Check);
    EXPECT_EQ(m->KindOf(0), GridColumnKind::Lookup);
    EXPECT_EQ(m->KindOf(13), GridColumnKind::Lookup);
    // Columns 3 and 4, held and vacant today, are computed from holders. The user cannot type into
    // them.
    EXPECT_FALSE(m->IsEditable(3));
    EXPECT_FALSE(m->IsEditable(4));
    const GridModel *a = w->DBGDSetStaffStimulate->Model();
    ASSERT_EQ(a->columnCount(), 6);
    EXPECT_EQ(a->Column(2).title, "Выплаты для расчета фонда оплаты вакансий|Вид");
    EXPECT_EQ(a->Column(5).title, "Сумма");
    EXPECT_FALSE(a->IsEditable(2));
    EXPECT_FALSE(a->IsEditable(3));

    // a department: its own positions only, by code, with the allowances of the current one
    ASSERT_TRUE(w->TVDep->SelectKey(Value(demo.withAllowances)));
    Settle();
    EXPECT_EQ(w->Schedule().CurrentDepartment(), demo.withAllowances);
    const int positions = Db("SELECT COUNT(*) FROM STAFF WHERE DEP_ID = :D", {{"D", demo.withAllowances}}).toInt();
    ASSERT_EQ(m->RowCount(), positions);
    // The code column is compared as numbers, not as text, so code 9 sorts before code 10.
    for (int r = 1; r < m->RowCount(); ++r) EXPECT_LE(m->TextAt(r - 1, 0).toInt(), m->TextAt(r, 0).toInt());
    EXPECT_EQ(m->SortColumn(), 0);
    const double units = Db("SELECT SUM(STF_VACANCY) FROM STAFF WHERE DEP_ID = :D", {{"D", demo.withAllowances}}).toDouble();
    // The footer of the staff units column is the plain sum of STF_VACANCY over this department's
    // positions.
    EXPECT_DOUBLE_EQ(m->FooterValue(2).toDouble(), units);

    const int row = AllowanceRow(*w);
    ASSERT_GE(row, 0);
    // Moving the staff cursor reloads the allowance grid for the new current position. Its row
    // count is therefore compared with STAFFSTIMULATE rows of that STF_ID.
    ASSERT_TRUE(w->DBGDSetStaff->GoTo(row, 1));
    const int64_t stf = w->Schedule().DSetStaff.Field("STF_ID").toInt64();
    EXPECT_EQ(a->RowCount(), Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt());
    EXPECT_GT(a->RowCount(), 0);
    EXPECT_FALSE(a->TextAt(0, 2).isEmpty());
    // asked for, the window as the user sees it is saved (run under Xvfb with the xcb platform)
    if (const QString shots = qEnvironmentVariable("VIRMENA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        w->resize(1200, 640);
        Settle();
        QDir().mkpath(shots);
        EXPECT_TRUE(w->grab().save(QDir(shots).filePath("staff-schedule.png")));
    }

    // the print variants exclude each other; clearing touches nothing
    w->CB_FULL->setChecked(true);
    w->CB_Short->setChecked(true);
    EXPECT_FALSE(w->CB_FULL->isChecked());
    w->CB_FULL->setChecked(true);
    EXPECT_FALSE(w->CB_Short->isChecked());
    w->CB_FULL->setChecked(false);
    EXPECT_FALSE(w->CB_Short->isChecked());
    w->CBExcel->setChecked(true);
    w->CB_Short->setChecked(true);
    EXPECT_TRUE(w->CBExcel->isChecked());

    // collapse and expand
    w->NCollapseClick();
    EXPECT_FALSE(w->TVDep->topLevelItem(0)->isExpanded());
    w->NExpandClick();
    EXPECT_TRUE(w->TVDep->topLevelItem(0)->isExpanded());
}

TEST_F(BrowseStaffTest, OccupancyTodayBesideEachPositionAndTheLastDepartmentUsed)
{
    // The last department used is written to this settings file when the window closes. The second
    // Open reads it back from there.
    QTemporaryDir dir;
    dm.SettingsFileName = dir.filePath("virmena.ini");
    // one position over-filled today: a second holder of its whole staff
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // This picks the lowest STF_ID in the department that has positive staff units and at
        // least one holder of the same department and profession.
        const Value stf = QueryValue(tr, "SELECT FIRST 1 S.STF_ID FROM STAFF S WHERE S.DEP_ID = :D AND S.STF_VACANCY > 0 "
                                         "AND EXISTS (SELECT 1 FROM EMPSTAF E WHERE E.DEP_ID = S.DEP_ID AND E.PROF_ID = S.PROF_ID) "
                                         "ORDER BY S.STF_ID", {{"D", demo.withAllowances}});
        ASSERT_FALSE(stf.isNull());
        // The query copies one existing holder into a new EMPSTAF row whose rate count equals the
        // position's whole STF_VACANCY, admitted yesterday. Held then exceeds the units. For
        // example, 2 units with one holder at 1 gives held 3 and vacant -1.
        ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_QUANTRATE, EMPS_RATE, EMPS_DADM) "
                    "SELECT FIRST 1 GEN_ID(GEN_EMPSTAFF, 1), E.EMP_ID, S.DEP_ID, S.PROF_ID, S.STF_VACANCY, 1000, DATEADD(-1 DAY TO CURRENT_DATE) "
                    "FROM STAFF S, EMPSTAF E WHERE S.STF_ID = :S AND E.DEP_ID = S.DEP_ID AND E.PROF_ID = S.PROF_ID",
                {{"S", stf}});
        tr.Commit();
    }
    BrowseStaff *w = Open();
    ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
    Settle();
    const GridModel *m = w->DBGDSetStaff->Model();
    const int cHeld = m->GridColumnOf("STF_HELD"), cFree = m->GridColumnOf("STF_FREE");
    ASSERT_EQ(cHeld, 3);
    ASSERT_EQ(cFree, 4);
    bool overFilled = false;
    DataSet &staff = w->Schedule().DSetStaff;
    for (int r = 0; r < m->RowCount(); ++r) {
        ASSERT_TRUE(w->DBGDSetStaff->GoTo(r, 1));
        // The expected held count matches holders by department and profession, not by position
        // id. It counts only holders admitted on or before today, or with no admission date, and
        // not dismissed before today.
        const double held = Db("SELECT COALESCE(SUM(EMPS_QUANTRATE), 0) FROM EMPSTAF WHERE DEP_ID = :D AND PROF_ID = :P "
                               "AND (EMPS_DDISM IS NULL OR EMPS_DDISM >= CURRENT_DATE) AND (EMPS_DADM IS NULL OR EMPS_DADM <= CURRENT_DATE)",
                               {{"D", demo.withAllowances}, {"P", staff.Field("PROF_ID")}}).toDouble();
        const double units = staff.Field("STF_VACANCY").toDouble();
        EXPECT_NEAR(staff.Field("STF_HELD").toDouble(), held, 1e-9) << r;
        EXPECT_NEAR(staff.Field("STF_FREE").toDouble(), units - held, 1e-9) << r;
        // A negative vacancy keeps its minus sign in the display.
        EXPECT_EQ(m->TextAt(r, cFree), ShareDisplay(units - held)) << r;  // two decimals, the sign kept
        EXPECT_EQ(m->TextAt(r, 2), ShareDisplay(units)) << r;  // staff units read as the shares beside them
        overFilled = overFilled || units - held < 0;
    }
    // This confirms the inserted holder really produced a negative vacancy in at least one row.
    EXPECT_TRUE(overFilled);
    // more staff units: more vacant at once
    const int row = AllowanceRow(*w);
    // Typing one more staff unit changes the vacant figure before any post. For example, units 2
    // and vacant 0.5 become units 3 and vacant 1.5.
    ASSERT_TRUE(w->DBGDSetStaff->GoTo(row, 2));
    const double free = staff.Field("STF_FREE").toDouble();
    ASSERT_TRUE(w->DBGDSetStaff->Model()->setData(m->index(row, 2), QString::number(staff.Field("STF_VACANCY").toDouble() + 1),
                                                  Qt::EditRole));
    EXPECT_NEAR(staff.Field("STF_FREE").toDouble(), free + 1, 1e-9);
    // A false result is what this test expects from PostPosition here. The same holds for
    // EditPosition and EnterPositionText in the print test.
    ASSERT_FALSE(w->Schedule().PostPosition());

    // the next opening comes back to the department used last
    ASSERT_TRUE(w->SelectDepartment(demo.other));
    // Closing writes demo.other as the last department. The fresh window must then open on it in
    // both the schedule and the tree.
    w->close();
    Settle();
    BrowseStaff *again = Open();
    EXPECT_EQ(again->Schedule().CurrentDepartment(), demo.other);
    EXPECT_EQ(again->TVDep->CurrentKey().toInt64(), demo.other);
}

TEST_F(BrowseStaffTest, TitleSortOutlivesTheDepartment)
{
    BrowseStaff *w = Open();
    ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
    const GridModel *m = w->DBGDSetStaff->Model();
    // A title click on column 1 sorts by name. CompareTextRu gives the order the check expects.
    emit w->DBGDSetStaff->titleClicked(1);
    EXPECT_EQ(m->SortColumn(), 1);
    auto sortedByName = [&] {
        for (int r = 1; r < m->RowCount(); ++r)
            if (CompareTextRu(m->TextAt(r - 1, 1), m->TextAt(r, 1)) > 0) return false;
        return true;
    };
    EXPECT_TRUE(sortedByName());
    ASSERT_TRUE(w->SelectDepartment(demo.other));
    // With fewer than two rows, the second sort check would pass without proving anything.
    ASSERT_GT(m->RowCount(), 1);
    EXPECT_TRUE(sortedByName());
}

TEST_F(BrowseStaffTest, InsertOnTheOrganisationIsRefused)
{
    BrowseStaff *w = Open();
    // The organisation's own department key is the root row of the tree.
    ASSERT_TRUE(w->SelectDepartment(demo.orgDepId));  // the organisation row, chosen in the tree
    const int total = Db("SELECT COUNT(*) FROM STAFF").toInt();
    // The driver records each message box shown while it lives. Here it sees one refusal, no
    // insert state and no new STAFF row.
    ModalDriver driver;
    w->NInsertClick();
    Settle();
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_EQ(driver.messages[0], "Добавление записей на верхний уровень недопустимо");
    EXPECT_EQ(w->Schedule().DSetStaff.GetState(), DataSet::State::Browse);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF").toInt(), total);
}

TEST_F(BrowseStaffTest, DeletesAskFirst)
{
    BrowseStaff *w = Open();
    ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
    const int row = AllowanceRow(*w);
    // The cursor goes onto the position with allowances. The test then records its id and its
    // allowance count before any delete.
    ASSERT_TRUE(w->DBGDSetStaff->GoTo(row, 6));
    const int64_t stf = w->Schedule().DSetStaff.Field("STF_ID").toInt64();
    const int allowances = w->DBGDSetStaffStimulate->Model()->RowCount();

    {
        ModalDriver driver;
        // The four blocks run in order. First the position delete is cancelled, then the allowance
        // delete is cancelled, then one allowance is confirmed, and finally the position is
        // confirmed. The last step also removes every allowance left under that STF_ID.
        driver.ThenMessage(QMessageBox::Cancel);
        w->NDeleteClick();
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_EQ(driver.messages[0],
                  QString("Вы действительно хотите удалить профессию - \"%1\"").arg(demo.allowanceProfCode));
        EXPECT_EQ(driver.captions[0], "Внимание!!!");
        EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toInt(), 1);
    }
    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Cancel);
        w->NDeleteStimulClick();
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_EQ(driver.messages[0], "Вы действительно хотите удалить надбавку?");
        EXPECT_EQ(driver.captions[0], "Внимание!!!");
        EXPECT_EQ(w->DBGDSetStaffStimulate->Model()->RowCount(), allowances);
    }
    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Ok);
        w->NDeleteStimulClick();
        Settle();
        EXPECT_EQ(w->DBGDSetStaffStimulate->Model()->RowCount(), allowances - 1);
        EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt(), allowances - 1);
    }
    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Ok);
        w->NDeleteClick();
        Settle();
        EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toInt(), 0);
        EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", stf}}).toInt(), 0);
    }
    // an empty department asks nothing
    ASSERT_TRUE(w->SelectDepartment(demo.empty));
    ModalDriver driver;
    w->NDeleteClick();
    w->NDeleteStimulClick();
    Settle();
    EXPECT_TRUE(driver.messages.isEmpty());
}

TEST_F(BrowseStaffTest, EditsAreSavedOnTheWayOutOrKeepTheWindow)
{
    BrowseStaff *w = Open();
    ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
    GridModel *m = w->DBGDSetStaff->Model();
    const int row = AllowanceRow(*w);
    ASSERT_TRUE(w->DBGDSetStaff->GoTo(row, 2));
    const int64_t stf = w->Schedule().DSetStaff.Field("STF_ID").toInt64();

    // a salary typed in the grid recomputes the average; a non-number is refused with a message
    {
        ModalDriver driver;
        // Column 5 is salary level 1. The refusal message is only required to mention 1.
        EXPECT_FALSE(m->setData(m->index(row, 5), QString("двенадцать"), Qt::EditRole));
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_TRUE(driver.messages[0].contains("1")) << driver.messages[0].toStdString();
    }
    // Levels 1 to 5 become 12000, 0, 15000, 0 and 0. The average column reads 13500.00, which is
    // (12000 + 15000) / 2. The zero levels are left out; averaging all five would give 5400.
    for (int c = 5; c <= 9; ++c) ASSERT_TRUE(m->setData(m->index(row, c), QString(c == 5 ? "12000" : c == 7 ? "15000" : "0"), Qt::EditRole));
    // Spaces and non-breaking spaces used as thousands separators are stripped before comparing.
    EXPECT_EQ(m->TextAt(row, 10).remove(' ').remove(QChar(0xA0)), "13500.00");
    EXPECT_EQ(w->Schedule().DSetStaff.GetState(), DataSet::State::Edit);

    // "Выход" saves the position and closes
    QPointer<BrowseStaff> guard(w);
    // Exit posts the pending edit and closes. The guard turning null shows that the
    // delete-on-close window is gone.
    w->NExitClick();
    Settle();
    EXPECT_FALSE(guard);
    EXPECT_EQ(Db("SELECT STF_RATE_AVERAGE FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toMoney(), M("13500"));

    // a new position without a profession keeps the window open, the cursor on the name
    w = Open();
    ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
    m = w->DBGDSetStaff->Model();
    w->NInsertClick();
    const int newRow = w->DBGDSetStaff->CurrentRow();
    // Only the staff units are filled in, and the profession is left empty.
    ASSERT_TRUE(m->setData(m->index(newRow, 2), QString("2"), Qt::EditRole));
    guard = w;
    {
        ModalDriver driver;
        // The close is refused. The window stays visible with the row still in insert, and the
        // cursor moves to column 1, the profession name, for the user to fill in.
        w->close();
        Settle();
        ASSERT_TRUE(guard);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_EQ(driver.messages[0], "Заполните профессию");
        EXPECT_EQ(w->DBGDSetStaff->CurrentColumn(), 1);
        EXPECT_EQ(w->Schedule().DSetStaff.GetState(), DataSet::State::Insert);
    }
    // with the profession chosen the close goes through and the position is there
    m->SetValue(newRow, 1, Value(demo.freeProfId));
    w->close();
    Settle();
    EXPECT_FALSE(guard);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM STAFF WHERE DEP_ID = :D AND PROF_ID = :P",
                 {{"D", demo.withAllowances}, {"P", demo.freeProfId}}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Db("SELECT STF_VACANCY FROM STAFF WHERE DEP_ID = :D AND PROF_ID = :P",
                        {{"D", demo.withAllowances}, {"P", demo.freeProfId}}).toDouble(), 2.0);
}

TEST_F(BrowseStaffTest, UntouchedNewRowsGoQuietlyWhenLeft)
{
    // a new row nobody typed into is dropped on the way out: no check message, no write
    struct Case {
        bool position;  // a new position, else a new allowance of the demo's position
        const char *how;
    } cases[] = {
        {true, "row"},    {true, "department"},  {true, "other grid"},  {true, "insert"},  {true, "exit"},  {true, "close"},
        {true, "title"},  {false, "row"},        {false, "position"},   {false, "department"}, {false, "other grid"},
        {false, "insert"}, {false, "close"},     {false, "title"},
    };
    // The row counts are taken once, before any case. Every case must leave both tables as they
    // were.
    const int staff = Count("STAFF"), allowances = Count("STAFFSTIMULATE");
    for (const Case &c : cases) {
        const QString how = c.how;
        const std::string what = std::string(c.position ? "position, " : "allowance, ") + c.how;
        // The window is active because several cases move focus by clicking.
        BrowseStaff *w = OpenActive();
        ASSERT_TRUE(w->SelectDepartment(demo.withAllowances)) << what;
        const int position = AllowanceRow(*w);
        ASSERT_GE(position, 0);
        // Clicking the position makes it current, so the allowance grid shows its allowances.
        ClickCell(w->DBGDSetStaff, position, 1);
        DataGrid *grid = c.position ? w->DBGDSetStaff : w->DBGDSetStaffStimulate;
        DataGrid *other = c.position ? w->DBGDSetStaffStimulate : w->DBGDSetStaff;
        DataSet &set = c.position ? w->Schedule().DSetStaff : w->Schedule().DSetStaffStimulate;
        const int rows = grid->Model()->RowCount();
        // A grid with rows is needed: the row and position cases click row 0 or 1, and the row
        // count is compared afterwards.
        ASSERT_GT(rows, 0) << what;
        if (c.position) w->NInsertClick();
        else w->NInsertStimulClick();
        Settle();
        ASSERT_EQ(set.GetState(), DataSet::State::Insert) << what;
        // After insert, focus is in the grid being inserted into. Leaving the grid is what the
        // cases test.
        ASSERT_TRUE(HasFocus(grid)) << what;

        QPointer<BrowseStaff> guard(w);
        ModalDriver driver;
        if (how == "row") ClickCell(grid, 0, 1);
        else if (how == "position") ClickCell(w->DBGDSetStaff, position == 0 ? 1 : 0, 1);
        else if (how == "department") ClickDepartment(*w, demo.other);
        else if (how == "other grid") ClickInto(other, c.position ? -1 : position, 4);
        else if (how == "insert") c.position ? w->NInsertClick() : w->NInsertStimulClick();
        else if (how == "exit") w->NExitClick();
        else if (how == "title") emit grid->Header()->sectionClicked(1);
        else w->close();
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty()) << what << ": " << driver.messages.join(" | ").toStdString();
        EXPECT_EQ(Count("STAFF"), staff) << what;
        EXPECT_EQ(Count("STAFFSTIMULATE"), allowances) << what;
        // Exit and close must both destroy the window without a message.
        if (how == "exit" || how == "close") {
            EXPECT_FALSE(guard) << what;
            continue;
        }
        ASSERT_TRUE(guard) << what;
        EXPECT_EQ(w->Schedule().CurrentDepartment(), how == "department" ? demo.other : demo.withAllowances) << what;
        EXPECT_EQ(w->TVDep->CurrentKey().toInt64(), w->Schedule().CurrentDepartment()) << what;
        // A second insert replaces the untouched row rather than stacking a second one. So the
        // grid grows by exactly one and stays in insert.
        if (how == "insert") {
            // the untouched row made way for a new one
            EXPECT_EQ(set.GetState(), DataSet::State::Insert) << what;
            EXPECT_EQ(grid->Model()->RowCount(), rows + 1) << what;
        } else {
            EXPECT_EQ(set.GetState(), DataSet::State::Browse) << what;
            // After a department or position move, the grid shows another set of rows, so its row
            // count is not compared.
            if (how != "department" && how != "position") {
                EXPECT_EQ(grid->Model()->RowCount(), rows) << what;
            }
        }
        w->close();
        Settle();
        EXPECT_FALSE(guard) << what;
    }
}

TEST_F(BrowseStaffTest, TypedRowsStillMeetTheChecksOnTheWayOut)
{
    // a new row the user typed into is checked as always when left
    struct Case {
        bool position;
        const char *how;
        const char *message;
    } cases[] = {
        {true, "department", "Заполните профессию"},
        {true, "other grid", nullptr},  // not a save: the row waits in the grid
        {false, "position", "Не заполнена надбавка"},
        {false, "department", "Не заполнена надбавка"},
    };
    // In each case a value is left typed into an open cell editor of a new row, then the user
    // moves away.
    const int staff = Count("STAFF"), allowances = Count("STAFFSTIMULATE");
    for (const Case &c : cases) {
        const QString how = c.how;
        const std::string what = std::string(c.position ? "position, " : "allowance, ") + c.how;
        BrowseStaff *w = OpenActive();
        ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
        const int position = AllowanceRow(*w);
        ClickCell(w->DBGDSetStaff, position, 1);
        if (c.position) w->NInsertClick();
        else w->NInsertStimulClick();
        Settle();
        DataGrid *grid = c.position ? w->DBGDSetStaff : w->DBGDSetStaffStimulate;
        DataSet &set = c.position ? w->Schedule().DSetStaff : w->Schedule().DSetStaffStimulate;
        // typed into an editor that is still open when the user leaves
        const int column = grid->Model()->GridColumnOf(c.position ? "STF_VACANCY" : "STIM_PERCENT");
        ClickCell(grid, grid->CurrentRow(), column);
        // The editor is opened and 3 is typed without committing. Leaving the cell is what commits
        // the value.
        ViewOf(grid, column)->edit(grid->Model()->index(grid->CurrentRow(), column));
        TypeText("3");

        ModalDriver driver;
        if (how == "position") ClickCell(w->DBGDSetStaff, position == 0 ? 1 : 0, 1);
        else if (how == "department") ClickDepartment(*w, demo.other);
        else ClickInto(w->DBGDSetStaffStimulate, -1, 4);
        Settle();
        // A refusal keeps the department, leaves the row in insert and writes nothing. Moving to
        // the other grid shows no message at all, yet the row stays in insert.
        if (c.message) {
            ASSERT_EQ(driver.messages.size(), 1) << what;
            EXPECT_EQ(driver.messages[0], QString::fromUtf8(c.message)) << what;
            EXPECT_EQ(w->Schedule().CurrentDepartment(), demo.withAllowances) << what;
        } else {
            EXPECT_TRUE(driver.messages.isEmpty()) << what;
        }
        EXPECT_EQ(set.GetState(), DataSet::State::Insert) << what;
        EXPECT_EQ(Count("STAFF"), staff) << what;
        EXPECT_EQ(Count("STAFFSTIMULATE"), allowances) << what;
        // given up, the row goes and the window closes
        grid->CancelRow();
        w->close();
        Settle();
    }
}

TEST_F(BrowseStaffTest, TypedEditsAreSavedOnEveryMove)
{
    // a value typed into an open cell editor reaches the database whichever way the user moves on
    struct Case {
        bool position;  // typed into the position, else into its first allowance
        const char *how;
    } cases[] = {
        {true, "department"}, {true, "allowance insert"}, {true, "exit"}, {true, "close"},
        {false, "department"}, {false, "position"}, {false, "exit"}, {false, "close"},
    };
    // Each case writes a different number, 11 upward, into the same position or allowance. A value
    // left over from an earlier case cannot pass as this one's.
    int value = 10;
    for (const Case &c : cases) {
        const QString how = c.how;
        const std::string what = std::string(c.position ? "position, " : "allowance, ") + c.how;
        ++value;
        BrowseStaff *w = OpenActive();
        ASSERT_TRUE(w->SelectDepartment(demo.withAllowances));
        const int position = AllowanceRow(*w);
        ClickCell(w->DBGDSetStaff, position, 1);
        const int64_t stf = w->Schedule().DSetStaff.Field("STF_ID").toInt64();
        // After the position is clicked, the allowance cursor stands on its first allowance. Its
        // id is read here, before anything is typed.
        const int64_t stfs = w->Schedule().DSetStaffStimulate.Field("STFS_ID").toInt64();
        DataGrid *grid = c.position ? w->DBGDSetStaff : w->DBGDSetStaffStimulate;
        const int column = grid->Model()->GridColumnOf(c.position ? "STF_PERCENT_STAG" : "STIM_PERCENT");
        const int row = c.position ? position : 0;
        ClickCell(grid, row, column);
        ViewOf(grid, column)->edit(grid->Model()->index(row, column));
        // Once edit() runs, the focus widget is the cell's line editor. It is cleared before
        // typing so the old value does not stay in front.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << what;
        editor->clear();
        TypeText(QString::number(value));

        QPointer<BrowseStaff> guard(w);
        ModalDriver driver;
        if (how == "department") ClickDepartment(*w, demo.other);
        else if (how == "position") ClickCell(w->DBGDSetStaff, position == 0 ? 1 : 0, 1);
        else if (how == "allowance insert") w->NInsertStimulClick();
        else if (how == "exit") w->NExitClick();
        else w->close();
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty()) << what << ": " << driver.messages.join(" | ").toStdString();
        // The saved value is read back from the row that was edited, by its id. No message may
        // have appeared, whichever way the user moved on.
        const double saved = c.position
                                 ? Db("SELECT STF_PERCENT_STAG FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toDouble()
                                 : Db("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STFS_ID = :S", {{"S", stfs}}).toDouble();
        EXPECT_DOUBLE_EQ(saved, value) << what;
        // Exit and close have already destroyed the window. The other moves leave it open for the
        // test to close.
        if (guard) {
            w->close();
            Settle();
        }
        EXPECT_FALSE(guard) << what;
    }
}

TEST_F(BrowseStaffTest, ChooseModeHandsBackTheSelectedSalary)
{
    const Value level3 = Db("SELECT S.STF_RATE_BEGIN3 FROM STAFF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                            "WHERE S.DEP_ID = :D AND P.PROF_COD = :C", {{"D", demo.withAllowances}, {"C", demo.allowanceProfCode}});
    const Value average = Db("SELECT S.STF_RATE_AVERAGE FROM STAFF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                             "WHERE S.DEP_ID = :D AND P.PROF_COD = :C", {{"D", demo.withAllowances}, {"C", demo.allowanceProfCode}});
    const int64_t prof = Db("SELECT PROF_ID FROM PROFESSION WHERE DEP_ID_INTERNAL = :O AND PROF_COD = :C",
                            {{"O", demo.org}, {"C", demo.allowanceProfCode}}).toInt64();
    // Level 3 and the average must differ, or the button and menu cases could not be told apart.
    ASSERT_NE(level3.toMoney(), average.toMoney());

    struct Case {
        const char *how;
        int column;      // grid column the cursor stands on
        bool chosen;
        Money salary;
    } cases[] = {
        {"button", 7, true, level3.toMoney()},        // level 3
        {"menu", 1, true, average.toMoney()},         // the profession name
        {"double click", 9, true, Db("SELECT S.STF_RATE_END FROM STAFF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                                     "WHERE S.DEP_ID = :D AND P.PROF_COD = :C",
                                     {{"D", demo.withAllowances}, {"C", demo.allowanceProfCode}}).toMoney()},
        {"exit", 7, false, Money()},
        {"close box", 7, false, Money()},
    };
    // an open browse window is closed first
    QPointer<QWidget> browse = WindowRegistry::Instance().ShowSingle("BrowseStaff", [&] { return new BrowseStaff(dm); });
    ASSERT_TRUE(browse);
    for (const Case &c : cases) {
        bool sawTree = false;
        ModalDriver driver;
        // The callback receives the modal window that ChooseStaffPosition opens, and acts as the
        // user in it.
        driver.Then([&](QWidget *modal) {
            auto *w = qobject_cast<BrowseStaff *>(modal);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->ChooseMode());
            EXPECT_TRUE(w->NSelect->isEnabled());
            // the tree opened on the editor's department
            sawTree = w->Schedule().CurrentDepartment() == demo.withAllowances &&
                      w->TVDep->CurrentKey().toInt64() == demo.withAllowances;
            const int row = AllowanceRow(*w);
            ASSERT_GE(row, 0);
            ASSERT_TRUE(w->DBGDSetStaff->GoTo(row, c.column));
            const QString how = c.how;
            if (how == "button") w->NSelect->click();
            else if (how == "menu") w->ASelect->trigger();
            else if (how == "double click") {
                const QRect cell = w->DBGDSetStaff->visualRect(w->DBGDSetStaff->Model()->index(row, c.column));
                QTest::mouseDClick(w->DBGDSetStaff->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (how == "exit") w->NExit->click();
            else w->close();
        });
        // This call returns only after the modal window closes. The result is empty when nothing
        // was chosen.
        const Choice chosen = ChooseStaffPosition(dm, nullptr, demo.withAllowances);
        Settle();
        EXPECT_TRUE(sawTree) << c.how;
        EXPECT_FALSE(browse) << c.how;
        EXPECT_EQ(chosen.has_value(), c.chosen) << c.how;
        EXPECT_EQ(WindowRegistry::Instance().Find("BrowseStaff"), nullptr) << c.how;
        if (!chosen) continue;
        EXPECT_EQ(chosen->SelectedSalary, c.salary) << c.how;
        // The key handed back is the PROF_ID of the profession with this code inside the
        // organisation, matched through DEP_ID_INTERNAL.
        EXPECT_EQ(chosen->SelectedKey, prof);
        EXPECT_EQ(chosen->SelectedDepartmentKey, demo.withAllowances);
    }
}

TEST_F(BrowseStaffTest, ChoosingOnAnEmptyNewRowChoosesNothing)
{
    // a new row nobody filled in is no post: nothing goes back to the editor, the window stays
    const int staff = Count("STAFF");
    // Each way of choosing is tried on a freshly inserted row that is left empty.
    for (const char *how : {"button", "menu", "double click", "enter"}) {
        const QString way = how;
        bool stayed = false, stillEmpty = false;
        ModalDriver driver;
        driver.Then([&](QWidget *modal) {
            auto *w = qobject_cast<BrowseStaff *>(modal);
            ASSERT_NE(w, nullptr);
            // The window is made active so that Return reaches the grid.
            ShowActive(w);
            ASSERT_EQ(w->Schedule().CurrentDepartment(), demo.withAllowances);
            w->NInsertClick();
            Settle();
            ASSERT_EQ(w->Schedule().DSetStaff.GetState(), DataSet::State::Insert);
            const int row = w->DBGDSetStaff->CurrentRow();
            QPointer<BrowseStaff> guard(w);
            if (way == "button") w->NSelect->click();
            else if (way == "menu") w->ASelect->trigger();
            else if (way == "double click") DoubleClickCell(w->DBGDSetStaff, row, 5);
            else PressKey(Qt::Key_Return);
            Settle();
            // The window must still be open, with nothing chosen. The callback then closes it
            // itself so that ChooseStaffPosition returns.
            stayed = guard && w->isVisible();
            stillEmpty = guard && !w->Chosen();
            if (guard) w->close();
        });
        const Choice chosen = ChooseStaffPosition(dm, nullptr, demo.withAllowances);
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty()) << how << ": " << driver.messages.join(" | ").toStdString();
        EXPECT_TRUE(stayed) << how;
        EXPECT_TRUE(stillEmpty) << how;
        EXPECT_FALSE(chosen) << how;
        EXPECT_EQ(Count("STAFF"), staff) << how;
    }
}

TEST_F(BrowseStaffTest, HeaderButtonOpensTheSettingsModally)
{
    BrowseStaff *w = Open();
    QString opened;
    bool modal = false;
    ModalDriver driver;
    // The header button opens the settings window, FormCorporate, application-modal. The callback
    // records its class and modality, then closes it so the click returns.
    driver.Then([&](QWidget *m) {
        opened = QString::fromLatin1(m->metaObject()->className());
        modal = m->windowModality() == Qt::ApplicationModal;
        m->close();
    });
    w->NShapka->click();
    Settle();
    EXPECT_EQ(opened, "FormCorporate");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(BrowseStaffTest, TheMenuCommandOpensOneWindowInBrowseMode)
{
    // The browse window's factory is registered before the main window runs the command.
    RegisterBrowseStaff();
    MainVirmena main(dir.File("virmena.ini"));
    ASSERT_TRUE(main.CommandAction("NBrowseStaff")->isEnabled());
    main.RunCommand("NBrowseStaff");
    auto *w = qobject_cast<BrowseStaff *>(WindowRegistry::Instance().Find("BrowseStaff"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Mode(), OpenMode::Browse);
    EXPECT_FALSE(w->NSelect->isEnabled());
    // Running the command a second time brings back the same registered window instead of opening
    // another.
    main.RunCommand("NBrowseStaff");
    EXPECT_EQ(WindowRegistry::Instance().Find("BrowseStaff"), w);
    w->close();
    Settle();
    // Closing the window takes it out of the registry.
    EXPECT_EQ(WindowRegistry::Instance().Find("BrowseStaff"), nullptr);
}

}  // namespace

// The prints read the whole organisation without moving the tree: the same department stays
// current, what the user typed is saved first, and the variant follows the check boxes.
TEST_F(BrowseStaffTest, PrintsKeepTheDepartmentSaveEditsAndFollowTheVariant)
{
    BrowseStaff *w = Open();
    ClickDepartment(*w, demo.other);
    ASSERT_EQ(w->Schedule().CurrentDepartment(), demo.other);
    TempDir sheets;
    // Spreadsheets are written into the temporary directory. The second argument is passed as
    // false.
    w->SetSpreadsheetOutput(sheets.Path(), false);
    w->CBExcel->setChecked(true);

    // a typed number of rates not yet posted goes to the database before the print
    ASSERT_FALSE(w->Schedule().EditPosition());
    ASSERT_FALSE(w->Schedule().EnterPositionText("STF_VACANCY", "7.25"));
    const Value stf = w->Schedule().DSetStaff.Field("STF_ID");
    w->CB_FULL->setChecked(true);
    w->NPrintStaff->click();
    Settle();
    // The file name starts with the variant's caption, the full one here.
    EXPECT_TRUE(QFileInfo(w->LastSpreadsheet()).fileName().startsWith(QStringLiteral("Штатное расписание (с доплатами) ")))
        << w->LastSpreadsheet().toStdString();
    EXPECT_DOUBLE_EQ(Db("SELECT STF_VACANCY FROM STAFF WHERE STF_ID = :S", {{"S", stf}}).toDouble(), 7.25);
    EXPECT_EQ(w->Schedule().CurrentDepartment(), demo.other);
    EXPECT_EQ(w->TVDep->CurrentKey().toInt64(), demo.other);

    w->CB_Short->setChecked(true);
    EXPECT_FALSE(w->CB_FULL->isChecked());
    w->NPrintStaff->click();
    Settle();
    EXPECT_TRUE(QFileInfo(w->LastSpreadsheet()).fileName().startsWith(QStringLiteral("Штатное расписание (краткое) ")));

    // the three lists of "Печать Списков"
    QStringList captions;
    // Each list action writes its own file, named by the action's text plus a space. The
    // department stays current throughout.
    for (QAction *a : w->PMPrintLists->actions()) {
        captions << a->text();
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        Settle();
        EXPECT_TRUE(QFileInfo(w->LastSpreadsheet()).fileName().startsWith(a->text() + " ")) << a->text().toStdString();
        EXPECT_EQ(w->Schedule().CurrentDepartment(), demo.other);
    }
    EXPECT_EQ(captions, (QStringList{"Список сотрудников", "Вакансии по штатному", "Вакансии по профессиям"}));
    // Five files is the two staff prints plus the three lists.
    EXPECT_EQ(QDir(sheets.Path()).entryList(QDir::Files).size(), 5);

    // without "Печать в Excel": the preview, and still the same department
    w->CBExcel->setChecked(false);
    w->CB_Short->setChecked(false);
    int pages = 0;
    QStringList texts;
    // the preview comes once the list is built (after a progress dialog on a slow machine)
    QTimer previewWatch;
    previewWatch.setInterval(10);
    QObject::connect(&previewWatch, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
            pages = preview->Report().PageCount();
            texts = preview->Report().PageTexts(0);
            preview->reject();
            previewWatch.stop();
        }
    });
    previewWatch.start();
    w->NPrintStaff->click();
    Settle();
    // More than one page fits a print of the whole organisation rather than one department.
    // Printing to the preview leaves no spreadsheet name behind.
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("ШТАТНОЕ РАСПИСАНИЕ")));
    EXPECT_TRUE(w->LastSpreadsheet().isEmpty());
    EXPECT_EQ(w->Schedule().CurrentDepartment(), demo.other);
    EXPECT_EQ(w->TVDep->CurrentKey().toInt64(), demo.other);
}
