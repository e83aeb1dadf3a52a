/*
 * Tests the organisation login window and the window that changes an organisation's entry
 * password, against a shell test database whose organisations have DEP_ID 10, 20, 30 and 40. The
 * fixture points the data module at that database and opens its organisation list. Login drives
 * one attempt through the window and records which organisation the list was left on, while a
 * ModalDriver that the test creates beforehand answers the message boxes and keeps their texts.
 * PasswordWageTest reuses that fixture: it takes an organisation into the session, saves through
 * the password window and reads the stored value straight from DEPARTMENT. A last test checks the
 * demonstration database's two organisations.
 */
#include "session/DMVirmena.h"
#include "session/EntryPassword.h"
#include "app/FormPasswordWage.h"
#include "app/OrganisationLogin.h"
#include "app/ShellTestDb.h"
#include "app/WinSelectDep.h"
#include "platform/DecimalPoint.h"
#include "ui/UiTestSupport.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The switch comes before the list is opened, so DSetDep reads the shell test database's
        // rows.
        dm.SwitchDatabase(db.FilePath());
        dm.DSetDep.Open(dm.ReadTransVirmena);
    }
    // Opens a login window on the organisation with that DEP_ID, types the entry and logs in.
    // Returns the window's result: Accepted, Rejected, or -1 while it stays open. The caller's
    // ModalDriver answers the message boxes.
    int Login(int depId, const QString &entry)
    {
        WinSelectDep w(dm);
        w.show();
        // findData selects by the item's data, the DEP_ID, not by row position; an id not in the
        // list gives -1 and leaves no item selected.
        w.DB_Dep->setCurrentIndex(w.DB_Dep->findData(depId));
        w.E_Password->setText(entry);
        w.LoginClick();
        Settle();
        // 0 when the data set has no current row; PasswordRules expects the chosen DEP_ID here
        // even after a refused attempt.
        lastShown = dm.DSetDep.Current() ? dm.DSetDep.Current()->depId : 0;
        // A window still visible means the login was refused and left open for another try, so its
        // result would mean nothing yet.
        return w.isVisible() ? -1 : w.result();
    }
    ShellTestDb db;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
    int lastShown = 0;
};

TEST_F(LoginTest, ListsTheOrganisationsOnly)
{
    WinSelectDep w(dm);
    ASSERT_EQ(w.DB_Dep->count(), 4);  // the department under the first one is not an organisation
    EXPECT_EQ(w.DB_Dep->itemText(0), "Больница без пароля");
    EXPECT_EQ(w.windowTitle(), "Кварцит");
    EXPECT_EQ(w.E_Password->echoMode(), QLineEdit::Password);
    // isVisibleTo checks against the window itself, so the check holds even though w is never
    // shown.
    EXPECT_FALSE(w.BtnOk->isVisibleTo(&w));
    EXPECT_FALSE(w.NCancel->isVisibleTo(&w));
}

TEST_F(LoginTest, PasswordRules)
{
    // result is -1 when the window stays open; message is the texts of every box shown, joined by
    // '|', or empty when none appeared.
    struct Case { int depId; QString entry; int result; QString message; };
    const Case cases[] = {
        {10, "", QDialog::Accepted, ""},                                    // no password, empty entry
        {10, "x", -1, "Пароль неверный."},                                   // no password, typed text
        {20, ShellPassword, QDialog::Accepted, ""},                          // hash form
        {30, ShellPassword, QDialog::Accepted, ""},                          // earlier form, same password
        {20, "секрет1", -1, "Пароль неверный."},
        {30, "Секрет", -1, "Пароль неверный."},
        {30, "", -1, "Пароль неверный."},                                    // empty against a password
        {40, "anything", -1, "Invalid Base64 Character"},                    // damaged earlier form
    };
    for (const Case &c : cases) {
        // A fresh driver for each case, so its messages hold only that attempt's boxes.
        ModalDriver driver;
        const int result = Login(c.depId, c.entry);
        EXPECT_EQ(result, c.result) << c.depId << " " << c.entry.toStdString();
        EXPECT_EQ(driver.messages.join('|'), c.message) << c.depId << " " << c.entry.toStdString();
        EXPECT_EQ(lastShown, c.depId);
    }
}

TEST_F(LoginTest, RemembersTheOrganisationShownWhateverTheResult)
{
    SettingsFile ini = dm.Settings();
    {
        WinSelectDep w(dm);
        // Index 2 is the third organisation in list order, which is DEP_ID 30 in this database.
        w.DB_Dep->setCurrentIndex(2);  // DEP_ID 30
        w.reject();                    // Esc or the close box
    }
    // Rejecting the window still writes the organisation it showed to the settings file.
    EXPECT_EQ(RememberedOrganisation(ini), 30);
    {
        WinSelectDep w(dm);            // opens on the remembered one
        EXPECT_EQ(w.DB_Dep->currentText(), "Больница со старым паролем");
        EXPECT_EQ(dm.DSetDep.Current()->depId, 30);
    }
    // an organisation that no longer exists: the first is shown
    RememberOrganisation(ini, 999);
    dm.DSetDep.Open(dm.ReadTransVirmena);
    WinSelectDep w(dm);
    // No row has DEP_ID 999, so the window falls back to index 0, DEP_ID 10.
    EXPECT_EQ(w.DB_Dep->currentIndex(), 0);
    EXPECT_EQ(dm.DSetDep.Current()->depId, 10);
}

TEST_F(LoginTest, ACommaForDecimalPointEndsTheLogin)
{
    WinSelectDep w(dm);  // made with "." (every window restores it when created) ...
    w.show();
    w.DB_Dep->setCurrentIndex(w.DB_Dep->findData(20));
    w.E_Password->setText(ShellPassword);
    QLocale::setDefault(QLocale(QLocale::Russian));  // ... and the regional settings changed since
    ASSERT_FALSE(IsDecimalPointDot());
    ModalDriver driver;
    w.LoginClick();
    Settle();
    SetProcessDecimalPoint();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(driver.messages, QStringList{"Конфликт десятичной точки и запятой. Программа будет закрыта. "
                                           "Выполните повторный запуск программы."});
    EXPECT_EQ(RememberedOrganisation(dm.Settings()), 20);
}

// ---------------------------------------------------------------- entry password change

class PasswordWageTest : public LoginTest {
protected:
    // Reads through its own read transaction, not through the DSetDep data set, so it sees what
    // the save committed.
    QString Stored()
    {
        Transaction tr(dm.DBVirmena, Transaction::Kind::Read);
        return QueryValue(tr, "SELECT DEP_PASSWORD FROM DEPARTMENT WHERE DEP_ID = 20").toString();
    }
    // Types the entry and presses "Сохранить"; true when the window closed. The caller's
    // ModalDriver answers the message boxes.
    bool Save(const QString &entry)
    {
        FormPasswordWage f(dm);
        f.show();
        f.E_Password->setText(entry);
        f.NSave->click();
        Settle();
        return !f.isVisible();
    }
    // Locate comes first so that the row made current is the one taken into the session.
    void TakeOrganisation(int depId)
    {
        dm.DSetDep.Locate(depId);
        dm.TakeCurrentOrganisation();
    }
};

TEST_F(PasswordWageTest, TenCharactersAreTheLimit)
{
    TakeOrganisation(20);
    const QString before = Stored();
    ModalDriver driver;
    // The limit counts characters, not bytes: these 10 Cyrillic letters take 20 bytes in UTF-8 and
    // are still accepted.
    EXPECT_TRUE(Save("Абвгдежзий"));  // 10 characters: accepted
    EXPECT_TRUE(driver.messages.isEmpty());
    EXPECT_TRUE(VerifyEntryPassword("Абвгдежзий", Stored()));
    const QString ten = Stored();
    EXPECT_FALSE(Save("Абвгдежзийк"));  // 11: refused, nothing written
    EXPECT_EQ(driver.messages, QStringList{"Длина пароля должна быть не более 10 символов"});
    // The refused 11-character entry leaves the value written by the 10-character save.
    EXPECT_EQ(Stored(), ten);
    // The first save did write: the stored value differs from the one before it.
    EXPECT_NE(before, ten);
}

TEST_F(PasswordWageTest, TheNextLoginTakesTheNewPasswordAndRefusesTheOld)
{
    TakeOrganisation(30);  // still in the earlier form
    ModalDriver driver;
    ASSERT_TRUE(Save("Новый"));
    // Reopened so the row holds the value just saved.
    dm.DSetDep.Open(dm.ReadTransVirmena);
    const OrganisationRow *row = (dm.DSetDep.Locate(30), dm.DSetDep.Current());
    // Saving turns an organisation's earlier-form password into the hash form.
    EXPECT_TRUE(IsHashedEntryPassword(row->depPassword));
    EXPECT_TRUE(CheckLogin("Новый", row->depPassword, true).IsAccepted());
    EXPECT_EQ(CheckLogin(ShellPassword, row->depPassword, true).kind, LoginOutcome::WrongPassword);
    // only the organisation of the session changed
    dm.DSetDep.Locate(20);
    EXPECT_TRUE(VerifyEntryPassword(ShellPassword, dm.DSetDep.Current()->depPassword));
}

TEST_F(PasswordWageTest, AnEmptyEntryRemovesThePassword)
{
    TakeOrganisation(20);
    ModalDriver driver;
    ASSERT_TRUE(Save(""));
    // An empty entry is stored as an empty string, which then accepts only an empty login entry.
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(CheckLogin("", Stored(), true).IsAccepted());
    EXPECT_FALSE(CheckLogin("x", Stored(), true).IsAccepted());
}

TEST_F(PasswordWageTest, AFailedUpdateIsReportedRolledBackAndTheWindowStays)
{
    TakeOrganisation(20);
    const QString before = Stored();
    // another workstation holds the organisation row
    Database other;
    other.Attach(db.Params());
    Transaction otherTr(other, Transaction::Kind::Write);
    // The update changes nothing but still holds row 20 until otherTr ends, so the window's own
    // update of that row fails.
    ExecSql(otherTr, "UPDATE DEPARTMENT SET DEP_DEF = DEP_DEF WHERE DEP_ID = 20");

    ModalDriver driver;
    EXPECT_FALSE(Save("Новый"));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].startsWith("Возникла ошибка при сохранении пароля ")) << driver.messages[0].toStdString();
    // After the fixed prefix the message carries the error's own text.
    EXPECT_GT(driver.messages[0].size(), QString("Возникла ошибка при сохранении пароля ").size());
    EXPECT_FALSE(dm.WriteTransVirmena.IsActive());  // rolled back
    // The other transaction ends only after the check; the stored password is the one from before
    // the save.
    otherTr.Rollback();
    EXPECT_EQ(Stored(), before);
}

// ---------------------------------------------------------------- the demonstration database

TEST(DemoLogin, TheDemoOrganisationsOpenAsTheReadmeSays)
{
    TestApp();
    SchemaTempDb demo(SchemaTempDb::Content::Demo);
    TempDir dir;
    DMVirmena dm(dir.File("virmena.ini"));
    dm.SwitchDatabase(demo.FilePath());
    dm.DSetDep.Open(dm.ReadTransVirmena);
    // The demonstration database holds two organisations, each checked by whether its stored
    // password is empty.
    ASSERT_EQ(dm.DSetDep.Rows().size(), 2u);
    for (const OrganisationRow &row : dm.DSetDep.Rows()) {
        if (row.depPassword.isEmpty()) {
            EXPECT_TRUE(CheckLogin("", row.depPassword, true).IsAccepted()) << row.depDef.toStdString();
        } else {
            EXPECT_TRUE(IsHashedEntryPassword(row.depPassword));
            EXPECT_TRUE(CheckLogin("ivanovka", row.depPassword, true).IsAccepted()) << row.depDef.toStdString();
            // The check is case sensitive: a capital first letter is refused.
            EXPECT_FALSE(CheckLogin("Ivanovka", row.depPassword, true).IsAccepted());
            EXPECT_FALSE(CheckLogin("", row.depPassword, true).IsAccepted());
        }
    }
}
