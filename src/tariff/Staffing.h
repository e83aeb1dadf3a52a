#pragma once
// The staffing rules, written once for every window, report and command:
//   - an assignment is current on a date from its admission (EMPS_DADM) to its dismissal
//     (EMPS_DDISM), both days inclusive; a missing date leaves that end open;
//   - the shares held on a position are the sum of EMPS_QUANTRATE of the assignments current
//     on the date in its department and profession;
//   - the vacancy of a position is its staff units (STF_VACANCY) minus the shares held.
// In SQL:     "... WHERE " + CurrentOnDateSql("S") + " ..." with :EMPS_DATA bound to the date.
// In memory:  IsCurrentOn(admitted, dismissed, date).
// Counting:   SharesHeld held; held.Add(dep, prof, share) per current assignment;
//             if (auto v = VacantShare(units, held.Of(dep, prof))) price(*v);
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <optional>
#include <utility>

// The condition "current on :dateParam" for EMPSTAF aliased `alias` (no alias: bare columns).
QString CurrentOnDateSql(const QString &alias = QString(), const QString &dateParam = QStringLiteral("EMPS_DATA"));

// The same condition on values read already; an invalid date stands for NULL.
bool IsCurrentOn(const QDate &admitted, const QDate &dismissed, const QDate &date);

// Shares held per (DEP_ID, PROF_ID), summed in the order the assignments are added.
class SharesHeld {
public:
    void Add(int64_t depId, int64_t profId, double share) { m_held[{depId, profId}] += share; }
    double Of(int64_t depId, int64_t profId) const
    {
        auto it = m_held.find({depId, profId});
        return it == m_held.end() ? 0 : it->second;
    }

private:
    struct KeyHash {
        size_t operator()(const std::pair<int64_t, int64_t> &k) const
        {
            return std::hash<int64_t>()(k.first * 1000003 ^ k.second);
        }
    };
    std::unordered_map<std::pair<int64_t, int64_t>, double, KeyHash> m_held;
};

// Staff units minus shares held; nullopt when nothing is vacant (held >= units).
std::optional<double> VacantShare(double staffUnits, double held);
