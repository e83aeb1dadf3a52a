#pragma once
// The rows the tariff computation reads, independent of where they come from: a statement,
// a data set of a window, or a batch loaded for a report.
#include "db/Money.h"
#include "db/Value.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

// Flags count as set only when the stored value is 1; NULL and anything else read as no.
inline bool FlagSet(const Value &v) { return !v.isNull() && v.toInt64() == 1; }

// One post assignment (EMPSTAF) as the pay computation needs it.
struct AssignmentRow {
    int64_t empId = 0;        // EMP_ID
    int64_t empsId = 0;       // EMPS_ID
    int64_t profId = 0;       // PROF_ID
    Money rate;               // EMPS_RATE, salary of a full rate
    double share = 0;         // EMPS_QUANTRATE
    bool ruralWork = false;   // EMPS_GRADE_COUNTRY
    bool ordinarySeniority = false;  // EMPS_STAGE
    bool specialSeniority = false;   // EMPS_SPECSTAG
};

// One staff position (STAFF) as the vacancy pricing needs it.
struct PositionRow {
    int64_t stfId = 0;          // STF_ID
    Money averageRate;          // STF_RATE_AVERAGE
    bool ruralWork = false;     // STF_COUNTRY
    double seniorityPercent = 0;  // STF_PERCENT_STAG
};

// Anything with Get("COLUMN") -> Value (a Statement, a data set row) gives the rows above.
template <class Row>
AssignmentRow AssignmentRowFrom(const Row &r)
{
    AssignmentRow a;
    a.empId = r.Get(QStringLiteral("EMP_ID")).toInt64();
    a.empsId = r.Get(QStringLiteral("EMPS_ID")).toInt64();
    a.profId = r.Get(QStringLiteral("PROF_ID")).toInt64();
    a.rate = r.Get(QStringLiteral("EMPS_RATE")).toMoney();
    a.share = r.Get(QStringLiteral("EMPS_QUANTRATE")).toDouble();
    a.ruralWork = FlagSet(r.Get(QStringLiteral("EMPS_GRADE_COUNTRY")));
    a.ordinarySeniority = FlagSet(r.Get(QStringLiteral("EMPS_STAGE")));
    a.specialSeniority = FlagSet(r.Get(QStringLiteral("EMPS_SPECSTAG")));
    return a;
}

template <class Row>
PositionRow PositionRowFrom(const Row &r)
{
    PositionRow p;
    p.stfId = r.Get(QStringLiteral("STF_ID")).toInt64();
    p.averageRate = r.Get(QStringLiteral("STF_RATE_AVERAGE")).toMoney();
    p.ruralWork = FlagSet(r.Get(QStringLiteral("STF_COUNTRY")));
    p.seniorityPercent = r.Get(QStringLiteral("STF_PERCENT_STAG")).toDouble();
    return p;
}

// A break of seniority (EMPSPEC); an invalid date stands for a NULL in the database.
struct SeniorityBreak {
    QDate begin;
    QDate end;
};

// The seniority types of a profession; a NULL type finds no groups.
struct ProfessionSeniority {
    std::optional<int64_t> ordinaryType;  // TPS_ID_ORDINARY
    std::optional<int64_t> specialType;   // TPS_ID_SPECIAL
};

// A seniority group (STAGE). A NULL bound compares as 0 but sorts before every number.
struct SeniorityGroup {
    int64_t id = 0;       // STG_ID
    int begin = 0;        // STG_BEGIN
    int end = 0;          // STG_END
    double percent = 0;   // STG_PERCENT
    bool beginNull = false;
};

// An allowance row of an assignment or a position joined to its kind.
struct AllowanceRow {
    Money sum;              // STIM_SUM
    bool prorate = false;   // STIM_PRORATE of the kind
    double percent = 0;     // STIM_PERCENT
};
