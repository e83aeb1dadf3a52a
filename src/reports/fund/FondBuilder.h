#pragma once
// The payroll fund of a year (by qualification group, with main posts, part-time posts and
// vacancies, the minimum-wage top-up and the fund increased by a percentage) and the monthly
// fund by post (by list, group, level, profession, category and grade) on a date.
// Pure: database + parameters -> staging tables; nothing is written to the database.
//
// Both go through the batch tariff source: the organisation's reference data are read once,
// so the number of statements does not grow with the number of assignments or positions.
#include "db/MemTable.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Transaction;

struct FondParams {
    int organisationKey = 0;
    QString organisationName;  // read from the organisation row when empty
    int year = 0;              // the fund's year; the pay is that of 1 January
    double increasePercent = 10;
    // The department whose branch is costed; 0 or the organisation itself: the whole organisation.
    int64_t department = 0;
    QString departmentText;    // its tree text for the heading; read from the database when empty
};

// Kinds of fund rows (NPP).
enum FondRowKind { FondGroup = 1, FondMain = 2, FondPartTime = 3, FondVacancies = 4 };

struct FondData {
    std::shared_ptr<MemTable> corporate;  // DSetCorporate: DEP_DEF (the organisation), CUR_YEAR
    std::shared_ptr<MemTable> fond;       // DSetFond: the rows by PKG_KOD, NPP; the total row last
    std::shared_ptr<MemTable> other;      // DSetOther: CURR_YEAR, ADD_PERCENT, DEP_DEF
    int64_t statementCount = 0;           // SQL statements the run executed
};

// Throws DbError on database errors and std::invalid_argument for a year outside 2000..2100,
// a missing organisation or a department outside it.
FondData BuildFond(Transaction &tr, const FondParams &params);

struct FondProffParams {
    int organisationKey = 0;
    QString organisationName;  // read from the organisation row when empty
    QDate date;                // the card index's date
};

struct FondProffData {
    std::shared_ptr<MemTable> corporate;  // DSetCorporate: DATE_BEGIN, DEP_DEF
    std::shared_ptr<MemTable> rows;       // DSetFondProff, in print order
    int64_t statementCount = 0;
};

FondProffData BuildFondProff(Transaction &tr, const FondProffParams &params);

// The bounds of the fund's year.
constexpr int FondYearMin = 2000, FondYearMax = 2100;

namespace FondText {
inline const char *const MainPosts = "       в том числе основные";
inline const char *const PartTime = "                            совместители";
inline const char *const Vacancies = "                            вакансии";
inline const char *const Total = "               Итого :";
}
