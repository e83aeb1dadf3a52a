/*
 * Salary indexation over two in-memory lists: the constructor fixes each list's columns,
 * MakeEmployeeList and MakeStaffList fill them through the read transaction, Compute writes new
 * salaries into the "new" columns, and SaveEmployees or SaveStaff write the ticked rows back
 * through a write transaction of their own. The "new" columns start equal to the old salaries, so
 * a save without Compute writes the salaries as read. The column order set in the constructor is
 * the order every AppendValues call in the list builders must follow.
 */
#include "bulk/core/IndexationRate.h"
#include "tariff/RoundMoney.h"
#include <cmath>

Money IndexedSalary(Money old, double percent, bool roubles)
{
    const double x = old.ToDouble();
    // Only the original amount is passed through RoundMoney; the increase is taken from the
    // unrounded value. Example: old 12345.67 at 3% adds 370.3701 to RoundMoney(12345.67) before
    // the final rounding.
    const double value = RoundMoney(x).ToDouble() + x * percent / 100.0;
    // std::llround rounds halves away from zero, and the 0.000001 nudge lifts a value that binary
    // noise left just under a half (12345.4999999) over it, so it becomes 12346 rather than 12345.
    if (roubles) return Money::FromUnits(static_cast<int64_t>(std::llround(value + 0.000001)));
    return ToKopeckHalfEven(value);
}

const std::array<const char *, 6> &IndexationRate::StaffOldFields()
{
    static const std::array<const char *, 6> f = {"RATE_BEGIN", "RATE_BEGIN2", "RATE_BEGIN3",
                                                  "RATE_BEGIN4", "RATE_END",    "RATE_AVERAGE"};
    return f;
}

const std::array<const char *, 6> &IndexationRate::StaffNewFields()
{
    static const std::array<const char *, 6> f = {"RATE_BEGIN_NEW",  "RATE_BEGIN_NEW2", "RATE_BEGIN_NEW3",
                                                  "RATE_BEGIN_NEW4", "RATE_END_NEW",    "RATE_AVERAGE_NEW"};
    return f;
}

IndexationRate::IndexationRate(Database &db, Transaction &read, int organisationKey)
    : m_db(db), m_read(read), m_org(organisationKey)
{
    EmpList.SetColumns({{"EMPS_ID", ColumnType::Key},
                        {"FLAG", ColumnType::Bool},
                        {"EMP_TAB", ColumnType::Integer},
                        {"EMP_FNAME", ColumnType::Text, 50},
                        {"EMP_NNAME", ColumnType::Text, 50},
                        {"EMP_SNAME", ColumnType::Text, 50},
                        {"RATE", ColumnType::Money2},
                        {"RATE_NEW", ColumnType::Money2},
                        {"DEP_ID", ColumnType::Integer},
                        {"DEP_DEF", ColumnType::Text, 100},
                        {"PROF_ID", ColumnType::Integer},
                        {"PROF_DEF", ColumnType::Text, 200},
                        {"QUAC_ID", ColumnType::Integer},
                        {"QUAC_DEF", ColumnType::Text, 100},
                        {"QUAL_ID", ColumnType::Integer},
                        {"QUAL_DEF", ColumnType::Text, 100}});
    // The staff column list is built in steps so that the six old and six new salary columns
    // follow the order of StaffOldFields and StaffNewFields, which Compute and SaveStaff look up
    // by index.
    std::vector<MemColumn> staff = {{"STF_ID", ColumnType::Key},
                                    {"FLAG", ColumnType::Bool},
                                    {"PROF_ID", ColumnType::Integer},
                                    {"PROF_COD", ColumnType::Integer},
                                    {"PROF_DEF", ColumnType::Text, 200}};
    for (const char *f : StaffOldFields()) staff.push_back({f, ColumnType::Money2});
    for (const char *f : StaffNewFields()) staff.push_back({f, ColumnType::Money2});
    staff.push_back({"DEP_ID", ColumnType::Integer});
    staff.push_back({"DEP_DEF", ColumnType::Text, 100});
    StaffList.SetColumns(std::move(staff));
}

void IndexationRate::Open()
{
    Lookups.Read(m_read, m_org);
}

void IndexationRate::MakeEmployeeList(int64_t depId)
{
    const std::vector<int64_t> keys = BranchKeys(m_read, m_org, depId);
    EmpList.Open();
    EmpList.DisableNotifications();
    // Each slice of the branch's department keys becomes the text of one IN list, and every
    // slice's rows are appended to the same list.
    ForEachKeySlice(keys, [&](const QString &list) {
        Statement st(m_read,
                     "SELECT ES.DEP_ID, EMPS_ID, EMPS_RATE, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, DEP_DEF, ES.PROF_ID, "
                     "PROF_DEF, ES.QUAC_ID, QUAC_DEF, QUAL_ID "
                     "FROM EMPSTAF ES LEFT JOIN QUALIFICCAT Q ON ES.QUAC_ID = Q.QUAC_ID, EMPLIST EL, PROFESSION P, "
                     "DEPARTMENT D WHERE ES.EMP_ID = EL.EMP_ID AND ES.PROF_ID = P.PROF_ID AND ES.DEP_ID = D.DEP_ID "
                     "AND ES.DEP_ID IN (" + list + ")");
        st.Open();
        while (st.Fetch()) {
            const Value rate = st.Get(2);
            // The values follow the constructor's column order, not the SELECT order: EMPS_ID is
            // selected second but goes first, DEP_ID is selected first but goes ninth, and
            // EMPS_RATE fills both RATE and RATE_NEW. QUAL_DEF is not selected; its text comes
            // from the look-up lists by QUAL_ID.
            EmpList.AppendValues({st.Get(1), Value::FromBool(false), st.Get(3), st.Get(4), st.Get(5), st.Get(6), rate,
                                  rate, st.Get(0), st.Get(7), st.Get(8), st.Get(9), st.Get(10), st.Get(11), st.Get(12),
                                  Lookups.LevelName(st.Get(12))});
        }
        st.Close();
    });
    if (!m_empSort.isEmpty()) EmpList.Sort({{m_empSort, false}});
    EmpList.First();
    EmpList.EnableNotifications();
}

void IndexationRate::MakeStaffList(int64_t depId)
{
    const std::vector<int64_t> keys = BranchKeys(m_read, m_org, depId);
    StaffList.Open();
    StaffList.DisableNotifications();
    ForEachKeySlice(keys, [&](const QString &list) {
        Statement st(m_read,
                     "SELECT STF_ID, S.DEP_ID, S.PROF_ID, PROF_COD, PROF_DEF, DEP_DEF, STF_RATE_BEGIN, STF_RATE_BEGIN2, "
                     "STF_RATE_BEGIN3, STF_RATE_BEGIN4, STF_RATE_END, STF_RATE_AVERAGE "
                     "FROM STAFF S, PROFESSION P, DEPARTMENT D WHERE S.PROF_ID = P.PROF_ID AND S.DEP_ID = D.DEP_ID "
                     "AND S.DEP_ID IN (" + list + ")");
        st.Open();
        while (st.Fetch()) {
            std::vector<Value> row = {st.Get(0), Value::FromBool(false), st.Get(2), st.Get(3), st.Get(4)};
            // The same six selected salaries fill both the old and the new columns, so an
            // unchanged new salary equals the old one.
            for (int i = 0; i < 6; ++i) row.push_back(st.Get(6 + i));
            for (int i = 0; i < 6; ++i) row.push_back(st.Get(6 + i));
            row.push_back(st.Get(1));
            row.push_back(st.Get(5));
            StaffList.AppendValues(std::move(row));
        }
        st.Close();
    });
    // Unlike the employee list, the staff list is not sorted again after it is made.
    StaffList.First();
    StaffList.EnableNotifications();
}

void IndexationRate::SortEmployees(const QString &column)
{
    m_empSort = column;
    // The column is remembered even when the list is closed, so the next MakeEmployeeList sorts by
    // it.
    if (EmpList.IsOpen()) EmpList.Sort({{column, false}});
}

std::optional<CheckFailure> IndexationRate::Compute(Page page, std::optional<double> percent, Method method, Money sum,
                                                    bool roubles)
{
    // The percentage is checked first, so a missing or negative percentage refuses even the
    // fixed-sum method, and nothing in the list changes.
    if (!percent || *percent < 0) return CheckFailure{QString::fromUtf8(PercentMissing), QStringLiteral("PERCENT")};
    MemTable &list = List(page);
    if (!list.IsOpen()) return std::nullopt;
    list.DisableNotifications();
    if (page == Page::Employees) {
        const int oldCol = list.ColumnIndex("RATE"), newCol = list.ColumnIndex("RATE_NEW");
        // The fixed sum is rounded to the kopeck once and the same value goes to every row; with
        // the Sum method the old salary and `roubles` are not used.
        const Money fixed = ToKopeckHalfEven(sum.ToDouble());
        for (int r = 0; r < list.RecordCount(); ++r) {
            const Money value =
                method == Method::Sum ? fixed : IndexedSalary(list.ValueAt(r, oldCol).toMoney(), *percent, roubles);
            list.SetValueAt(r, newCol, Value(value));
        }
    } else {
        std::array<int, 6> oldCols{}, newCols{};
        for (int i = 0; i < 6; ++i) {
            oldCols[size_t(i)] = list.ColumnIndex(StaffOldFields()[size_t(i)]);
            newCols[size_t(i)] = list.ColumnIndex(StaffNewFields()[size_t(i)]);
        }
        // Every shown row gets all six new salaries, each indexed from its own old column with the
        // same percentage and rounding.
        for (int r = 0; r < list.RecordCount(); ++r)
            for (size_t i = 0; i < 6; ++i)
                list.SetValueAt(r, newCols[i], Value(IndexedSalary(list.ValueAt(r, oldCols[i]).toMoney(), *percent, roubles)));
    }
    list.EnableNotifications();
    return std::nullopt;
}

int IndexationRate::SaveEmployees()
{
    if (!EmpList.IsOpen()) return 0;
    const int key = EmpList.ColumnIndex("EMPS_ID"), newCol = EmpList.ColumnIndex("RATE_NEW");
    Transaction tr(m_db, Transaction::Kind::Write);
    int written = 0;
    {
        // The statement is prepared once and bound again for each row; it sits in an inner block
        // so that it is closed before the transaction commits.
        Statement st(tr, "UPDATE EMPSTAF SET EMPS_RATE=:EMPS_RATE WHERE EMPS_ID=:EMPS_ID");
        for (int r = 0; r < EmpList.RecordCount(); ++r) {
            if (!Ticks::IsTicked(EmpList, r)) continue;
            const Money rate = EmpList.ValueAt(r, newCol).toMoney();
            // A new salary of exactly 0 is skipped and not counted, so a fixed sum of 0 writes no
            // employee rows.
            if (rate.IsZero()) continue;
            st.Set(QStringLiteral("EMPS_ID"), EmpList.ValueAt(r, key));
            st.Set(QStringLiteral("EMPS_RATE"), Value(rate));
            st.Execute();
            ++written;
        }
    }
    tr.Commit();  // a throw above leaves the transaction to roll back as it goes
    return written;
}

int IndexationRate::SaveStaff()
{
    if (!StaffList.IsOpen()) return 0;
    // These database columns pair by index with StaffNewFields: column i is written from new field
    // i.
    static const std::array<const char *, 6> columns = {"STF_RATE_BEGIN",  "STF_RATE_BEGIN2", "STF_RATE_BEGIN3",
                                                        "STF_RATE_BEGIN4", "STF_RATE_END",    "STF_RATE_AVERAGE"};
    const int key = StaffList.ColumnIndex("STF_ID");
    std::array<int, 6> newCols{};
    for (size_t i = 0; i < 6; ++i) newCols[i] = StaffList.ColumnIndex(StaffNewFields()[i]);
    Transaction tr(m_db, Transaction::Kind::Write);
    int written = 0;
    {
        Statement st(tr, "UPDATE STAFF SET STF_RATE_BEGIN=:STF_RATE_BEGIN, STF_RATE_BEGIN2=:STF_RATE_BEGIN2, "
                         "STF_RATE_BEGIN3=:STF_RATE_BEGIN3, STF_RATE_BEGIN4=:STF_RATE_BEGIN4, STF_RATE_END=:STF_RATE_END, "
                         "STF_RATE_AVERAGE=:STF_RATE_AVERAGE WHERE STF_ID=:STF_ID");
        for (int r = 0; r < StaffList.RecordCount(); ++r) {
            if (!Ticks::IsTicked(StaffList, r)) continue;
            st.Set(QStringLiteral("STF_ID"), StaffList.ValueAt(r, key));
            // All six salaries are written for each ticked row, zeros and unchanged values
            // included.
            for (size_t i = 0; i < 6; ++i)
                st.Set(QString::fromLatin1(columns[i]), Value(StaffList.ValueAt(r, newCols[i]).toMoney()));
            st.Execute();
            ++written;
        }
    }
    tr.Commit();
    return written;
}
