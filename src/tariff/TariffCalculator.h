#pragma once
// The pay of a post assignment or a staff position, with its seniority and allowances.
// Holds the session's tariff settings, the last PayBreakdown and the last matched seniority
// group; reaches its data through a TariffSource. No window code: the session object owns
// one calculator and forwards its routines to it; reports and the command-line tool use
// one of their own.
#include "tariff/PayBreakdown.h"
#include "tariff/SeniorityDates.h"
#include "tariff/TariffRows.h"
#include "tariff/TariffSettings.h"
#include "tariff/TariffSource.h"
#include <QDate>
#include <QString>
#include <vector>

class TariffCalculator {
public:
    explicit TariffCalculator(TariffSource *source = nullptr) : m_source(source) {}

    void SetSource(TariffSource *source) { m_source = source; }
    TariffSource *Source() const { return m_source; }

    // Tariff settings of the organisation.
    void LoadTariffSettings(Transaction &tr, int organisationKey) { m_settings = ReadTariffSettings(tr, organisationKey); }
    void SetSettings(const TariffSettings &s) { m_settings = s; }
    const TariffSettings &Settings() const { return m_settings; }
    double RuralIncreasePercent() const { return m_settings.RuralIncreasePercent; }
    Money MinimumWage() const { return m_settings.MinimumWage; }

    // Seniority.
    QDate AdjustedSeniorityStart(int64_t empId, int kind, const QDate &start, const QDate &reportDate);
    double SeniorityPercent(int64_t empId, int64_t profId, const QDate &start, const QDate &reportDate, int kind);
    QString SeniorityText(const QDate &start, int64_t empId, int kind, const QDate &reportDate);
    // Bounds of the group matched last; a call matching no group leaves them as they were.
    int16_t SeniorityGroupBegin() const { return m_groupBegin; }
    int16_t SeniorityGroupEnd() const { return m_groupEnd; }

    // Allowance totals; they read RatePay of the breakdown, so the caller has set it.
    void CompensationTotal(int64_t empsId, double share);
    void StimulationTotal(int64_t empsId, double share);
    void PositionCompensationTotal(int64_t stfId, double share);
    void PositionStimulationTotal(int64_t stfId, double share);

    // Pay.
    void ClearPayTotals();
    void ComputeAssignmentPay(const AssignmentRow &row, const QDate &ordinaryStart, const QDate &reportDate,
                              const QDate &specialStart, bool withAllowances);
    void ComputePositionPay(const PositionRow &row, bool withAllowances, double share);
    const PayBreakdown &Pay() const { return m_pay; }
    PayBreakdown &Pay() { return m_pay; }

    // Mode 1: the departments of the list and all their descendants, level by level.
    // Mode 2: the department and its ancestors up to the organisation.
    // The text is a comma-separated list of integer keys; anything else throws std::invalid_argument.
    QString DepartmentBranch(const QString &keys, int mode);
    std::vector<int64_t> DepartmentBranch(const std::vector<int64_t> &keys, int mode);

private:
    double AllowanceTotal(std::span<const AllowanceRow> rows, double share) const;
    TariffSource &Src() const;

    TariffSource *m_source = nullptr;
    TariffSettings m_settings;
    PayBreakdown m_pay;
    int16_t m_groupBegin = 0;
    int16_t m_groupEnd = 0;
};
