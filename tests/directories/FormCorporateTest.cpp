/*
 * Tests the window that edits the CORPORATE settings row of the session's current organisation,
 * driving it as a user would and reading the database back afterwards. The fixture seeds two
 * organisations but gives only organisation 1 a CORPORATE row, then points the session at that
 * database. The Column and Rows helpers open their own read transactions, so they see only what
 * the window actually committed. The tests cover saving, rounding, refusals, cancelling,
 * concurrent edits, empty values, a missing row, lock errors and the menu command.
 */
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "directories/FormCorporate.h"
#include "fixtures/SchemaDb.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRegistry.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

class FormCorporateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // Departments 10 and 20 belong to organisations 1 and 2. Only organisation 1 gets a
        // CORPORATE row below, which leaves organisation 2 for the no-row case.
        for (int org : {1, 2})
            ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                        "VALUES (:ID, 0, :DEF, :DEF, :ORG)",
                    {{"ID", org * 10}, {"DEF", QString("Больница %1").arg(org)}, {"ORG", org}});
        ExecSql(tr, "INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT, CORP_ROUND_REDUCT, "
                    "CORP_COUNTRYVACANCY, CORP_SHAPKASTAFF) VALUES (1, 1, 25, 16242.00, 1, 0, :H)",
                    {{"H", QString("УТВЕРЖДАЮ\nГлавный врач\n____________")}});
        tr.Commit();
        // The session must switch to the seeded file before the key is set and the settings are
        // loaded, so that every test starts with percent 25 and minimum wage 16242.00 in the
        // session.
        dm.SwitchDatabase(db.FilePath());
        dm.OrganisationKey = 1;
        dm.LoadTariffSettings();
    }
    Value Column(const QString &column)
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        // Filters by the session's current key, so a test that changes OrganisationKey reads that
        // organisation's row.
        return QueryValue(tr, "SELECT " + column + " FROM CORPORATE WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", dm.OrganisationKey}});
    }
    int Rows()
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        // Counts rows of every organisation, so an insert made for organisation 2 would show up
        // here.
        return QueryValue(tr, "SELECT COUNT(*) FROM CORPORATE").toInt();
    }
    SchemaTempDb db;
    TempDir dir;
    // Declared after dir because it is built from dir's file; member order is construction order.
    DMVirmena dm{dir.File("virmena.ini")};
};

TEST_F(FormCorporateTest, ShowsTheRowAndSavesTheChangesWithTheFlagsKept)
{
    auto *f = new FormCorporate(dm);
    f->setAttribute(Qt::WA_DeleteOnClose);
    // Becomes null once WA_DeleteOnClose has deleted the form, which is how the test sees that the
    // window is gone.
    QPointer<FormCorporate> guard(f);
    f->show();
    EXPECT_EQ(f->windowTitle(), "Справочник общего назначения");
    EXPECT_EQ(f->E_PercentCountry->text(), "25.00");  // percentages and money as everywhere on the screen
    // Money is grouped with a no-break space, U+00A0, so 16242.00 shows as "16 242.00".
    EXPECT_EQ(f->E_Mrot->text(), QString("16") + QChar(0x00A0) + "242.00");
    EXPECT_EQ(f->E_ShapkaStaff->toPlainText(), "УТВЕРЖДАЮ\nГлавный врач\n____________");
    EXPECT_TRUE(f->L_NoRow->isHidden());

    f->E_PercentCountry->setText("30.5");
    // 19242.125 rounds half up to 19242.13, as the database check below expects.
    f->E_Mrot->setText("19242.125");   // three decimals: kept rounded to two
    f->E_ShapkaStaff->setPlainText("Строка 1\nСтрока 2");
    ModalDriver driver;
    EXPECT_TRUE(f->NSaveClick());
    // Lets the deferred deletion run before guard is checked.
    Settle();
    EXPECT_TRUE(driver.messages.isEmpty());
    EXPECT_FALSE(guard);  // closed and gone

    EXPECT_DOUBLE_EQ(Column("CORP_PERCENTCOUNTRY").toDouble(), 30.5);
    EXPECT_EQ(Column("CORP_MROT").toMoney().ToString(), "19242.13");
    EXPECT_EQ(Column("CORP_SHAPKASTAFF").toString(), "Строка 1\nСтрока 2");
    EXPECT_EQ(Column("CORP_ROUND_REDUCT").toInt(), 1);
    EXPECT_EQ(Column("CORP_COUNTRYVACANCY").toInt(), 0);
    // The write transaction is no longer open after a successful save.
    EXPECT_FALSE(dm.WriteTransVirmena.IsActive());  // committed at once
    // the session computes with the new settings from now on
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 30.5);
    EXPECT_EQ(dm.MinimumWage().ToString(), "19242.13");
    EXPECT_EQ(Rows(), 1);

    // the next opening shows the line breaks as saved
    FormCorporate again(dm);
    EXPECT_EQ(again.E_ShapkaStaff->toPlainText(), "Строка 1\nСтрока 2");
    EXPECT_EQ(again.E_Mrot->text(), QString("19") + QChar(0x00A0) + "242.13");
}

TEST_F(FormCorporateTest, MoneyIsRoundedAsItIsEntered)
{
    FormCorporate f(dm);
    f.show();
    struct Case { const char *typed; const char *kept; };
    // A space and a decimal comma are accepted, so "1 234,5" becomes 1234.50. A half cent rounds
    // up, so 0.125 becomes 0.13.
    for (const Case &c : {Case{"100.005", "100.01"}, Case{"99.994", "99.99"}, Case{"1 234,5", "1234.50"},
                          Case{"27093", "27093.00"}, Case{"0.125", "0.13"}}) {
        f.E_Mrot->setFocus();
        f.E_Mrot->setText(c.typed);
        QTest::keyClick(f.E_Mrot, Qt::Key_Return);  // Enter takes the entry and moves on
        // The no-break group separator is stripped before comparing, so "27 093.00" compares as
        // "27093.00".
        EXPECT_EQ(f.E_Mrot->text().remove(QChar(0x00A0)), QString(c.kept)) << c.typed;  // shown grouped
        EXPECT_EQ(f.Record().MinimumWage().toMoney().ToString(), QString(c.kept)) << c.typed;
    }
}

TEST_F(FormCorporateTest, ANonNumberIsRefusedAndTheWindowStays)
{
    FormCorporate f(dm);
    f.show();
    // Each field is spoiled on its own and restored at the end of the pass, so every pass refuses
    // exactly one bad entry.
    for (QLineEdit *field : {f.E_PercentCountry, f.E_Mrot}) {
        const QString before = field->text();
        field->setText("12а");
        ModalDriver driver;
        EXPECT_FALSE(f.NSaveClick());
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_TRUE(driver.messages[0].contains("не является числом")) << driver.messages[0].toStdString();
        EXPECT_TRUE(f.isVisible());
        field->setText(before);
    }
    {
        ModalDriver driver;
        // A negative minimum wage parses as a number but is refused with its own message.
        f.E_Mrot->setText("-5");
        EXPECT_FALSE(f.NSaveClick());
        Settle();
        EXPECT_EQ(driver.messages, QStringList{"МРОТ не может быть отрицательным."});
    }
    // None of the refused saves reached the database.
    EXPECT_DOUBLE_EQ(Column("CORP_PERCENTCOUNTRY").toDouble(), 25);
    EXPECT_EQ(Column("CORP_MROT").toMoney().ToString(), "16242.00");
}

TEST_F(FormCorporateTest, CancelAndTheCloseBoxChangeNothing)
{
    for (int way = 0; way < 2; ++way) {
        FormCorporate f(dm);
        f.show();
        f.E_PercentCountry->setText("99");
        f.E_Mrot->setText("1.00");
        // Pass 0 uses the Cancel button and pass 1 closes the window directly.
        if (way == 0) f.NCancel->click();
        else f.close();  // Alt+F4 and the close box
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_DOUBLE_EQ(Column("CORP_PERCENTCOUNTRY").toDouble(), 25);
    EXPECT_EQ(Column("CORP_MROT").toMoney().ToString(), "16242.00");
    // The session's settings were not reloaded either.
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 25);
}

TEST_F(FormCorporateTest, SavingUnchangedWritesNothingButReloadsTheSettings)
{
    // another workstation changed the settings meanwhile
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // This change is committed before the form opens, so the form shows 40.
        ExecSql(tr, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 40 WHERE DEP_ID_INTERNAL = 1");
        tr.Commit();
    }
    FormCorporate f(dm);  // shows 40
    f.show();
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // This change comes after the form loaded 16242.00. Saving with nothing edited must not
        // write that old value back.
        ExecSql(tr, "UPDATE CORPORATE SET CORP_MROT = 20000 WHERE DEP_ID_INTERNAL = 1");
        tr.Commit();
    }
    EXPECT_TRUE(f.NSaveClick());
    // nothing was written over the other workstation's change, and the session has both
    EXPECT_EQ(Column("CORP_MROT").toMoney().ToString(), "20000.00");
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 40);
    EXPECT_EQ(dm.MinimumWage().ToString(), "20000.00");
}

TEST_F(FormCorporateTest, AnEmptiedHeaderStoresNull)
{
    FormCorporate f(dm);
    f.show();
    f.E_ShapkaStaff->setPlainText("");
    // An emptied percent is stored as NULL, and the reloaded session then reads it as 0.
    f.E_PercentCountry->setText("");
    EXPECT_TRUE(f.NSaveClick());
    EXPECT_TRUE(Column("CORP_SHAPKASTAFF").isNull());
    EXPECT_TRUE(Column("CORP_PERCENTCOUNTRY").isNull());
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 0);
}

TEST_F(FormCorporateTest, AnOrganisationWithoutItsRowGetsNoSecondRow)
{
    // Organisation 2 has no row, so the form shows the notice, disables the editing fields and
    // leaves them empty. Saving still succeeds without inserting a row.
    dm.OrganisationKey = 2;
    FormCorporate f(dm);
    f.show();
    EXPECT_FALSE(f.L_NoRow->isHidden());
    EXPECT_FALSE(f.E_Mrot->isEnabled());
    EXPECT_EQ(f.E_Mrot->text(), "");
    EXPECT_TRUE(f.NSaveClick());
    EXPECT_EQ(Rows(), 1);
}

TEST_F(FormCorporateTest, ADatabaseErrorKeepsTheWindowAndTheChanges)
{
    FormCorporate f(dm);
    f.show();
    f.E_PercentCountry->setText("33");
    Database other;
    other.Attach(db.Params());
    Transaction otherTr(other, Transaction::Kind::Write);
    // The second connection holds an uncommitted update on the row, so the form's write fails.
    ExecSql(otherTr, "UPDATE CORPORATE SET CORP_MROT = CORP_MROT WHERE DEP_ID_INTERNAL = 1");  // the row is locked

    ModalDriver driver;
    EXPECT_FALSE(f.NSaveClick());
    Settle();
    ASSERT_EQ(driver.messages.size(), 1);  // the server's text, through the general error box
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.E_PercentCountry->text(), "33");
    // The settings are reloaded only after a successful write.
    EXPECT_DOUBLE_EQ(dm.RuralIncreasePercent(), 25);  // settings not reloaded
    // Rolling back releases the lock, so the retry can commit the edit the window kept.
    otherTr.Rollback();

    EXPECT_TRUE(f.NSaveClick());  // the second try goes through
    EXPECT_DOUBLE_EQ(Column("CORP_PERCENTCOUNTRY").toDouble(), 33);
}

TEST_F(FormCorporateTest, TheMenuCommandOpensOneWindow)
{
    // Registers the form so that the menu command can create it.
    RegisterFormCorporate();
    MainVirmena main(dir.File("virmena.ini"));
    EXPECT_TRUE(main.CommandAction("NCorporate")->isEnabled());
    main.RunCommand("NCorporate");
    QWidget *w = WindowRegistry::Instance().Find("FormCorporate");
    ASSERT_NE(qobject_cast<FormCorporate *>(w), nullptr);
    // A second run brings back the existing window instead of opening another.
    main.RunCommand("NCorporate");
    EXPECT_EQ(WindowRegistry::Instance().Find("FormCorporate"), w);
    w->close();
    Settle();
    // After the close and the deferred deletion, the registry no longer finds the window.
    EXPECT_EQ(WindowRegistry::Instance().Find("FormCorporate"), nullptr);
}
