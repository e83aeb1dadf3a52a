#include "tariff/TariffCalculator.h"
#include "tariff/RoundMoney.h"
#include <QStringList>
#include <set>
#include <stdexcept>

TariffSource &TariffCalculator::Src() const
{
    if (!m_source) throw std::logic_error("TariffCalculator: no data source");
    return *m_source;
}

QDate TariffCalculator::AdjustedSeniorityStart(int64_t empId, int kind, const QDate &start, const QDate &reportDate)
{
    const QDate from = DateOrZero(start);
    const QDate to = DateOrZero(reportDate);
    int64_t days = 0;
    // Each break is clipped to the span from the start to the report date; a break without
    // an end counts nothing (its end reads as the zero date).
    for (const SeniorityBreak &br : Src().Breaks(empId, kind)) {
        const QDate b = std::max(DateOrZero(br.begin), from);
        const QDate e = std::min(DateOrZero(br.end), to);
        if (e >= b) days += BreakDays(b, e);
    }
    return days >= 1 ? from.addDays(days) : from;
}

double TariffCalculator::SeniorityPercent(int64_t empId, int64_t profId, const QDate &start,
                                          const QDate &reportDate, int kind)
{
    const QDate report = DateOrZero(reportDate);
    const QDate adjusted = AdjustedSeniorityStart(empId, kind, start, reportDate);
    int years = 0;
    if (adjusted < report) years = YearsMonthsDays(adjusted, report).years;

    const std::optional<ProfessionSeniority> prof = Src().Profession(profId);
    if (!prof) return 0;
    std::optional<int64_t> type;
    if (kind == 1) type = prof->ordinaryType;
    else if (kind == 2) type = prof->specialType;
    if (!type) return 0;

    // Groups come ordered by STG_BEGIN, then STG_ID, so overlapping groups always resolve
    // the same way whatever the physical order of the rows.
    for (const SeniorityGroup &g : Src().Groups(*type)) {
        if (g.begin <= years && years <= g.end) {
            m_groupBegin = int16_t(g.begin);
            m_groupEnd = int16_t(g.end);
            return g.percent;
        }
    }
    return 0;
}

QString TariffCalculator::SeniorityText(const QDate &start, int64_t empId, int kind, const QDate &reportDate)
{
    if (!start.isValid()) return {};
    const QDate report = DateOrZero(reportDate);
    const QDate adjusted = AdjustedSeniorityStart(empId, kind, start, reportDate);
    if (report < adjusted) return {};
    const YearsMonthsDaysResult ymd = YearsMonthsDays(adjusted, report);
    if (ymd.years == 0 && ymd.months == 0 && ymd.days == 0) return {};
    return QStringLiteral("%1г %2м %3д ").arg(ymd.years).arg(ymd.months).arg(ymd.days);
}

double TariffCalculator::AllowanceTotal(std::span<const AllowanceRow> rows, double share) const
{
    double total = 0;
    // Sums first (a prorated sum keeps its fractions of a kopeck), then the percentages of
    // RatePay, each rounded on its own.
    for (const AllowanceRow &r : rows) {
        const double sum = r.sum.ToDouble();
        total += r.prorate ? sum * share : sum;
    }
    for (const AllowanceRow &r : rows)
        total += RoundMoney(r.percent * m_pay.RatePay / 100).ToDouble();
    return total;
}

void TariffCalculator::CompensationTotal(int64_t empsId, double share)
{
    m_pay.CompensationSum = AllowanceTotal(Src().AssignmentAllowances(empsId, 1), share);
}

void TariffCalculator::StimulationTotal(int64_t empsId, double share)
{
    m_pay.StimulationSum = AllowanceTotal(Src().AssignmentAllowances(empsId, 2), share);
}

void TariffCalculator::PositionCompensationTotal(int64_t stfId, double share)
{
    m_pay.CompensationSum = AllowanceTotal(Src().PositionAllowances(stfId, 1), share);
}

void TariffCalculator::PositionStimulationTotal(int64_t stfId, double share)
{
    m_pay.StimulationSum = AllowanceTotal(Src().PositionAllowances(stfId, 2), share);
}

void TariffCalculator::ClearPayTotals()
{
    m_pay.RatePay = 0;
    m_pay.CompensationSum = 0;
    m_pay.StimulationSum = 0;
    m_pay.RuralIncrease = Money();
    m_pay.OrdinarySeniorityPercent = Money();
    m_pay.OrdinarySenioritySum = Money();
    m_pay.SpecialSenioritySum = Money();
    m_pay.TotalPay = Money();
}

void TariffCalculator::ComputeAssignmentPay(const AssignmentRow &row, const QDate &ordinaryStart,
                                            const QDate &reportDate, const QDate &specialStart,
                                            bool withAllowances)
{
    ClearPayTotals();
    const double rate = row.rate.ToDouble();
    if (row.ruralWork) m_pay.RuralIncrease = RoundMoney(rate * m_settings.RuralIncreasePercent / 100);
    m_pay.RatePay = RoundMoney((rate + m_pay.RuralIncrease.ToDouble()) * row.share).ToDouble();

    if (withAllowances) {
        CompensationTotal(row.empsId, row.share);
        StimulationTotal(row.empsId, row.share);
    }

    const QDate report = DateOrZero(reportDate);
    m_pay.OrdinarySeniorityPercent = Money();
    if (ordinaryStart.isValid() && ordinaryStart < report && row.ordinarySeniority)
        m_pay.OrdinarySeniorityPercent = ToFixedPoint(SeniorityPercent(row.empId, row.profId, ordinaryStart, reportDate, 1));
    m_pay.OrdinarySenioritySum = RoundMoney(m_pay.RatePay * m_pay.OrdinarySeniorityPercent.ToDouble() / 100);

    m_pay.SpecialSeniorityPercent = Money();
    if (specialStart.isValid() && specialStart < report && row.specialSeniority)
        m_pay.SpecialSeniorityPercent = ToFixedPoint(SeniorityPercent(row.empId, row.profId, specialStart, reportDate, 2));
    m_pay.SpecialSenioritySum = RoundMoney(m_pay.RatePay * m_pay.SpecialSeniorityPercent.ToDouble() / 100);

    // Only the larger supplement is paid; on a tie the ordinary one.
    const Money seniority = m_pay.OrdinarySenioritySum >= m_pay.SpecialSenioritySum ? m_pay.OrdinarySenioritySum
                                                                                     : m_pay.SpecialSenioritySum;
    m_pay.TotalPay = RoundMoney(m_pay.RatePay + m_pay.CompensationSum + m_pay.StimulationSum + seniority.ToDouble());

    const long double minimum = static_cast<long double>(row.share) * m_settings.MinimumWage.Raw() / Money::Scale;
    const Money topUp = ToFixedPoint(minimum - static_cast<long double>(m_pay.TotalPay.Raw()) / Money::Scale);
    m_pay.MinimumWageTopUp = topUp.Raw() < 0 ? Money() : topUp;
}

void TariffCalculator::ComputePositionPay(const PositionRow &row, bool withAllowances, double share)
{
    ClearPayTotals();
    const double rate = row.averageRate.ToDouble();
    if (row.ruralWork) m_pay.RuralIncrease = RoundMoney(rate * m_settings.RuralIncreasePercent / 100);
    m_pay.RatePay = RoundMoney((rate + m_pay.RuralIncrease.ToDouble()) * share).ToDouble();

    if (withAllowances) {
        PositionCompensationTotal(row.stfId, share);
        PositionStimulationTotal(row.stfId, share);
    }

    m_pay.OrdinarySenioritySum = RoundMoney(row.seniorityPercent * m_pay.RatePay / 100);
    // A vacancy keeps the fractions of a kopeck of prorated sums: no final rounding to kopecks.
    m_pay.TotalPay = ToFixedPoint(static_cast<long double>(m_pay.RatePay) + m_pay.CompensationSum
                                  + m_pay.StimulationSum + m_pay.OrdinarySenioritySum.ToDouble());
}

std::vector<int64_t> TariffCalculator::DepartmentBranch(const std::vector<int64_t> &keys, int mode)
{
    std::vector<int64_t> result;
    std::set<int64_t> seen;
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

QString TariffCalculator::DepartmentBranch(const QString &keys, int mode)
{
    std::vector<int64_t> list;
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
