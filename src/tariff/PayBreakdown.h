#pragma once
// The parts of the last computed pay. Overwritten by every computation: readers copy what
// they need before the next one.
#include "db/Money.h"

struct PayBreakdown {
    double RatePay = 0;               // pay for the held share, rural increase included; base of all percentages
    double CompensationSum = 0;       // compensating allowances, unrounded
    double StimulationSum = 0;        // stimulating allowances, unrounded
    Money RuralIncrease;              // increase of the full rate for rural work
    Money OrdinarySeniorityPercent;   // four decimals
    Money OrdinarySenioritySum;
    Money SpecialSenioritySum;
    Money SpecialSeniorityPercent;    // four decimals
    Money TotalPay;
    Money MinimumWageTopUp;           // four decimals, never negative
};
