// The backup and restore windows on the embedded engine: fields, the rules of "Выполнить", runs
// with their report lines, failures, and restores onto the session's own database.
#include "MaintenanceTestSupport.h"
#include "maintenance/FormBackup.h"
#include "maintenance/FormRestore.h"
#include "ui/WindowRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// A complete run's log must begin and end with exactly these lines. A failed backup keeps the
// start line but not the end line.
const QString BackupStart = "==================== Начало сохранения ====================";
const QString BackupEnd = "=================== Сохранение окончено =======================";
const QString RestoreStart = "==================== Начало восстановления ====================";
const QString RestoreEnd = "=================== Восстановление завершено =======================";

class ServiceTest : public MaintenanceTest {
protected:
    // Demo content gives enough tables and rows for the counts compared below.
    ServiceTest() : MaintenanceTest(SchemaTempDb::Content::Demo) {}

    void SetUp() override
    {
        MaintenanceTest::SetUp();
        Session(tdb.FilePath());
    }

    // Opens a maintenance window over the session, parented to the main window, and lets it lay
    // out. The caller owns the window and destroys it at the end of its scope.
    template <class W> std::unique_ptr<W> Open()
    {
        auto w = std::make_unique<W>(*dm, mainWindow.get());
        w->show();
        Settle();
        return w;
    }

    // Presses "Выполнить"; returns the messages shown. While the run goes on, a timer notes what
    // the user would see.
    struct Seen {
        QStringList messages;
        // These start true and only the probe clears them, so they stay true if the probe never
        // fires during a run. sawRunning tells whether the probe saw the run at all.
        bool buttonsDisabledWhileRunning = true;
        bool waitCursorWhileRunning = true;
        bool sawRunning = false;
    };
    Seen Execute(ServiceWindow &w)
    {
        Seen seen;
        ModalDriver driver;
        // The 1 ms timer can fire only when the event loop gets control during the run. Each tick
        // that finds the window running checks that both buttons are disabled and that the wait
        // cursor is set.
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!w.IsRunning()) return;
            seen.sawRunning = true;
            if (w.BExecute->isEnabled() || w.BExit->isEnabled()) seen.buttonsDisabledWhileRunning = false;
            if (!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::WaitCursor)
                seen.waitCursorWhileRunning = false;
        });
        probe.start();
        // Execute must be enabled before the click, since clicking a disabled button does nothing
        // and the checks below would test nothing.
        EXPECT_TRUE(w.BExecute->isEnabled());
        w.BExecute->click();
        Settle();
        seen.messages = driver.messages;
        EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(',').toStdString();
        // After Settle the run must be over and no override cursor may be left behind.
        EXPECT_FALSE(w.IsRunning());
        EXPECT_FALSE(QApplication::overrideCursor());
        return seen;
    }

    // A database of our own that no fixture holds open, made from the demo one.
    QString OwnCopy(const QString &name)
    {
        // The demo database is backed up and restored into a new file through the service, and the
        // intermediate backup is removed. The result is a file no fixture connection holds.
        const QString backup = dir.File(name + ".fbk"), file = dir.File(name);
        ServiceManager service(ServiceParams{});
        service.Backup(tdb.FilePath(), backup, {});
        service.Restore(backup, file, false, {});
        QFile::remove(backup);
        return file;
    }

    static int64_t Count(const QString &file, const QString &table)
    {
        // Counted through a fresh connection each time, so only committed rows are seen.
        return Committed(file, "SELECT COUNT(*) FROM " + table).toInt64();
    }
};

TEST_F(ServiceTest, FieldsComeFromTheSettingsFileAndTheServerFieldsFollowTheChoice)
{
    // These server settings are written before the window opens. They show only after CBServer is
    // switched to index 1, where the stored protocol 3 appears as TCP.
    SettingsFile ini(Ini());
    ini.WriteString("PATHDB", "CBServerName", "srv");
    ini.WriteInteger("PATHDB", "CBProtocol", 3);
    auto w = Open<FormBackup>();
    EXPECT_EQ(w->windowTitle(), "Создание резервной копии");
    EXPECT_EQ(w->BExecute->toolTip(), "Создать резервную копию базы");
    EXPECT_EQ(w->E_DatabaseName->text(), tdb.FilePath());
    EXPECT_EQ(w->E_UserName->text(), "SYSDBA");  // none in the file: the session's user
    EXPECT_EQ(w->E_Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->E_UserName->isReadOnly() && w->E_Password->isReadOnly());
    EXPECT_FALSE(w->BExecute->isEnabled());  // no backup file yet
    EXPECT_TRUE(w->BExit->isEnabled());

    EXPECT_EQ(w->CBServer->currentIndex(), 0);
    EXPECT_FALSE(w->CBServerName->isVisible());
    EXPECT_FALSE(w->CBProtocol->isVisible());
    w->CBServer->setCurrentIndex(1);
    EXPECT_TRUE(w->CBServerName->isVisible());
    EXPECT_TRUE(w->CBProtocol->isVisible());
    EXPECT_EQ(w->CBServerName->currentText(), "srv");
    EXPECT_EQ(w->CBProtocol->currentText(), "TCP");
    w->CBServer->setCurrentIndex(0);
    EXPECT_FALSE(w->CBServerName->isVisible());
    // Switching back to local only hides the server fields. A later test shows the hidden name is
    // still used by the run.
    EXPECT_EQ(w->CBServerName->currentText(), "srv");  // hidden, not cleared

    auto r = Open<FormRestore>();
    EXPECT_EQ(r->windowTitle(), "Восстановление базы");
    EXPECT_EQ(r->BExecute->toolTip(), "Восстановить базу");
    EXPECT_FALSE(r->CBReplace->isChecked());
    EXPECT_EQ(r->CBReplace->text(), "Заменить существующий файл базы");
}

TEST_F(ServiceTest, ExecuteFollowsTheFourFields)
{
    auto w = Open<FormBackup>();
    struct Case {
        const char *what;
        QString database, backup, user, password, server;
        bool enabled;
    };
    const QString db = tdb.FilePath(), bk = dir.File("b.fbk");
    // Database file, backup file and user must each be non-blank. A password is needed only when a
    // server name is given, and a password of blanks does not count.
    const Case cases[] = {
        {"all four", db, bk, "SYSDBA", "pw", "", true},
        {"backup file cleared", db, "", "SYSDBA", "pw", "", false},
        {"backup file blanks only", db, "   ", "SYSDBA", "pw", "", false},
        {"database file cleared", "", bk, "SYSDBA", "pw", "", false},
        {"no user", db, bk, " ", "pw", "", false},
        {"no password on the local machine", db, bk, "SYSDBA", "", "", true},
        {"no password for a server", db, bk, "SYSDBA", "", "srv", false},
        {"blank password for a server", db, bk, "SYSDBA", "  ", "srv", false},
        {"a server with its password", db, bk, "SYSDBA", "pw", "srv", true},
    };
    for (const Case &c : cases) {
        // Each case sets all five fields, so no case depends on what the one before it left.
        w->CBServerName->setEditText(c.server);
        w->E_DatabaseName->setText(c.database);
        w->E_BackupName->setText(c.backup);
        w->E_UserName->setText(c.user);
        w->E_Password->setText(c.password);
        EXPECT_EQ(w->BExecute->isEnabled(), c.enabled) << c.what;
    }
}

TEST_F(ServiceTest, BackupAndRestoreRoundTripThroughTheWindows)
{
    const QString backup = dir.File("demo.fbk"), restored = dir.File("restored.fdb");
    {
        auto w = Open<FormBackup>();
        w->E_BackupName->setText(backup);
        const Seen seen = Execute(*w);
        EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join('\n').toStdString();
        EXPECT_TRUE(seen.sawRunning);
        EXPECT_TRUE(seen.buttonsDisabledWhileRunning);
        EXPECT_TRUE(seen.waitCursorWhileRunning);
        const QStringList lines = w->LogLines();
        // More than 10 lines shows the service's own progress lines sit between the start and end
        // lines.
        ASSERT_GT(lines.size(), 10);
        EXPECT_EQ(lines.first(), BackupStart);
        EXPECT_EQ(lines.last(), BackupEnd);
        EXPECT_TRUE(w->BExecute->isEnabled() && w->BExit->isEnabled());
        EXPECT_GT(QFileInfo(backup).size(), 0);
    }
    {
        auto w = Open<FormRestore>();
        // The target file does not exist yet, so no replace question comes up.
        w->E_DatabaseName->setText(restored);
        w->E_BackupName->setText(backup);
        const Seen seen = Execute(*w);
        EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join('\n').toStdString();
        EXPECT_TRUE(seen.buttonsDisabledWhileRunning);
        const QStringList lines = w->LogLines();
        ASSERT_GT(lines.size(), 10);
        EXPECT_EQ(lines.first(), RestoreStart);
        EXPECT_EQ(lines.last(), RestoreEnd);
        EXPECT_TRUE(w->BExecute->isEnabled() && w->BExit->isEnabled());
    }
    // every table holds as many rows as before
    Database src;
    src.Attach(SchemaTempDb::LocalParams(tdb.FilePath()));
    QStringList tables;
    {
        Transaction tr(src, Transaction::Kind::Read);
        // Lists the source's user tables (system flag 0, not views) through its own connection.
        // Each table's row count is then compared between the source and the restored file.
        Statement st(tr, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
        st.Open();
        while (st.Fetch()) tables << st.Get(0).toString();
    }
    src.Detach();
    // Requiring more than 20 tables and more than 500 rows keeps the comparison from passing on an
    // almost empty database.
    ASSERT_GT(tables.size(), 20);
    int64_t total = 0;
    for (const QString &t : tables) {
        const int64_t n = Count(tdb.FilePath(), t);
        EXPECT_EQ(Count(restored, t), n) << t.toStdString();
        total += n;
    }
    EXPECT_GT(total, 500);
}

TEST_F(ServiceTest, AnExistingBackupFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString backup = dir.File("old.fbk");
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // "older copy" is 10 bytes, which is the size checked when the file must stay untouched.
        f.write("older copy");
    }
    auto w = Open<FormBackup>();
    w->E_BackupName->setText(backup);
    // The same window is run twice. No leaves the 10-byte file and an empty log. Yes replaces it
    // with a real backup and a full log.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        ModalDriver driver;
        driver.ThenMessage(answer);
        w->BExecute->click();
        Settle();
        EXPECT_EQ(driver.messages, QStringList{"Файл копии существует. Заменить его?"});
        if (answer == QMessageBox::No) {
            EXPECT_EQ(QFileInfo(backup).size(), 10);
            EXPECT_TRUE(w->LogLines().isEmpty());
        } else {
            EXPECT_GT(QFileInfo(backup).size(), 1000);
            EXPECT_EQ(w->LogLines().last(), BackupEnd);
        }
    }
}

TEST_F(ServiceTest, ANameLeftInTheHiddenServerBoxIsStillUsed)
{
    auto w = Open<FormBackup>();
    w->CBServer->setCurrentIndex(1);
    w->CBServerName->setEditText("127.0.0.1/1");  // nothing listens on port 1
    w->CBProtocol->setCurrentIndex(3);
    w->E_Password->setText("pw");
    // The server box goes back to local after the fields are filled. Fields still carries the
    // server name, so the run goes to that address and fails.
    w->CBServer->setCurrentIndex(0);
    w->E_BackupName->setText(dir.File("b.fbk"));
    EXPECT_EQ(ServiceParamsOf(w->Fields()).server, "127.0.0.1/1");
    const Seen seen = Execute(*w);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_TRUE(seen.messages[0].startsWith("Сохранение завершилось аварийно. ")) << seen.messages[0].toStdString();
    EXPECT_TRUE(seen.messages[0].contains("127.0.0.1")) << seen.messages[0].toStdString();
    EXPECT_TRUE(w->LogLines().isEmpty());  // the service never started
    EXPECT_FALSE(QFileInfo::exists(dir.File("b.fbk")));
    EXPECT_TRUE(w->BExecute->isEnabled() && w->BExit->isEnabled());
}

// A database with one damaged data page of a user table: the service writes the structure and
// the tables before it, then stops with the server's text (as a backup of a damaged database does).
QString DamageOneDataPage(const QString &file)
{
    // Edits the file in place. It returns an empty string on success or a short reason otherwise,
    // which the test asserts to be empty.
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("cannot open");
    QByteArray header = f.read(18);
    // The page size is read as a little-endian 16-bit number from bytes 16 and 17 of the first
    // page.
    const int pageSize = uchar(header[16]) | uchar(header[17]) << 8;
    int64_t lastUserPage = -1;
    // Every page's first 22 bytes are read. The relation number is the little-endian value at
    // bytes 20 and 21, and the last page that matches is the one kept.
    for (int64_t page = 0; page * pageSize < f.size(); ++page) {
        f.seek(page * pageSize);
        const QByteArray head = f.read(22);
        const int relation = uchar(head[20]) | uchar(head[21]) << 8;
        if (head[0] == 5 && relation >= 128) lastUserPage = page;  // a data page of a table of ours
    }
    if (lastUserPage < 0) return QStringLiteral("no data page");
    f.seek(lastUserPage * pageSize);
    // Only the first byte of that page is overwritten. The rest of the file stays as it was.
    f.write(QByteArray(1, '\0'));  // the page type: no longer a data page
    return {};
}

TEST_F(ServiceTest, ABackupFailingPartWayKeepsItsLinesAndBothButtons)
{
    // Damage is done to an own copy so the fixture's database stays intact for the other tests.
    const QString damaged = OwnCopy("damaged.fdb");
    ASSERT_EQ(DamageOneDataPage(damaged), QString());
    const QString backup = dir.File("damaged.fbk");
    auto w = Open<FormBackup>();
    w->E_DatabaseName->setText(damaged);
    w->E_BackupName->setText(backup);
    const Seen seen = Execute(*w);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_TRUE(seen.messages[0].startsWith("Сохранение завершилось аварийно. ")) << seen.messages[0].toStdString();
    EXPECT_TRUE(seen.messages[0].contains("wrong type")) << seen.messages[0].toStdString();  // the server's text
    const QStringList lines = w->LogLines();
    // At least 10 lines show the service wrote part of the backup before stopping.
    ASSERT_GE(lines.size(), 10) << seen.messages[0].toStdString();
    EXPECT_EQ(lines.first(), BackupStart);
    EXPECT_NE(lines.last(), BackupEnd);
    EXPECT_TRUE(w->BExecute->isEnabled() && w->BExit->isEnabled());
    // nothing half-written is left: neither the copy nor its temporary file
    EXPECT_FALSE(QFileInfo::exists(backup));
    // The wildcard also catches any temporary file written next to the copy.
    EXPECT_EQ(QDir(dir.Path()).entryList({"damaged.fbk*"}, QDir::Files), QStringList());

    // an older copy under that name stays as it was when the new one fails
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older copy");
    }
    ModalDriver driver;
    // The single step answers Yes to the replace question. The failure message then arrives as the
    // second message.
    driver.ThenMessage(QMessageBox::Yes);
    w->BExecute->click();
    Settle();
    ASSERT_EQ(driver.messages.size(), 2);
    EXPECT_TRUE(driver.messages[1].startsWith("Сохранение завершилось аварийно. "));
    // Still 10 bytes: the old copy survives the failed replacement.
    EXPECT_EQ(QFileInfo(backup).size(), 10);
}

TEST_F(ServiceTest, ABackupOntoADeviceIsRefusedAndTheDeviceStays)
{
    // /dev/full exists only on some systems, so the test is skipped elsewhere.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto w = Open<FormBackup>();
    w->E_BackupName->setText("/dev/full");
    const Seen seen = Execute(*w);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_TRUE(seen.messages[0].contains("не обычный файл")) << seen.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());  // still the device, not a file put in its place
    EXPECT_TRUE(w->BExecute->isEnabled() && w->BExit->isEnabled());
}

TEST_F(ServiceTest, RestoreOntoAnExistingFileIsRefusedBeforeAnythingIsTouched)
{
    auto w = Open<FormRestore>();
    // An earlier run's line is put in the log. The log must be empty afterwards, so it is cleared
    // even when the run is refused.
    w->MemoLog->setPlainText("строка прошлого запуска");
    // the session's own file, an existing backup file not needed: nothing is asked of the service
    w->E_DatabaseName->setText(tdb.FilePath());
    w->E_BackupName->setText(dir.File("missing.fbk"));
    // Comparing the handle before and after shows the session's connection was never closed and
    // reopened.
    const auto handle = dm->DBVirmena.Handle();
    const Seen seen = Execute(*w);
    EXPECT_EQ(seen.messages, QStringList{"Восстановление невозможно. Файл базы существует."});
    EXPECT_TRUE(w->LogLines().isEmpty());
    EXPECT_EQ(dm->DBVirmena.Handle(), handle);  // the session's connection untouched
}

TEST_F(ServiceTest, RestoreOntoANewFileWorksWithOrWithoutReplace)
{
    const QString backup = dir.File("demo.fbk");
    // One backup serves both iterations.
    ServiceManager(ServiceParams{}).Backup(tdb.FilePath(), backup, {});
    for (bool replace : {false, true}) {
        // Each iteration has its own target that does not exist beforehand, so a new file is
        // restored whether or not replace is checked.
        const QString target = dir.File(replace ? "new2.fdb" : "new1.fdb");
        auto w = Open<FormRestore>();
        w->E_DatabaseName->setText(target);
        w->E_BackupName->setText(backup);
        w->CBReplace->setChecked(replace);
        EXPECT_TRUE(Execute(*w).messages.isEmpty());
        EXPECT_EQ(Count(target, "EMPLIST"), Count(tdb.FilePath(), "EMPLIST"));
    }
}

class OwnDatabaseRestore : public ServiceTest {
protected:
    QString own, backup;
    void SetUp() override
    {
        // MaintenanceTest::SetUp is called instead of ServiceTest::SetUp, so the session opens on
        // the own copy rather than on the demo file.
        MaintenanceTest::SetUp();
        own = OwnCopy("own.fdb");
        backup = dir.File("own.fbk");
        ServiceManager(ServiceParams{}).Backup(own, backup, {});
        Session(own);
        // The organisation key and the tariff settings are loaded so the check of the minimum wage
        // after a restore has something to compare.
        dm->OrganisationKey = tdb.Organisations().front();
        dm->LoadTariffSettings();
        // a change made after the backup: a restore takes it away
        Transaction tr(dm->DBVirmena, Transaction::Kind::Write);
        ExecSql(tr, "DELETE FROM COMISSION");
        tr.Commit();
        ASSERT_EQ(Count(own, "COMISSION"), 0);
    }
    std::unique_ptr<FormRestore> Prepared(const QString &backupFile)
    {
        auto w = Open<FormRestore>();
        w->E_DatabaseName->setText(own);
        w->E_BackupName->setText(backupFile);
        // Replace is checked because the target is the existing own database.
        w->CBReplace->setChecked(true);
        return w;
    }
};

TEST_F(OwnDatabaseRestore, TheSessionIsClosedForTheRestoreAndOpenedAgain)
{
    // another window of the program is open on the session's data: it goes first
    QWidget other;
    // A plain top-level widget that closes normally when asked.
    other.setObjectName("BrowseSomething");
    other.show();
    Settle();
    auto w = Prepared(backup);
    const Seen seen = Execute(*w);
    EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join('\n').toStdString();
    EXPECT_EQ(w->LogLines().last(), RestoreEnd);
    // The restore closed the other window but kept its own window open.
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(w->isVisible());
    // the session works again, on the restored data
    ASSERT_TRUE(dm->IsConnected());
    EXPECT_EQ(dm->ConnectedDatabaseName(), own);
    // COMISSION has rows again, which shows the reconnected session reads the restored data.
    EXPECT_GT(QueryValue(dm->ReadTransVirmena, "SELECT COUNT(*) FROM COMISSION").toInt(), 0);
    EXPECT_GT(dm->MinimumWage().Raw(), 0);  // the tariff settings read again
}

TEST_F(OwnDatabaseRestore, AFailedRestoreLeavesTheDatabaseAndOpensTheSessionAgain)
{
    // The missing backup makes the restore fail. The session must still reopen on the untouched
    // file, where COMISSION stays empty and EMPLIST keeps its rows.
    auto w = Prepared(dir.File("missing.fbk"));
    const Seen seen = Execute(*w);
    ASSERT_EQ(seen.messages.size(), 1);
    EXPECT_TRUE(seen.messages[0].startsWith("Восстановление завершилось аварийно. ")) << seen.messages[0].toStdString();
    ASSERT_TRUE(dm->IsConnected());
    EXPECT_EQ(dm->ConnectedDatabaseName(), own);
    EXPECT_EQ(QueryValue(dm->ReadTransVirmena, "SELECT COUNT(*) FROM COMISSION").toInt(), 0);
    EXPECT_GT(QueryValue(dm->ReadTransVirmena, "SELECT COUNT(*) FROM EMPLIST").toInt(), 0);
}

TEST_F(OwnDatabaseRestore, AWindowThatWillNotCloseStopsTheRestore)
{
    class Stubborn : public QWidget {
    protected:
        // Ignoring every close request makes this window refuse to close, which must stop the
        // restore before the service is used.
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    } other;
    other.show();
    Settle();
    auto w = Prepared(backup);
    const auto handle = dm->DBVirmena.Handle();
    const Seen seen = Execute(*w);
    EXPECT_EQ(seen.messages, QStringList{"Закройте открытые окна программы перед восстановлением базы."});
    EXPECT_TRUE(w->LogLines().isEmpty());
    // The same handle shows the session was never closed for the refused restore.
    EXPECT_EQ(dm->DBVirmena.Handle(), handle);
    EXPECT_EQ(Count(own, "COMISSION"), 0);  // nothing restored
    // Hidden so the tear-down, which closes only visible windows, skips it.
    other.hide();
}

} // namespace
