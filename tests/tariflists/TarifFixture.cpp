#include "tariflists/TarifFixture.h"
#include "schema/DatabaseSchema.h"

namespace {
Money M(const char *s) { return *Money::Parse(s); }

class Maker {
public:
    explicit Maker(Transaction &tr) : m_tr(tr) {}

    int64_t Key(const char *generator) { return NextGeneratorValue(m_tr, QString::fromUtf8(generator)); }
    void Exec(const char *sql, const std::map<QString, Value> &params) { ExecSql(m_tr, QString::fromUtf8(sql), params); }

    int64_t Department(int org, int64_t parent, const char *kod, const char *name)
    {
        const int64_t id = Key("GEN_DEPARTMENT");
        Exec("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
             "VALUES (:ID, :P, :K, :N, :N, :ORG)",
             {{"ID", id}, {"P", parent}, {"K", kod}, {"N", name}, {"ORG", org}});
        return id;
    }
    int64_t Pkg(int ratl, int kod, const char *name)
    {
        const int64_t id = Key("GEN_PKG");
        Exec("INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) VALUES (:ID, :R, :K, :N, :N)",
             {{"ID", id}, {"R", ratl}, {"K", kod}, {"N", name}});
        return id;
    }
    int64_t SeniorityType(int org, std::initializer_list<std::tuple<int, int, double>> groups)
    {
        const int64_t id = Key("GEN_TYPESTAGE");
        Exec("INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:ID, 'Стаж', :ORG)", {{"ID", id}, {"ORG", org}});
        for (auto [b, e, p] : groups)
            Exec("INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (:ID, :T, :B, :E, :P)",
                 {{"ID", Key("GEN_STAGE")}, {"T", id}, {"B", b}, {"E", e}, {"P", p}});
        return id;
    }
    int64_t Profession(int org, int cod, int64_t pkg, const char *full, const char *male, const char *female,
                       Value ordinary = {}, Value special = {})
    {
        const int64_t id = Key("GEN_PROFESSION");
        Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
             "TPS_ID_ORDINARY, TPS_ID_SPECIAL, PROF_DEF_M, PROF_DEF_W) VALUES (:ID, :ORG, :C, :F, :F, :PKG, :O, :S, :M, :W)",
             {{"ID", id}, {"ORG", org}, {"C", cod}, {"F", full}, {"PKG", pkg}, {"O", ordinary}, {"S", special},
              {"M", male ? Value(male) : Value()}, {"W", female ? Value(female) : Value()}});
        return id;
    }
    int64_t Employee(int org, int tab, const char *f, const char *n, const char *s, int sex, QDate ordinary = {},
                     QDate special = {})
    {
        const int64_t id = Key("GEN_EMPLIST");
        Exec("INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, "
             "EMP_DSPECSTAG, EMP_SEX) VALUES (:ID, :ORG, :TAB, :F, :N, :S, :O, :SP, :SEX)",
             {{"ID", id}, {"ORG", org}, {"TAB", tab}, {"F", f}, {"N", n}, {"S", s}, {"O", ordinary}, {"SP", special},
              {"SEX", sex}});
        return id;
    }
    struct Post {
        const char *rate;
        double share;
        int basic = 0;
        bool ordinary = false, special = false, rural = false;
        QDate dismissed = {}, admitted = {};
        const char *text = nullptr;
        Value quac = {};
        QDate awarded = {};
        const char *tcat = nullptr;
    };
    int64_t Assignment(int64_t emp, int64_t dep, int64_t prof, const Post &p)
    {
        const int64_t id = Key("GEN_EMPSTAFF");
        Exec("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_BASIC, EMPS_STAGE, "
             "EMPS_SPECSTAG, EMPS_GRADE_COUNTRY, EMPS_DADM, EMPS_DDISM, EMPS_TEXT, QUAC_ID, EMPS_DQUAC, EMPS_TCAT) "
             "VALUES (:ID, :EMP, :DEP, :PROF, :RATE, :SHARE, :B, :O, :S, :R, :ADM, :DISM, :T, :Q, :DQ, :TC)",
             {{"ID", id}, {"EMP", emp}, {"DEP", dep}, {"PROF", prof}, {"RATE", M(p.rate)}, {"SHARE", p.share},
              {"B", p.basic}, {"O", int(p.ordinary)}, {"S", int(p.special)}, {"R", int(p.rural)}, {"ADM", p.admitted},
              {"DISM", p.dismissed}, {"T", p.text ? Value(p.text) : Value()}, {"Q", p.quac}, {"DQ", p.awarded},
              {"TC", p.tcat ? Value(p.tcat) : Value()}});
        return id;
    }
    void Allowance(int64_t emp, int64_t emps, int stim, Value sum, Value percent)
    {
        Exec("INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_SUM, STIM_PERCENT) VALUES (:E, :S, :K, :SUM, :P)",
             {{"E", emp}, {"S", emps}, {"K", stim}, {"SUM", sum}, {"P", percent}});
    }
    int64_t Position(int org, int64_t dep, int64_t prof, double units, const char *average, double seniority)
    {
        const int64_t id = Key("GEN_STAFF");
        Exec("INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_AVERAGE, STF_COUNTRY, "
             "STF_PERCENT_STAG) VALUES (:ID, :ORG, :DEP, :PROF, :U, :AVG, 0, :P)",
             {{"ID", id}, {"ORG", org}, {"DEP", dep}, {"PROF", prof}, {"U", units}, {"AVG", M(average)}, {"P", seniority}});
        return id;
    }

private:
    Transaction &m_tr;
};
}

TarifFixture::TarifFixture()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    Maker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    m.Exec("UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25, CORP_MROT = 3000 WHERE DEP_ID_INTERNAL = :ORG", {{"ORG", org}});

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
    const int64_t head = m.Profession(org, 100, pkg10, "Главный врач", nullptr, nullptr);
    const int64_t doctor = m.Profession(org, 200, pkg40, "Врач-терапевт", nullptr, nullptr, ordinary, special);
    const int64_t neurologist = m.Profession(org, 205, pkg40, "Врач-невролог", nullptr, nullptr, ordinary, special);
    const int64_t cardiologist = m.Profession(org, 210, pkg40, "Врач-кардиолог", nullptr, nullptr, ordinary, special);
    const int64_t nurse = m.Profession(org, 300, pkg30, "Медицинская сестра (брат)", "Медицинский брат",
                                       "Медицинская сестра", ordinary);
    const int64_t junior = m.Profession(org, 310, pkg30, "Младшая медицинская сестра", nullptr, nullptr);
    const int64_t worker = m.Profession(org, 500, pkg50, "Рабочий по обслуживанию зданий", nullptr, nullptr);

    const int64_t qcat = m.Key("GEN_QUALIFICCAT");
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Высшая')", {{"ID", qcat}});

    // D1
    const int64_t emp6 = m.Employee(org, 13, "Орлова", "Вера", "Павловна", 1);
    e6 = m.Assignment(emp6, d1, nurse, {"2000", 0.5, 1, false, false, true, date, {}, "по договору"});
    const int64_t emp1 = m.Employee(org, 5, "Петрова", "Анна", "Сергеевна", 1, QDate(2015, 3, 1));
    a1 = m.Assignment(emp1, d1, doctor, {"20000", 1, 0, true, false, false, {}, QDate(2010, 1, 1), nullptr, qcat,
                                         QDate(2024, 5, 20), "терапия"});
    m.Allowance(emp1, a1, 3, M("1000"), {});   // night work, a fixed sum
    m.Allowance(emp1, a1, 1, {}, 10.0);        // harmful conditions, 10 %
    m.Allowance(emp1, a1, 6, M("2000"), {});   // intensity, prorated
    a2 = m.Assignment(emp1, d1, cardiologist, {"18000", 0.25, 1, true});
    m.Allowance(emp1, a2, 8, {}, 15.0);
    const int64_t emp2 = m.Employee(org, 3, "Сидоров", "Олег", "Иванович", 0);
    a3 = m.Assignment(emp2, d1, neurologist, {"3333.33", 1});
    m.Allowance(emp2, a3, 4, {}, 10.0);
    const int64_t emp5 = m.Employee(org, 12, "Уволенная", "Ольга", "Петровна", 1);
    m.Assignment(emp5, d1, nurse, {"10000", 1, 0, false, false, false, date.addDays(-1)});
    const int64_t emp9 = m.Employee(org, 1, "Главный", "Иван", "Иванович", 0);
    chief = m.Assignment(emp9, d1, head, {"50000", 1});
    const int64_t future = m.Employee(org, 21, "Будущий", "Пётр", "Петрович", 0);
    m.Assignment(future, d1, doctor, {"20000", 1, 0, false, false, false, {}, date.addDays(1)});
    s1 = m.Position(org, d1, nurse, 3, "12000", 10);
    m.Exec("INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_SUM) VALUES (:S, 1, 1000)", {{"S", s1}});
    s2 = m.Position(org, d1, junior, 1, "9000", 0);
    m.Position(org, d1, doctor, 1, "20000", 0);  // fully occupied

    // D11
    const int64_t emp7 = m.Employee(org, 7, "Лебедев", "Антон", "Олегович", 0);
    a4 = m.Assignment(emp7, d11, nurse, {"3333.34", 1});
    m.Allowance(emp7, a4, 4, {}, 10.0);

    // D21
    const int64_t emp3 = m.Employee(org, 10, "Кузнецов", "Игорь", "Львович", 0, QDate(2019, 1, 1), QDate(2020, 1, 1));
    e3 = m.Assignment(emp3, d21, doctor, {"30000", 1, 0, true, true});
    const int64_t emp4 = m.Employee(org, 11, "Смирнова", "Елена", "Андреевна", 1, QDate(2019, 1, 1), QDate(2024, 1, 1));
    e4 = m.Assignment(emp4, d21, neurologist, {"25000", 0.5, 0, true, true});
    m.Allowance(emp4, e4, 1, M("1000"), {});   // prorated: 500 on a half rate
    m.Allowance(emp4, e4, 3, M("1000"), {});   // not prorated: 1000
    m.Position(org, d21, neurologist, 0.5, "25000", 0);  // occupied exactly

    // D3
    const int64_t emp8 = m.Employee(org, 20, "Волков", "Степан", "Ильич", 0);
    e8 = m.Assignment(emp8, d3, worker, {"15000", 0.75});
    s5 = m.Position(org, d3, worker, 2, "15000", 0);
    // prorated on the vacant 1.25 units: 416.6625, a vacancy's pay keeps the fraction of a kopeck
    m.Exec("INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_SUM) VALUES (:S, 5, 333.33)", {{"S", s5}});

    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (1, :ORG, 2, "
           "'Член комиссии', 'Иванов И.И.')", {{"ORG", org}});
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (2, :ORG, 1, "
           "'Председатель комиссии', 'Петров П.П.')", {{"ORG", org}});
    tr.Commit();
}
