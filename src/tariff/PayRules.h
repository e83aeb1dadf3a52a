#pragma once
// The pay rules that more than one place applies, one function each. The calculator, the
// employee editor and the report builders call these; none writes its own copy.
#include "db/Money.h"
#include <optional>

// Of the ordinary and the special seniority supplement only the larger is paid; on a tie the
// ordinary one.
Money PaidSeniority(Money ordinarySum, Money specialSum);
// True when the special supplement is the one paid (then the lists show its percentage and text).
bool SpecialSeniorityPaid(Money ordinarySum, Money specialSum);

// What brings the pay of a share up to that share of the minimum wage: to four decimals,
// never negative.
Money MinimumWageTopUp(double share, Money minimumWage, Money totalPay);

// A fixed allowance sum as it counts on an assignment or a position: scaled by the share when
// its kind is prorated (STIM_PRORATE), unrounded (fractions of a kopeck are kept).
double ProratedSum(Money sum, bool prorate, double share);

// Allowance amounts. The windows differ on purpose, so there are three named rules:
//   - AllowancePercentInPay: the pay computation (ComputeAssignmentPay / ComputePositionPay,
//     hence "Месячный фонд" of the editor, E_ITOG3/E_ITOG4 of the lists and the pay card)
//     rounds each percentage allowance to the kopeck and adds the prorated sums;
//   - AllowanceAmountOnList: the amount printed beside one allowance on the tarification
//     list (STIM_AMOUNT and the allowance summaries) takes the sum and the percentage
//     together, the percentage unrounded;
//   - AllowanceAmountInEditor: "Итого" of an allowance row in the employee editor (Sum_Itogo)
//     takes the sum when one is set, otherwise the percentage, unrounded; nothing when
//     neither is set.
Money AllowancePercentInPay(double percent, Money ratePay);
double AllowanceAmountOnList(Money sum, bool prorate, double percent, Money ratePay, double share);
std::optional<double> AllowanceAmountInEditor(Money sum, bool prorate, double percent, Money ratePay, double share);
