#pragma once
// How amounts and percentages look on the screen, in fields, grids, footers and cards alike.
// Printed reports keep their own formats (reports/engine/DisplayFormat.h).
#include "db/Money.h"
#include <QString>

// Money: groups of three digits split by a no-break space, two decimals: "59 800.00".
QString MoneyDisplay(Money amount);
// A percentage: two decimals, no sign: "30.00", "12.50".
QString PercentDisplay(double percent);
QString PercentDisplay(Money percent);
// Columns holding percentages are named so (STIM_PERCENT, STG_PERCENT, CORP_PERCENTCOUNTRY...).
bool IsPercentColumn(const QString &column);
// Shares of a rate (staff units, held, vacant, an assignment's share): two decimals, more only
// when the share has them, so nothing typed is hidden: "1.00", "0.50", "0.125", "-0.25".
QString ShareDisplay(double share);
// The columns holding shares of a rate.
bool IsShareColumn(const QString &column);
