#include "fund/FondFixture.h"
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
    int64_t Profession(int org, int cod, int64_t pkg, const char *name, Value ordinary = {})
    {
        const int64_t id = Key("GEN_PROFESSION");
        Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
             "TPS_ID_ORDINARY) VALUES (:ID, :ORG, :C, :F, :F, :PKG, :O)",
             {{"ID", id}, {"ORG", org}, {"C", cod}, {"F", name}, {"PKG", pkg}, {"O", ordinary}});
        return id;
    }
    int64_t Employee(int org, int tab, const char *surname, QDate seniority = {})
    {
        const int64_t id = Key("GEN_EMPLIST");
        Exec("INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, EMP_SEX) "
             "VALUES (:ID, :ORG, :TAB, :F, 'Имя', 'Отчество', :O, 0)",
             {{"ID", id}, {"ORG", org}, {"TAB", tab}, {"F", surname}, {"O", seniority}});
        return id;
    }
    struct Post {
        const char *rate;
        double share;
        int basic = 0;
        bool seniority = false, rural = false;
        QDate admitted = {}, dismissed = {};
        Value quac = {}, qual = {};
    };
    int64_t Assignment(int64_t emp, int64_t dep, int64_t prof, const Post &p)
    {
        const int64_t id = Key("GEN_EMPSTAFF");
        Exec("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_BASIC, EMPS_STAGE, "
             "EMPS_SPECSTAG, EMPS_GRADE_COUNTRY, EMPS_DADM, EMPS_DDISM, QUAC_ID, QUAL_ID) "
             "VALUES (:ID, :EMP, :DEP, :PROF, :RATE, :SHARE, :B, :O, 0, :R, :ADM, :DISM, :Q, :L)",
             {{"ID", id}, {"EMP", emp}, {"DEP", dep}, {"PROF", prof}, {"RATE", M(p.rate)}, {"SHARE", p.share},
              {"B", p.basic}, {"O", int(p.seniority)}, {"R", int(p.rural)}, {"ADM", p.admitted}, {"DISM", p.dismissed},
              {"Q", p.quac}, {"L", p.qual}});
        return id;
    }
    void Allowance(int64_t emp, int64_t emps, int stim, double percent)
    {
        Exec("INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (:E, :S, :K, :P)",
             {{"E", emp}, {"S", emps}, {"K", stim}, {"P", percent}});
    }
    void Position(int org, int64_t dep, int64_t prof, double units, const char *average)
    {
        Exec("INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_AVERAGE, STF_COUNTRY, "
             "STF_PERCENT_STAG) VALUES (:ID, :ORG, :DEP, :PROF, :U, :AVG, 0, 0)",
             {{"ID", Key("GEN_STAFF")}, {"ORG", org}, {"DEP", dep}, {"PROF", prof}, {"U", units}, {"AVG", M(average)}});
    }

private:
    Transaction &m_tr;
};
}

FondFixture::FondFixture(const char *minimumWage)
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    Maker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    m.Exec("UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25, CORP_MROT = :MROT WHERE DEP_ID_INTERNAL = :ORG",
           {{"ORG", org}, {"MROT", M(minimumWage)}});

    d1 = m.Department(org, org, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата");
    d2 = m.Department(org, org, "02", "Хозяйственная служба");

    const int64_t pkg20 = m.Pkg(2, 20, "Служащие");
    const int64_t pkg30 = m.Pkg(3, 30, "Средний медперсонал");
    const int64_t pkg40 = m.Pkg(3, 40, "Врачи");
    const int64_t pkg50 = m.Pkg(4, 50, "Рабочие");

    const int64_t type = m.Key("GEN_TYPESTAGE");
    m.Exec("INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:ID, 'Стаж', :ORG)", {{"ID", type}, {"ORG", org}});
    m.Exec("INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (:ID, :T, 0, 99, 10)",
           {{"ID", m.Key("GEN_STAGE")}, {"T", type}});

    const int64_t clerk = m.Profession(org, 250, pkg20, "Делопроизводитель");
    const int64_t nurse = m.Profession(org, 300, pkg30, "Медицинская сестра");
    const int64_t junior = m.Profession(org, 310, pkg30, "Младшая медицинская сестра");
    const int64_t doctor = m.Profession(org, 200, pkg40, "Врач-терапевт", type);
    worker = m.Profession(org, 500, pkg50, "Рабочий");

    catHigh = m.Key("GEN_QUALIFICCAT");
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Высшая')", {{"ID", catHigh}});
    catFirst = m.Key("GEN_QUALIFICCAT");
    m.Exec("INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Первая')", {{"ID", catFirst}});
    const int64_t level = m.Key("GEN_QUALIFICLEVEL");
    m.Exec("INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_DEF) VALUES (:ID, 'Уровень 1')", {{"ID", level}});

    const QDate jan1(year, 1, 1);
    // d1
    const int64_t nurseA = m.Employee(org, 1, "Иванова");
    m.Assignment(nurseA, d1, nurse, {"10000", 1.0, 0, false, false, {}, {}, catHigh, level});
    m.Assignment(nurseA, d1, nurse, {"10000", 0.5, 1, false, false, {}, {}, catHigh, level});
    m.Assignment(m.Employee(org, 2, "Новикова"), d1, nurse, {"10000", 0.5, 0, false, false, jan1.addDays(1), {}, catFirst, level});
    m.Assignment(m.Employee(org, 3, "Уволенная"), d1, nurse, {"10000", 1.0, 0, false, false, {}, jan1.addDays(-1), catHigh, level});
    m.Position(org, d1, nurse, 2, "12000");
    const int64_t doc = m.Employee(org, 4, "Петров", QDate(2010, 1, 1));
    const int64_t docPost = m.Assignment(doc, d1, doctor, {"20000", 1.0, 0, true});
    m.Allowance(doc, docPost, 1, 10);  // compensating: 2000
    m.Allowance(doc, docPost, 6, 5);   // stimulating: 1000
    // d11
    m.Assignment(m.Employee(org, 5, "Сидоров"), d11, doctor, {"20000", 1.5});
    m.Assignment(m.Employee(org, 6, "Козлов"), d11, doctor, {"20000", 1.0});
    m.Position(org, d11, doctor, 2, "20000");
    m.Assignment(m.Employee(org, 7, "Белова"), d11, junior, {"9000", 1.0});
    m.Position(org, d11, junior, 1, "9000");
    m.Position(org, d11, junior, 1.5, "9000");
    // d2
    m.Assignment(m.Employee(org, 8, "Волков"), d2, worker, {"1234.56", 1.0});
    m.Assignment(m.Employee(org, 9, "Зайцева"), d2, clerk, {"10000", 0.5, 1, false, true});
    tr.Commit();
}

void FondFixture::AddWorker()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    Maker m(tr);
    m.Assignment(m.Employee(org, 10, "Орлов"), d2, worker, {"1234.56", 1.0});
    tr.Commit();
}
