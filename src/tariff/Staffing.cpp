/*
 * SQL and in-memory forms of the rule for being current on a date, plus the vacancy arithmetic.
 */
#include "tariff/Staffing.h"

QString CurrentOnDateSql(const QString &alias, const QString &dateParam)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1EMPS_DDISM IS NULL OR %1EMPS_DDISM >= :%2) AND (%1EMPS_DADM IS NULL OR %1EMPS_DADM <= :%2)")
        .arg(p, dateParam);
}

bool IsCurrentOn(const QDate &admitted, const QDate &dismissed, const QDate &date)
{
    return (!dismissed.isValid() || dismissed >= date) && (!admitted.isValid() || admitted <= date);
}

std::optional<double> VacantShare(double staffUnits, double held)
{
    // Written as a negation so that a NaN on either side also reports nothing vacant.
    if (!(held < staffUnits)) return std::nullopt;
    return staffUnits - held;
}
