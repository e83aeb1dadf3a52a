#pragma once
// How values look on printed reports. One place, so every report writes money the same way.
#include "db/Money.h"
#include "db/Value.h"
#include <QString>

// Money as printed: "1 234 567.89" - groups of three digits separated by a space (the Russian
// practice) and the decimal point "." that the program uses everywhere; two decimals,
// rounded half away from zero; "-1 234.50" for negatives.
QString MoneyDisplayText(Money amount, int decimals = 2);

// Formats a value by a display format:
//   "#,##0.00" (or "money")  grouped number with two decimals, as MoneyDisplayText;
//   "0.00", "0.000", "#,##0"  number with that many decimals, grouped when the format has ",";
//   "0"                      whole number;
//   "dd.MM.yyyy" or any date pattern with d, M, y (also H, m, s for times);
//   empty                    the value's own text (dates dd.MM.yyyy, numbers with ".").
// NULL gives an empty text with every format.
QString FormatReportValue(const Value &value, const QString &format);

// True for numeric zero (integer, numeric, double or boolean false).
bool IsZeroValue(const Value &value);
