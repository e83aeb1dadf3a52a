/*
 * Both conversions go through RoundedMoney; only the rounding step differs.
 */
#include "tariff/RoundMoney.h"
#include "db/MoneyRounding.h"

Money RoundMoney(double x) { return RoundedMoney(x, MoneyRounding::Kopeck); }

Money ToFixedPoint(long double x) { return RoundedMoney(x, MoneyRounding::TenThousandth); }
