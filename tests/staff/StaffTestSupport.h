#pragma once
// What the staff schedule tests pick from the demonstration hospital.
#include "db/Database.h"
#include "schema/DemoData.h"
#include <gtest/gtest.h>

inline Money M(const char *s) { return *Money::Parse(QString::fromUtf8(s)); }

struct DemoHospital {
    int org = 0;
    int64_t orgDepId = 0;          // the organisation's own DEPARTMENT row
    int64_t withAllowances = 0;    // a department with several positions, one of them with allowances
    int allowanceProfCode = 0;     // that position's profession code
    int64_t other = 0;             // another department with positions
    QString otherLabel;            // its label in the department look-up
    int64_t empty = 0;             // a department without positions (made here)
    int64_t freeProfId = 0;        // a profession with no position in `withAllowances`
    int64_t sumKindId = 0;         // an allowance kind

    explicit DemoHospital(Database &db)
    {
        Transaction tr(db, Transaction::Kind::Write);
        org = QueryValue(tr, "SELECT DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_DEF = :N",
                         {{"N", QString::fromUtf8(DemoFacts::HospitalName)}}).toInt();
        orgDepId = QueryValue(tr, "SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :O",
                              {{"O", org}}).toInt64();
        // the department with the most positions having allowances and differing level salaries
        Statement st(tr, "SELECT FIRST 1 S.DEP_ID, P.PROF_COD FROM STAFF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                         "WHERE S.DEP_ID_INTERNAL = :O AND S.STF_RATE_BEGIN3 <> S.STF_RATE_AVERAGE "
                         "AND EXISTS (SELECT 1 FROM STAFFSTIMULATE A WHERE A.STF_ID = S.STF_ID) "
                         "AND (SELECT COUNT(*) FROM STAFF S2 WHERE S2.DEP_ID = S.DEP_ID) > 2 "
                         "ORDER BY (SELECT COUNT(*) FROM STAFF S2 WHERE S2.DEP_ID = S.DEP_ID) DESC, S.STF_ID");
        st.Set("O", org);
        st.Open();
        if (st.Fetch()) {
            withAllowances = st.Get(0).toInt64();
            allowanceProfCode = st.Get(1).toInt();
        }
        st.Close();
        other = QueryValue(tr, "SELECT FIRST 1 DEP_ID FROM STAFF WHERE DEP_ID_INTERNAL = :O AND DEP_ID <> :D "
                               "GROUP BY DEP_ID HAVING COUNT(*) > 1 ORDER BY DEP_ID",
                           {{"O", org}, {"D", withAllowances}}).toInt64();
        otherLabel = QueryValue(tr, "SELECT CASE WHEN DEP_KOD IS NOT NULL THEN DEP_KOD || ' ' || DEP_DEF ELSE DEP_DEF END "
                                    "FROM DEPARTMENT WHERE DEP_ID = :D", {{"D", other}}).toString();
        empty = NextGeneratorValue(tr, "GEN_DEPARTMENT");
        ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                    "VALUES (:D, :P, '99', 'Новое отделение', 'Новое отделение больницы', :O)",
                {{"D", empty}, {"P", orgDepId}, {"O", org}});
        freeProfId = QueryValue(tr, "SELECT FIRST 1 PROF_ID FROM PROFESSION P WHERE DEP_ID_INTERNAL = :O AND NOT EXISTS "
                                    "(SELECT 1 FROM STAFF S WHERE S.PROF_ID = P.PROF_ID AND S.DEP_ID = :D) ORDER BY PROF_COD",
                                {{"O", org}, {"D", withAllowances}}).toInt64();
        sumKindId = QueryValue(tr, "SELECT FIRST 1 STIM_ID FROM STIMULATE WHERE STIM_FLAG = 2 ORDER BY STIM_COD").toInt64();
        tr.Commit();
        EXPECT_GT(org, 0);
        EXPECT_GT(withAllowances, 0);
        EXPECT_GT(other, 0);
        EXPECT_GT(freeProfId, 0);
        EXPECT_GT(sumKindId, 0);
    }
};
