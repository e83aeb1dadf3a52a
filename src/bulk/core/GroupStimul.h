#pragma once
// Group allowance processing without its window: the list of post assignments (or staff
// positions) of a department's branch, one kind of allowance added to or removed from every
// shown ticked row, and the allowances of the current row edited one by one. The group action
// runs in a transaction of its own that commits every row or none.
//
// The detail data sets write through a write transaction of this object, committed at every
// post or delete, so they never commit what other windows left pending either.
#include "bulk/core/BulkLists.h"
#include "db/DataSet.h"
#include "db/Money.h"
#include <QString>
#include <optional>

class GroupStimul {
    // first: the data sets below are bound to them
    Database &m_db;
    Transaction &m_read;
    Transaction m_detailWrite;
    int m_org;

public:
    enum class Page { Employees, Staff };
    enum class Action { None, Add, Remove };

    static constexpr const char *ActionMissing = "Укажите действие";
    static constexpr const char *KindMissing = "Укажите доплату";
    static constexpr const char *AmountMissing = "Заполните процент или сумму доплаты";
    static constexpr const char *AllowanceKindMissing = "Не заполнена надбавка";
    static constexpr const char *DeleteQuestionStart = "Вы действительно хотите удалить доплату - ";
    static constexpr const char *WarningLabel =
        "ВНИМАНИЕ!!! Перед групповой обработкой данных рекомендуется выполнить сохранение базы";

    GroupStimul(Database &db, Transaction &read, int organisationKey);
    ~GroupStimul();
    GroupStimul(const GroupStimul &) = delete;
    GroupStimul &operator=(const GroupStimul &) = delete;

    void Open();   // the look-up lists
    void Close();  // the detail data sets (a pending edit is dropped) and the lists
    int OrganisationKey() const { return m_org; }

    // Every assignment (dismissed ones included) or position of the department's branch,
    // unticked; the detail follows the first row.
    void MakeEmployeeList(int64_t depId);
    void MakeStaffList(int64_t depId);
    void SortList(Page page, const QString &column);  // the employee page remembers the column
    MemTable &List(Page page) { return page == Page::Employees ? EmpList : StaffList; }

    // The three checks of "Выполнить", in order; the column names the box to focus
    // ("ACTION", "KIND", "PERCENT").
    static std::optional<CheckFailure> Check(Action action, int64_t kindId, std::optional<double> percent,
                                             std::optional<double> sum);
    // The checks, then the action on every shown ticked row of the page's list, in one
    // transaction; nothing happens on a list not made or empty. Adding writes the percentage
    // and the sum as given (an empty box is NULL) and never looks for an allowance of the same
    // kind; removing deletes every allowance of the kind. A refusal of the database rolls
    // everything back and is thrown. `rows` receives the rows processed.
    std::optional<CheckFailure> Run(Page page, Action action, int64_t kindId, std::optional<double> percent,
                                    std::optional<double> sum, int *rows = nullptr);

    // --- the allowances of the current row ----------------------------------------------------
    // Posts a pending detail edit (CheckError when refused) and reads the detail of the list's
    // current row again.
    void RefreshDetail(Page page);
    DataSet &Detail(Page page) { return page == Page::Employees ? DSetEmpStimul : DSetStaffStimul; }
    // A new allowance of the current row; nothing (false) while the list is empty.
    bool InsertAllowance(Page page);
    // The question asked before the current allowance is deleted.
    QString DeleteQuestion(Page page) const;

    BulkLookups Lookups;  // before the data sets that look their texts up in it
    MemTable EmpList;    // FLAG, EMPS_ID, EMP_ID, EMP_TAB, names, PROF_ID, PROF_DEF, QUAC_ID, QUAC_DEF, QUAL_ID, QUAL_DEF, EMPS_DADM, EMPS_DDISM
    MemTable StaffList;  // FLAG, STF_ID, DEP_ID, DEP_DEF, PROF_ID, PROF_COD, PROF_DEF, STF_VACANCY
    DataSet DSetEmpStimul;    // EMPSSTIMULATE of the current assignment (+ STIM_COD, STIM_NAME, STIM_FLAG)
    DataSet DSetStaffStimul;  // STAFFSTIMULATE of the current position

private:
    void DefineDetails();
    int64_t CurrentKey(Page page, const char *field) const;

    QString m_empSort;
};
