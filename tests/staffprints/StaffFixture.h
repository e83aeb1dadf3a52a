#pragma once
// A small organisation for the staff schedule prints and the vacancy lists; every figure is
// worked out by hand in the tests. List date 15.01.2026.
//
//   01 Терапевтическое отделение (D1)   doctor 200 (1 rate; its holder was dismissed the day
//   |                                   before, another is admitted the day after), nurse 300
//   |                                   (2 rates, levels 12000.50 / 13000.75; held 1.0 + 0.5, the
//   |                                   half dismissed on the date itself, so still held)
//   +- 01.1 Палата (D11)                 junior nurse 310 (1 rate, two allowances), nobody holds it
//   02 Хирургическое отделение (D2)     no positions of its own
//   +- 02.1 Операционный блок (D21)      surgeon 210 in two schedule rows (1.0 and 0.5), held 1.0
//   03 Архив (D3)                       no positions; two cleaners 500 hold 1.0 + 0.5 here
//   04 Поликлиника (D4)                 cleaner 500 (1 rate), nobody holds it here
//
// Groups: 30 "Средний медперсонал" (300, 310), 40 "Врачи" (200, 210), 50 "Рабочие" (500).
// D4 and D21 are made before the others, so department keys do not follow the tree order.
#include "fixtures/QStringPrint.h"
#include "fixtures/SchemaDb.h"
#include <QDate>
#include <cstdint>


struct StaffFixture {
    SchemaTempDb db{SchemaTempDb::Content::Schema};
    int org = 0;
    QString orgName = QStringLiteral("Тестовая больница");
    QDate date{2026, 1, 15};
    int64_t d1 = 0, d11 = 0, d2 = 0, d21 = 0, d3 = 0, d4 = 0;
    int64_t doctor = 0, surgeon = 0, nurse = 0, junior = 0, cleaner = 0;  // professions
    int64_t junior1 = 0;                                                  // the junior nurse's position
    QString heading = QStringLiteral("УТВЕРЖДАЮ\nГлавный врач\n____________ Иванов И.И.");

    StaffFixture();
};
