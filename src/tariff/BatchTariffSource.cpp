/*
 * Builds in-memory lookups once from one TariffData load, then answers every TariffSource query
 * from them without running a statement. Breaks and allowance rows are keyed by Pack(owner, kind
 * or flag), seniority groups by type, and departments both by parent and by child. Nothing changes
 * after construction, so every returned span stays valid for the object's lifetime.
 */
#include "tariff/BatchTariffSource.h"
#include <algorithm>

BatchTariffSource::AllowanceIndex BatchTariffSource::IndexAllowances(std::vector<TariffData::Allowance> rows)
{
    // Only flags 1 and 2 are kept, the only sub values Pack is meant for.
    std::erase_if(rows, [](const TariffData::Allowance &a) { return a.flag != 1 && a.flag != 2; });
    // Same order as the live statements: by the allowance row's key (unique, so no tie).
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        // Sorting by owner and then flag puts each (owner, flag) pair in one contiguous run, which
        // the loop below turns into a single range.
        if (a.ownerId != b.ownerId) return a.ownerId < b.ownerId;
        return a.flag != b.flag ? a.flag < b.flag : a.key < b.key;
    });
    AllowanceIndex index;
    index.rows.reserve(rows.size());
    index.ranges.reserve(rows.size());
    AllowanceIndex::Range *range = nullptr;
    int64_t last = -1;
    for (const auto &a : rows) {
        const int64_t key = Pack(a.ownerId, a.flag);
        // A new range starts whenever the packed key changes. For example, owner 7 with two flag-1
        // rows and one flag-2 row gives key 29 (begin 0, count 2) and key 30 (begin 2, count 1).
        // The pointer stays valid while later keys are added, because unordered_map never moves
        // its elements.
        if (!range || key != last) {
            range = &index.ranges[key];
            range->begin = uint32_t(index.rows.size());
            last = key;
        }
        ++range->count;
        index.rows.push_back(a.row);
    }
    return index;
}

std::span<const AllowanceRow> BatchTariffSource::AllowanceIndex::Of(int64_t key) const
{
    auto it = ranges.find(key);
    // An owner with no rows of this flag gets an empty span. A found span points into rows and
    // lives as long as the index.
    if (it == ranges.end()) return {};
    return std::span<const AllowanceRow>(rows.data() + it->second.begin, it->second.count);
}

BatchTariffSource::BatchTariffSource(TariffData data)
    : m_statementCount(data.statementCount)
{
    for (const auto &b : data.breaks)
        if (b.kind == 1 || b.kind == 2) m_breaks[Pack(b.empId, b.kind)].push_back(b.period);
    for (const auto &p : data.professions)
        m_professions.emplace(p.profId, p.types);   // the first row of a key wins, as a lookup would
    for (const auto &g : data.groups) m_groups[g.typeId].push_back(g.group);
    for (auto &[type, groups] : m_groups) {
        // The id as the last tie-break gives the same order as the live query's ORDER BY STG_BEGIN
        // NULLS FIRST, STG_ID.
        std::stable_sort(groups.begin(), groups.end(), [](const SeniorityGroup &a, const SeniorityGroup &b) {
            if (a.beginNull != b.beginNull) return a.beginNull;   // NULL first, as the server sorts
            if (a.begin != b.begin) return a.begin < b.begin;
            return a.id < b.id;
        });
    }
    m_assignmentAllowances = IndexAllowances(std::move(data.assignmentAllowances));
    m_positionAllowances = IndexAllowances(std::move(data.positionAllowances));
    for (const auto &d : data.departments) {
        // A NULL parent is no key: such a row is nobody's child, and reads as 0 going up.
        if (!d.parentNull) m_children[d.parentId].push_back(d.depId);
        m_parent.emplace(d.depId, d.parentNull ? 0 : d.parentId);
    }
}

std::span<const SeniorityBreak> BatchTariffSource::Breaks(int64_t empId, int kind)
{
    auto it = m_breaks.find(Pack(empId, kind));
    if (it == m_breaks.end()) return {};
    return it->second;
}

std::optional<ProfessionSeniority> BatchTariffSource::Profession(int64_t profId)
{
    auto it = m_professions.find(profId);
    if (it == m_professions.end()) return std::nullopt;
    return it->second;
}

std::span<const SeniorityGroup> BatchTariffSource::Groups(int64_t typeId)
{
    auto it = m_groups.find(typeId);
    if (it == m_groups.end()) return {};
    return it->second;
}

std::span<const AllowanceRow> BatchTariffSource::AssignmentAllowances(int64_t empsId, int flag)
{
    return m_assignmentAllowances.Of(Pack(empsId, flag));
}

std::span<const AllowanceRow> BatchTariffSource::PositionAllowances(int64_t stfId, int flag)
{
    return m_positionAllowances.Of(Pack(stfId, flag));
}

std::vector<int64_t> BatchTariffSource::ChildDepartments(const std::vector<int64_t> &parents)
{
    // By DEP_PARENT first, then in the name order kept from the load.
    std::vector<int64_t> sorted = parents;
    // Duplicate parents are removed so each child appears only once. For example, parents {5, 3,
    // 5} yield the children of 3 and then those of 5.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<int64_t> result;
    for (int64_t p : sorted) {
        auto it = m_children.find(p);
        if (it != m_children.end()) result.insert(result.end(), it->second.begin(), it->second.end());
    }
    return result;
}

std::optional<int64_t> BatchTariffSource::ParentDepartment(int64_t depId)
{
    auto it = m_parent.find(depId);
    if (it == m_parent.end()) return std::nullopt;
    return it->second;
}
