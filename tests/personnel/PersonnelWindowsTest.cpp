// The card index, the employee editor and the break window as the user drives them, offscreen,
// on a real database: adding an employee with two posts and allowances, reopening and comparing
// the stored rows and the shown pay with the reports' computation, cancelling, refused input,
// the search messages, deleting with both warnings, the stored sort, the "Картотека" command.
#include "PersonnelTestDb.h"
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/ModifiEmpList.h"
#include "personnel/ModifiEmpsSpec.h"
#include "personnel/PersonnelCommands.h"
#include "staff/BrowseStaff.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/TariffCalculator.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/FilterRow.h"
#include "ui/GridModel.h"
#include "ui/ModelessEditor.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRegistry.h"
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
// Report date for the card index and the editors; seniority is counted up to it, so a start of
// 2018-01-01 gives 8 years.
const QDate kReport = D(1, 1, 2026);

class WindowsTest : public PersonnelDb {
protected:
    // Holds the session's settings file, so the sort the card index stores on closing stays within
    // the test.
    TempDir dir;
    std::unique_ptr<DMVirmena> dm;

    void SetUp() override
    {
        // The application object must exist before the fixture opens its database and any window
        // is built.
        TestApp();
        PersonnelDb::SetUp();
    }
    void TearDown() override
    {
        // Visible windows are closed and their deferred deletions run by Settle before the session
        // they use is destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        Settle();
        dm.reset();
    }

    void Session(int org)
    {
        // A fresh session on the test's own database copy, with settings in the temporary folder;
        // the organisation name is read from its top department (parent 0).
        dm = std::make_unique<DMVirmena>(dir.File("virmena.ini"));
        dm->SwitchDatabase(tdb.FilePath());
        dm->OrganisationKey = org;
        dm->OrganisationName = Q("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :O",
                                 {{"O", org}}).toString();
        // Read last, after the organisation key is set.
        dm->LoadTariffSettings();
    }

    BrowseEmpList *OpenCardIndex()
    {
        // Deleted on close, so a QPointer to it empties once it closes; the report date is set
        // before show so the first read uses it.
        auto *w = new BrowseEmpList(*dm);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->E_Date->setDate(kReport);
        w->show();
        Settle();
        return w;
    }

    // What the user does in an entry field: types, then leaves it.
    static void Type(QLineEdit *edit, const QString &text)
    {
        // selectAll before insert replaces the whole text, and editingFinished is emitted by hand
        // so the editor takes the text over as it would when focus leaves the field.
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        emit edit->editingFinished();
        Settle();
    }

    // An allowance typed into the editor's grid.
    static void AddAllowance(ModifiEmpList &ed, int stimId, const Value &percent, const Value &sum)
    {
        // The new allowance row becomes current. The ASSERTs below end only this helper on
        // failure; the calling test goes on.
        ed.NInsertStimClick();
        DataGrid *g = ed.DBGDSetEmpsStimulate;
        GridModel *m = g->Model();
        const int row = m->CurrentRow();
        ASSERT_GE(row, 0);
        m->SetValue(row, 1, Value(stimId));  // the name column sets the kind
        // Percentage and sum are set only when given, so each allowance here carries one or the
        // other.
        if (!percent.isNull()) m->SetValue(row, m->GridColumnOf("STIM_PERCENT"), percent);
        if (!sum.isNull()) m->SetValue(row, m->GridColumnOf("STIM_SUM"), sum);
        // Posting the row is what makes the editor count it into the shown totals.
        ASSERT_TRUE(g->PostRow());
        Settle();
    }

    // The shown figures against the reports' computation of the stored post (no percentage
    // here needs rounding, so the two agree to the kopeck).
    void ExpectShownPay(ModifiEmpList &ed, int org)
    {
        // The expected figures come from the calculator the reports use. It is fed the editor's
        // current post, the employee row's two seniority starts and kReport.
        LiveTariffSource source(*read, org);
        TariffCalculator calc(&source);
        calc.SetSettings(ReadTariffSettings(*read, org));
        EmployeeEditorData &d = ed.Data();
        const PayBreakdown pay = calc.ComputeAssignmentPay(AssignmentRowFrom(d.DSetEmpStaf.Table().Current()),
                                                           d.DSetEmpList.Field("EMP_DSTAGE").toDate(), kReport,
                                                           d.DSetEmpList.Field("EMP_DSPECSTAG").toDate(), true);
        // Only the larger of the two seniorities is paid, and it must be non-zero, so the
        // seniority figures really take part in the comparison.
        const Money paidSeniority = std::max(pay.OrdinarySenioritySum, pay.SpecialSenioritySum);
        EXPECT_EQ(ed.E_Itog1->text(), ModifiEmpList::DisplayMoney(pay.RatePay));
        EXPECT_EQ(ed.E_EMPS_GRADE_COUNTRY->text(), ModifiEmpList::DisplayMoney(pay.RuralIncrease));
        EXPECT_EQ(ed.E_Koeff6->text(), ModifiEmpList::DisplayMoney(pay.OrdinarySeniorityPercent));
        EXPECT_EQ(ed.E_Itog6->text(), ModifiEmpList::DisplayMoney(pay.OrdinarySenioritySum));
        EXPECT_EQ(ed.E_Koeff7->text(), ModifiEmpList::DisplayMoney(pay.SpecialSeniorityPercent));
        EXPECT_EQ(ed.E_Itog7->text(), ModifiEmpList::DisplayMoney(pay.SpecialSenioritySum));
        EXPECT_EQ(ed.E_Itog8->text(), ModifiEmpList::DisplayMoney(pay.TotalPay));
        EXPECT_EQ(ed.E_MROT->text(), ModifiEmpList::DisplayMoney(pay.MinimumWageTopUp));
        // The footer of column 6 in the allowance grid is the allowances' total, compared with
        // compensating plus stimulating sums.
        EXPECT_EQ(ed.DBGDSetEmpsStimulate->Model()->FooterValue(6).toMoney(),
                  pay.CompensationSum + pay.StimulationSum);
        EXPECT_NE(paidSeniority, Money());
    }

    // Packs the employee row, each post in key order and each allowance in key order into one
    // text, "employee|posts|allowances", so a whole save or a cancelled edit is checked with one
    // comparison; null flags and sums come out as 0 or empty.
    QString Stored(int64_t emp)
    {
        return Q("SELECT (SELECT LIST(EMP_TAB || ':' || EMP_FNAME || ':' || EMP_SEX || ':' || EMP_DSTAGE) FROM EMPLIST "
                 "WHERE EMP_ID = :E) || '|' || "
                 "(SELECT LIST(X) FROM (SELECT DEP_ID || ':' || PROF_ID || ':' || EMPS_RATE || ':' "
                 "|| CAST(EMPS_QUANTRATE AS NUMERIC(9, 2)) || ':' || COALESCE(EMPS_BASIC, 0) || ':' "
                 "|| COALESCE(EMPS_STAGE, 0) || ':' || COALESCE(EMPS_SPECSTAG, 0) || ':' "
                 "|| COALESCE(EMPS_GRADE_COUNTRY, 0) AS X "
                 "FROM EMPSTAF WHERE EMP_ID = :E ORDER BY EMPS_ID)) || '|' || "
                 "(SELECT LIST(X) FROM (SELECT STIM_ID || ':' || COALESCE(CAST(STIM_PERCENT AS NUMERIC(9, 2)), '') || ':' || COALESCE(STIM_SUM, '') "
                 "AS X FROM EMPSSTIMULATE WHERE EMP_ID = :E ORDER BY EMPSS_ID)) FROM RDB$DATABASE",
                 {{"E", emp}}).toString();
    }
};
}

TEST_F(WindowsTest, AnEmployeeAddedWithTwoPostsIsStoredAndShownAsTheReportsComputeIt)
{
    const Small s = MakeSmall();
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    QPointer<BrowseEmpList> guard(browse);
    EXPECT_EQ(browse->windowTitle(), "Картотека работников");
    // The card index opens on the organisation's top department.
    EXPECT_EQ(browse->Data().SelectedDepartment(), s.root);

    browse->NInsertClick();
    Settle();
    QPointer<ModifiEmpList> ed = browse->Editor();
    ASSERT_TRUE(ed);
    EXPECT_FALSE(browse->isEnabled());  // until the editor is gone
    EXPECT_EQ(ed->windowTitle(), "Добавление данных о работнике");
    // Number 1 is offered because the small organisation has no employees yet.
    EXPECT_EQ(ed->DBEdit_TAB->toolTip(), "Первый свободный табельный номер - 1");
    // Disabled while adding; after reopening the stored employee it is enabled.
    EXPECT_FALSE(ed->NEmpsSpec->isEnabled());

    Type(ed->DBEdit_TAB, "12");
    Type(ed->DBEdit_FName, "Смирнова");
    Type(ed->DBEdit_NName, "Анна");
    Type(ed->DBE_EMP_DSTAGE, "01.01.2018");
    Type(ed->DBE_EMP_DSPECSTAG, "01.01.2020");
    // Button 1 of the sex group, stored as EMP_SEX 1 in the expected text below.
    ed->DBRadioGroup1->button(1)->click();

    // Main post: 20 000 in therapy, rural, ordinary seniority; a sum and a percentage.
    ed->NInsertStafClick();
    // Department and profession are set through the editor's data, not through the choose dialogs,
    // which a later test drives.
    ed->Data().ChooseDepartment(s.therapy);
    ed->Data().ChooseProfession(s.doctor);
    Settle();
    EXPECT_EQ(ed->DBE_Dep_Def->text(), "02 Терапия");
    EXPECT_EQ(ed->DBE_Prof_Def->text(), "101 Врач-терапевт");
    Type(ed->DBE_EMPS_RATE, "20000");
    Type(ed->DBE_EMPS_QUANTRATE, "1");
    ed->DB_EMPS_GRADE_COUNTRY->click();
    ed->DBE_EMPS_STAG->click();
    Settle();
    // 25 000 is the 20 000 rate with the 25 % rural increase.
    EXPECT_EQ(ed->E_Itog1->text(), ModifiEmpList::DisplayMoney(M("25000")));
    AddAllowance(*ed, 1, {}, Value(M("1000")));  // compensating sum, prorated
    AddAllowance(*ed, 6, Value(15.0), {});       // stimulating, 15 %
    // 37 250 adds up as 25 000, plus 30 % ordinary seniority (8 years to kReport) 7 500, plus the
    // 1 000 sum at a full rate, plus 15 % of 25 000, 3 750.
    EXPECT_EQ(ed->E_Itog8->text(), ModifiEmpList::DisplayMoney(M("37250")));

    // Second job: half a rate of a nurse in the ward, both seniorities.
    ed->NInsertStafClick();
    // The figures are per post: a new post starts at zero.
    EXPECT_EQ(ed->E_Itog8->text(), ModifiEmpList::DisplayMoney(M("0")));
    ed->Data().ChooseDepartment(s.ward);
    ed->Data().ChooseProfession(s.nurse);
    Type(ed->DBE_EMPS_RATE, "10000");
    {
        // The ward has no nurse's position: the share is over the staff schedule, a warning only.
        ModalDriver vacancy;
        Type(ed->DBE_EMPS_QUANTRATE, "0,5");
        Settle();
        // Exactly one warning, with no vacancies, because the staff schedule has doctors in
        // therapy only.
        ASSERT_EQ(vacancy.messages.size(), 1);
        EXPECT_TRUE(vacancy.messages[0].startsWith("Превышение вакансий штатного расписания. Всего вакансий - 0. "
                                                   "Заполнено - 0.5.\nОсвободите ставку"));
    }
    ed->DBE_Basic->button(1)->click();
    ed->DBE_EMPS_STAG->click();
    ed->DBE_EMPS_SPECSTAG->click();
    AddAllowance(*ed, 8, {}, Value(M("500")));   // stimulating sum, not prorated
    AddAllowance(*ed, 3, Value(10.0), {});       // compensating, 10 %
    // 7 500 adds up as 5 000 for half of 10 000, plus 30 % seniority 1 500 (only the larger of 30
    // % and the special 20 % is paid), plus the 500 sum in full, plus 10 % of 5 000, 500.
    EXPECT_EQ(ed->E_Itog8->text(), ModifiEmpList::DisplayMoney(M("7500")));
    // The grid shows only the current post's allowances: two here, of the four stored.
    EXPECT_EQ(ed->DBGDSetEmpsStimulate->Model()->RowCount(), 2);

    {
        ModalDriver driver;
        // Saving must succeed without any message box; it closes the editor, while the card index
        // stays.
        ASSERT_TRUE(ed->NSaveClick());
        Settle();
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(" / ").toStdString();
    }
    EXPECT_FALSE(ed);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(browse->isEnabled());

    const int64_t emp = Q("SELECT EMP_ID FROM EMPLIST WHERE EMP_TAB = 12 AND DEP_ID_INTERNAL = :O", {{"O", s.org}}).toInt64();
    ASSERT_GT(emp, 0);
    const QString stored = Stored(emp);
    // Tab 12, sex 1, seniority from 2018. The therapy post is 20 000 at share 1, main, with
    // ordinary seniority and rural increase. The ward post is 10 000 at share 0.50, a second job,
    // with both seniorities and no rural increase. The four allowances follow in the order they
    // were typed.
    EXPECT_EQ(stored, QStringLiteral("12:Смирнова:1:2018-01-01|%1:%2:20000.00:1.00:0:1:0:1,%3:%4:10000.00:0.50:1:1:1:0|"
                                     "1::1000.00,6:15.00:,8::500.00,3:10.00:")
                          .arg(s.therapy).arg(s.doctor).arg(s.ward).arg(s.nurse));
    // The card index was read again: the new employee's two rows are there.
    EXPECT_EQ(browse->DBGEmpList()->Model()->RowCount(), 2);

    // Reopened: the shown pay of each post is the reports' pay of the stored rows.
    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMPS_BASIC", 0}}));
    // The main post's row was located just above, so the editor reopens on it.
    browse->NModifiClick();
    Settle();
    ed = browse->Editor();
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle(), "Изменение данных о работнике");
    EXPECT_TRUE(ed->NEmpsSpec->isEnabled());
    EXPECT_EQ(ed->DBEdit_FName->text(), "Смирнова");
    EXPECT_EQ(ed->DBE_EMP_DSTAGE->text(), "01.01.2018");
    EXPECT_TRUE(ed->DBRadioGroup1->button(1)->isChecked());
    ExpectShownPay(*ed, s.org);
    // The second post: the editor's figures follow the current post.
    ed->DBGEmpStaf->GoTo(1);
    Settle();
    EXPECT_EQ(ed->DBE_EMPS_QUANTRATE->text(), "0.50");  // a share of a rate as everywhere
    EXPECT_TRUE(ed->DBE_Basic->button(1)->isChecked());
    ExpectShownPay(*ed, s.org);

    // Changes, then "Отменить": nothing of them reaches the database.
    Type(ed->DBE_EMPS_RATE, "99999");
    AddAllowance(*ed, 4, {}, Value(M("777")));
    Type(ed->DBEdit_FName, "Другая");
    ed->DBGEmpStaf->GoTo(0);
    ModalDriver confirm;
    confirm.ThenMessage(QMessageBox::Ok);
    // Deletes the therapy post inside the editor only; the question names the post's department.
    ed->NDeleteStafClick();
    Settle();
    EXPECT_EQ(confirm.messages, QStringList{"Вы действительно хотите удалить Подразделение - \"02 Терапия\""});
    EXPECT_EQ(confirm.captions, QStringList{"Внимание!!!"});
    confirm.ThenMessage(QMessageBox::Yes);  // "Отменить внесённые изменения?"
    ed->NCancelClick();
    Settle();
    EXPECT_EQ(confirm.messages.last(), "Отменить внесённые изменения?");
    EXPECT_FALSE(ed);
    // Rate, allowance, surname and post deletion are all undone: the stored text is still the one
    // taken after saving.
    EXPECT_EQ(Stored(emp), stored);
    EXPECT_TRUE(browse->isEnabled());
}

TEST_F(WindowsTest, RefusedInputKeepsTheEditorOpenAndWritesNothing)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 5, "Орлов", D(1, 1, 2015));
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    Session(s.org);
    const QString before = Q("SELECT LIST(EMPS_RATE || ':' || EMPS_QUANTRATE) FROM EMPSTAF WHERE EMP_ID = :E",
                             {{"E", emp}}).toString();
    // Mode 1 opens an existing employee; the cancel test below uses mode 0, with no key, for
    // adding.
    auto *ed = new ModifiEmpList(*dm, 1, emp, kReport);
    ed->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ModifiEmpList> guard(ed);
    ed->show();
    Settle();

    ModalDriver driver;
    // Text that is not a sum is refused when the field is left: one message, focus back in the
    // field, and the record keeps 20 000.
    Type(ed->DBE_EMPS_RATE, "двадцать тысяч");
    Settle();
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].startsWith("В поле «Оклад» нужно ввести сумму")) << driver.messages[0].toStdString();
    EXPECT_EQ(ed->focusWidget(), ed->DBE_EMPS_RATE);
    EXPECT_EQ(ed->Data().DSetEmpStaf.Field("EMPS_RATE").toMoney(), M("20000"));

    // Saving takes the typed text over first: refused again, nothing written, still open.
    EXPECT_FALSE(ed->NSaveClick());
    Settle();
    ASSERT_EQ(driver.messages.size(), 2);
    EXPECT_TRUE(driver.messages[1].startsWith("В поле «Оклад»"));
    ASSERT_TRUE(guard);

    Type(ed->DBE_EMPS_RATE, "21000");
    Type(ed->DBE_EMPS_QUANTRATE, "");  // the share is required
    EXPECT_FALSE(ed->NSaveClick());
    Settle();
    ASSERT_EQ(driver.messages.size(), 3);
    EXPECT_EQ(driver.messages[2], "Введите объём работы по должности");
    EXPECT_EQ(ed->focusWidget(), ed->DBE_EMPS_QUANTRATE);
    // 51 copies of one Cyrillic letter, one over the 50-character limit the message names.
    Type(ed->DBEdit_FName, QString(51, QChar(0x0416)));
    Settle();
    ASSERT_EQ(driver.messages.size(), 4);
    EXPECT_EQ(driver.messages[3], "Текст в поле «Фамилия» не может быть длиннее 50 символов (введено 51)");
    // Neither the refused rate nor the empty share reached the database.
    EXPECT_EQ(Q("SELECT LIST(EMPS_RATE || ':' || EMPS_QUANTRATE) FROM EMPSTAF WHERE EMP_ID = :E", {{"E", emp}}).toString(),
              before);
    EXPECT_EQ(Q("SELECT EMP_FNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toString(), "Орлов");
    // Closing asks the same question as Cancel; Yes drops the changes and the editor is deleted.
    driver.ThenMessage(QMessageBox::Yes);  // drop the changes
    ed->close();
    Settle();
    EXPECT_FALSE(guard);
}

TEST_F(WindowsTest, CancelAsksOnceWhenSomethingChangedAndClosesAtOnceOtherwise)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 5, "Орлов", D(1, 1, 2015));
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    Session(s.org);
    auto open = [&](int mode) {
        // Adding (mode 0) gets no employee key.
        auto *ed = new ModifiEmpList(*dm, mode, mode == 0 ? 0 : emp, kReport);
        ed->setAttribute(Qt::WA_DeleteOnClose);
        ed->show();
        Settle();
        return QPointer<ModifiEmpList>(ed);
    };
    // nothing changed, in change and in add mode: no question
    for (int mode : {1, 0}) {
        ModalDriver driver;
        QPointer<ModifiEmpList> ed = open(mode);
        ed->BitBtnCancel->click();
        Settle();
        // With nothing changed, the editor closes at once in both modes and asks nothing.
        EXPECT_FALSE(ed) << mode;
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(" / ").toStdString();
    }
    // a change: asked; "Нет" keeps the editor and the change, "Да" drops it
    QPointer<ModifiEmpList> ed = open(1);
    ModalDriver driver;
    Type(ed->DBEdit_FName, "Другой");
    driver.ThenMessage(QMessageBox::No);
    ed->BitBtnCancel->click();
    Settle();
    ASSERT_TRUE(ed);
    EXPECT_EQ(driver.messages, QStringList({"Отменить внесённые изменения?"}));
    // No keeps the editor open with the typed surname.
    EXPECT_EQ(ed->DBEdit_FName->text(), "Другой");
    driver.ThenMessage(QMessageBox::Yes);
    ed->close();  // the close box asks the same
    Settle();
    EXPECT_FALSE(ed);
    // The close box asked once more: two questions so far.
    EXPECT_EQ(driver.messages.size(), 2);
    EXPECT_EQ(Q("SELECT EMP_FNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toString(), "Орлов");
    // text typed and not yet taken over counts as a change too; dropped, nothing is written
    // (the demonstration staff has its own Новиков: count every employee)
    const int employees = Q("SELECT COUNT(*) FROM EMPLIST").toInt();
    ed = open(0);
    ed->DBEdit_FName->setFocus();
    // insert without editingFinished: the text is still only in the field.
    ed->DBEdit_FName->insert("Новиков");
    driver.ThenMessage(QMessageBox::Yes);
    ed->BitBtnCancel->click();
    Settle();
    EXPECT_FALSE(ed);
    EXPECT_EQ(driver.messages.size(), 3);
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST").toInt(), employees);
    // Neither the total count nor the small organisation's count grew.
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_FNAME = 'Новиков' AND DEP_ID_INTERNAL = :O", {{"O", s.org}}).toInt(), 0);
}

TEST_F(WindowsTest, BreaksAreSavedAtOnceAndTheEditorCountsThemWhenTheirWindowCloses)
{
    const Small s = MakeSmall();
    // 2020-12-15 to 2026-01-01 is 5 years and 17 days, so the ordinary seniority is 30 %.
    const int64_t emp = AddEmployee(s.org, 6, "Соколов", D(15, 12, 2020));  // 5 years: 30 %
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    Session(s.org);
    auto *ed = new ModifiEmpList(*dm, 1, emp, kReport);
    ed->setAttribute(Qt::WA_DeleteOnClose);
    ed->show();
    Settle();
    EXPECT_EQ(ed->E_Koeff6->text(), "30.00");

    ed->NEmpsSpecClick();
    Settle();
    QPointer<ModifiEmpsSpec> breaks = ed->BreakWindow();
    ASSERT_TRUE(breaks);
    EXPECT_EQ(breaks->windowTitle(), "Прерывание в стаже");
    // The editor stays disabled while the break window is open, and the break window counts as its
    // current editor.
    EXPECT_FALSE(ed->isEnabled());
    EXPECT_EQ(EditorOf(ed), breaks.data());

    DataGrid *g = breaks->DBGEmpsSpec();
    ModalDriver driver;
    breaks->NInsertClick();
    // Columns 0, 1 and 2 are start, end and seniority kind; a start after the end is refused when
    // the row is posted, with one message.
    g->Model()->SetValue(g->CurrentRow(), 0, Value(D(1, 2, 2022)));
    g->Model()->SetValue(g->CurrentRow(), 1, Value(D(1, 1, 2022)));
    g->Model()->SetValue(g->CurrentRow(), 2, Value(1));
    EXPECT_FALSE(g->PostRow());
    Settle();
    EXPECT_EQ(driver.messages, QStringList{"Дата начала прерывания стажа не может быть позже даты окончания"});
    // A valid January 2022 break, left pending in the grid.
    g->Model()->SetValue(g->CurrentRow(), 0, Value(D(1, 1, 2022)));
    g->Model()->SetValue(g->CurrentRow(), 1, Value(D(31, 1, 2022)));
    breaks->NExitClick();  // posts the pending break, committed at once
    Settle();
    EXPECT_FALSE(breaks);
    // Committed without saving the employee: a separate transaction already sees the row.
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSPEC WHERE EMP_ID = :E", {{"E", emp}}).toInt(), 1);
    EXPECT_TRUE(ed->isEnabled());
    EXPECT_EQ(ed->E_Koeff6->text(), "10.00");  // 4 years 11 months now
    ed->close();
    Settle();
}

TEST_F(WindowsTest, SearchDeleteSortAndColoursOfTheCardIndex)
{
    const Small s = MakeSmall();
    const int64_t a = AddEmployee(s.org, 1, "Петров");
    AddAssignment(a, s.surgery, s.doctor, "20000", 1);
    // a has a main post in surgery and a dismissed second job in therapy; b has a second job in
    // therapy and a break, so deleting b must remove the break too.
    AddAssignment(a, s.therapy, s.nurse, "10000", 0.5, {}, D(1, 6, 2025), 1);  // second job, dismissed
    const int64_t b = AddEmployee(s.org, 2, "Петрова");
    AddAssignment(b, s.therapy, s.nurse, "10000", 0.5, {}, {}, 1);             // second job
    Exec("INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) VALUES (1000, :E, "
         "'2020-01-01', '2020-02-01', 1)", {{"E", b}});
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    QPointer<BrowseEmpList> guard(browse);
    DataGrid *grid = browse->DBGEmpList();
    GridModel *model = grid->Model();
    // One row per post, two for a and one for b, shown from the top department; three columns stay
    // fixed, and column 11's heading names the share of a rate.
    EXPECT_EQ(model->RowCount(), 3);
    EXPECT_EQ(grid->FrozenColumns(), 3);
    EXPECT_EQ(model->headerData(11, Qt::Horizontal, Qt::DisplayRole).toString().contains("Доля ставки"), true);

    // Colours: a dismissal wins over a second job.
    auto colourOf = [&](int64_t emp, int basic) {
        // Finds a post's row by employee and basic flag and reads column 1's text colour; an
        // invalid QColor means no row or no colour.
        for (int r = 0; r < model->RowCount(); ++r) {
            const RowView row = model->Table().RowAt(model->TableRow(r));
            if (row.Get("EMP_ID").toInt64() == emp && row.Get("EMPS_BASIC").toInt() == basic)
                return model->data(model->index(r, 1), Qt::ForegroundRole).value<QColor>();
        }
        return QColor();
    };
    // a's dismissed second job is grey rather than the navy of b's second job; a's main post has
    // no colour of its own.
    EXPECT_EQ(colourOf(a, 1), QColor(192, 192, 192));
    EXPECT_EQ(colourOf(b, 1), QColor(0, 0, 128));
    EXPECT_FALSE(colourOf(a, 0).isValid());

    // Search: the first match, the walk, the end, the miss.
    {
    ModalDriver driver;
    // Lowercase text still finds "Петров", so the match ignores case; the first click lands in
    // surgery.
    browse->E_Tab->setText("петров");
    browse->NLookUpTabClick();
    EXPECT_EQ(browse->TVDep()->CurrentKey().toInt64(), s.surgery);
    EXPECT_EQ(browse->Data().DSetEmpList.Field("EMP_FNAME").toString(), "Петров");
    browse->NLookUpTabClick();
    // The editor opened and closed in the middle of the walk: the list is read again, and the
    // walk goes on from where it stopped.
    browse->NModifiClick();
    Settle();
    ASSERT_TRUE(browse->Editor());
    browse->Editor()->NCancelClick();
    Settle();
    // After the editor opened and closed, the walk goes on to Петрова in therapy.
    browse->NLookUpTabClick();
    EXPECT_EQ(browse->TVDep()->CurrentKey().toInt64(), s.therapy);
    EXPECT_EQ(browse->Data().DSetEmpList.Field("EMP_FNAME").toString(), "Петрова");
    browse->NLookUpTabClick();
    Settle();
    // One more click past the last match gives "Поиск окончен"; a name with no match gives "Не
    // найден".
    EXPECT_EQ(driver.messages, QStringList{"Поиск окончен"});
    browse->E_Tab->setText("Сидоров");
    browse->NLookUpTabClick();
    Settle();
    EXPECT_EQ(driver.messages.last(), "Не найден");
    }

    // Delete: both warnings; Cancel on the second keeps the employee.
    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", b}}));
    {
    ModalDriver del;
    // Ok on the question naming the employee, then Cancel on the warning that the current data
    // will be deleted.
    del.ThenMessage(QMessageBox::Ok).ThenMessage(QMessageBox::Cancel);
    browse->NDeleteClick();
    Settle();
    ASSERT_EQ(del.messages.size(), 2);
    EXPECT_EQ(del.messages[0], "Вы действительно хотите удалить работника - \"Петрова Иван Иванович\"");
    EXPECT_TRUE(del.messages[1].startsWith("При удалении записи будет удалена вся текущая"));
    EXPECT_EQ(del.captions, (QStringList{"Внимание!!!", "Внимание!!!"}));
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_ID = :E", {{"E", b}}).toInt(), 1);
    }
    ModalDriver del2;
    del2.ThenMessage(QMessageBox::Ok).ThenMessage(QMessageBox::Ok);
    browse->NDeleteClick();
    Settle();
    // With both answered Ok, the employee row and its break are gone.
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_ID = :E", {{"E", b}}).toInt(), 0);
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPSPEC WHERE EMP_ID = :E", {{"E", b}}).toInt(), 0);
    EXPECT_EQ(model->RowCount(), 1);  // the therapy node, read again

    // A title click sorts; the column is the one in force next time.
    browse->TVDep()->SelectKey(Value(s.root));
    Settle();
    // Emitting the header signal stands in for the user's click on section 10.
    emit grid->horizontalHeader()->sectionClicked(10);  // "Оклад"
    Settle();
    EXPECT_EQ(model->SortColumn(), 10);
    browse->close();
    Settle();
    EXPECT_FALSE(guard);
    // Closing stores the sort column under BrowseEmpList/Sort; a new card index applies it and
    // sorts the data by EMPS_RATE.
    EXPECT_EQ(dm->Settings().ReadInteger("BrowseEmpList", "Sort", -1), 10);
    BrowseEmpList *again = OpenCardIndex();
    EXPECT_EQ(again->DBGEmpList()->Model()->SortColumn(), 10);
    EXPECT_EQ(again->Data().SortField(), "EMPS_RATE");
    again->close();
}

TEST_F(WindowsTest, TheSearchLandsOnlyOnRowsTheFilterRowShows)
{
    const Small s = MakeSmall();
    const int64_t a = AddEmployee(s.org, 1, "Петров");
    AddAssignment(a, s.surgery, s.doctor, "20000", 1);
    const int64_t b = AddEmployee(s.org, 2, "Петрова");
    AddAssignment(b, s.therapy, s.nurse, "10000", 1);
    const int64_t c = AddEmployee(s.org, 3, "Петрушин");
    AddAssignment(c, s.therapy, s.doctor, "20000", 1);
    const int64_t d = AddEmployee(s.org, 4, "Петухов");
    AddAssignment(d, s.ward, s.doctor, "20000", 1);
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    DataGrid *grid = browse->DBGEmpList();
    // Doctors only: the nurse Петрова is hidden.
    grid->Filter()->SetKey(grid->Model()->GridColumnOf("PROF_ID"), Value(s.doctor));
    // The filter key set on the PROF_ID column just above is applied here before the search
    // starts.
    ASSERT_TRUE(grid->ApplyFilterNow());
    Settle();

    ModalDriver driver;
    // Gives -1 when no row is current; otherwise it checks that the row is a doctor's and gives
    // its employee.
    auto shown = [&] {
        // the current row is one the grid shows, and it is a doctor's
        const int row = grid->Model()->CurrentRow();
        if (row < 0) return int64_t(-1);
        const RowView view = grid->Model()->Table().RowAt(grid->Model()->TableRow(row));
        EXPECT_EQ(view.Get("PROF_ID").toInt64(), s.doctor);
        return view.Get("EMP_ID").toInt64();
    };
    browse->E_Tab->setText("пет");
    // Expected walk: surgery, therapy, ward, one doctor each; Петрова in therapy is skipped
    // because the filter hides her.
    const std::pair<int64_t, int64_t> walk[] = {{s.surgery, a}, {s.therapy, c}, {s.ward, d}};
    for (const auto &[dep, emp] : walk) {
        browse->NLookUpTabClick();
        Settle();
        EXPECT_EQ(browse->TVDep()->CurrentKey().toInt64(), dep);
        EXPECT_EQ(shown(), emp);
    }
    browse->NLookUpTabClick();
    Settle();
    EXPECT_EQ(driver.messages, QStringList{"Поиск окончен"});

    // The only match is hidden: not found, and the grid stays where it was.
    browse->E_Tab->setText("Петрова");
    browse->NLookUpTabClick();
    Settle();
    EXPECT_EQ(driver.messages.last(), "Не найден");
    // After the miss, tree and data stay on the ward and Петухов, where the walk ended.
    EXPECT_EQ(browse->TVDep()->CurrentKey().toInt64(), s.ward);
    EXPECT_EQ(browse->Data().SelectedDepartment(), s.ward);
    EXPECT_EQ(shown(), d);
    browse->close();
    Settle();
}

TEST_F(WindowsTest, TheFilterRowDropDownsAreReadAgainWhenTheEditorCloses)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 1, "Петров");
    AddAssignment(emp, s.therapy, s.nurse, "10000", 1);
    // The smallest demonstration category is put on the post, so the category drop-down and column
    // have a name to show.
    const int64_t cat = Q("SELECT MIN(QUAC_ID) FROM QUALIFICCAT").toInt64();
    Exec("UPDATE EMPSTAF SET QUAC_ID = :C WHERE EMP_ID = :E", {{"C", cat}, {"E", emp}});
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    GridModel *model = browse->DBGEmpList()->Model();
    // Builds a fresh filter drop-down for the column and lists its items, which is what the user
    // would be offered.
    auto offered = [&](const char *field) {
        FilterCombo combo(*model, model->GridColumnOf(field));
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        return texts;
    };
    ASSERT_TRUE(offered("PROF_ID").contains("Медицинская сестра"));

    // While the editor is open, the directories change (from the editor's choose buttons or
    // another workstation): a new profession, a renamed one, a renamed category.
    browse->NInsertClick();
    Settle();
    ASSERT_TRUE(browse->Editor());
    // The new profession copies the doctor's organisation, package and seniority kinds.
    Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, TPS_ID_ORDINARY, "
         "TPS_ID_SPECIAL) SELECT :ID, DEP_ID_INTERNAL, 303, 'Санитар', 'Санитар', PKG_ID, TPS_ID_ORDINARY, TPS_ID_SPECIAL "
         "FROM PROFESSION WHERE PROF_ID = :P", {{"ID", Key("GEN_PROFESSION")}, {"P", s.doctor}});
    Exec("UPDATE PROFESSION SET PROF_DEF = 'Старшая медсестра' WHERE PROF_ID = :P", {{"P", s.nurse}});
    Exec("UPDATE QUALIFICCAT SET QUAC_DEF = 'Категория после правки' WHERE QUAC_ID = :C", {{"C", cat}});
    browse->Editor()->NCancelClick();
    Settle();
    // Drop-downs and look-up columns are checked only now, after the editor has closed.
    ASSERT_FALSE(browse->Editor());

    const QStringList professions = offered("PROF_ID");
    EXPECT_TRUE(professions.contains("Санитар")) << professions.join(" / ").toStdString();
    EXPECT_TRUE(professions.contains("Старшая медсестра")) << professions.join(" / ").toStdString();
    // The renamed profession is offered only under its new name.
    EXPECT_FALSE(professions.contains("Медицинская сестра"));
    EXPECT_TRUE(offered("QUAC_ID").contains("Категория после правки"));
    // The grid's own look-up columns show the new names too.
    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", emp}}));
    const int row = model->CurrentRow();
    EXPECT_EQ(model->TextAt(row, model->GridColumnOf("PROF_ID")), "Старшая медсестра");
    EXPECT_EQ(model->TextAt(row, model->GridColumnOf("QUAC_ID")), "Категория после правки");
    browse->close();
    Settle();
}

TEST_F(WindowsTest, AStaffPositionChosenShowsItsDepartmentAndProfessionAtOnce)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 5, "Орлов", D(1, 1, 2015));
    AddAssignment(emp, s.therapy, s.nurse, "20000", 1);
    Session(s.org);
    auto *ed = new ModifiEmpList(*dm, 1, emp, kReport);
    ed->setAttribute(Qt::WA_DeleteOnClose);
    ed->show();
    Settle();
    EXPECT_EQ(ed->DBE_Dep_Def->text(), "02 Терапия");

    // Added after the editor opened (from the staff schedule's directories, say): a department,
    // a profession and the staff position of both.
    const int64_t dep = AddDepartment(s.org, s.root, "Реанимация", "03");
    const int64_t prof = Key("GEN_PROFESSION");
    Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, TPS_ID_ORDINARY, "
         "TPS_ID_SPECIAL) SELECT :ID, DEP_ID_INTERNAL, 303, 'Анестезиолог', 'Анестезиолог', PKG_ID, TPS_ID_ORDINARY, "
         "TPS_ID_SPECIAL FROM PROFESSION WHERE PROF_ID = :P", {{"ID", prof}, {"P", s.doctor}});
    // One rate at 30 000, unlike the post's 20 000, so choosing it asks whether to replace the
    // salary.
    Exec("INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_AVERAGE) "
         "VALUES (:ID, :ORG, :DEP, :PROF, 1, 30000, 30000)",
         {{"ID", Key("GEN_STAFF")}, {"ORG", s.org}, {"DEP", dep}, {"PROF", prof}});

    // An existing position (the salary is the same: no question), then the new one.
    struct Case {
        int64_t dep, prof;
        const char *rate, *depText, *profText;
        QStringList messages;
    };
    const Case cases[] = {
        {s.therapy, s.doctor, "20\u00A0000.00", "02 Терапия", "101 Врач-терапевт", {}},
        {dep, prof, "30\u00A0000.00", "03 Реанимация", "303 Анестезиолог", {"Заменить оклад?"}},
    };
    for (const Case &c : cases) {
        ModalDriver driver;
        // Runs when the staff window comes up modally: it selects the case's department and
        // position and confirms, as the user would.
        driver.Then([&](QWidget *modal) {
            auto *w = qobject_cast<BrowseStaff *>(modal);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->SelectDepartment(c.dep));
            ASSERT_TRUE(w->Schedule().DSetStaff.Locate({{"PROF_ID", c.prof}}));
            w->NSelect->click();
        });
        // Only the second case expects "Заменить оклад?"; Ok replaces 20 000 with 30 000.
        if (!c.messages.isEmpty()) driver.ThenMessage(QMessageBox::Ok);
        ed->SelectStaff->click();
        Settle();
        // Every planned driver step must have run, and the message list must match exactly.
        EXPECT_TRUE(driver.StepsDone()) << c.depText;
        EXPECT_EQ(driver.messages, c.messages);
        EXPECT_EQ(ed->Data().DSetEmpStaf.Field("DEP_ID").toInt64(), c.dep);
        EXPECT_EQ(ed->Data().DSetEmpStaf.Field("PROF_ID").toInt64(), c.prof);
        // Money is shown with a no-break space between thousands, e.g. 30 000.00.
        EXPECT_EQ(ed->DBE_EMPS_RATE->text(), c.rate);
        EXPECT_EQ(ed->DBE_Dep_Def->text(), c.depText);
        EXPECT_EQ(ed->DBE_Prof_Def->text(), c.profText);
        GridModel *posts = ed->DBGEmpStaf->Model();
        // The post grid's first two columns show the new texts at once, like the edit fields.
        EXPECT_EQ(posts->TextAt(posts->CurrentRow(), 0), c.depText);
        EXPECT_EQ(posts->TextAt(posts->CurrentRow(), 1), c.profText);
    }
    ModalDriver drop;
    drop.ThenMessage(QMessageBox::Yes);  // the chosen positions are dropped
    ed->close();
    Settle();
}

TEST_F(WindowsTest, ClosingTheEditorAnyWayIsCancellingIt)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 5, "Орлов", D(1, 1, 2015));
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    // An employee with no posts, deleted at the end so that the card index makes a write of its
    // own.
    const int64_t other = AddEmployee(s.org, 6, "Лишний");
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    // Names, rates and allowance count before any edit, for the comparison at the end.
    const QString stored = Q("SELECT EMP_FNAME || ':' || EMP_NNAME || ':' || (SELECT LIST(EMPS_RATE) FROM EMPSTAF "
                             "WHERE EMP_ID = :E) || ':' || (SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMP_ID = :E) "
                             "FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toString();
    ASSERT_FALSE(stored.isEmpty());

    // "Отменить", the close box (Alt+F4 comes the same way), the close box while the break
    // window keeps the editor disabled.
    const char *ways[] = {"cancel", "close box", "close box over the breaks"};
    // Each way reopens the same employee, makes the same changes, leaves an uncommitted update in
    // the session's write transaction and ends with one Yes to the cancel question.
    for (const QString way : ways) {
        ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", emp}}));
        browse->NModifiClick();
        Settle();
        QPointer<ModifiEmpList> ed = browse->Editor();
        ASSERT_TRUE(ed);
        ModalDriver driver;
        Type(ed->DBEdit_FName, "Другой");
        Type(ed->DBE_EMPS_RATE, "99999");
        AddAllowance(*ed, 4, {}, Value(M("777")));
        ed->NInsertStafClick();
        ed->Data().ChooseDepartment(s.ward);
        // Something left in the session's write transaction while the editor was open.
        ExecSql(dm->WriteTransVirmena, "UPDATE EMPLIST SET EMP_NNAME = 'Оставленный' WHERE EMP_ID = :E", {{"E", emp}});
        QPointer<ModifiEmpsSpec> breaks;
        if (way == "close box over the breaks") {
            ed->NEmpsSpecClick();
            Settle();
            breaks = ed->BreakWindow();
            ASSERT_TRUE(breaks);
            // A pending break row in the break window, which must go too when the editor closes.
            breaks->NInsertClick();
        }
        driver.ThenMessage(QMessageBox::Yes);  // "Отменить внесённые изменения?"
        if (way == "cancel") ed->BitBtnCancel->click();
        else ed->close();
        Settle();

        EXPECT_FALSE(ed) << way.toStdString();
        EXPECT_FALSE(breaks) << way.toStdString();
        EXPECT_EQ(driver.messages, QStringList({"Отменить внесённые изменения?"}));
        // The session's write transaction must end with the editor, so the left-over update cannot
        // reach a later commit.
        EXPECT_FALSE(dm->WriteTransVirmena.IsActive()) << way.toStdString();
        EXPECT_TRUE(browse->isEnabled());
        // The card index is read again and shows both employees' rows.
        EXPECT_EQ(browse->DBGEmpList()->Model()->RowCount(), 2);
    }
    // The card index's next write commits only its own work.
    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", other}}));
    ModalDriver del;
    del.ThenMessage(QMessageBox::Ok).ThenMessage(QMessageBox::Ok);
    browse->NDeleteClick();
    Settle();
    EXPECT_EQ(Q("SELECT COUNT(*) FROM EMPLIST WHERE EMP_ID = :E", {{"E", other}}).toInt(), 0);
    // After the card index's delete is committed, Орлов's data still match the text taken before
    // the edits, left-over name included.
    EXPECT_EQ(Q("SELECT EMP_FNAME || ':' || EMP_NNAME || ':' || (SELECT LIST(EMPS_RATE) FROM EMPSTAF "
                "WHERE EMP_ID = :E) || ':' || (SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMP_ID = :E) "
                "FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toString(),
              stored);
    browse->close();
    Settle();
}

TEST_F(WindowsTest, TheCardIndexCommandBringsForwardWhatKeepsTheCardIndexDisabled)
{
    const Small s = MakeSmall();
    const int64_t emp = AddEmployee(s.org, 3, "Иванов");
    AddAssignment(emp, s.therapy, s.doctor, "20000", 1);
    Session(s.org);
    // Commands must be registered before the main window runs "NEmpList".
    RegisterPersonnelCommands();
    MainVirmena main{dir.File("virmena.ini")};
    main.RunCommand("NEmpList");
    Settle();
    auto *browse = qobject_cast<BrowseEmpList *>(WindowRegistry::Instance().Find("BrowseEmpList"));
    ASSERT_TRUE(browse);
    // A second run finds the registered card index instead of opening another.
    main.RunCommand("NEmpList");
    Settle();
    EXPECT_EQ(WindowRegistry::Instance().Find("BrowseEmpList"), browse);  // one instance

    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", emp}}));
    browse->NModifiClick();
    Settle();
    ModifiEmpList *ed = browse->Editor();
    ASSERT_TRUE(ed);
    // Only the innermost window keeping the card index disabled is brought forward: the editor,
    // then the break window once it opens.
    EXPECT_EQ(WindowsToBringForward(browse, SingleRouting::EditorChain), std::vector<QWidget *>{ed});
    ed->NEmpsSpecClick();
    Settle();
    ASSERT_TRUE(ed->BreakWindow());
    EXPECT_EQ(WindowsToBringForward(browse, SingleRouting::EditorChain), std::vector<QWidget *>{ed->BreakWindow()});
    // The break window is closed before the editor; after both, the card index is enabled again.
    ed->BreakWindow()->close();
    ed->close();
    Settle();
    EXPECT_TRUE(browse->isEnabled());
    browse->close();
    Settle();
}

TEST_F(WindowsTest, TheDepartmentTreeFollowsTheDirectoryWhenTheUserComesBack)
{
    const Small s = MakeSmall();
    Session(s.org);
    BrowseEmpList *browse = OpenCardIndex();
    const int64_t added = AddDepartment(s.org, s.root, "Лаборатория");
    // The tree does not follow the directory by itself: the new department appears only after
    // RefreshDepartments.
    EXPECT_FALSE(browse->TVDep()->ItemOfKey(Value(added)));
    browse->RefreshDepartments();
    ASSERT_TRUE(browse->TVDep()->ItemOfKey(Value(added)));

    // the current department deleted in the directory: the organisation is shown instead
    browse->TVDep()->SelectKey(Value(added));
    Settle();
    Exec("DELETE FROM DEPARTMENT WHERE DEP_ID = :D", {{"D", added}});
    browse->RefreshDepartments();
    EXPECT_FALSE(browse->TVDep()->ItemOfKey(Value(added)));
    // With its current department deleted, the tree falls back to the organisation's top node, and
    // the grid shows exactly the data set's rows.
    EXPECT_EQ(browse->TVDep()->CurrentKey().toInt64(), s.root);
    EXPECT_EQ(browse->DBGEmpList()->Model()->RowCount(), browse->Data().DSetEmpList.RecordCount());
    browse->close();
    Settle();
}
