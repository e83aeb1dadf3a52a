#pragma once
// The pay of a post assignment or a staff position, with its seniority and allowances.
// Holds the organisation's tariff settings and reaches its data through a TariffSource; keeps
// no result: every routine returns what it computed, so one calculator serves any number of
// windows and reports.
//   TariffCalculator calc(&source); calc.SetSettings(settings);
//   const PayBreakdown pay = calc.ComputeAssignmentPay(row, ordinaryStart, date, specialStart, true);
// The session object owns one calculator on live data; reports and the command-line tool use
// one of their own on a batch source.
#include "tariff/PayBreakdown.h"
#include "tariff/SeniorityDates.h"
#include "tariff/TariffRows.h"
#include "tariff/TariffSettings.h"
#include "tariff/TariffSource.h"
#include <QDate>
#include <QString>
#include <optional>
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

    // Seniority of one kind (1 ordinary, 2 special).
    struct SeniorityMatch {
        double percent = 0;                          // STG_PERCENT of the group, 0 when none matched
        std::optional<SeniorityGroupBounds> group;   // the group matched
    };
    QDate AdjustedSeniorityStart(int64_t empId, int kind, const QDate &start, const QDate &reportDate) const;
    SeniorityMatch MatchSeniority(int64_t empId, int64_t profId, const QDate &start, const QDate &reportDate,
                                  int kind) const;
    double SeniorityPercent(int64_t empId, int64_t profId, const QDate &start, const QDate &reportDate, int kind) const
    { return MatchSeniority(empId, profId, start, reportDate, kind).percent; }
    QString SeniorityText(const QDate &start, int64_t empId, int kind, const QDate &reportDate) const;

    // Allowance totals of an assignment / a position of the given share on the pay `ratePay`:
    // prorated sums plus percentages each rounded to the kopeck (AllowancePercentInPay).
    Money CompensationTotal(int64_t empsId, double share, Money ratePay) const;
    Money StimulationTotal(int64_t empsId, double share, Money ratePay) const;
    Money PositionCompensationTotal(int64_t stfId, double share, Money ratePay) const;
    Money PositionStimulationTotal(int64_t stfId, double share, Money ratePay) const;

    // Pay. Dates that are invalid stand for NULL.
    PayBreakdown ComputeAssignmentPay(const AssignmentRow &row, const QDate &ordinaryStart, const QDate &reportDate,
                                      const QDate &specialStart, bool withAllowances) const;
    // A vacant share of a position: the seniority percentage fixed on the position, nothing of a
    // special seniority, no minimum-wage top-up, and no final rounding of the total to kopecks.
    PayBreakdown ComputePositionPay(const PositionRow &row, bool withAllowances, double share) const;

    // Mode 1: the departments of the list and all their descendants, level by level.
    // Mode 2: the department and its ancestors up to the organisation.
    // The text is a comma-separated list of integer keys; anything else throws std::invalid_argument.
    QString DepartmentBranch(const QString &keys, int mode) const;
    std::vector<int64_t> DepartmentBranch(const std::vector<int64_t> &keys, int mode) const;

private:
    TariffSource &Src() const;

    TariffSource *m_source = nullptr;
    TariffSettings m_settings;
};
