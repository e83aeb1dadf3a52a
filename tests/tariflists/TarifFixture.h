#pragma once
// A small organisation made for the tarification list: every figure of it is worked out by
// hand in the tests. Report date 15.01.2026.
//
//   01 Терапевтическое отделение (D1)          E6 nurse (rural, below the minimum wage, dismissed
//   |                                           on the report date), E1 two posts (doctor 200 and
//   |                                           cardiologist 210, a second job), E2 neurologist 205,
//   |                                           E5 dismissed the day before, E9 head physician (form 1),
//   |                                           vacancies of nurse 300 (2.5 units) and junior nurse 310
//   +- 01.1 Палата интенсивной терапии (D11)     E7 nurse
//   02 Хирургическое отделение (D2)            no rows of its own
//   +- 02.1 Операционный блок (D21)             E3 (special seniority paid), E4 (equal seniorities)
//   03 Хозяйственная служба (D3)               E8 worker on 0.75 (form 4), a worker vacancy of 1.25
//                                              with a prorated allowance
//   04 Архив (D4)                              nothing
//
// D2 and D21 are created before D1, so department keys do not follow the tree order.
#include "fixtures/SchemaDb.h"
#include <QDate>
#include <cstdint>

struct TarifFixture {
    SchemaTempDb db{SchemaTempDb::Content::Schema};
    int org = 0;
    QString orgName = QStringLiteral("Тестовая больница");
    QDate date{2026, 1, 15};
    int64_t d1 = 0, d11 = 0, d2 = 0, d21 = 0, d3 = 0, d4 = 0;
    int64_t pkg10 = 0, pkg30 = 0, pkg40 = 0, pkg50 = 0;
    int64_t a1 = 0, a2 = 0, a3 = 0, a4 = 0, e3 = 0, e4 = 0, e6 = 0, e8 = 0, chief = 0;  // assignment keys
    int64_t s1 = 0, s2 = 0, s5 = 0;  // staff positions with vacancies

    TarifFixture();
};
