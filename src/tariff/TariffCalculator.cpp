/*
 * Computes the pay of an assignment or a vacant staff position from the rows passed in, plus data
 * fetched through the TariffSource. The rate and rural increase give RatePay, the base of every
 * percentage, and the allowances and paid seniority supplement are added to it. The seniority
 * percentage comes from matching the years since a start date, moved later by breaks, against the
 * groups of the profession's seniority type. Every source access goes through Src.
 * DepartmentBranch walks the department tree through the same source.
 */
#include "tariff/TariffCalculator.h"
#include "db/MoneyRounding.h"
#include "tariff/PayRules.h"
#include "tariff/RoundMoney.h"
#include <QStringList>
#include <set>
#include <stdexcept>

TariffSource &TariffCalculator::Src() const
{
    // Throws std::logic_error rather than dereferencing a missing source.
    if (!m_source) throw std::logic_error("TariffCalculator: no data source");
    return *m_source;
}

namespace {
// The allowance total as computed, before it becomes Money: the pay total is taken from it.
// Sums first (a prorated sum keeps its fractions of a kopeck), then the percentages of
// RatePay, each rounded on its own.
double ExactAllowanceTotal(std::span<const AllowanceRow> rows, double share, Money ratePay)
{
    // The result stays a double so the pay computations can add it to the total unrounded; only
    // the stored CompensationSum and StimulationSum become Money.
    double total = 0;
    for (const AllowanceRow &r : rows) total += ProratedSum(r.sum, r.prorate, share);
    for (const AllowanceRow &r : rows) total += AllowancePercentInPay(r.percent, ratePay).ToDouble();
    return total;
}
}

QDate TariffCalculator::AdjustedSeniorityStart(int64_t empId, int kind, const QDate &start, const QDate &reportDate) const
{
    const QDate from = DateOrZero(start);
    const QDate to = DateOrZero(reportDate);
    int64_t days = 0;
    // Each break is clipped to the span from the start to the report date; a break without
    // an end counts nothing (its end reads as the zero date).
    for (const SeniorityBreak &br : Src().Breaks(empId, kind)) {
        // Example: with start 01.01.2010, report 01.01.2020 and a break from 10.03.2015 to
        // 19.03.2015, 10 days are counted and the start moves to 11.01.2010. A break wholly
        // outside the span has e < b and counts nothing.
        const QDate b = std::max(DateOrZero(br.begin), from);
        const QDate e = std::min(DateOrZero(br.end), to);
        if (e >= b) days += BreakDays(b, e);
    }
    return days >= 1 ? from.addDays(days) : from;
}

TariffCalculator::SeniorityMatch TariffCalculator::MatchSeniority(int64_t empId, int64_t profId, const QDate &start,
                                                                  const QDate &reportDate, int kind) const
{
    const QDate report = DateOrZero(reportDate);
    const QDate adjusted = AdjustedSeniorityStart(empId, kind, start, reportDate);
    int years = 0;
    // A start on or after the report date leaves zero years.
    if (adjusted < report) years = YearsMonthsDays(adjusted, report).years;

    const std::optional<ProfessionSeniority> prof = Src().Profession(profId);
    if (!prof) return {};
    std::optional<int64_t> type;
    // Kind 1 is the ordinary seniority and kind 2 the special one. Any other kind, or a profession
    // without that type, matches nothing.
    if (kind == 1) type = prof->ordinaryType;
    else if (kind == 2) type = prof->specialType;
    if (!type) return {};

    // Groups come ordered by STG_BEGIN, then STG_ID, so overlapping groups always resolve
    // the same way whatever the physical order of the rows.
    for (const SeniorityGroup &g : Src().Groups(*type)) {
        // Both bounds are inclusive and the first covering group wins: with groups 0–5 and 5–10,
        // five years match the first.
        if (g.begin <= years && years <= g.end)
            return {g.percent, SeniorityGroupBounds{int16_t(g.begin), int16_t(g.end)}};
    }
    return {};
}

QString TariffCalculator::SeniorityText(const QDate &start, int64_t empId, int kind, const QDate &reportDate) const
{
    if (!start.isValid()) return {};
    const QDate report = DateOrZero(reportDate);
    const QDate adjusted = AdjustedSeniorityStart(empId, kind, start, reportDate);
    // A shifted start past the report date, or a zero-length span, gives no text. Otherwise the
    // text reads like "3г 2м 15д ", with a trailing space.
    if (report < adjusted) return {};
    const YearsMonthsDaysResult ymd = YearsMonthsDays(adjusted, report);
    if (ymd.years == 0 && ymd.months == 0 && ymd.days == 0) return {};
    return QStringLiteral("%1г %2м %3д ").arg(ymd.years).arg(ymd.months).arg(ymd.days);
}

Money TariffCalculator::CompensationTotal(int64_t empsId, double share, Money ratePay) const
{
    return Money::FromDouble(ExactAllowanceTotal(Src().AssignmentAllowances(empsId, 1), share, ratePay));
}

Money TariffCalculator::StimulationTotal(int64_t empsId, double share, Money ratePay) const
{
    return Money::FromDouble(ExactAllowanceTotal(Src().AssignmentAllowances(empsId, 2), share, ratePay));
}

Money TariffCalculator::PositionCompensationTotal(int64_t stfId, double share, Money ratePay) const
{
    return Money::FromDouble(ExactAllowanceTotal(Src().PositionAllowances(stfId, 1), share, ratePay));
}

Money TariffCalculator::PositionStimulationTotal(int64_t stfId, double share, Money ratePay) const
{
    return Money::FromDouble(ExactAllowanceTotal(Src().PositionAllowances(stfId, 2), share, ratePay));
}

PayBreakdown TariffCalculator::ComputeAssignmentPay(const AssignmentRow &row, const QDate &ordinaryStart,
                                                    const QDate &reportDate, const QDate &specialStart,
                                                    bool withAllowances) const
{
    PayBreakdown pay;
    // The rural increase is taken on the full rate and added before the share is applied. With
    // rate 10000, a 25 percent setting and share 0.5, the increase is 2500 and RatePay is 6250.
    if (row.ruralWork) pay.RuralIncrease = PercentOf(row.rate, m_settings.RuralIncreasePercent, MoneyRounding::Kopeck);
    pay.RatePay = TimesShare((row.rate + pay.RuralIncrease), row.share, MoneyRounding::Kopeck);

    double compensation = 0, stimulation = 0;
    if (withAllowances) {
        // Allowance percentages are taken of RatePay, so RatePay must be set before these totals
        // are computed.
        compensation = ExactAllowanceTotal(Src().AssignmentAllowances(row.empsId, 1), row.share, pay.RatePay);
        stimulation = ExactAllowanceTotal(Src().AssignmentAllowances(row.empsId, 2), row.share, pay.RatePay);
    }
    pay.CompensationSum = Money::FromDouble(compensation);
    pay.StimulationSum = Money::FromDouble(stimulation);

    const QDate report = DateOrZero(reportDate);
    // A supplement is looked up only when its start date is known, lies before the report date,
    // and the assignment has that seniority. Otherwise its percentage stays at the default, and
    // its sum is still computed from it.
    if (ordinaryStart.isValid() && ordinaryStart < report && row.ordinarySeniority) {
        const SeniorityMatch m = MatchSeniority(row.empId, row.profId, ordinaryStart, reportDate, 1);
        pay.OrdinarySeniorityPercent = ToFixedPoint(m.percent);
        pay.OrdinaryGroup = m.group;
    }
    pay.OrdinarySenioritySum = PercentOf(pay.RatePay, pay.OrdinarySeniorityPercent.ToDouble(), MoneyRounding::Kopeck);

    if (specialStart.isValid() && specialStart < report && row.specialSeniority) {
        const SeniorityMatch m = MatchSeniority(row.empId, row.profId, specialStart, reportDate, 2);
        pay.SpecialSeniorityPercent = ToFixedPoint(m.percent);
        pay.SpecialGroup = m.group;
    }
    pay.SpecialSenioritySum = PercentOf(pay.RatePay, pay.SpecialSeniorityPercent.ToDouble(), MoneyRounding::Kopeck);

    // Only the larger supplement enters the total, with the ordinary one used on a tie; both stay
    // in the breakdown for display.
    const Money seniority = PaidSeniority(pay.OrdinarySenioritySum, pay.SpecialSenioritySum);
    // Adds the unrounded allowance totals, not the stored sums, and rounds half up to the kopeck
    // once.
    pay.TotalPay = RoundMoney(pay.RatePay.ToDouble() + compensation + stimulation + seniority.ToDouble());
    // The top-up is compared with the share of the minimum wage, so a part-time assignment is
    // measured against its part.
    pay.MinimumWageTopUp = MinimumWageTopUp(row.share, m_settings.MinimumWage, pay.TotalPay);
    return pay;
}

PayBreakdown TariffCalculator::ComputePositionPay(const PositionRow &row, bool withAllowances, double share) const
{
    PayBreakdown pay;
    if (row.ruralWork)
        pay.RuralIncrease = PercentOf(row.averageRate, m_settings.RuralIncreasePercent, MoneyRounding::Kopeck);
    pay.RatePay = TimesShare((row.averageRate + pay.RuralIncrease), share, MoneyRounding::Kopeck);

    double compensation = 0, stimulation = 0;
    if (withAllowances) {
        compensation = ExactAllowanceTotal(Src().PositionAllowances(row.stfId, 1), share, pay.RatePay);
        stimulation = ExactAllowanceTotal(Src().PositionAllowances(row.stfId, 2), share, pay.RatePay);
    }
    pay.CompensationSum = Money::FromDouble(compensation);
    pay.StimulationSum = Money::FromDouble(stimulation);

    // A position has no seniority of its own: it carries the percentage fixed on it.
    pay.OrdinarySeniorityPercent = ToFixedPoint(row.seniorityPercent);
    // The special seniority fields and the minimum-wage top-up are left unset for a position.
    pay.OrdinarySenioritySum = PercentOf(pay.RatePay, row.seniorityPercent, MoneyRounding::Kopeck);
    // A vacancy keeps the fractions of a kopeck of prorated sums: no final rounding to kopecks.
    pay.TotalPay = ToFixedPoint(static_cast<long double>(pay.RatePay.ToDouble()) + compensation + stimulation
                                + pay.OrdinarySenioritySum.ToDouble());
    return pay;
}

std::vector<int64_t> TariffCalculator::DepartmentBranch(const std::vector<int64_t> &keys, int mode) const
{
    std::vector<int64_t> result;
    std::set<int64_t> seen;
    // Mode 1 returns the given keys with duplicates dropped, followed by all their descendants
    // level by level.
    if (mode == 1) {
        std::vector<int64_t> level;
        for (int64_t k : keys)
            if (seen.insert(k).second) level.push_back(k);
        result = level;
        // Breadth first: the given departments, their children, grandchildren... A key met
        // again (bad data forming a loop) is not followed twice.
        while (!level.empty()) {
            std::vector<int64_t> next;
            for (int64_t k : Src().ChildDepartments(level))
                if (seen.insert(k).second) next.push_back(k);
            result.insert(result.end(), next.begin(), next.end());
            level = std::move(next);
        }
    } else if (mode == 2) {
        // Mode 2 climbs from the first key only. Each department that has a parent is listed, so a
        // department without one is not, and the walk stops when a parent was already listed. Any
        // other mode returns an empty list.
        if (keys.empty()) return result;
        int64_t current = keys.front();
        while (true) {
            const std::optional<int64_t> parent = Src().ParentDepartment(current);
            if (!parent) break;
            result.push_back(current);
            seen.insert(current);
            if (seen.count(*parent)) break;
            current = *parent;
        }
    }
    return result;
}

QString TariffCalculator::DepartmentBranch(const QString &keys, int mode) const
{
    std::vector<int64_t> list;
    // Parses a comma-separated key list, skipping empty parts and trimming spaces, and returns the
    // branch in the same comma-joined form. A non-numeric part throws std::invalid_argument.
    for (const QString &part : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong k = part.trimmed().toLongLong(&ok);
        if (!ok) throw std::invalid_argument("DepartmentBranch: not a department key: " + part.toStdString());
        list.push_back(k);
    }
    QStringList out;
    for (int64_t k : DepartmentBranch(list, mode)) out << QString::number(k);
    return out.join(QLatin1Char(','));
}
