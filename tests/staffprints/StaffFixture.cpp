/*
 * Fills a schema-only temporary database with one organisation: its department tree, profession
 * groups, staff positions with level salaries and allowances, seven post holders and a two-member
 * commission. Everything is written in one write transaction that is committed only at the end.
 * The constructor stores the new keys in the members declared in the header, so tests can refer to
 * departments, professions and the junior nurse's position by name. Holder is the only helper;
 * each call adds one employee and one assignment. The admission and dismissal dates fall around
 * the fixture's list date, so the lists can check who counts as holding a post on that day.
 */
#include "staffprints/StaffFixture.h"
#include "fixtures/OrgMaker.h"
#include "schema/DatabaseSchema.h"

namespace {
// An employee holding one post at 10000; the seniority and rural flags are left empty.
void Holder(OrgMaker &m, int org, int tab, const char *surname, int64_t dep, int64_t prof, double share,
            QDate admitted = {}, QDate dismissed = {})
{
    const int64_t emp = m.Employee(org, {tab, surname, "Анна", "Ивановна", 1});
    // The rate is passed as text. The share is the part of a rate held, so 0.5 is half a post.
    m.Assignment(emp, dep, prof,
                 {.rate = "10000", .share = share, .ordinary = std::nullopt, .special = std::nullopt,
                  .rural = std::nullopt, .admitted = admitted, .dismissed = dismissed});
}
}

StaffFixture::StaffFixture()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    OrgMaker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    // The heading goes into the CORPORATE row of the new organisation. The print tests compare it
    // back exactly, line breaks included.
    m.Exec("UPDATE CORPORATE SET CORP_SHAPKASTAFF = :H WHERE DEP_ID_INTERNAL = :ORG", {{"H", heading}, {"ORG", org}});

    // The second argument is the parent: the organisation itself for top-level departments, and D2
    // or D1 for the two sub-departments.
    d4 = m.Department(org, org, "04", "Поликлиника");
    d2 = m.Department(org, org, "02", "Хирургическое отделение");
    d21 = m.Department(org, d2, "02.1", "Операционный блок");
    d1 = m.Department(org, org, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата");
    d3 = m.Department(org, org, "03", "Архив");

    // The second number is the group code that the prints total by. The tests read back 30, 40 and
    // 50.
    const int64_t pkg30 = m.Pkg(3, 30, "Средний медперсонал");
    const int64_t pkg40 = m.Pkg(3, 40, "Врачи");
    const int64_t pkg50 = m.Pkg(4, 50, "Рабочие");
    doctor = m.Profession(org, {200, pkg40, "Врач-терапевт"});
    surgeon = m.Profession(org, {210, pkg40, "Врач-хирург"});
    nurse = m.Profession(org, {300, pkg30, "Медицинская сестра"});
    junior = m.Profession(org, {310, pkg30, "Младшая медицинская сестра"});
    cleaner = m.Profession(org, {500, pkg50, "Уборщик служебных помещений"});

    // made in this order so that keys do not give the grid's order (by code)
    m.Position(org, d1, nurse, 2, "12500.63", 10, {"12000.50", "0", "13000.75"});
    // The five level salaries. The last one, 24000.99, comes back as the doctor's STF_RATE_END.
    m.Position(org, d1, doctor, 1, "22000.20", 20, {"20000", "21000", "22000", "23000", "24000.99"});
    junior1 = m.Position(org, d11, junior, 1, "9000", 0, {"9000"});
    // Both allowances go to the junior nurse's position, one as a fixed sum and one as a percent.
    // Their keys come from the table's generator.
    m.Exec("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_SUM) VALUES (:K, :S, 3, 1000)",
           {{"K", m.Key("GEN_STAFFSTIMULATE")}, {"S", junior1}});
    m.Exec("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_PERCENT) VALUES (:K, :S, 1, 12.5)",
           {{"K", m.Key("GEN_STAFFSTIMULATE")}, {"S", junior1}});
    // Two schedule rows of one profession in one department. The lists merge them into one post of
    // 1.5 rates, while the schedule print keeps both rows.
    m.Position(org, d21, surgeon, 1, "25000", 0, {"25000"});
    m.Position(org, d21, surgeon, 0.5, "25000", 0, {"25000"});
    m.Position(org, d4, cleaner, 1, "8000", 0, {"8000"});

    Holder(m, org, 1, "Дмитриева", d1, doctor, 1, {}, date.addDays(-1));  // dismissed the day before
    Holder(m, org, 2, "Завтрашняя", d1, doctor, 1, date.addDays(1));      // admitted the day after
    Holder(m, org, 3, "Сестрова", d1, nurse, 1);
    Holder(m, org, 4, "Половинкина", d1, nurse, 0.5, QDate(2020, 1, 1), date);  // dismissed on the date: held
    Holder(m, org, 5, "Хирургова", d21, surgeon, 1);
    // The cleaners are placed in D3, which has no positions. Their 1.5 rates therefore weigh only
    // against D4's single approved rate in the list by profession.
    Holder(m, org, 6, "Чистова", d3, cleaner, 1);
    Holder(m, org, 7, "Мойкина", d3, cleaner, 0.5);

    // COM_KOD orders the commission, so the chairman, inserted second with code 1, prints first.
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (1, :ORG, 2, "
           "'Член комиссии', 'Петров П.П.')", {{"ORG", org}});
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (2, :ORG, 1, "
           "'Председатель комиссии', 'Иванов И.И.')", {{"ORG", org}});
    tr.Commit();
}
