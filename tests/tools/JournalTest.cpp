// The change journal: what the triggers record for every writer, undo of an operation, purge,
// and the journal added to a database made before it.
#include "bulk/BulkFixture.h"
#include "bulk/core/BulkLists.h"
#include "bulk/core/GroupStimul.h"
#include "bulk/core/IndexationRate.h"
#include "bulk/core/LoadStimulate.h"
#include "db/DataSet.h"
#include "db/OperationTag.h"
#include "db/UserError.h"
#include "maintenance/core/ChangeJournal.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "reports/changes/ChangesReports.h"
#include "schema/DatabaseSchema.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include "fixtures/SchemaDb.h"
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// One row of the JOURNAL table as read back by LinesOf; org, emp and dep stay as raw Values so a
// test can tell a null key from a present one.
struct JournalLine {
    int64_t op = 0;
    QString table;
    int64_t key = 0;
    QString kind, column, oldValue, newValue;
    Value org, emp, dep;
};

// Reads every journal line of one operation in a read transaction, ordered by JRN_ID so the lines
// come back in the order the triggers wrote them. Table and column are trimmed so they compare
// equal to plain names such as "EMPSTAF".
std::vector<JournalLine> LinesOf(Database &db, int64_t op)
{
    Transaction tr(db, Transaction::Kind::Read);
    Statement st(tr, "SELECT JOP_ID, JRN_TABLE, JRN_KEY, JRN_KIND, JRN_COLUMN, JRN_OLD, JRN_NEW, JRN_ORG, JRN_EMP, JRN_DEP "
                     "FROM JOURNAL WHERE JOP_ID = :OP ORDER BY JRN_ID");
    st.Set("OP", Value(op));
    st.Open();
    std::vector<JournalLine> out;
    while (st.Fetch())
        out.push_back({st.Get(0).toInt64(), st.Get(1).toString().trimmed(), st.Get(2).toInt64(), st.Get(3).toString(),
                       st.Get(4).toString().trimmed(), st.Get(5).toString(), st.Get(6).toString(), st.Get(7), st.Get(8),
                       st.Get(9)});
    st.Close();
    return out;
}

// Takes the highest JOP_ID as the newest operation; the tests that step from one operation to the
// next rely on ids growing by one per operation.
int64_t LastOperation(Database &db)
{
    return DbValue(db, "SELECT MAX(JOP_ID) FROM JOURNAL_OPERATION").toInt64();
}

// The column name is spliced into the SQL text, so it must be a real column of JOURNAL_OPERATION.
// The value comes back as text, so flags compare as "0" and "1" and keys as their decimal digits.
QString OperationField(Database &db, int64_t op, const char *column)
{
    return DbValue(db, QStringLiteral("SELECT %1 FROM JOURNAL_OPERATION WHERE JOP_ID = :OP").arg(QString::fromLatin1(column)),
                   {{"OP", Value(op)}})
        .toString();
}

// Returns the first line matching both table and column, or nullptr when none does; callers assert
// on the pointer before using it.
const JournalLine *Find(const std::vector<JournalLine> &lines, const QString &table, const QString &column)
{
    for (const JournalLine &l : lines)
        if (l.table == table && l.column == column) return &l;
    return nullptr;
}

// Computes the organisation's pay for the given date and writes it as CSV into a string, so two
// states of the database can be compared as whole texts down to every figure.
QString PayCsv(Database &db, int org, const QDate &date)
{
    Transaction tr(db, Transaction::Kind::Read);
    BatchTariffSource source(LoadTariffData(tr, org));
    const OrganisationPayRun run = ComputeOrganisationPay(tr, org, date, true, source, ReadTariffSettings(tr, org));
    QString text;
    QTextStream out(&text);
    WritePayCsv(run.lines, out);
    out.flush();
    return text;
}

// Outcome of one run of the command-line tool; exitCode stays -1 unless the process ended
// normally.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// Starts the tool, waits up to 120000 ms (two minutes) and collects exit code and both output
// streams as UTF-8. A crash is reported as exit code -1, so it never passes a test that expects 0,
// 1 or 2.
ToolResult RunDbTool(const QStringList &args)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets a fresh schema database with a small organisation. tdb is declared first so that
// it exists before o is built from its connection; members are initialised in declaration order.
class JournalTest : public ::testing::Test {
protected:
    SchemaTempDb tdb;
    SmallOrg o{tdb.Db()};
    Database &db = tdb.Db();
};

} // namespace

// One write of each kind on each journaled table, in plain SQL with the program's tag or none:
// the lines it leaves (table, kind, column, old and new text, organisation, employee, department).
TEST_F(JournalTest, EveryTableAndKindLeavesItsLinesWithOrganisationEmployeeAndDepartment)
{
    // One journaled write: the SQL, the table and column of the line to look for, the kind letter,
    // the expected old and new text, and whether the line carries an employee and a department. A
    // null oldValue means the old text is not checked.
    struct Case {
        const char *sql;
        const char *table;
        const char *kind;
        const char *column;
        const char *oldValue, *newValue;
        bool hasEmp, hasDep;
    };
    // The lowest payment kind is used wherever a STIM_ID is needed.
    const int64_t stim = DbValue(db, "SELECT MIN(STIM_ID) FROM STIMULATE").toInt64();
    // A TYPESTAGE row is made first, with its id from the GEN_TYPESTAGE generator, so that the
    // STAGE insert below has a parent to point at.
    const int64_t tps = [&] {
        Transaction tr(db, Transaction::Kind::Write);
        const int64_t id = NextGeneratorValue(tr, "GEN_TYPESTAGE");
        ExecSql(tr, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:ID, 'Стаж', :O)", {{"ID", id}, {"O", o.org}});
        tr.Commit();
        return id;
    }();
    // Cases run in order and build on each other: 9001 is inserted, updated, then deleted; the
    // last two deletes remove parent rows and the test expects lines for the child tables
    // (STAFFSTIMULATE, EMPSTAF) with their last values as old text.
    const std::vector<Case> cases = {
        {"UPDATE EMPLIST SET EMP_FNAME = 'Смирнова' WHERE EMP_ID = :EMP1", "EMPLIST", "U", "EMP_FNAME", "Иванова", "Смирнова", true, false},
        {"UPDATE EMPSTAF SET EMPS_RATE = 160000 WHERE EMPS_ID = :A1", "EMPSTAF", "U", "EMPS_RATE", "12345.67", "160000.00", true, true},
        {"INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (9001, :EMP1, :A1, :STIM, 15)",
         "EMPSSTIMULATE", "I", "STIM_PERCENT", "", "15.00000000000000", true, true},
        {"UPDATE EMPSSTIMULATE SET STIM_SUM = 1500.5 WHERE EMPSS_ID = 9001", "EMPSSTIMULATE", "U", "STIM_SUM", "", "1500.50", true, true},
        {"DELETE FROM EMPSSTIMULATE WHERE EMPSS_ID = 9001", "EMPSSTIMULATE", "D", "STIM_SUM", "1500.50", "", true, true},
        {"INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) VALUES (9002, :EMP1, '2021-01-01', '2021-02-01', 1)",
         "EMPSPEC", "I", "EMPSS_BEGIN", "", "2021-01-01", true, false},
        {"UPDATE STAFF SET STF_VACANCY = 3 WHERE STF_ID = :SA", "STAFF", "U", "STF_VACANCY", "2.500000000000000", "3.000000000000000", false, true},
        {"INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_SUM) VALUES (9003, :SA, :STIM, 700)", "STAFFSTIMULATE", "I",
         "STIM_SUM", "", "700.00", false, true},
        {"UPDATE STIMULATE SET STIM_NAME = 'Доплата' WHERE STIM_ID = :STIM", "STIMULATE", "U", "STIM_NAME", nullptr, "Доплата", false, false},
        {"INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (9004, :TPS, 0, 3, 10)", "STAGE", "I",
         "STG_PERCENT", "", "10.00000000000000", false, false},
        {"UPDATE PROFESSION SET PROF_DEF = 'Старшая медсестра' WHERE PROF_ID = :NURSE", "PROFESSION", "U", "PROF_DEF", "Медсестра",
         "Старшая медсестра", false, false},
        {"INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_MROT) VALUES (9005, :ORG, 27093)", "CORPORATE", "I", "CORP_MROT", "",
         "27093.00", false, false},
        {"DELETE FROM STAFF WHERE STF_ID = :SA", "STAFFSTIMULATE", "D", "STIM_SUM", "700.00", "", false, true},
        {"DELETE FROM EMPLIST WHERE EMP_ID = :EMP1", "EMPSTAF", "D", "EMPS_RATE", "160000.00", "", true, true},
    };
    // Named keys for the statements; keys.at throws if a statement names a parameter missing here.
    const std::map<QString, Value> keys = {{"EMP1", o.emp1}, {"A1", o.a1},   {"STIM", stim}, {"SA", o.sA},
                                           {"TPS", tps},     {"NURSE", o.nurse}, {"ORG", o.org}};
    // Starts false and is flipped before each write, so the first, third, fifth and later odd
    // cases are tagged.
    bool tagged = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        Transaction tr(db, Transaction::Kind::Write);
        tagged = !tagged;  // every other write is named by the program, the rest come "from outside"
        if (tagged) TagOperation(tr, QStringLiteral("Проверка: %1").arg(QString::fromUtf8(c.table)));
        Statement st(tr, QString::fromUtf8(c.sql));
        // Only the parameters the statement itself names are bound.
        for (const QString &name : st.ParamNames()) st.Set(name, keys.at(name));
        st.Execute();
        tr.Commit();

        // Each case commits on its own, so its lines form the newest operation.
        const int64_t op = LastOperation(db);
        const std::vector<JournalLine> lines = LinesOf(db, op);
        const JournalLine *l = Find(lines, QString::fromUtf8(c.table), QString::fromUtf8(c.column));
        ASSERT_TRUE(l) << "no line for " << c.table << "." << c.column;
        EXPECT_EQ(l->kind, QString::fromUtf8(c.kind));
        if (c.oldValue) EXPECT_EQ(l->oldValue, QString::fromUtf8(c.oldValue));
        EXPECT_EQ(l->newValue, QString::fromUtf8(c.newValue));
        // STIMULATE lines are not checked for an organisation; every other table's line must carry
        // o.org.
        if (QString::fromUtf8(c.table) != "STIMULATE") EXPECT_EQ(l->org.toInt64(), o.org);
        // Employee and department presence is checked both ways, so an unexpected key fails as
        // much as a missing one.
        EXPECT_EQ(!l->emp.isNull(), c.hasEmp);
        EXPECT_EQ(!l->dep.isNull(), c.hasDep);
        // only changed columns of an update are written
        if (QString::fromUtf8(c.kind) == "U") EXPECT_EQ(lines.size(), 1u);
        // An untagged write gets the fixed outside description and JOP_OUTSIDE = 1; a tagged one
        // gets its tag text, JOP_OUTSIDE = 0 and a non-empty host and program.
        EXPECT_EQ(OperationField(db, op, "JOP_DESCRIPTION"),
                  tagged ? QStringLiteral("Проверка: %1").arg(QString::fromUtf8(c.table)) : QStringLiteral("вне программы"));
        EXPECT_EQ(OperationField(db, op, "JOP_OUTSIDE"), tagged ? "0" : "1");
        if (tagged) {
            EXPECT_FALSE(OperationField(db, op, "JOP_HOST").isEmpty());
            EXPECT_FALSE(OperationField(db, op, "JOP_PROGRAM").isEmpty());
        }
    }
}

// Two tags in one transaction must give two consecutive operations, each holding only the lines
// written after its own tag.
TEST_F(JournalTest, OneTagPerOperationAndANewTagStartsANewOperationInTheSameTransaction)
{
    const int64_t before = LastOperation(db);
    Transaction tr(db, Transaction::Kind::Write);
    TagOperation(tr, "Первая");
    ExecSql(tr, "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE + 1");
    TagOperation(tr, "Вторая");
    ExecSql(tr, "UPDATE EMPLIST SET EMP_TAB = EMP_TAB + 10");
    tr.Commit();
    // Assumes no other operation is created in between, so the ids are exactly before + 1 and
    // before + 2.
    const int64_t first = before + 1, second = before + 2;
    EXPECT_EQ(LastOperation(db), second);
    EXPECT_EQ(LinesOf(db, first).size(), 4u);   // four assignments
    EXPECT_EQ(LinesOf(db, second).size(), 3u);  // three employees
    EXPECT_EQ(OperationField(db, second, "JOP_DESCRIPTION"), "Вторая");
    // a rolled-back transaction leaves nothing
    {
        Transaction t2(db, Transaction::Kind::Write);
        TagOperation(t2, "Отменённая");
        ExecSql(t2, "UPDATE EMPSTAF SET EMPS_RATE = 1");
        t2.Rollback();
    }
    EXPECT_EQ(LastOperation(db), second);
}

// Bulk commands tag their own saves; the description holds the percent, the department and the
// record count, with the count worded through RecordsText.
TEST_F(JournalTest, BulkCommandsNameTheirOperations)
{
    Transaction read(db, Transaction::Kind::Read);
    IndexationRate ix(db, read, o.org);
    ix.Open();
    ix.MakeEmployeeList(o.wardA);
    Ticks::SetAll(ix.EmpList, true);
    // A false result from Compute is what the test takes as success.
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Employees, 10.0, IndexationRate::Method::Percent, Money(), false));
    const int written = ix.SaveEmployees();
    const int64_t op = LastOperation(db);
    EXPECT_EQ(OperationField(db, op, "JOP_DESCRIPTION"),
              QStringLiteral("Индексация окладов: 10 %, 01 Терапия, %1").arg(RecordsText(written)));
    // One journal line per saved row, since the indexation changes only EMPS_RATE.
    EXPECT_EQ(int(LinesOf(db, op).size()), written);

    GroupStimul gs(db, read, o.org);
    gs.Open();
    gs.MakeEmployeeList(o.wardB);
    Ticks::SetAll(gs.EmpList, true);
    const int64_t kind = DbValue(db, "SELECT MIN(STIM_ID) FROM STIMULATE").toInt64();
    const QString code = DbValue(db, "SELECT STIM_COD FROM STIMULATE WHERE STIM_ID = :K", {{"K", kind}}).toString();
    int rows = 0;
    // Adds a 12.5 allowance of the lowest kind to every ticked employee of wardB; rows receives
    // the count written, here one.
    ASSERT_FALSE(gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Add, kind, 12.5, std::nullopt, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(OperationField(db, LastOperation(db), "JOP_DESCRIPTION"),
              QStringLiteral("Групповая обработка доплат: добавлена %1, 03 Хирургия, 1 запись").arg(code));
    gs.Close();
    read.Commit();

    // The count wording follows Russian plural forms: a last digit of 1 (but not 11) takes one
    // form, 2 to 4 (but not 12 to 14) another, the rest a third; 42 ends in 2, while 11 and 125
    // take the third form.
    EXPECT_EQ(RecordsText(1), "1 запись");
    EXPECT_EQ(RecordsText(3), "3 записи");
    EXPECT_EQ(RecordsText(11), "11 записей");
    EXPECT_EQ(RecordsText(42), "42 записи");
    EXPECT_EQ(RecordsText(125), "125 записей");
}

// The salary indexation of a whole organisation undone: the pay export before equals the one
// after the undo, to the kopeck; the undo is an operation of its own and can itself be undone.
TEST(JournalUndo, IndexationOfTheDemoOrganisationUndoneAndRedone)
{
    // The demo database gives an organisation large enough that the indexation writes more than
    // 100 rows.
    SchemaTempDb tdb(SchemaTempDb::Content::Demo);
    Database &db = tdb.Db();
    const int org = tdb.Organisations().front();
    const QDate date(2026, 1, 1);
    const QString payBefore = PayCsv(db, org, date);

    Transaction read(db, Transaction::Kind::Read);
    IndexationRate ix(db, read, org);
    ix.Open();
    // The organisation's own department is taken as the root, so the whole organisation is
    // indexed.
    ix.MakeEmployeeList(ix.Lookups.OrganisationDepartment());
    Ticks::SetAll(ix.EmpList, true);
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Employees, 7.5, IndexationRate::Method::Percent, Money(), false));
    const int written = ix.SaveEmployees();
    read.Commit();
    ASSERT_GT(written, 100);
    const int64_t indexation = LastOperation(db);
    const QString payIndexed = PayCsv(db, org, date);
    // Guards the test: if the indexation changed no pay, the comparison after the undo would prove
    // nothing.
    ASSERT_NE(payIndexed, payBefore);

    {
        Transaction tr(db, Transaction::Kind::Read);
        // PlanUndo is a read-only preview: the row count must match what was saved, and no later
        // change may stand in the way.
        const UndoPlan plan = PlanUndo(tr, indexation);
        EXPECT_EQ(plan.rows, written);
        EXPECT_TRUE(plan.conflicts.empty());
        EXPECT_TRUE(plan.description.startsWith("Индексация окладов: 7.5 %"));
    }
    // The undo is journaled as a new operation whose JOP_UNDOES points back at the undone one.
    const int64_t undo = UndoOperation(db, indexation);
    EXPECT_EQ(PayCsv(db, org, date), payBefore);
    EXPECT_EQ(OperationField(db, undo, "JOP_UNDOES"), QString::number(indexation));
    EXPECT_TRUE(OperationField(db, undo, "JOP_DESCRIPTION").startsWith(QStringLiteral("Отмена операции %1: ").arg(indexation)));

    // undone once: a second undo of the indexation meets the undo's later change of every row
    EXPECT_THROW(UndoOperation(db, indexation), UserError);
    // the undo undone gives the indexed salaries back
    UndoOperation(db, undo);
    // Undoing the undo must give back exactly the indexed pay text.
    EXPECT_EQ(PayCsv(db, org, date), payIndexed);
}

TEST_F(JournalTest, GroupProcessingUndoneAddedRowsGoAndRemovedRowsComeBack)
{
    // One allowance of the lowest kind is added first, so the removal below has a row to remove.
    const int64_t kind = DbValue(db, "SELECT MIN(STIM_ID) FROM STIMULATE").toInt64();
    {
        Transaction tr(db, Transaction::Kind::Write);
        ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) VALUES (:E, :S, :K, 20, NULL)",
                {{"E", o.emp1}, {"S", o.a1}, {"K", kind}});
        tr.Commit();
    }
    // Lists every allowance as post:percent:sum in a fixed order. COALESCE keeps a NULL percent or
    // sum from turning the whole concatenation NULL.
    auto allowances = [&] {
        return DbValue(db, "SELECT LIST(EMPS_ID || ':' || COALESCE(STIM_PERCENT, 0) || ':' || COALESCE(STIM_SUM, 0), ' ') "
                           "FROM (SELECT EMPS_ID, STIM_PERCENT, STIM_SUM FROM EMPSSTIMULATE ORDER BY EMPS_ID, EMPSS_ID)")
            .toString();
    };
    const QString start = allowances();
    Transaction read(db, Transaction::Kind::Read);
    GroupStimul gs(db, read, o.org);
    gs.Open();
    gs.MakeEmployeeList(o.orgDep);
    Ticks::SetAll(gs.EmpList, true);
    // Removes the lowest kind from every employee of the organisation, then adds it back as a
    // fixed sum of 1234.56; each run is a separate operation.
    ASSERT_FALSE(gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Remove, kind, std::nullopt, std::nullopt));
    const int64_t removal = LastOperation(db);
    ASSERT_FALSE(gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Add, kind, std::nullopt, 1234.56));
    const int64_t addition = LastOperation(db);
    gs.Close();
    read.Commit();
    ASSERT_NE(allowances(), start);

    // The operations are undone newest first. No allowance row is left after undoing the addition,
    // which shows the removal had emptied the table before it.
    UndoOperation(db, addition);
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM EMPSSTIMULATE").toInt64(), 0);
    UndoOperation(db, removal);
    EXPECT_EQ(allowances(), start);
}

// A later save changed one of the rows: nothing is written, and the refusal names the row and
// the later operation.
TEST_F(JournalTest, UndoRefusedWhenALaterOperationChangedOneRowWritesNothing)
{
    {
        // The indexation doubles every rate; the later card save then changes only a1, so a1 is
        // the only row a later operation touched.
        Transaction tr(db, Transaction::Kind::Write);
        TagOperation(tr, "Индексация");
        ExecSql(tr, "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE * 2");
        tr.Commit();
    }
    const int64_t indexation = LastOperation(db);
    {
        Transaction tr(db, Transaction::Kind::Write);
        TagOperation(tr, "Карточка работника: Иванова А. П.");
        ExecSql(tr, "UPDATE EMPSTAF SET EMPS_RATE = 15000 WHERE EMPS_ID = :A", {{"A", o.a1}});
        tr.Commit();
    }
    const int64_t save = LastOperation(db);
    // Rates, journal size and newest operation are recorded so the refused undo can be shown to
    // have written nothing at all.
    const QString rates = DbValue(db, "SELECT LIST(EMPS_RATE, ' ') FROM (SELECT EMPS_RATE FROM EMPSTAF ORDER BY EMPS_ID)").toString();
    const int64_t lines = DbValue(db, "SELECT COUNT(*) FROM JOURNAL").toInt64();

    Transaction tr(db, Transaction::Kind::Read);
    const UndoPlan plan = PlanUndo(tr, indexation);
    tr.Commit();
    // Exactly one conflict is expected, naming the table, the key of a1 and the card save as the
    // later operation.
    ASSERT_EQ(plan.conflicts.size(), 1u);
    EXPECT_EQ(plan.conflicts[0].table, "EMPSTAF");
    EXPECT_EQ(plan.conflicts[0].key, o.a1);
    EXPECT_EQ(plan.conflicts[0].laterOperation, save);
    try {
        UndoOperation(db, indexation);
        FAIL() << "undo not refused";
    } catch (const UserError &e) {
        // The refusal names table, key, the later operation's id and its description.
        EXPECT_TRUE(e.text().contains(QStringLiteral("EMPSTAF, ключ %1: изменена позже операцией %2 «Карточка работника: Иванова А. П.»")
                                          .arg(o.a1).arg(save)))
            << e.text().toStdString();
    }
    EXPECT_EQ(DbValue(db, "SELECT LIST(EMPS_RATE, ' ') FROM (SELECT EMPS_RATE FROM EMPSTAF ORDER BY EMPS_ID)").toString(), rates);
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM JOURNAL").toInt64(), lines);
    EXPECT_EQ(LastOperation(db), save);

    // a row changed while the journal did not see it (its trigger inactive) is refused too
    {
        // Each step is committed on its own, so the trigger is inactive while b1 is changed and
        // active again afterwards; the change to b1 leaves no journal line.
        Transaction w(db, Transaction::Kind::Write);
        ExecSql(w, "ALTER TRIGGER EMPSTAF_JOURNAL INACTIVE");
        w.Commit();
        ExecSql(w, "UPDATE EMPSTAF SET EMPS_RATE = 1 WHERE EMPS_ID = :B", {{"B", o.b1}});
        w.Commit();
        ExecSql(w, "ALTER TRIGGER EMPSTAF_JOURNAL ACTIVE");
        w.Commit();
    }
    Transaction again(db, Transaction::Kind::Read);
    const UndoPlan second = PlanUndo(again, indexation);
    again.Commit();
    // The row changed without a journal line is still found, giving a second conflict with its own
    // wording exactly once in the text.
    ASSERT_EQ(second.conflicts.size(), 2u);
    EXPECT_EQ(UndoConflictText(second).count(QStringLiteral("без записи в журнале")), 1);
}

TEST_F(JournalTest, DeletedEmployeeComesBackWithPostsAndAllowances)
{
    // An allowance for emp3 on post b1 is added so that the deleted employee has a post and an
    // allowance to bring back.
    const int64_t kind = DbValue(db, "SELECT MIN(STIM_ID) FROM STIMULATE").toInt64();
    {
        Transaction tr(db, Transaction::Kind::Write);
        ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) VALUES (:E, :S, :K, 0.1, 3.33)",
                {{"E", o.emp3}, {"S", o.b1}, {"K", kind}});
        tr.Commit();
    }
    // Flattens every post, employee and allowance row of the three tables into one sorted text;
    // equal texts mean every row came back with the same keys and values.
    auto snapshot = [&] {
        return DbValue(db, "SELECT LIST(T, '|') FROM (SELECT 'S' || EMPS_ID || EMP_ID || DEP_ID || PROF_ID || EMPS_RATE || "
                           "EMPS_QUANTRATE || COALESCE(EMPS_DADM, '') AS T FROM EMPSTAF UNION ALL "
                           "SELECT 'E' || EMP_ID || EMP_FNAME || EMP_NNAME || EMP_TAB FROM EMPLIST UNION ALL "
                           "SELECT 'A' || EMPSS_ID || EMPS_ID || STIM_PERCENT || STIM_SUM FROM EMPSSTIMULATE ORDER BY 1)")
            .toString();
    };
    const QString start = snapshot();
    {
        Transaction tr(db, Transaction::Kind::Write);
        TagOperation(tr, "Картотека: удаление работника Сидорова А. П.");
        // Only the EMPLIST row is deleted here; the snapshot comparison after the undo expects the
        // dependent post and allowance rows restored too.
        ExecSql(tr, "DELETE FROM EMPLIST WHERE EMP_ID = :E", {{"E", o.emp3}});
        tr.Commit();
    }
    const int64_t removal = LastOperation(db);
    ASSERT_NE(snapshot(), start);
    UndoOperation(db, removal);
    EXPECT_EQ(snapshot(), start);
}

TEST_F(JournalTest, PurgeRemovesOlderOperationsAndLeavesAnOperationOfItsOwn)
{
    {
        // A tagged change is made, then every operation, the fixture's included, is backdated to
        // 2020-05-01 in a separate commit so all of them fall before the purge date.
        Transaction tr(db, Transaction::Kind::Write);
        TagOperation(tr, "Старая");
        ExecSql(tr, "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE + 1");
        tr.Commit();
        ExecSql(tr, "UPDATE JOURNAL_OPERATION SET JOP_TIME = '2020-05-01 10:00:00'");
        tr.Commit();
    }
    const int64_t old = DbValue(db, "SELECT COUNT(*) FROM JOURNAL_OPERATION").toInt64();
    ASSERT_GT(old, 0);
    // PurgeJournal returns how many operations it removed; with every operation backdated that is
    // all of them.
    EXPECT_EQ(PurgeJournal(db, QDate(2021, 1, 1)), old);
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM JOURNAL").toInt64(), 0);
    // What remains is the purge's own operation, whose description holds the cut-off date and the
    // count removed.
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM JOURNAL_OPERATION").toInt64(), 1);
    EXPECT_TRUE(OperationField(db, LastOperation(db), "JOP_DESCRIPTION")
                    .startsWith(QStringLiteral("Очистка журнала до 01.01.2021: удалено операций %1").arg(old)));
}

// A database made before the journal: the shipped script adds it, logged like any script; the
// second run is refused by the log and changes nothing. The program's data keep working without it.
TEST(JournalScript, ShippedScriptAddsTheJournalOnceThroughTheScriptLog)
{
    TempDir dir;
    const QString path = dir.File("old.fdb");
    {
        // A database built without the journal: tagging an operation there must not fail, and
        // HasChangeJournal must report no journal.
        Database db;
        db.Create(SchemaTempDb::LocalParams(path));
        CreateDatabaseSchema(db, WithJournal::No);
        Transaction tr(db, Transaction::Kind::Write);
        CreateOrganisation(tr, "Старая база", {});
        TagOperation(tr, "Без журнала");  // harmless without the journal
        ExecSql(tr, "UPDATE CORPORATE SET CORP_MROT = 1000");
        tr.Commit();
        EXPECT_FALSE(HasChangeJournal(tr));
        tr.Commit();
        db.Detach();
    }
    ASSERT_TRUE(QFileInfo::exists(JournalScriptPath())) << JournalScriptPath().toStdString();
    // The tool applies the shipped script to the closed file; a non-zero exit prints the tool's
    // error output.
    const ToolResult first = RunDbTool({"script", path, JournalScriptPath()});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    Database db;
    db.Attach(SchemaTempDb::LocalParams(path));
    {
        Transaction tr(db, Transaction::Kind::Read);
        EXPECT_TRUE(HasChangeJournal(tr));
        tr.Commit();
    }
    // The script log holds one completed run, and the count of user triggers is kept to show that
    // the second run adds none.
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM SCRIPTFULFIL WHERE SCR_NODE = 'Выполнено'").toInt64(), 1);
    const QString objects = DbValue(db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0").toString();
    db.Detach();

    // A second run is refused through the script log with exit code 1; the log still has one row
    // and the trigger count is unchanged.
    const ToolResult second = RunDbTool({"script", path, JournalScriptPath()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("уже выполнен на этой базе")) << second.err.toStdString();
    db.Attach(SchemaTempDb::LocalParams(path));
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM SCRIPTFULFIL").toInt64(), 1);
    EXPECT_EQ(DbValue(db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0").toString(), objects);

    // now journaled, and undone through the tool
    {
        Transaction tr(db, Transaction::Kind::Write);
        // An untagged change made after the script is journaled, so the tool can undo it by its
        // operation id.
        ExecSql(tr, "UPDATE CORPORATE SET CORP_MROT = 2000");
        tr.Commit();
    }
    const int64_t op = LastOperation(db);
    db.Detach();
    const ToolResult undo = RunDbTool({"undo", path, "--operation", QString::number(op)});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_TRUE(undo.out.contains(QStringLiteral("Операция %1 отменена").arg(op))) << undo.out.toStdString();
    db.Attach(SchemaTempDb::LocalParams(path));
    // The undo restores the 1000 set before the journal existed, and the tool records its own
    // program name on the undo operation.
    EXPECT_EQ(DbValue(db, "SELECT CORP_MROT FROM CORPORATE").toMoney(), M("1000"));
    EXPECT_EQ(OperationField(db, LastOperation(db), "JOP_PROGRAM"), "virmena-db");
    db.Detach();
    // A second undo of the same operation meets the first undo's later change and exits with 1; a
    // non-numeric operation id gives exit code 2.
    const ToolResult again = RunDbTool({"undo", path, "--operation", QString::number(op)});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("изменена позже операцией")) << again.err.toStdString();
    EXPECT_EQ(RunDbTool({"undo", path, "--operation", "x"}).exitCode, 2);
}

TEST(JournalScript, CreateAndDemoMakeDatabasesWithAnEmptyJournal)
{
    TempDir dir;
    // Both commands must produce a database that already has the journal and logs the journal
    // script as run.
    for (const QStringList &args : {QStringList{"create", dir.File("c.fdb")}, QStringList{"demo", dir.File("d.fdb")}}) {
        const ToolResult r = RunDbTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        Database db;
        db.Attach(SchemaTempDb::LocalParams(args[1]));
        Transaction tr(db, Transaction::Kind::Read);
        EXPECT_TRUE(HasChangeJournal(tr));
        // the demonstration data went in before the journal; a new organisation's settings row after it
        EXPECT_EQ(QueryValue(tr, "SELECT COUNT(*) FROM JOURNAL").toInt64() > 0, args[0] == "create");
        EXPECT_TRUE(ScriptRunBefore(tr, JournalScriptName).has_value());
        tr.Commit();
        db.Detach();
    }
}

// «Изменения окладов и доплат за период» on a small fixture, against figures worked by hand:
// no seniority, no rural increase, no minimum wage, so the monthly pay is the salary times the
// share plus the allowance percentage of that, rounded to the kopeck.
TEST_F(JournalTest, PayChangesReportAgainstHandWorkedFigures)
{
    {
        // the fixture's own rows were made a month ago
        Transaction tr(db, Transaction::Kind::Write);
        // Moves the fixture's operations a month back, so that only the writes below fall in
        // today's period.
        ExecSql(tr, "UPDATE JOURNAL_OPERATION SET JOP_TIME = DATEADD(-1 MONTH TO JOP_TIME)");
        tr.Commit();
    }
    // Each write is its own tagged operation, which is how the report tells the changes apart and
    // names who made them.
    auto write = [&](const char *operation, const QString &sql, const std::map<QString, Value> &params = {}) {
        Transaction tr(db, Transaction::Kind::Write);
        TagOperation(tr, QString::fromUtf8(operation));
        ExecSql(tr, sql, params);
        tr.Commit();
    };
    // A new payment kind 9100 with code 240, used by the allowance below.
    write("Вид выплаты", "INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) "
                         "VALUES (9100, 240, 'За интенсивность', 1, 0)");
    write("Индексация окладов: 10 %", "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE * 1.1 WHERE EMPS_ID IN (:A, :B)",
          {{"A", o.a1}, {"B", o.b1}});
    write("Групповая обработка доплат: добавлена 240",
          "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (9200, :E, :A, 9100, 15)",
          {{"E", o.emp1}, {"A", o.a1}});
    write("Карточка работника: Иванова А. П.", "UPDATE EMPSTAF SET EMPS_QUANTRATE = 0.5 WHERE EMPS_ID = :A", {{"A", o.a1}});
    // Changes only the post's text, which does not affect pay, so it must not show in the report.
    write("Карточка работника: Сидорова А. П.", "UPDATE EMPSTAF SET EMPS_TEXT = 'без изменения оплаты' WHERE EMPS_ID = :B",
          {{"B", o.b1}});

    const QDate today = QDate::currentDate();
    Transaction tr(db, Transaction::Kind::Read);
    // A department key of 0 takes the whole organisation; from and to are both today.
    const std::vector<PayChange> all = BuildPayChanges(tr, o.org, today, today, 0);
    struct Expected {
        int64_t emps;
        const char *what, *before, *after;
    };
    // a1: 12345.67 × 1.1 = 13580.237, rounded to 13580.24; adding 15 % gives 13580.24 + 2037.04 =
    // 15617.28; at share 0.5 the salary is 6790.12 and 15 % of it 1018.52, total 7808.64. b1: 5000
    // × 1.1 = 5500.
    const std::vector<Expected> expected = {
        {o.a1, "Оклад: 12 345.67 → 13 580.24", "12345.67", "13580.24"},
        {o.a1, "Добавлена доплата «240 За интенсивность»: 15 %", "13580.24", "15617.28"},  // + 2037.04
        {o.a1, "Ставка: 1 → 0.5", "15617.28", "7808.64"},                                  // 6790.12 + 1018.52
        {o.b1, "Оклад: 5 000.00 → 5 500.00", "5000", "5500"},
    };
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].empsId, expected[i].emps);
        EXPECT_EQ(all[i].what, QString::fromUtf8(expected[i].what));
        EXPECT_EQ(all[i].payBefore, M(expected[i].before));
        EXPECT_EQ(all[i].payAfter, M(expected[i].after));
    }
    EXPECT_EQ(all[0].department, "01 Терапия");
    EXPECT_EQ(all[0].employee, "Иванова А. П.");
    EXPECT_EQ(all[0].post, "Медсестра");
    EXPECT_TRUE(all[1].who.startsWith("Групповая обработка доплат: добавлена 240"));

    // the department's branch only, and the totals per department of the report's data
    const std::vector<PayChange> surgery = BuildPayChanges(tr, o.org, today, today, o.wardB);
    ASSERT_EQ(surgery.size(), 1u);
    EXPECT_EQ(surgery[0].empsId, o.b1);
    ReportParams params;
    params.organisationKey = o.org;
    params.date = today;
    params.dateEnd = today;
    ReportDataSet data;
    BuildChangesReport(tr, params, data);
    ReportDataSource *deps = data.Find(ChangesSet::Departments);
    ASSERT_TRUE(deps);
    ASSERT_EQ(deps->RowCount(), 2);
    const int diff = deps->FieldNames().indexOf("PAY_DIFF");
    deps->SetRow(0);
    // The first department sums a1's three differences: (13580.24 − 12345.67) + (15617.28 −
    // 13580.24) + (7808.64 − 15617.28) = 1234.57 + 2037.04 − 7808.64 = −4537.03; the second holds
    // b1's 5500 − 5000 = 500.
    EXPECT_EQ(deps->FieldValue(diff).toMoney(), M("-4537.03"));  // 1234.57 + 2037.04 - 7808.64
    deps->SetRow(1);
    EXPECT_EQ(deps->FieldValue(diff).toMoney(), M("500"));
    // the period before today holds nothing
    EXPECT_TRUE(BuildPayChanges(tr, o.org, today.addDays(-10), today.addDays(-1), 0).empty());
    tr.Commit();

    // the same through the tool, as .xlsx and PDF
    TempDir dir;
    // The test's connection is closed while the tool writes both reports from the same file, and
    // reopened afterwards.
    db.Detach();
    for (const char *kind : {"--xlsx", "--pdf"}) {
        // Dropping the leading "--" gives "xlsx" or "pdf", which chooses the output file name.
        const QString out = dir.File(QString::fromLatin1(kind).mid(2) == "pdf" ? "changes.pdf" : "changes.xlsx");
        const ToolResult r = RunDbTool({"report", "changes", tdb.FilePath(), "--org", QString::number(o.org), "--from",
                                        today.toString(Qt::ISODate), "--to", today.toString(Qt::ISODate), kind, out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A file over 1000 bytes is taken as a real report rather than an empty one.
        EXPECT_GT(QFileInfo(out).size(), 1000);
    }
    db.Attach(SchemaTempDb::LocalParams(tdb.FilePath()));
}

// The program's data sets name every save: by the description they were given (the employee
// card names the employee), else by the table they change; a delete and an apply likewise.
TEST_F(JournalTest, DataSetSavesAreNamedByTheirDescriptionOrTheirTable)
{
    // Runs twice on different posts, first without a description callback and then with one, so
    // both naming rules are checked.
    Transaction read(db, Transaction::Kind::Read), write(db, Transaction::Kind::Write);
    for (bool described : {false, true}) {
        DataSet d(read, write);
        d.SetSelectSql("SELECT EMPS_ID, EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :ID");
        d.SetUpdateSql("UPDATE EMPSTAF SET EMPS_RATE = :EMPS_RATE WHERE EMPS_ID = :OLD_EMPS_ID");
        d.SetDeleteSql("DELETE FROM EMPSTAF WHERE EMPS_ID = :OLD_EMPS_ID");
        d.SetKey("EMPS_ID");
        d.SetParam("ID", Value(described ? o.a1 : o.b1));
        if (described)
            d.SetOperationDescription([](const DataSet &s) {
                return QStringLiteral("Карточка: оклад %1").arg(s.Field("EMPS_RATE").toMoney().ToString(2));
            });
        d.Open();
        d.SetField("EMPS_RATE", Value(M("7777.77")));
        ASSERT_FALSE(d.Post());
        const int64_t op = LastOperation(db);
        // Without a callback the save is named by the table it changes.
        EXPECT_EQ(OperationField(db, op, "JOP_DESCRIPTION"), described ? "Карточка: оклад 7777.77" : "Правка: EMPSTAF");
        EXPECT_EQ(OperationField(db, op, "JOP_OUTSIDE"), "0");
        ASSERT_EQ(LinesOf(db, op).size(), 1u);
        // The delete is its own operation, numbered right after the save, with a single D line
        // first.
        d.Delete();
        EXPECT_EQ(LastOperation(db), op + 1);
        EXPECT_EQ(LinesOf(db, op + 1).front().kind, "D");
        d.Close();
    }
    read.Commit();
}
