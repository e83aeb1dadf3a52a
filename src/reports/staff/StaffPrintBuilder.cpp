/*
 * StaffPrintRun turns one organisation's schedule into the print's staging tables. It reads, in
 * this order, the settings row (which also checks the key), the commission, the department tree,
 * the positions and, for the full variant only, their allowances, and then builds the rows.
 * Positions are read once into m_positions, sorted as the grid asks and indexed per department in
 * m_byDepartment. Rows walks the tree, sums each branch's rates by qualification group from the
 * bottom up, and emits header, position and total lines into staffRep and itog. Every statement
 * goes through Open, which binds the organisation key and counts it, and Build moves its result
 * out, so a run is used once.
 */
#include "reports/staff/StaffPrintBuilder.h"
#include "db/Database.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/staff/StaffTree.h"
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

// Column factories for the staging tables; only the text columns carry a size.
MemColumn Int(const char *name) { return {QString::fromLatin1(name), ColumnType::Integer, 0}; }
MemColumn Key(const char *name) { return {QString::fromLatin1(name), ColumnType::Key, 0}; }
MemColumn Txt(const char *name, int size) { return {QString::fromLatin1(name), ColumnType::Text, size}; }
MemColumn Mon(const char *name) { return {QString::fromLatin1(name), ColumnType::Money2, 0}; }
MemColumn Dbl(const char *name) { return {QString::fromLatin1(name), ColumnType::Double, 0}; }

std::shared_ptr<MemTable> NewTable(std::vector<MemColumn> columns)
{
    auto t = std::make_shared<MemTable>(std::move(columns));
    t->Open();
    return t;
}

// Sums of rates are kept free of the binary noise of adding fractions (0.1 + 0.2).
double Rates(double v) { return std::round(v * 1e6) / 1e6; }

const char *const LevelFields[] = {"STF_RATE_BEGIN", "STF_RATE_BEGIN2", "STF_RATE_BEGIN3", "STF_RATE_BEGIN4", "STF_RATE_END"};

// Columns of the organisation's positions as read (the positions grid's fields, with the
// profession and its group looked up).
enum PositionColumn {
    // The enumerators follow the SELECT list of ReadPositions one for one (18 columns), so a
    // column added to the query must be added here at the same place.
    pStfId, pDepId, pProfId, pProfCod, pProfName, pVacancy, pLevel1, pLevel2, pLevel3, pLevel4, pLevel5, pAverage,
    pPercentBad, pPercentStag, pCountry, pHasGroup, pPkgKod, pPkgDef
};

// One qualification group's rates; keyed by (PKG_KOD, PKG_DEF_SHORT) as the grouping of the query.
struct GroupKey {
    bool nullKod = true;
    int64_t kod = 0;
    QString def;
    bool operator<(const GroupKey &o) const
    {
        // Example order: a NULL code comes first, then (1, "B"), then (2, "A"), then (2, "B"), so
        // group lines print by ascending code and then by name.
        if (nullKod != o.nullKod) return nullKod;  // NULL first, as the server orders it
        if (kod != o.kod) return kod < o.kod;
        return def < o.def;
    }
    // The NULL code is kept as a NULL Value, so the staging tables show an empty code and not 0.
    Value KodValue() const { return nullKod ? Value() : Value(kod); }
};
using GroupRates = std::map<GroupKey, double>;

// One use per print: the members are filled step by step by Build, and the result is moved out at
// the end.
class StaffPrintRun {
public:
    // Only references are kept, so tr and p must outlive the run; BuildStaffPrint constructs and
    // builds in one expression.
    StaffPrintRun(Transaction &tr, const StaffPrintParams &p) : m_tr(tr), m_p(p) {}

    StaffPrintData Build()
    {
        m_out.variant = m_p.variant;
        // The settings come first, so a wrong organisation key throws before any other statement
        // runs.
        ReadCorporate();
        ReadCommission();
        m_tree.Read(m_tr, m_p.organisationKey);
        // The tree read is counted here as one statement, because it does not go through Open.
        ++m_statements;
        // The positions must be read before Rows, which relies on m_positions, m_byDepartment and
        // the tree.
        ReadPositions();
        if (m_p.variant == StaffVariant::Full) ReadAllowances();
        else m_out.staffStimulate = NewTable(AllowanceColumns());
        Rows();
        m_out.statementCount = m_statements;
        return std::move(m_out);
    }

private:
    // Every statement of the run filters on :DEP_ID_INTERNAL, so binding it and counting it happen
    // in one place; the statement is returned so that Fetch can follow directly.
    Statement &Open(Statement &st)
    {
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey);
        st.Open();
        ++m_statements;
        return st;
    }

    void ReadCorporate()
    {
        m_out.corporate = NewTable({Int("CORP_ID"), Int("DEP_ID_INTERNAL"), Int("CORP_COUNTRYVACANCY"),
                                    Dbl("CORP_PERCENTCOUNTRY"), Txt("CORP_SHAPKASTAFF", 0)});
        // the organisation row is read with the settings, so a wrong key is told, not printed empty
        Statement st(m_tr, QStringLiteral(
            "SELECT C.CORP_ID, D.DEP_ID_INTERNAL, C.CORP_COUNTRYVACANCY, C.CORP_PERCENTCOUNTRY, C.CORP_SHAPKASTAFF "
            "FROM DEPARTMENT D LEFT JOIN CORPORATE C ON C.DEP_ID_INTERNAL = D.DEP_ID_INTERNAL "
            "WHERE D.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND D.DEP_PARENT = 0"));
        if (!Open(st).Fetch())
            throw std::invalid_argument(
                QStringLiteral("Организация с ключом %1 не найдена").arg(m_p.organisationKey).toStdString());
        // one row even without settings: the templates print their title from it
        m_out.corporate->AppendValues({st.Get(0), st.Get(1), st.Get(2), st.Get(3), st.Get(4)});
    }

    void ReadCommission()
    {
        m_out.commission = NewTable({Int("COM_ID"), Int("COM_KOD"), Txt("COM_POST", 100), Txt("COM_FIO", 100)});
        Statement st(m_tr, QStringLiteral("SELECT COM_ID, COM_KOD, COM_POST, COM_FIO FROM COMISSION "
                                          "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY COM_KOD, COM_ID"));
        // Members come ordered by COM_KOD, and by COM_ID where codes are equal; the sheets print
        // them in this order.
        Open(st);
        while (st.Fetch()) m_out.commission->AppendValues({st.Get(0), st.Get(1), st.Get(2), st.Get(3)});
    }

    // The organisation's positions in the order of the positions grid, then listed per department.
    void ReadPositions()
    {
        m_positions = NewTable({Int("STF_ID"), Int("DEP_ID"), Int("PROF_ID"), Int("PROF_COD"), Txt("PROF_NAME", 250),
                                Dbl("STF_VACANCY"), Mon("STF_RATE_BEGIN"), Mon("STF_RATE_BEGIN2"), Mon("STF_RATE_BEGIN3"),
                                Mon("STF_RATE_BEGIN4"), Mon("STF_RATE_END"), Mon("STF_RATE_AVERAGE"),
                                Dbl("STF_PERCENT_BAD"), Dbl("STF_PERCENT_STAG"), Int("STF_COUNTRY"), Int("HAS_GROUP"),
                                Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200)});
        Statement st(m_tr, QStringLiteral(
            "SELECT F.STF_ID, F.DEP_ID, F.PROF_ID, P.PROF_COD, P.PROF_DEF_FULL, F.STF_VACANCY, F.STF_RATE_BEGIN, "
            "F.STF_RATE_BEGIN2, F.STF_RATE_BEGIN3, F.STF_RATE_BEGIN4, F.STF_RATE_END, F.STF_RATE_AVERAGE, "
            "F.STF_PERCENT_BAD, F.STF_PERCENT_STAG, F.STF_COUNTRY, "
            "CASE WHEN K.PKG_ID IS NULL THEN 0 ELSE 1 END, K.PKG_KOD, K.PKG_DEF_SHORT "
            "FROM STAFF F LEFT JOIN PROFESSION P ON P.PROF_ID = F.PROF_ID LEFT JOIN PKG K ON K.PKG_ID = P.PKG_ID "
            "WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY F.STF_ID"));
        Open(st);
        // One buffer is reused for every row; its 18 slots match the 18 selected columns and the
        // PositionColumn indices.
        std::vector<Value> v(18);
        while (st.Fetch()) {
            for (int c = 0; c < 18; ++c) v[size_t(c)] = st.Get(c);
            m_positions->AppendValues(v);
        }
        // the grid's order: stable over the key, on the order of the keys, as the window sorts;
        // a column the print does not carry (the department) leaves every row of a department equal
        QString field = m_p.positionSort.trimmed().toUpper();
        // An empty sort field falls back to the profession code.
        if (field.isEmpty()) field = QStringLiteral("PROF_COD");
        // PROF_ID is not a printed column, so sorting on it means sorting by the profession's
        // name.
        if (field == QLatin1String("PROF_ID")) field = QStringLiteral("PROF_NAME");
        // A field that names no column of m_positions skips the sort, and the rows stay in STF_ID
        // order from the query.
        if (m_positions->ColumnIndex(field) >= 0) m_positions->Sort({{field, m_p.positionSortDescending}});
        // The index is built after sorting, so each department's row list already follows the
        // chosen grid order.
        for (int r = 0; r < m_positions->RecordCount(); ++r) {
            const Value dep = m_positions->ValueAt(r, pDepId);
            // Positions with a NULL DEP_ID go into no department's list and are never printed as
            // lines.
            if (!dep.isNull()) m_byDepartment[dep.toInt64()].push_back(r);
        }
    }

    // The same column list serves the read table and the empty table, so both variants expose
    // identical fields.
    static std::vector<MemColumn> AllowanceColumns()
    {
        return {Int("STFS_ID"), Int("STF_ID"), Int("STIM_ID"), Dbl("STIM_PERCENT"), Mon("STIM_SUM"), Int("Stim_Cod"),
                Txt("Stim_Name", 100), Int("Stim_Flag"), Int("STIM_ProRate")};
    }

    void ReadAllowances()
    {
        m_out.staffStimulate = NewTable(AllowanceColumns());
        Statement st(m_tr, QStringLiteral(
            "SELECT A.STFS_ID, A.STF_ID, A.STIM_ID, A.STIM_PERCENT, A.STIM_SUM, S.STIM_COD, S.STIM_NAME, S.STIM_FLAG, "
            "S.STIM_PRORATE FROM STAFFSTIMULATE A JOIN STAFF F ON F.STF_ID = A.STF_ID "
            "LEFT JOIN STIMULATE S ON S.STIM_ID = A.STIM_ID "
            "WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY S.STIM_COD, A.STFS_ID"));
        Open(st);
        std::vector<Value> v(9);
        while (st.Fetch()) {
            for (int c = 0; c < 9; ++c) v[size_t(c)] = st.Get(c);
            m_out.staffStimulate->AppendValues(v);
        }
    }

    // Rates of a position by group; a position whose profession has no group counts in none,
    // as the grouping joins the positions with their groups.
    void AddRates(int row, GroupRates &into) const
    {
        // HAS_GROUP is 1 only when the PKG join matched, so a grouped profession with a NULL code
        // still counts under the NULL key.
        if (m_positions->ValueAt(row, pHasGroup).toInt64() != 1) return;
        const Value kod = m_positions->ValueAt(row, pPkgKod);
        GroupKey k{kod.isNull(), kod.isNull() ? 0 : kod.toInt64(), m_positions->ValueAt(row, pPkgDef).toString()};
        into[k] += m_positions->ValueAt(row, pVacancy).toDouble();
    }

    void Rows()
    {
        MemTable &rep = *(m_out.staffRep = NewTable(
            {Key("STF_ID"), Int("DEP_ID"), Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200), Txt("PROF_DEF", 500),
             Mon("STF_VACANCY"), Mon("STF_RATE_BEGIN"), Mon("STF_RATE_BEGIN2"), Mon("STF_RATE_BEGIN3"),
             Mon("STF_RATE_BEGIN4"), Mon("STF_RATE_END"), Mon("STF_RATE_AVERAGE"), Mon("STF_PERCENT_BAD"),
             Mon("STF_PERCENT_STAG"), Int("FLAG"), Int("PROF_COD")}));
        MemTable &itog = *(m_out.itog = NewTable({Int("NPP"), Int("PKG_KOD"), Int("DEP_ID"), Int("DEP_LEVEL"),
                                                  Txt("PKG_DEF", 500), Dbl("STF_VACANCY")}));
        // Only the short variant drops the per-group lines; normal and full print them.
        const bool groups = m_p.variant != StaffVariant::Short;

        // Branch rates by group, from the bottom of the tree up.
        const auto &walk = m_tree.Walk();
        std::vector<GroupRates> branch(walk.size());
        std::vector<int> lastPosition(walk.size(), -1);  // walk position of the last department with positions
        // The walk is indexed from the end, and the child loop below treats walk[k].branchEnd as
        // one past k's subtree, so children (at larger indices) are summed before their parents.
        // Example: Org(0,end 4), A(1,end 3), A1(2,end 3), B(3,end 4): k=1 adds branch[2]; k=0 adds
        // branch[1], jumps to 3, adds branch[3] and stops at 4.
        for (int k = int(walk.size()); k-- > 0;) {
            auto own = m_byDepartment.find(walk[k].id);
            if (own != m_byDepartment.end()) {
                for (int r : own->second) AddRates(r, branch[k]);
                lastPosition[k] = k;
            }
            // c jumps from one direct child to the next by skipping each child's whole subtree, so
            // no rate is added twice.
            for (int c = k + 1; c < walk[k].branchEnd; c = walk[c].branchEnd) {
                for (const auto &[g, rates] : branch[c]) branch[k][g] += rates;
                lastPosition[k] = std::max(lastPosition[k], lastPosition[c]);
            }
        }

        // A branch's total lines follow its last position (the positions print in walk order).
        // Several branches can end with the same position: the deepest department's lines come
        // first, so a sub-department's lines stand above its parent's.
        std::vector<std::vector<int>> totalsAfter(walk.size());
        // k ascends, so each list holds ancestors before descendants. With the example above,
        // where A1 and B have positions, totalsAfter[2] = {1, 2} and totalsAfter[3] = {0, 3}.
        for (int k = 0; k < int(walk.size()); ++k)
            if (lastPosition[k] >= 0) totalsAfter[size_t(lastPosition[k])].push_back(k);

        for (int k = 0; k < int(walk.size()); ++k) {
            const StaffTreeNode &d = walk[k];
            // NPP is the department's 1-based walk position, which is the order the totals sort
            // in.
            const int npp = k + 1;
            double all = 0;
            for (const auto &[g, rates] : branch[k]) {
                all += rates;
                if (groups) itog.AppendValues({npp, g.KodValue(), d.id, d.level, g.def, Rates(rates)});
            }
            // Every department gets a total line in itog with code -1, even one with no rates at
            // all (0) or with nothing printed.
            itog.AppendValues({npp, -1, d.id, d.level, QString::fromUtf8(StaffTotalCaption()) + d.text, Rates(all)});

            auto own = m_byDepartment.find(d.id);
            // A department without positions but with sub-departments still prints its heading, so
            // its children's lines stand under it.
            if (own == m_byDepartment.end() && !d.hasChildren) continue;  // nothing to print
            std::vector<Value> header(16);
            header[4] = d.text;
            // A header row carries only the text in PROF_DEF (slot 4) and the FLAG (slot 14);
            // every other slot stays NULL.
            header[14] = int(StaffHeaderRow);
            rep.AppendValues(std::move(header));
            // A department without positions prints no totals of its own here, because a branch's
            // totals always follow a department that has positions.
            if (own == m_byDepartment.end()) continue;
            for (int r : own->second) {
                std::vector<Value> v(16);
                v[0] = m_positions->ValueAt(r, pStfId);
                v[1] = d.id;
                v[4] = m_positions->ValueAt(r, pProfName);
                v[5] = m_positions->ValueAt(r, pVacancy);
                // This relies on pLevel1 to pLevel5 being consecutive and on slots 6 to 10 of
                // staffRep holding the five level salaries.
                for (int l = 0; l < 5; ++l) v[size_t(6 + l)] = m_positions->ValueAt(r, pLevel1 + l);
                v[11] = m_positions->ValueAt(r, pAverage);
                v[12] = m_positions->ValueAt(r, pPercentBad);
                v[13] = m_positions->ValueAt(r, pPercentStag);
                v[14] = int(StaffPositionRow);
                v[15] = m_positions->ValueAt(r, pProfCod);
                rep.AppendValues(std::move(v));
            }
            // The lists are walked in reverse so that the deepest department's totals print first.
            // With the example, after B come B's totals and then the organisation's.
            for (auto t = totalsAfter[size_t(k)].rbegin(); t != totalsAfter[size_t(k)].rend(); ++t)
                TotalLines(walk[*t], branch[*t], groups);
        }
        // With PKG_KOD descending inside each NPP, the -1 total line sorts below the group lines
        // whose codes are above -1.
        itog.Sort({{"NPP"}, {"PKG_KOD", true}});
        rep.First();

        // The organisation's rates by group, and those of the department current in the window.
        GroupRates org, current;
        // Every position row counts here, including any with a NULL DEP_ID that the department
        // lines leave out.
        for (int r = 0; r < m_positions->RecordCount(); ++r) {
            AddRates(r, org);
            const Value dep = m_positions->ValueAt(r, pDepId);
            // Only the current department's own positions are counted, not those of its
            // sub-departments; 0 leaves statItog empty.
            if (m_p.currentDepartment != 0 && !dep.isNull() && dep.toInt64() == m_p.currentDepartment) AddRates(r, current);
        }
        m_out.statVsego = NewTable({Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200), Dbl("STF_VACANCY")});
        for (const auto &[g, rates] : org) m_out.statVsego->AppendValues({g.KodValue(), g.def, Rates(rates)});
        m_out.statItog = NewTable({Int("DEP_ID"), Dbl("STF_VACANCY"), Int("PKG_KOD"), Txt("PKG_DEF_SHORT", 200)});
        for (const auto &[g, rates] : current)
            m_out.statItog->AppendValues({m_p.currentDepartment, Rates(rates), g.KodValue(), g.def});

        m_out.staffRepFull = NewTable({Key("STF_ID"), Int("DEP_ID"), Int("PROF_ID"), Txt("PROF_DEF", 500), Int("PROF_COD"),
                                       Dbl("STF_VACANCY"), Mon("STF_RATE_BEGIN"), Mon("STF_RATE_BEGIN2"),
                                       Mon("STF_RATE_BEGIN3"), Mon("STF_RATE_BEGIN4"), Mon("STF_RATE_END"),
                                       Mon("STF_RATE_AVERAGE"), Dbl("STF_PERCENT_STAG"), Int("PKG_KOD"), Int("FLAG"),
                                       Txt("STF_RATES_TEXT", 0)});
        if (m_p.variant == StaffVariant::Full) {
            // from[c] gives the staffRep column for each staffRepFull column c: 0 STF_ID, 1
            // DEP_ID, PROF_ID left NULL (-1), 4 PROF_DEF, 15 PROF_COD, 5 to 11 the rates and
            // salaries, 13 STF_PERCENT_STAG, 2 PKG_KOD, 14 FLAG.
            const int from[] = {0, 1, -1, 4, 15, 5, 6, 7, 8, 9, 10, 11, 13, 2, 14};
            for (int r = 0; r < rep.RecordCount(); ++r) {
                std::vector<Value> v(16);
                for (int c = 0; c < 15; ++c)
                    if (from[c] >= 0) v[size_t(c)] = rep.ValueAt(r, from[c]);
                std::array<Value, 5> levels;
                for (int l = 0; l < 5; ++l) levels[size_t(l)] = rep.ValueAt(r, 6 + l);
                // Header and total rows have NULL levels, so their text is empty; a position with
                // levels 12000 and 15000 gets two lines.
                v[15] = StaffLevelsText(levels);
                m_out.staffRepFull->AppendValues(std::move(v));
            }
            m_out.staffRepFull->First();
        }
    }

    // "Итого : " with the department's tree text, then its group lines by ascending code, each
    // indented by five blanks per level.
    void TotalLines(const StaffTreeNode &d, const GroupRates &rates, bool groups)
    {
        // Example: a level-2 department gets 10 blanks before "Итого : …" and before each of its
        // group names.
        const QString indent(5 * d.level, QLatin1Char(' '));
        double all = 0;
        for (const auto &[g, r] : rates) all += r;
        auto line = [&](const Value &kod, const QString &label, double value) {
            std::vector<Value> v(16);
            v[2] = kod;
            v[4] = indent + label;
            v[5] = Rates(value);
            v[14] = int(StaffTotalRow);
            m_out.staffRep->AppendValues(std::move(v));
        };
        // The -1 code marks the department's own total; the full sheet bolds those lines and sets
        // the group lines in italics.
        line(-1, QString::fromUtf8(StaffTotalCaption()) + d.text, all);
        if (groups)
            for (const auto &[g, r] : rates) line(g.KodValue(), g.def, r);
    }

    Transaction &m_tr;
    const StaffPrintParams &m_p;
    int64_t m_statements = 0;
    StaffTree m_tree;
    std::shared_ptr<MemTable> m_positions;
    std::unordered_map<int64_t, std::vector<int>> m_byDepartment;  // rows of m_positions in grid order
    StaffPrintData m_out;
};

} // namespace

StaffVariant ParseStaffVariant(const QString &text)
{
    // The check ignores case and surrounding blanks, so " Full " selects the full variant.
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("normal")) return StaffVariant::Normal;
    if (t == QLatin1String("short")) return StaffVariant::Short;
    if (t == QLatin1String("full")) return StaffVariant::Full;
    throw std::invalid_argument(
        QStringLiteral("Неверный вариант штатного расписания \"%1\": нужен normal, short или full").arg(text).toStdString());
}

QString StaffTemplateName(StaffVariant variant)
{
    switch (variant) {
    case StaffVariant::Short: return QStringLiteral("Staff_Short");
    case StaffVariant::Full: return QStringLiteral("Staff_FULL");
    case StaffVariant::Normal: break;
    }
    // Normal, and any value outside the three cases, gets the default template.
    return QStringLiteral("Staff");
}

QString StaffLevelsText(const std::array<Value, 5> &levels)
{
    QStringList parts;
    for (const Value &v : levels)
        if (!v.isNull() && !IsZeroValue(v)) parts << MoneyDisplayText(v.toMoney());
    return parts.join(QLatin1Char('\n'));
}

StaffPrintData BuildStaffPrint(Transaction &tr, const StaffPrintParams &params)
{
    return StaffPrintRun(tr, params).Build();
}
