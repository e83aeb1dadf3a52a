#include "tariff/RoundMoney.h"

Money RoundMoney(double x) { return Money::RoundedToKopeck(x); }

Money ToFixedPoint(long double x) { return Money::RoundedToTenThousandth(x); }
