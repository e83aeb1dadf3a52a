// "Журнал изменений" and the offer of the journal at connection, on real databases offscreen.
#include "MaintenanceTestSupport.h"
#include "bulk/BulkFixture.h"
#include "db/OperationTag.h"
#include "maintenance/BrowseJournal.h"
#include "maintenance/JournalOffer.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "schema/DatabaseSchema.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Builds a modal step that looks up a push button by object name inside the dialog being driven
// and clicks it. If no such button exists, the assertion fails the test and the step returns
// without clicking anything.
ModalDriver::Step Press(const char *buttonName)
{
    // The name pointer is captured by value, so it must outlive the step. The string literals
    // passed by these tests do.
    return [buttonName](QWidget *w) {
        auto *b = w->findChild<QPushButton *>(QString::fromLatin1(buttonName));
        ASSERT_TRUE(b) << buttonName;
        b->click();
    };
}

// Adds a small organisation on the fixture database to the maintenance fixture, and a way to write
// operations that the journal can show.
class JournalWindowTest : public MaintenanceTest {
protected:
    std::unique_ptr<SmallOrg> org;

    // The order matters. The organisation rows are written through the fixture's own connection
    // first. Session then builds a new DMVirmena on that file. Only after that can the session's
    // organisation key and name be set, since earlier values would be lost with the replaced
    // object.
    void OpenOrganisation()
    {
        org = std::make_unique<SmallOrg>(tdb.Db());
        Session(tdb.FilePath());
        dm->OrganisationKey = org->org;
        dm->OrganisationName = QStringLiteral("Тестовая больница");
    }

    // Each call is one write transaction. The operation text is tagged on the transaction before
    // the statement runs, and the commit makes both visible to the session's journal window.
    void Write(const QString &operation, const QString &sql)
    {
        Transaction tr(tdb.Db(), Transaction::Kind::Write);
        TagOperation(tr, operation);
        ExecSql(tr, sql);
        tr.Commit();
    }
};

} // namespace

TEST_F(JournalWindowTest, OperationsUnfoldIntoLinesFilterAndUndo)
{
    OpenOrganisation();
    // Every EMPS_RATE is multiplied by 1.1. For example, 12 345.67 × 1.1 = 13 580.237, shown as 13
    // 580.24, and 5 000.00 becomes 5 500.00. These are the lines checked below.
    Write("Индексация окладов: 10 %, 01 Терапия, 3 записи", "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE * 1.1");
    // This later operation touches EMPLIST only. The undo of the indexation further down relies on
    // it leaving EMPSTAF alone.
    Write("Карточка работника: Иванова А. П.", "UPDATE EMPLIST SET EMP_TAB = 77 WHERE EMP_TAB = 1");

    BrowseJournal w(*dm);
    w.show();
    Settle();
    QTreeWidget *tree = w.Tree();
    // newest first; the fixture's own rows (written "вне программы") come after
    ASSERT_GE(tree->topLevelItemCount(), 3);
    // On a top-level item, column 1 holds the operation text. On its children, column 1 holds one
    // changed value each and column 3 names the table in words.
    EXPECT_TRUE(tree->topLevelItem(0)->text(1).contains("Карточка работника: Иванова А. П."));
    QTreeWidgetItem *indexation = tree->topLevelItem(1);
    EXPECT_TRUE(indexation->text(1).contains("Индексация окладов"));
    QStringList lines;
    for (int i = 0; i < indexation->childCount(); ++i) lines << indexation->child(i)->text(1);
    EXPECT_TRUE(lines.contains("Оклад: 12 345.67 → 13 580.24")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Оклад: 5 000.00 → 5 500.00"));
    EXPECT_EQ(indexation->child(0)->text(3), "Должность работника");

    // filters: the kind, the table and the employee narrow the lines
    w.CBKind->setCurrentIndex(w.CBKind->findData(QStringLiteral("U")));
    w.CBTable->setCurrentIndex(w.CBTable->findData(QStringLiteral("EMPLIST")));
    // Refresh is called explicitly after the combo boxes change, so the test does not depend on
    // the filters applying by themselves.
    w.Refresh();
    // Kind "U" on EMPLIST leaves only the card save. Its one change is the tab number going from 1
    // to 77.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), "Табельный номер: 1 → 77");
    w.CBKind->setCurrentIndex(0);
    w.CBTable->setCurrentIndex(0);
    // A part of a name is enough: "Петр" must keep only changes of Петрова А. П.
    w.E_Employee->setText(QStringLiteral("Петр"));
    w.Refresh();
    for (const JournalOperation &op : w.Operations())
        for (const JournalChange &c : op.changes) EXPECT_EQ(c.employee, "Петрова А. П.");
    // Clearing the filter restores the full tree, so indices 1 and 2 used for the undo below refer
    // to the unfiltered, newest-first order.
    w.E_Employee->clear();
    w.Refresh();

    // undo of the indexation (three salaries changed; the one of 0 stayed 0): asked with the count;
    // the later card save changed EMPLIST only, so nothing stands in the way
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ModalDriver driver;
    // The first step answers Yes to the confirmation that states the row count. The second closes
    // the outcome message.
    driver.ThenMessage(QMessageBox::Yes).ThenMessage();
    w.NUndoClick();
    Settle();
    ASSERT_EQ(driver.messages.size(), 2);
    EXPECT_TRUE(driver.messages[0].contains("Будет восстановлено строк: 3")) << driver.messages[0].toStdString();
    EXPECT_TRUE(driver.messages[1].startsWith("Операция № ")) << driver.messages[1].toStdString();
    // Committed reads through a separate connection, so this shows the undo was committed and not
    // merely pending in the session.
    EXPECT_EQ(Committed("SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = " + QString::number(org->a1)).toMoney(), M("12345.67"));
    // The undo is itself journalled as a new operation and therefore appears at the top.
    EXPECT_TRUE(tree->topLevelItem(0)->text(1).contains("Отмена операции"));

    // a second undo of the indexation is refused and says by which operation
    tree->setCurrentItem(tree->topLevelItem(2));
    ModalDriver refused;
    refused.ThenMessage();
    w.NUndoClick();
    Settle();
    ASSERT_EQ(refused.messages.size(), 1);
    EXPECT_TRUE(refused.messages[0].contains("изменена позже операцией")) << refused.messages[0].toStdString();
    w.close();
}

TEST_F(JournalWindowTest, ADatabaseWithoutTheJournalIsOfferedItAndTheWindowSaysWhyItIsEmpty)
{
    // Builds a database without the journal, holding one organisation. Its connection is detached
    // before the session attaches to the same file.
    const QString path = dir.File("old.fdb");
    {
        Database db;
        db.Create(SchemaTempDb::LocalParams(path));
        CreateDatabaseSchema(db, WithJournal::No);
        Transaction tr(db, Transaction::Kind::Write);
        CreateOrganisation(tr, "Старая база", {});
        tr.Commit();
        db.Detach();
    }
    Session(path);
    {
        BrowseJournal w(*dm);
        w.show();
        Settle();
        // Without a journal, the window shows the notice in place of an empty tree and disables
        // undo.
        EXPECT_TRUE(w.Notice()->isVisible());
        EXPECT_EQ(w.Notice()->text(), NoJournalText());
        EXPECT_FALSE(w.Command("NUndo")->isEnabled());
        w.close();
    }

    // "Не сейчас": asked again next time; "Добавить журнал": a backup, then the script, logged
    {
        ModalDriver later;
        later.Then(Press("JournalOfferLater"));
        // With "later", OfferChangeJournal returns false and adds nothing, so the offer comes
        // again in the next call.
        EXPECT_FALSE(OfferChangeJournal(*dm, nullptr));
        EXPECT_TRUE(later.StepsDone());
    }
    ModalDriver add;
    add.Then(Press("JournalOfferAdd")).ThenMessage();
    // True means the journal was added. The backup is written beside the database under the
    // old-before-journal- prefix, then the journal script runs and is logged.
    EXPECT_TRUE(OfferChangeJournal(*dm, nullptr));
    Settle();
    ASSERT_EQ(add.messages.size(), 1);
    EXPECT_TRUE(add.messages[0].startsWith("Журнал изменений добавлен в базу.")) << add.messages[0].toStdString();
    const QStringList backups = QDir(dir.Path()).entryList({"old-before-journal-*.fbk"});
    ASSERT_EQ(backups.size(), 1);
    // More than 10000 bytes tells a real backup from an empty or stub file.
    EXPECT_GT(QFileInfo(dir.File(backups[0])).size(), 10000);
    EXPECT_TRUE(HasChangeJournal(dm->ReadTransVirmena));
    EXPECT_TRUE(ScriptRunBefore(dm->ReadTransVirmena, JournalScriptName).has_value());
    dm->ReadTransVirmena.Commit();
    // nothing asked once the journal is there
    ModalDriver none;
    // Both driver lists staying empty shows that no dialog or message came up once the journal
    // exists.
    EXPECT_FALSE(OfferChangeJournal(*dm, nullptr));
    Settle();
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_TRUE(none.unexpected.isEmpty());
}

TEST_F(JournalWindowTest, DeclinedForGoodTheOfferIsNotRepeatedForThatDatabase)
{
    const QString path = dir.File("old.fdb");
    {
        Database db;
        db.Create(SchemaTempDb::LocalParams(path));
        CreateDatabaseSchema(db, WithJournal::No);
        db.Detach();
    }
    Session(path);
    ModalDriver never;
    // "Never" returns false just like "later", but the second call below shows nothing. The
    // refusal is kept for this database.
    never.Then(Press("JournalOfferNever"));
    EXPECT_FALSE(OfferChangeJournal(*dm, nullptr));
    EXPECT_TRUE(never.StepsDone());
    ModalDriver again;
    EXPECT_FALSE(OfferChangeJournal(*dm, nullptr));
    Settle();
    EXPECT_TRUE(again.messages.isEmpty());
    EXPECT_TRUE(again.unexpected.isEmpty());
    // After both calls the database still has no journal.
    EXPECT_FALSE(HasChangeJournal(dm->ReadTransVirmena));
    dm->ReadTransVirmena.Commit();
}
