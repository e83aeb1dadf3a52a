#include "seniority/SeniorityFixture.h"
#include "schema/DatabaseSchema.h"

namespace {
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
    int64_t Profession(int org, int cod, int64_t pkg, const char *name, Value ordinary, Value special)
    {
        const int64_t id = Key("GEN_PROFESSION");
        Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
             "TPS_ID_ORDINARY, TPS_ID_SPECIAL) VALUES (:ID, :ORG, :C, :F, :F, :PKG, :O, :S)",
             {{"ID", id}, {"ORG", org}, {"C", cod}, {"F", name}, {"PKG", pkg}, {"O", ordinary}, {"S", special}});
        return id;
    }
    int64_t Employee(int org, int tab, const char *f, const char *n, const char *s, QDate ordinary = {}, QDate special = {})
    {
        const int64_t id = Key("GEN_EMPLIST");
        Exec("INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, "
             "EMP_DSPECSTAG, EMP_SEX) VALUES (:ID, :ORG, :TAB, :F, :N, :S, :O, :SP, 0)",
             {{"ID", id}, {"ORG", org}, {"TAB", tab}, {"F", f}, {"N", n}, {"S", s}, {"O", ordinary}, {"SP", special}});
        return id;
    }
    struct Post {
        int basic = 0;
        bool ordinary = false, special = false;
        QDate admitted = QDate(2010, 1, 1), dismissed = {};
    };
    int64_t Assignment(int64_t emp, int64_t dep, int64_t prof, const Post &p)
    {
        const int64_t id = Key("GEN_EMPSTAFF");
        Exec("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_BASIC, EMPS_STAGE, "
             "EMPS_SPECSTAG, EMPS_GRADE_COUNTRY, EMPS_DADM, EMPS_DDISM) "
             "VALUES (:ID, :EMP, :DEP, :PROF, 20000, 1, :B, :O, :S, 0, :ADM, :DISM)",
             {{"ID", id}, {"EMP", emp}, {"DEP", dep}, {"PROF", prof}, {"B", p.basic}, {"O", int(p.ordinary)},
              {"S", int(p.special)}, {"ADM", p.admitted}, {"DISM", p.dismissed}});
        return id;
    }
    void Break(int64_t emp, int kind, QDate begin, QDate end)
    {
        Exec("INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) VALUES (:ID, :E, :B, :EN, :K)",
             {{"ID", Key("GEN_EMPSPEC")}, {"E", emp}, {"B", begin}, {"EN", end}, {"K", kind}});
    }

private:
    Transaction &m_tr;
};
}

SeniorityFixture::SeniorityFixture()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    Maker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    root = QueryValue(tr, "SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :ORG", {{"ORG", org}}).toInt64();
    d2 = m.Department(org, root, "02", "Хирургическое отделение");
    d1 = m.Department(org, root, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата интенсивной терапии");

    const int64_t heads = m.Pkg(1, 10, "Руководители");
    const int64_t medics = m.Pkg(3, 30, "Медперсонал");
    const int64_t ordinary = m.SeniorityType(org, {{0, 2, 10}, {3, 4, 15}, {5, 99, 20}});
    const int64_t special = m.SeniorityType(org, {{0, 4, 20}, {5, 99, 25}});
    const int64_t head = m.Profession(org, 100, heads, "Главный врач", ordinary, {});
    const int64_t doctor = m.Profession(org, 200, medics, "Врач-терапевт", ordinary, special);
    const int64_t nurse = m.Profession(org, 300, medics, "Медицинская сестра", ordinary, {});

    const int64_t e1 = m.Employee(org, 1, "Антонова", "Анна", "Ивановна", QDate(2015, 3, 1), QDate(2020, 1, 1));
    m.Assignment(e1, d1, head, {0, true, false});
    m.Assignment(e1, d11, doctor, {1, true, true});
    m.Assignment(m.Employee(org, 2, "Борисов", "Борис", "Борисович"), d2, nurse, {0, true, false});
    m.Assignment(m.Employee(org, 3, "Васильева", "Вера", "Викторовна", date), d1, nurse, {0, true, false});
    m.Assignment(m.Employee(org, 4, "Григорьев", "Глеб", "Олегович"), d11, doctor, {0, true, false, QDate(2026, 2, 1)});
    m.Assignment(m.Employee(org, 5, "Дмитриева", "Дарья", "Олеговна"), d11, nurse, {1, false, false, QDate()});
    m.Assignment(m.Employee(org, 6, "Егоров", "Егор", "Егорович", QDate(2023, 6, 1), QDate(2021, 3, 1)), d2, doctor,
                 {0, true, true});
    m.Assignment(m.Employee(org, 7, "Жукова", "Жанна", "Петровна", QDate(2022, 6, 1)), d2, nurse, {0, true, false});
    const int64_t e8 = m.Employee(org, 8, "Зайцев", "Захар", "Ильич", QDate(2023, 6, 1));
    m.Assignment(e8, d1, nurse, {0, true, false, QDate(2010, 1, 1), QDate(2026, 6, 30)});
    m.Assignment(e8, d1, head, {1, false, false});
    const int64_t e9 = m.Employee(org, 9, "Ильина", "Ирина", "Игоревна", QDate(2023, 6, 1));
    m.Assignment(e9, d1, nurse, {0, true, false});
    m.Break(e9, 1, QDate(2026, 3, 1), QDate(2026, 12, 31));
    m.Assignment(m.Employee(org, 10, "Козлов", "Кирилл", "Котович", QDate(2023, 6, 1)), d2, nurse, {0, false, false});
    const int64_t e11 = m.Employee(org, 11, "Лебедева", "Лидия", "Львовна", QDate(2023, 6, 1));
    m.Assignment(e11, d2, nurse, {0, true, false});
    m.Break(e11, 2, QDate(2026, 3, 1), QDate(2026, 12, 31));
    tr.Commit();
}
