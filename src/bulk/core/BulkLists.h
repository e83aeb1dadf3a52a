#pragma once
// What the bulk windows share without a window: the look-up lists of the organisation (the
// department tree, professions, qualification categories and levels, payment kinds), the keys
// of a department's branch, the tick column of their lists, and the reading of their number
// boxes. A list walk visits only the rows the filter row leaves shown, and reads the rows by
// index so that the grid's current row stays where the user left it.
#include "db/Database.h"
#include "db/MemTable.h"
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The organisation's look-up lists, read once when a bulk window opens.
struct BulkLookups {
    MemTable Departments;  // DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_TEXT (code and name): by DEP_KOD, DEP_DEF
    MemTable Professions;  // PROF_ID, PROF_COD, PROF_DEF (short name), PROF_TEXT (code and name): by PROF_DEF
    MemTable Categories;   // QUAC_ID, QUAC_DEF: all, by QUAC_DEF
    MemTable Levels;       // QUAL_ID, QUAL_DEF: all, by QUAL_KOD
    MemTable Kinds;        // STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_TEXT ("code name"): all, by STIM_COD

    void Read(Transaction &read, int organisationKey);
    // The organisation's own row (DEP_PARENT 0); 0 when there is none.
    int64_t OrganisationDepartment() const;
    QString LevelName(const Value &qualId) const;  // "" when none
};

// The department and all its descendants (the shared branch rule), the department first.
std::vector<int64_t> BranchKeys(Transaction &read, int organisationKey, int64_t depId);

// Runs `select` once per slice of the keys: its text ends with "IN (" and the slice's key list
// and ")" are added (the server takes at most 1,500 values in one list).
void ForEachKeySlice(const std::vector<int64_t> &keys, const std::function<void(const QString &keyList)> &run);

// The tick column FLAG of a list, over the rows shown.
namespace Ticks {
void SetCurrent(MemTable &list, bool ticked);  // nothing on an empty list
void SetAll(MemTable &list, bool ticked);
void Invert(MemTable &list);
// The space bar: flips the current row's tick and moves to the next row.
void FlipAndNext(MemTable &list);
bool IsTicked(const MemTable &list, int row);
int CountTicked(const MemTable &list);
}

// A number box as typed: nothing for an empty box, the number otherwise (comma or point).
// A text that is no number is nothing as well: the boxes accept only numbers.
std::optional<double> ParseNumberBox(const QString &text);

// A value put into a money field of the lists: to the kopeck, an exact half kopeck to the even one.
Money ToKopeckHalfEven(long double x);
