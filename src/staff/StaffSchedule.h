#pragma once
// The staff schedule of one organisation without its window: the department tree, the positions
// (STAFF) of the current department, the allowances (STAFFSTIMULATE) of the current position, the
// look-up lists, and the rules between their fields. Every save and delete is committed at once.
//
// The window binds its tree and grids to the data sets below; everything it decides (refusals,
// the salary handed back in choose mode) is decided here, so it is tested without widgets.
#include "db/DataSet.h"
#include "db/Money.h"
#include "tariff/Staffing.h"
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// The columns of the positions grid, in order, with their two-level titles.
struct StaffColumn {
    const char *field;  // column of DSetStaff (look-up fields included)
    const char *title;  // levels separated by "|"
};
const std::vector<StaffColumn> &PositionColumns();
const std::vector<StaffColumn> &AllowanceColumns();
// The title of a column of either grid ("" when unknown), the last level only.
QString ColumnCaption(const QString &field);

// The five level salaries of a position, level 1 first.
inline constexpr std::array<const char *, 5> LevelSalaryFields = {
    "STF_RATE_BEGIN", "STF_RATE_BEGIN2", "STF_RATE_BEGIN3", "STF_RATE_BEGIN4", "STF_RATE_END"};

// The mean of the non-zero level salaries, to two decimals (half away from zero); nothing when
// all of them are zero.
std::optional<Money> PositionAverage(const std::array<Money, 5> &levels);

// What choose mode hands back to the employee editor.
struct PositionChoice {
    int64_t professionKey = 0;  // PROF_ID
    int64_t departmentKey = 0;
    Money salary;            // the selected level salary, or the average
    int level = 0;           // 1..5 for a level salary, 0 for the average
};

class StaffSchedule {
public:
    static constexpr const char *TopLevelRefused = "Добавление записей на верхний уровень недопустимо";
    static constexpr const char *ProfessionMissing = "Заполните профессию";
    static constexpr const char *DepartmentMissing = "Заполните подразделение";
    static constexpr const char *AllowanceKindMissing = "Не заполнена надбавка";
    static constexpr const char *NoPositionForAllowance = "Сначала выберите должность, к которой относится надбавка";
    static constexpr const char *AllowanceDeleteQuestion = "Вы действительно хотите удалить надбавку?";

    StaffSchedule(Transaction &read, Transaction &write, int organisationKey);
    ~StaffSchedule();
    StaffSchedule(const StaffSchedule &) = delete;
    StaffSchedule &operator=(const StaffSchedule &) = delete;

    // Reads the look-up lists and the tree; the positions of the first department follow.
    void Open();
    // Pending edits are not saved here (see SavePending); everything is closed.
    void Close();
    int OrganisationKey() const { return m_org; }

    // --- the department tree ------------------------------------------------------------------
    // Makes the department current; its positions are listed. Pending edits are saved first:
    // a refused check throws CheckError and the department stays as it was. False when the
    // organisation has no such department.
    bool SelectDepartment(int64_t depId);
    int64_t CurrentDepartment() const;         // 0 when the tree is empty
    bool OrganisationNodeCurrent() const;      // the top-level row (the organisation) is current
    // Departments (DEP_ID, DEP_PARENT, DEP_TEXT) in tree order: parents before children.
    const MemTable &Tree() const { return DSetDep.Table(); }

    // --- occupancy ----------------------------------------------------------------------------
    // The shares held on `date` per position (STF_HELD beside each position, and STF_FREE: its
    // staff units minus them, negative when over-filled), read again from the assignments.
    void LoadOccupancy(const QDate &date);
    const QDate &OccupancyDate() const { return m_heldOn; }

    // --- positions ----------------------------------------------------------------------------
    // A new position in the current department with its defaults. Refused on the organisation
    // node and when a pending edit cannot be saved.
    std::optional<CheckFailure> InsertPosition();
    std::optional<CheckFailure> EditPosition();
    // Saves a pending edit of the position; a position moved to another department leaves the list.
    std::optional<CheckFailure> PostPosition();
    void CancelPosition() { DSetStaff.Cancel(); }
    // The confirmation asked before a position is deleted, given the text of the grid's first column.
    static QString PositionDeleteQuestion(const QString &firstColumnText);
    // Deletes the current position (its allowances go with it in the database).
    void DeletePosition();
    // Recomputes STF_RATE_AVERAGE of the current position from its level salaries.
    void UpdatePositionAverage();
    // Lists the positions of the current department again when a saved one now belongs to
    // another department; true when it did. Runs by itself after every post through this class;
    // the window calls it after posts the grid made on its own.
    bool DropMovedPositions();
    // Sorting of the positions (kept when the list is read again); empty: table order.
    void SortPositions(const std::vector<SortKey> &keys);
    const std::vector<SortKey> &PositionSort() const { return m_positionSort; }

    // --- allowances of the current position -------------------------------------------------------
    // A pending edit of the position is saved first, so a new position has its key.
    std::optional<CheckFailure> InsertAllowance();
    std::optional<CheckFailure> PostAllowance();
    void CancelAllowance() { DSetStaffStimulate.Cancel(); }
    void DeleteAllowance();

    // Saves what is pending: the position, then (when `allowances`) the allowance row. The first
    // refusal comes back and the rest stays as it is.
    std::optional<CheckFailure> SavePending(bool allowances = true);

    // Typed entry into a cell (what a grid editor hands over). A text that is not a number in
    // a number column is refused with a message naming the column; the row stays in edit and
    // the value is unchanged.
    std::optional<CheckFailure> EnterPositionText(const QString &column, const QString &text);
    std::optional<CheckFailure> EnterAllowanceText(const QString &column, const QString &text);

    // --- choose mode ------------------------------------------------------------------------------
    // The current position as the employee editor receives it: the salary of `selectedColumn`
    // when it is one of the five level salaries, otherwise the average. Nothing without a position.
    std::optional<PositionChoice> Choice(const QString &selectedColumn) const;

    // --- data sets (named as the window knows them) ------------------------------------------------
    DataSet DSetDep;
    DataSet DSetStaff;
    DataSet DSetStaffStimulate;
    // Look-up lists.
    DataSet DSetProfessionByName;   // PROF_ID, PROF_COD, PROF_COD_TEXT, PROF_NAME by name
    DataSet DSetProfessionByCode;   // the same by code
    DataSet DSetDepartments;        // DEP_ID, DEP_LABEL: departments below the organisation by DEP_DEF
    DataSet DSetStimulateByCode;    // STIM_ID, STIM_COD, STIM_COD_TEXT, STIM_NAME, STIM_FLAG, STIM_PRORATE
    DataSet DSetStimulateByName;

private:
    void DefinePositions();
    void DefineAllowances();
    void PositionFieldChanged(int column);
    void AllowanceFieldChanged(int column);
    void StaffStateChanged(DataSet::State state);
    static std::optional<CheckFailure> EnterText(DataSet &set, const QString &column, const QString &text);

    Transaction &m_read;
    Transaction &m_write;
    int m_org;
    std::vector<SortKey> m_positionSort;
    DataSet::State m_staffState = DataSet::State::Inactive;
    SharesHeld m_held;
    QDate m_heldOn;
    int m_staffListener = 0;
    bool m_sorting = false;
};
