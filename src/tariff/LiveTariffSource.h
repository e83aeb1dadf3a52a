#pragma once
// A TariffSource that asks the database on every call, as the employee editor needs: a break
// or an allowance saved a moment ago counts at once. Statements are prepared once and
// executed per call with bound parameters.
#include "tariff/TariffSource.h"
#include <memory>

class Statement;
class Transaction;

class LiveTariffSource : public TariffSource {
public:
    LiveTariffSource(Transaction &tr, int organisationKey);
    ~LiveTariffSource() override;

    std::span<const SeniorityBreak> Breaks(int64_t empId, int kind) override;
    std::optional<ProfessionSeniority> Profession(int64_t profId) override;
    std::span<const SeniorityGroup> Groups(int64_t typeId) override;
    std::span<const AllowanceRow> AssignmentAllowances(int64_t empsId, int flag) override;
    std::span<const AllowanceRow> PositionAllowances(int64_t stfId, int flag) override;
    std::vector<int64_t> ChildDepartments(const std::vector<int64_t> &parents) override;
    std::optional<int64_t> ParentDepartment(int64_t depId) override;
    int64_t StatementCount() const override { return m_statementCount; }

private:
    Statement &Prepared(std::unique_ptr<Statement> &slot, const char *sql);
    std::span<const AllowanceRow> Allowances(Statement &st);

    Transaction &m_tr;
    int m_organisationKey;
    std::unique_ptr<Statement> m_breaksSql, m_professionSql, m_groupsSql, m_assignmentAllowancesSql,
        m_positionAllowancesSql, m_parentSql;
    std::vector<SeniorityBreak> m_breaks;
    std::vector<SeniorityGroup> m_groups;
    std::vector<AllowanceRow> m_allowances;
    int64_t m_statementCount = 0;
};
