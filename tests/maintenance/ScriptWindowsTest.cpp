// The update script run from the main menu and the executed-script log window, on a real database.
#include "MaintenanceTestSupport.h"
#include "maintenance/BrowseScriptFilFil.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/WindowRegistry.h"
#include <QAction>
#include <QFileInfo>
#include <QHeaderView>

namespace {

// Every test here starts with the session on the fixture's schema database, so the main window's
// commands act on that file.
class ScriptTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        Session(tdb.FilePath());
    }
    // Counted through another connection, so only committed log rows are seen.
    int64_t LogRows() { return Committed("SELECT COUNT(*) FROM SCRIPTFULFIL").toInt64(); }

    // "Обновление структур из скриптов" as the user runs it: the file chosen in the dialog, the
    // outcome message closed. Returns the messages shown; `whileTold` runs while the outcome
    // message is up.
    QStringList RunScript(const QString &path, const std::function<void()> &whileTold = {})
    {
        // The two steps run in order: first the file dialog, then the outcome message. The second
        // step captures the driver by reference, which stays valid because the driver lives until
        // this function returns after Settle.
        ModalDriver driver;
        driver.Then(ChooseFile(path));
        driver.Then([&driver, whileTold](QWidget *w) {
            // whileTold runs before the box is closed, so it observes the database while the
            // message is still up. A dialog that is not a message box is recorded as an empty
            // string and left open.
            if (whileTold) whileTold();
            auto *box = qobject_cast<QMessageBox *>(w);
            driver.messages << (box ? box->text() : QString());
            if (box) box->button(QMessageBox::Ok)->click();
        });
        // The command is run the way the menu item would run it. Settle lets the queued modal
        // steps execute.
        mainWindow->RunCommand("NScript");
        Settle();
        // Any modal dialog the driver had no step for fails the test here.
        EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(',').toStdString();
        return driver.messages;
    }
};

TEST_F(ScriptTest, TheMenuItemsOfTheSubsystemAreEnabled)
{
    for (const char *n : {"NScript", "NScriptFulFil", "NBackup", "NRestore"})
        EXPECT_TRUE(mainWindow->CommandAction(n)->isEnabled()) << n;
}

TEST_F(ScriptTest, CancellingTheFileDialogWritesNoLogRow)
{
    ModalDriver driver;
    QString title, filter;
    driver.Then([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(d);
        // The title and filter are captured before the dialog is cancelled, because the dialog
        // object goes away after reject.
        title = d->windowTitle();
        filter = d->selectedNameFilter();
        d->reject();
    });
    mainWindow->RunCommand("NScript");
    Settle();
    EXPECT_EQ(title, "Выбор скрипта");
    EXPECT_EQ(filter, "Скрипты (*.sql)");
    EXPECT_TRUE(driver.messages.isEmpty());
    // Cancelling writes no log row at all, not even a failed one.
    EXPECT_EQ(LogRows(), 0);
}

TEST_F(ScriptTest, SuccessWithoutCommitIsCommittedAndLoggedAfterTheMessage)
{
    const QString path = dir.File("ok.sql");
    WriteScript(path, "CREATE TABLE EXTRA_T (ID INTEGER);\n"
                      "INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (5, 'Форма №5');\n");
    // The value -1 marks "not measured", so a callback that never ran fails the check instead of
    // passing with 0.
    int64_t rowsWhileTold = -1;
    const QStringList messages = RunScript(path, [&] { rowsWhileTold = LogRows(); });
    EXPECT_EQ(messages, QStringList{"Выполнение завершилось успешно"});
    EXPECT_EQ(rowsWhileTold, 0);  // written once the message is closed
    EXPECT_EQ(LogRows(), 1);
    EXPECT_EQ(Committed("SELECT SCR_NODE FROM SCRIPTFULFIL").toString(), "Выполнено");
    EXPECT_EQ(Committed("SELECT SCR_SCRIPTNAME FROM SCRIPTFULFIL").toString(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(Committed("SELECT SCR_DATE FROM SCRIPTFULFIL").toDate(), QDate::currentDate());
    // no COMMIT in the script: committed as a whole after the run
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM VIRMENALIST WHERE RATL_ID = 5 AND RATL_DEF = 'Форма №5'").toInt(), 1);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EXTRA_T'").toInt(), 1);
    // After the run no write transaction is left active, so nothing stays pending in the session.
    EXPECT_FALSE(dm->WriteTransVirmena.IsActive());
}

TEST_F(ScriptTest, ThirdStatementFailingKeepsTheFirstTwoAndLogsTheServersText)
{
    const QString path = dir.File("third.sql");
    WriteScript(path, "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (1, 'Первый');\n"
                      "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (2, 'Второй');\n"
                      "INSERT INTO NO_SUCH_TABLE (ID) VALUES (3);\n"
                      "INSERT INTO COMISSION (COM_ID, COM_FIO) VALUES (4, 'Четвёртый');\n");
    int64_t committedWhileTold = -1;
    const QStringList messages = RunScript(path, [&] {
        // Read from another connection while the error message is still open. A count of 0 shows
        // the first two inserts are not yet committed at that moment.
        committedWhileTold = Committed("SELECT COUNT(*) FROM COMISSION").toInt64();
    });
    ASSERT_EQ(messages.size(), 1);
    const QString prefix = "Возникла ошибка при выполнении скрипта ";
    ASSERT_TRUE(messages[0].startsWith(prefix)) << messages[0].toStdString();
    // The server's text is whatever follows the fixed prefix. The same text must be stored as the
    // log row's comment.
    const QString serverText = messages[0].mid(prefix.size());
    EXPECT_TRUE(serverText.contains("NO_SUCH_TABLE")) << serverText.toStdString();
    // pending until the log row's commit, then committed with it
    EXPECT_EQ(committedWhileTold, 0);
    // Once the message is closed, the first two inserts are committed together with the log row.
    // The fourth statement never ran.
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION").toInt(), 2);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM COMISSION WHERE COM_ID = 4").toInt(), 0);
    EXPECT_EQ(Committed("SELECT SCR_NODE FROM SCRIPTFULFIL").toString(), serverText);
}

TEST_F(ScriptTest, ALongErrorIsShownWholeAndLoggedCutToFiveHundredCharacters)
{
    const QString path = dir.File("long.sql");
    // An 18-character prefix plus 600 'x' gives a 618-character exception text, well over the 500
    // that the log keeps.
    const QString text = QString("Ошибка обновления ") + QString(600, QChar('x'));
    // The exception is created and committed before an EXECUTE BLOCK raises it. SET TERM switches
    // the terminator so the semicolon inside the block does not end the statement early.
    WriteScript(path, "CREATE EXCEPTION E_UPDATE '" + text + "';\nCOMMIT;\nSET TERM ^ ;\n"
                      "EXECUTE BLOCK AS BEGIN EXCEPTION E_UPDATE; END^\nSET TERM ; ^\n");
    const QStringList messages = RunScript(path);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(text));
    const QString stored = Committed("SELECT SCR_NODE FROM SCRIPTFULFIL").toString();
    EXPECT_EQ(stored.size(), 500);
    // The message shows all 618 characters, while the stored comment is the first 500 characters
    // of the text after the prefix.
    EXPECT_EQ(stored, messages[0].mid(QString("Возникла ошибка при выполнении скрипта ").size()).left(500));
}

TEST_F(ScriptTest, TwoRunsAreListedOldestFirstInTheLogWindow)
{
    const QString path = dir.File("twice.sql");
    WriteScript(path, "UPDATE VIRMENALIST SET RATL_DEF = RATL_DEF;\n");
    // an earlier run of another day, logged after these two: the date orders, not the key
    {
        // One successful run and one failing run are logged today. Then row 100, dated yesterday,
        // is inserted last of all. It must still be listed first.
        ASSERT_EQ(RunScript(path), QStringList{"Выполнение завершилось успешно"});
        WriteScript(dir.File("failing.sql"), "INSERT INTO NO_SUCH_TABLE (ID) VALUES (1);\n");
        ASSERT_EQ(RunScript(dir.File("failing.sql")).size(), 1);
        Database other;
        other.Attach(SchemaTempDb::LocalParams(tdb.FilePath()));
        Transaction tr(other, Transaction::Kind::Write);
        // Written through a second connection with the date bound as parameter D, and committed
        // before the window reads the log.
        ExecSql(tr, "INSERT INTO SCRIPTFULFIL (SCR_ID, SCR_SCRIPTNAME, SCR_DATE, SCR_TIME, SCR_NODE) "
                    "VALUES (100, 'Z:\\old.sql', :D, '23:59:00', 'Выполнено')",
                {{"D", QDate::currentDate().addDays(-1)}});
        tr.Commit();
    }

    mainWindow->RunCommand("NScriptFulFil");
    Settle();
    // The command opens the window without returning it, so the window is looked up in the
    // registry by its class name.
    auto *w = qobject_cast<BrowseScriptFilFil *>(WindowRegistry::Instance().Find("BrowseScriptFilFil"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Выполненные скрипты");
    EXPECT_GE(w->width(), 550);
    EXPECT_GE(w->height(), 250);
    GridModel *m = w->Grid()->Model();
    // Three rows: the two runs through the menu plus the one inserted by hand.
    ASSERT_EQ(m->RowCount(), 3);
    QStringList titles;
    for (int c = 0; c < 4; ++c) titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"Скрипт", "Дата", "Время", "Комментарий"}));
    EXPECT_EQ(m->TextAt(0, 0), "Z:\\old.sql");
    EXPECT_EQ(m->TextAt(1, 0), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(m->TextAt(1, 3), "Выполнено");
    EXPECT_EQ(m->TextAt(2, 0), QFileInfo(dir.File("failing.sql")).absoluteFilePath());
    EXPECT_NE(m->TextAt(2, 3), "Выполнено");

    // the date and time keep their width; the other two share the rest
    const int dateWidth = w->Grid()->columnWidth(1), timeWidth = w->Grid()->columnWidth(2);
    w->resize(w->width() + 200, w->height());
    Settle();
    EXPECT_EQ(w->Grid()->columnWidth(1), dateWidth);
    EXPECT_EQ(w->Grid()->columnWidth(2), timeWidth);
    EXPECT_LE(std::abs(w->Grid()->columnWidth(0) - w->Grid()->columnWidth(3)), 1);
    EXPECT_GE(w->Grid()->columnWidth(0) + w->Grid()->columnWidth(3) + dateWidth + timeWidth,
              w->Grid()->viewport()->width() - 2);

    // a tooltip only where the text does not fit
    w->Grid()->setColumnWidth(0, 40);
    EXPECT_EQ(w->CellToolTip(1, 0), QFileInfo(path).absoluteFilePath());
    w->Grid()->setColumnWidth(3, 400);
    EXPECT_EQ(w->CellToolTip(1, 3), "");
    EXPECT_EQ(w->CellToolTip(1, 1), "");

    // a title click sorts by that column; the log is only read
    emit w->Grid()->horizontalHeader()->sectionClicked(0);
    Settle();
    EXPECT_EQ(m->TextAt(0, 0), QFileInfo(dir.File("failing.sql")).absoluteFilePath());
    EXPECT_EQ(m->TextAt(2, 0), "Z:\\old.sql");
    EXPECT_TRUE(w->Grid()->IsReadOnly());
    w->close();
    Settle();
    // Still three rows: opening, sorting and closing the window changed nothing in the log.
    EXPECT_EQ(LogRows(), 3);
}

} // namespace
