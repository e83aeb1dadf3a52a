/*
 * Reads the DEPARTMENT rows of one organisation with StaffTreeSql, links each row to its parent in
 * memory and flattens the result depth first into m_walk, with m_position mapping each department
 * id to its walk position. A row whose parent is missing or whose ancestors lead back to it
 * becomes a top entry at level 1. Read replaces all earlier state, and Walk, PositionOf and
 * OrganisationName only read what it left.
 */
#include "reports/staff/StaffTree.h"
#include "db/Database.h"
#include <functional>
#include <unordered_set>

const char *StaffTreeSql()
{
    // The third column is the code plus a blank when there is a code, then the short name for top
    // rows or otherwise the full name unless it is NULL or empty; sorting by parent and then by
    // that text is what puts each children vector in text order.
    return "SELECT DEP_ID, DEP_PARENT, "
           "CASE WHEN DEP_KOD IS NOT NULL THEN DEP_KOD || ' ' ELSE '' END || "
           "CASE WHEN DEP_PARENT = 0 THEN DEP_DEF ELSE COALESCE(NULLIF(DEP_DEF_FULL, ''), DEP_DEF) END AS DEP_TEXT "
           "FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY DEP_PARENT, 3";
}

void StaffTree::Read(Transaction &tr, int organisationKey)
{
    struct Row {
        int64_t id = 0, parent = 0;
        bool root = false;
        QString text;
        std::vector<int> children;
    };
    std::vector<Row> rows;
    std::unordered_map<int64_t, int> index;
    {
        Statement st(tr, QString::fromUtf8(StaffTreeSql()));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
        st.Open();
        while (st.Fetch()) {
            Row r;
            r.id = st.Get(0).toInt64();
            // A NULL parent and parent 0 both mark a root, and the stored parent is then 0.
            r.root = st.Get(1).isNull() || st.Get(1).toInt64() == 0;
            r.parent = r.root ? 0 : st.Get(1).toInt64();
            r.text = st.Get(2).toString();
            // With a duplicate id, emplace keeps the first row's index, so lookups reach only that
            // row.
            index.emplace(r.id, int(rows.size()));
            rows.push_back(std::move(r));
        }
    }
    // As the window's tree builds itself: a row whose parent is missing, or whose parents loop
    // back to it, stands at the top beside the organisation.
    std::vector<int> tops;
    for (int i = 0; i < int(rows.size()); ++i) {
        Row &r = rows[i];
        auto parent = r.root ? index.end() : index.find(r.parent);
        // A row naming itself as parent is not attached.
        bool attached = parent != index.end() && parent->second != i;
        if (attached) {
            std::unordered_set<int> seen;
            // Climbs the ancestors: reaching i detaches the row, while a repeat that does not pass
            // through i, a root or a missing parent ends the climb with the row still attached.
            for (int a = parent->second;;) {
                if (a == i) { attached = false; break; }    // the row is its own ancestor
                if (!seen.insert(a).second) break;          // a loop above it, not through it
                const Row &up = rows[a];
                if (up.root) break;
                auto next = index.find(up.parent);
                if (next == index.end()) break;
                a = next->second;
            }
        }
        if (attached) rows[parent->second].children.push_back(i);
        else tops.push_back(i);
    }

    m_walk.clear();
    m_position.clear();
    m_orgName.clear();
    // branchEnd is set after the children are visited, so a node at position 0 with two leaf
    // children gets branchEnd 3.
    std::function<void(int, int)> visit = [&](int i, int level) {
        const int pos = int(m_walk.size());
        m_walk.push_back({rows[i].id, rows[i].text, level, 0, !rows[i].children.empty()});
        m_position.emplace(rows[i].id, pos);
        for (int c : rows[i].children) visit(c, level + 1);
        m_walk[pos].branchEnd = int(m_walk.size());
    };
    for (int t : tops) {
        if (rows[t].root) {
            // the organisation itself is not printed, its departments are
            if (m_orgName.isEmpty()) m_orgName = rows[t].text;
            for (int c : rows[t].children) visit(c, 1);
        } else {
            visit(t, 1);
        }
    }
}

int StaffTree::PositionOf(int64_t depId) const
{
    auto it = m_position.find(depId);
    return it == m_position.end() ? -1 : it->second;
}
