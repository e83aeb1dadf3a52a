/*
 * Answers each TariffSource query by reading the database in the transaction it was given.
 * Parameterised statements are prepared on first use and then reused, and every execution raises
 * m_statementCount. Breaks, Groups and the allowance queries return spans over member buffers that
 * the next call of the same kind clears and refills. The two allowance queries share one buffer.
 */
#include "tariff/LiveTariffSource.h"
#include "db/Database.h"
#include <algorithm>

namespace {
// Firebird refuses IN lists of more than 1500 items.
constexpr size_t MaxInList = 1000;

std::optional<int64_t> OptionalKey(const Value &v)
{
    // A NULL column becomes no key, so a profession without an ordinary or special type leaves
    // that side empty.
    if (v.isNull()) return std::nullopt;
    return v.toInt64();
}
}

LiveTariffSource::LiveTariffSource(Transaction &tr, int organisationKey)
    : m_tr(tr), m_organisationKey(organisationKey)
{
}

LiveTariffSource::~LiveTariffSource() = default;

Statement &LiveTariffSource::Prepared(std::unique_ptr<Statement> &slot, const char *sql)
{
    // The statement is built only on first use and kept in its slot; later calls only rebind its
    // parameters.
    if (!slot) slot = std::make_unique<Statement>(m_tr, QString::fromUtf8(sql));
    return *slot;
}

std::span<const SeniorityBreak> LiveTariffSource::Breaks(int64_t empId, int kind)
{
    Statement &st = Prepared(m_breaksSql,
        "SELECT EMPSS_BEGIN, EMPSS_END FROM EMPSPEC WHERE EMP_ID = :EMP_ID AND EMPSS_STG_TYPE = :EMPSS_STG_TYPE");
    st.Set(QStringLiteral("EMP_ID"), empId).Set(QStringLiteral("EMPSS_STG_TYPE"), kind);
    st.Open();
    ++m_statementCount;
    // The buffer is cleared here, so a span from an earlier Breaks call no longer holds that
    // call's rows.
    m_breaks.clear();
    while (st.Fetch()) m_breaks.push_back({st.Get(0).toDate(), st.Get(1).toDate()});
    st.Close();
    return m_breaks;
}

std::optional<ProfessionSeniority> LiveTariffSource::Profession(int64_t profId)
{
    Statement &st = Prepared(m_professionSql,
        "SELECT TPS_ID_ORDINARY, TPS_ID_SPECIAL FROM PROFESSION "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND PROF_ID = :PROF_ID");
    // The lookup is limited to this source's organisation. No matching row gives nothing rather
    // than an empty pair.
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), m_organisationKey).Set(QStringLiteral("PROF_ID"), profId);
    st.Open();
    ++m_statementCount;
    std::optional<ProfessionSeniority> result;
    if (st.Fetch()) result = ProfessionSeniority{OptionalKey(st.Get(0)), OptionalKey(st.Get(1))};
    st.Close();
    return result;
}

std::span<const SeniorityGroup> LiveTariffSource::Groups(int64_t typeId)
{
    Statement &st = Prepared(m_groupsSql,
        "SELECT STG_ID, STG_BEGIN, STG_END, STG_PERCENT FROM STAGE WHERE TPS_ID = :TPS_ID "
        "ORDER BY STG_BEGIN NULLS FIRST, STG_ID");
    st.Set(QStringLiteral("TPS_ID"), typeId);
    st.Open();
    ++m_statementCount;
    m_groups.clear();
    while (st.Fetch()) {
        // The begin column is read once, and both its number and its NULL mark are stored.
        const Value begin = st.Get(1);
        m_groups.push_back({st.Get(0).toInt64(), begin.toInt(), st.Get(2).toInt(), st.Get(3).toDouble(), begin.isNull()});
    }
    st.Close();
    return m_groups;
}

std::span<const AllowanceRow> LiveTariffSource::Allowances(Statement &st)
{
    st.Open();
    ++m_statementCount;
    // This buffer is shared by assignment and position allowances, so a span from either is
    // invalidated by the next call of either.
    m_allowances.clear();
    while (st.Fetch()) m_allowances.push_back({st.Get(0).toMoney(), FlagSet(st.Get(1)), st.Get(2).toDouble()});
    st.Close();
    return m_allowances;
}

std::span<const AllowanceRow> LiveTariffSource::AssignmentAllowances(int64_t empsId, int flag)
{
    Statement &st = Prepared(m_assignmentAllowancesSql,
        "SELECT A.STIM_SUM, T.STIM_PRORATE, A.STIM_PERCENT FROM EMPSSTIMULATE A "
        "JOIN STIMULATE T ON T.STIM_ID = A.STIM_ID "
        "WHERE A.EMPS_ID = :EMPS_ID AND T.STIM_FLAG = :STIM_FLAG ORDER BY A.EMPSS_ID");
    st.Set(QStringLiteral("EMPS_ID"), empsId).Set(QStringLiteral("STIM_FLAG"), flag);
    return Allowances(st);
}

std::span<const AllowanceRow> LiveTariffSource::PositionAllowances(int64_t stfId, int flag)
{
    Statement &st = Prepared(m_positionAllowancesSql,
        "SELECT A.STIM_SUM, T.STIM_PRORATE, A.STIM_PERCENT FROM STAFFSTIMULATE A "
        "JOIN STIMULATE T ON T.STIM_ID = A.STIM_ID "
        "WHERE A.STF_ID = :STF_ID AND T.STIM_FLAG = :STIM_FLAG ORDER BY A.STFS_ID");
    st.Set(QStringLiteral("STF_ID"), stfId).Set(QStringLiteral("STIM_FLAG"), flag);
    return Allowances(st);
}

std::vector<int64_t> LiveTariffSource::ChildDepartments(const std::vector<int64_t> &parents)
{
    // The parents in ascending order, in slices the server accepts; slices in that order keep
    // the whole result ordered by DEP_PARENT.
    std::vector<int64_t> sorted = parents;
    std::sort(sorted.begin(), sorted.end());
    // With no parents the loop never runs: no statement is executed and the result is empty.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<int64_t> result;
    for (size_t from = 0; from < sorted.size(); from += MaxInList) {
        const std::vector<int64_t> slice(sorted.begin() + from,
                                         sorted.begin() + std::min(sorted.size(), from + MaxInList));
        // The keys are written into the SQL text, so each slice builds its own statement instead
        // of a prepared one. Each one still counts.
        Statement st(m_tr, QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT IN (")
                               + IntegerKeyList(slice) + QStringLiteral(") ORDER BY DEP_PARENT, DEP_DEF, DEP_ID"));
        st.Open();
        ++m_statementCount;
        while (st.Fetch()) result.push_back(st.Get(0).toInt64());
        st.Close();
    }
    return result;
}

std::optional<int64_t> LiveTariffSource::ParentDepartment(int64_t depId)
{
    Statement &st = Prepared(m_parentSql, "SELECT DEP_PARENT FROM DEPARTMENT WHERE DEP_ID = :DEP_ID");
    st.Set(QStringLiteral("DEP_ID"), depId);
    st.Open();
    ++m_statementCount;
    std::optional<int64_t> result;
    // An unknown department gives nothing.
    if (st.Fetch()) result = st.Get(0).toInt64();
    st.Close();
    return result;
}
