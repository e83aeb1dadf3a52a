#pragma once
// The data of the employee card index, without any widget: the organisation's department tree,
// the list of employees and their post assignments for the selected tree node, the look-up
// lists of the filter row, the search by personnel number or surname that walks across
// departments, and deleting an employee. The window BrowseEmpList shows and drives it.
#include "db/DataSet.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class SettingsFile;

struct CardIndexColumn {
    const char *field;
    const char *title;
};

class CardIndexData {
public:
    CardIndexData(Transaction &read, Transaction &write, int organisationKey);

    // The grid's twelve columns in their first order.
    static const std::vector<CardIndexColumn> &Columns();
    static int ColumnOf(const QString &field);  // -1 when the field is no grid column
    // The department tree's statement: four parts joined with UNION ALL.
    static QString DepartmentTreeSql();
    // The employee list of a lower department (only its own assignments) or of the whole
    // organisation (every employee, those without an assignment too).
    static QString EmployeeListSql(bool organisationNode);

    // Opens the tree, the look-up lists and the search list. No node is selected yet.
    void Open();
    void Close();

    // --- tree -----------------------------------------------------------------------------
    DataSet DSetDep;  // DEP_ID, DEP_PARENT, DEP_DEF (display text)
    // The organisation's own node (DEP_PARENT = 0); 0 when the tree is empty.
    int64_t RootDepartment() const;
    bool IsTopLevel(int64_t depId) const;
    QString DepartmentText(int64_t depId) const;
    // Depth below the organisation (the organisation itself is 0); -1 for an unknown key.
    int DepartmentLevel(int64_t depId) const;

    // --- employee list --------------------------------------------------------------------
    DataSet DSetEmpList;
    // Builds the list's statement for the node and reads it; the stored sort is applied again.
    void SelectDepartment(int64_t depId);
    int64_t SelectedDepartment() const { return m_selected; }
    bool HasSelection() const { return m_hasSelection; }
    // Reads the list again and returns to the same row number; the search list and the
    // look-up lists of the filter row too.
    void Reread();

    // --- look-ups of the filter row ---------------------------------------------------------
    DataSet DSetProfession;      // PROF_ID, PROF_DEF of the organisation
    DataSet DSetQualificCat;     // QUAC_ID, QUAC_DEF
    DataSet DSetQualificLevel;   // QUAL_ID, QUAL_DEF

    // --- sort -------------------------------------------------------------------------------
    // Ascending by the grid column (first order); a second call does not reverse it.
    void SortByColumn(int index);
    // Records the column a grid sorted by itself (its title was clicked).
    void SetSortColumn(int index) { m_sortColumn = index >= 0 && index < int(Columns().size()) ? index : 0; }
    int SortColumn() const { return m_sortColumn; }
    QString SortField() const;
    // "BrowseEmpList" / "Sort" of the settings file.
    static int ReadSortSetting(const SettingsFile &ini);
    static void WriteSortSetting(SettingsFile &ini, int index);

    // --- search -----------------------------------------------------------------------------
    enum class SearchOutcome {
        Nothing,    // empty text
        NotFound,   // "Не найден"
        Found,      // a row of the grid was made current
        Finished,   // "Поиск окончен": the next search starts from the top again
    };
    struct SearchResult {
        SearchOutcome outcome = SearchOutcome::Nothing;
        int64_t department = 0;        // the department now shown
        bool departmentChanged = false;
    };
    // A whole number searches EMP_TAB, anything else EMP_FNAME; case is ignored and a value
    // that begins with the text matches. The same text again moves on to the next match,
    // selecting other departments on the way. Only rows the list's filter (the grid's filter
    // row) lets through are landed on; the matches it hides are passed over.
    SearchResult Search(const QString &text);
    // Every assignment of the organisation (EMP_ID, EMPS_ID, EMP_TAB, EMP_FNAME, EMP_NNAME,
    // EMP_SNAME, DEP_ID), in tree order of the departments.
    MemTable DSetEmpFind;
    void ResetSearch() { m_lastSearch.clear(); m_searchFrom = 0; }

    // --- prints ---------------------------------------------------------------------------------
    // The one-row heading record DSetCorporate every print of the card index reads (as
    // frxDSetCorporate): DATE_BEGIN, DATE_END, DEP_DEF, CUR_YEAR, RATL_DEF, RATL_ID. Opened
    // empty with the report date and the organisation's name; a print fills what else it needs.
    static void OpenHeadingRecord(MemTable &heading, const QDate &reportDate, const QString &organisationName);

    // --- delete -----------------------------------------------------------------------------
    static QString DeleteQuestion(const QStringList &nameTexts);
    static QString DeleteWarning();
    // Deletes the EMPLIST row of the current grid row (its assignments, allowances and breaks
    // go with it in the database), commits and reads the list again at the same row number.
    void DeleteCurrentEmployee();

private:
    struct Match {
        bool byNumber = false;
        QString text;
        bool operator()(const Value &tab, const Value &surname) const;
    };
    Match MatchFor(const QString &text) const;
    bool FindInGrid(const Match &match, int fromRow);
    bool ListShows(const Value &empsId) const;
    void ReadList();
    void ApplySort();
    void OpenSearchList();

    Transaction &m_read;
    int m_organisationKey;
    int64_t m_selected = 0;
    bool m_hasSelection = false;
    int m_sortColumn = 0;
    QString m_lastSearch;
    int m_searchFrom = 0;  // the row of DSetEmpFind a repeated search goes on from
    std::vector<int64_t> m_treeRank;  // departments in depth-first tree order
};
