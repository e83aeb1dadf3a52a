#include "staffprints/StaffFixture.h"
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
    int64_t Profession(int org, int cod, int64_t pkg, const char *name)
    {
        const int64_t id = Key("GEN_PROFESSION");
        Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) "
             "VALUES (:ID, :ORG, :C, :F, :F, :PKG)",
             {{"ID", id}, {"ORG", org}, {"C", cod}, {"F", name}, {"PKG", pkg}});
        return id;
    }
    int64_t Position(int org, int64_t dep, int64_t prof, double units, std::initializer_list<const char *> levels,
                     const char *average, double seniority = 0)
    {
        const int64_t id = Key("GEN_STAFF");
        std::vector<Value> l;
        for (const char *s : levels) l.push_back(M(s));
        l.resize(5, Money());
        Exec("INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_BEGIN2, "
             "STF_RATE_BEGIN3, STF_RATE_BEGIN4, STF_RATE_END, STF_RATE_AVERAGE, STF_PERCENT_STAG, STF_COUNTRY) "
             "VALUES (:ID, :ORG, :DEP, :PROF, :U, :L1, :L2, :L3, :L4, :L5, :AVG, :P, 0)",
             {{"ID", id}, {"ORG", org}, {"DEP", dep}, {"PROF", prof}, {"U", units}, {"L1", l[0]}, {"L2", l[1]},
              {"L3", l[2]}, {"L4", l[3]}, {"L5", l[4]}, {"AVG", M(average)}, {"P", seniority}});
        return id;
    }
    void Holder(int org, int tab, const char *surname, int64_t dep, int64_t prof, double share, QDate admitted = {},
                QDate dismissed = {})
    {
        const int64_t emp = Key("GEN_EMPLIST");
        Exec("INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_SEX) "
             "VALUES (:ID, :ORG, :TAB, :F, 'Анна', 'Ивановна', 1)",
             {{"ID", emp}, {"ORG", org}, {"TAB", tab}, {"F", surname}});
        Exec("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_BASIC, EMPS_DADM, "
             "EMPS_DDISM) VALUES (:ID, :EMP, :DEP, :PROF, 10000, :SHARE, 0, :ADM, :DISM)",
             {{"ID", Key("GEN_EMPSTAFF")}, {"EMP", emp}, {"DEP", dep}, {"PROF", prof}, {"SHARE", share},
              {"ADM", admitted}, {"DISM", dismissed}});
    }

private:
    Transaction &m_tr;
};
}

StaffFixture::StaffFixture()
{
    Transaction tr(db.Db(), Transaction::Kind::Write);
    Maker m(tr);
    org = CreateOrganisation(tr, orgName, orgName);
    m.Exec("UPDATE CORPORATE SET CORP_SHAPKASTAFF = :H WHERE DEP_ID_INTERNAL = :ORG", {{"H", heading}, {"ORG", org}});

    d4 = m.Department(org, org, "04", "Поликлиника");
    d2 = m.Department(org, org, "02", "Хирургическое отделение");
    d21 = m.Department(org, d2, "02.1", "Операционный блок");
    d1 = m.Department(org, org, "01", "Терапевтическое отделение");
    d11 = m.Department(org, d1, "01.1", "Палата");
    d3 = m.Department(org, org, "03", "Архив");

    const int64_t pkg30 = m.Pkg(3, 30, "Средний медперсонал");
    const int64_t pkg40 = m.Pkg(3, 40, "Врачи");
    const int64_t pkg50 = m.Pkg(4, 50, "Рабочие");
    doctor = m.Profession(org, 200, pkg40, "Врач-терапевт");
    surgeon = m.Profession(org, 210, pkg40, "Врач-хирург");
    nurse = m.Profession(org, 300, pkg30, "Медицинская сестра");
    junior = m.Profession(org, 310, pkg30, "Младшая медицинская сестра");
    cleaner = m.Profession(org, 500, pkg50, "Уборщик служебных помещений");

    // made in this order so that keys do not give the grid's order (by code)
    m.Position(org, d1, nurse, 2, {"12000.50", "0", "13000.75"}, "12500.63", 10);
    m.Position(org, d1, doctor, 1, {"20000", "21000", "22000", "23000", "24000.99"}, "22000.20", 20);
    junior1 = m.Position(org, d11, junior, 1, {"9000"}, "9000");
    m.Exec("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_SUM) VALUES (:K, :S, 3, 1000)",
           {{"K", m.Key("GEN_STAFFSTIMULATE")}, {"S", junior1}});
    m.Exec("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_PERCENT) VALUES (:K, :S, 1, 12.5)",
           {{"K", m.Key("GEN_STAFFSTIMULATE")}, {"S", junior1}});
    m.Position(org, d21, surgeon, 1, {"25000"}, "25000");
    m.Position(org, d21, surgeon, 0.5, {"25000"}, "25000");
    m.Position(org, d4, cleaner, 1, {"8000"}, "8000");

    m.Holder(org, 1, "Дмитриева", d1, doctor, 1, {}, date.addDays(-1));  // dismissed the day before
    m.Holder(org, 2, "Завтрашняя", d1, doctor, 1, date.addDays(1));      // admitted the day after
    m.Holder(org, 3, "Сестрова", d1, nurse, 1);
    m.Holder(org, 4, "Половинкина", d1, nurse, 0.5, QDate(2020, 1, 1), date);  // dismissed on the date: held
    m.Holder(org, 5, "Хирургова", d21, surgeon, 1);
    m.Holder(org, 6, "Чистова", d3, cleaner, 1);
    m.Holder(org, 7, "Мойкина", d3, cleaner, 0.5);

    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (1, :ORG, 2, "
           "'Член комиссии', 'Петров П.П.')", {{"ORG", org}});
    m.Exec("INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) VALUES (2, :ORG, 1, "
           "'Председатель комиссии', 'Иванов И.И.')", {{"ORG", org}});
    tr.Commit();
}
