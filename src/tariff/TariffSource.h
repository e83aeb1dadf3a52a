#pragma once
// Where the tariff computation gets its reference data. The live source asks the database on
// every call (the employee editor sees the latest breaks at once); the batch source loads an
// organisation's data once for a report run. Both return rows in the same defined order so
// that both give the same figures to the kopeck.
#include "tariff/TariffRows.h"
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TariffSource {
public:
    virtual ~TariffSource() = default;

    // Breaks of the employee's seniority of one kind (1 ordinary, 2 special). The span stays
    // valid until the next call on the source.
    virtual std::span<const SeniorityBreak> Breaks(int64_t empId, int kind) = 0;
    // The profession's seniority types when the profession belongs to the organisation.
    virtual std::optional<ProfessionSeniority> Profession(int64_t profId) = 0;
    // Groups of a seniority type by STG_BEGIN (NULL first), then STG_ID.
    virtual std::span<const SeniorityGroup> Groups(int64_t typeId) = 0;
    // Allowances of an assignment / a position whose kind has STIM_FLAG = flag, by their key.
    virtual std::span<const AllowanceRow> AssignmentAllowances(int64_t empsId, int flag) = 0;
    virtual std::span<const AllowanceRow> PositionAllowances(int64_t stfId, int flag) = 0;
    // Keys of the departments whose parent is in the list, by DEP_PARENT, DEP_DEF, DEP_ID.
    virtual std::vector<int64_t> ChildDepartments(const std::vector<int64_t> &parents) = 0;
    // DEP_PARENT of the department; nullopt when there is no such department.
    virtual std::optional<int64_t> ParentDepartment(int64_t depId) = 0;

    // SQL statements this source has executed so far.
    virtual int64_t StatementCount() const = 0;
};
