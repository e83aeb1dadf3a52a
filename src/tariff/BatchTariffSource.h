#pragma once
// A TariffSource over data loaded once (TariffData): no query per assignment. It answers for
// the organisation it was loaded for; an employee, assignment or position of another one
// has no breaks and no allowances here.
#include "tariff/TariffData.h"
#include "tariff/TariffSource.h"
#include <unordered_map>

class BatchTariffSource : public TariffSource {
public:
    explicit BatchTariffSource(TariffData data);

    std::span<const SeniorityBreak> Breaks(int64_t empId, int kind) override;
    std::optional<ProfessionSeniority> Profession(int64_t profId) override;
    std::span<const SeniorityGroup> Groups(int64_t typeId) override;
    std::span<const AllowanceRow> AssignmentAllowances(int64_t empsId, int flag) override;
    std::span<const AllowanceRow> PositionAllowances(int64_t stfId, int flag) override;
    std::vector<int64_t> ChildDepartments(const std::vector<int64_t> &parents) override;
    std::optional<int64_t> ParentDepartment(int64_t depId) override;
    int64_t StatementCount() const override { return m_statementCount; }

private:
    // (owner, kind or flag) packed into one key; kinds and flags are 1 or 2.
    static int64_t Pack(int64_t id, int sub) { return id * 4 + sub; }

    std::unordered_map<int64_t, std::vector<SeniorityBreak>> m_breaks;
    std::unordered_map<int64_t, ProfessionSeniority> m_professions;
    std::unordered_map<int64_t, std::vector<SeniorityGroup>> m_groups;
    // The allowance rows of each (owner, flag) side by side in one store, found by their range:
    // one allocation for all of them instead of one for each owner.
    struct AllowanceIndex {
        struct Range { uint32_t begin = 0, count = 0; };
        std::vector<AllowanceRow> rows;
        std::unordered_map<int64_t, Range> ranges;
        std::span<const AllowanceRow> Of(int64_t key) const;
    };
    static AllowanceIndex IndexAllowances(std::vector<TariffData::Allowance> rows);
    AllowanceIndex m_assignmentAllowances;
    AllowanceIndex m_positionAllowances;
    std::unordered_map<int64_t, std::vector<int64_t>> m_children;  // in name order
    std::unordered_map<int64_t, int64_t> m_parent;
    int64_t m_statementCount = 0;
};
