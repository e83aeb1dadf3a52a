#pragma once
// Salary indexation without its window: the list of post assignments (or staff positions) of a
// department's branch, their new salaries by a percentage or a fixed sum, and the saving of the
// ticked rows. Saving runs in a transaction of its own that commits every row or none: a row the
// database refuses leaves every salary as it was, and nothing another window left pending is
// committed with it.
#include "bulk/core/BulkLists.h"
#include "db/DataSet.h"
#include "db/Money.h"
#include <QString>
#include <array>
#include <optional>

// The new salary: RoundMoney(old) + old × percent / 100, to the kopeck (an exact half kopeck to
// the even one), or, with `roubles`, nudged by 0.000001 and rounded to the nearest whole rouble.
Money IndexedSalary(Money old, double percent, bool roubles);

class IndexationRate {
public:
    enum class Page { Employees, Staff };
    enum class Method { Percent, Sum };

    static constexpr const char *PercentMissing = "Укажите процент увеличения оклада";
    static constexpr const char *EmployeesSaved = "Изменение окладов по выбранным сотрудникам завершено";
    static constexpr const char *StaffSaved = "Изменение окладов по выбранным штатным единицам завершено";
    static constexpr const char *WarningLabel = "ВНИМАНИЕ!!! Перед заменой окладов рекомендуется выполнить сохранение базы";

    // The staff list's old and new salary fields, level 1 first, the vacancy average last.
    static const std::array<const char *, 6> &StaffOldFields();
    static const std::array<const char *, 6> &StaffNewFields();

    // `db` is the attachment the saves open their own transaction on; lists read through `read`.
    IndexationRate(Database &db, Transaction &read, int organisationKey);

    void Open();  // the look-up lists; both lists stay closed until made
    int OrganisationKey() const { return m_org; }

    // Every assignment (dismissed ones included) or position of the department and all its
    // descendants. The employee list is sorted again by the column it was last sorted by.
    void MakeEmployeeList(int64_t depId);
    void MakeStaffList(int64_t depId);
    void SortEmployees(const QString &column);  // remembered for the next list
    const QString &EmployeeSortColumn() const { return m_empSort; }

    // New salaries of every shown row of the page, ticked or not. `percent` is the percentage
    // box (nothing when empty); an empty or negative percentage is refused whatever the method.
    // The staff page always uses the percentage.
    std::optional<CheckFailure> Compute(Page page, std::optional<double> percent, Method method, Money sum,
                                        bool roubles);

    // Writes the new salaries of the shown ticked rows (employee rows only when the new salary
    // is not 0; staff rows with zeros too) in one transaction; returns the rows written. On a
    // refusal everything is rolled back and the server's error is thrown.
    int SaveEmployees();
    int SaveStaff();

    MemTable &List(Page page) { return page == Page::Employees ? EmpList : StaffList; }

    // EMPS_ID, FLAG, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, RATE, RATE_NEW, DEP_ID, DEP_DEF,
    // PROF_ID, PROF_DEF, QUAC_ID, QUAC_DEF, QUAL_ID, QUAL_DEF
    MemTable EmpList;
    // STF_ID, FLAG, PROF_ID, PROF_COD, PROF_DEF, the six old and six new salaries, DEP_ID, DEP_DEF
    MemTable StaffList;
    BulkLookups Lookups;

private:
    Database &m_db;
    Transaction &m_read;
    int m_org;
    QString m_empSort;
};
