#pragma once
// A small organisation for the seniority and employee lists, every figure worked out by hand.
// Report date 15.01.2026; the period of the next group list is the year 2026.
//
//   01 Терапевтическое отделение (d1)       1 Антонова: head physician (form 1, no special paid);
//   |                                       3 Васильева: seniority starting on the report date;
//   |                                       8 Зайцев: nurse paying seniority, dismissed 30.06.2026,
//   |                                         and head physician not paying it; 9 Ильина: nurse with
//   |                                         an ordinary break 01.03.2026 - 31.12.2026
//   +- 01.1 Палата интенсивной терапии (d11)  1 Антонова: doctor, second job, special paid;
//                                          4 Григорьев: doctor admitted 01.02.2026; 5 Дмитриева:
//                                          nurse, second job, no admission date
//   02 Хирургическое отделение (d2)         2 Борисов: no seniority dates; 6 Егоров: doctor, both
//                                          kinds rise in 2026; 7 Жукова: 3 years before 2026;
//                                          10 Козлов: no post paying seniority; 11 Лебедева: like
//                                          Ильина, but her break is of the special kind
//
// Ordinary groups 0-2 10 %, 3-4 15 %, 5-99 20 %; special 0-4 20 %, 5-99 25 %.
#include "fixtures/QStringPrint.h"
#include "fixtures/SchemaDb.h"
#include <QDate>
#include <cstdint>


struct SeniorityFixture {
    SchemaTempDb db{SchemaTempDb::Content::Schema};
    int org = 0;
    QString orgName = QStringLiteral("Стажевая больница");
    QDate date{2026, 1, 15};
    QDate periodBegin{2026, 1, 1}, periodEnd{2026, 12, 31};
    int64_t root = 0, d1 = 0, d11 = 0, d2 = 0;

    SeniorityFixture();
};
