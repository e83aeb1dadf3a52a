/*
 * Builds, in one write transaction committed at the end, the small organisation whose fund figures
 * the tests work out by hand: a department tree, four groups, five professions, two qualification
 * categories and one level, staff positions, and assignments with allowances. OrgMaker does every
 * insert on that transaction, and the Employee helper gives each person a table number and
 * surname. AddWorker reuses org and d2 from the constructor in a write transaction of its own, so
 * it adds to an organisation that is already committed.
 */
#include "fund/FondFixture.h"
#include "fixtures/OrgMaker.h"
#include "schema/DatabaseSchema.h"

namespace {
using Post = OrgMaker::Post;

// Everybody here has the same first name and patronymic.
int64_t Employee(OrgMaker &m, int org, int tab, const char *surname, QDate seniority = {})
{
    return m.Employee(org, {tab, surname, "Имя", "Отчество", 0, seniority});
}
}

FondFixture::FondFixture(const char *minimumWage)
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    OrgMaker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    // CORP_PERCENTCOUNTRY 25 gives the rural clerk's 2500; a minimum wage of "0" leaves every
    // ITOGO_MROT empty.
    m.Exec("UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25, CORP_MROT = :MROT WHERE DEP_ID_INTERNAL = :ORG",
           {{"ORG", org}, {"MROT", MoneyOf(minimumWage)}});

    // d1 and d2 hang from the organisation and d11 from d1, so a fund for d1 takes in d11 but not
    // d2.
    d1 = m.Department(org, org, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата");
    d2 = m.Department(org, org, "02", "Хозяйственная служба");

    const int64_t pkg20 = m.Pkg(2, 20, "Служащие");
    const int64_t pkg30 = m.Pkg(3, 30, "Средний медперсонал");
    const int64_t pkg40 = m.Pkg(3, 40, "Врачи");
    const int64_t pkg50 = m.Pkg(4, 50, "Рабочие");

    // The only seniority type, given to the doctor below, from which the doctor's STAGE of 2000 on
    // 20000 comes.
    const int64_t type = m.SeniorityType(org, {{0, 99, 10}});

    const int64_t clerk = m.Profession(org, {250, pkg20, "Делопроизводитель"});
    const int64_t nurse = m.Profession(org, {300, pkg30, "Медицинская сестра"});
    const int64_t junior = m.Profession(org, {310, pkg30, "Младшая медицинская сестра"});
    const int64_t doctor = m.Profession(org, {200, pkg40, "Врач-терапевт", type});
    worker = m.Profession(org, {500, pkg50, "Рабочий"});

    // catHigh takes its key before catFirst, so "Первая" has the higher key and comes first in the
    // fund by post.
    catHigh = m.Key("GEN_QUALIFICCAT");
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Высшая')", {{"ID", catHigh}});
    catFirst = m.Key("GEN_QUALIFICCAT");
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Первая')", {{"ID", catFirst}});
    const int64_t level = m.Key("GEN_QUALIFICLEVEL");
    m.Exec("INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_DEF) VALUES (:ID, 'Уровень 1')", {{"ID", level}});

    const QDate jan1(year, 1, 1);
    // d1
    const int64_t nurseA = Employee(m, org, 1, "Иванова");
    m.Assignment(nurseA, d1, nurse, Post{.rate = "10000", .share = 1.0, .quac = catHigh, .qual = level});
    // The .basic = 1 post is the one counted as part-time: group 30 part-time 0.5 and 5000.
    m.Assignment(nurseA, d1, nurse, Post{.rate = "10000", .share = 0.5, .basic = 1, .quac = catHigh, .qual = level});
    // Admitted on 2 January: left out of the fund on 01.01, counted in the fund by post on 1
    // February.
    m.Assignment(Employee(m, org, 2, "Новикова"), d1, nurse,
                 Post{.rate = "10000", .share = 0.5, .admitted = jan1.addDays(1), .quac = catFirst, .qual = level});
    m.Assignment(Employee(m, org, 3, "Уволенная"), d1, nurse,
                 Post{.rate = "10000", .share = 1.0, .dismissed = jan1.addDays(-1), .quac = catHigh, .qual = level});
    // Held on 1 January: 1.0 + 0.5 = 1.5 of 2, so 0.5 × 12000 = 6000 of group 30's 10500
    // vacancies.
    m.Position(org, d1, nurse, 2, "12000");
    const int64_t doc = Employee(m, org, 4, "Петров", QDate(2010, 1, 1));
    const int64_t docPost = m.Assignment(doc, d1, doctor, Post{.rate = "20000", .share = 1.0, .ordinary = 1});
    m.Allowance(doc, docPost, 1, {}, 10.0);  // compensating: 2000
    m.Allowance(doc, docPost, 6, {}, 5.0);  // stimulating: 1000
    // d11
    m.Assignment(Employee(m, org, 5, "Сидоров"), d11, doctor, Post{.rate = "20000", .share = 1.5});
    m.Assignment(Employee(m, org, 6, "Козлов"), d11, doctor, Post{.rate = "20000", .share = 1.0});
    m.Position(org, d11, doctor, 2, "20000");
    m.Assignment(Employee(m, org, 7, "Белова"), d11, junior, Post{.rate = "9000", .share = 1.0});
    // Only the second position of the same department and profession shows a vacancy: 0.5 × 9000 =
    // 4500.
    m.Position(org, d11, junior, 1, "9000");
    m.Position(org, d11, junior, 1.5, "9000");
    // d2
    m.Assignment(Employee(m, org, 8, "Волков"), d2, worker, Post{.rate = "1234.56", .share = 1.0});
    // 0.5 × (10000 + 25 % rural) = 6250 a month, COUNTRY 2500.
    m.Assignment(Employee(m, org, 9, "Зайцева"), d2, clerk, Post{.rate = "10000", .share = 0.5, .basic = 1, .rural = 1});
    tr.Commit();
}

void FondFixture::AddWorker()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    OrgMaker m(tr);
    // Each call doubles up group 50 with another 1234.56 post, which the rounding and
    // statement-count tests rely on.
    m.Assignment(Employee(m, org, 10, "Орлов"), d2, worker, Post{.rate = "1234.56", .share = 1.0});
    tr.Commit();
}
