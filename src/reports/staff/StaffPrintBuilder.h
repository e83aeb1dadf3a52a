#pragma once
// The staff schedule print of one organisation in its three variants: every department in tree
// order with its positions, below each branch its number of rates in total and by qualification
// group, the organisation's rates by group, the tarification commission and the heading text
// of the settings. Pure: database + parameters -> staging tables; nothing is written.
//
// The positions (and for the full variant their allowances) are read once for the whole
// organisation and the branch sums are added up in memory, so the number of statements is the
// same whatever the size of the organisation, and no window's tree is moved.
#include "db/MemTable.h"
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class Transaction;

enum class StaffVariant { Normal, Short, Full };

// "normal" (or empty), "short", "full"; throws std::invalid_argument otherwise.
StaffVariant ParseStaffVariant(const QString &text);
// The template of a variant: "Staff", "Staff_Short", "Staff_FULL".
QString StaffTemplateName(StaffVariant variant);

struct StaffPrintParams {
    int organisationKey = 0;
    StaffVariant variant = StaffVariant::Normal;
    // The order of the positions within a department, as the positions grid is sorted (a column
    // of the grid: PROF_COD, PROF_NAME, STF_VACANCY, a level salary, ...). Empty: by code.
    QString positionSort;
    bool positionSortDescending = false;
    // The department current in the window (frxDSetStatItog); 0: none.
    int64_t currentDepartment = 0;
};

// Kinds of print rows (FLAG).
enum StaffRowFlag { StaffHeaderRow = 1, StaffPositionRow = 2, StaffTotalRow = 3 };

struct StaffPrintData {
    std::shared_ptr<MemTable> corporate;   // DSetCorporate: the settings row with CORP_SHAPKASTAFF
    std::shared_ptr<MemTable> commission;  // DSetComission, by COM_KOD
    std::shared_ptr<MemTable> statVsego;   // DSetStatVsego: the organisation's rates by group
    std::shared_ptr<MemTable> statItog;    // the current department's rates by group
    std::shared_ptr<MemTable> staffRep;    // DSetStaffRep: the print rows in order
    std::shared_ptr<MemTable> itog;        // DSetItog: branch totals, by NPP and PKG_KOD descending
    // DSetStaffRep_Full: the full variant's copy (else empty), with STF_RATES_TEXT, the level
    // salaries as the full variant prints them.
    std::shared_ptr<MemTable> staffRepFull;
    std::shared_ptr<MemTable> staffStimulate;  // DSetStaffStimulateRep: allowances of the positions by code
    StaffVariant variant = StaffVariant::Normal;
    int64_t statementCount = 0;  // SQL statements the run executed
};

// Throws DbError on database errors and std::invalid_argument for a missing organisation.
StaffPrintData BuildStaffPrint(Transaction &tr, const StaffPrintParams &params);

// The non-zero level salaries of a position, one per line in level order, grouped by thousands
// with two decimals ("12 345.67"): the salary cell of the full variant (STF_RATES_TEXT).
QString StaffLevelsText(const std::array<Value, 5> &levels);

// The label of a department's total line: "Итого : " and the tree text.
inline const char *StaffTotalCaption() { return "Итого : "; }
