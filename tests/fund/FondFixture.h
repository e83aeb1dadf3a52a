#pragma once
// A small organisation for the payroll fund, every figure worked out by hand in the tests.
// The fund's year is 2027 (pay of 01.01.2027); rural increase 25 %, minimum wage as given.
//
//   01 Терапевтическое отделение (d1)   group 30: nurse 1.0 (10000, main) and 0.5 (part-time), both
//   |                                   of one employee with category "Высшая"; a nurse admitted
//   |                                   02.01.2027 (0.5, category "Первая"); a nurse dismissed
//   |                                   31.12.2026; nurse position of 2 units (12000): 0.5 vacant.
//   |                                   group 40: doctor 20000 with 10 % seniority, 10 % compensating
//   |                                   and 5 % stimulating allowances (TotalPay 25000)
//   +- 01.1 Палата (d11)                group 40: doctors 1.5 and 1.0 (20000) on a position of 2
//                                       units (2.5 held: no vacancy); group 30: junior nurse 1.0
//                                       (9000) on two positions of 1 and 1.5 units (9000): 0.5 vacant
//   02 Хозяйственная служба (d2)        group 50: worker 1234.56 on a full rate (alone in its group);
//                                       group 20: a clerk's part-time post only, 0.5 of 10000 rural
//
// Nurses have the qualification level "Уровень 1"; nobody else has a level.
#include "fixtures/SchemaDb.h"
#include <QDate>
#include <cstdint>

struct FondFixture {
    SchemaTempDb db{SchemaTempDb::Content::Schema};
    int org = 0;
    QString orgName = QStringLiteral("Тестовая больница");
    int year = 2027;
    int64_t d1 = 0, d11 = 0, d2 = 0;
    int64_t worker = 0;       // the worker's profession
    int64_t catHigh = 0, catFirst = 0;  // QUAC_ID: "Высшая" < "Первая"

    explicit FondFixture(const char *minimumWage = "3000");
    // Adds one more worker's post of 1234.56 in d2 (group 50).
    void AddWorker();
};
