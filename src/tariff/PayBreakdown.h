#pragma once
// The parts of one computed pay, returned by ComputeAssignmentPay / ComputePositionPay. Every
// figure is Money; the pay travels from here unchanged into the editor, the lists and the
// accounting export.
#include "db/Money.h"
#include <optional>

// The seniority group (STAGE) a computation matched: STG_BEGIN and STG_END in years.
struct SeniorityGroupBounds {
    int16_t SeniorityGroupBegin = 0;
    int16_t SeniorityGroupEnd = 0;
    bool operator==(const SeniorityGroupBounds &) const = default;
};

struct PayBreakdown {
    Money RatePay;                    // pay for the held share, rural increase included; base of all percentages
    // Allowances to the ten-thousandth. The total below is taken from the unrounded amounts
    // (a prorated sum keeps every fraction of a kopeck), so it is not always their sum.
    Money CompensationSum;
    Money StimulationSum;
    Money RuralIncrease;              // increase of the full rate for rural work
    Money OrdinarySeniorityPercent;   // four decimals
    Money OrdinarySenioritySum;
    Money SpecialSenioritySum;
    Money SpecialSeniorityPercent;    // four decimals
    Money TotalPay;
    Money MinimumWageTopUp;           // four decimals, never negative
    // The groups matched by the ordinary and the special seniority; empty when none matched.
    std::optional<SeniorityGroupBounds> OrdinaryGroup;
    std::optional<SeniorityGroupBounds> SpecialGroup;
};
