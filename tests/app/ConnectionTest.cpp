/*
 * Tests how a connection is chosen and kept. ConfirmConnectionChoice writes the PATHDB keys and
 * returns the full database name, and ReadConnectionParams must rebuild the same name.
 * StartDataModule is driven through its message boxes and the NewConnect dialog by a ModalDriver
 * script of steps. Further tests cover the dialog's server fields and SwitchDatabase failing while
 * the current connection stays open.
 */
#include "session/ConnectionSettings.h"
#include "session/DMVirmena.h"
#include "app/NewConnect.h"
#include "app/StartUp.h"
#include "app/ShellTestDb.h"
#include "platform/SettingsFile.h"
#include "ui/UiTestSupport.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ConnectionSettings, WhatConfirmingWrites)
{
    TempDir dir;
    // One file serves every case, so each case must overwrite every key the one before it wrote,
    // including a blank server name stored as an empty string.
    SettingsFile ini(dir.File("virmena.ini"));
    struct Case {
        int server; const char *serverName; int protocol; const char *path;
        const char *fullName; const char *storedServer; int storedProtocol;
    };
    // With server 1 the prefix depends on the protocol: 3 (TCP in the dialog) gives "srv:path", 1
    // gives the backslash form, 2 gives "srv@path" and 0 gives the bare path. A blank name, or
    // server 0, also gives the bare path.
    const Case cases[] = {
        {1, "srv", 3, "D:\\DATA\\VIRMENA.FDB", "srv:D:\\DATA\\VIRMENA.FDB", "srv", 3},
        {1, "  srv  ", 1, "D:\\DATA\\VIRMENA.FDB", "\\\\srv\\D:\\DATA\\VIRMENA.FDB", "srv", 1},  // trimmed
        {1, "srv", 2, "D:\\V.FDB", "srv@D:\\V.FDB", "srv", 2},
        {1, "srv", 0, "/data/v.fdb", "/data/v.fdb", "srv", 0},          // Local gives no prefix
        {1, "   ", 3, "/data/v.fdb", "/data/v.fdb", "", 3},             // blank server: path alone, remote kept
        {0, "srv", 3, "/data/v.fdb", "/data/v.fdb", "", 0},             // local server: no name, protocol 0
    };
    for (const Case &c : cases) {
        ConnectionChoice choice{c.server, c.serverName, c.protocol, c.path};
        EXPECT_EQ(ConfirmConnectionChoice(ini, choice), QString(c.fullName)) << c.fullName;
        // The defaults -1 and "?" tell a key that was never written apart from a written value.
        EXPECT_EQ(ini.ReadInteger("PATHDB", "CBServer", -1), c.server);
        EXPECT_EQ(ini.ReadString("PATHDB", "CBServerName", "?"), QString(c.storedServer));
        EXPECT_EQ(ini.ReadInteger("PATHDB", "CBProtocol", -1), c.storedProtocol);
        EXPECT_EQ(ini.ReadString("PATHDB", "DatabaseName"), QString(c.path));
        // read back, the same name comes out for the data module's start
        EXPECT_EQ(ReadConnectionParams(ini).databaseName, QString(c.fullName));
    }
    // never written by the program; read with their defaults
    EXPECT_FALSE(ini.ValueExists("PATHDB", "UserName"));
    EXPECT_FALSE(ini.ValueExists("PATHDB", "Password"));
    EXPECT_EQ(ReadConnectionParams(ini).userName, "SYSDBA");
    // These keys get values only when written by hand; ReadConnectionParams then prefers them over
    // its defaults.
    ini.WriteString("PATHDB", "UserName", "CLERK");
    ini.WriteString("PATHDB", "Password", "s3cret");
    EXPECT_EQ(ReadConnectionParams(ini).userName, "CLERK");
    EXPECT_EQ(ReadConnectionParams(ini).password, "s3cret");
}

namespace {
// Fills the connection dialog and presses "Подключить".
ModalDriver::Step ConnectTo(const QString &path, int server = 0)
{
    // A step receives the modal widget that is showing; ASSERT_NE only leaves this lambda, so a
    // wrong widget fails the test without crashing the script. The default server index 0 is the
    // local server.
    return [path, server](QWidget *w) {
        auto *d = qobject_cast<NewConnect *>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        d->CBServer->setCurrentIndex(server);
        d->DatabaseName->setText(path);
        d->NConnectDatabase->click();
    };
}
void Cancel(QWidget *w)
{
    ASSERT_NE(qobject_cast<NewConnect *>(w), nullptr) << w->metaObject()->className();
    qobject_cast<NewConnect *>(w)->NCancel->click();
}
}

class StartUpTest : public ::testing::Test {
protected:
    // TestApp is set up before each test so widgets and dialogs can be created; the settings file
    // named by iniPath does not exist yet.
    void SetUp() override { TestApp(); }
    ShellTestDb db;
    TempDir dir;
    QString iniPath = dir.File("virmena.ini");
};

TEST_F(StartUpTest, FirstStartAsksForTheDatabaseAndKeepsItInTheSettingsFile)
{
    ASSERT_FALSE(QFile::exists(iniPath));
    DMVirmena dm(iniPath);
    ModalDriver driver;
    // The script expects the message first (no database in the settings), then fills the dialog
    // with the test database.
    driver.ThenMessage().Then(ConnectTo(db.FilePath()));
    ASSERT_TRUE(StartDataModule(dm));
    EXPECT_EQ(driver.messages, QStringList{"База не найдена. Укажите путь доступа к базе!"});
    EXPECT_TRUE(dm.IsConnected());
    EXPECT_EQ(dm.ConnectedDatabaseName(), db.FilePath());
    SettingsFile ini(iniPath);
    EXPECT_TRUE(ini.SectionExists("PATHDB"));
    EXPECT_EQ(ini.ReadString("PATHDB", "DatabaseName"), db.FilePath());
    // A local choice stores server 0.
    EXPECT_EQ(ini.ReadInteger("PATHDB", "CBServer", -1), 0);

    // the next start goes straight to the database
    DMVirmena again(iniPath);
    // The second session reads the file the first one wrote and connects without any dialog.
    EXPECT_EQ(again.ConnectFromSettings(), DMVirmena::StartResult::Connected);
}

TEST_F(StartUpTest, CancellingTheDialogAtStartStopsTheProgram)
{
    DMVirmena dm(iniPath);
    ModalDriver driver;
    driver.ThenMessage().Then(Cancel);
    EXPECT_FALSE(StartDataModule(dm));
    EXPECT_FALSE(SettingsFile(iniPath).SectionExists("PATHDB"));  // nothing written but the dialog's placement
    // Both scripted steps were consumed: the message and the cancelled dialog.
    EXPECT_TRUE(driver.StepsDone());
}

TEST_F(StartUpTest, AFailedAttemptKeepsTheDialogOpenAndACancelAfterItStillStops)
{
    // With a stored but missing path, the start first tries it and fails, so the first message is
    // the "could not connect" one, not the "not found" one.
    SettingsFile(iniPath).WriteString("PATHDB", "DatabaseName", dir.File("missing.fdb"));
    DMVirmena dm(iniPath);
    ModalDriver driver;
    driver.ThenMessage()                          // could not connect
        .Then(ConnectTo(dir.File("other-missing.fdb")))
        .ThenMessage()                            // the database error, dialog stays open
        .Then(Cancel);
    EXPECT_FALSE(StartDataModule(dm));
    ASSERT_EQ(driver.messages.size(), 2);
    EXPECT_EQ(driver.messages[0], "Не удалось подключиться к базе. Укажите верный путь доступа к базе!");
    EXPECT_FALSE(driver.messages[1].isEmpty());   // the server's own text
    EXPECT_FALSE(dm.IsConnected());               // the confirmation reached nothing, so the start stops
    // the settings of the confirmation were written before the attempt
    EXPECT_EQ(SettingsFile(iniPath).ReadString("PATHDB", "DatabaseName"), dir.File("other-missing.fdb"));
}

TEST_F(StartUpTest, AFailedAttemptFollowedByTheRightPathStarts)
{
    SettingsFile(iniPath).WriteString("PATHDB", "DatabaseName", dir.File("missing.fdb"));
    DMVirmena dm(iniPath);
    ModalDriver driver;
    // The first retry repeats the missing path and fails with a second message; only the next
    // step, the test database, connects.
    driver.ThenMessage().Then(ConnectTo(dir.File("missing.fdb"))).ThenMessage().Then(ConnectTo(db.FilePath()));
    EXPECT_TRUE(StartDataModule(dm));
    EXPECT_TRUE(dm.IsConnected());
}

TEST_F(StartUpTest, DialogShowsServerFieldsOnlyForARemoteServer)
{
    SettingsFile ini(iniPath);
    ini.WriteInteger("PATHDB", "CBServer", 1);
    ini.WriteString("PATHDB", "CBServerName", "srv");
    ini.WriteInteger("PATHDB", "CBProtocol", 3);
    ini.WriteString("PATHDB", "DatabaseName", "D:\\DATA\\VIRMENA.FDB");
    DMVirmena dm(iniPath);
    // The dialog takes its fields from the settings file as it is built.
    NewConnect d(dm);
    d.show();
    EXPECT_FALSE(d.SelectionMade());  // nothing confirmed yet
    EXPECT_EQ(d.CBServerName->text(), "srv");
    EXPECT_EQ(d.CBProtocol->currentText(), "TCP");
    EXPECT_EQ(d.DatabaseName->text(), "D:\\DATA\\VIRMENA.FDB");
    EXPECT_TRUE(d.CBServerName->isVisible());
    EXPECT_TRUE(d.CBProtocol->isVisible());
    // Switching to index 0, the local server, hides the server name and protocol fields at once.
    d.CBServer->setCurrentIndex(0);
    EXPECT_FALSE(d.CBServerName->isVisible());
    EXPECT_FALSE(d.CBProtocol->isVisible());
    EXPECT_EQ(d.windowTitle(), "Подключение");
}

TEST_F(StartUpTest, SwitchingToAMissingDatabaseKeepsTheSessionOnItsOwn)
{
    DMVirmena dm(iniPath);
    // The first switch is what connects this session, since it never went through StartDataModule.
    dm.SwitchDatabase(db.FilePath());
    EXPECT_THROW(dm.SwitchDatabase(dir.File("missing.fdb")), DbError);
    ASSERT_TRUE(dm.IsConnected());
    EXPECT_EQ(dm.ConnectedDatabaseName(), db.FilePath());
    // The query checks that the session still reads the test database's own rows.
    EXPECT_EQ(QueryValue(dm.ReadTransVirmena, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_PARENT = 0").toInt(), 4);
}
