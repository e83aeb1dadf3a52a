/*
 * Date arithmetic for seniority, with invalid dates read as the zero date.
 */
#include "tariff/SeniorityDates.h"
#include <cstdlib>

namespace {
int DaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 and 2024 have a 29 February, but 1900 does not.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
    return days[month - 1];
}

bool IsCalendarDate(const QDate &d)
{
    return d.isValid() && d.year() >= 1 && d.year() <= 9999;
}
}

YearsMonthsDaysResult YearsMonthsDays(const QDate &d1, const QDate &d2)
{
    QDate a = DateOrZero(d1), b = DateOrZero(d2);
    if (a > b) std::swap(a, b);
    // one calendar conversion a date (each of year(), month(), day() makes its own)
    int ay, am, ad, by, bm, bd;
    a.getDate(&ay, &am, &ad);
    b.getDate(&by, &bm, &bd);
    int years = by - ay;
    int months = 0, days = 0;
    if (bm < am) {
        months = 12;
        years -= 1;
    }
    months += bm - am;
    // Borrowing days: 15.03.2020 to 10.05.2021 first gives 1 year and 2 months. Since 10 < 15,
    // March's 31 days are borrowed, ending at 1 year, 1 month, 26 days.
    if (bd < ad) {
        days = DaysInMonth(am, ay);
        if (months == 0) {
            years -= 1;
            months = 11;
        } else {
            months -= 1;
        }
    }
    days += bd - ad;
    return {uint16_t(years), uint16_t(months), uint16_t(days)};
}

int64_t BreakDays(const QDate &a, const QDate &b)
{
    if (!IsCalendarDate(a) || !IsCalendarDate(b)) return 0;
    // Both ends count, so the same day given twice yields 1.
    return std::llabs(b.toJulianDay() - a.toJulianDay()) + 1;
}
