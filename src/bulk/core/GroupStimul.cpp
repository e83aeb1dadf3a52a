#include "bulk/core/GroupStimul.h"
#include "schema/ColumnTitles.h"
#include "db/OperationTag.h"
#include <QStringList>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }

bool NonZero(const Value &v) { return !v.isNull() && v.toDouble() != 0; }

// The code column's drop-down sets STIM_ID_COD, the name column's STIM_ID: they follow each
// other. A non-zero percentage clears a non-zero sum and the other way round.
void DetailFieldChanged(DataSet &set, int column)
{
    const int kind = set.ColumnIndex("STIM_ID"), kindByCode = set.ColumnIndex("STIM_ID_COD");
    if (column == kindByCode && !(set.Field(kind) == set.Field(kindByCode))) set.SetField(kind, set.Field(kindByCode));
    if (column == kind && !(set.Field(kind) == set.Field(kindByCode))) set.SetField(kindByCode, set.Field(kind));
    const int percent = set.ColumnIndex("STIM_PERCENT"), sum = set.ColumnIndex("STIM_SUM");
    if (!NonZero(set.Field(percent)) || !NonZero(set.Field(sum))) return;
    if (column == percent) set.SetField(sum, Value(Money()));
    else if (column == sum) set.SetField(percent, Value(0.0));
}
}

GroupStimul::GroupStimul(Database &db, Transaction &read, int organisationKey)
    : m_db(db), m_read(read), m_detailWrite(db, Transaction::Kind::Write), m_org(organisationKey),
      DSetEmpStimul(read, m_detailWrite), DSetStaffStimul(read, m_detailWrite)
{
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
    DefineDetails();
}

GroupStimul::~GroupStimul()
{
    Close();
}

void GroupStimul::DefineDetails()
{
    DataSet &e = DSetEmpStimul;
    e.SetSelectSql("SELECT EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                   "FROM EMPSSTIMULATE WHERE EMPS_ID = :EMPS_ID ORDER BY EMPSS_ID");
    e.SetInsertSql("INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                   "VALUES (:EMPSS_ID, :EMP_ID, :EMPS_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    e.SetFieldTitles(ColumnTitle);
    e.SetUpdateSql("UPDATE EMPSSTIMULATE SET STIM_ID = :STIM_ID, STIM_PERCENT = :STIM_PERCENT, STIM_SUM = :STIM_SUM "
                   "WHERE EMPSS_ID = :OLD_EMPSS_ID");
    e.SetDeleteSql("DELETE FROM EMPSSTIMULATE WHERE EMPSS_ID = :OLD_EMPSS_ID");
    e.SetOperationDescription([](const DataSet &) { return QStringLiteral("Групповая обработка доплат: правка доплаты"); });
    e.SetRefreshSql("SELECT EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                    "FROM EMPSSTIMULATE WHERE EMPSS_ID = :EMPSS_ID");
    e.SetKey("EMPSS_ID", "GEN_EMPSSTIMULATE", DataSet::KeyTiming::OnNewRow);
    e.SetOnNewRow([this](DataSet &s) {
        s.SetField("EMP_ID", Value(CurrentKey(Page::Employees, "EMP_ID")));
        s.SetField("EMPS_ID", Value(CurrentKey(Page::Employees, "EMPS_ID")));
    });

    DataSet &p = DSetStaffStimul;
    p.SetSelectSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                   "FROM STAFFSTIMULATE WHERE STF_ID = :STF_ID ORDER BY STFS_ID");
    p.SetInsertSql("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                   "VALUES (:STFS_ID, :STF_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    p.SetFieldTitles(ColumnTitle);
    p.SetUpdateSql("UPDATE STAFFSTIMULATE SET STIM_ID = :STIM_ID, STIM_PERCENT = :STIM_PERCENT, STIM_SUM = :STIM_SUM "
                   "WHERE STFS_ID = :OLD_STFS_ID");
    p.SetDeleteSql("DELETE FROM STAFFSTIMULATE WHERE STFS_ID = :OLD_STFS_ID");
    p.SetOperationDescription([](const DataSet &) { return QStringLiteral("Групповая обработка доплат: правка доплаты"); });
    p.SetRefreshSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                    "FROM STAFFSTIMULATE WHERE STFS_ID = :STFS_ID");
    p.SetKey("STFS_ID", "GEN_STAFFSTIMULATE", DataSet::KeyTiming::OnNewRow);
    p.SetOnNewRow([this](DataSet &s) { s.SetField("STF_ID", Value(CurrentKey(Page::Staff, "STF_ID"))); });

    for (Page page : {Page::Employees, Page::Staff}) {
        DataSet::Listener l;
        l.stateChanged = [this, page](DataSet::State s) {
            if (s == DataSet::State::Browse) TakeDetailAsRead(page);
        };
        l.rows.removed = [this, page](int) { TakeDetailAsRead(page); };
        Detail(page).AddListener(std::move(l));
    }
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
    Lookups.Read(m_read, m_org);
}

void GroupStimul::Close()
{
    for (DataSet *d : {&DSetEmpStimul, &DSetStaffStimul}) {
        if (d->GetState() == DataSet::State::Edit || d->GetState() == DataSet::State::Insert) d->Cancel();
        d->Close();
    }
    m_detailWrite.Rollback();
    EmpList.Close();
    StaffList.Close();
}

void GroupStimul::MakeEmployeeList(int64_t depId)
{
    m_listDep[0] = depId;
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
    if (!m_empSort.isEmpty()) EmpList.Sort({{m_empSort, false}});
    EmpList.First();
    EmpList.EnableNotifications();
    ReadAllowances(Page::Employees);
    RefreshDetail(Page::Employees);
}

void GroupStimul::MakeStaffList(int64_t depId)
{
    m_listDep[1] = depId;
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
    ReadAllowances(Page::Staff);
    RefreshDetail(Page::Staff);
}

void GroupStimul::SortList(Page page, const QString &column)
{
    if (page == Page::Employees) m_empSort = column;
    MemTable &list = List(page);
    if (list.IsOpen()) list.Sort({{column, false}});
}

std::optional<CheckFailure> GroupStimul::Check(Action action, int64_t kindId, std::optional<double> percent,
                                               std::optional<double> sum)
{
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
    if (!list.IsOpen() || list.IsEmpty()) return std::nullopt;

    const bool employees = page == Page::Employees;
    const QString sql = employees ? "INSERT INTO EMPSSTIMULATE(EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                                    "VALUES(:EMP_ID,:EMPS_ID,:STIM_ID,:STIM_PERCENT,:STIM_SUM)"
                                  : "INSERT INTO STAFFSTIMULATE(STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                                    "VALUES(:STF_ID,:STIM_ID,:STIM_PERCENT,:STIM_SUM)";

    const int empsCol = list.ColumnIndex("EMPS_ID"), empCol = list.ColumnIndex("EMP_ID"),
              stfCol = list.ColumnIndex("STF_ID");
    const int side = employees ? 0 : 1;
    const QString table = employees ? QStringLiteral("EMPSSTIMULATE") : QStringLiteral("STAFFSTIMULATE");
    const QString rowKey = employees ? QStringLiteral("EMPSS_ID") : QStringLiteral("STFS_ID");
    const QString owner = employees ? QStringLiteral("EMPS_ID") : QStringLiteral("STF_ID");
    Transaction tr(m_db, Transaction::Kind::Write);
    {
        QStringList parts{QStringLiteral("%1 %2").arg(action == Action::Add ? QStringLiteral("добавлена") : QStringLiteral("удалена"),
                                                      Lookups.KindCode(kindId))};
        const QString dep = Lookups.DepartmentText(m_listDep[employees ? 0 : 1]);
        if (!dep.isEmpty()) parts << dep;
        if (!employees) parts << QStringLiteral("штатное расписание");
        parts << RecordsText(Ticks::CountTicked(list));
        TagOperation(tr, QStringLiteral("Групповая обработка доплат: ") + parts.join(QStringLiteral(", ")));
    }
    int done = 0;
    {
        std::vector<RowChange> changed;
        if (action == Action::Add) {
            Statement st(tr, sql);
            st.Set(QStringLiteral("STIM_ID"), Value(kindId));
            st.Set(QStringLiteral("STIM_PERCENT"), percent ? Value(*percent) : Value());
            st.Set(QStringLiteral("STIM_SUM"), sum ? Value(ToKopeckHalfEven(*sum)) : Value());
            for (int r = 0; r < list.RecordCount(); ++r) {
                if (!Ticks::IsTicked(list, r)) continue;
                if (employees) {
                    st.Set(QStringLiteral("EMPS_ID"), list.ValueAt(r, empsCol));
                    st.Set(QStringLiteral("EMP_ID"), list.ValueAt(r, empCol));
                } else {
                    st.Set(QStringLiteral("STF_ID"), list.ValueAt(r, stfCol));
                }
                st.Execute();
                ++done;
            }
        } else {
            // The allowances of the kind as they are now, locked; each must be one read, unchanged.
            // The deletes go by the row's own key, so one added meanwhile is never taken along.
            // They are found by the assignment (or position) alone: "+ 0" keeps the server from
            // also walking the index of the kind, which holds every row of it in the database.
            Statement now(tr, QStringLiteral("SELECT %1, STIM_PERCENT, STIM_SUM FROM %2 WHERE %3 = :OWNER%4 "
                                             "AND STIM_ID + 0 = :STIM_ID WITH LOCK")
                                  .arg(rowKey, table, owner, employees ? QStringLiteral(" AND EMP_ID + 0 = :EMP_ID") : QString()));
            now.Set(QStringLiteral("STIM_ID"), Value(kindId));
            Statement del(tr, QStringLiteral("DELETE FROM %1 WHERE %2 = :ROW_ID").arg(table, rowKey));
            for (int r = 0; r < list.RecordCount(); ++r) {
                if (!Ticks::IsTicked(list, r)) continue;
                const Value key = list.ValueAt(r, employees ? empsCol : stfCol);
                const auto read = m_allowancesRead[side].find(key.toInt64());
                now.Set(QStringLiteral("OWNER"), key);
                if (employees) now.Set(QStringLiteral("EMP_ID"), list.ValueAt(r, empCol));
                std::vector<int64_t> ids;
                now.Open();
                while (now.Fetch()) {
                    const int64_t id = now.Get(0).toInt64();
                    const Value p = now.Get(1), s = now.Get(2);
                    const AllowanceRead *was = nullptr;
                    if (read != m_allowancesRead[side].end())
                        for (const AllowanceRead &a : read->second)
                            if (a.id == id && a.kind.toInt64() == kindId) was = &a;
                    RowChange c;
                    c.table = table;
                    c.key = Value(id);
                    c.row = ListRowName(list, r);
                    c.current = {{QStringLiteral("STIM_PERCENT"), p}, {QStringLiteral("STIM_SUM"), s}};
                    if (!was) {
                        c.added = true;
                    } else {
                        if (!SameValue(was->percent, p)) c.columns.push_back({QStringLiteral("STIM_PERCENT"), was->percent, p});
                        if (!SameValue(was->sum, s)) c.columns.push_back({QStringLiteral("STIM_SUM"), was->sum, s});
                    }
                    if (c.added || !c.columns.empty()) changed.push_back(c);
                    ids.push_back(id);
                }
                now.Close();
                if (!changed.empty()) continue;  // only the check goes on, to name every row
                for (int64_t id : ids) {
                    del.Set(QStringLiteral("ROW_ID"), Value(id));
                    del.Execute();
                }
                ++done;
            }
        }
        if (!changed.empty())
            throw RowsChangedError(changed, BulkRowsChangedText(changed), [this, page] { RemakeList(page); });
    }
    tr.Commit();
    ReadAllowances(page);  // what was added or removed is what the list now stands for
    if (rows) *rows = done;
    return std::nullopt;
}

void GroupStimul::ReadAllowances(Page page)
{
    const bool employees = page == Page::Employees;
    const MemTable &list = List(page);
    auto &read = m_allowancesRead[employees ? 0 : 1];
    read.clear();
    if (!list.IsOpen()) return;
    const int keyCol = list.ColumnIndex(employees ? "EMPS_ID" : "STF_ID");
    std::vector<int64_t> keys;
    for (Bookmark b : list.Bookmarks()) keys.push_back(list.ViewOf(b)[keyCol].toInt64());
    const QString sql = employees ? QStringLiteral("SELECT EMPS_ID, EMPSS_ID, STIM_ID, STIM_PERCENT, STIM_SUM "
                                                   "FROM EMPSSTIMULATE WHERE EMPS_ID IN (")
                                  : QStringLiteral("SELECT STF_ID, STFS_ID, STIM_ID, STIM_PERCENT, STIM_SUM "
                                                   "FROM STAFFSTIMULATE WHERE STF_ID IN (");
    ForEachKeySlice(keys, [&](const QString &slice) {
        Statement st(m_read, sql + slice + QStringLiteral(")"));
        st.Open();
        while (st.Fetch())
            read[st.Get(0).toInt64()].push_back({st.Get(1).toInt64(), st.Get(2), st.Get(3), st.Get(4)});
        st.Close();
    });
}

void GroupStimul::TakeDetailAsRead(Page page)
{
    const DataSet &d = Detail(page);
    if (!d.IsOpen() || d.GetState() != DataSet::State::Browse) return;
    const bool employees = page == Page::Employees;
    const int64_t key = CurrentKey(page, employees ? "EMPS_ID" : "STF_ID");
    if (!key) return;
    const MemTable &t = d.Table();
    const int id = t.ColumnIndex(employees ? "EMPSS_ID" : "STFS_ID"), kind = t.ColumnIndex("STIM_ID"),
              percent = t.ColumnIndex("STIM_PERCENT"), sum = t.ColumnIndex("STIM_SUM");
    std::vector<AllowanceRead> rows;
    for (Bookmark b : t.Bookmarks()) {
        const RowView v = t.ViewOf(b);
        rows.push_back({v[id].toInt64(), v[kind], v[percent], v[sum]});
    }
    m_allowancesRead[employees ? 0 : 1][key] = std::move(rows);
}

void GroupStimul::RemakeList(Page page)
{
    if (page == Page::Employees) MakeEmployeeList(m_listDep[0]);
    else MakeStaffList(m_listDep[1]);
}

int GroupStimul::CountTickedHaving(Page page, int64_t kindId)
{
    MemTable &list = List(page);
    if (!list.IsOpen() || list.IsEmpty()) return 0;
    const bool employees = page == Page::Employees;
    const int keyCol = list.RequireColumn(employees ? "EMPS_ID" : "STF_ID");
    std::vector<int64_t> keys;
    for (int r = 0; r < list.RecordCount(); ++r)
        if (Ticks::IsTicked(list, r)) keys.push_back(list.ValueAt(r, keyCol).toInt64());
    int having = 0;
    ForEachKeySlice(keys, [&](const QString &keyList) {
        const QString sql = employees
                                ? "SELECT COUNT(DISTINCT EMPS_ID) FROM EMPSSTIMULATE WHERE STIM_ID + 0 = :STIM_ID AND EMPS_ID IN ("
                                : "SELECT COUNT(DISTINCT STF_ID) FROM STAFFSTIMULATE WHERE STIM_ID + 0 = :STIM_ID AND STF_ID IN (";
        having += int(QueryValue(m_read, sql + keyList + ")", {{"STIM_ID", Value(kindId)}}).toInt64());
    });
    return having;
}

namespace {
// 1 запись, 2 записи, 5 записей
const char *RecordsWord(int n)
{
    const int tens = n % 100, units = n % 10;
    if (tens >= 11 && tens <= 14) return "записей";
    if (units == 1) return "запись";
    if (units >= 2 && units <= 4) return "записи";
    return "записей";
}
}

QString GroupStimul::DoneText(Action action, int rows)
{
    return QStringLiteral("%1: %2 %3")
        .arg(action == Action::Add ? QStringLiteral("Доплата добавлена") : QStringLiteral("Доплата удалена"))
        .arg(rows)
        .arg(QString::fromUtf8(RecordsWord(rows)));
}

QString GroupStimul::AlreadyHaveQuestion(int rows)
{
    const bool one = rows % 10 == 1 && rows % 100 != 11;
    return one ? QStringLiteral("У %1 отмеченной записи эта доплата уже есть. Добавить ещё одну?").arg(rows)
               : QStringLiteral("У %1 отмеченных записей эта доплата уже есть. Добавить ещё одну?").arg(rows);
}

int64_t GroupStimul::CurrentKey(Page page, const char *field) const
{
    const MemTable &list = page == Page::Employees ? EmpList : StaffList;
    if (!list.IsOpen() || list.IsEmpty()) return 0;
    return list.Field(QString::fromLatin1(field)).toInt64();
}

void GroupStimul::RefreshDetail(Page page)
{
    DataSet &d = Detail(page);
    if (d.GetState() == DataSet::State::Edit || d.GetState() == DataSet::State::Insert) {
        if (auto refused = d.Post()) throw CheckError(*refused);
    }
    const bool employees = page == Page::Employees;
    const int64_t key = CurrentKey(page, employees ? "EMPS_ID" : "STF_ID");
    d.Close();
    d.SetParam(employees ? "EMPS_ID" : "STF_ID", key ? Value(key) : Value());
    d.Open();
}

bool GroupStimul::InsertAllowance(Page page)
{
    const MemTable &list = List(page);
    if (!list.IsOpen() || list.IsEmpty()) return false;
    DataSet &d = Detail(page);
    if (!d.IsOpen()) RefreshDetail(page);
    d.Append();
    return true;
}

QString GroupStimul::DeleteQuestion(Page page) const
{
    const DataSet &d = page == Page::Employees ? DSetEmpStimul : DSetStaffStimul;
    const QString name = d.IsOpen() && !d.IsEmpty() ? d.Field("STIM_NAME").toString() : QString();
    return S(DeleteQuestionStart) + QLatin1Char('"') + name + QLatin1Char('"');
}
