/*
 * Builds the in-memory tables behind two payroll fund reports from one database transaction.
 * BuildFond runs a FondRun: it checks the year, reads the organisation and the optional
 * department, and loads tariff settings and data into a calculator. It then sums the assignments
 * current on 1 January, and after them the vacancies, into rows keyed by (PKG_ID, NPP), and emits
 * those rows plus a total row. ReadVacancies must come after ReadAssignments, because a vacancy is
 * what is left after the shares recorded in m_held. BuildFondProff runs a FondProffRun that sums
 * the assignments current on a given date by six identifying values, sorts them and flags the
 * first row of each profession. Both count every statement they run and add the tariff source's
 * own count.
 */
#include "reports/fund/FondBuilder.h"
#include "db/Database.h"
#include "db/StatementColumns.h"
#include "reports/tarif/TarifListBuilder.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/PayRules.h"
#include "tariff/Staffing.h"
#include "tariff/TariffCalculator.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Column makers for the staging tables. Only text columns carry a size; the others pass 0.
MemColumn Int(const char *name) { return {QString::fromLatin1(name), ColumnType::Integer, 0}; }
MemColumn Txt(const char *name, int size) { return {QString::fromLatin1(name), ColumnType::Text, size}; }
MemColumn Mon(const char *name) { return {QString::fromLatin1(name), ColumnType::Money2, 0}; }
MemColumn Dbl(const char *name) { return {QString::fromLatin1(name), ColumnType::Double, 0}; }
MemColumn Dat(const char *name) { return {QString::fromLatin1(name), ColumnType::Date, 0}; }

// The table is opened here so that callers can Append to it straight away.
std::shared_ptr<MemTable> NewTable(std::vector<MemColumn> columns)
{
    auto t = std::make_shared<MemTable>(std::move(columns));
    t->Open();
    return t;
}

// Keeps NULL as NULL and turns anything else into its integer form, so codes read as text or as
// numbers compare alike in the sorts and keys below.
Value KeyOrNull(const Value &v) { return v.isNull() ? Value() : Value(v.toInt64()); }

// A fund column is a two-place decimal: a sum is rounded as it is stored, addition by addition,
// the way a staging table's two-place column takes a floating value.
Money Stored2(double v) { return Money::FromDouble(v).RoundedTo2(); }

// Checks that the organisation key names a top node (DEP_PARENT = 0) and counts the statement. A
// given name is returned only after that check passes.
QString OrganisationName(Transaction &tr, int org, const QString &given, int64_t &statements)
{
    Statement st(tr, QStringLiteral(
        "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), org);
    st.Open();
    ++statements;
    // A missing organisation throws even when a name was given, so a bad key never yields a
    // report.
    if (!st.Fetch())
        throw std::invalid_argument(QStringLiteral("Организация с ключом %1 не найдена").arg(org).toStdString());
    return given.isEmpty() ? st.Get(0).toString() : given;
}

// ---- the payroll fund of a year ---------------------------------------------------------------

// One fund row while it is summed.
struct FondRow {
    // The group's key. The total row keeps 0 here, and Emit writes NULL in its place.
    int64_t pkgId = 0;
    Value pkgKod;
    // Group rows use FondGroup; the main, part-time and vacancy sub-rows of a group share its
    // PKG_ID but carry their own NPP.
    int npp = FondGroup;
    QString label;
    Money quantrate, fondMonth, country, badComp, badStim, stage, itogoFond, itogoFondPercent;
    // Stays empty when no top-up is ever added, so the report shows NULL rather than a zero.
    std::optional<Money> itogoMrot;  // empty until a top-up is added

    // What one assignment or vacancy adds; each sum rounded as it is stored.
    void Add(double share, const PayBreakdown &pay, Money seniority, double percent)
    {
        const double total = pay.TotalPay.ToDouble();
        quantrate = Stored2(quantrate.ToDouble() + share);
        fondMonth = Stored2(fondMonth.ToDouble() + pay.RatePay.ToDouble());
        country = Stored2(country.ToDouble() + pay.RuralIncrease.ToDouble());
        badComp = Stored2(badComp.ToDouble() + pay.CompensationSum.ToDouble());
        badStim = Stored2(badStim.ToDouble() + pay.StimulationSum.ToDouble());
        stage = Stored2(stage.ToDouble() + seniority.ToDouble());
        itogoFond = Stored2(itogoFond.ToDouble() + total);
        itogoFondPercent = Stored2(itogoFondPercent.ToDouble() + (total + total * percent / 100));
    }
    // The first top-up turns the empty value into a sum, and later ones add to it with the same
    // rounding.
    void AddTopUp(Money topUp) { itogoMrot = Stored2(itogoMrot.value_or(Money()).ToDouble() + topUp.ToDouble()); }
};

class FondRun {
public:
    // Rejects a year outside FondYearMin..FondYearMax. Every assignment is then valued on 1
    // January of that year.
    FondRun(Transaction &tr, const FondParams &p) : m_tr(tr), m_p(p)
    {
        if (p.year < FondYearMin || p.year > FondYearMax)
            throw std::invalid_argument(QStringLiteral("Неверный год %1: нужен год от %2 до %3")
                                            .arg(p.year).arg(FondYearMin).arg(FondYearMax).toStdString());
        m_date = QDate(p.year, 1, 1);
    }

    // The order of steps matters. ReadDepartment sets m_limited before the branch is filled, and
    // the branch must be known before any row is read. m_calc keeps a pointer to the local
    // `source`, so the calculator is used only within this call.
    FondData Build()
    {
        const QString name = OrganisationName(m_tr, m_p.organisationKey, m_p.organisationName, m_statements);
        const QString depText = ReadDepartment();
        const TariffSettings settings = ReadTariffSettings(m_tr, m_p.organisationKey);
        ++m_statements;
        BatchTariffSource source(LoadTariffData(m_tr, m_p.organisationKey));
        m_calc.SetSource(&source);
        m_calc.SetSettings(settings);
        // m_branch is filled only for a limited run. InBranch ignores it otherwise.
        if (m_limited)
            for (int64_t d : m_calc.DepartmentBranch(std::vector<int64_t>{m_p.department}, 1)) m_branch.insert(d);

        ReadAssignments();
        ReadVacancies();

        FondData out;
        out.corporate = NewTable({Dat("DATE_BEGIN"), Dat("DATE_END"), Txt("DEP_DEF", 500), Int("CUR_YEAR"),
                                  Txt("RATL_DEF", 500), Int("RATL_ID")});
        out.corporate->Append({{"DEP_DEF", name}, {"CUR_YEAR", m_p.year}});
        out.other = NewTable({Int("TPMC_ID"), Int("CURR_YEAR"), Dbl("ADD_PERCENT"), Txt("DEP_DEF", 500)});
        out.other->Append({{"CURR_YEAR", m_p.year},
                           {"ADD_PERCENT", m_p.increasePercent},
                           {"DEP_DEF", m_limited ? QString(name + QStringLiteral(" (") + depText + QLatin1Char(')')) : name}});
        // The fund rows. They are appended in the order the groups were first met and sorted at
        // the end.
        out.fond = NewTable({Txt("PKG_DEF", 500), Int("PKG_KOD"), Int("NPP"), Int("PKG_ID"), Mon("QUANTRATE"),
                             Mon("FOND_MONTH"), Mon("COUNTRY"), Mon("BAD"), Mon("STAGE"), Mon("ITOGO_FOND"),
                             Mon("ITOGO_FOND_PERCENT"), Mon("ITOGO_MROT"), Int("FLAG"), Mon("BAD_COMP"), Mon("BAD_STIM"),
                             // the yearly amounts the template prints (the monthly ones times 12)
                             Mon("ITOGO_FOND_YEAR"), Mon("ITOGO_FOND_PERCENT_YEAR")});
        // The total row takes code 32767 so that the sort by PKG_KOD places it after groups with
        // smaller codes.
        FondRow total;
        total.pkgKod = 32767;
        total.label = QString::fromUtf8(FondText::Total);
        // Only group rows go into the total. Their sub-rows repeat the same amounts, so adding
        // them would count each assignment twice. The total adds the already rounded Money values
        // with no further rounding.
        for (const FondRow &r : m_rows) {
            Emit(*out.fond, r, false);
            if (r.npp != FondGroup) continue;
            total.quantrate += r.quantrate;
            total.fondMonth += r.fondMonth;
            total.country += r.country;
            total.badComp += r.badComp;
            total.badStim += r.badStim;
            total.stage += r.stage;
            total.itogoFond += r.itogoFond;
            total.itogoFondPercent += r.itogoFondPercent;
            // empty when no group has a top-up (no minimum wage), as on every other row
            if (r.itogoMrot) total.itogoMrot = total.itogoMrot.value_or(Money()) + *r.itogoMrot;
        }
        // The total is written with NULL PKG_ID and FLAG 1, which tell it apart from the group
        // rows.
        Emit(*out.fond, total, true);
        // Sorting by code and then NPP puts each group's sub-rows under the group row, whatever
        // order the rows were made in.
        out.fond->Sort({{"PKG_KOD"}, {"NPP"}});
        out.fond->First();
        // Statements run here plus those the tariff source ran to load its data.
        out.statementCount = m_statements + source.StatementCount();
        return out;
    }

private:
    // The selected department: its tree text, or the whole organisation for 0 or the top node.
    QString ReadDepartment()
    {
        // Department 0, or the organisation's own key, means the whole organisation: m_limited
        // stays false and no text is returned.
        if (m_p.department == 0 || m_p.department == m_p.organisationKey) return {};
        Statement st(m_tr, QStringLiteral(
            "SELECT DEP_PARENT, CASE WHEN DEP_KOD IS NULL THEN '' ELSE DEP_KOD || ' ' END || "
            "CASE WHEN DEP_PARENT = 0 THEN DEP_DEF ELSE COALESCE(DEP_DEF_FULL, DEP_DEF) END "
            "FROM DEPARTMENT WHERE DEP_ID = :DEP_ID AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
        // The department must belong to the chosen organisation, or no row is fetched and the call
        // throws.
        st.Set(QStringLiteral("DEP_ID"), m_p.department).Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey);
        st.Open();
        ++m_statements;
        if (!st.Fetch())
            throw std::invalid_argument(QStringLiteral("Подразделение с ключом %1 не найдено в организации")
                                            .arg(m_p.department).toStdString());
        // A department whose parent is 0 is a top node and is treated like the whole organisation.
        if (!st.Get(0).isNull() && st.Get(0).toInt64() == 0) return {};
        m_limited = true;
        // A department text given in the parameters takes the place of the one built by the query.
        return m_p.departmentText.isEmpty() ? st.Get(1).toString() : m_p.departmentText;
    }

    // When the run is not limited, every department counts as inside the branch.
    bool InBranch(int64_t depId) const { return !m_limited || m_branch.count(depId) > 0; }

    // The row of (PKG_ID, NPP); `label` (a text read from the row) is asked for a new row only.
    template <class Label>
    FondRow &Find(int64_t pkgId, const Value &pkgKod, int npp, const Label &label)
    {
        // try_emplace records the next free index only for a new key, so `label` is evaluated once
        // per row. The returned reference points into m_rows and is valid only until the next Find
        // adds a row.
        auto [it, fresh] = m_index.try_emplace({pkgId, npp}, m_rows.size());
        if (fresh) {
            FondRow r;
            r.pkgId = pkgId;
            r.pkgKod = pkgKod;
            r.npp = npp;
            r.label = label();
            m_rows.push_back(std::move(r));
        }
        return m_rows[it->second];
    }

    // The assignments current on 1 January. The group of a profession (PROFESSION.PKG_ID, then PKG)
    // is looked up in memory, and the rows are put in the order the sums are made (group code, then
    // EMPS_ID) in memory: the server's joins and its sort of the wide rows cost more than the
    // select of the rows themselves. An assignment without a group is left out, as a join leaves it.
    void ReadAssignments()
    {
        // Two lookups built in memory: profession to group key, and group key to its code and
        // short name.
        struct Group { Value kod; QString name; };
        std::unordered_map<int64_t, int64_t> groupOfProfession;
        std::unordered_map<int64_t, Group> groups;
        {
            Statement st(m_tr, QStringLiteral("SELECT PROF_ID, PKG_ID FROM PROFESSION WHERE PKG_ID IS NOT NULL"));
            st.Open();
            ++m_statements;
            while (st.Fetch()) groupOfProfession.emplace(st.Get(0).toInt64(), st.Get(1).toInt64());
        }
        {
            Statement st(m_tr, QStringLiteral("SELECT PKG_ID, PKG_KOD, PKG_DEF_SHORT FROM PKG"));
            st.Open();
            ++m_statements;
            while (st.Fetch()) groups.emplace(st.Get(0).toInt64(), Group{KeyOrNull(st.Get(1)), st.Get(2).toString()});
        }

        Statement st(m_tr, QStringLiteral(
            "SELECT S.EMPS_ID, S.EMP_ID, S.PROF_ID, S.DEP_ID, E.EMP_DSTAGE, E.EMP_DSPECSTAG, S.EMPS_RATE, "
            "S.EMPS_QUANTRATE, S.EMPS_GRADE_COUNTRY, S.EMPS_STAGE, S.EMPS_SPECSTAG, S.EMPS_BASIC "
            "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
            "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND ") + CurrentOnDateSql(QStringLiteral("S")));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey).Set(QStringLiteral("EMPS_DATA"), m_date);
        st.Open();
        ++m_statements;
        const int cEmps = RequireColumn(st, "EMPS_ID"), cEmp = RequireColumn(st, "EMP_ID"),
                  cProf = RequireColumn(st, "PROF_ID"), cDep = RequireColumn(st, "DEP_ID"),
                  cDstage = RequireColumn(st, "EMP_DSTAGE"), cDspec = RequireColumn(st, "EMP_DSPECSTAG"),
                  cRate = RequireColumn(st, "EMPS_RATE"), cShare = RequireColumn(st, "EMPS_QUANTRATE"),
                  cCountry = RequireColumn(st, "EMPS_GRADE_COUNTRY"), cStage = RequireColumn(st, "EMPS_STAGE"),
                  cSpec = RequireColumn(st, "EMPS_SPECSTAG"), cBasic = RequireColumn(st, "EMPS_BASIC");
        struct Row {
            AssignmentRow a;
            int64_t depId = 0;
            // Points at an element of `groups`. No element is added to that map after it is
            // loaded, so the pointer stays valid while the rows are sorted and summed.
            const std::pair<const int64_t, Group> *group = nullptr;
            QDate ordinaryStart, specialStart;
            bool partTime = false;
        };
        std::vector<Row> rows;
        while (st.Fetch()) {
            Row r;
            const Value profKey = st.Get(cProf);
            // An assignment with no profession, or whose profession or group is not found, is
            // dropped, as an inner join would drop it.
            if (profKey.isNull()) continue;
            r.a.profId = profKey.toInt64();
            auto prof = groupOfProfession.find(r.a.profId);
            if (prof == groupOfProfession.end()) continue;
            auto group = groups.find(prof->second);
            if (group == groups.end()) continue;
            r.group = &*group;
            r.a.empsId = st.Get(cEmps).toInt64();
            r.a.empId = st.Get(cEmp).toInt64();
            r.depId = st.Get(cDep).toInt64();
            r.a.rate = st.Get(cRate).toMoney();
            r.a.share = st.Get(cShare).toDouble();
            r.a.ruralWork = FlagSet(st.Get(cCountry));
            r.a.ordinarySeniority = FlagSet(st.Get(cStage));
            r.a.specialSeniority = FlagSet(st.Get(cSpec));
            r.ordinaryStart = st.Get(cDstage).toDate();
            r.specialStart = st.Get(cDspec).toDate();
            r.partTime = FlagSet(st.Get(cBasic));
            rows.push_back(r);
        }
        // by group code (no code first, as the server sorts), then EMPS_ID
        std::sort(rows.begin(), rows.end(), [](const Row &x, const Row &y) {
            const Value &kx = x.group->second.kod, &ky = y.group->second.kod;
            if (kx.isNull() != ky.isNull()) return kx.isNull();
            if (!kx.isNull() && kx.toInt64() != ky.toInt64()) return kx.toInt64() < ky.toInt64();
            return x.a.empsId < y.a.empsId;
        });

        const QString mainLabel = QString::fromUtf8(FondText::MainPosts);
        const QString partLabel = QString::fromUtf8(FondText::PartTime);
        for (const Row &r : rows) {
            // every assignment of the position's department and profession holds its rates,
            // whichever part of the tree is costed
            m_held.Add(r.depId, r.a.profId, r.a.share);
            if (!InBranch(r.depId)) continue;

            const PayBreakdown pay = m_calc.ComputeAssignmentPay(r.a, r.ordinaryStart, m_date, r.specialStart, true);
            // One seniority amount made from the ordinary and special seniority sums.
            const Money seniority = PaidSeniority(pay.OrdinarySenioritySum, pay.SpecialSenioritySum);
            const int64_t pkgId = r.group->first;
            const Value &pkgKod = r.group->second.kod;
            // Each assignment is added twice, to its group row and to one sub-row, with the same
            // amounts.
            FondRow &group = Find(pkgId, pkgKod, FondGroup, [&] { return r.group->second.name; });
            group.Add(r.a.share, pay, seniority, m_p.increasePercent);
            if (pay.MinimumWageTopUp > Money()) group.AddTopUp(pay.MinimumWageTopUp);
            // This Find may add a row and move m_rows, so the `group` reference must not be used
            // after it. Every use of `group` comes before this line.
            FondRow &sub = Find(pkgId, pkgKod, r.partTime ? FondPartTime : FondMain,
                                [&] { return r.partTime ? partLabel : mainLabel; });
            sub.Add(r.a.share, pay, seniority, m_p.increasePercent);
            if (pay.MinimumWageTopUp > Money()) sub.AddTopUp(pay.MinimumWageTopUp);
        }
    }

    // Values the unfilled part of each staff position in the branch. It relies on the shares
    // already gathered in m_held by ReadAssignments.
    void ReadVacancies()
    {
        Statement st(m_tr, QStringLiteral(
            "SELECT F.STF_ID, F.DEP_ID, F.PROF_ID, K.PKG_ID, K.PKG_KOD, K.PKG_DEF_SHORT, F.STF_VACANCY, "
            "F.STF_RATE_AVERAGE, F.STF_PERCENT_STAG, F.STF_COUNTRY "
            "FROM STAFF F JOIN PROFESSION P ON P.PROF_ID = F.PROF_ID JOIN PKG K ON K.PKG_ID = P.PKG_ID "
            "WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY F.STF_ID"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey);
        st.Open();
        ++m_statements;
        const QString label = QString::fromUtf8(FondText::Vacancies);
        const int cStf = RequireColumn(st, "STF_ID"), cDep = RequireColumn(st, "DEP_ID"),
                  cProf = RequireColumn(st, "PROF_ID"), cPkg = RequireColumn(st, "PKG_ID"),
                  cPkgKod = RequireColumn(st, "PKG_KOD"), cPkgDef = RequireColumn(st, "PKG_DEF_SHORT"),
                  cUnits = RequireColumn(st, "STF_VACANCY"), cAverage = RequireColumn(st, "STF_RATE_AVERAGE"),
                  cPercent = RequireColumn(st, "STF_PERCENT_STAG"), cCountry = RequireColumn(st, "STF_COUNTRY");
        while (st.Fetch()) {
            const int64_t depId = st.Get(cDep).toInt64(), profId = st.Get(cProf).toInt64();
            if (!InBranch(depId)) continue;
            // VacantShare compares the position's units with the rates held. An empty result means
            // nothing is vacant, and the position is skipped.
            const std::optional<double> vacancy = VacantShare(st.Get(cUnits).toDouble(), m_held.Of(depId, profId));
            if (!vacancy) continue;
            const double vacant = *vacancy;
            PositionRow p;
            p.stfId = st.Get(cStf).toInt64();
            p.averageRate = st.Get(cAverage).toMoney();
            p.seniorityPercent = st.Get(cPercent).toDouble();
            p.ruralWork = FlagSet(st.Get(cCountry));
            // The position is priced for the vacant share only.
            const PayBreakdown pay = m_calc.ComputePositionPay(p, true, vacant);
            const int64_t pkgId = st.Get(cPkg).toInt64();
            const Value pkgKod = KeyOrNull(st.Get(cPkgKod));
            Find(pkgId, pkgKod, FondGroup, [&] { return st.Get(cPkgDef).toString(); })
                .Add(vacant, pay, pay.OrdinarySenioritySum, m_p.increasePercent);
            Find(pkgId, pkgKod, FondVacancies, [&] { return label; })
                .Add(vacant, pay, pay.OrdinarySenioritySum, m_p.increasePercent);
        }
    }

    // Writes one fund row. The yearly amounts are the stored monthly sums times 12, multiplied on
    // the raw value with no new rounding: 1234.56 a month gives 14814.72.
    static void Emit(MemTable &t, const FondRow &r, bool total)
    {
        t.Append({{"PKG_DEF", r.label},
                  {"PKG_KOD", r.pkgKod},
                  {"NPP", r.npp},
                  {"PKG_ID", total ? Value() : Value(r.pkgId)},
                  {"QUANTRATE", r.quantrate},
                  {"FOND_MONTH", r.fondMonth},
                  {"COUNTRY", r.country},
                  {"STAGE", r.stage},
                  {"ITOGO_FOND", r.itogoFond},
                  {"ITOGO_FOND_PERCENT", r.itogoFondPercent},
                  {"ITOGO_MROT", r.itogoMrot ? Value(*r.itogoMrot) : Value()},
                  {"FLAG", total ? Value(1) : Value()},
                  {"BAD_COMP", r.badComp},
                  {"BAD_STIM", r.badStim},
                  {"ITOGO_FOND_YEAR", Money::FromRaw(r.itogoFond.Raw() * 12)},
                  {"ITOGO_FOND_PERCENT_YEAR", Money::FromRaw(r.itogoFondPercent.Raw() * 12)}});
    }

    Transaction &m_tr;
    const FondParams &m_p;
    // 1 January of the chosen year, the date on which assignments are selected and priced.
    QDate m_date;
    int64_t m_statements = 0;
    // Set by ReadDepartment when a department below the top node is chosen.
    bool m_limited = false;
    std::unordered_set<int64_t> m_branch;
    TariffCalculator m_calc;
    // Filled by every assignment, in the branch or not.
    SharesHeld m_held;  // rates held on the date per position
    std::vector<FondRow> m_rows;
    // Maps (PKG_ID, NPP) to the row's index in m_rows, not to a pointer, so rows may move as
    // m_rows grows.
    std::map<std::pair<int64_t, int>, size_t> m_index;  // (PKG_ID, NPP) -> row
};

// ---- the fund by post ---------------------------------------------------------------------------

class FondProffRun {
public:
    // The report date is required: an invalid date throws before anything is read.
    FondProffRun(Transaction &tr, const FondProffParams &p) : m_tr(tr), m_p(p)
    {
        if (!p.date.isValid()) throw std::invalid_argument("Не указана дата сведений о фонде оплаты труда");
    }

    // Builds rows summed by list, group, level, profession, category and ETKS value, then sorts
    // them and sets PROF_SHOW. The order of statements does not matter here, because each result
    // only fills in-memory lookups.
    FondProffData Build()
    {
        FondProffData out;
        const QString name = OrganisationName(m_tr, m_p.organisationKey, m_p.organisationName, m_statements);
        std::map<int64_t, QString> categories, lists;
        ReadNames("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT", categories);
        ReadNames("SELECT RATL_ID, RATL_DEF FROM VIRMENALIST", lists);
        const TariffSettings settings = ReadTariffSettings(m_tr, m_p.organisationKey);
        ++m_statements;
        BatchTariffSource source(LoadTariffData(m_tr, m_p.organisationKey));
        TariffCalculator calc(&source);
        calc.SetSettings(settings);

        out.rows = NewTable({Int("RATL_ID"), Txt("RATL_DEF", 500), Int("PKG_ID"), Txt("PKG_DEF", 500), Int("PKG_KOD"),
                             Int("NPP"), Int("PROF_ID"), Int("PROF_COD"), Txt("PROF_DEF", 500), Int("QUAC_ID"),
                             Txt("QUAC_DEF", 500), Int("QUAL_ID"), Txt("QUAL_DEF", 500), Int("EMPS_ETKS"),
                             Mon("ITOGO_FOND"), Int("ITOGO_EMPS"),
                             // 1 on the first row of a profession under its level header: the
                             // code and name are printed there only
                             Int("PROF_SHOW")});
        // One output row while it is summed: values holds the 17 columns in table order, with fond
        // and count filled in at the end.
        struct Sum {
            std::vector<Value> values;
            Money fond;
            int count = 0;
        };
        std::vector<Sum> sums;
        // NULL parts are stored as INT64_MIN, so assignments that share a NULL fall into one row,
        // and that row stays apart from any real key.
        std::map<std::array<int64_t, 6>, size_t> index;  // the six identifying values, NULL as INT64_MIN

        // The profession, its group and the qualification level of an assignment are looked up
        // in memory: the server's joins to them cost more than the select of the assignments.
        // An assignment whose profession has no group, or whose group is of no list 1 to 4, is
        // left out, as the joins leave it out.
        struct Profession { int64_t pkgId = 0; Value code; QString name; };
        struct Group { Value kod; QString name; Value list; };
        std::unordered_map<int64_t, Profession> professions;
        std::unordered_map<int64_t, Group> groups;
        std::unordered_map<int64_t, QString> levels;
        {
            Statement p(m_tr, QStringLiteral(
                "SELECT PROF_ID, PKG_ID, PROF_COD, PROF_DEF_FULL FROM PROFESSION WHERE PKG_ID IS NOT NULL"));
            p.Open();
            ++m_statements;
            while (p.Fetch())
                professions.emplace(p.Get(0).toInt64(), Profession{p.Get(1).toInt64(), KeyOrNull(p.Get(2)), p.Get(3).toString()});
            // Only groups on lists 1 to 4 are loaded, so an assignment in any other group is not
            // found and is dropped below.
            Statement k(m_tr, QStringLiteral(
                "SELECT PKG_ID, PKG_KOD, PKG_DEF_SHORT, RATL_ID FROM PKG WHERE RATL_ID BETWEEN 1 AND 4"));
            k.Open();
            ++m_statements;
            while (k.Fetch()) groups.emplace(k.Get(0).toInt64(), Group{KeyOrNull(k.Get(1)), k.Get(2).toString(), KeyOrNull(k.Get(3))});
            Statement q(m_tr, QStringLiteral("SELECT QUAL_ID, QUAL_DEF FROM QUALIFICLEVEL"));
            q.Open();
            ++m_statements;
            while (q.Fetch()) levels.emplace(q.Get(0).toInt64(), q.Get(1).toString());
        }
        Statement st(m_tr, QStringLiteral(
            "SELECT S.EMPS_ID, S.EMP_ID, E.EMP_DSTAGE, E.EMP_DSPECSTAG, S.QUAC_ID, S.PROF_ID, S.QUAL_ID, S.EMPS_ETKS, "
            "S.EMPS_RATE, S.EMPS_QUANTRATE, S.EMPS_STAGE, S.EMPS_SPECSTAG, S.EMPS_GRADE_COUNTRY "
            "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
            "WHERE D.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND ") + CurrentOnDateSql(QStringLiteral("S"))
            + QStringLiteral(" ORDER BY S.EMPS_ID"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey).Set(QStringLiteral("EMPS_DATA"), m_p.date);
        st.Open();
        ++m_statements;
        const int cEmps = RequireColumn(st, "EMPS_ID"), cEmp = RequireColumn(st, "EMP_ID"),
                  cDstage = RequireColumn(st, "EMP_DSTAGE"), cDspec = RequireColumn(st, "EMP_DSPECSTAG"),
                  cQuac = RequireColumn(st, "QUAC_ID"), cProf = RequireColumn(st, "PROF_ID"),
                  cQual = RequireColumn(st, "QUAL_ID"), cEtks = RequireColumn(st, "EMPS_ETKS"), cRate = RequireColumn(st, "EMPS_RATE"),
                  cShare = RequireColumn(st, "EMPS_QUANTRATE"), cStage = RequireColumn(st, "EMPS_STAGE"),
                  cSpec = RequireColumn(st, "EMPS_SPECSTAG"), cCountry = RequireColumn(st, "EMPS_GRADE_COUNTRY");
        auto key = [](const Value &v) { return v.isNull() ? INT64_MIN : v.toInt64(); };
        while (st.Fetch()) {
            AssignmentRow a;
            const Value profKey = st.Get(cProf);
            if (profKey.isNull()) continue;
            a.profId = profKey.toInt64();
            const auto profession = professions.find(a.profId);
            if (profession == professions.end()) continue;
            const auto group = groups.find(profession->second.pkgId);
            if (group == groups.end()) continue;
            a.empsId = st.Get(cEmps).toInt64();
            a.empId = st.Get(cEmp).toInt64();
            a.rate = st.Get(cRate).toMoney();
            a.share = st.Get(cShare).toDouble();
            a.ordinarySeniority = FlagSet(st.Get(cStage));
            a.specialSeniority = FlagSet(st.Get(cSpec));
            a.ruralWork = FlagSet(st.Get(cCountry));
            const PayBreakdown pay =
                calc.ComputeAssignmentPay(a, st.Get(cDstage).toDate(), m_p.date, st.Get(cDspec).toDate(), true);

            // These six values identify a row. PKG_ID cannot be NULL, because it comes from the
            // map's key.
            const Value ratl = group->second.list, pkg = Value(group->first),
                        qual = KeyOrNull(st.Get(cQual)), prof = KeyOrNull(st.Get(cProf)),
                        quac = KeyOrNull(st.Get(cQuac)), etks = KeyOrNull(st.Get(cEtks));
            auto [it, fresh] = index.try_emplace(
                std::array<int64_t, 6>{key(ratl), key(pkg), key(qual), key(prof), key(quac), key(etks)}, sums.size());
            if (fresh) {
                // 17 slots, one for each column of out.rows. NPP (5) stays NULL, and PROF_SHOW
                // (16) is set after the sort.
                std::vector<Value> v(17);
                v[0] = ratl;
                v[2] = pkg;
                v[3] = group->second.name;
                v[4] = group->second.kod;
                v[6] = prof;
                v[7] = profession->second.code;
                v[8] = profession->second.name;
                v[9] = quac;
                v[11] = qual;
                // a level not found reads as the NULL of the outer join
                const auto level = qual.isNull() ? levels.end() : levels.find(qual.toInt64());
                // No level key, or a key missing from QUALIFICLEVEL, leaves the level name empty.
                v[12] = level == levels.end() ? Value().toString() : level->second;
                v[13] = etks;
                // names from the directories, where the key is found there
                if (!quac.isNull())
                    if (auto c = categories.find(quac.toInt64()); c != categories.end()) v[10] = c->second;
                if (!ratl.isNull())
                    if (auto l = lists.find(ratl.toInt64()); l != lists.end()) v[1] = l->second;
                sums.push_back({std::move(v), Money(), 0});
            }
            Sum &s = sums[it->second];
            // Unlike FondRow, the total pay is added here without rounding at each step.
            s.fond += pay.TotalPay;
            ++s.count;
        }
        // The values are moved into the table, so `sums` is no longer usable after this loop.
        for (Sum &s : sums) {
            s.values[14] = s.fond;
            s.values[15] = s.count;
            out.rows->AppendValues(std::move(s.values));
        }
        out.rows->Sort({{"RATL_ID"}, {"PKG_KOD"}, {"QUAL_DEF"}, {"PROF_COD"}, {"QUAC_ID", true}, {"EMPS_ETKS"}});
        MemTable &t = *out.rows;
        const int tRatl = t.ColumnIndex("RATL_ID"), tPkg = t.ColumnIndex("PKG_ID"), tQual = t.ColumnIndex("QUAL_DEF"),
                  tProf = t.ColumnIndex("PROF_ID"), tShow = t.ColumnIndex("PROF_SHOW");
        // PROF_SHOW is 1 on the first row and wherever list, group, level text or profession
        // differs from the row above. Two rows of one profession that differ only in category or
        // ETKS get 1 and then 0.
        for (int r = 0; r < t.RecordCount(); ++r) {
            bool show = r == 0;
            if (!show)
                for (int c : {tRatl, tPkg, tQual, tProf})
                    show = show || Value::Compare(t.ValueAt(r, c), t.ValueAt(r - 1, c)) != 0;
            t.SetValueAt(r, tShow, show ? 1 : 0);
        }
        t.First();

        // Only the report date and the organisation name are filled; the other columns stay NULL.
        out.corporate = NewTable({Dat("DATE_BEGIN"), Dat("DATE_END"), Txt("DEP_DEF", 500), Int("CUR_YEAR"),
                                  Txt("RATL_DEF", 500), Int("RATL_ID")});
        out.corporate->Append({{"DATE_BEGIN", m_p.date}, {"DEP_DEF", name}});
        out.statementCount = m_statements + source.StatementCount();
        return out;
    }

private:
    // Loads one key-to-name directory. NULL keys are skipped, and for a repeated key emplace keeps
    // the first name read.
    void ReadNames(const char *sql, std::map<int64_t, QString> &out)
    {
        Statement st(m_tr, QString::fromLatin1(sql));
        st.Open();
        ++m_statements;
        while (st.Fetch())
            if (!st.Get(0).isNull()) out.emplace(st.Get(0).toInt64(), st.Get(1).toString());
    }

    Transaction &m_tr;
    const FondProffParams &m_p;
    int64_t m_statements = 0;
};

} // namespace

// Each call makes a fresh run, so no sums or counts carry over from one report to the next.
FondData BuildFond(Transaction &tr, const FondParams &params)
{
    return FondRun(tr, params).Build();
}

// As with BuildFond, each report gets its own run object and statement count.
FondProffData BuildFondProff(Transaction &tr, const FondProffParams &params)
{
    return FondProffRun(tr, params).Build();
}
