/*
 * Builds one organisation for the tariff-list tests in the fixture's own database and commits it.
 * It sets the rural increase and minimum wage, then adds six departments on two levels, four PKGs,
 * two seniority types, seven professions and one qualification category. Employees, assignments,
 * allowances and staff positions follow, grouped by department, and two commission members come
 * last. Everything is written in a single write transaction that is committed at the end, and the
 * keys that tests later compare against are kept in members.
 */
#include "tariflists/TarifFixture.h"
#include "fixtures/OrgMaker.h"
#include "schema/DatabaseSchema.h"

namespace {
using Post = OrgMaker::Post;
// Short form for the money amounts given to the allowances below.
Money M(const char *s) { return MoneyOf(s); }
}

TarifFixture::TarifFixture()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    OrgMaker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    // Rural increase 25 % and minimum wage 3000 for this organisation; the pay of every assignment
    // below depends on both.
    m.Exec("UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25, CORP_MROT = 3000 WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});

    // Departments are created with 02 before 01, so any listing by code or name differs from the
    // order of creation.
    d2 = m.Department(org, org, "02", "Хирургическое отделение");
    d21 = m.Department(org, d2, "02.1", "Операционный блок");
    d1 = m.Department(org, org, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата интенсивной терапии");
    d3 = m.Department(org, org, "03", "Хозяйственная служба");
    d4 = m.Department(org, org, "04", "Архив");

    pkg10 = m.Pkg(1, 10, "Руководители");
    pkg30 = m.Pkg(3, 30, "Средний медперсонал");
    pkg40 = m.Pkg(3, 40, "Врачи");
    pkg50 = m.Pkg(4, 50, "Рабочие");

    const int64_t ordinary = m.SeniorityType(org, {{0, 4, 10}, {5, 9, 20}, {10, 99, 30}});
    const int64_t special = m.SeniorityType(org, {{0, 4, 20}, {5, 99, 25}});
    const int64_t head = m.Profession(org, {100, pkg10, "Главный врач"});
    const int64_t doctor = m.Profession(org, {200, pkg40, "Врач-терапевт", ordinary, special});
    const int64_t neurologist = m.Profession(org, {205, pkg40, "Врач-невролог", ordinary, special});
    const int64_t cardiologist = m.Profession(org, {210, pkg40, "Врач-кардиолог", ordinary, special});
    const int64_t nurse = m.Profession(org, {300, pkg30, "Медицинская сестра (брат)", ordinary, {}, "Медицинский брат",
                                        "Медицинская сестра"});
    const int64_t junior = m.Profession(org, {310, pkg30, "Младшая медицинская сестра"});
    const int64_t worker = m.Profession(org, {500, pkg50, "Рабочий по обслуживанию зданий"});

    const int64_t qcat = m.Key("GEN_QUALIFICCAT");
    // One qualification category, which a1 refers to through quac.
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Высшая')", {{"ID", qcat}});

    // D1
    const int64_t emp6 = m.Employee(org, {13, "Орлова", "Вера", "Павловна", 1});
    // e6 is dismissed exactly on the fixture's date, unlike emp5, who leaves the day before.
    e6 = m.Assignment(emp6, d1, nurse, Post{.rate = "2000", .share = 0.5, .basic = 1, .rural = 1, .dismissed = date, .text = "по договору"});
    const int64_t emp1 = m.Employee(org, {5, "Петрова", "Анна", "Сергеевна", 1, QDate(2015, 3, 1)});
    a1 = m.Assignment(emp1, d1, doctor, Post{.rate = "20000", .ordinary = 1, .admitted = QDate(2010, 1, 1),
                                             .tcat = "терапия", .quac = qcat, .awarded = QDate(2024, 5, 20)});
    m.Allowance(emp1, a1, 3, M("1000"), {});   // night work, a fixed sum
    m.Allowance(emp1, a1, 1, {}, 10.0);        // harmful conditions, 10 %
    m.Allowance(emp1, a1, 6, M("2000"), {});   // intensity, prorated
    a2 = m.Assignment(emp1, d1, cardiologist, Post{.rate = "18000", .share = 0.25, .basic = 1, .ordinary = 1});
    m.Allowance(emp1, a2, 8, {}, 15.0);
    const int64_t emp2 = m.Employee(org, {3, "Сидоров", "Олег", "Иванович", 0});
    a3 = m.Assignment(emp2, d1, neurologist, Post{.rate = "3333.33"});
    m.Allowance(emp2, a3, 4, {}, 10.0);
    const int64_t emp5 = m.Employee(org, {12, "Уволенная", "Ольга", "Петровна", 1});
    // No key is kept: this assignment ends the day before the date.
    m.Assignment(emp5, d1, nurse, Post{.rate = "10000", .dismissed = date.addDays(-1)});
    const int64_t emp9 = m.Employee(org, {1, "Главный", "Иван", "Иванович", 0});
    chief = m.Assignment(emp9, d1, head, Post{.rate = "50000"});
    const int64_t future = m.Employee(org, {21, "Будущий", "Пётр", "Петрович", 0});
    // No key is kept: this assignment starts the day after the date.
    m.Assignment(future, d1, doctor, Post{.rate = "20000", .admitted = date.addDays(1)});
    s1 = m.Position(org, d1, nurse, 3, "12000", 10);
    m.Exec("INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_SUM) VALUES (:S, 1, 1000)", {{"S", s1}});
    s2 = m.Position(org, d1, junior, 1, "9000", 0);
    m.Position(org, d1, doctor, 1, "20000", 0);  // fully occupied

    // D11
    const int64_t emp7 = m.Employee(org, {7, "Лебедев", "Антон", "Олегович", 0});
    a4 = m.Assignment(emp7, d11, nurse, Post{.rate = "3333.34"});
    m.Allowance(emp7, a4, 4, {}, 10.0);

    // D21
    const int64_t emp3 = m.Employee(org, {10, "Кузнецов", "Игорь", "Львович", 0, QDate(2019, 1, 1), QDate(2020, 1, 1)});
    e3 = m.Assignment(emp3, d21, doctor, Post{.rate = "30000", .ordinary = 1, .special = 1});
    const int64_t emp4 = m.Employee(org, {11, "Смирнова", "Елена", "Андреевна", 1, QDate(2019, 1, 1), QDate(2024, 1, 1)});
    e4 = m.Assignment(emp4, d21, neurologist, Post{.rate = "25000", .share = 0.5, .ordinary = 1, .special = 1});
    m.Allowance(emp4, e4, 1, M("1000"), {});   // prorated: 500 on a half rate
    m.Allowance(emp4, e4, 3, M("1000"), {});   // not prorated: 1000
    m.Position(org, d21, neurologist, 0.5, "25000", 0);  // occupied exactly

    // D3
    const int64_t emp8 = m.Employee(org, {20, "Волков", "Степан", "Ильич", 0});
    e8 = m.Assignment(emp8, d3, worker, Post{.rate = "15000", .share = 0.75});
    // 2 units, of which e8 occupies 0.75.
    s5 = m.Position(org, d3, worker, 2, "15000", 0);
    // prorated on the vacant 1.25 units: 416.6625, a vacancy's pay keeps the fraction of a kopeck
    m.Exec("INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_SUM) VALUES (:S, 5, 333.33)", {{"S", s5}});

    // The members are inserted with code 2 before code 1, under fixed keys 1 and 2.
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (1, :ORG, 2, "
           "'Член комиссии', 'Иванов И.И.')", {{"ORG", org}});
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (2, :ORG, 1, "
           "'Председатель комиссии', 'Петров П.П.')", {{"ORG", org}});
    // Committed, so tests reading through their own transactions see every row.
    tr.Commit();
}
