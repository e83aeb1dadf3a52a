#pragma once
// A small organisation for the bulk operations: a ward with a sub-ward (the branch), a ward
// outside it, two professions, a category and a level, four assignments (one dismissed, one
// outside the branch) and three staff positions; plus helpers to read rows back and to make the
// database refuse one row, as a constraint or a trigger of a real database would.
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include <gtest/gtest.h>

inline Money M(const char *s) { return *Money::Parse(QString::fromUtf8(s)); }
inline void PrintTo(const Money &m, std::ostream *os) { *os << m.ToString(4).toStdString(); }

struct SmallOrg {
    int org = 0;
    int64_t orgDep = 0, wardA = 0, wardA1 = 0, wardB = 0;
    int64_t nurse = 0, doctor = 0;
    int64_t category = 0, level = 0;
    int64_t emp1 = 0, emp2 = 0, emp3 = 0;
    // assignments: a1 (A, nurse, 12345.67), a2 (A1, doctor, 10000, dismissed), a3 (A1, nurse, 0), b1 (B, nurse, 5000)
    int64_t a1 = 0, a2 = 0, a3 = 0, b1 = 0;
    // positions: sA (A, nurse), sA1 (A1, doctor), sB (B, nurse)
    int64_t sA = 0, sA1 = 0, sB = 0;

    explicit SmallOrg(Database &db)
    {
        Transaction tr(db, Transaction::Kind::Write);
        auto gen = [&](const char *g) { return NextGeneratorValue(tr, g); };
        orgDep = gen("GEN_DEPARTMENT");
        org = int(orgDep);
        auto dep = [&](int64_t id, int64_t parent, const char *kod, const char *name) {
            ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                        "VALUES (:ID, :P, :K, :N, :N, :O)",
                    {{"ID", id}, {"P", parent}, {"K", kod}, {"N", QString::fromUtf8(name)}, {"O", org}});
        };
        dep(orgDep, 0, nullptr, "Тестовая больница");
        wardA = gen("GEN_DEPARTMENT");
        dep(wardA, orgDep, "01", "Терапия");
        wardA1 = gen("GEN_DEPARTMENT");
        dep(wardA1, wardA, "02", "Терапия, палаты");
        wardB = gen("GEN_DEPARTMENT");
        dep(wardB, orgDep, "03", "Хирургия");
        auto prof = [&](int code, const char *name) {
            const int64_t id = gen("GEN_PROFESSION");
            ExecSql(tr, "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL) "
                        "VALUES (:ID, :O, :C, :N, :N)",
                    {{"ID", id}, {"O", org}, {"C", code}, {"N", QString::fromUtf8(name)}});
            return id;
        };
        nurse = prof(101, "Медсестра");
        doctor = prof(102, "Врач");
        category = gen("GEN_QUALIFICCAT");
        ExecSql(tr, "INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, 'Высшая')", {{"ID", category}});
        level = gen("GEN_QUALIFICLEVEL");
        ExecSql(tr, "INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_KOD, QUAL_DEF) VALUES (:ID, 1, '1 уровень')", {{"ID", level}});
        auto emp = [&](int tab, const char *name) {
            const int64_t id = gen("GEN_EMPLIST");
            ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) "
                        "VALUES (:ID, :O, :T, :N, 'Анна', 'Петровна')",
                    {{"ID", id}, {"O", org}, {"T", tab}, {"N", QString::fromUtf8(name)}});
            return id;
        };
        emp1 = emp(1, "Иванова");
        emp2 = emp(2, "Петрова");
        emp3 = emp(3, "Сидорова");
        auto assign = [&](int64_t empId, int64_t depId, int64_t profId, const char *rate, const Value &dismissed) {
            const int64_t id = gen("GEN_EMPSTAFF");
            ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, QUAL_ID, QUAC_ID, EMPS_RATE, "
                        "EMPS_QUANTRATE, EMPS_BASIC, EMPS_DADM, EMPS_DDISM) VALUES (:ID, :E, :D, :P, :L, :C, :R, 1, 0, "
                        "'2020-01-01', :X)",
                    {{"ID", id}, {"E", empId}, {"D", depId}, {"P", profId}, {"L", level}, {"C", category},
                     {"R", M(rate)}, {"X", dismissed}});
            return id;
        };
        a1 = assign(emp1, wardA, nurse, "12345.67", Value());
        a2 = assign(emp2, wardA1, doctor, "10000", Value(QDate(2024, 3, 31)));
        a3 = assign(emp3, wardA1, nurse, "0", Value());
        b1 = assign(emp3, wardB, nurse, "5000", Value());
        auto position = [&](int64_t depId, int64_t profId, const char *base) {
            const int64_t id = gen("GEN_STAFF");
            const Money m = M(base);
            ExecSql(tr, "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, "
                        "STF_RATE_BEGIN2, STF_RATE_BEGIN3, STF_RATE_BEGIN4, STF_RATE_END, STF_RATE_AVERAGE) "
                        "VALUES (:ID, :O, :D, :P, 2.5, :R1, :R2, :R3, 0, 0, :R1)",
                    {{"ID", id}, {"O", org}, {"D", depId}, {"P", profId}, {"R1", m}, {"R2", m + M("1000")},
                     {"R3", m + M("2000")}});
            return id;
        };
        sA = position(wardA, nurse, "10000");
        sA1 = position(wardA1, doctor, "20000");
        sB = position(wardB, nurse, "30000");
        tr.Commit();
    }
};

// Reads one value in a transaction of its own (what another workstation would see).
inline Value DbValue(Database &db, const QString &sql, const std::map<QString, Value> &params = {})
{
    Transaction tr(db, Transaction::Kind::Read);
    return QueryValue(tr, sql, params);
}

// Makes the database refuse writes to one row of a table: a trigger raising an exception of
// its own when the row's key is `key` (for inserts, the key column of the new row).
inline void RefuseRow(Database &db, const QString &table, const QString &keyColumn, int64_t key, bool inserts)
{
    Transaction tr(db, Transaction::Kind::Write);
    ExecSql(tr, "CREATE EXCEPTION E_TEST_REFUSED 'Строка отклонена проверкой базы'");
    tr.Commit();
    const QString sql = QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR %1 ACTIVE BEFORE %2 POSITION 10 AS BEGIN "
                                       "IF (NEW.%3 = %4) THEN EXCEPTION E_TEST_REFUSED; END")
                            .arg(table, inserts ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"), keyColumn)
                            .arg(key);
    Statement st(tr, sql, Statement::Parse::Raw);
    st.Execute();
    tr.Commit();
}

inline void DropRefusal(Database &db)
{
    Transaction tr(db, Transaction::Kind::Write);
    ExecSql(tr, "DROP TRIGGER T_TEST_REFUSE");
    tr.Commit();
}

inline const char *RefusalText() { return "Строка отклонена проверкой базы"; }
