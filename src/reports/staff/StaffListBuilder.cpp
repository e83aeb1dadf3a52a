/*
 * Builds the staff list data for one organisation and date from the database, in one of three
 * kinds. StaffListRun always reads the heading and the professions first. For the per-profession
 * kind it then sums positions and current assignments over the whole organisation. For the other
 * two kinds it reads the department tree, the posts and the holders, and walks the tree to emit
 * rows per post. Every query goes through Open, which binds the organisation key (and the date
 * where asked) and counts the statement for statementCount. All kinds fill one heading table and
 * one list table with the same column layout.
 */
#include "reports/staff/StaffListBuilder.h"
#include "db/Database.h"
#include "reports/staff/StaffTree.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

// Column helpers; only text columns get a size, and the others use 0.
MemColumn Int(const char *name) { return {QString::fromLatin1(name), ColumnType::Integer, 0}; }
MemColumn Txt(const char *name, int size) { return {QString::fromLatin1(name), ColumnType::Text, size}; }
MemColumn Dbl(const char *name) { return {QString::fromLatin1(name), ColumnType::Double, 0}; }
MemColumn Dat(const char *name) { return {QString::fromLatin1(name), ColumnType::Date, 0}; }

std::shared_ptr<MemTable> NewTable(std::vector<MemColumn> columns)
{
    auto t = std::make_shared<MemTable>(std::move(columns));
    t->Open();
    return t;
}

// Sums of shares are kept free of the binary noise of adding fractions, so that a position
// held in full shows 0 vacant, not -0.00.
double Rates(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

// Indexes into a row vector. The order must match the columns created in Build, and cCount is
// their number, 14. cHeld maps to EMPS_QUANTRATE, cUnits to STF_VACANCY and cFree to STF_FREE.
enum ListColumn {
    cDepId, cDepDef, cProfId, cEmpsId, cEmpId, cProfCod, cProfDef, cEmpTab, cFname, cNname, cSname, cHeld, cUnits,
    cFree, cCount
};

struct Profession {
    Value cod;
    QString name;
};

// The positions of one profession in one department: several rows of the schedule for the
// same pair are one post with their rates added, so its holders are listed and counted once.
struct Post {
    int64_t depId = 0;
    int64_t profId = 0;
    double units = 0;
    const Profession *prof = nullptr;
};

struct Holder {
    Value empsId, empId, tab;
    QString fname, nname, sname;
    double share = 0;
};

class StaffListRun {
public:
    // Only a reference to params is kept, so the params must outlive the run. An invalid date
    // throws before any query runs.
    StaffListRun(Transaction &tr, const StaffListParams &p) : m_tr(tr), m_p(p)
    {
        if (!p.date.isValid()) throw std::invalid_argument("Не указана дата списка");
    }

    StaffListData Build()
    {
        // The order of the reads matters. ReadPosts sorts by profession code, so the professions
        // must be read first. The tree, the posts and the holders are read only for the two kinds
        // that walk departments.
        m_out.kind = m_p.kind;
        m_out.list = NewTable({Int("DEP_ID"), Txt("DEP_DEF", 500), Int("PROF_ID"), Int("EMPS_ID"), Int("EMP_ID"),
                               Int("PROF_COD"), Txt("PROF_DEF_FULL", 250), Int("EMP_TAB"), Txt("EMP_FNAME", 50),
                               Txt("EMP_NNAME", 50), Txt("EMP_SNAME", 50), Dbl("EMPS_QUANTRATE"), Dbl("STF_VACANCY"),
                               Dbl("STF_FREE")});
        ReadHeading();
        ReadProfessions();
        if (m_p.kind == StaffListKind::VacanciesByProfession) {
            ByProfession();
        } else {
            // The tree read adds one statement to statementCount.
            m_tree.Read(m_tr, m_p.organisationKey);
            ++m_statements;
            ReadPosts();
            ReadHolders();
            m_p.kind == StaffListKind::Employees ? Employees() : VacanciesByStaff();
        }
        // The list is moved to its first row so that a consumer reads it from the start.
        m_out.list->First();
        m_out.statementCount = m_statements;
        // m_out is moved out, so each run is built only once.
        return std::move(m_out);
    }

private:
    Statement &Open(Statement &st, bool withDate = false)
    {
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_p.organisationKey);
        if (withDate) st.Set(QStringLiteral("EMPS_DATA"), m_p.date);
        st.Open();
        ++m_statements;
        return st;
    }

    void ReadHeading()
    {
        Statement st(m_tr, QStringLiteral(
            "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"));
        // Only a top-level department (DEP_PARENT = 0) with the key counts as the organisation. If
        // there is no such row, the run throws with the key in the message.
        if (!Open(st).Fetch())
            throw std::invalid_argument(
                QStringLiteral("Организация с ключом %1 не найдена").arg(m_p.organisationKey).toStdString());
        m_out.corporate = NewTable({Dat("DATE_BEGIN"), Txt("DEP_DEF", 500), Txt("TITLE", 500)});
        // The heading table has exactly one row: the date, the organisation name and the title for
        // the kind.
        m_out.corporate->AppendValues({m_p.date, st.Get(0), StaffListTitle(m_p.kind)});
    }

    void ReadProfessions()
    {
        Statement st(m_tr, QStringLiteral(
            "SELECT PROF_ID, PROF_COD, PROF_DEF_FULL FROM PROFESSION WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
        Open(st);
        while (st.Fetch()) m_professions[st.Get(0).toInt64()] = Profession{st.Get(1), st.Get(2).toString()};
    }

    // Unknown profession ids map to m_noProfession, which has a default-constructed code and an
    // empty name, so posts and rows always have a profession to point to.
    const Profession *ProfessionOf(int64_t profId) const
    {
        auto it = m_professions.find(profId);
        return it == m_professions.end() ? &m_noProfession : &it->second;
    }

    // Posts by department, in code order (the order of the positions data set).
    void ReadPosts()
    {
        Statement st(m_tr, QStringLiteral(
            "SELECT DEP_ID, PROF_ID, STF_VACANCY FROM STAFF WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
            "AND DEP_ID IS NOT NULL AND PROF_ID IS NOT NULL ORDER BY STF_ID"));
        Open(st);
        std::map<std::pair<int64_t, int64_t>, size_t> index;
        while (st.Fetch()) {
            const int64_t dep = st.Get(0).toInt64(), prof = st.Get(1).toInt64();
            // try_emplace adds a new index only for a new department and profession pair; a
            // repeated pair adds its STF_VACANCY to the post created first. Example: rows of 0.5
            // and 1 for the same pair give one post of 1.5 units.
            auto [it, fresh] = index.try_emplace({dep, prof}, m_posts.size());
            if (fresh) m_posts.push_back({dep, prof, 0, ProfessionOf(prof)});
            m_posts[it->second].units += st.Get(2).toDouble();
        }
        // The stable sort orders by profession code, then by profession id, and keeps the STF_ID
        // order among posts that tie.
        std::stable_sort(m_posts.begin(), m_posts.end(), [](const Post &a, const Post &b) {
            const int c = Value::Compare(a.prof->cod, b.prof->cod);
            return c != 0 ? c < 0 : a.profId < b.profId;
        });
        // m_postsOf is filled after sorting, so each department's index list is in code order. The
        // indexes stay valid because m_posts does not change after this point.
        for (size_t i = 0; i < m_posts.size(); ++i) m_postsOf[m_posts[i].depId].push_back(i);
    }

    // Assignments current on the date in the organisation's departments, by department and
    // profession, in the order of the holders' names.
    void ReadHolders()
    {
        // An assignment is current when it has no dismissal date or one on or after the date, and
        // no admission date or one on or before the date; both ends are inclusive.
        Statement st(m_tr, QStringLiteral(
            "SELECT S.DEP_ID, S.PROF_ID, S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, "
            "S.EMPS_QUANTRATE FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
            "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
            "WHERE D.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND S.PROF_ID IS NOT NULL "
            "AND (S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATA) "
            "AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATA) "
            "ORDER BY E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_TAB, S.EMPS_ID"));
        Open(st, true);
        // Holders are grouped by department and profession, and each group keeps the name order of
        // the query.
        while (st.Fetch())
            m_holders[{st.Get(0).toInt64(), st.Get(1).toInt64()}].push_back(
                {st.Get(2), st.Get(3), st.Get(4), st.Get(5).toString(), st.Get(6).toString(), st.Get(7).toString(),
                 st.Get(8).toDouble()});
    }

    // Fills only the department and post columns; the holder, held and free columns stay default
    // Values for the caller to set.
    std::vector<Value> PostValues(const StaffTreeNode &d, const Post &p) const
    {
        std::vector<Value> v(cCount);
        v[cDepId] = d.id;
        v[cDepDef] = d.text;
        v[cProfId] = p.profId;
        v[cProfCod] = p.prof->cod;
        v[cProfDef] = p.prof->name;
        v[cUnits] = Rates(p.units);
        return v;
    }

    const std::vector<Holder> *HoldersOf(const Post &p) const
    {
        auto it = m_holders.find({p.depId, p.profId});
        return it == m_holders.end() ? nullptr : &it->second;
    }

    // Every post with each of its holders; a post nobody holds gives one row without a holder.
    void Employees()
    {
        for (const StaffTreeNode &d : m_tree.Walk()) {
            auto posts = m_postsOf.find(d.id);
            if (posts == m_postsOf.end()) continue;
            for (size_t i : posts->second) {
                const Post &p = m_posts[i];
                const auto *holders = HoldersOf(p);
                // A post with no current holder still gives one row, with the holder columns left
                // empty.
                if (!holders) {
                    m_out.list->AppendValues(PostValues(d, p));
                    continue;
                }
                for (const Holder &h : *holders) {
                    std::vector<Value> v = PostValues(d, p);
                    v[cEmpsId] = h.empsId;
                    v[cEmpId] = h.empId;
                    v[cEmpTab] = h.tab;
                    v[cFname] = h.fname;
                    v[cNname] = h.nname;
                    v[cSname] = h.sname;
                    // cHeld gets the holder's own share as read, without rounding by Rates.
                    v[cHeld] = h.share;
                    m_out.list->AppendValues(std::move(v));
                }
            }
        }
    }

    // One row per department and profession: by the schedule, held and vacant.
    void VacanciesByStaff()
    {
        for (const StaffTreeNode &d : m_tree.Walk()) {
            auto posts = m_postsOf.find(d.id);
            if (posts == m_postsOf.end()) continue;
            for (size_t i : posts->second) {
                const Post &p = m_posts[i];
                double held = 0;
                // held is the sum of the shares of all holders of the post, and free is units
                // minus held, both rounded by Rates. Example: units 0.3 with shares 0.1 and 0.2
                // would leave about -5.5e-17, which rounds to 0.
                if (const auto *holders = HoldersOf(p))
                    for (const Holder &h : *holders) held += h.share;
                std::vector<Value> v = PostValues(d, p);
                v[cHeld] = Rates(held);
                v[cFree] = Rates(p.units - held);
                m_out.list->AppendValues(std::move(v));
            }
        }
    }

    // Per profession of the schedule over the whole organisation; assignments of professions
    // without positions are not listed.
    void ByProfession()
    {
        // units and held are ordered maps, so rows come out in profession id order before the
        // final sort.
        std::map<int64_t, double> units, held;
        {
            Statement st(m_tr, QStringLiteral("SELECT PROF_ID, SUM(STF_VACANCY) FROM STAFF "
                                              "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND PROF_ID IS NOT NULL "
                                              "GROUP BY PROF_ID"));
            Open(st);
            while (st.Fetch()) units[st.Get(0).toInt64()] = st.Get(1).toDouble();
        }
        {
            // Here the organisation comes from EMPLIST.DEP_ID_INTERNAL, not from the department of
            // the assignment as in ReadHolders.
            Statement st(m_tr, QStringLiteral(
                "SELECT S.PROF_ID, SUM(S.EMPS_QUANTRATE) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND S.PROF_ID IS NOT NULL "
                "AND (S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATA) "
                "AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATA) GROUP BY S.PROF_ID"));
            Open(st, true);
            while (st.Fetch()) held[st.Get(0).toInt64()] = st.Get(1).toDouble();
        }
        // Only professions that have positions give rows, so held shares of other professions are
        // dropped. A profession with positions but no holder shows 0 held.
        for (const auto &[profId, u] : units) {
            const Profession *prof = ProfessionOf(profId);
            const auto h = held.find(profId);
            const double taken = h == held.end() ? 0 : h->second;
            std::vector<Value> v(cCount);
            v[cProfId] = profId;
            v[cProfCod] = prof->cod;
            v[cProfDef] = prof->name;
            v[cUnits] = Rates(u);
            v[cHeld] = Rates(taken);
            v[cFree] = Rates(u - taken);
            m_out.list->AppendValues(std::move(v));
        }
        // The final order is by profession code, then by id, the same order the posts have in the
        // other kinds.
        m_out.list->Sort({{"PROF_COD"}, {"PROF_ID"}});
    }

    Transaction &m_tr;
    const StaffListParams &m_p;
    int64_t m_statements = 0;
    StaffTree m_tree;
    std::unordered_map<int64_t, Profession> m_professions;
    Profession m_noProfession;
    std::vector<Post> m_posts;
    std::unordered_map<int64_t, std::vector<size_t>> m_postsOf;  // by department, in code order
    std::map<std::pair<int64_t, int64_t>, std::vector<Holder>> m_holders;
    StaffListData m_out;
};

} // namespace

StaffListData BuildStaffList(Transaction &tr, const StaffListParams &params)
{
    return StaffListRun(tr, params).Build();
}

QString StaffListTitle(StaffListKind kind)
{
    switch (kind) {
    case StaffListKind::Employees:
        return QStringLiteral("Список сотрудников, занимающих должности в соответствии со штатным расписанием");
    case StaffListKind::VacanciesByStaff: return QStringLiteral("Список вакансий в соответствии со штатным расписанием");
    case StaffListKind::VacanciesByProfession: break;
    }
    // VacanciesByProfession breaks out of the switch to reach this return, which also covers any
    // value outside the listed kinds.
    return QStringLiteral("Список вакансий по профессиям");
}
