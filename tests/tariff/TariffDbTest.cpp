// The tariff computation against a real database: the live and batch sources, the settings,
// the first free personnel number, the department branch and the pay command.
#include "fixtures/SchemaDb.h"
#include "schema/DatabaseSchema.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/PersonnelNumber.h"
#include "tariff/TariffCalculator.h"
#include <QProcess>
#include <gtest/gtest.h>
#include <cstring>
#include <set>

namespace {
// Takes day, month and year in that order and hands them to QDate as year, month, day, so D(1, 6,
// 2020) is 1 June 2020.
QDate D(int d, int m, int y) { return QDate(y, m, d); }
// Dereferences the parse result without checking it, so the string must be a valid amount; every
// call here passes a literal.
Money M(const char *s) { return *Money::Parse(s); }

// The key is drawn inside the caller's transaction, so the rows built from it exist only if that
// transaction commits.
int64_t Key(Transaction &tr, const char *generator) { return NextGeneratorValue(tr, QString::fromUtf8(generator)); }

void Exec(Transaction &tr, const char *sql, const std::map<QString, Value> &params)
{
    ExecSql(tr, QString::fromUtf8(sql), params);
}

// The name is stored as both the short and the full name. A top-level department passes the
// organisation key itself as its parent.
int64_t AddDepartment(Transaction &tr, int org, int64_t parent, const QString &name)
{
    const int64_t id = Key(tr, "GEN_DEPARTMENT");
    Exec(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
             "VALUES (:DEP_ID, :DEP_PARENT, :DEP_DEF, :DEP_DEF, :DEP_ID_INTERNAL)",
         {{"DEP_ID", id}, {"DEP_PARENT", parent}, {"DEP_DEF", name}, {"DEP_ID_INTERNAL", org}});
    return id;
}

// Adds an empty seniority type owned by the organisation; AddGroup fills in its brackets.
int64_t AddType(Transaction &tr, int org)
{
    const int64_t id = Key(tr, "GEN_TYPESTAGE");
    Exec(tr, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:TPS_ID, 'Стаж', :DEP_ID_INTERNAL)",
         {{"TPS_ID", id}, {"DEP_ID_INTERNAL", org}});
    return id;
}

// One bracket of a seniority type: seniority from begin to end years earns percent, so 14 years
// falls into a 5–14 bracket.
int64_t AddGroup(Transaction &tr, int64_t type, int begin, int end, double percent)
{
    const int64_t id = Key(tr, "GEN_STAGE");
    Exec(tr, "INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (:STG_ID, :TPS_ID, :B, :E, :P)",
         {{"STG_ID", id}, {"TPS_ID", type}, {"B", begin}, {"E", end}, {"P", percent}});
    return id;
}

// Each profession gets its own PKG row with fixed values, and PROF_COD reuses the profession key
// so codes cannot collide. A null Value for either type leaves the profession without that kind of
// seniority.
int64_t AddProfession(Transaction &tr, int org, Value ordinaryType, Value specialType)
{
    const int64_t pkg = Key(tr, "GEN_PKG");
    Exec(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) VALUES (:PKG_ID, 3, 99, 'ПКГ', 'ПКГ')",
         {{"PKG_ID", pkg}});
    const int64_t id = Key(tr, "GEN_PROFESSION");
    Exec(tr, "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
             "TPS_ID_ORDINARY, TPS_ID_SPECIAL) VALUES (:PROF_ID, :DEP_ID_INTERNAL, :PROF_ID, 'Врач', 'Врач', :PKG_ID, :O, :S)",
         {{"PROF_ID", id}, {"DEP_ID_INTERNAL", org}, {"PKG_ID", pkg}, {"O", ordinaryType}, {"S", specialType}});
    return id;
}

// An empty QDate for either seniority start is passed straight through; e2 and the
// personnel-number test use that for employees without seniority dates.
int64_t AddEmployee(Transaction &tr, int org, int tab, const QDate &ordinary, const QDate &special)
{
    const int64_t id = Key(tr, "GEN_EMPLIST");
    Exec(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_DSTAGE, EMP_DSPECSTAG, EMP_SEX) "
             "VALUES (:EMP_ID, :DEP_ID_INTERNAL, :EMP_TAB, 'Иванов', :O, :S, 0)",
         {{"EMP_ID", id}, {"DEP_ID_INTERNAL", org}, {"EMP_TAB", tab}, {"O", ordinary}, {"S", special}});
    return id;
}

// The days from begin to end of the given kind are taken out of the employee's seniority; the key
// comes from its own generator.
void AddBreak(Transaction &tr, int64_t emp, int kind, const QDate &begin, const QDate &end)
{
    Exec(tr, "INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) "
             "VALUES (:ID, :EMP_ID, :B, :E, :K)",
         {{"ID", Key(tr, "GEN_EMPSPEC")}, {"EMP_ID", emp}, {"B", begin}, {"E", end}, {"K", kind}});
}

// The rate as a money literal, the share of a full rate, flags for the rural increase and for
// ordinary and special seniority, and admission and dismissal dates, where an empty date leaves
// that bound open.
struct AssignmentSpec {
    const char *rate;
    double share;
    bool rural = false, ordinary = false, special = false;
    QDate admitted, dismissed;
};

// The flags are written as 0 or 1, and EMPS_BASIC is always written as 0 by this helper.
int64_t AddAssignment(Transaction &tr, int64_t emp, int64_t dep, int64_t prof, const AssignmentSpec &a)
{
    const int64_t id = Key(tr, "GEN_EMPSTAFF");
    Exec(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_GRADE_COUNTRY, "
             "EMPS_STAGE, EMPS_SPECSTAG, EMPS_BASIC, EMPS_DADM, EMPS_DDISM) "
             "VALUES (:ID, :EMP_ID, :DEP_ID, :PROF_ID, :RATE, :SHARE, :R, :O, :S, 0, :ADM, :DISM)",
         {{"ID", id}, {"EMP_ID", emp}, {"DEP_ID", dep}, {"PROF_ID", prof}, {"RATE", M(a.rate)}, {"SHARE", a.share},
          {"R", int(a.rural)}, {"O", int(a.ordinary)}, {"S", int(a.special)}, {"ADM", a.admitted}, {"DISM", a.dismissed}});
    return id;
}

// Callers give either a fixed sum or a percent and pass a null Value for the other; a1 uses both
// forms.
void AddAllowance(Transaction &tr, int64_t emp, int64_t emps, int stim, Value sum, Value percent)
{
    Exec(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_SUM, STIM_PERCENT) VALUES (:E, :S, :K, :SUM, :P)",
         {{"E", emp}, {"S", emps}, {"K", stim}, {"SUM", sum}, {"P", percent}});
}

// units is the number of staff units, average the rate per unit, and seniority the percent applied
// to a vacancy's seniority sum (s1's 12.5 reappears as the vacancy's 12.5 %).
int64_t AddPosition(Transaction &tr, int org, int64_t dep, int64_t prof, double units, const char *average,
                    bool rural, double seniority)
{
    const int64_t id = Key(tr, "GEN_STAFF");
    Exec(tr, "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_AVERAGE, STF_COUNTRY, "
             "STF_PERCENT_STAG) VALUES (:ID, :ORG, :DEP, :PROF, :U, :AVG, :R, :P)",
         {{"ID", id}, {"ORG", org}, {"DEP", dep}, {"PROF", prof}, {"U", units}, {"AVG", M(average)},
          {"R", int(rural)}, {"P", seniority}});
    return id;
}

// A database made once for the whole suite: the demonstration organisations and one small
// organisation whose every figure is worked out by hand below.
struct Known {
    int org = 0;
    // Keys the expectations compare against: the three assignments that appear in the run and the
    // two staff positions.
    int64_t a1 = 0, a2 = 0, a5 = 0, s1 = 0, s2 = 0;
};

class TariffDb : public ::testing::Test {
protected:

    // One demonstration database serves every test. Tests that write roll back, so the
    // organisation committed here stays exactly as built.
    static void SetUpTestSuite()
    {
        s_db = new SchemaTempDb(SchemaTempDb::Content::Demo);
        s_demo = s_db->Organisations();
        Transaction tr(s_db->Db(), Transaction::Kind::Write);
        s_known = MakeKnown(tr);
        tr.Commit();
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // Report date 01.01.2026; rural increase 25 %, minimum wage 12 130.00.
    static Known MakeKnown(Transaction &tr)
    {
        // Shared by the suite setup and by the pay command test, which builds the same
        // organisation in a database of its own.
        Known k;
        k.org = CreateOrganisation(tr, "Тестовая больница", "Тестовая больница");
        // The expected figures rest on these two settings: a 25 % rural increase of a full rate
        // (10000 × 25 % = 2500 for a1) and the minimum wage behind every top-up.
        Exec(tr, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25, CORP_MROT = 12130.00 WHERE DEP_ID_INTERNAL = :ORG",
             {{"ORG", k.org}});
        const int64_t dep = AddDepartment(tr, k.org, k.org, "Терапия");
        const int64_t dep2 = AddDepartment(tr, k.org, k.org, "Хирургия");
        // The ordinary type gets three brackets; the special type gets a single 0–99 bracket at 20
        // %.
        const int64_t ordinary = AddType(tr, k.org), special = AddType(tr, k.org);
        // The brackets are added highest first, so finding 30 % for a1 cannot depend on storage
        // order.
        AddGroup(tr, ordinary, 15, 99, 35);
        AddGroup(tr, ordinary, 5, 14, 30);
        AddGroup(tr, ordinary, 0, 4, 10);
        AddGroup(tr, special, 0, 99, 20);
        const int64_t prof = AddProfession(tr, k.org, ordinary, special);
        // A profession with no seniority types, used by a5.
        const int64_t prof2 = AddProfession(tr, k.org, Value(), Value());

        // Ordinary seniority from 01.01.2010 less a break of 366 days in 2012: 14 full years, 30 %
        // (16 years and 35 % if the break were missed).
        const int64_t e1 = AddEmployee(tr, k.org, 1, D(1, 1, 2010), D(1, 1, 2015));
        AddBreak(tr, e1, 1, D(1, 1, 2012), D(31, 12, 2012));
        // Half a rate with the rural increase on the full rate: (10000 + 2500) × 0.5 = 6250 of
        // RatePay.
        k.a1 = AddAssignment(tr, e1, dep, prof, {"10000.00", 0.5, true, true, true, {}, {}});
        AddAllowance(tr, e1, k.a1, 1, M("1000.00"), Value());   // compensating, prorated: 500.00
        // Stimulation is a percent of RatePay: 6250 × 0.15 = 937.50.
        AddAllowance(tr, e1, k.a1, 6, Value(), 15.0);          // stimulating 15 % of 6250.00
        // 9000.90 × 0.3333 = 2999.99997, expected as 3000.00. The minimum wage for that share is
        // 12130 × 0.3333 = 4042.929, which leaves a top-up of 1042.929.
        k.a2 = AddAssignment(tr, e1, dep2, prof, {"9000.90", 0.3333, false, false, false, {}, {}});
        AddAssignment(tr, e1, dep, prof, {"1.00", 1, false, false, false, {}, D(31, 12, 2025)});   // dismissed the day before
        AddAssignment(tr, e1, dep, prof, {"1.00", 1, false, false, false, D(2, 1, 2026), {}});     // admitted the day after
        const int64_t e2 = AddEmployee(tr, k.org, 2, {}, {});
        // a5 ends on the report date itself and still counts. It has no staff position because no
        // position exists for prof2. Its 5000 against 12130 leaves a top-up of 7130.
        k.a5 = AddAssignment(tr, e2, dep, prof2, {"5000.00", 1, false, false, false, D(1, 1, 2020), D(1, 1, 2026)});

        // 2 units less a1's 0.5 share leaves 1.5 vacant. (1000 + 25 % rural) × 1.5 = 1875, and
        // 12.5 % of that is 234.375, expected as 234.38.
        k.s1 = AddPosition(tr, k.org, dep, prof, 2, "1000.00", true, 12.5);
        // 333.33 per unit × 1.5 vacant units gives the vacancy's 499.995 compensation, with the
        // fraction of a kopeck kept.
        Exec(tr, "INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_SUM) VALUES (:S, 1, 333.33)", {{"S", k.s1}});
        // a2's share of 0.3333 exceeds the 0.25 units, so the run yields no vacancy line for s2.
        k.s2 = AddPosition(tr, k.org, dep2, prof, 0.25, "1000.00", false, 0);   // over-occupied: no vacancy
        return k;
    }

    static inline SchemaTempDb *s_db = nullptr;
    static inline std::vector<int> s_demo;
    static inline Known s_known;
};

void ExpectSameLines(const std::vector<PayLine> &live, const std::vector<PayLine> &batch, const char *what)
{
    // Stops this helper on a count mismatch, because indexing by the live size would run past the
    // end of the shorter batch vector.
    ASSERT_EQ(live.size(), batch.size()) << what;
    for (size_t i = 0; i < live.size(); ++i) {
        const PayLine &l = live[i], &b = batch[i];
        // Labels every failing field with the date and the line index.
        SCOPED_TRACE(std::string(what) + ", line " + std::to_string(i));
        EXPECT_EQ(l.empsId, b.empsId);
        EXPECT_EQ(l.stfId, b.stfId);
        EXPECT_EQ(l.share, b.share);
        EXPECT_EQ(l.pay.RatePay, b.pay.RatePay);
        EXPECT_EQ(l.pay.CompensationSum, b.pay.CompensationSum);
        EXPECT_EQ(l.pay.StimulationSum, b.pay.StimulationSum);
        EXPECT_EQ(l.pay.RuralIncrease, b.pay.RuralIncrease);
        EXPECT_EQ(l.pay.OrdinarySeniorityPercent, b.pay.OrdinarySeniorityPercent);
        EXPECT_EQ(l.pay.OrdinarySenioritySum, b.pay.OrdinarySenioritySum);
        EXPECT_EQ(l.pay.SpecialSeniorityPercent, b.pay.SpecialSeniorityPercent);
        EXPECT_EQ(l.pay.SpecialSenioritySum, b.pay.SpecialSenioritySum);
        EXPECT_EQ(l.pay.TotalPay, b.pay.TotalPay);
        EXPECT_EQ(l.pay.MinimumWageTopUp, b.pay.MinimumWageTopUp);
    }
}
}

TEST_F(TariffDb, LiveAndBatchGiveTheSameFiguresForEveryDemoAssignmentAndVacancy)
{
    // One read transaction for the whole test, so every date and both sources see the same data.
    Transaction tr(s_db->Db(), Transaction::Kind::Read);
    ASSERT_GE(s_demo.size(), 2u);   // a hospital and a much smaller one
    std::set<int64_t> loadCounts;
    for (int org : s_demo) {
        const TariffSettings settings = ReadTariffSettings(tr, org);
        BatchTariffSource batchSource(LoadTariffData(tr, org));   // one load serves every date
        const int64_t loadStatements = batchSource.StatementCount();
        size_t assignments = 0, vacancies = 0, withSeniority = 0, withAllowances = 0, withTopUp = 0, rural = 0;
        // The report date, a past date, a leap day, the end of 2026, and a date in 2000.
        for (const QDate &date : {D(1, 1, 2026), D(15, 6, 2020), D(29, 2, 2024), D(31, 12, 2026), D(1, 1, 2000)}) {
            // A new live source is made for each date, while the one batch source serves all five
            // dates.
            LiveTariffSource liveSource(tr, org);
            const OrganisationPayRun live = ComputeOrganisationPay(tr, org, date, true, liveSource, settings);
            const OrganisationPayRun batch = ComputeOrganisationPay(tr, org, date, true, batchSource, settings);
            ExpectSameLines(live.lines, batch.lines, qPrintable(date.toString(Qt::ISODate)));
            // The batch needs the same two selects on any date and for any number of assignments.
            EXPECT_EQ(batch.statementCount, 2);
            // More statements than lines: the live source goes back to the database as it builds
            // the lines, unlike the batch source's fixed two.
            EXPECT_GT(live.statementCount, int64_t(live.lines.size()));
            for (const PayLine &l : batch.lines) {
                (l.empsId ? assignments : vacancies)++;
                // Seniority is counted only on assignment lines.
                withSeniority += l.empsId && (l.pay.OrdinarySenioritySum.Raw() > 0 || l.pay.SpecialSenioritySum.Raw() > 0);
                withAllowances += l.pay.CompensationSum > Money() || l.pay.StimulationSum > Money();
                // The top-up count is only printed; nothing asserts on it.
                withTopUp += l.pay.MinimumWageTopUp.Raw() > 0;
                rural += l.pay.RuralIncrease.Raw() > 0;
            }
        }
        // The load too: the same few statements for an organisation of any size.
        loadCounts.insert(loadStatements);
        EXPECT_LE(loadStatements, 10);
        // The comparison means something only if the demonstration exercises every part.
        if (org == s_demo.front()) {
            EXPECT_GT(assignments, 100u);
            EXPECT_GT(vacancies, 0u);
            EXPECT_GT(withSeniority, 0u);
            EXPECT_GT(withAllowances, 0u);
            EXPECT_GT(rural, 0u);
            std::printf("demo organisation %d: %zu assignment and %zu vacancy lines compared, %zu with seniority, "
                        "%zu with allowances, %zu with a rural increase, %zu with a minimum-wage top-up\n",
                        org, assignments, vacancies, withSeniority, withAllowances, rural, withTopUp);
        }
    }
    // Every organisation's load took the same number of statements, whatever its size.
    EXPECT_EQ(loadCounts.size(), 1u);
}

TEST_F(TariffDb, KnownOrganisationFiguresBothWays)
{
    Transaction tr(s_db->Db(), Transaction::Kind::Read);
    const Known &k = s_known;
    const TariffSettings settings = ReadTariffSettings(tr, k.org);
    // The settings made in MakeKnown come back as read.
    EXPECT_EQ(settings.RuralIncreasePercent, 25);
    EXPECT_EQ(settings.MinimumWage, M("12130.00"));

    LiveTariffSource live(tr, k.org);
    BatchTariffSource batch(LoadTariffData(tr, k.org));
    // Both sources must give identical figures for the known organisation.
    for (TariffSource *source : {static_cast<TariffSource *>(&live), static_cast<TariffSource *>(&batch)}) {
        const OrganisationPayRun run = ComputeOrganisationPay(tr, k.org, D(1, 1, 2026), true, *source, settings);
        // Four lines: the assignments dismissed before and admitted after the report date are left
        // out.
        ASSERT_EQ(run.lines.size(), 4u);
        // Assignment lines come first, then the vacancy.
        const PayLine &a1 = run.lines[0], &a2 = run.lines[1], &a5 = run.lines[2], &vacancy = run.lines[3];
        EXPECT_EQ(a1.empsId, k.a1);
        EXPECT_EQ(a1.stfId, k.s1);
        EXPECT_EQ(a1.pay.RuralIncrease, M("2500"));
        EXPECT_EQ(a1.pay.RatePay, M("6250"));
        EXPECT_EQ(a1.pay.CompensationSum, M("500"));
        EXPECT_EQ(a1.pay.StimulationSum, M("937.5"));
        EXPECT_EQ(a1.pay.OrdinarySeniorityPercent, M("30"));
        EXPECT_EQ(a1.pay.OrdinarySenioritySum, M("1875"));
        EXPECT_EQ(a1.pay.SpecialSeniorityPercent, M("20"));
        EXPECT_EQ(a1.pay.SpecialSenioritySum, M("1250"));
        // 9562.50 is 6250 + 500 + 937.50 + 1875.
        EXPECT_EQ(a1.pay.TotalPay, M("9562.50"));
        // 9562.50 exceeds 12130 × 0.5 = 6065, so no top-up.
        EXPECT_EQ(a1.pay.MinimumWageTopUp, Money());

        EXPECT_EQ(a2.empsId, k.a2);
        EXPECT_EQ(a2.stfId, k.s2);
        EXPECT_EQ(a2.pay.TotalPay, M("3000.00"));
        EXPECT_EQ(a2.pay.MinimumWageTopUp, M("1042.929"));

        EXPECT_EQ(a5.empsId, k.a5);     // dismissed on the report date: still current
        EXPECT_FALSE(a5.stfId);
        EXPECT_EQ(a5.pay.TotalPay, M("5000"));
        EXPECT_EQ(a5.pay.MinimumWageTopUp, M("7130"));

        EXPECT_FALSE(vacancy.empsId);
        EXPECT_EQ(vacancy.stfId, k.s1);
        // s1's 2 units less a1's 0.5 share.
        EXPECT_EQ(vacancy.share, 1.5);
        EXPECT_EQ(vacancy.pay.RuralIncrease, M("250"));
        EXPECT_EQ(vacancy.pay.RatePay, M("1875"));
        EXPECT_EQ(vacancy.pay.CompensationSum, M("499.995"));
        EXPECT_EQ(vacancy.pay.OrdinarySeniorityPercent, M("12.5"));
        EXPECT_EQ(vacancy.pay.OrdinarySenioritySum, M("234.38"));
        // 1875 + 499.995 + 234.38: the rounded seniority sum is added, and the fraction from the
        // compensation is kept.
        EXPECT_EQ(vacancy.pay.TotalPay, M("2609.375"));
    }
}

TEST_F(TariffDb, SeniorityGroupsAreScannedByBeginThenKeyNotByRowOrder)
{
    Transaction tr(s_db->Db(), Transaction::Kind::Write);
    const int org = CreateOrganisation(tr, "Группы стажа", "Группы стажа");
    const int64_t type = AddType(tr, org);
    // Stored in this order: a scan in storage order would stop at [1, 3].
    AddGroup(tr, type, 1, 3, 15);
    AddGroup(tr, type, 0, 1, 5);
    // Two groups with identical bounds; the earlier-added one with 5 % is expected to win over the
    // 7 % one.
    AddGroup(tr, type, 0, 1, 7);
    const int64_t prof = AddProfession(tr, org, type, Value());
    const int64_t emp = AddEmployee(tr, org, 1, D(1, 1, 2019), {});

    LiveTariffSource live(tr, org);
    BatchTariffSource batch(LoadTariffData(tr, org));
    for (TariffSource *source : {static_cast<TariffSource *>(&live), static_cast<TariffSource *>(&batch)}) {
        TariffCalculator calc(source);
        // From 1 January 2019 to 1 June 2020 is one full year. That matches [1, 3] and both [0, 1]
        // groups, and the scan by begin reaches a [0, 1] group first. The last argument 1 asks for
        // ordinary seniority and 2 for special.
        const auto ordinary = calc.MatchSeniority(emp, prof, D(1, 1, 2019), D(1, 6, 2020), 1);
        EXPECT_EQ(ordinary.percent, 5);
        ASSERT_TRUE(ordinary.group);
        EXPECT_EQ(ordinary.group->SeniorityGroupBegin, 0);
        EXPECT_EQ(ordinary.group->SeniorityGroupEnd, 1);
        const auto special = calc.MatchSeniority(emp, prof, D(1, 1, 2019), D(1, 6, 2020), 2);
        EXPECT_EQ(special.percent, 0);   // no special type
        EXPECT_FALSE(special.group);
    }
    // Rollback leaves the shared database as the suite built it.
    tr.Rollback();
}

TEST_F(TariffDb, TariffSettingsOfTheOrganisationOrZero)
{
    Transaction tr(s_db->Db(), Transaction::Kind::Write);
    const int org = CreateOrganisation(tr, "Настройки", "Настройки");
    Exec(tr, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 12.5, CORP_MROT = 16242.17 WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});
    TariffCalculator calc;
    calc.LoadTariffSettings(tr, org);
    // A fractional rural percent is read without rounding.
    EXPECT_EQ(calc.RuralIncreasePercent(), 12.5);
    EXPECT_EQ(calc.MinimumWage(), M("16242.17"));

    // Null columns must read as zero.
    Exec(tr, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = NULL, CORP_MROT = NULL WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});
    calc.LoadTariffSettings(tr, org);
    EXPECT_EQ(calc.RuralIncreasePercent(), 0);
    EXPECT_EQ(calc.MinimumWage(), Money());

    // Nonzero values are set before the row is deleted, so the zeros below can only come from the
    // missing row and not from the earlier nulls.
    Exec(tr, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 30, CORP_MROT = 1 WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});
    Exec(tr, "DELETE FROM CORPORATE WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});
    calc.LoadTariffSettings(tr, org);
    EXPECT_EQ(calc.RuralIncreasePercent(), 0);
    EXPECT_EQ(calc.MinimumWage(), Money());
    tr.Rollback();
}

TEST_F(TariffDb, FirstFreePersonnelNumberOfTheOrganisation)
{
    Transaction tr(s_db->Db(), Transaction::Kind::Write);
    const int org = CreateOrganisation(tr, "Номера", "Номера");
    const int other = CreateOrganisation(tr, "Другая", "Другая");
    // With no employees, the first free number is 1.
    EXPECT_EQ(FirstFreePersonnelNumber(tr, org), 1);
    // Numbers 5, 2, 1, 3 and a duplicate 2 leave 4 as the smallest unused positive number.
    for (int tab : {5, 2, 1, 3, 2}) AddEmployee(tr, org, tab, {}, {});
    // Another organisation's 4 must not count as taken.
    AddEmployee(tr, other, 4, {}, {});
    EXPECT_EQ(FirstFreePersonnelNumber(tr, org), 4);
    tr.Rollback();
}

TEST_F(TariffDb, DepartmentBranchLiveAndBatchInTheServersNameOrder)
{
    Transaction tr(s_db->Db(), Transaction::Kind::Write);
    const int org = CreateOrganisation(tr, "Дерево", "Дерево");
    // The server orders names by their WIN1251 codes: "Ёлка" (0xA8) and "ёлка" (0xB8) before
    // every other Cyrillic letter, though Unicode puts "ё" after "я".
    const int64_t ya = AddDepartment(tr, org, org, "Ясли");
    const int64_t yo = AddDepartment(tr, org, org, "ёлка");
    const int64_t a = AddDepartment(tr, org, org, "Аптека");
    const int64_t lat = AddDepartment(tr, org, org, "Zeta");
    const int64_t yaChild = AddDepartment(tr, org, ya, "Группа");
    const int64_t aChild = AddDepartment(tr, org, a, "Склад");
    const int64_t leaf = AddDepartment(tr, org, aChild, "Полка");
    // Joins keys with commas, the form DepartmentBranch returns.
    auto list = [](std::initializer_list<int64_t> keys) {
        QStringList s;
        for (int64_t k : keys) s << QString::number(k);
        return s.join(',');
    };

    LiveTariffSource live(tr, org);
    BatchTariffSource batch(LoadTariffData(tr, org));
    for (TariffSource *source : {static_cast<TariffSource *>(&live), static_cast<TariffSource *>(&batch)}) {
        TariffCalculator calc(source);
        // Mode 1 lists the start and everything below it, level by level, each level in the
        // server's name order. Latin Zeta comes before Cyrillic, and ёлка comes before Аптека and
        // Ясли. On the next level Группа precedes Склад by name, although their parents stand the
        // other way round.
        EXPECT_EQ(calc.DepartmentBranch(QString::number(org), 1),
                  list({org, lat, yo, a, ya, yaChild, aChild, leaf}));
        EXPECT_EQ(calc.DepartmentBranch(QString::number(a), 1), list({a, aChild, leaf}));
        EXPECT_EQ(calc.DepartmentBranch(QString::number(leaf), 1), list({leaf}));
        // Mode 2 walks up from the start through each parent to the organisation.
        EXPECT_EQ(calc.DepartmentBranch(QString::number(leaf), 2), list({leaf, aChild, a, org}));
        // From the organisation itself, mode 2 gives only the organisation.
        EXPECT_EQ(calc.DepartmentBranch(QString::number(org), 2), list({org}));
    }
    tr.Rollback();
}

struct ToolRun {
    // Stays -1 when the program does not end normally.
    int exitCode = -1;
    QString out, err;
};

// The real console program, as an accounting system would call it.
ToolRun RunTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VIRMENA_DB_TOOL), args);
    // Waits at most two minutes for the program to finish.
    p.waitForFinished(120000);
    ToolRun r;
    // A crash yields -1 rather than whatever code QProcess reports.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(TariffDb, PayCommandWritesTheKnownOrganisationAsCsv)
{
    // A database file of its own, closed here before the program opens it.
    SchemaTempDb db;
    Known k;
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // Built with MakeKnown, so the CSV must match the figures checked in
        // KnownOrganisationFiguresBothWays.
        k = MakeKnown(tr);
        tr.Commit();
    }
    db.Db().Detach();
    const QString path = db.FilePath();

    // --vacancies adds the vacancy lines after the assignment lines.
    ToolRun r = RunTool({"pay", path, "--org", QString::number(k.org), "--date", "2026-01-01", "--vacancies"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString a1 = QString::number(k.a1), a2 = QString::number(k.a2), a5 = QString::number(k.a5);
    const QString s1 = QString::number(k.s1), s2 = QString::number(k.s2);
    // Amounts show two decimals, but fractions of a kopeck are kept (1042.929, 499.995, 2609.375).
    // The vacancy line has empty EMPS_ID and EMP_TAB, and a5's line has an empty STF_ID.
    const QStringList expected = {
        "EMPS_ID,EMP_TAB,STF_ID,RatePay,CompensationSum,StimulationSum,RuralIncrease,OrdinarySeniorityPercent,"
        "OrdinarySenioritySum,SpecialSeniorityPercent,SpecialSenioritySum,TotalPay,MinimumWageTopUp",
        a1 + ",1," + s1 + ",6250.00,500.00,937.50,2500.00,30.00,1875.00,20.00,1250.00,9562.50,0.00",
        a2 + ",1," + s2 + ",3000.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,3000.00,1042.929",
        a5 + ",2,,5000.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,5000.00,7130.00",
        ",," + s1 + ",1875.00,499.995,0.00,250.00,12.50,234.38,0.00,0.00,2609.375,0.00",
    };
    // SkipEmptyParts drops the empty piece after the final newline.
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), expected);
    EXPECT_TRUE(r.err.isEmpty());

    r = RunTool({"pay", path, "--org", QString::number(k.org), "--date", "2026-01-01"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), expected.mid(0, 4));   // no vacancy without --vacancies

    // Each call must fail with a nonzero exit, name its error on stderr and write nothing to
    // stdout: a non-ISO date, an impossible date, a non-numeric key, no --org, an unknown
    // organisation, an unknown option and a missing database file.
    struct Case { QStringList args; const char *message; } cases[] = {
        {{"pay", path, "--org", "1", "--date", "1.1.2026"}, "неверная дата"},
        {{"pay", path, "--org", "1", "--date", "2026-02-30"}, "неверная дата"},
        {{"pay", path, "--org", "abc", "--date", "2026-01-01"}, "неверный ключ организации"},
        {{"pay", path, "--date", "2026-01-01"}, "не указан ключ организации"},
        {{"pay", path, "--org", "32000", "--date", "2026-01-01"}, "не найдена"},
        {{"pay", path, "--org", "1", "--date", "2026-01-01", "--format"}, "неизвестный параметр"},
        {{"pay", path + ".missing", "--org", "1", "--date", "2026-01-01"}, "Не удалось рассчитать оплату"},
    };
    for (const Case &c : cases) {
        r = RunTool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}
