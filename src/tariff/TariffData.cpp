#include "tariff/TariffData.h"
#include "db/Database.h"

namespace {
std::optional<int64_t> OptionalKey(const Value &v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt64();
}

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

void LoadAllowances(Transaction &tr, int organisationKey, const char *sql, int64_t &count,
                    std::vector<TariffData::Allowance> &out)
{
    ForEachRow(tr, organisationKey, sql, count, [&](const Statement &st) {
        out.push_back({st.Get(0).toInt64(), st.Get(1).toInt64(), st.Get(2).toInt(),
                       AllowanceRow{st.Get(3).toMoney(), FlagSet(st.Get(4)), st.Get(5).toDouble()}});
    });
}
}

TariffData LoadTariffData(Transaction &tr, int organisationKey)
{
    TariffData d;
    int64_t &count = d.statementCount;

    ForEachRow(tr, organisationKey,
        "SELECT B.EMP_ID, B.EMPSS_STG_TYPE, B.EMPSS_BEGIN, B.EMPSS_END FROM EMPSPEC B "
        "JOIN EMPLIST E ON E.EMP_ID = B.EMP_ID WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL",
        count, [&](const Statement &st) {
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

    LoadAllowances(tr, organisationKey,
        "SELECT A.EMPS_ID, A.EMPSS_ID, T.STIM_FLAG, A.STIM_SUM, T.STIM_PRORATE, A.STIM_PERCENT "
        "FROM EMPSSTIMULATE A JOIN STIMULATE T ON T.STIM_ID = A.STIM_ID "
        "JOIN EMPSTAF S ON S.EMPS_ID = A.EMPS_ID JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL",
        count, d.assignmentAllowances);

    LoadAllowances(tr, organisationKey,
        "SELECT A.STF_ID, A.STFS_ID, T.STIM_FLAG, A.STIM_SUM, T.STIM_PRORATE, A.STIM_PERCENT "
        "FROM STAFFSTIMULATE A JOIN STIMULATE T ON T.STIM_ID = A.STIM_ID "
        "JOIN STAFF F ON F.STF_ID = A.STF_ID WHERE F.DEP_ID_INTERNAL = :DEP_ID_INTERNAL",
        count, d.positionAllowances);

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
