/*
 * Holds the data of the employee card index with no widgets: the department tree, the employee
 * list of the chosen node, three look-up lists and an in-memory search list of every assignment.
 * Open reads the tree first, orders its departments depth-first into m_treeRank, then opens the
 * look-ups and builds the search list ranked by that order. SelectDepartment picks one of two list
 * statements and reads the list again, keeping its filter and reapplying the stored sort. Search
 * walks the search list from m_searchFrom, selecting departments as it goes. Reread and
 * DeleteCurrentEmployee rebuild that list while keeping a walk under way.
 */
#include "personnel/CardIndexData.h"
#include "platform/SettingsFile.h"
#include <QHash>
#include <algorithm>
#include <functional>

namespace {
// Settings section and key under which ReadSortSetting and WriteSortSetting keep the index of the
// sort column.
const QString kSection = QStringLiteral("BrowseEmpList");
const QString kSortKey = QStringLiteral("Sort");

// The columns every list statement gives, in this order.
const char *const kListColumns =
    "E.EMP_ID, E.DEP_ID_INTERNAL, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_DSTAGE, "
    "E.EMP_DSPECSTAG, E.EMP_SEX, P.PROF_DEF, S.EMPS_ID, S.EMPS_BASIC, S.EMPS_DADM, S.EMPS_DDISM, "
    "S.EMPS_DQUAC, S.EMPS_RATE, S.EMPS_QUANTRATE, S.QUAC_ID, S.QUAL_ID, S.PROF_ID, S.EMPS_TCAT, S.DEP_ID, "
    "C.QUAC_DEF, L.QUAL_DEF ";
}

// Only statements and parameters are set up here; nothing is read until Open. The employee list
// gets no select statement here: SelectDepartment supplies it when a node is chosen.
CardIndexData::CardIndexData(Transaction &read, Transaction &write, int organisationKey)
    : DSetDep(read, write), DSetEmpList(read, write), DSetProfession(read, write), DSetQualificCat(read, write),
      DSetQualificLevel(read, write), m_read(read), m_organisationKey(organisationKey)
{
    DSetDep.SetSelectSql(DepartmentTreeSql());
    DSetDep.SetParam(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);

    DSetEmpList.SetParam(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    // DEP_ID starts null and is given a department key by SelectDepartment.
    DSetEmpList.SetParam(QStringLiteral("DEP_ID"), Value());
    // The window deletes only the employee row; the database removes the rest.
    DSetEmpList.SetDeleteSql(QStringLiteral("DELETE FROM EMPLIST WHERE EMP_ID = :OLD_EMP_ID"));

    // Professions are limited to the organisation, while the two directories below are read whole.
    DSetProfession.SetSelectSql(QStringLiteral(
        "SELECT PROF_ID, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY PROF_DEF, PROF_ID"));
    DSetProfession.SetParam(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    DSetQualificCat.SetSelectSql(QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT ORDER BY QUAC_ID"));
    DSetQualificLevel.SetSelectSql(
        QStringLiteral("SELECT QUAL_ID, QUAL_DEF FROM QUALIFICLEVEL ORDER BY QUAL_KOD, QUAL_ID"));

}

// Built once on the first call. A position in this vector is the column index that m_sortColumn,
// ColumnOf and the stored sort setting use, so reordering entries changes what a saved setting
// means.
const std::vector<CardIndexColumn> &CardIndexData::Columns()
{
    static const std::vector<CardIndexColumn> columns = {
        {"EMP_TAB", "Табельный"},
        {"EMP_FNAME", "Фамилия"},
        {"EMP_NNAME", "Имя"},
        {"EMP_SNAME", "Отчество"},
        {"PROF_DEF", "Должность"},
        {"QUAC_DEF", "Квалификационная категория"},
        {"EMPS_DQUAC", "Дата присвоения"},
        {"QUAL_DEF", "Квалификационный уровень"},
        {"EMPS_DADM", "Дата приема"},
        {"EMPS_DDISM", "Дата увольнения"},
        {"EMPS_RATE", "Оклад"},
        {"EMPS_QUANTRATE", "Доля ставки"},
    };
    return columns;
}

// A linear, case-insensitive comparison against the field names: "emp_fname" gives 1, and an
// unknown name gives -1.
int CardIndexData::ColumnOf(const QString &field)
{
    const auto &cols = Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (field.compare(QLatin1String(cols[i].field), Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Each of the four parts covers one pair of cases: a top-level or lower node, with or without a
// DEP_KOD code. When a code exists, it is put before the name with one space. ORDER BY 2, 3 sorts
// by DEP_PARENT and then by the display text, so top-level rows (parent 0) come first and siblings
// arrive in text order, which the depth-first walk in Open keeps.
QString CardIndexData::DepartmentTreeSql()
{
    // A lower department without a full name shows its short one rather than an empty node.
    return QStringLiteral(
        "SELECT DEP_ID, DEP_PARENT, DEP_KOD || ' ' || DEP_DEF AS DEP_DEF FROM DEPARTMENT "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0 AND DEP_KOD IS NOT NULL "
        "UNION ALL "
        "SELECT DEP_ID, DEP_PARENT, DEP_KOD || ' ' || COALESCE(DEP_DEF_FULL, DEP_DEF) FROM DEPARTMENT "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT <> 0 AND DEP_KOD IS NOT NULL "
        "UNION ALL "
        "SELECT DEP_ID, DEP_PARENT, DEP_DEF FROM DEPARTMENT "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0 AND DEP_KOD IS NULL "
        "UNION ALL "
        "SELECT DEP_ID, DEP_PARENT, COALESCE(DEP_DEF_FULL, DEP_DEF) FROM DEPARTMENT "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT <> 0 AND DEP_KOD IS NULL "
        "ORDER BY 2, 3");
}

// Both variants share kListColumns, which ends with a space so that FROM can follow. The
// organisation variant uses LEFT JOINs and filters by organisation, so an employee with no
// assignment still gives one row with null assignment columns, and an employee with several
// assignments gives a row per assignment. The lower-node variant uses inner joins to EMPSTAF and
// PROFESSION and filters by the assignment's DEP_ID, so only assignments placed in that department
// with a profession appear.
QString CardIndexData::EmployeeListSql(bool organisationNode)
{
    const QString columns = QString::fromUtf8(kListColumns);
    if (organisationNode)
        return QStringLiteral("SELECT ") + columns
               + QStringLiteral("FROM EMPLIST E "
                                "LEFT JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
                                "LEFT JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                                "LEFT JOIN QUALIFICCAT C ON C.QUAC_ID = S.QUAC_ID "
                                "LEFT JOIN QUALIFICLEVEL L ON L.QUAL_ID = S.QUAL_ID "
                                "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL");
    return QStringLiteral("SELECT ") + columns
           + QStringLiteral("FROM EMPLIST E "
                            "JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
                            "JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                            "LEFT JOIN QUALIFICCAT C ON C.QUAC_ID = S.QUAC_ID "
                            "LEFT JOIN QUALIFICLEVEL L ON L.QUAL_ID = S.QUAL_ID "
                            "WHERE S.DEP_ID = :DEP_ID");
}

void CardIndexData::Open()
{
    // The tree has to be read first, because the rank built from it is what OpenSearchList sorts
    // by.
    DSetDep.Open();
    m_treeRank.clear();
    // Depth-first order of the tree: the children of a node follow it in the order read.
    const MemTable &t = DSetDep.Table();
    const int idCol = t.RequireColumn(QStringLiteral("DEP_ID")), parentCol = t.RequireColumn(QStringLiteral("DEP_PARENT"));
    QHash<int64_t, std::vector<int64_t>> children;
    std::vector<int64_t> roots;
    for (int r = 0; r < t.RecordCount(); ++r) {
        const int64_t id = t.ValueAt(r, idCol).toInt64(), parent = t.ValueAt(r, parentCol).toInt64();
        // Rows arrive in the statement's order (parent, then text), so the roots and each child
        // list stay in text order.
        if (parent == 0) roots.push_back(id);
        else children[parent].push_back(id);
    }
    QHash<int64_t, bool> seen;
    // std::function lets the lambda call itself. A department whose parent chain never leads to a
    // root is never reached, so it stays out of m_treeRank and OpenSearchList gives it the outside
    // rank.
    std::function<void(int64_t)> walk = [&](int64_t id) {
        if (seen.value(id)) return;  // a loop in bad data is not followed twice
        seen[id] = true;
        m_treeRank.push_back(id);
        for (int64_t c : children.value(id)) walk(c);
    };
    for (int64_t r : roots) walk(r);

    DSetProfession.Open();
    DSetQualificCat.Open();
    DSetQualificLevel.Open();
    // Runs last because it reads the m_treeRank built above.
    OpenSearchList();
}

// Besides closing every data set, this clears the selection flag and the search walk, so after a
// new Open the first search starts from the top.
void CardIndexData::Close()
{
    for (DataSet *d : {&DSetEmpList, &DSetProfession, &DSetQualificCat, &DSetQualificLevel, &DSetDep}) d->Close();
    DSetEmpFind.Close();
    m_hasSelection = false;
    m_lastSearch.clear();
    m_searchFrom = 0;
}

// Rebuilds DSetEmpFind from the database and, when a repeated search is under way, keeps its
// place.
void CardIndexData::OpenSearchList()
{
    // A walk under way goes on after the row it stopped at, found again by its key; when that
    // row is gone, at the first of the rows that came after it.
    std::vector<Value> resume;
    if (!m_lastSearch.isEmpty() && m_searchFrom > 0 && DSetEmpFind.IsOpen()) {
        const int empsCol = DSetEmpFind.ColumnIndex(QStringLiteral("EMPS_ID"));
        // Collects the key of the row matched last (index m_searchFrom - 1) and of every row after
        // it, in the old order. For example, with m_searchFrom 5 it takes rows 4 onward.
        for (int r = m_searchFrom - 1; r < DSetEmpFind.RecordCount(); ++r) resume.push_back(DSetEmpFind.ValueAt(r, empsCol));
    }
    // Reset here so that the early return below leaves the walk at the top.
    m_searchFrom = 0;

    QHash<int64_t, int64_t> rank;
    for (size_t i = 0; i < m_treeRank.size(); ++i) rank.insert(m_treeRank[i], int64_t(i));
    const int64_t outside = int64_t(m_treeRank.size());  // a department not in the tree: last

    // An inner join, so only employees with at least one assignment can be found, with one row per
    // assignment.
    Statement st(m_read, QStringLiteral(
        "SELECT E.EMP_ID, S.EMPS_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, S.DEP_ID "
        "FROM EMPLIST E JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_organisationKey);
    st.Open();
    std::vector<MemColumn> cols;
    for (const ColumnInfo &c : st.Columns()) cols.push_back(MemTable::ColumnFrom(c));
    // An extra rank column, filled for each row below, carries the depth-first position of each
    // department for sorting.
    cols.push_back(MemColumn{QStringLiteral("TREE_RANK"), ColumnType::BigInt, 0});
    const int depCol = st.ColumnIndex(QStringLiteral("DEP_ID"));
    DSetEmpFind.SetColumns(cols);
    DSetEmpFind.Open();
    // One buffer is reused for every fetched row; its last slot holds the rank.
    std::vector<Value> row(cols.size());
    while (st.Fetch()) {
        for (int c = 0; c < st.ColumnCount(); ++c) row[size_t(c)] = st.Get(c);
        const Value dep = row[size_t(depCol)];
        // A null DEP_ID, or a department missing from the tree, gets a rank equal to the tree's
        // size, so such rows sort after every tree department.
        row.back() = Value(dep.isNull() ? outside : rank.value(dep.toInt64(), outside));
        DSetEmpFind.AppendValues(row);
    }
    st.Close();
    // Repeated searches walk the departments from the top of the tree to the bottom.
    DSetEmpFind.Sort({{QStringLiteral("TREE_RANK")}, {QStringLiteral("EMP_FNAME")}, {QStringLiteral("EMP_NNAME")},
                      {QStringLiteral("EMP_SNAME")}, {QStringLiteral("EMP_TAB")}, {QStringLiteral("EMPS_ID")}});
    // Within one rank, the sort above orders rows by EMP_FNAME, EMP_NNAME, EMP_SNAME and then
    // EMP_TAB, with EMPS_ID last to order rows the others leave tied. The cursor then starts on
    // the first row.
    DSetEmpFind.First();
    if (resume.empty()) return;
    QHash<int64_t, int> rowOf;
    const int empsCol = DSetEmpFind.ColumnIndex(QStringLiteral("EMPS_ID"));
    // Maps each assignment key to its new 0-based row.
    for (int r = 0; r < DSetEmpFind.RecordCount(); ++r) rowOf.insert(DSetEmpFind.ValueAt(r, empsCol).toInt64(), r);
    m_searchFrom = DSetEmpFind.RecordCount();  // nothing after it is left: the walk is over
    for (size_t i = 0; i < resume.size(); ++i) {
        auto it = rowOf.constFind(resume[i].toInt64());
        if (it == rowOf.constEnd()) continue;
        // If the last matched row itself survives (i == 0), the walk goes on after it. Otherwise
        // the first surviving later row has not been tested yet, so the walk starts at it.
        // Example: the last match was at old row 4 and is gone, and old row 5 is now row 3, so
        // m_searchFrom becomes 3. If no collected row survives, the walk stays at the end and the
        // next repeat reports Finished.
        m_searchFrom = i == 0 ? *it + 1 : *it;
        break;
    }
    // SetRecNo is 1-based, so record m_searchFrom is the row just before the next one to test,
    // which matches how Search leaves the cursor on its last match.
    if (m_searchFrom > 0) DSetEmpFind.SetRecNo(m_searchFrom);
}

// Returns the first top-level row in the tree statement's order. It returns 0 when the tree is
// closed or has no top-level row.
int64_t CardIndexData::RootDepartment() const
{
    const MemTable &t = DSetDep.Table();
    if (!t.IsOpen()) return 0;
    const int idCol = t.ColumnIndex(QStringLiteral("DEP_ID")), parentCol = t.ColumnIndex(QStringLiteral("DEP_PARENT"));
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.ValueAt(r, parentCol).toInt64() == 0) return t.ValueAt(r, idCol).toInt64();
    return 0;
}

// Returns false both for an unknown key and when the tree is closed.
bool CardIndexData::IsTopLevel(int64_t depId) const
{
    const MemTable &t = DSetDep.Table();
    if (!t.IsOpen()) return false;
    const int idCol = t.ColumnIndex(QStringLiteral("DEP_ID")), parentCol = t.ColumnIndex(QStringLiteral("DEP_PARENT"));
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.ValueAt(r, idCol).toInt64() == depId) return t.ValueAt(r, parentCol).toInt64() == 0;
    return false;
}

// Returns empty text for an unknown key or a closed tree.
QString CardIndexData::DepartmentText(int64_t depId) const
{
    const MemTable &t = DSetDep.Table();
    if (!t.IsOpen()) return {};
    const int idCol = t.ColumnIndex(QStringLiteral("DEP_ID")), textCol = t.ColumnIndex(QStringLiteral("DEP_DEF"));
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.ValueAt(r, idCol).toInt64() == depId) return t.ValueAt(r, textCol).toString();
    return {};
}

// Builds a child-to-parent map and counts the steps up to a row whose parent is 0. Example:
// organisation A has parent 0 and department B sits under A, so B gives 1 and A gives 0. A parent
// key missing from the map reads as 0 and ends the count, and the cap at the map's size stops a
// loop in the data.
int CardIndexData::DepartmentLevel(int64_t depId) const
{
    const MemTable &t = DSetDep.Table();
    if (!t.IsOpen()) return -1;
    const int idCol = t.ColumnIndex(QStringLiteral("DEP_ID")), parentCol = t.ColumnIndex(QStringLiteral("DEP_PARENT"));
    QHash<int64_t, int64_t> parent;
    for (int r = 0; r < t.RecordCount(); ++r) parent.insert(t.ValueAt(r, idCol).toInt64(), t.ValueAt(r, parentCol).toInt64());
    if (!parent.contains(depId)) return -1;
    int level = 0;
    for (int64_t k = depId; parent.value(k, 0) != 0 && level <= parent.size(); k = parent.value(k)) ++level;
    return level;
}

void CardIndexData::ReadList()
{
    // A new reading keeps the filter the grid's filter row put on the list.
    const auto filter = DSetEmpList.Filter();
    // Closing and opening again runs the current statement with the current parameters. The filter
    // is taken before Close and put back after Open. The sort is applied afterwards because the
    // list statements carry no ORDER BY.
    DSetEmpList.Close();
    DSetEmpList.Open();
    if (filter) DSetEmpList.SetFilter(filter);
    ApplySort();
}

// A top-level node shows the whole organisation; any other node shows only the assignments placed
// in it. The selection is recorded only after ReadList returns, so if the read throws, the
// previous selection stays recorded.
void CardIndexData::SelectDepartment(int64_t depId)
{
    const bool top = IsTopLevel(depId);
    DSetEmpList.SetSelectSql(EmployeeListSql(top));
    DSetEmpList.SetParam(QStringLiteral("DEP_ID"), depId);
    ReadList();
    m_selected = depId;
    m_hasSelection = true;
}

void CardIndexData::Reread()
{
    // Names may have been added or changed meanwhile (the editor opens the directories).
    for (DataSet *d : {&DSetProfession, &DSetQualificCat, &DSetQualificLevel})
        if (d->IsOpen()) d->Refresh();
    // The row number is taken before the list is read again and is clamped to the new row count: a
    // list that shrank from 7 rows to 5 comes back on row 5. If SetRecNo reports failure, the
    // first row is used.
    if (m_hasSelection) {
        const int recNo = DSetEmpList.RecNo();
        ReadList();
        if (!DSetEmpList.SetRecNo(std::min(std::max(recNo, 1), DSetEmpList.RecordCount()))) DSetEmpList.First();
    }
    // The search list is rebuilt too, keeping a walk under way.
    OpenSearchList();
}

// --- sort ----------------------------------------------------------------------------------------

QString CardIndexData::SortField() const
{
    // SortByColumn and SetSortColumn keep m_sortColumn in range, so the index is valid here.
    return QString::fromUtf8(Columns()[size_t(m_sortColumn)].field);
}

void CardIndexData::SortByColumn(int index)
{
    // An index outside the twelve columns falls back to column 0, EMP_TAB.
    if (index < 0 || index >= int(Columns().size())) index = 0;
    m_sortColumn = index;
    ApplySort();
}

void CardIndexData::ApplySort()
{
    if (!DSetEmpList.IsOpen()) return;
    // The cursor is moved back to the first row only when RecNo was 1 or less; otherwise it stays
    // where Sort puts it.
    const bool atTop = DSetEmpList.RecNo() <= 1;
    DSetEmpList.Sort({{SortField()}});
    if (atTop) DSetEmpList.First();
}

int CardIndexData::ReadSortSetting(const SettingsFile &ini)
{
    // A stored value outside the column range, such as 12 or -1, reads as 0.
    const int v = ini.ReadInteger(kSection, kSortKey, 0);
    return v >= 0 && v < int(Columns().size()) ? v : 0;
}

void CardIndexData::WriteSortSetting(SettingsFile &ini, int index)
{
    // Written unchecked; ReadSortSetting validates the value on the way back.
    ini.WriteInteger(kSection, kSortKey, index);
}

// --- search --------------------------------------------------------------------------------------

bool CardIndexData::Match::operator()(const Value &tab, const Value &surname) const
{
    // Number matching compares the start of the decimal text: "12" matches EMP_TAB 12, 120 and
    // 1234 but not 312. A null number never matches. Otherwise the start of the surname is
    // compared, ignoring case.
    if (byNumber) return !tab.isNull() && QString::number(tab.toInt64()).startsWith(text);
    return surname.toString().startsWith(text, Qt::CaseInsensitive);
}

CardIndexData::Match CardIndexData::MatchFor(const QString &text) const
{
    Match m;
    bool ok = false;
    // Only a non-negative whole number selects number matching. Its text is rewritten from the
    // number, so "007" searches for "7", while "-5" or "12a" search surnames.
    const qlonglong number = text.toLongLong(&ok);
    if (ok && number >= 0) {
        m.byNumber = true;
        m.text = QString::number(number);
    } else {
        m.text = text;
    }
    return m;
}

bool CardIndexData::FindInGrid(const Match &match, int fromRow)
{
    const MemTable &t = DSetEmpList.Table();
    const int tabCol = t.ColumnIndex(QStringLiteral("EMP_TAB")), nameCol = t.ColumnIndex(QStringLiteral("EMP_FNAME"));
    // fromRow is a 0-based table row, while SetRecNo takes a 1-based record number, hence r + 1. A
    // negative start is treated as 0. Rows are tested in the table's current order.
    for (int r = std::max(fromRow, 0); r < t.RecordCount(); ++r)
        if (match(t.ValueAt(r, tabCol), t.ValueAt(r, nameCol))) return DSetEmpList.SetRecNo(r + 1);
    return false;
}

bool CardIndexData::ListShows(const Value &empsId) const
{
    const MemTable &t = DSetEmpList.Table();
    const int col = t.ColumnIndex(QStringLiteral("EMPS_ID"));
    // Looks for the assignment key among the list's rows by a linear scan.
    for (int r = 0; r < t.RecordCount(); ++r)
        if (Value::Compare(t.ValueAt(r, col), empsId) == 0) return true;
    return false;
}

CardIndexData::SearchResult CardIndexData::Search(const QString &rawText)
{
    SearchResult result;
    // Surrounding spaces are dropped. Empty text returns Nothing and leaves the walk state as it
    // was.
    const QString text = rawText.trimmed();
    if (text.isEmpty()) return result;
    const Match match = MatchFor(text);
    const MemTable &f = DSetEmpFind;
    const int tabCol = f.ColumnIndex(QStringLiteral("EMP_TAB")), nameCol = f.ColumnIndex(QStringLiteral("EMP_FNAME"));
    const int depCol = f.ColumnIndex(QStringLiteral("DEP_ID")), empsCol = f.ColumnIndex(QStringLiteral("EMPS_ID"));

    // The same text as last time continues from m_searchFrom; a new text restarts at row 0 and
    // becomes the remembered text.
    const bool again = text == m_lastSearch;
    int from = 0;
    if (again) {
        from = m_searchFrom;  // the row after the last match
    } else {
        m_lastSearch = text;
    }
    // What was shown before is kept so that a failed walk can put it back.
    const bool hadSelection = m_hasSelection;
    const int64_t shownBefore = m_selected;
    const int rowBefore = DSetEmpList.IsOpen() ? DSetEmpList.RecNo() : 0;
    bool entered = false;  // a department was read for this search
    // Rows are tested in search-list order, that is, department by department down the tree.
    for (int r = from; r < f.RecordCount(); ++r) {
        if (!match(f.ValueAt(r, tabCol), f.ValueAt(r, nameCol))) continue;
        const int64_t dep = f.ValueAt(r, depCol).toInt64();
        // Reading another department replaces the grid's list, and entered records that this
        // happened.
        if (!m_hasSelection || dep != m_selected) {
            SelectDepartment(dep);
            entered = true;
        }
        // A match the filter hides is passed over.
        if (!ListShows(f.ValueAt(r, empsCol))) continue;
        // m_searchFrom becomes the row after the hit, and the cursor of the search list rests on
        // the hit itself (1-based r + 1).
        m_searchFrom = r + 1;
        DSetEmpFind.SetRecNo(r + 1);
        // The grid row chosen need not be the employee of row r: FindInGrid lands on the first
        // grid row that matches, in the list's own sort order. Only a repeat inside the department
        // already shown steps on from the current grid row; RecNo, read as a 0-based start, is the
        // row after the current one.
        if (again && !entered) {
            // the next matching row of the department shown, else the first one again
            if (!FindInGrid(match, DSetEmpList.RecNo())) FindInGrid(match, 0);
        } else {
            FindInGrid(match, 0);
        }
        result.outcome = SearchOutcome::Found;
        result.department = m_selected;
        // departmentChanged is true when nothing was selected before or when another department is
        // now shown.
        result.departmentChanged = !hadSelection || m_selected != shownBefore;
        return result;
    }

    // Nothing (more): the department shown before comes back if others were read on the way.
    if (entered && hadSelection) {
        // Happens only when the search read other departments and something was shown before. The
        // old row number is restored, clamped to the list's new length.
        SelectDepartment(shownBefore);
        if (rowBefore > 0) DSetEmpList.SetRecNo(std::min(rowBefore, DSetEmpList.RecordCount()));
    }
    m_lastSearch.clear();  // the next search starts from the top
    // A repeated text that runs off the end reports Finished; a new text with no visible match
    // reports NotFound. In both cases m_lastSearch is cleared, so typing the same text again
    // starts a new search.
    result.outcome = again ? SearchOutcome::Finished : SearchOutcome::NotFound;
    result.department = m_selected;
    // If nothing was shown before, the last department read on the way stays shown, and this
    // reports the change.
    result.departmentChanged = m_hasSelection && (!hadSelection || m_selected != shownBefore);
    m_searchFrom = 0;
    // Rewinds the cursor of the search list together with m_searchFrom = 0.
    DSetEmpFind.First();
    return result;
}

// --- prints --------------------------------------------------------------------------------------

void CardIndexData::OpenHeadingRecord(MemTable &heading, const QDate &reportDate, const QString &organisationName)
{
    // Types after the scratch table: TMPC_DATE, TMPC_VCHAR (500), TMPC_INTEGER.
    heading.SetColumns({{QStringLiteral("DATE_BEGIN"), ColumnType::Date, 0},
                        {QStringLiteral("DATE_END"), ColumnType::Date, 0},
                        {QStringLiteral("DEP_DEF"), ColumnType::Text, 500},
                        {QStringLiteral("CUR_YEAR"), ColumnType::Integer, 0},
                        {QStringLiteral("RATL_DEF"), ColumnType::Text, 500},
                        {QStringLiteral("RATL_ID"), ColumnType::Integer, 0}});
    heading.Open();
    // Only DATE_BEGIN and DEP_DEF are given; the other four columns stay as Append leaves them for
    // a print to fill.
    heading.Append({{QStringLiteral("DATE_BEGIN"), reportDate}, {QStringLiteral("DEP_DEF"), organisationName}});
}

// --- delete --------------------------------------------------------------------------------------

QString CardIndexData::DeleteQuestion(const QStringList &nameTexts)
{
    // The name parts are joined with single spaces inside the quotes.
    return QStringLiteral("Вы действительно хотите удалить работника - \"") + nameTexts.join(QLatin1Char(' '))
           + QStringLiteral("\"");
}

QString CardIndexData::DeleteWarning()
{
    return QStringLiteral("При удалении записи будет удалена вся текущая и хранимая информиция выбранного работника. "
                          "Подтвердите удаление.");
}

void CardIndexData::DeleteCurrentEmployee()
{
    // Does nothing when the list is closed or has no rows.
    if (!DSetEmpList.IsOpen() || DSetEmpList.IsEmpty()) return;
    const int recNo = DSetEmpList.RecNo();
    DSetEmpList.Delete();  // commits; a server error leaves the list as it was
    // The list is read again, and the cursor goes to the same row number clamped to the new count,
    // or to the first row when SetRecNo reports failure. Deleting row 5 of 5 lands on row 4.
    ReadList();
    if (!DSetEmpList.SetRecNo(std::min(recNo, DSetEmpList.RecordCount()))) DSetEmpList.First();
    // The search list is rebuilt so the deleted employee's rows leave it; a walk under way resumes
    // at the next surviving row.
    OpenSearchList();
}
