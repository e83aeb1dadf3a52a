/*
 * Gives each personnel test a fresh copy of the demonstration database. Helpers write rows through
 * short write transactions that commit at once, and read them back through fresh read
 * transactions, so the windows under test see every write and every check sees only committed
 * data. MakeSmall lays out a separate organisation whose figures can be worked out by hand.
 * AddEmployee and AddAssignment then add people and posts to it by the keys MakeSmall returns. The
 * fixture's own read and write transactions are opened once in SetUp and kept for the whole test.
 */
#pragma once
// A copy of the demonstration database for each test, with the session's two transactions,
// and a small organisation of our own whose figures are worked out by hand.
#include "fixtures/SchemaDb.h"
#include <QDate>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <memory>

#include "ui/UiTestSupport.h"  // readable texts in failures (PrintTo), the application object

// Arguments run day, month, year, the order the tests write dates in, and are turned round for
// QDate, so D(1, 6, 2025) is the first of June 2025.
inline QDate D(int d, int m, int y) { return QDate(y, m, d); }
// Only for texts Money::Parse accepts: the parsed result is taken without a check.
inline Money M(const char *s) { return *Money::Parse(QString::fromUtf8(s)); }

class PersonnelDb : public ::testing::Test {
protected:
    SchemaTempDb tdb{SchemaTempDb::Content::Demo};
    std::unique_ptr<Transaction> read, write;
    // Key of the first organisation in the demonstration data, set in SetUp.
    int demoOrg = 0;

    void SetUp() override
    {
        demoOrg = tdb.Organisations().front();
        // Kept open for the whole test; the windows tests' pay check reads through this one rather
        // than through Q.
        read = std::make_unique<Transaction>(tdb.Db(), Transaction::Kind::Read);
        write = std::make_unique<Transaction>(tdb.Db(), Transaction::Kind::Write);
    }

    // What another workstation sees.
    Value Q(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction r(tdb.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql, params);
    }
    // Each call is its own write transaction, committed at once, so the row is visible to Q and to
    // windows opened afterwards.
    void Exec(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        ExecSql(w, sql, params);
        w.Commit();
    }
    // The generator value is drawn and committed in its own transaction, so keys taken here are
    // distinct from each other and from those the windows draw later.
    int64_t Key(const char *generator)
    {
        Transaction w(tdb.Db(), Transaction::Kind::Write);
        const int64_t k = NextGeneratorValue(w, QString::fromUtf8(generator));
        w.Commit();
        return k;
    }

    // --- a small organisation ------------------------------------------------------------------
    struct Small {
        int org = 0;
        // root is the organisation's top node, stored with parent 0.
        int64_t root = 0, therapy = 0, ward = 0, surgery = 0;  // ward lies below therapy
        int64_t doctor = 0, nurse = 0;                          // professions
        int64_t staffDoctor = 0;                                // STAFF of therapy / doctor
    };

    // A null full name falls back to the short name; kod may stay null, as it does for the ward.
    int64_t AddDepartment(int org, int64_t parent, const QString &name, const Value &kod = {},
                          const Value &full = {})
    {
        const int64_t id = Key("GEN_DEPARTMENT");
        Exec("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
             "VALUES (:ID, :P, :K, :D, :F, :ORG)",
             {{"ID", id}, {"P", parent}, {"K", kod}, {"D", name}, {"F", full.isNull() ? Value(name) : full}, {"ORG", org}});
        return id;
    }

    // Rural increase 25 %, minimum wage 12 130.00; ordinary seniority 10 % below 5 years, 30 %
    // from 5; special 20 % always. Staff schedule: 1.5 rates of doctors in therapy.
    Small MakeSmall()
    {
        Small s;
        // One past the largest organisation key, so the small organisation never shares a key with
        // the demonstration ones.
        s.org = Q("SELECT MAX(DEP_ID_INTERNAL) FROM DEPARTMENT").toInt() + 1;
        s.root = Key("GEN_DEPARTMENT");
        Exec("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
             "VALUES (:ID, 0, 'Тестовая больница', 'Тестовая больница', :ORG)",
             {{"ID", s.root}, {"ORG", s.org}});
        // The CORPORATE key is likewise one past the largest; 25 and 12130.00 are the rural
        // increase and minimum wage named above.
        Exec("INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT) "
             "VALUES (:ID, :ORG, 25, 12130.00)",
             {{"ID", Q("SELECT MAX(CORP_ID) FROM CORPORATE").toInt() + 1}, {"ORG", s.org}});
        s.therapy = AddDepartment(s.org, s.root, "Терапия", "02", "Терапевтическое отделение");
        s.ward = AddDepartment(s.org, s.therapy, "Палата", {}, "Палата интенсивной терапии");
        s.surgery = AddDepartment(s.org, s.root, "Хирургия", "01", "Хирургическое отделение");
        // Two seniority kinds, both named 'Стаж' and told apart only by key; each profession
        // points its ordinary and special seniority at them.
        const int64_t ordinary = Key("GEN_TYPESTAGE"), special = Key("GEN_TYPESTAGE");
        for (int64_t t : {ordinary, special})
            Exec("INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:T, 'Стаж', :ORG)",
                 {{"T", t}, {"ORG", s.org}});
        // Bounds are whole years: 0 to 4 gives 10 % and 5 to 99 gives 30 %, so 4 years 11 months
        // still falls in the 10 % group.
        auto group = [&](int64_t type, int b, int e, double p) {
            Exec("INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (:ID, :T, :B, :E, :P)",
                 {{"ID", Key("GEN_STAGE")}, {"T", type}, {"B", b}, {"E", e}, {"P", p}});
        };
        group(ordinary, 0, 4, 10);
        group(ordinary, 5, 99, 30);
        group(special, 0, 99, 20);
        // The pay scale is borrowed from the demonstration data: the smallest package key with
        // RATL_ID 3.
        const int64_t pkg = Q("SELECT MIN(PKG_ID) FROM PKG WHERE RATL_ID = 3").toInt64();
        auto profession = [&](int code, const char *name) {
            const int64_t id = Key("GEN_PROFESSION");
            Exec("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
                 "TPS_ID_ORDINARY, TPS_ID_SPECIAL) VALUES (:ID, :ORG, :COD, :D, :D, :PKG, :O, :S)",
                 {{"ID", id}, {"ORG", s.org}, {"COD", code}, {"D", QString::fromUtf8(name)}, {"PKG", pkg},
                  {"O", ordinary}, {"S", special}});
            return id;
        };
        s.doctor = profession(101, "Врач-терапевт");
        s.nurse = profession(202, "Медицинская сестра");
        // 1.5 vacant rates of doctors in therapy at 20 000; the editor's staff-position choice
        // later finds this position with an unchanged salary.
        s.staffDoctor = Key("GEN_STAFF");
        Exec("INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_AVERAGE) "
             "VALUES (:ID, :ORG, :DEP, :PROF, 1.5, 20000, 20000)",
             {{"ID", s.staffDoctor}, {"ORG", s.org}, {"DEP", s.therapy}, {"PROF", s.doctor}});
        return s;
    }

    // Null dates leave the seniority starts empty; first name and patronymic are always 'Иван' and
    // 'Иванович' and sex 0, so messages show e.g. "Петрова Иван Иванович".
    int64_t AddEmployee(int org, int tab, const QString &surname, const QDate &ordinary = {},
                        const QDate &special = {})
    {
        const int64_t id = Key("GEN_EMPLIST");
        Exec("INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, "
             "EMP_DSPECSTAG, EMP_SEX) VALUES (:ID, :ORG, :TAB, :F, 'Иван', 'Иванович', :O, :S, 0)",
             {{"ID", id}, {"ORG", org}, {"TAB", tab}, {"F", surname}, {"O", ordinary}, {"S", special}});
        return id;
    }

    // Ordinary seniority is always switched on, special seniority and the rural increase off;
    // basic 0 is a main post and 1 a second job, as the windows tests use it. The rate text goes
    // through M.
    int64_t AddAssignment(int64_t emp, int64_t dep, int64_t prof, const char *rate, double share,
                          const QDate &admitted = {}, const QDate &dismissed = {}, int basic = 0)
    {
        const int64_t id = Key("GEN_EMPSTAFF");
        Exec("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_STAGE, "
             "EMPS_SPECSTAG, EMPS_GRADE_COUNTRY, EMPS_BASIC, EMPS_DADM, EMPS_DDISM) "
             "VALUES (:ID, :E, :DEP, :PROF, :R, :SH, 1, 0, 0, :B, :A, :DI)",
             {{"ID", id}, {"E", emp}, {"DEP", dep}, {"PROF", prof}, {"R", M(rate)}, {"SH", share}, {"B", basic},
              {"A", admitted}, {"DI", dismissed}});
        return id;
    }
};
