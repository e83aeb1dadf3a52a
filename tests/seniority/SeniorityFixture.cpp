/*
 * Builds one organisation for the seniority tests inside a single write transaction that is
 * committed at the end. The tree is a root node with three departments, three professions in two
 * groups, an ordinary and a special seniority scale, and eleven employees. Each employee's dates
 * and posts set up one case that the list tests check. The two helpers fill in the fields that
 * every post and employee share. The other seniority tests construct this object directly.
 */
#include "seniority/SeniorityFixture.h"
#include "fixtures/OrgMaker.h"
#include "schema/DatabaseSchema.h"

namespace {
// Every post here is a full rate of 20000, admitted 01.01.2010 unless given.
struct Post {
    // Passed on as the post's basic flag. The tests show 0 as the main job and 1 as the second job
    // ("Основная"/"Совместитель").
    int basic = 0;
    bool ordinary = false, special = false;
    // An empty dismissal date leaves the post open.
    QDate admitted = QDate(2010, 1, 1), dismissed = {};
};
// Every post gets rate "20000". The two flags go in as 0/1 ints.
int64_t Assignment(OrgMaker &m, int64_t emp, int64_t dep, int64_t prof, const Post &p)
{
    return m.Assignment(emp, dep, prof,
                        {.rate = "20000", .basic = p.basic, .ordinary = int(p.ordinary), .special = int(p.special),
                         .admitted = p.admitted, .dismissed = p.dismissed});
}
// EMP_SEX is 0 for everybody here.
int64_t Employee(OrgMaker &m, int org, int tab, const char *f, const char *n, const char *s, QDate ordinary = {},
                 QDate special = {})
{
    // Only the surname, name, patronymic and the two seniority start dates vary. An empty date
    // means no start date of that kind.
    return m.Employee(org, {tab, f, n, s, 0, ordinary, special});
}
}

SeniorityFixture::SeniorityFixture()
{
    // Nothing is visible to the tests' own transactions until the Commit at the end.
    Transaction tr(db.Db(), Transaction::Kind::Write);
    OrgMaker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    // The organisation's root node is the department with no parent whose internal key is the
    // organisation.
    root = QueryValue(tr, "SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :ORG", {{"ORG", org}}).toInt64();
    d2 = m.Department(org, root, "02", "Хирургическое отделение");
    d1 = m.Department(org, root, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата интенсивной терапии");

    const int64_t heads = m.Pkg(1, 10, "Руководители");
    const int64_t medics = m.Pkg(3, 30, "Медперсонал");
    // Each triple maps a range of whole years to a percent, e.g. 3-4 years gives 15 %.
    const int64_t ordinary = m.SeniorityType(org, {{0, 2, 10}, {3, 4, 15}, {5, 99, 20}});
    const int64_t special = m.SeniorityType(org, {{0, 4, 20}, {5, 99, 25}});
    // Only the doctor carries the special scale, so the head's and nurse's special texts stay
    // empty.
    const int64_t head = m.Profession(org, {100, heads, "Главный врач", ordinary, {}});
    const int64_t doctor = m.Profession(org, {200, medics, "Врач-терапевт", ordinary, special});
    const int64_t nurse = m.Profession(org, {300, medics, "Медицинская сестра", ordinary, {}});

    // Seniority on 15.01.2026 from 01.03.2015 is 10г 10м 14д. Special from 01.01.2020 is 6г 0м
    // 14д.
    const int64_t e1 = Employee(m, org, 1, "Антонова", "Анна", "Ивановна", QDate(2015, 3, 1), QDate(2020, 1, 1));
    Assignment(m, e1, d1, head, {0, true, false});
    Assignment(m, e1, d11, doctor, {1, true, true});
    Assignment(m, Employee(m, org, 2, "Борисов", "Борис", "Борисович"), d2, nurse, {0, true, false});
    // The ordinary start equals the report date, so the seniority is zero and its text is empty.
    Assignment(m, Employee(m, org, 3, "Васильева", "Вера", "Викторовна", date), d1, nurse, {0, true, false});
    // Admitted 01.02.2026, after the report date, so the lists on that date leave this post out.
    Assignment(m, Employee(m, org, 4, "Григорьев", "Глеб", "Олегович"), d11, doctor, {0, true, false, QDate(2026, 2, 1)});
    // An explicit empty admission date. The post-list sheet then shows only "(С)".
    Assignment(m, Employee(m, org, 5, "Дмитриева", "Дарья", "Олеговна"), d11, nurse, {1, false, false, QDate()});
    // Ordinary from 01.06.2023 reaches 3 years on 01.06.2026. Special from 01.03.2021 reaches 5
    // years on 01.03.2026. Both moves fall in 2026.
    Assignment(m, Employee(m, org, 6, "Егоров", "Егор", "Егорович", QDate(2023, 6, 1), QDate(2021, 3, 1)), d2, doctor,
               {0, true, true});
    Assignment(m, Employee(m, org, 7, "Жукова", "Жанна", "Петровна", QDate(2022, 6, 1)), d2, nurse, {0, true, false});
    const int64_t e8 = Employee(m, org, 8, "Зайцев", "Захар", "Ильич", QDate(2023, 6, 1));
    // Dismissed 30.06.2026, inside the period, which keeps him out of the next-group list.
    Assignment(m, e8, d1, nurse, {0, true, false, QDate(2010, 1, 1), QDate(2026, 6, 30)});
    Assignment(m, e8, d1, head, {1, false, false});
    const int64_t e9 = Employee(m, org, 9, "Ильина", "Ирина", "Игоревна", QDate(2023, 6, 1));
    Assignment(m, e9, d1, nurse, {0, true, false});
    // A break of kind 1 (ordinary) covering the rest of 2026. Her ordinary move on 01.06.2026
    // falls inside it.
    m.SeniorityBreak(e9, 1, QDate(2026, 3, 1), QDate(2026, 12, 31));
    Assignment(m, Employee(m, org, 10, "Козлов", "Кирилл", "Котович", QDate(2023, 6, 1)), d2, nurse, {0, false, false});
    const int64_t e11 = Employee(m, org, 11, "Лебедева", "Лидия", "Львовна", QDate(2023, 6, 1));
    Assignment(m, e11, d2, nurse, {0, true, false});
    // Kind 2 is a special break. It does not stop the ordinary move, so she stays in the
    // next-group list.
    m.SeniorityBreak(e11, 2, QDate(2026, 3, 1), QDate(2026, 12, 31));
    tr.Commit();
}
