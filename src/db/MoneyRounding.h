#pragma once
// Money times a share or a percentage, with the rounding rule named at every call, so that no
// pay figure goes through a bare double:
//   Money pay = TimesShare(rate, 0.5, MoneyRounding::Kopeck);           // the RoundMoney rule
//   Money part = PercentOf(pay, 12.5, MoneyRounding::TenThousandth);    // nearest 0.0001
#include "db/Money.h"

enum class MoneyRounding {
    // Half up to 0.01 after a nudge of 0.000001, so that 1.005 (stored as 1.00499999...) rounds
    // as written; a negative amount is cut toward zero. The rule of every pay figure.
    Kopeck,
    // Nearest ten-thousandth, ties to even: the plain conversion of a floating value.
    TenThousandth,
};

// amount * share, rounded by the rule.
Money TimesShare(Money amount, double share, MoneyRounding rounding);
// amount * percent / 100, rounded by the rule.
Money PercentOf(Money amount, double percent, MoneyRounding rounding);
// A floating amount brought back to Money by the rule (what RoundMoney / ToFixedPoint name).
Money RoundedMoney(long double x, MoneyRounding rounding);
