#pragma once
// The organisational staff (tarification) list of one form, or the summary over forms 1 to 4,
// for a report date: every current assignment and every vacant share of a staff position with
// its pay, regrouped by department in tree order with headers and subtotals, the totals per
// qualification group, per department and for the organisation, and the allowance summaries.
// Pure: database + parameters -> staging tables; the template, the spreadsheet and the tests
// read the tables, nothing is written to the database.
//
// The pay goes through the batch tariff source: the organisation's reference data are read
// once, so the number of statements does not grow with the number of assignments.
#include "db/MemTable.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Transaction;

struct TarifListParams {
    int organisationKey = 0;
    QString organisationName;  // read from the organisation row when empty
    QDate date;                // the report date
    int formNumber = 0;        // 1..4 one form; 0 the summary list over forms 1 to 4
};

// Kinds of rows of the finished list, as DEP_ID, DEP_SHAPKA and DEP_ID_ITOG tell them apart.
enum class TarifRowKind { DepartmentHeader, Assignment, Vacancy, DepartmentSubtotal, GroupSubtotal };

// The staging tables of one run, under the names of the report data sets that hand them to a
// template. Shared so that report data sets can keep them alive after the builder returns.
struct TarifListData {
    std::shared_ptr<MemTable> corporate;       // DSetCorporate: the heading record (one row)
    std::shared_ptr<MemTable> list;            // DSetEmpsTarifListRep: the rows in print order
    std::shared_ptr<MemTable> groupTotals;     // DSetTarifList2Itog: per qualification group, by PKG_KOD
    std::shared_ptr<MemTable> depGroupTotals;  // DSetTarifList2ItogDEP: per department and group
    std::shared_ptr<MemTable> depTotals;       // DSetTarifListItog: per department, its branch's totals, tree order
    std::shared_ptr<MemTable> depCatTotals;    // DSetTarifListItogCat: per department and group within its branch
    std::shared_ptr<MemTable> commission;      // DSetCommission, by COM_KOD
    // Allowances of the list rows: of assignments (by EMPS_ID) and of vacant positions (by STF_ID),
    // each with STIM_AMOUNT, its amount on the row it belongs to.
    std::shared_ptr<MemTable> compensate, stimulate, compensateV, stimulateV;
    // Allowance sums per department branch and for the organisation.
    std::shared_ptr<MemTable> compensateDep, stimulateDep, compensateItog, stimulateItog;
    // The organisation's totals in one row (the sums of the group totals).
    std::shared_ptr<MemTable> total;

    int64_t statementCount = 0;  // SQL statements the run executed
};

// Bounds of PKG.RATL_ID for a form number; throws std::invalid_argument outside 0..4.
std::pair<int, int> TarifFormBounds(int formNumber);

// Builds the list. Throws DbError on database errors and std::invalid_argument for a form
// number outside 0..4 or a missing organisation.
TarifListData BuildTarifList(Transaction &tr, const TarifListParams &params);

// The kind of the current row of a finished list.
TarifRowKind TarifListRowKind(const RowView &row);

// Column layouts of the staging tables (the card uses the list row layout too).
std::vector<MemColumn> TarifListRowColumns();
std::vector<MemColumn> TarifCorporateColumns();
// DSetCommission: the organisation's tarification commission in COM_KOD order, whose members
// sign the list and the card.
std::shared_ptr<MemTable> ReadTarifCommission(Transaction &tr, int organisationKey);
std::vector<MemColumn> TarifAllowanceColumns(const QString &ownerKey);  // EMPS_ID or STF_ID

// The captions and texts the list is built with.
namespace TarifText {
inline const char *const Vacancy = "Вакансии ";
inline const char *const Seniority = "Выслуга лет";
inline const char *const DepartmentTotal = "Итого по подразделению   ";
}

// The select of the list's assignments (DSetEmpStafList): those of the organisation
// (DEP_ID_INTERNAL) in lists RATL_ID1 to RATL_ID2 current on EMPS_DATA, by EMPS_ID. `columns` is
// a select list over S (EMPSTAF), E (EMPLIST), P (PROFESSION), K (PKG), D (DEPARTMENT) and
// Q (QUALIFICLEVEL, left joined), for a report that needs fewer; empty: the list's own
// (TarifAssignmentColumns).
QString TarifAssignmentsSql(const QString &columns = {});
QString TarifAssignmentColumns();
