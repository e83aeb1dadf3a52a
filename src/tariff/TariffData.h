#pragma once
// Everything the pay computation of one organisation reads besides the assignment and
// position rows themselves, loaded with a fixed number of statements whatever the
// organisation's size. It does not depend on the report date, so one load serves many dates.
#include "tariff/TariffRows.h"
#include <cstdint>
#include <vector>

class Transaction;

struct TariffData {
    struct Break { int64_t empId = 0; int kind = 0; SeniorityBreak period; };
    struct Profession { int64_t profId = 0; ProfessionSeniority types; };
    struct Group { int64_t typeId = 0; SeniorityGroup group; };
    struct Allowance { int64_t ownerId = 0; int64_t key = 0; int flag = 0; AllowanceRow row; };
    struct Department { int64_t depId = 0; int64_t parentId = 0; bool parentNull = false; };

    // Breaks and allowance rows of the whole database: each is found by the key of its employee,
    // assignment or position only, so another organisation's rows change nothing.
    std::vector<Break> breaks;                     // of every employee
    std::vector<Profession> professions;           // of the organisation
    std::vector<Group> groups;                     // of every type a profession of the organisation names
    std::vector<Allowance> assignmentAllowances;   // owner EMPS_ID, key EMPSS_ID
    std::vector<Allowance> positionAllowances;     // owner STF_ID, key STFS_ID
    // In DEP_PARENT, DEP_DEF, DEP_ID order, as the server sorts the names.
    std::vector<Department> departments;

    int64_t statementCount = 0;   // statements the load executed
};

// Loads the organisation's data with a fixed number of statements (one per vector above and
// one for the payment kinds).
TariffData LoadTariffData(Transaction &tr, int organisationKey);
