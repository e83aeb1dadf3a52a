/*
 * Builds the staging tables of the tarification list of one organisation on a date. It reads the
 * heading, the department tree, the payment kinds, the categories and the allowance rows, then the
 * current assignments and the vacant staffing positions, and computes each one's pay through a
 * TariffCalculator over a batch tariff source. The rows are sorted and regrouped, and the
 * department tree is walked to gather branch totals from the bottom up. Emit then fills the list
 * in print order with headers, rows and subtotals, plus the total, group and allowance-sum tables.
 * The steps of Build depend on each other's results and must keep their order.
 */
#include "reports/tarif/TarifListBuilder.h"
#include "db/StatementColumns.h"
#include "reports/tarif/TarifText.h"
#include "db/Database.h"
#include "db/PackedSelect.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/PayRules.h"
#include "tariff/Staffing.h"
#include "tariff/TariffCalculator.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

// Column positions of the list row layout (TarifListRowColumns keeps this order).
enum ListColumn {
    // The order must match TarifListRowColumns, since list rows are built as vectors indexed by
    // these names. cListColumnCount is the length of such a vector.
    cEmpsId, cEmpId, cEmpTab, cFname, cNname, cSname, cDepId, cDepDef, cTcat, cProfCod, cProfDef, cEtks,
    cQualDef, cQuacId, cQualId, cPkgId, cPkgKod, cPkgDef, cRate, cRateCountry, cShare, cBasic, cPercded,
    cEPercded, cItog0, cItog1, cItog3, cItog4, cPercentStage, cSumStage, cItog8, cText, cSrage, cStfId,
    cDepChild, cShapka, cDepIdItog, cDstage, cDspecstag, cListColumnCount
};

// Declared ahead so that the run can use it; it is defined further down beside the other SQL
// builders.
QString TarifAssignmentsSelectSql();

// A vacancy carries this personnel number while rows are sorted and grouped, so vacancies sort
// behind employees and group together. SortAndRegroup clears it to null afterwards.
constexpr int64_t VacancyTab = 2147483647;
// Added to a vacancy's profession code. For example, code 123 becomes 1000000123, so the vacancy
// sorts after the assignments of its department and group whose codes are below the shift. The
// shifted code is also what the list row carries.
constexpr int64_t VacancyCodeShift = 1000000000;

MemColumn Int(const char *name) { return {QString::fromLatin1(name), ColumnType::Integer, 0}; }
MemColumn Big(const char *name) { return {QString::fromLatin1(name), ColumnType::BigInt, 0}; }
MemColumn Txt(const char *name, int size) { return {QString::fromLatin1(name), ColumnType::Text, size}; }
MemColumn Mon(const char *name) { return {QString::fromLatin1(name), ColumnType::Money2, 0}; }
MemColumn Mon4(const char *name) { return {QString::fromLatin1(name), ColumnType::Money4, 0}; }
MemColumn Dbl(const char *name) { return {QString::fromLatin1(name), ColumnType::Double, 0}; }
MemColumn Dat(const char *name) { return {QString::fromLatin1(name), ColumnType::Date, 0}; }

// The table is opened at once so that callers can append to it straight away.
std::shared_ptr<MemTable> NewTable(std::vector<MemColumn> columns)
{
    auto t = std::make_shared<MemTable>(std::move(columns));
    t->Open();
    return t;
}

// The five sums every total carries; E_ITOG4 of a total includes the seniority supplement.
struct Totals {
    double share = 0;
    Money itog1, itog3, itog4, itog8;

    void Add(const Totals &o)
    {
        share += o.share;
        itog1 += o.itog1;
        itog3 += o.itog3;
        itog4 += o.itog4;
        itog8 += o.itog8;
    }
};

// One assignment or vacancy while the list is built.
struct Row {
    // One assignment or vacancy, held until it is emitted. Value members keep NULL where the
    // source had NULL.
    Value empsId, empTab, quacId, qualId, etks, basic, percded, pkgId, pkgKod, profCod, stfId, dstage, dspecstag;
    int64_t depId = 0, profId = 0;
    QString fname, nname, sname, depDef, tcat, profDef, qualDef, pkgDef, text, srage;
    Money rate, rateCountry, itog1, itog3, itog4, sumStage, itog8;
    double share = 0, percentStage = 0;

    // The seniority supplement is folded into itog4 only for totals. For example, itog4 500 and
    // sumStage 200 total 700, while the row itself shows 500 in E_ITOG4 and 200 in E_SUM_STAGE.
    Totals AsTotals() const { return {share, itog1, itog3, itog4 + sumStage, itog8}; }
};

// A payment kind of STIMULATE.
struct Kind {
    // flag 1 sends the kind to the compensating sums and tables, and flag 2 to the stimulating
    // ones. Other flags are skipped everywhere; prorate is passed on to the amount calculation.
    Value cod;
    QString name;
    int flag = 0;
    bool prorate = false;
};

// An allowance row of an assignment or a position, with its kind.
struct Allowance {
    int64_t key = 0;     // EMPSS_ID or STFS_ID: the order within the owner
    int64_t stimId = 0;
    Value percent, sum;  // as stored (NULL stays NULL in the row's allowance list)
    const Kind *kind = nullptr;
};

// Sums of allowance kinds in the order they were first met (the order the summaries are
// created in; they are sorted by code at the end).
struct AllowanceSums {
    // One line of the sums per kind; stimId 0 is the seniority supplement, which has no kind row.
    struct Entry {
        int64_t stimId = 0;
        Value cod;
        QString name;
        Money sum;
    };
    std::vector<Entry> entries;
    // Maps a kind to its position in entries, so Find is constant-time while entries keeps
    // first-seen order.
    std::unordered_map<int64_t, size_t> index;

    // Returns the kind's entry, creating it with a zero sum on first sight; later calls keep the
    // first code and name. The reference is invalidated by any later Find that adds an entry, so
    // callers add to it at once.
    Entry &Find(int64_t stimId, const Value &cod, const QString &name)
    {
        auto it = index.find(stimId);
        if (it != index.end()) return entries[it->second];
        index.emplace(stimId, entries.size());
        entries.push_back({stimId, cod, name, Money()});
        return entries.back();
    }
    void Merge(const AllowanceSums &o)
    {
        // Entries new to this object are appended in the other object's order after the existing
        // ones.
        for (const Entry &e : o.entries) Find(e.stimId, e.cod, e.name).sum += e.sum;
    }
};

// Per qualification group, by PKG_KOD (NULL first).
struct GroupTotals {
    struct Entry {
        Value pkgKod;
        QString pkgDef;
        Totals totals;
    };
    // Ordered by group key, so groups come out by PKG_KOD with the NULL group first.
    std::map<int64_t, Entry> byKod;

    // NULL maps to INT64_MIN so that it sorts before every code.
    static int64_t KeyOf(const Value &kod) { return kod.isNull() ? INT64_MIN : kod.toInt64(); }
    void Add(const Value &kod, const QString &def, const Totals &t)
    {
        // The first row seen for a group supplies its code and name; later rows only add their
        // totals.
        auto [it, fresh] = byKod.try_emplace(KeyOf(kod));
        if (fresh) it->second = Entry{kod, def, Totals()};
        it->second.totals.Add(t);
    }
    void Merge(const GroupTotals &o)
    {
        for (const auto &[k, e] : o.byKod) Add(e.pkgKod, e.pkgDef, e.totals);
    }
};

struct Department {
    int64_t id = 0;
    int64_t parent = 0;
    QString text;               // tree text: code, a space, name
    std::vector<int> children;  // indexes, in tree order
    // Guards Visit against meeting a node twice.
    bool visited = false;       // in the walk (every node below the organisation row)
    // Filled by the walk.
    std::vector<int> rows;      // own rows, indexes into the regrouped list, in list order
    int branchEnd = 0;          // the branch is walk[pos .. branchEnd)
    int pos = -1;
    Totals branch;
    GroupTotals branchGroups;
    AllowanceSums compensate, stimulate;  // own rows first, then the whole branch
};

// Reads a key as a 64-bit integer while keeping NULL as NULL.
Value KeyOrNull(const Value &v) { return v.isNull() ? Value() : Value(v.toInt64()); }

// One allowance's amount on a list row (see AllowanceAmountOnList).
double AllowanceAmount(const Allowance &a, const Money &itog1, double share)
{
    // kind is never null here, because ReadAllowances drops rows whose kind is unknown.
    return AllowanceAmountOnList(a.sum.toMoney(), a.kind->prorate, a.percent.toDouble(), itog1, share);
}

// Runs one build. The object holds every intermediate table, and Build is meant to be called once.
class TarifListRun {
public:
    TarifListRun(Transaction &tr, const TarifListParams &p) : m_tr(tr), m_p(p)
    {
        // The form number is checked first: TarifFormBounds throws for a number outside 0 to 4
        // before the date is looked at.
        std::tie(m_ratl1, m_ratl2) = TarifFormBounds(p.formNumber);
        if (!p.date.isValid()) throw std::invalid_argument("Не указана дата тарификационного списка");
    }

    TarifListData Build()
    {
        ReadHeading();
        ReadDepartments();
        ReadKinds();
        ReadCategories();
        const TariffSettings settings = ReadTariffSettings(m_tr, m_p.organisationKey);
        // Counts the settings read as one statement.
        ++m_statements;
        // The source lives on Build's stack and m_calc only keeps a pointer to it, so the
        // calculator must not compute pay after Build returns. The source's own statements are
        // added in at the end.
        BatchTariffSource source(LoadTariffData(m_tr, m_p.organisationKey));
        m_calc.SetSource(&source);
        m_calc.SetSettings(settings);
        // of every assignment and position of the database: a row is found by its owner's key, and
        // picking out the organisation's rows by a join costs more than reading the others
        m_allowances = ReadAllowances(
            "SELECT A.EMPS_ID, A.EMPSS_ID, A.STIM_ID, A.STIM_PERCENT, A.STIM_SUM FROM EMPSSTIMULATE A");
        m_positionAllowances = ReadAllowances(
            "SELECT A.STF_ID, A.STFS_ID, A.STIM_ID, A.STIM_PERCENT, A.STIM_SUM FROM STAFFSTIMULATE A");

        ReadAssignments();
        ReadVacancies();
        SortAndRegroup();
        Walk();
        Emit();
        // The total of this run's statements and the batch source's statements.
        m_out.statementCount = m_statements + source.StatementCount();
        return std::move(m_out);
    }

private:
    Statement &Open(Statement &st)
    {
        // Every statement opened through here must have a :DEP_ID_INTERNAL parameter; each one is
        // counted.
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey);
        st.Open();
        ++m_statements;
        return st;
    }

    void ReadHeading()
    {
        QString name;
        {
            Statement st(m_tr, QStringLiteral(
                "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"));
            // Only a department with DEP_PARENT = 0 counts as the organisation. Without one the
            // build stops with std::invalid_argument.
            if (!Open(st).Fetch())
                throw std::invalid_argument(QStringLiteral("Организация с ключом %1 не найдена")
                                                .arg(m_p.organisationKey).toStdString());
            name = st.Get(0).toString();
        }
        // A given name replaces the one read, but the organisation row must still exist.
        if (!m_p.organisationName.isEmpty()) name = m_p.organisationName;
        QString listName;
        // Form 0 is the combined list, so it reads no list name and RATL_DEF stays empty.
        if (m_p.formNumber != 0) {
            Statement st(m_tr, QStringLiteral("SELECT RATL_DEF FROM VIRMENALIST WHERE RATL_ID = :RATL_ID"));
            st.Set(QStringLiteral("RATL_ID"), m_p.formNumber);
            st.Open();
            ++m_statements;
            if (st.Fetch()) listName = st.Get(0).toString();
        }
        m_out.corporate = NewTable(TarifCorporateColumns());
        m_out.corporate->Append({{"DATE_BEGIN", m_p.date}, {"DEP_DEF", name}, {"RATL_DEF", listName},
                                 {"RATL_ID", m_p.formNumber}});

        m_out.commission = ReadTarifCommission(m_tr, m_p.organisationKey);
        // ReadTarifCommission does not count its own statement, so it is counted here.
        ++m_statements;
    }

    // The tree as the card index shows it: siblings by their display text, as the server sorts it.
    void ReadDepartments()
    {
        Statement st(m_tr, QStringLiteral(
            "SELECT DEP_ID, DEP_PARENT, "
            "CASE WHEN DEP_KOD IS NULL THEN '' ELSE DEP_KOD || ' ' END || "
            "CASE WHEN DEP_PARENT = 0 THEN DEP_DEF ELSE COALESCE(DEP_DEF_FULL, DEP_DEF) END AS DEP_TEXT "
            "FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY 2, 3"));
        // ORDER BY 2, 3 sorts by parent and then by text, so the children vectors filled below
        // come out in display-text order.
        Open(st);
        while (st.Fetch()) {
            // A row without a parent is neither indexed nor attached, so its assignments find no
            // node in Walk.
            if (st.Get(1).isNull()) continue;  // outside the tree
            Department d;
            d.id = st.Get(0).toInt64();
            d.parent = st.Get(1).toInt64();
            d.text = st.Get(2).toString();
            m_depIndex.emplace(d.id, int(m_deps.size()));
            m_deps.push_back(std::move(d));
        }
        for (int i = 0; i < int(m_deps.size()); ++i) {
            auto parent = m_depIndex.find(m_deps[i].parent);
            // Roots, with parent 0, are attached to nothing. A node whose parent is not among the
            // organisation's departments also stays unattached, and the walk never reaches it.
            if (m_deps[i].parent != 0 && parent != m_depIndex.end()) m_deps[parent->second].children.push_back(i);
        }
    }

    void ReadKinds()
    {
        Statement st(m_tr, QStringLiteral("SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE"));
        st.Open();
        ++m_statements;
        while (st.Fetch())
            m_kinds[st.Get(0).toInt64()] = Kind{KeyOrNull(st.Get(1)), st.Get(2).toString(), int(st.Get(3).toInt64()),
                                                FlagSet(st.Get(4))};
    }

    void ReadCategories()
    {
        Statement st(m_tr, QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT"));
        st.Open();
        ++m_statements;
        while (st.Fetch()) m_categories.emplace(st.Get(0).toInt64(), st.Get(1).toString());
    }

    // Allowance rows by owner, in the order of their keys; rows of an unknown kind are left out,
    // as a join would leave them out.
    std::unordered_map<int64_t, std::vector<Allowance>> ReadAllowances(const char *sql)
    {
        std::unordered_map<int64_t, std::vector<Allowance>> out;
        PackedSelect st(m_tr, QString::fromUtf8(sql));   // many narrow rows: several a fetch
        st.Open();
        ++m_statements;
        while (st.Fetch()) {
            const Value stim = st.Get(2);
            auto kind = stim.isNull() ? m_kinds.end() : m_kinds.find(stim.toInt64());
            if (kind == m_kinds.end()) continue;
            // The pointer into m_kinds stays valid because the map is not changed after ReadKinds.
            out[st.Get(0).toInt64()].push_back({st.Get(1).toInt64(), stim.toInt64(), st.Get(3), st.Get(4), &kind->second});
        }
        for (auto &[owner, rows] : out)
            std::sort(rows.begin(), rows.end(), [](const Allowance &a, const Allowance &b) { return a.key < b.key; });
        return out;
    }

    // The rows in EMPS_ID order, as the list orders them before its own sort; sorted here
    // rather than by the server, which would sort the whole wide rows.
    void ReadAssignments()
    {
        // Besides the organisation and form range, the date is bound as EMPS_DATA for the
        // current-on-date condition.
        Statement st(m_tr, TarifAssignmentsSelectSql());
        st.Set(QStringLiteral("RATL_ID1"), m_ratl1).Set(QStringLiteral("RATL_ID2"), m_ratl2)
            .Set(QStringLiteral("EMPS_DATA"), m_p.date);
        Open(st);
        // Positions are resolved by name, so a select missing any required column fails here
        // before any row is read.
        const AssignmentColumns c(st);
        while (st.Fetch()) {
            AssignmentRow a;
            a.empsId = st.Get(c.empsId).toInt64();
            a.empId = st.Get(c.empId).toInt64();
            a.profId = st.Get(c.profId).toInt64();
            a.rate = st.Get(c.rate).toMoney();
            a.share = st.Get(c.share).toDouble();
            a.ordinarySeniority = FlagSet(st.Get(c.stage));
            a.specialSeniority = FlagSet(st.Get(c.specStage));
            a.ruralWork = FlagSet(st.Get(c.country));
            const QDate ordinaryStart = st.Get(c.dstage).toDate(), specialStart = st.Get(c.dspecstag).toDate();

            Row r;
            // The ordinary seniority text is computed first and replaced, with its percent and
            // sum, by the special one whenever SpecialSeniorityPaid chooses the special sum.
            r.srage = m_calc.SeniorityText(ordinaryStart, a.empId, 1, m_p.date);
            const PayBreakdown pay = m_calc.ComputeAssignmentPay(a, ordinaryStart, m_p.date, specialStart, true);
            r.percentStage = pay.OrdinarySeniorityPercent.ToDouble();
            r.sumStage = pay.OrdinarySenioritySum;
            if (SpecialSeniorityPaid(pay.OrdinarySenioritySum, pay.SpecialSenioritySum)) {
                r.percentStage = pay.SpecialSeniorityPercent.ToDouble();
                r.sumStage = pay.SpecialSenioritySum;
                r.srage = m_calc.SeniorityText(specialStart, a.empId, 2, m_p.date);
            }
            // The prefix is added only when there is text, so a row without seniority keeps an
            // empty SRAGE_TEXT.
            if (!r.srage.isEmpty()) r.srage = QStringLiteral("Выслуга лет ") + r.srage;
            // For rural work the salary is shown with its increase. For example, 10000 plus 2500
            // gives 12500; otherwise zero money is stored.
            r.rateCountry = a.ruralWork ? a.rate + pay.RuralIncrease : Money();

            QString category;
            if (!st.Get(c.quacId).isNull()) {
                auto cat = m_categories.find(st.Get(c.quacId).toInt64());
                if (cat != m_categories.end()) category = cat->second;
            }
            const QDate awarded = st.Get(c.dquac).toDate();
            if (awarded.isValid()) category += QLatin1Char(' ') + TarifDateText(awarded);
            // The parts are the category name, the award date and EMPS_TCAT, joined by spaces. A
            // missing category or date leaves the text starting with a space.
            r.tcat = category + QLatin1Char(' ') + st.Get(c.tcat).toString();

            r.empsId = a.empsId;
            r.empTab = KeyOrNull(st.Get(c.empTab));
            r.fname = st.Get(c.fname).toString();
            r.nname = st.Get(c.nname).toString();
            r.sname = st.Get(c.sname).toString();
            r.dstage = st.Get(c.dstage);
            r.dspecstag = st.Get(c.dspecstag);
            r.depId = st.Get(c.depId).toInt64();
            r.depDef = st.Get(c.depDef).toString();
            r.quacId = KeyOrNull(st.Get(c.quacId));
            r.profCod = KeyOrNull(st.Get(c.profCod));
            r.profDef = ProfessionName(st.Get(c.sex), st.Get(c.profDefFull).toString(), st.Get(c.profDefM).toString(),
                                       st.Get(c.profDefW).toString());
            r.pkgId = KeyOrNull(st.Get(c.pkgId));
            r.pkgKod = KeyOrNull(st.Get(c.pkgKod));
            r.pkgDef = st.Get(c.pkgDef).toString();
            r.qualId = KeyOrNull(st.Get(c.qualId));
            r.qualDef = st.Get(c.qualDef).toString();
            r.etks = KeyOrNull(st.Get(c.etks));
            r.rate = a.rate;
            r.share = a.share;
            r.percded = st.Get(c.percded);
            r.basic = KeyOrNull(st.Get(c.basic));
            r.itog1 = pay.RatePay;
            r.itog3 = pay.CompensationSum;
            r.itog4 = pay.StimulationSum;
            r.itog8 = pay.TotalPay;
            r.text = st.Get(c.text).toString();
            // A positive minimum-wage top-up puts its note in front of the stored text.
            if (pay.MinimumWageTopUp > Money())
                r.text = MinimumWageNote(pay.MinimumWageTopUp) + r.text;

            r.profId = a.profId;
            m_rows.push_back(std::move(r));
        }
        m_order.resize(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) m_order[i] = int(i);
        // Only the index vector is sorted by EMPS_ID, because SQL without ORDER BY returns no set
        // order; m_rows keeps fetch order.
        std::sort(m_order.begin(), m_order.end(),
                  [&](int a, int b) { return m_rows[size_t(a)].empsId.toInt64() < m_rows[size_t(b)].empsId.toInt64(); });
        // the shares held add up in the order of the rows (a sum of fractions depends on it)
        for (int i : m_order) m_held.Add(m_rows[size_t(i)].depId, m_rows[size_t(i)].profId, m_rows[size_t(i)].share);
    }

    // The profession's name for the employee's sex; the common name when that one is empty.
    static QString ProfessionName(const Value &sex, const QString &full, const QString &male, const QString &female)
    {
        // Sex 0 takes the male name and 1 the female one, each only when that name is not empty.
        if (!sex.isNull() && sex.toInt64() == 0 && !male.isEmpty()) return male;
        if (!sex.isNull() && sex.toInt64() == 1 && !female.isEmpty()) return female;
        return full;
    }

    // Column positions of TarifAssignmentsSql, resolved once per statement.
    struct AssignmentColumns {
        // Each position is looked up by column name through RequireColumn, which also requires the
        // column to be present.
        explicit AssignmentColumns(const Statement &st)
            : empsId(RequireColumn(st, "EMPS_ID")), empId(RequireColumn(st, "EMP_ID")), empTab(RequireColumn(st, "EMP_TAB")),
              fname(RequireColumn(st, "EMP_FNAME")), nname(RequireColumn(st, "EMP_NNAME")), sname(RequireColumn(st, "EMP_SNAME")),
              sex(RequireColumn(st, "EMP_SEX")), dstage(RequireColumn(st, "EMP_DSTAGE")), dspecstag(RequireColumn(st, "EMP_DSPECSTAG")),
              depId(RequireColumn(st, "DEP_ID")), depDef(RequireColumn(st, "DEP_DEF")), tcat(RequireColumn(st, "EMPS_TCAT")),
              quacId(RequireColumn(st, "QUAC_ID")), profId(RequireColumn(st, "PROF_ID")), profCod(RequireColumn(st, "PROF_COD")),
              profDefFull(RequireColumn(st, "PROF_DEF_FULL")), profDefM(RequireColumn(st, "PROF_DEF_M")),
              profDefW(RequireColumn(st, "PROF_DEF_W")), pkgId(RequireColumn(st, "PKG_ID")), pkgKod(RequireColumn(st, "PKG_KOD")),
              pkgDef(RequireColumn(st, "PKG_DEF_SHORT")), qualId(RequireColumn(st, "QUAL_ID")), qualDef(RequireColumn(st, "QUAL_DEF")),
              etks(RequireColumn(st, "EMPS_ETKS")), rate(RequireColumn(st, "EMPS_RATE")), share(RequireColumn(st, "EMPS_QUANTRATE")),
              percded(RequireColumn(st, "EMPS_PERCDED")), stage(RequireColumn(st, "EMPS_STAGE")), specStage(RequireColumn(st, "EMPS_SPECSTAG")),
              country(RequireColumn(st, "EMPS_GRADE_COUNTRY")), basic(RequireColumn(st, "EMPS_BASIC")), text(RequireColumn(st, "EMPS_TEXT")),
              dquac(RequireColumn(st, "EMPS_DQUAC"))
        {
        }
        int empsId, empId, empTab, fname, nname, sname, sex, dstage, dspecstag, depId, depDef, tcat, quacId, profId,
            profCod, profDefFull, profDefM, profDefW, pkgId, pkgKod, pkgDef, qualId, qualDef, etks, rate, share,
            percded, stage, specStage, country, basic, text, dquac;
    };

    void ReadVacancies()
    {
        // Each staffing position of the organisation within the form range, in STF_ID order.
        Statement st(m_tr, QStringLiteral(
            "SELECT F.STF_ID, F.DEP_ID, F.PROF_ID, P.PROF_COD, P.PROF_DEF_FULL, K.PKG_ID, K.PKG_KOD, K.PKG_DEF_SHORT, "
            "K.RATL_ID, V.RATL_DEF, F.STF_VACANCY, F.STF_RATE_BEGIN, F.STF_RATE_END, F.STF_RATE_AVERAGE, "
            "F.STF_PERCENT_BAD, F.STF_PERCENT_STAG, F.STF_COUNTRY "
            "FROM STAFF F JOIN PROFESSION P ON P.PROF_ID = F.PROF_ID JOIN PKG K ON K.PKG_ID = P.PKG_ID "
            "JOIN VIRMENALIST V ON V.RATL_ID = K.RATL_ID "
            "WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND K.RATL_ID BETWEEN :RATL_ID1 AND :RATL_ID2 "
            "ORDER BY F.STF_ID"));
        st.Set(QStringLiteral("RATL_ID1"), m_ratl1).Set(QStringLiteral("RATL_ID2"), m_ratl2);
        Open(st);
        const int cStf = RequireColumn(st, "STF_ID"), cDep = RequireColumn(st, "DEP_ID"), cProf = RequireColumn(st, "PROF_ID"),
                  cCod = RequireColumn(st, "PROF_COD"), cDef = RequireColumn(st, "PROF_DEF_FULL"), cPkg = RequireColumn(st, "PKG_ID"),
                  cPkgKod = RequireColumn(st, "PKG_KOD"), cPkgDef = RequireColumn(st, "PKG_DEF_SHORT"), cUnits = RequireColumn(st, "STF_VACANCY"),
                  cRate = RequireColumn(st, "STF_RATE_AVERAGE"), cStag = RequireColumn(st, "STF_PERCENT_STAG"),
                  cCountry = RequireColumn(st, "STF_COUNTRY");
        while (st.Fetch()) {
            const int64_t depId = st.Get(cDep).toInt64(), profId = st.Get(cProf).toInt64();
            // VacantShare weighs the position's units against the shares held by assignments on
            // the same department and profession. A position with nothing free gives no value and
            // is left out.
            const std::optional<double> vacant = VacantShare(st.Get(cUnits).toDouble(), m_held.Of(depId, profId));
            if (!vacant) continue;
            PositionRow p;
            p.stfId = st.Get(cStf).toInt64();
            p.averageRate = st.Get(cRate).toMoney();
            p.seniorityPercent = st.Get(cStag).toDouble();
            p.ruralWork = FlagSet(st.Get(cCountry));
            const PayBreakdown pay = m_calc.ComputePositionPay(p, true, *vacant);

            Row r;
            r.empTab = VacancyTab;
            // A vacancy has no employee or assignment key; its first-name column carries the
            // vacancy text instead.
            r.fname = QString::fromUtf8(TarifText::Vacancy);
            r.depId = depId;
            const Value cod = st.Get(cCod);
            r.profCod = cod.isNull() ? Value() : Value(cod.toInt64() + VacancyCodeShift);
            r.profDef = st.Get(cDef).toString();
            r.pkgId = KeyOrNull(st.Get(cPkg));
            r.pkgKod = KeyOrNull(st.Get(cPkgKod));
            r.pkgDef = st.Get(cPkgDef).toString();
            r.rate = p.averageRate;
            r.rateCountry = p.ruralWork ? p.averageRate + pay.RuralIncrease : Money();
            r.share = *vacant;
            r.itog1 = pay.RatePay;
            r.itog3 = pay.CompensationSum;
            r.itog4 = pay.StimulationSum;
            r.itog8 = pay.TotalPay;
            r.percentStage = p.seniorityPercent;
            r.sumStage = pay.OrdinarySenioritySum;
            // Vacancies take their seniority percent from the position, and the text shows only
            // when that percent is non-zero.
            if (p.seniorityPercent != 0) r.srage = QString::fromUtf8(TarifText::Seniority);
            r.stfId = p.stfId;
            // Vacancies join the order after all sorted assignments, in STF_ID order.
            m_order.push_back(int(m_rows.size()));
            m_rows.push_back(std::move(r));
        }
    }

    // By department, group, profession code, personnel number and main job first; then every
    // further row of one person in one department and group is pulled up behind the first one.
    void SortAndRegroup()
    {
        // the rows stay where they are; their order is sorted (rows are large to move)
        std::stable_sort(m_order.begin(), m_order.end(), [&](int ia, int ib) {
            const Row &a = m_rows[size_t(ia)], &b = m_rows[size_t(ib)];
            if (a.depId != b.depId) return a.depId < b.depId;
            // Value::Compare decides each tie-break, including where NULL codes or numbers fall.
            for (auto [x, y] : {std::pair{&a.pkgKod, &b.pkgKod}, {&a.profCod, &b.profCod}, {&a.empTab, &b.empTab},
                                {&a.basic, &b.basic}}) {
                const int c = Value::Compare(*x, *y);
                if (c != 0) return c < 0;
            }
            return false;
        });
        // Stable grouping by (department, group, personnel number) in the order of first appearance.
        struct KeyHash {
            size_t operator()(const std::tuple<int64_t, int64_t, int64_t> &k) const
            {
                // Mixes the three keys with odd multipliers so that nearby department, group and
                // number triples spread over the buckets.
                return std::hash<int64_t>()(std::get<0>(k) * 1000003 ^ std::get<1>(k) * 7919 ^ std::get<2>(k));
            }
        };
        std::unordered_map<std::tuple<int64_t, int64_t, int64_t>, std::vector<int>, KeyHash> members;
        std::vector<std::tuple<int64_t, int64_t, int64_t>> firstSeen;
        for (int i : m_order) {
            const Row &r = m_rows[size_t(i)];
            // Every vacancy has the same personnel number here, so all vacancies of a department
            // and group gather behind the first one of them.
            const auto key = std::make_tuple(r.depId, GroupTotals::KeyOf(r.pkgKod), GroupTotals::KeyOf(r.empTab));
            auto [it, fresh] = members.try_emplace(key);
            if (fresh) firstSeen.push_back(key);
            it->second.push_back(i);
        }
        std::vector<Row> regrouped;
        regrouped.reserve(m_rows.size());
        for (const auto &key : firstSeen)
            for (int i : members[key]) regrouped.push_back(std::move(m_rows[i]));
        m_rows = std::move(regrouped);
        for (Row &r : m_rows)
            if (!r.empTab.isNull() && r.empTab.toInt64() == VacancyTab) r.empTab = Value();
    }

    // Each row is added once to its department; a department's branch totals are its own plus
    // its children's, gathered from the bottom of the tree up (linear in rows and departments).
    void Walk()
    {
        // Rows by department, in list order. The select joins every row to a department of the
        // organisation, so each finds its node.
        for (int i = 0; i < int(m_rows.size()); ++i) {
            // Row indexes are pushed in list order, so each department's own rows print in that
            // order.
            auto d = m_depIndex.find(m_rows[i].depId);
            if (d != m_depIndex.end()) m_deps[d->second].rows.push_back(i);
        }
        // Every node below the organisation row, parents before children. The organisation row
        // itself takes part only when rows were entered on it directly, so that none is lost.
        for (int i = 0; i < int(m_deps.size()); ++i) {
            // Only roots (parent 0) start a walk. A root is walked itself only when rows sit on it
            // directly; otherwise its children start their own branches.
            if (m_deps[i].parent != 0) continue;
            if (!m_deps[i].rows.empty()) Visit(i);
            else
                for (int c : m_deps[i].children) Visit(c);
        }
        // The walk lists parents before children, so going backwards finishes every child's branch
        // before its parent adds it in.
        for (int k = int(m_walk.size()); k-- > 0;) {
            Department &d = m_deps[m_walk[k]];
            for (int i : d.rows) {
                const Row &r = m_rows[i];
                const Totals t = r.AsTotals();
                d.branch.Add(t);
                d.branchGroups.Add(r.pkgKod, r.pkgDef, t);
                AddAllowances(r, d.compensate, d.stimulate);
            }
            for (int c : d.children) {
                const Department &child = m_deps[c];
                d.branch.Add(child.branch);
                d.branchGroups.Merge(child.branchGroups);
                d.compensate.Merge(child.compensate);
                d.stimulate.Merge(child.stimulate);
            }
        }
    }

    // A pre-order walk: pos is the node's place in m_walk, and branchEnd is the place after its
    // last descendant.
    void Visit(int index)
    {
        Department &d = m_deps[index];
        if (d.visited) return;  // a cycle in the parent keys: each node once
        d.visited = true;
        d.pos = int(m_walk.size());
        m_walk.push_back(index);
        for (int c : d.children) Visit(c);
        m_deps[index].branchEnd = int(m_walk.size());
    }

    // The allowances of one list row, into sums of a department or of the organisation.
    void AddAllowances(const Row &r, AllowanceSums &compensate, AllowanceSums &stimulate)
    {
        const auto *own = AllowancesOf(r);
        if (own)
            for (const Allowance &a : *own)
                if (a.kind->flag == 1)
                    compensate.Find(a.stimId, a.kind->cod, a.kind->name).sum += Money::FromDouble(AllowanceAmount(a, r.itog1, r.share));
        if (!r.sumStage.IsZero())
            stimulate.Find(0, Value(), QString::fromUtf8(TarifText::Seniority)).sum += r.sumStage;
        if (own)
            for (const Allowance &a : *own)
                if (a.kind->flag == 2)
                    stimulate.Find(a.stimId, a.kind->cod, a.kind->name).sum += Money::FromDouble(AllowanceAmount(a, r.itog1, r.share));
    }

    const std::vector<Allowance> *AllowancesOf(const Row &r) const
    {
        // Vacancies, which have STF_ID, use the position allowances keyed by STF_ID; assignments
        // use their EMPS_ID.
        const auto &map = r.stfId.isNull() ? m_allowances : m_positionAllowances;
        const Value &key = r.stfId.isNull() ? r.empsId : r.stfId;
        if (key.isNull()) return nullptr;
        auto it = map.find(key.toInt64());
        return it == map.end() ? nullptr : &it->second;
    }

    // ---- the staging tables -----------------------------------------------------------------

    void Emit()
    {
        m_out.list = NewTable(TarifListRowColumns());
        std::vector<MemColumn> totalColumns = {Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200), Dbl("EMPS_QUANTRATE"),
                                               Mon("E_ITOG0"), Mon("E_ITOG1"), Mon4("E_ITOG3"), Mon4("E_ITOG4"), Mon4("E_ITOG8")};
        m_out.groupTotals = NewTable(totalColumns);
        // The department-and-group totals have the group columns with DEP_ID in front.
        totalColumns.insert(totalColumns.begin(), Int("DEP_ID"));
        m_out.depGroupTotals = NewTable(totalColumns);
        m_out.depTotals = NewTable({Int("DEP_ID"), Txt("DEP_DEF", 250), Txt("DEP_ID_STR", 0), Int("DEP_CHILD"),
                                    Dbl("EMPS_QUANTRATE"), Mon("E_ITOG1"), Mon4("E_ITOG3"), Mon4("E_ITOG4"), Mon4("E_ITOG8")});
        m_out.depCatTotals = NewTable({Int("DEP_ID"), Txt("DEP_ID_STR", 0), Txt("DEP_DEF", 250), Int("DEP_CHILD"),
                                       Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200), Dbl("EMPS_QUANTRATE"), Mon("E_ITOG1"),
                                       Mon4("E_ITOG3"), Mon4("E_ITOG4"), Mon4("E_ITOG8")});
        m_out.total = NewTable({Dbl("EMPS_QUANTRATE"), Mon("E_ITOG0"), Mon("E_ITOG1"), Mon4("E_ITOG3"), Mon4("E_ITOG4"),
                                Mon4("E_ITOG8")});
        m_out.compensate = NewTable(TarifAllowanceColumns(QStringLiteral("EMPS_ID")));
        m_out.stimulate = NewTable(TarifAllowanceColumns(QStringLiteral("EMPS_ID")));
        m_out.compensateV = NewTable(TarifAllowanceColumns(QStringLiteral("STF_ID")));
        m_out.stimulateV = NewTable(TarifAllowanceColumns(QStringLiteral("STF_ID")));
        const std::vector<MemColumn> sumColumns = {Int("STIM_ID"), Mon4("STIM_SUM"), Int("STIM_COD"), Txt("STIM_NAME", 100),
                                                   Int("DEP_ID")};
        m_out.compensateDep = NewTable(sumColumns);
        m_out.stimulateDep = NewTable(sumColumns);
        // The organisation sums have the same columns as the department sums without the trailing
        // DEP_ID.
        m_out.compensateItog = NewTable({sumColumns.begin(), sumColumns.end() - 1});
        m_out.stimulateItog = NewTable({sumColumns.begin(), sumColumns.end() - 1});

        // Organisation totals, per group and per department and group, in list order.
        GroupTotals groups;
        std::map<std::pair<int64_t, int64_t>, GroupTotals::Entry> depGroups;
        AllowanceSums compensate, stimulate;
        // Creating it first guarantees the seniority row is present and comes first among the
        // stimulating sums until they are sorted.
        stimulate.Find(0, Value(), QString::fromUtf8(TarifText::Seniority));  // always there, even empty
        bool seniority = false;
        for (const Row &r : m_rows) {
            const Totals t = r.AsTotals();
            groups.Add(r.pkgKod, r.pkgDef, t);
            // Keyed by department id and group key, so these totals come out in that order rather
            // than tree order.
            auto [it, fresh] = depGroups.try_emplace({r.depId, GroupTotals::KeyOf(r.pkgKod)});
            if (fresh) it->second = GroupTotals::Entry{r.pkgKod, r.pkgDef, Totals()};
            it->second.totals.Add(t);
            AddAllowances(r, compensate, stimulate);
            seniority = seniority || !r.sumStage.IsZero();
        }
        Totals all;
        for (const auto &[k, e] : groups.byKod) {
            // all is the sum of the group totals, so the organisation total matches the group
            // rows.
            m_out.groupTotals->AppendValues(TotalValues({e.pkgKod, e.pkgDef}, e.totals, true));
            all.Add(e.totals);
        }
        for (const auto &[k, e] : depGroups)
            m_out.depGroupTotals->AppendValues(TotalValues({k.first, e.pkgKod, e.pkgDef}, e.totals, true));
        m_out.total->AppendValues(TotalValues({}, all, true));
        EmitSums(compensate, *m_out.compensateItog, nullptr);
        EmitSums(stimulate, *m_out.stimulateItog, nullptr);
        if (!seniority) {
            // the seniority row stays without a sum when no row has a supplement
            m_out.stimulateItog->First();
            while (!m_out.stimulateItog->Eof() && m_out.stimulateItog->Field(0).toInt64() != 0) m_out.stimulateItog->Next();
            if (!m_out.stimulateItog->Eof()) m_out.stimulateItog->SetField(1, Value());
        }

        // The list in print order: per department of the walk, its header before the first row
        // of its branch, its own rows, its sub-departments, then its subtotal and group rows.
        for (int k = 0; k < int(m_walk.size()); ++k) {
            const Department &d = m_deps[m_walk[k]];
            QString branch;
            // The ids of the department and every node below it in walk order, each followed by a
            // comma. For example, a node 5 with children 7 and 9 gives "5,7,9,".
            for (int j = k; j < d.branchEnd; ++j) branch += QString::number(m_deps[m_walk[j]].id) + QLatin1Char(',');
            const int child = d.children.empty() ? 0 : 1;
            m_out.depTotals->AppendValues(TotalValues({d.id, d.text, branch, child}, d.branch, false));
            for (const auto &[kod, e] : d.branchGroups.byKod)
                m_out.depCatTotals->AppendValues(
                    TotalValues({d.id, branch, e.pkgDef, child, e.pkgKod, e.pkgDef}, e.totals, false));
            EmitSums(d.compensate, *m_out.compensateDep, &d);
            EmitSums(d.stimulate, *m_out.stimulateDep, &d);
        }
        // Sorted after all appends, so the tables end ordered by department and code, not in
        // first-seen order.
        m_out.compensateDep->Sort({{"DEP_ID"}, {"STIM_COD"}});
        m_out.stimulateDep->Sort({{"DEP_ID"}, {"STIM_COD"}});
        m_out.compensateItog->Sort({{"STIM_COD"}});
        m_out.stimulateItog->Sort({{"STIM_COD"}});

        // EmitBranch recurses through the sub-departments and returns the position after the
        // branch, so each top-level branch is emitted once.
        for (int k = 0; k < int(m_walk.size());) k = EmitBranch(k);
        m_out.list->First();
    }

    // Emits the department at walk position k with its branch; returns the position after it.
    int EmitBranch(int k)
    {
        // Marker values follow TarifListRowKind: DEP_ID 0 marks a non-data row, DEP_SHAPKA 1 a
        // header, and DEP_ID_ITOG set a department subtotal; group subtotals have neither.
        const Department &d = m_deps[m_walk[k]];
        // A branch without rows anywhere gets no header or subtotal, though its nodes are still
        // passed through.
        const bool hasRows = BranchHasRows(k);
        const int child = d.children.empty() ? 0 : 1;
        MemTable &list = *m_out.list;
        if (hasRows) {
            std::vector<Value> v(cListColumnCount);
            v[cDepId] = 0;
            v[cFname] = d.text;
            v[cDepChild] = child;
            v[cShapka] = 1;
            list.AppendValues(std::move(v));
        }
        for (int i : d.rows) list.AppendValues(RowValues(m_rows[i]));
        int next = k + 1;
        while (next < d.branchEnd) next = EmitBranch(next);
        if (hasRows) {
            std::vector<Value> v = SubtotalValues(d.branch, child);
            v[cFname] = QString::fromUtf8(TarifText::DepartmentTotal) + d.text;
            v[cDepIdItog] = d.id;
            list.AppendValues(std::move(v));
            for (const auto &[kod, e] : d.branchGroups.byKod) {
                std::vector<Value> g = SubtotalValues(e.totals, child);
                g[cFname] = e.pkgDef;
                list.AppendValues(std::move(g));
            }
        }
        return d.branchEnd;
    }

    // True when the node or any node below it in walk order has its own rows.
    bool BranchHasRows(int k) const
    {
        const Department &d = m_deps[m_walk[k]];
        for (int j = k; j < d.branchEnd; ++j)
            if (!m_deps[m_walk[j]].rows.empty()) return true;
        return false;
    }

    static std::vector<Value> SubtotalValues(const Totals &t, int child)
    {
        std::vector<Value> v(cListColumnCount);
        v[cDepId] = 0;
        v[cShare] = t.share;
        v[cItog0] = Money();
        v[cItog1] = t.itog1;
        v[cItog3] = t.itog3;
        v[cItog4] = t.itog4;
        v[cItog8] = t.itog8;
        v[cDepChild] = child;
        v[cShapka] = 0;
        return v;
    }

    // Leading columns, then the share, (E_ITOG0,) E_ITOG1, E_ITOG3, E_ITOG4, E_ITOG8.
    static std::vector<Value> TotalValues(std::vector<Value> lead, const Totals &t, bool withItog0)
    {
        lead.push_back(t.share);
        if (withItog0) lead.push_back(Money());
        lead.push_back(t.itog1);
        lead.push_back(t.itog3);
        lead.push_back(t.itog4);
        lead.push_back(t.itog8);
        return lead;
    }

    // Values follow the sum columns: STIM_ID, STIM_SUM, STIM_COD, STIM_NAME and, for department
    // tables, DEP_ID.
    void EmitSums(const AllowanceSums &sums, MemTable &out, const Department *dep)
    {
        for (const auto &e : sums.entries) {
            std::vector<Value> v = {e.stimId, e.sum, e.cod, e.name};
            if (dep) v.push_back(dep->id);
            out.AppendValues(std::move(v));
        }
    }

    // Apart from the row values this appends the row's allowance lines to the per-row allowance
    // tables. It must therefore be called exactly once per row, or those tables gain duplicates.
    std::vector<Value> RowValues(const Row &r)
    {
        std::vector<Value> v(cListColumnCount);
        v[cEmpsId] = r.empsId;
        v[cEmpTab] = r.empTab;
        v[cFname] = r.fname;
        v[cNname] = r.nname;
        v[cSname] = r.sname;
        v[cDepId] = r.depId;
        v[cDepDef] = r.depDef;
        v[cTcat] = r.tcat;
        v[cProfCod] = r.profCod;
        v[cProfDef] = r.profDef;
        v[cEtks] = r.etks;
        v[cQualDef] = r.qualDef;
        v[cQuacId] = r.quacId;
        v[cQualId] = r.qualId;
        v[cPkgId] = r.pkgId;
        v[cPkgKod] = r.pkgKod;
        v[cPkgDef] = r.pkgDef;
        v[cRate] = r.rate;
        v[cRateCountry] = r.rateCountry;
        v[cShare] = r.share;
        v[cBasic] = r.basic;
        v[cPercded] = r.percded;
        v[cEPercded] = Money();
        v[cItog0] = Money();
        v[cItog1] = r.itog1;
        v[cItog3] = r.itog3;
        v[cItog4] = r.itog4;
        v[cPercentStage] = r.percentStage;
        v[cSumStage] = r.sumStage;
        v[cItog8] = r.itog8;
        v[cText] = r.text;
        v[cSrage] = r.srage;
        v[cStfId] = r.stfId;
        v[cDstage] = r.dstage;
        v[cDspecstag] = r.dspecstag;
        // this row's allowances, with their amounts on it
        if (const auto *own = AllowancesOf(r)) {
            const bool vacancy = !r.stfId.isNull();
            for (const Allowance &a : *own) {
                if (a.kind->flag != 1 && a.kind->flag != 2) continue;
                // Compensating and stimulating kinds go to separate tables, and vacancies to their
                // own pair keyed by STF_ID.
                MemTable &t = a.kind->flag == 1 ? *(vacancy ? m_out.compensateV : m_out.compensate)
                                                : *(vacancy ? m_out.stimulateV : m_out.stimulate);
                // Columns as in TarifAllowanceColumns: owner key, kind, percent and sum as stored,
                // code, name, prorate flag, then the amount on this row.
                t.AppendValues({vacancy ? r.stfId : r.empsId, a.stimId, a.percent, a.sum, a.kind->cod, a.kind->name,
                                Value(int(a.kind->prorate)), AllowanceAmount(a, r.itog1, r.share)});
            }
        }
        return v;
    }

    Transaction &m_tr;
    const TarifListParams &m_p;
    // Defaults for the combined form; the constructor overwrites them from the form number.
    int m_ratl1 = 1, m_ratl2 = 4;
    int64_t m_statements = 0;
    TariffCalculator m_calc;
    std::unordered_map<int64_t, Kind> m_kinds;
    std::unordered_map<int64_t, QString> m_categories;
    std::unordered_map<int64_t, std::vector<Allowance>> m_allowances, m_positionAllowances;
    // Shares held per department and profession, filled by assignments and read by vacancies.
    SharesHeld m_held;
    std::vector<Row> m_rows;
    // Assignments are sorted by EMPS_ID, then vacancies are appended in STF_ID order.
    std::vector<int> m_order;  // the rows in list order, until they are regrouped into it
    std::vector<Department> m_deps;
    std::unordered_map<int64_t, int> m_depIndex;
    // Parents come before their children; each department's branch is a contiguous range of it.
    std::vector<int> m_walk;  // department indexes in tree order
    TarifListData m_out;
};

} // namespace

QString TarifAssignmentColumns()
{
    // Must include every column name that AssignmentColumns requires; DEP_DEF here is the
    // department's full name.
    return QStringLiteral("S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_SEX, E.EMP_DSTAGE, "
           "E.EMP_DSPECSTAG, S.DEP_ID, D.DEP_DEF_FULL AS DEP_DEF, S.EMPS_TCAT, S.QUAC_ID, S.PROF_ID, P.PROF_COD, "
           "P.PROF_DEF_FULL, P.PROF_DEF_M, P.PROF_DEF_W, K.PKG_ID, K.PKG_KOD, K.PKG_DEF_SHORT, K.RATL_ID, S.QUAL_ID, "
           "Q.QUAL_DEF, S.EMPS_ETKS, S.EMPS_RATE, S.EMPS_QUANTRATE, S.EMPS_PERCDED, S.EMPS_STAGE, S.EMPS_SPECSTAG, "
           "S.EMPS_GRADE_COUNTRY, S.EMPS_BASIC, S.EMPS_TEXT, S.EMPS_DQUAC");
}

namespace {
// TarifAssignmentsSql without its order.
QString TarifAssignmentsSelect(const QString &columns)
{
    // An empty column list falls back to the full one. The select binds DEP_ID_INTERNAL, RATL_ID1
    // and RATL_ID2, plus whatever CurrentOnDateSql adds for alias S.
    return QStringLiteral("SELECT ") + (columns.isEmpty() ? TarifAssignmentColumns() : columns) + QStringLiteral(" "
           "FROM EMPSTAF S "
           "JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
           "JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
           "JOIN PKG K ON K.PKG_ID = P.PKG_ID "
           "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
           "LEFT JOIN QUALIFICLEVEL Q ON Q.QUAL_ID = S.QUAL_ID "
           "WHERE D.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND K.RATL_ID BETWEEN :RATL_ID1 AND :RATL_ID2 AND ")
           + CurrentOnDateSql(QStringLiteral("S"));
}

QString TarifAssignmentsSelectSql()
{
    // No ORDER BY: ReadAssignments orders the rows itself by EMPS_ID.
    return TarifAssignmentsSelect(TarifAssignmentColumns());
}
} // namespace

QString TarifAssignmentsSql(const QString &columns)
{
    // The public form of the select, ordered by EMPS_ID on the server.
    return TarifAssignmentsSelect(columns) + QStringLiteral(" ORDER BY S.EMPS_ID");
}

std::pair<int, int> TarifFormBounds(int formNumber)
{
    // Form 0 covers forms 1 to 4, a form from 1 to 4 covers only itself (3 gives {3, 3}), and any
    // other number throws std::invalid_argument.
    if (formNumber == 0) return {1, 4};
    if (formNumber >= 1 && formNumber <= 4) return {formNumber, formNumber};
    throw std::invalid_argument(
        QStringLiteral("Неверный номер формы %1: нужна форма от 1 до 4 или 0 (сводная)").arg(formNumber).toStdString());
}

TarifListData BuildTarifList(Transaction &tr, const TarifListParams &params)
{
    return TarifListRun(tr, params).Build();
}

TarifRowKind TarifListRowKind(const RowView &row)
{
    // A non-zero DEP_ID marks a data row, and STF_ID tells a vacancy from an assignment. Otherwise
    // DEP_SHAPKA 1 is a header, and DEP_ID_ITOG decides between department and group subtotal.
    const Value dep = row[cDepId];
    if (!dep.isNull() && dep.toInt64() != 0)
        return row[cStfId].isNull() ? TarifRowKind::Assignment : TarifRowKind::Vacancy;
    if (row[cShapka].toInt64() == 1) return TarifRowKind::DepartmentHeader;
    return row[cDepIdItog].isNull() ? TarifRowKind::GroupSubtotal : TarifRowKind::DepartmentSubtotal;
}

// The allowance sums and the pay keep four places as computed (a vacancy's pay is not rounded to
// kopecks, a prorated sum may have fractions of a kopeck), so that every total is the sum of the
// pay as computed; they print with two.
std::vector<MemColumn> TarifListRowColumns()
{
    return {Int("EMPS_ID"), Int("EMP_ID"), Int("EMP_TAB"), Txt("EMP_FNAME", 250), Txt("EMP_NNAME", 50),
            Txt("EMP_SNAME", 50), Int("DEP_ID"), Txt("DEP_DEF", 150), Txt("EMPS_TCAT", 500), Big("PROF_COD"),
            Txt("PROF_DEF_FULL", 250), Int("EMPS_ETKS"), Txt("QUAL_DEF", 100), Int("QUAC_ID"), Int("QUAL_ID"),
            Int("PKG_ID"), Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200), Mon("EMPS_RATE"), Mon("EMPS_RATE_COUNTRY"),
            Dbl("EMPS_QUANTRATE"), Int("EMPS_BASIC"), Dbl("EMPS_PERCDED"), Mon("E_EMPS_PERCDED"), Mon("E_ITOG0"),
            Mon("E_ITOG1"), Mon4("E_ITOG3"), Mon4("E_ITOG4"), Dbl("E_PERCENT_STAGE"), Mon("E_SUM_STAGE"), Mon4("E_ITOG8"),
            Txt("EMPS_TEXT", 500), Txt("SRAGE_TEXT", 100), Int("STF_ID"), Int("DEP_CHILD"), Int("DEP_SHAPKA"),
            Int("DEP_ID_ITOG"), Dat("EMP_DSTAGE"), Dat("EMP_DSPECSTAG")};
}

// The signatures ordered by COM_KOD, then COM_ID. It counts no statements, so callers account for
// its one select.
std::shared_ptr<MemTable> ReadTarifCommission(Transaction &tr, int organisationKey)
{
    auto commission = NewTable({Int("COM_ID"), Int("COM_KOD"), Txt("COM_POST", 100), Txt("COM_FIO", 100)});
    Statement st(tr, QStringLiteral("SELECT COM_ID, COM_KOD, COM_POST, COM_FIO FROM COMISSION "
                                    "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY COM_KOD, COM_ID"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    st.Open();
    while (st.Fetch()) commission->AppendValues({st.Get(0), st.Get(1), st.Get(2), st.Get(3)});
    return commission;
}

std::vector<MemColumn> TarifCorporateColumns()
{
    // The heading builders shown fill only DATE_BEGIN, DEP_DEF, RATL_DEF and RATL_ID, so the other
    // columns stay unset.
    return {Dat("DATE_BEGIN"), Dat("DATE_END"), Txt("DEP_DEF", 500), Int("CUR_YEAR"), Txt("RATL_DEF", 500), Int("RATL_ID")};
}

std::vector<MemColumn> TarifAllowanceColumns(const QString &ownerKey)
{
    // The owner key column is named by the caller: EMPS_ID for assignment tables and STF_ID for
    // vacancy tables.
    return {MemColumn{ownerKey, ColumnType::Integer, 0}, Int("STIM_ID"), Dbl("STIM_PERCENT"), Mon("STIM_SUM"),
            Int("STIM_COD"), Txt("STIM_NAME", 100), Int("STIM_PRORATE"), Dbl("STIM_AMOUNT")};
}
