// Two workstations on one database, each with its own attachment and the program's own data
// classes: whatever the second one saves, nothing the first committed is lost, and a refused
// save says in Russian what changed. Every case runs on the shared embedded file and on a real
// server on 127.0.0.1.
#include "bulk/core/BulkLists.h"
#include "bulk/core/GroupStimul.h"
#include "bulk/core/IndexationRate.h"
#include "db/DataSetRowCheck.h"
#include "directories/DepartmentData.h"
#include "directories/ProfessionData.h"
#include "fixtures/FirebirdServerFixture.h"
#include "fixtures/OrgMaker.h"
#include "fixtures/SchemaDb.h"
#include "personnel/EmployeeEditorData.h"
#include "schema/DatabaseSchema.h"
#include "session/CorporateSettings.h"
#include "staff/StaffSchedule.h"
#include "tariff/TariffSettings.h"
#include <QElapsedTimer>
#include <memory>

namespace {

enum class Where { Embedded, Server };

struct Workstation {
    Database db;
    std::unique_ptr<Transaction> read, write;
    explicit Workstation(const ConnectionParams &p)
    {
        db.Attach(p);
        read = std::make_unique<Transaction>(db, Transaction::Kind::Read);
        write = std::make_unique<Transaction>(db, Transaction::Kind::Write);
    }
    ~Workstation()
    {
        read.reset();
        write.reset();
        db.Detach();
    }
};

// One organisation: a department, a profession, two employees with a post each (the first at
// 152 222.00 with an allowance of kind 1 at 10 %), a staff position with an allowance.
struct Org {
    int org = 0;
    int64_t dep = 0, prof = 0, emp = 0, emps = 0, emp2 = 0, emps2 = 0, stf = 0;
};

const QString kSaved = QStringLiteral("Данные изменены на другом рабочем месте после того, как вы их открыли: ");
const QString kAsk = QStringLiteral(". Перечитать данные? Ваши изменения будут показаны для повторного ввода.");

class Workstations : public FirebirdServer, public ::testing::WithParamInterface<Where> {
protected:
    void SetUp() override
    {
        if (GetParam() == Where::Server) {
            FirebirdServer::SetUp();
            if (IsSkipped()) return;
            static int n = 0;
            params = Params(QStringLiteral("ws%1.fdb").arg(++n));
            Database creator;
            creator.Create(params);
            CreateDatabaseSchema(creator);
            Fill(creator);
            creator.Detach();
        } else {
            local = std::make_unique<SchemaTempDb>();
            params = SchemaTempDb::LocalParams(local->FilePath());
            Fill(local->Db());
        }
        a = std::make_unique<Workstation>(params);
        b = std::make_unique<Workstation>(params);
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
    }

    void Fill(Database &db)
    {
        Transaction tr(db, Transaction::Kind::Write);
        o.org = CreateOrganisation(tr, "Больница", "Районная больница");
        OrgMaker m(tr);
        const int64_t top = m.Department(o.org, 0, "1", "Больница");
        o.dep = m.Department(o.org, top, "2", "Терапия");
        const int64_t pkg = m.Pkg(1, 1, "Врачи");
        o.prof = m.Profession(o.org, {.cod = 10, .pkg = pkg, .name = "Врач-терапевт"});
        o.emp = m.Employee(o.org, {.tab = 1, .surname = "Иванова", .name = "Анна", .patronymic = "Петровна"});
        o.emps = m.Assignment(o.emp, o.dep, o.prof, {.rate = "152222.00"});
        m.Allowance(o.emp, o.emps, 1, Value(), Value(10.0));
        o.emp2 = m.Employee(o.org, {.tab = 2, .surname = "Петров", .name = "Олег"});
        o.emps2 = m.Assignment(o.emp2, o.dep, o.prof, {.rate = "30000.00"});
        o.stf = m.Position(o.org, o.dep, o.prof, 2, "40000.00", 0, {"40000.00"});
        m.Exec("INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_PERCENT) VALUES (:S, 1, 15)", {{"S", o.stf}});
        tr.Commit();
    }

    Value Now(const char *sql, const std::map<QString, Value> &p = {})
    {
        Workstation c(params);
        return QueryValue(*c.read, sql, p);
    }
    Money Rate(int64_t emps)
    {
        return Now("SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :E", {{"E", emps}}).toMoney();
    }

    std::unique_ptr<EmployeeEditorData> Editor(Workstation &w)
    {
        auto ed = std::make_unique<EmployeeEditorData>(*w.read, *w.write, o.org, ReadTariffSettings(*w.read, o.org),
                                                       QDate(2024, 1, 1));
        ed->OpenEmployee(o.emp);
        return ed;
    }
    // The save must be refused with RowsChangedError; its text is returned, the error kept.
    template <class F> QString Refused(F save, std::optional<RowsChangedError> *kept = nullptr)
    {
        try {
            save();
        } catch (const RowsChangedError &e) {
            if (kept) kept->emplace(e);
            return e.text();
        }
        ADD_FAILURE() << "the save was not refused";
        return {};
    }

    std::unique_ptr<SchemaTempDb> local;
    ConnectionParams params;
    Org o;
    std::unique_ptr<Workstation> a, b;
};

// The lost update: A opened the card, B raised the salary and saved, A changed only the
// additional information. A is refused with the salary named, re-reads, keeps the text typed and
// saves both.
TEST_P(Workstations, DifferentFieldsOfOneAssignment)
{
    auto edA = Editor(*a);
    auto edB = Editor(*b);
    ASSERT_FALSE(edB->SetAssignmentText("EMPS_RATE", "160000"));
    ASSERT_FALSE(edB->Save());
    ASSERT_FALSE(edA->SetAssignmentText("EMPS_TEXT", "Совместитель"));
    std::optional<RowsChangedError> error;
    EXPECT_EQ(Refused([&] { edA->Save(); }, &error), kSaved + "Оклад 152 222.00 → 160 000.00" + kAsk);
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(160000));
    EXPECT_TRUE(Now("SELECT EMPS_TEXT FROM EMPSTAF WHERE EMPS_ID = :E", {{"E", o.emps}}).isNull());
    ASSERT_TRUE(error && error->CanReread());
    error->Reread();
    EXPECT_EQ(edA->DSetEmpStaf.Field("EMPS_RATE").toMoney(), Money::FromUnits(160000));
    EXPECT_EQ(edA->DSetEmpStaf.Field("EMPS_TEXT").toString(), "Совместитель");  // typed, kept
    ASSERT_FALSE(edA->Save());
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(160000));
    EXPECT_EQ(Now("SELECT EMPS_TEXT FROM EMPSTAF WHERE EMPS_ID = :E", {{"E", o.emps}}).toString(), "Совместитель");
}

// Different rows of one employee (the name and the salary): both saves go through.
TEST_P(Workstations, DifferentRowsOfOneEmployee)
{
    auto edA = Editor(*a);
    auto edB = Editor(*b);
    ASSERT_FALSE(edB->SetAssignmentText("EMPS_RATE", "160000"));
    ASSERT_FALSE(edB->Save());
    ASSERT_FALSE(edA->SetEmployeeText("EMP_NNAME", "Алла"));
    ASSERT_FALSE(edA->Save());
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(160000));
    EXPECT_EQ(Now("SELECT EMP_NNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", o.emp}}).toString(), "Алла");
}

// The same field: the second is refused; after re-reading, its own figure is still on screen
// and saving it again is a choice made knowing the other one.
TEST_P(Workstations, SameField)
{
    auto edA = Editor(*a);
    auto edB = Editor(*b);
    ASSERT_FALSE(edB->SetAssignmentText("EMPS_RATE", "160000"));
    ASSERT_FALSE(edB->Save());
    ASSERT_FALSE(edA->SetAssignmentText("EMPS_RATE", "170000"));
    std::optional<RowsChangedError> error;
    EXPECT_EQ(Refused([&] { edA->Save(); }, &error), kSaved + "Оклад 152 222.00 → 160 000.00" + kAsk);
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(160000));
    error->Reread();
    EXPECT_EQ(edA->DSetEmpStaf.Field("EMPS_RATE").toMoney(), Money::FromUnits(170000));
    ASSERT_FALSE(edA->Save());
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(170000));
}

// Edit against delete, both ways: an allowance deleted meanwhile is said to be deleted and goes
// on re-reading; a delete of an allowance changed meanwhile is refused and deletes nothing.
TEST_P(Workstations, EditAgainstDelete)
{
    {
        auto edA = Editor(*a);
        auto edB = Editor(*b);
        edB->DSetEmpsStimulate.First();
        edB->DeleteAllowance();
        ASSERT_FALSE(edB->Save());
        edA->DSetEmpsStimulate.First();
        ASSERT_FALSE(edA->SetAllowanceText("STIM_PERCENT", "20"));
        ASSERT_FALSE(edA->PostAllowance());
        std::optional<RowsChangedError> error;
        EXPECT_EQ(Refused([&] { edA->Save(); }, &error), kSaved + "запись удалена" + kAsk);
        EXPECT_EQ(Now("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPS_ID = :E", {{"E", o.emps}}).toInt64(), 0);
        error->Reread();
        EXPECT_TRUE(edA->DSetEmpsStimulate.IsEmpty());
        ASSERT_FALSE(edA->Save());
        EXPECT_EQ(Now("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPS_ID = :E", {{"E", o.emps}}).toInt64(), 0);
    }
    {
        Transaction tr(a->db, Transaction::Kind::Write);
        OrgMaker(tr).Allowance(o.emp, o.emps, 1, Value(), Value(10.0));
        tr.Commit();
    }
    auto edA = Editor(*a);
    auto edB = Editor(*b);
    edB->DSetEmpsStimulate.First();
    ASSERT_FALSE(edB->SetAllowanceText("STIM_PERCENT", "25"));
    ASSERT_FALSE(edB->PostAllowance());
    ASSERT_FALSE(edB->Save());
    edA->DSetEmpsStimulate.First();
    edA->DeleteAllowance();
    EXPECT_EQ(Refused([&] { edA->Save(); }), kSaved + "Процент 10 → 25" + kAsk);
    EXPECT_EQ(Now("SELECT STIM_PERCENT FROM EMPSSTIMULATE WHERE EMPS_ID = :E", {{"E", o.emps}}).toDouble(), 25.0);
}

// The editor against the indexation, both ways. The indexation names the row (surname, post),
// writes nothing of its list (the other ticked row keeps its salary) and offers to make the list again.
TEST_P(Workstations, EditorAgainstIndexation)
{
    IndexationRate ix(a->db, *a->read, o.org);
    ix.Open();
    ix.MakeEmployeeList(o.dep);
    Ticks::SetAll(ix.EmpList, true);
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Employees, 10.0, IndexationRate::Method::Percent, Money(), false));
    auto edB = Editor(*b);
    ASSERT_FALSE(edB->SetAssignmentText("EMPS_RATE", "160000"));
    ASSERT_FALSE(edB->Save());
    std::optional<RowsChangedError> error;
    const QString text = Refused([&] { ix.SaveEmployees(); }, &error);
    EXPECT_EQ(text, "Данные изменены на другом рабочем месте после того, как список был составлен:\n"
                    "Иванова А. П., Врач-терапевт (Оклад 152 222.00 → 160 000.00).\n"
                    "Ничего не сохранено. Составить список заново?");
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(160000));
    EXPECT_EQ(Rate(o.emps2), Money::FromUnits(30000));
    error->Reread();  // the list made again: the salary as it is now
    ASSERT_TRUE(ix.EmpList.Locate({{"EMPS_ID", Value(o.emps)}}));
    EXPECT_EQ(ix.EmpList.Field("RATE").toMoney(), Money::FromUnits(160000));

    // the other way: the editor open while the indexation saves
    auto edB2 = Editor(*b);
    Ticks::SetAll(ix.EmpList, true);
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Employees, 10.0, IndexationRate::Method::Percent, Money(), false));
    EXPECT_EQ(ix.SaveEmployees(), 2);
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(176000));
    ASSERT_FALSE(edB2->SetAssignmentText("EMPS_TEXT", "Из отпуска"));
    EXPECT_EQ(Refused([&] { edB2->Save(); }), kSaved + "Оклад 160 000.00 → 176 000.00" + kAsk);
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(176000));
}

// Two indexations of one list: the second is refused whole; the staff page likewise.
TEST_P(Workstations, IndexationAgainstIndexation)
{
    IndexationRate first(a->db, *a->read, o.org), second(b->db, *b->read, o.org);
    for (IndexationRate *ix : {&first, &second}) {
        ix->Open();
        ix->MakeEmployeeList(o.dep);
        ix->MakeStaffList(o.dep);
        Ticks::SetAll(ix->EmpList, true);
        Ticks::SetAll(ix->StaffList, true);
        for (auto page : {IndexationRate::Page::Employees, IndexationRate::Page::Staff})
            ASSERT_FALSE(ix->Compute(page, 10.0, IndexationRate::Method::Percent, Money(), false));
    }
    EXPECT_EQ(first.SaveEmployees(), 2);
    EXPECT_EQ(first.SaveStaff(), 1);
    const QString text = Refused([&] { second.SaveEmployees(); });
    EXPECT_TRUE(text.contains("Иванова А. П., Врач-терапевт (Оклад 152 222.00 → 167 444.20)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Петров О., Врач-терапевт (Оклад 30 000.00 → 33 000.00)")) << text.toStdString();
    EXPECT_EQ(Rate(o.emps), MoneyOf("167444.20"));
    const QString staff = Refused([&] { second.SaveStaff(); });
    EXPECT_TRUE(staff.contains("40 000.00 → 44 000.00")) << staff.toStdString();
    EXPECT_EQ(Now("SELECT STF_RATE_AVERAGE FROM STAFF WHERE STF_ID = :S", {{"S", o.stf}}).toMoney(), Money::FromUnits(44000));
}

// Group processing against the editor, both ways: a removal of a kind whose allowance another
// workstation changed after the list was made removes nothing anywhere; an editor saving an
// allowance the group processing removed is told it is deleted.
TEST_P(Workstations, GroupProcessingAgainstEditor)
{
    {
        GroupStimul gs(a->db, *a->read, o.org);
        gs.Open();
        gs.MakeEmployeeList(o.dep);
        {
            Transaction tr(a->db, Transaction::Kind::Write);
            OrgMaker(tr).Allowance(o.emp2, o.emps2, 1, Value(), Value(5.0));
            tr.Commit();
        }
        gs.MakeEmployeeList(o.dep);
        Ticks::SetAll(gs.EmpList, true);
        auto edB = Editor(*b);
        edB->DSetEmpsStimulate.First();
        ASSERT_FALSE(edB->SetAllowanceText("STIM_PERCENT", "30"));
        ASSERT_FALSE(edB->PostAllowance());
        ASSERT_FALSE(edB->Save());
        const QString text = Refused([&] {
            gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Remove, 1, std::nullopt, std::nullopt);
        });
        EXPECT_EQ(text, "Данные изменены на другом рабочем месте после того, как список был составлен:\n"
                        "Иванова А. П., Врач-терапевт (Процент 10 → 30).\n"
                        "Ничего не сохранено. Составить список заново?");
        EXPECT_EQ(Now("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE STIM_ID = 1").toInt64(), 2);  // Петров's too
        // made again, the removal goes through
        gs.MakeEmployeeList(o.dep);
        Ticks::SetAll(gs.EmpList, true);
        ASSERT_FALSE(gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Remove, 1, std::nullopt, std::nullopt));
        EXPECT_EQ(Now("SELECT COUNT(*) FROM EMPSSTIMULATE WHERE STIM_ID = 1").toInt64(), 0);
    }
    {
        Transaction tr(a->db, Transaction::Kind::Write);
        OrgMaker(tr).Allowance(o.emp, o.emps, 1, Value(), Value(10.0));
        tr.Commit();
    }
    auto edB = Editor(*b);
    GroupStimul gs(a->db, *a->read, o.org);
    gs.Open();
    gs.MakeEmployeeList(o.dep);
    Ticks::SetAll(gs.EmpList, true);
    ASSERT_FALSE(gs.Run(GroupStimul::Page::Employees, GroupStimul::Action::Remove, 1, std::nullopt, std::nullopt));
    edB->DSetEmpsStimulate.First();
    ASSERT_FALSE(edB->SetAllowanceText("STIM_PERCENT", "40"));
    ASSERT_FALSE(edB->PostAllowance());
    EXPECT_EQ(Refused([&] { edB->Save(); }), kSaved + "запись удалена" + kAsk);
    EXPECT_EQ(Now("SELECT COUNT(*) FROM EMPSSTIMULATE").toInt64(), 0);
}

// A staff position and its allowance edited at two workstations: the second post is refused
// with the field's title from the staff schedule, and re-reading keeps its own figure.
TEST_P(Workstations, StaffPositionEditedTwice)
{
    StaffSchedule first(*a->read, *a->write, o.org), second(*b->read, *b->write, o.org);
    for (StaffSchedule *s : {&first, &second}) {
        s->Open();
        ASSERT_TRUE(s->SelectDepartment(o.dep));
        ASSERT_TRUE(s->DSetStaff.Locate({{"STF_ID", Value(o.stf)}}));
    }
    first.DSetStaff.SetField("STF_VACANCY", Value(3.0));
    ASSERT_FALSE(first.DSetStaff.Post());
    second.DSetStaff.SetField("STF_PERCENT_STAG", Value(20.0));
    std::optional<RowsChangedError> error;
    EXPECT_EQ(Refused([&] { second.DSetStaff.Post(); }, &error), kSaved + "Кол-во ставок 2 → 3" + kAsk);
    EXPECT_EQ(second.DSetStaff.GetState(), DataSet::State::Edit);
    error->Reread();
    EXPECT_EQ(second.DSetStaff.Field("STF_VACANCY").toDouble(), 3.0);
    EXPECT_EQ(second.DSetStaff.Field("STF_PERCENT_STAG").toDouble(), 20.0);
    ASSERT_FALSE(second.DSetStaff.Post());
    EXPECT_EQ(Now("SELECT STF_VACANCY FROM STAFF WHERE STF_ID = :S", {{"S", o.stf}}).toDouble(), 3.0);
    EXPECT_EQ(Now("SELECT STF_PERCENT_STAG FROM STAFF WHERE STF_ID = :S", {{"S", o.stf}}).toDouble(), 20.0);

    // its allowances: a delete of one changed meanwhile deletes nothing
    first.DSetStaffStimulate.First();
    second.DSetStaffStimulate.First();
    first.DSetStaffStimulate.SetField("STIM_PERCENT", Value(18.0));
    ASSERT_FALSE(first.DSetStaffStimulate.Post());
    EXPECT_EQ(Refused([&] { second.DSetStaffStimulate.Delete(); }), kSaved + "Процент 15 → 18" + kAsk);
    EXPECT_EQ(Now("SELECT STIM_PERCENT FROM STAFFSTIMULATE WHERE STF_ID = :S", {{"S", o.stf}}).toDouble(), 18.0);
}

// A directory row (a profession, a department) edited at two workstations.
TEST_P(Workstations, DirectoryRowEditedTwice)
{
    ProfessionData first(*a->read, *a->write, o.org), second(*b->read, *b->write, o.org);
    for (ProfessionData *p : {&first, &second}) {
        p->Open();
        ASSERT_TRUE(p->DSetProfession.Locate({{"PROF_ID", Value(o.prof)}}));
    }
    first.DSetProfession.SetField("PROF_DEF", Value("Терапевт"));
    ASSERT_FALSE(first.DSetProfession.Post());
    second.DSetProfession.SetField("PROF_COD", Value(11));
    EXPECT_EQ(Refused([&] { second.DSetProfession.Post(); }), kSaved + "Должность «Врач-терапевт» → «Терапевт»" + kAsk);
    EXPECT_EQ(Now("SELECT PROF_COD FROM PROFESSION WHERE PROF_ID = :P", {{"P", o.prof}}).toInt(), 10);

    DataSet depA(*a->read, *a->write), depB(*b->read, *b->write);
    for (DataSet *d : {&depA, &depB}) {
        SetUpDepartmentData(*d, o.org, false);
        d->Open();
        ASSERT_TRUE(d->Locate({{"DEP_ID", Value(o.dep)}}));
    }
    depA.SetField("DEP_DEF", Value("Терапевтическое отделение"));
    ASSERT_FALSE(depA.Post());
    depB.SetField("DEP_DEF", Value("Терапия 2"));
    EXPECT_EQ(Refused([&] { depB.Post(); }), kSaved + "Подразделение «Терапия» → «Терапевтическое отделение»" + kAsk);
    EXPECT_EQ(Now("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID = :D", {{"D", o.dep}}).toString(), "Терапевтическое отделение");
}

// The organisation's settings: the minimum wage saved at one workstation, the rural percentage
// at the other; re-read, the second keeps its percentage and shows the first one's wage.
TEST_P(Workstations, OrganisationSettings)
{
    CorporateSettings first, second;
    ASSERT_TRUE(first.Load(*a->read, o.org));
    ASSERT_TRUE(second.Load(*b->read, o.org));
    ASSERT_FALSE(first.SetMinimumWageText("19242"));
    first.Post(*a->write);
    ASSERT_FALSE(second.SetPercentText("25"));
    std::optional<RowsChangedError> error;
    EXPECT_EQ(Refused([&] { second.Post(*b->write); }, &error), kSaved + "МРОТ 0.00 → 19 242.00" + kAsk);
    error->Reread();
    EXPECT_EQ(second.MinimumWage().toMoney(), Money::FromUnits(19242));
    EXPECT_EQ(second.Percent().toDouble(), 25.0);
    second.Post(*b->write);
    EXPECT_EQ(Now("SELECT CORP_MROT FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", {{"O", o.org}}).toMoney(), Money::FromUnits(19242));
    EXPECT_EQ(Now("SELECT CORP_PERCENTCOUNTRY FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", {{"O", o.org}}).toDouble(), 25.0);
}

// A row another transaction holds: the save waits the lock timeout, then is refused in Russian
// with nothing written; once the other transaction commits, the same save goes through.
TEST_P(Workstations, HeldLockWaitsThenReportsThenSucceeds)
{
    auto edB = Editor(*b);
    ASSERT_FALSE(edB->SetAssignmentText("EMPS_RATE", "165000"));
    Transaction holder(a->db, Transaction::Kind::Write);
    ExecSql(holder, "UPDATE EMPSTAF SET EMPS_TEXT = EMPS_TEXT WHERE EMPS_ID = :E", {{"E", o.emps}});
    QElapsedTimer t;
    t.start();
    try {
        edB->Save();
        ADD_FAILURE() << "the save did not wait for the lock";
    } catch (const DbError &e) {
        EXPECT_EQ(LockConflictText(e), "Запись сейчас изменяется на другом рабочем месте. Сохранение не выполнено: "
                                       "повторите попытку через несколько секунд.")
            << e.text().toStdString();
    }
    EXPECT_GE(t.elapsed(), (kLockTimeoutSeconds - 1) * 1000);
    EXPECT_LT(t.elapsed(), (kLockTimeoutSeconds + 5) * 1000);
    holder.Commit();
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(152222));
    ASSERT_FALSE(edB->Save());
    EXPECT_EQ(Rate(o.emps), Money::FromUnits(165000));
}

INSTANTIATE_TEST_SUITE_P(, Workstations, ::testing::Values(Where::Embedded, Where::Server),
                         [](const auto &info) { return info.param == Where::Embedded ? "SharedEmbedded" : "Server"; });

} // namespace

#include "bench/WorkstationsLoad.h"
#include "schema/DemoData.h"

namespace {

// The benchmark's clerks, four for fifteen seconds on the demonstration organisation: no save
// lost, none refused yet written, nothing hanging, every failure one the clerk is told of.
TEST_F(FirebirdServer, ShortRunOfFourClerks)
{
    LoadOptions o;
    o.params = Params("clerks.fdb");
    {
        Database db;
        db.Create(o.params);
        CreateDatabaseSchema(db);
        const std::vector<int> orgs = GenerateDemoData(db, DemoSize::Demo);
        ASSERT_FALSE(orgs.empty());
        o.organisationKey = orgs[0];
        db.Detach();
    }
    o.clerks = 4;
    o.seconds = 15;
    const LoadReport r = RunClerks(o);
    const QString text = FormatLoadReport(o, r);
    std::printf("%s\n", text.toUtf8().constData());
    EXPECT_TRUE(r.Ok()) << text.toStdString();
    EXPECT_GT(r.savesDone, 0) << text.toStdString();
    ASSERT_TRUE(r.actions.count("Картотека подразделения"));
    EXPECT_GT(r.actions.at("Картотека подразделения").count, 0) << text.toStdString();
}

} // namespace
