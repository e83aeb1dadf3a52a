#include "tariff/TariffData.h"
#include "db/Database.h"
#include "db/PackedSelect.h"
#include <unordered_map>

namespace {
std::optional<int64_t> OptionalKey(const Value &v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt64();
}

// The seniority breaks and the allowance rows of the whole database, of whatever organisation.
// A row is only ever found by the key of its employee, assignment or position, so the rows of
// other organisations change nothing; picking out the organisation's rows would take a pass over
// the employees, assignments or positions besides the one over these rows (a join over a pass
// of each table: "+ 0" keeps the optimiser from an index lookup per row, slower still), and costs
// more than reading the few rows of other organisations. They are read several rows a fetch:
// there are many of them, and each is narrow.
const char AllBreaksSql[] = "SELECT B.EMP_ID, B.EMPSS_STG_TYPE, B.EMPSS_BEGIN, B.EMPSS_END FROM EMPSPEC B";
const char AllAssignmentAllowancesSql[] =
    "SELECT A.EMPS_ID, A.EMPSS_ID, A.STIM_ID, A.STIM_SUM, A.STIM_PERCENT FROM EMPSSTIMULATE A";
const char AllPositionAllowancesSql[] =
    "SELECT A.STF_ID, A.STFS_ID, A.STIM_ID, A.STIM_SUM, A.STIM_PERCENT FROM STAFFSTIMULATE A";

// Runs a select over the organisation and hands every row to `row`.
template <class F>
void ForEachRow(Transaction &tr, int organisationKey, const char *sql, int64_t &count, F row)
{
    Statement st(tr, QString::fromUtf8(sql));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    st.Open();
    ++count;
    while (st.Fetch()) row(st);
    st.Close();
}

// The same over a whole table (above), read packed.
template <class F>
void ForEachRowOfTable(Transaction &tr, const char *sql, int64_t &count, F row)
{
    PackedSelect rows(tr, QString::fromUtf8(sql));
    rows.Open();
    ++count;
    while (rows.Fetch()) row(rows);
}

struct Kind { int flag = 0; bool prorate = false; };

// Allowance rows with their kind resolved in memory: rows of an unknown kind are left out, as
// the join of the live statements leaves them out.
void LoadAllowances(Transaction &tr, const char *sql, int64_t &count,
                    const std::unordered_map<int64_t, Kind> &kinds, std::vector<TariffData::Allowance> &out)
{
    ForEachRowOfTable(tr, sql, count, [&](const PackedSelect &st) {
        const Value kindKey = st.Get(2);
        auto kind = kindKey.isNull() ? kinds.end() : kinds.find(kindKey.toInt64());
        if (kind == kinds.end()) return;
        out.push_back({st.Get(0).toInt64(), st.Get(1).toInt64(), kind->second.flag,
                       AllowanceRow{st.Get(3).toMoney(), kind->second.prorate, st.Get(4).toDouble()}});
    });
}
}

TariffData LoadTariffData(Transaction &tr, int organisationKey)
{
    TariffData d;
    int64_t &count = d.statementCount;

    ForEachRowOfTable(tr, AllBreaksSql, count, [&](const PackedSelect &st) {
            d.breaks.push_back({st.Get(0).toInt64(), st.Get(1).toInt(), {st.Get(2).toDate(), st.Get(3).toDate()}});
        });

    ForEachRow(tr, organisationKey,
        "SELECT PROF_ID, TPS_ID_ORDINARY, TPS_ID_SPECIAL FROM PROFESSION WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL",
        count, [&](const Statement &st) {
            d.professions.push_back({st.Get(0).toInt64(), {OptionalKey(st.Get(1)), OptionalKey(st.Get(2))}});
        });

    // Every type a profession of the organisation names, wherever the type itself belongs,
    // so that the batch finds exactly the groups a live lookup would.
    ForEachRow(tr, organisationKey,
        "SELECT S.TPS_ID, S.STG_ID, S.STG_BEGIN, S.STG_END, S.STG_PERCENT FROM STAGE S "
        "WHERE EXISTS (SELECT 1 FROM PROFESSION P WHERE P.DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
        "AND (P.TPS_ID_ORDINARY = S.TPS_ID OR P.TPS_ID_SPECIAL = S.TPS_ID))",
        count, [&](const Statement &st) {
            const Value begin = st.Get(2);
            d.groups.push_back({st.Get(0).toInt64(), SeniorityGroup{st.Get(1).toInt64(), begin.toInt(),
                                                                    st.Get(3).toInt(), st.Get(4).toDouble(), begin.isNull()}});
        });

    // The few payment kinds once, instead of a join on every allowance row.
    std::unordered_map<int64_t, Kind> kinds;
    {
        Statement st(tr, QStringLiteral("SELECT STIM_ID, STIM_FLAG, STIM_PRORATE FROM STIMULATE"));
        st.Open();
        ++count;
        while (st.Fetch()) kinds[st.Get(0).toInt64()] = Kind{st.Get(1).toInt(), FlagSet(st.Get(2))};
        st.Close();
    }

    LoadAllowances(tr, AllAssignmentAllowancesSql, count, kinds, d.assignmentAllowances);
    LoadAllowances(tr, AllPositionAllowancesSql, count, kinds, d.positionAllowances);

    // The server sorts the names (its collation is the one the live lookup uses).
    ForEachRow(tr, organisationKey,
        "SELECT DEP_ID, DEP_PARENT FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
        "ORDER BY DEP_PARENT, DEP_DEF, DEP_ID",
        count, [&](const Statement &st) {
            const Value parent = st.Get(1);
            d.departments.push_back({st.Get(0).toInt64(), parent.toInt64(), parent.isNull()});
        });
    return d;
}
