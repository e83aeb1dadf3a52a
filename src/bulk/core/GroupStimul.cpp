/*
 * Core of the group allowance window. It fills EmpList or StaffList from a department branch, with
 * every row unticked. It keeps one editable allowance detail per page, keyed by that list's
 * current row through CurrentKey. RefreshDetail must run after the list's row changes so that the
 * detail follows it. Both details write through the shared m_detailWrite. Run applies one
 * allowance kind to every ticked row in a separate write transaction, which is committed after the
 * last row. Close cancels pending detail edits and rolls m_detailWrite back.
 */
#include "bulk/core/GroupStimul.h"

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }

// Null and 0 both count as no figure.
bool NonZero(const Value &v) { return !v.isNull() && v.toDouble() != 0; }

// The code column's drop-down sets STIM_ID_COD, the name column's STIM_ID: they follow each
// other. A non-zero percentage clears a non-zero sum and the other way round.
void DetailFieldChanged(DataSet &set, int column)
{
    const int kind = set.ColumnIndex("STIM_ID"), kindByCode = set.ColumnIndex("STIM_ID_COD");
    // Each line writes only when the two kind columns differ. So choosing a kind in either
    // drop-down copies its id to the other, and a value that is already equal causes no further
    // write.
    if (column == kindByCode && !(set.Field(kind) == set.Field(kindByCode))) set.SetField(kind, set.Field(kindByCode));
    if (column == kind && !(set.Field(kind) == set.Field(kindByCode))) set.SetField(kindByCode, set.Field(kind));
    const int percent = set.ColumnIndex("STIM_PERCENT"), sum = set.ColumnIndex("STIM_SUM");
    // A figure is cleared only when both are non-zero, and the column just edited wins. Typing a
    // percentage over a sum sets the sum to an empty Money. Typing a sum sets the percentage to
    // 0.0.
    if (!NonZero(set.Field(percent)) || !NonZero(set.Field(sum))) return;
    if (column == percent) set.SetField(sum, Value(Money()));
    else if (column == sum) set.SetField(percent, Value(0.0));
}
}

GroupStimul::GroupStimul(Database &db, Transaction &read, int organisationKey)
    : m_db(db), m_read(read), m_detailWrite(db, Transaction::Kind::Write), m_org(organisationKey),
      DSetEmpStimul(read, m_detailWrite), DSetStaffStimul(read, m_detailWrite)
{
    // FLAG comes first. The column order here is the order in which MakeEmployeeList appends its
    // values.
    EmpList.SetColumns({{"FLAG", ColumnType::Bool},
                        {"EMPS_ID", ColumnType::Key},
                        {"EMP_ID", ColumnType::Integer},
                        {"EMP_TAB", ColumnType::Integer},
                        {"EMP_FNAME", ColumnType::Text, 50},
                        {"EMP_NNAME", ColumnType::Text, 50},
                        {"EMP_SNAME", ColumnType::Text, 50},
                        {"PROF_ID", ColumnType::Integer},
                        {"PROF_DEF", ColumnType::Text, 200},
                        {"QUAC_ID", ColumnType::Integer},
                        {"QUAC_DEF", ColumnType::Text, 100},
                        {"QUAL_ID", ColumnType::Integer},
                        {"QUAL_DEF", ColumnType::Text, 100},
                        {"EMPS_DADM", ColumnType::Date},
                        {"EMPS_DDISM", ColumnType::Date}});
    StaffList.SetColumns({{"FLAG", ColumnType::Bool},
                          {"STF_ID", ColumnType::Key},
                          {"DEP_ID", ColumnType::Integer},
                          {"DEP_DEF", ColumnType::Text, 100},
                          {"PROF_ID", ColumnType::Integer},
                          {"PROF_COD", ColumnType::Integer},
                          {"PROF_DEF", ColumnType::Text, 200},
                          {"STF_VACANCY", ColumnType::Double}});
    // The details' lookup fields refer to Lookups.Kinds, which stays empty until Open reads it.
    DefineDetails();
}

GroupStimul::~GroupStimul()
{
    // Close runs here as well, so pending detail edits are cancelled and m_detailWrite is rolled
    // back.
    Close();
}

void GroupStimul::DefineDetails()
{
    DataSet &e = DSetEmpStimul;
    // STIM_ID is selected twice. The alias STIM_ID_COD backs the code column and is never written
    // by the insert or the update.
    e.SetSelectSql("SELECT EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                   "FROM EMPSSTIMULATE WHERE EMPS_ID = :EMPS_ID ORDER BY EMPSS_ID");
    e.SetInsertSql("INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                   "VALUES (:EMPSS_ID, :EMP_ID, :EMPS_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    e.SetUpdateSql("UPDATE EMPSSTIMULATE SET STIM_ID = :STIM_ID, STIM_PERCENT = :STIM_PERCENT, STIM_SUM = :STIM_SUM "
                   "WHERE EMPSS_ID = :OLD_EMPSS_ID");
    e.SetDeleteSql("DELETE FROM EMPSSTIMULATE WHERE EMPSS_ID = :OLD_EMPSS_ID");
    e.SetRefreshSql("SELECT EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                    "FROM EMPSSTIMULATE WHERE EMPSS_ID = :EMPSS_ID");
    // The EMPSS_ID key is taken from GEN_EMPSSTIMULATE when the row is created.
    e.SetKey("EMPSS_ID", "GEN_EMPSSTIMULATE", DataSet::KeyTiming::OnNewRow);
    // A new allowance takes EMP_ID and EMPS_ID from the employee list's current row. With a closed
    // or empty list both are 0.
    e.SetOnNewRow([this](DataSet &s) {
        s.SetField("EMP_ID", Value(CurrentKey(Page::Employees, "EMP_ID")));
        s.SetField("EMPS_ID", Value(CurrentKey(Page::Employees, "EMPS_ID")));
    });

    DataSet &p = DSetStaffStimul;
    p.SetSelectSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                   "FROM STAFFSTIMULATE WHERE STF_ID = :STF_ID ORDER BY STFS_ID");
    p.SetInsertSql("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                   "VALUES (:STFS_ID, :STF_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    p.SetUpdateSql("UPDATE STAFFSTIMULATE SET STIM_ID = :STIM_ID, STIM_PERCENT = :STIM_PERCENT, STIM_SUM = :STIM_SUM "
                   "WHERE STFS_ID = :OLD_STFS_ID");
    p.SetDeleteSql("DELETE FROM STAFFSTIMULATE WHERE STFS_ID = :OLD_STFS_ID");
    p.SetRefreshSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                    "FROM STAFFSTIMULATE WHERE STFS_ID = :STFS_ID");
    p.SetKey("STFS_ID", "GEN_STAFFSTIMULATE", DataSet::KeyTiming::OnNewRow);
    p.SetOnNewRow([this](DataSet &s) { s.SetField("STF_ID", Value(CurrentKey(Page::Staff, "STF_ID"))); });

    // For both details, the code, name and flag of the kind are looked up in Lookups.Kinds by
    // STIM_ID. The check reports a row without a kind against the STIM_ID field.
    for (DataSet *d : {&e, &p}) {
        d->AddLookupField("STIM_COD", "STIM_ID", Lookups.Kinds, "STIM_ID", "STIM_COD");
        d->AddLookupField("STIM_NAME", "STIM_ID", Lookups.Kinds, "STIM_ID", "STIM_NAME");
        d->AddLookupField("STIM_FLAG", "STIM_ID", Lookups.Kinds, "STIM_ID", "STIM_FLAG");
        d->AddCheck([](const DataSet &s) -> std::optional<CheckFailure> {
            if (s.Field("STIM_ID").isNull()) return CheckFailure{S(AllowanceKindMissing), "STIM_ID"};
            return std::nullopt;
        });
        // both grids keep at most one of the two figures, as every allowance grid does
        d->SetOnFieldChanged([](DataSet &s, int column) { DetailFieldChanged(s, column); });
    }
}

void GroupStimul::Open()
{
    // Only the look-up lists are read here. The two lists are filled by MakeEmployeeList and
    // MakeStaffList.
    Lookups.Read(m_read, m_org);
}

void GroupStimul::Close()
{
    for (DataSet *d : {&DSetEmpStimul, &DSetStaffStimul}) {
        // An unposted edit or insert is cancelled before the detail closes. The rollback then
        // undoes the uncommitted work of m_detailWrite.
        if (d->GetState() == DataSet::State::Edit || d->GetState() == DataSet::State::Insert) d->Cancel();
        d->Close();
    }
    m_detailWrite.Rollback();
    EmpList.Close();
    StaffList.Close();
}

void GroupStimul::MakeEmployeeList(int64_t depId)
{
    // The list is opened and filled slice by slice from the branch keys, with notifications off
    // until the sort and the move to the first row are done.
    const std::vector<int64_t> keys = BranchKeys(m_read, m_org, depId);
    EmpList.Open();
    EmpList.DisableNotifications();
    ForEachKeySlice(keys, [&](const QString &list) {
        Statement st(m_read,
                     "SELECT EMPS_ID, EL.EMP_ID, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, ES.PROF_ID, PROF_DEF, "
                     "ES.QUAC_ID, QUAC_DEF, QUAL_ID, EMPS_DADM, EMPS_DDISM "
                     "FROM EMPSTAF ES LEFT JOIN QUALIFICCAT Q ON ES.QUAC_ID = Q.QUAC_ID, EMPLIST EL, PROFESSION P "
                     "WHERE ES.EMP_ID = EL.EMP_ID AND ES.PROF_ID = P.PROF_ID AND ES.DEP_ID IN (" + list + ")");
        st.Open();
        while (st.Fetch())
            EmpList.AppendValues({Value::FromBool(false), st.Get(0), st.Get(1), st.Get(2), st.Get(3), st.Get(4),
                                  st.Get(5), st.Get(6), st.Get(7), st.Get(8), st.Get(9), st.Get(10),
                                  Lookups.LevelName(st.Get(10)), st.Get(11), st.Get(12)});
        st.Close();
    });
    // The last sort column chosen on the employee page is applied again after each rebuild. The
    // staff list keeps no remembered sort.
    if (!m_empSort.isEmpty()) EmpList.Sort({{m_empSort, false}});
    EmpList.First();
    EmpList.EnableNotifications();
    // Loads the allowances of the new current row, so the detail does not keep showing rows of the
    // previous list.
    RefreshDetail(Page::Employees);
}

void GroupStimul::MakeStaffList(int64_t depId)
{
    const std::vector<int64_t> keys = BranchKeys(m_read, m_org, depId);
    StaffList.Open();
    StaffList.DisableNotifications();
    ForEachKeySlice(keys, [&](const QString &list) {
        Statement st(m_read,
                     "SELECT STF_ID, STF_VACANCY, S.DEP_ID, PROF_COD, PROF_DEF, DEP_DEF, S.PROF_ID "
                     "FROM STAFF S, PROFESSION P, DEPARTMENT D WHERE S.PROF_ID = P.PROF_ID AND S.DEP_ID = D.DEP_ID "
                     "AND S.DEP_ID IN (" + list + ")");
        st.Open();
        while (st.Fetch())
            StaffList.AppendValues({Value::FromBool(false), st.Get(0), st.Get(2), st.Get(5), st.Get(6), st.Get(3),
                                    st.Get(4), st.Get(1)});
        st.Close();
    });
    StaffList.First();
    StaffList.EnableNotifications();
    RefreshDetail(Page::Staff);
}

void GroupStimul::SortList(Page page, const QString &column)
{
    // Only the employee page remembers its sort for the next rebuild.
    if (page == Page::Employees) m_empSort = column;
    MemTable &list = List(page);
    if (list.IsOpen()) list.Sort({{column, false}});
}

std::optional<CheckFailure> GroupStimul::Check(Action action, int64_t kindId, std::optional<double> percent,
                                               std::optional<double> sum)
{
    // Checks run in order: action, kind, then an amount, which is needed only for Add. Each
    // failure names the input it concerns.
    if (action == Action::None) return CheckFailure{S(ActionMissing), QStringLiteral("ACTION")};
    if (kindId == 0) return CheckFailure{S(KindMissing), QStringLiteral("KIND")};
    if (action == Action::Add && !percent && !sum) return CheckFailure{S(AmountMissing), QStringLiteral("PERCENT")};
    return std::nullopt;
}

std::optional<CheckFailure> GroupStimul::Run(Page page, Action action, int64_t kindId, std::optional<double> percent,
                                             std::optional<double> sum, int *rows)
{
    if (rows) *rows = 0;
    if (auto refused = Check(action, kindId, percent, sum)) return refused;
    MemTable &list = List(page);
    // A closed or empty list is no refusal. The result is nullopt and *rows stays 0.
    if (!list.IsOpen() || list.IsEmpty()) return std::nullopt;

    const bool employees = page == Page::Employees;
    // The deletes find their rows by the assignment (or position) alone: "+ 0" keeps the server
    // from also walking the index of the kind, which holds every row of it in the database.
    QString sql;
    if (employees)
        sql = action == Action::Add
                  ? "INSERT INTO EMPSSTIMULATE(EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                    "VALUES(:EMP_ID,:EMPS_ID,:STIM_ID,:STIM_PERCENT,:STIM_SUM)"
                  : "DELETE FROM EMPSSTIMULATE WHERE EMPS_ID = :EMPS_ID AND EMP_ID + 0 = :EMP_ID AND STIM_ID + 0 = :STIM_ID";
    else
        sql = action == Action::Add ? "INSERT INTO STAFFSTIMULATE(STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                                      "VALUES(:STF_ID,:STIM_ID,:STIM_PERCENT,:STIM_SUM)"
                                    : "DELETE FROM STAFFSTIMULATE WHERE STF_ID = :STF_ID AND STIM_ID + 0 = :STIM_ID";

    const int empsCol = list.ColumnIndex("EMPS_ID"), empCol = list.ColumnIndex("EMP_ID"),
              stfCol = list.ColumnIndex("STF_ID");
    Transaction tr(m_db, Transaction::Kind::Write);
    int done = 0;
    {
        Statement st(tr, sql);
        // The kind and the figures are bound once. Inside the loop only the row keys change.
        st.Set(QStringLiteral("STIM_ID"), Value(kindId));
        if (action == Action::Add) {
            st.Set(QStringLiteral("STIM_PERCENT"), percent ? Value(*percent) : Value());
            // A sum is rounded to the kopeck with ties to even. A figure that was not given is
            // written as null.
            st.Set(QStringLiteral("STIM_SUM"), sum ? Value(ToKopeckHalfEven(*sum)) : Value());
        }
        // Rows are read by index, so the list's current row does not move.
        for (int r = 0; r < list.RecordCount(); ++r) {
            if (!Ticks::IsTicked(list, r)) continue;
            if (employees) {
                st.Set(QStringLiteral("EMPS_ID"), list.ValueAt(r, empsCol));
                st.Set(QStringLiteral("EMP_ID"), list.ValueAt(r, empCol));
            } else {
                st.Set(QStringLiteral("STF_ID"), list.ValueAt(r, stfCol));
            }
            // If Execute throws, the loop stops before Commit and *rows stays 0.
            st.Execute();
            ++done;
        }
    }
    // The statement's block has ended, so it is gone before the commit. *rows is set only after
    // the commit.
    tr.Commit();
    if (rows) *rows = done;
    return std::nullopt;
}

int64_t GroupStimul::CurrentKey(Page page, const char *field) const
{
    const MemTable &list = page == Page::Employees ? EmpList : StaffList;
    // A closed or empty list gives 0, which RefreshDetail turns into a null parameter.
    if (!list.IsOpen() || list.IsEmpty()) return 0;
    return list.Field(QString::fromLatin1(field)).toInt64();
}

void GroupStimul::RefreshDetail(Page page)
{
    DataSet &d = Detail(page);
    if (d.GetState() == DataSet::State::Edit || d.GetState() == DataSet::State::Insert) {
        // A pending detail edit is posted before the detail switches rows. A refusal is thrown as
        // CheckError, and the detail stays open on its old parent.
        if (auto refused = d.Post()) throw CheckError(*refused);
    }
    const bool employees = page == Page::Employees;
    const int64_t key = CurrentKey(page, employees ? "EMPS_ID" : "STF_ID");
    d.Close();
    // Key 0 binds null, and comparing with null selects no rows, so the detail opens empty.
    d.SetParam(employees ? "EMPS_ID" : "STF_ID", key ? Value(key) : Value());
    d.Open();
}

bool GroupStimul::InsertAllowance(Page page)
{
    const MemTable &list = List(page);
    // A closed or empty list gives false, because a new allowance would have no assignment or
    // position to belong to.
    if (!list.IsOpen() || list.IsEmpty()) return false;
    DataSet &d = Detail(page);
    if (!d.IsOpen()) RefreshDetail(page);
    d.Append();
    return true;
}

QString GroupStimul::DeleteQuestion(Page page) const
{
    const DataSet &d = page == Page::Employees ? DSetEmpStimul : DSetStaffStimul;
    // The question ends with the current allowance's kind name in quotes. The quotes are empty
    // when the detail is closed or empty.
    const QString name = d.IsOpen() && !d.IsEmpty() ? d.Field("STIM_NAME").toString() : QString();
    return S(DeleteQuestionStart) + QLatin1Char('"') + name + QLatin1Char('"');
}
