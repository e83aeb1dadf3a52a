#pragma once
// Calendar arithmetic of seniority: whole years, months and days between two dates, and
// the length of a break counted with both ends.
#include <QDate>
#include <cstdint>

// A date missing in the database counts as this day (day number 0 of the old calendar).
inline QDate ZeroDate() { return QDate(1899, 12, 30); }
inline QDate DateOrZero(const QDate &d) { return d.isValid() ? d : ZeroDate(); }

struct YearsMonthsDaysResult {
    uint16_t years = 0;
    uint16_t months = 0;
    uint16_t days = 0;
    bool operator==(const YearsMonthsDaysResult &) const = default;
};

// Days borrowed at a month boundary are those of the earlier date's month
// (31.01.2020 to 01.03.2020 is 0 years, 1 month, 1 day). The order of the dates does not matter.
YearsMonthsDaysResult YearsMonthsDays(const QDate &d1, const QDate &d2);

// Days from a to b, both included; 0 when either is not a calendar date of years 1 to 9999.
int64_t BreakDays(const QDate &a, const QDate &b);
