#pragma once
// The data of the employee editor, without any widget: the employee row, the post assignments
// and their allowances, all kept in memory until the employee is saved in one transaction;
// the look-ups the editor shows; the live pay of the current assignment, computed as the
// reports compute it but with the allowances of the grid, saved or not. The window
// ModifiEmpList shows and drives it.
//
// Every change of a field, from whatever control it comes, is seen here: a change of the
// salary, the share, the seniority flags or the rural flag recomputes the pay; a change of
// an allowance's percentage or sum applies the percentage-or-sum rule and updates the totals.
#include "db/DataSet.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/TariffCalculator.h"
#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class EmployeeEditorData {
public:
    enum class Mode { Add = 0, Change = 1 };

    // The figures the editor shows for the current assignment (all 0 when it has no position).
    struct AssignmentTotals {
        Money ruralIncrease;            // E_EMPS_GRADE_COUNTRY
        Money ratePay;                  // E_Itog1
        Money ordinaryPercent;          // E_Koeff6
        Money ordinarySum;              // E_Itog6
        Money specialPercent;           // E_Koeff7
        Money specialSum;               // E_Itog7
        double allowances = 0;          // footer of Sum_Itogo
        Money monthlyFund;              // E_Itog8
        Money minimumWageTopUp;         // E_MROT
    };

    // The pay goes through `calculator` when given (the session's: its settings and live source),
    // else through one of its own over a live source with `settings`. The calculator keeps no
    // result, so the editor changes nothing of the session's. Either way every break or
    // allowance saved a moment ago counts at once.
    EmployeeEditorData(Transaction &read, Transaction &write, int organisationKey, const TariffSettings &settings,
                       const QDate &reportDate, TariffCalculator *calculator = nullptr);
    ~EmployeeEditorData();
    EmployeeEditorData(const EmployeeEditorData &) = delete;
    EmployeeEditorData &operator=(const EmployeeEditorData &) = delete;

    // Add mode: a new employee row (its key taken at once) in insert state.
    void OpenNew();
    // Change mode: the employee's row in edit state, the assignments, the first one current.
    void OpenEmployee(int64_t empId);
    void Close();

    Mode GetMode() const { return m_mode; }
    QString Caption() const;
    const QDate &ReportDate() const { return m_reportDate; }
    int64_t EmployeeKey() const;
    // "Первый свободный табельный номер - N" (add mode).
    int64_t FirstFreeNumber() const;
    QString PersonnelNumberHint() const;

    // --- data sets ----------------------------------------------------------------------------
    DataSet DSetEmpList;        // the employee: EMP_ID, DEP_ID_INTERNAL, EMP_TAB, names, dates, EMP_SEX
    DataSet DSetEmpStaf;        // EMPSTAF rows of the employee, main posts first; + DEP_NAME, PROF_NAME, RATL_DEF
    DataSet DSetEmpsStimulate;  // EMPSSTIMULATE rows, shown for the current assignment; + STIM_COD,
                                // STIM_NAME, STIM_FLAG, STIM_PRORATE, STIM_KIND, Sum_Itogo
    // Look-ups.
    DataSet DSetDepartments;    // DEP_ID, DEP_NAME
    DataSet DSetPositions;      // PROF_ID, PROF_NAME, PROF_DEF_FULL, RATL_DEF, RATL_ID
    DataSet DSetQualificLevel;  // QUAL_ID, QUAL_DEF
    DataSet DSetQualificCat;    // QUAC_ID, QUAC_DEF
    DataSet DSetStimulateByCode;  // STIM_ID, STIM_COD (text), STIM_NAME, STIM_FLAG, STIM_PRORATE
    DataSet DSetStimulateByName;  // STIM_ID, STIM_NAME

    // Every column of EMPSTAF, the older allowance columns included: all are read and written back.
    static const QStringList &AssignmentColumns();
    // The captions of the editor's fields, for messages about what was typed.
    static QString Caption(const QString &column);

    // --- typed input (salary, share, dates, names) ---------------------------------------------
    std::optional<CheckFailure> SetEmployeeText(const QString &column, const QString &text);
    std::optional<CheckFailure> SetAssignmentText(const QString &column, const QString &text);
    std::optional<CheckFailure> SetAllowanceText(const QString &column, const QString &text);

    // --- live pay -----------------------------------------------------------------------------
    void ShowAssignmentTotals();
    void ClearAssignmentTotals();
    const AssignmentTotals &Totals() const { return m_totals; }
    // Sum_Itogo of an allowance row of the current assignment, as the formula gives it.
    Value AllowanceTotal(const RowView &row) const;
    // Called after the figures changed (to redraw them).
    void SetOnTotalsChanged(std::function<void()> f) { m_onTotalsChanged = std::move(f); }
    // Called with the warning of the vacancy check after the share of the rate changed.
    void SetOnWarning(std::function<void(const QString &)> f) { m_onWarning = std::move(f); }
    // The warning (or the error) of the vacancy check for the current assignment; empty when
    // the filled rates stay within the staff schedule.
    QString VacancyCheck();

    // --- assignments ----------------------------------------------------------------------------
    void AddAssignment();
    std::optional<CheckFailure> PostAssignment();
    // "Вы действительно хотите удалить Подразделение - "..."": empty when there is no row.
    QString DeleteAssignmentQuestion() const;
    // Deletes the current assignment with its allowances (in memory until saved).
    void DeleteAssignment();
    // The choice of a department, a profession (the look-up is read again first, the directory
    // may have grown) or a staff position.
    void ChooseDepartment(int64_t depId);
    void ChooseProfession(int64_t profId);
    struct StaffChoice {
        int64_t profId = 0;
        int64_t depId = 0;
        Money salary;
        int level = 0;  // the qualification level (QUAL_KOD) of a level salary; 0: the average
    };
    // Whether taking this choice must ask "Заменить оклад?" first.
    bool StaffChoiceAsksSalary(const StaffChoice &choice) const;
    void ApplyStaffChoice(const StaffChoice &choice, bool replaceSalary);

    // --- allowances -----------------------------------------------------------------------------
    // Posts a pending assignment edit first (its refusal comes back); does nothing when the
    // employee has no assignment (returns false then).
    std::optional<CheckFailure> AddAllowance(bool *added = nullptr);
    std::optional<CheckFailure> PostAllowance();
    static QString DeleteAllowanceQuestion();
    void DeleteAllowance();

    // --- save and cancel ------------------------------------------------------------------------
    // Runs the checks in order; a refusal comes back with the column to focus ("EMPSTAF" for
    // the assignment list). Otherwise writes the employee, the assignments and the allowances
    // in one transaction. A database error is thrown and nothing is written; every change is
    // kept for another attempt.
    std::optional<CheckFailure> Save();
    bool Saved() const { return m_saved; }
    // Whether anything was changed since the editor opened (a cancel then asks first).
    bool HasChanges() const;
    // Drops every change (nothing was written) and rolls back what the write transaction
    // still holds.
    void Cancel();

private:
    void SetUpDataSets();
    void OpenDetails(int64_t empId);
    void WatchChanges();
    void AssignmentChanged(int row);
    void AllowanceChanged(int row);
    void SnapshotAssignment();
    void SnapshotAllowances();
    void UpdateMonthlyFund();
    void NotifyTotals();
    double CurrentShare() const;

    Transaction &m_read;
    Transaction &m_write;
    int m_organisationKey;
    QDate m_reportDate;
    Mode m_mode = Mode::Change;
    bool m_saved = false;
    std::vector<Value> m_newEmployee;  // the new employee's row as it was opened
    LiveTariffSource m_source;
    TariffCalculator m_ownCalculator;
    TariffCalculator &m_calculator;
    AssignmentTotals m_totals;
    double m_totalsShare = 0;   // the share Sum_Itogo was last computed with
    Money m_totalsRatePay;      // the RatePay Sum_Itogo was last computed with
    std::function<void()> m_onTotalsChanged;
    std::function<void(const QString &)> m_onWarning;

    // What the pay columns of the current assignment held at the last look, to tell what changed.
    struct AssignmentSnapshot {
        Bookmark row = -1;
        std::vector<Value> values;
    };
    AssignmentSnapshot m_assignmentSnapshot;
    std::map<Bookmark, std::pair<Value, Value>> m_allowanceSnapshot;  // percent, sum
    std::pair<Value, Value> m_seniorityStarts;  // EMP_DSTAGE, EMP_DSPECSTAG at the last look
    int m_stafListener = 0, m_stimListener = 0, m_empListener = 0;
    int m_quiet = 0;  // > 0 while the editor itself moves rows or restores them
};
