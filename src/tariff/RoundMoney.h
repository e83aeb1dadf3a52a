#pragma once
// The rounding rules every pay figure goes through. Reports, the employee editor and the
// accounting export must agree to the kopeck, so these are the only conversions from a
// floating intermediate to Money in the tariff computation.
#include "db/Money.h"

// Half up to 0.01 after a nudge of 0.000001, so that 1.005 (stored as 1.00499999...) rounds
// as written. The product by 100 is split in extended precision; a negative amount is cut
// toward zero because its fraction is never >= 0.5.
Money RoundMoney(double x);

// Nearest ten-thousandth, ties to even: the plain conversion of a floating value into
// fixed point (a percentage, a minimum-wage top-up, a position total).
Money ToFixedPoint(long double x);
