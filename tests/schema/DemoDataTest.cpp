/*
 * Checks the generated demonstration data directly in the database. The default demo set has two
 * organisations; the tests cover their department trees, professions, employees, assignments,
 * breaks, allowances, staff schedule and settings. A separate large set must match the DemoFacts
 * figures exactly. Most tests share the fixture's database, open a read Transaction and run COUNT
 * queries through One and Count, with :O bound to the organisation key and :D to the reference
 * date. The generation tests build their own database in a fixed order: Create,
 * CreateDatabaseSchema, GenerateDemoData, then Detach once their transactions are done.
 */
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// The first value of a query; parameters the query does not name are left out.
Value One(Transaction &tr, const QString &sql, const std::map<QString, Value> &params = {})
{
    // The shared params maps hold both O and D, but many queries name only one or none. Only the
    // names a statement has are set.
    Statement st(tr, sql);
    for (const auto &[name, value] : params)
        if (st.HasParam(name)) st.Set(name, value);
    st.Open();
    // A query that returns no row gives a null Value.
    return st.Fetch() ? st.Get(0) : Value();
}

int64_t Count(Transaction &tr, const QString &sql, const std::map<QString, Value> &params = {})
{
    // Returns the first column of the first row as an integer; it serves COUNT and MAX queries
    // alike.
    return One(tr, sql, params).toInt64();
}

const QDate kReference(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
// An assignment S is active on :D when it was not dismissed before it and not admitted after it. A
// NULL date leaves that side open. Queries using this condition must alias EMPSTAF as S.
const char *const kActive = "(S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :D) AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :D)";

// Depth of the deepest department below the organisation row.
int TreeDepth(Transaction &tr, int org)
{
    // Breadth-first: each round fetches the children of the whole current level within the
    // organisation, and depth counts the levels that were found. For example, organisation →
    // departments → sub-departments → their children gives 3. The loop ends at the first level
    // with no children.
    int depth = 0;
    std::vector<int64_t> level = {org};
    while (true) {
        // The keys of a level are placed into the SQL text because an IN list takes a different
        // number of values each round.
        Statement st(tr, QString("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT IN (%1) AND DEP_ID_INTERNAL = :O")
                             .arg(IntegerKeyList(level)));
        st.Set("O", org);
        st.Open();
        std::vector<int64_t> next;
        while (st.Fetch()) next.push_back(st.Get(0).toInt64());
        if (next.empty()) return depth;
        level = next;
        ++depth;
    }
}

// Every row of every table, in key order, as one digest.
QByteArray ContentDigest(Database &db)
{
    Transaction tr(db, Transaction::Kind::Read);
    // One SHA-256 covers the tables in a fixed order, with rows ordered by their first column.
    // Each value is followed by '|', so "ab","c" and "a","bc" give different digests.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *table : {"DEPARTMENT", "CORPORATE", "COMISSION", "PKG", "QUALIFICLEVEL", "QUALIFICCAT", "ETKS",
                              "GRADECOEFF", "PROFESSION", "TYPESTAGE", "STAGE", "EMPLIST", "EMPSTAF", "EMPSPEC",
                              "EMPSSTIMULATE", "STAFF", "STAFFSTIMULATE"}) {
        Statement st(tr, QString("SELECT * FROM %1 ORDER BY 1").arg(table));
        st.Open();
        while (st.Fetch())
            for (int i = 0; i < st.ColumnCount(); ++i)
                hash.addData((st.Get(i).toString() + '|').toUtf8());
    }
    return hash.result();
}

} // namespace

class DemoDataTest : public ::testing::Test {
protected:
    // Each TEST_F gets a newly created demo database of its own.
    SchemaTempDb tdb{SchemaTempDb::Content::Demo};
};

TEST_F(DemoDataTest, TwoOrganisationsAndOnlyTheSecondHasAVerifiablePassword)
{
    ASSERT_EQ(tdb.Organisations().size(), 2u);
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    // DEP_PARENT = 0 marks the organisation rows themselves.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_PARENT = 0"), 2);
    const int hospital = tdb.Organisations()[0], small = tdb.Organisations()[1];
    EXPECT_EQ(One(tr, "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", hospital}}).toString(),
              QString::fromUtf8(DemoFacts::HospitalName));
    EXPECT_TRUE(One(tr, "SELECT DEP_PASSWORD FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", hospital}}).isNull());

    const QByteArray stored = One(tr, "SELECT DEP_PASSWORD FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", small}})
                                  .toString().toUtf8();
    // The stored password must be a libsodium Argon2id hash string. The hospital has no password
    // at all.
    ASSERT_TRUE(stored.startsWith("$argon2id$")) << stored.constData();
    // libsodium has to be initialised before crypto_pwhash_str_verify. A negative result means it
    // failed.
    ASSERT_GE(sodium_init(), 0);
    EXPECT_EQ(crypto_pwhash_str_verify(stored.constData(), DemoFacts::SmallHospitalPassword,
                                       strlen(DemoFacts::SmallHospitalPassword)), 0);
    // Verification returns 0 only on a match, so both another password and an empty one must give
    // non-zero.
    EXPECT_NE(crypto_pwhash_str_verify(stored.constData(), "ivanovkA", 8), 0);
    EXPECT_NE(crypto_pwhash_str_verify(stored.constData(), "", 0), 0);
}

TEST_F(DemoDataTest, HospitalHasTheShapeTheScreensAndReportsNeed)
{
    const int org = tdb.Organisations()[0];
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    const std::map<QString, Value> o = {{"O", org}, {"D", kReference}};

    EXPECT_EQ(TreeDepth(tr, org), 3);
    // every department hangs under a row of its own organisation
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT D WHERE D.DEP_ID_INTERNAL = :O AND D.DEP_PARENT <> 0 AND NOT EXISTS "
                        "(SELECT 1 FROM DEPARTMENT P WHERE P.DEP_ID = D.DEP_PARENT AND P.DEP_ID_INTERNAL = :O)", o), 0);
    // Exactly one department below the organisation row has no DEP_KOD.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :O AND DEP_PARENT <> 0 AND DEP_KOD IS NULL", o), 1);

    // professions of all four lists, with names for a man and a woman
    EXPECT_GE(Count(tr, "SELECT COUNT(*) FROM PROFESSION WHERE DEP_ID_INTERNAL = :O", o), 35);
    // The professions must span four distinct RATL_ID values, reached through their PKG.
    EXPECT_EQ(Count(tr, "SELECT COUNT(DISTINCT G.RATL_ID) FROM PROFESSION P JOIN PKG G ON G.PKG_ID = P.PKG_ID "
                        "WHERE P.DEP_ID_INTERNAL = :O", o), 4);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM PROFESSION WHERE DEP_ID_INTERNAL = :O AND PROF_DEF_M <> PROF_DEF_W", o), 5);
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM PROFESSION WHERE DEP_ID_INTERNAL = :O AND "
                        "(PROF_DEF_M IS NULL OR PROF_DEF_W IS NULL OR PROF_DEF_FULL IS NULL)", o), 0);

    // The number of employees must stay between 130 and 180.
    const int64_t employees = Count(tr, "SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O", o);
    EXPECT_GE(employees, 130);
    EXPECT_LE(employees, 180);
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPLIST E WHERE E.DEP_ID_INTERNAL = :O AND NOT EXISTS "
                        "(SELECT 1 FROM EMPSTAF S WHERE S.EMP_ID = E.EMP_ID)", o), 0);
    const QString orgAssignments = "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :O AND ";
    EXPECT_GT(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_BASIC = 1 AND " + kActive, o), 5);
    // The fixed dates require dismissals during 2025 and admissions from 2027 on, whatever :D is.
    EXPECT_GE(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_DDISM BETWEEN '2025-01-01' AND '2025-12-31'", o), 8);
    EXPECT_GE(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_DADM >= '2027-01-01'", o), 2);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_DADM IS NULL AND S.EMPS_DDISM IS NULL", o), 0);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_GRADE_COUNTRY = 1", o), 0);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.QUAC_ID IS NOT NULL AND S.EMPS_DQUAC IS NOT NULL", o), 0);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) " + orgAssignments + "S.EMPS_GRADE_BAD IS NOT NULL", o), 0);
    // one person, one department and group, two professions
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPSTAF A JOIN EMPSTAF B ON B.EMP_ID = A.EMP_ID AND B.DEP_ID = A.DEP_ID "
                        "AND B.EMPS_ID > A.EMPS_ID AND B.PROF_ID <> A.PROF_ID JOIN EMPLIST E ON E.EMP_ID = A.EMP_ID "
                        "WHERE E.DEP_ID_INTERNAL = :O", o), 0);
    // seniority starts across the years, some missing
    EXPECT_LT(One(tr, "SELECT MIN(EMP_DSTAGE) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O", o).toDate(), QDate(1983, 1, 1));
    EXPECT_GT(One(tr, "SELECT MAX(EMP_DSTAGE) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O", o).toDate(), QDate(2020, 1, 1));
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O AND EMP_DSTAGE IS NULL", o), 0);
}

TEST_F(DemoDataTest, BreaksAllowancesStaffAndSettingsExerciseEveryRule)
{
    const int org = tdb.Organisations()[0];
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    const std::map<QString, Value> o = {{"O", org}, {"D", kReference}};
    const QString ofOrg = " JOIN EMPLIST E ON E.EMP_ID = X.EMP_ID WHERE E.DEP_ID_INTERNAL = :O ";

    // breaks of both kinds, never overlapping within one employee and kind, begin before end
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPSPEC X" + ofOrg + "AND X.EMPSS_STG_TYPE = 1", o), 5);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPSPEC X" + ofOrg + "AND X.EMPSS_STG_TYPE = 2", o), 0);
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSPEC X" + ofOrg + "AND X.EMPSS_END < X.EMPSS_BEGIN", o), 0);
    // Two periods overlap when each one begins no later than the other ends; ending and beginning
    // on the same day counts as overlap. For example, [1, 5] and [5, 9] are found. This query
    // names no :O, so it checks every organisation.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSPEC A JOIN EMPSPEC B ON B.EMP_ID = A.EMP_ID AND "
                        "B.EMPSS_STG_TYPE = A.EMPSS_STG_TYPE AND B.EMPSS_ID <> A.EMPSS_ID AND "
                        "B.EMPSS_BEGIN <= A.EMPSS_END AND B.EMPSS_END >= A.EMPSS_BEGIN", o), 0);

    // allowances: both families, sums and percentages, prorated and not; never both non-zero
    const QString allowances = "SELECT COUNT(*) FROM EMPSSTIMULATE X JOIN STIMULATE K ON K.STIM_ID = X.STIM_ID" + ofOrg;
    // Both STIM_FLAG values must each occur with a percentage, with a prorated sum and with a sum
    // that is not prorated: six combinations in all.
    for (int flag : {1, 2}) {
        for (const char *kind : {"X.STIM_PERCENT > 0", "X.STIM_SUM > 0 AND K.STIM_PRORATE = 1", "X.STIM_SUM > 0 AND K.STIM_PRORATE = 0"})
            EXPECT_GT(Count(tr, allowances + "AND K.STIM_FLAG = " + QString::number(flag) + " AND " + kind, o), 0)
                << flag << " " << kind;
    }
    // COALESCE turns NULL into 0, so a row with a percentage and a NULL sum passes this check.
    EXPECT_EQ(Count(tr, allowances + "AND COALESCE(X.STIM_PERCENT, 0) <> 0 AND COALESCE(X.STIM_SUM, 0) <> 0", o), 0);
    EXPECT_GT(Count(tr, allowances + "AND X.STIM_SUM IS NULL", o), 0);
    EXPECT_GT(Count(tr, allowances + "AND X.STIM_SUM = 0", o), 0);
    // an allowance belongs to an assignment of the same employee
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSSTIMULATE X JOIN EMPSTAF S ON S.EMPS_ID = X.EMPS_ID WHERE S.EMP_ID <> X.EMP_ID"), 0);

    // staff schedule: one position per department and profession, vacant and over-filled ones
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM (SELECT DEP_ID, PROF_ID FROM STAFF WHERE DEP_ID_INTERNAL = :O "
                        "GROUP BY DEP_ID, PROF_ID HAVING COUNT(*) > 1)", o), 0);
    // The query compares STF_VACANCY with the sum of the active assignments' EMPS_QUANTRATE for
    // the same department and profession. %1 becomes >, < or =. COALESCE makes an unfilled
    // position sum to 0.
    const QString occupancy = "SELECT COUNT(*) FROM STAFF T WHERE T.DEP_ID_INTERNAL = :O AND T.STF_VACANCY %1 "
                              "(SELECT COALESCE(SUM(S.EMPS_QUANTRATE), 0) FROM EMPSTAF S WHERE S.DEP_ID = T.DEP_ID "
                              "AND S.PROF_ID = T.PROF_ID AND " + QString(kActive) + ")";
    EXPECT_GE(Count(tr, occupancy.arg(">"), o), 5);
    EXPECT_GE(Count(tr, occupancy.arg("<"), o), 2);
    EXPECT_GT(Count(tr, occupancy.arg("="), o), 30);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM STAFFSTIMULATE X JOIN STAFF T ON T.STF_ID = X.STF_ID WHERE T.DEP_ID_INTERNAL = :O", o), 10);
    // STF_RATE_AVERAGE must lie between STF_RATE_BEGIN and STF_RATE_END, both ends included.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAFF WHERE DEP_ID_INTERNAL = :O AND NOT (STF_RATE_BEGIN <= STF_RATE_AVERAGE "
                        "AND STF_RATE_AVERAGE <= STF_RATE_END)", o), 0);
    // A staff position must lie in a department of its own organisation, never on the organisation
    // row itself.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAFF T JOIN DEPARTMENT D ON D.DEP_ID = T.DEP_ID WHERE T.DEP_ID_INTERNAL = :O "
                        "AND (D.DEP_PARENT = 0 OR D.DEP_ID_INTERNAL <> :O)", o), 0);

    // commission, seniority types with non-overlapping groups, settings
    EXPECT_GE(Count(tr, "SELECT COUNT(*) FROM COMISSION WHERE DEP_ID_INTERNAL = :O", o), 3);
    EXPECT_GE(Count(tr, "SELECT COUNT(*) FROM TYPESTAGE T WHERE T.DEP_ID_INTERNAL = :O AND EXISTS "
                        "(SELECT 1 FROM STAGE G WHERE G.TPS_ID = T.TPS_ID)", o), 2);
    // No two stage groups of one seniority type may overlap, checked across every organisation.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAGE A JOIN STAGE B ON B.TPS_ID = A.TPS_ID AND B.STG_ID <> A.STG_ID "
                        "AND B.STG_BEGIN <= A.STG_END AND B.STG_END >= A.STG_BEGIN"), 0);
    EXPECT_GT(One(tr, "SELECT CORP_PERCENTCOUNTRY FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", o).toDouble(), 0);
    EXPECT_GT(One(tr, "SELECT CORP_MROT FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", o).toMoney(), Money());
    // CORP_SHAPKASTAFF must be text of more than one line.
    EXPECT_TRUE(One(tr, "SELECT CORP_SHAPKASTAFF FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", o).toString().contains('\n'));
}

TEST_F(DemoDataTest, PartitionedRowsOfTheTwoOrganisationsNeverMix)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    for (int org : tdb.Organisations()) {
        const std::map<QString, Value> o = {{"O", org}};
        EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O", o), 10);
        // assignments lie in departments and professions of the employee's own organisation
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                            "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                            "WHERE E.DEP_ID_INTERNAL = :O AND (D.DEP_ID_INTERNAL <> :O OR P.DEP_ID_INTERNAL <> :O)", o), 0);
        // A profession's seniority types, ordinary and special, must belong to its own
        // organisation.
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM PROFESSION P JOIN TYPESTAGE T ON T.TPS_ID IN (P.TPS_ID_ORDINARY, P.TPS_ID_SPECIAL) "
                            "WHERE P.DEP_ID_INTERNAL = :O AND T.DEP_ID_INTERNAL <> :O", o), 0);
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAFF T JOIN PROFESSION P ON P.PROF_ID = T.PROF_ID "
                            "WHERE T.DEP_ID_INTERNAL = :O AND P.DEP_ID_INTERNAL <> :O", o), 0);
        // Each organisation has exactly one CORPORATE row.
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM CORPORATE WHERE DEP_ID_INTERNAL = :O", o), 1);
    }
}

TEST(DemoDataGeneration, SameContentEveryTime)
{
    TempDir dir;
    QByteArray digests[2];
    // Two databases are generated in separate files, and their content digests must match.
    // Comparing the hex strings makes a failure readable.
    for (int i = 0; i < 2; ++i) {
        Database db;
        db.Create(SchemaTempDb::LocalParams(dir.File(QString("demo%1.fdb").arg(i))));
        CreateDatabaseSchema(db);
        GenerateDemoData(db, DemoSize::Demo);
        digests[i] = ContentDigest(db);
        // The database is detached before the next round creates another.
        db.Detach();
    }
    EXPECT_EQ(digests[0].toHex(), digests[1].toHex());
}

TEST(DemoDataGeneration, LargeOrganisationHasTheBenchmarkFigures)
{
    TempDir dir;
    Database db;
    db.Create(SchemaTempDb::LocalParams(dir.File("large.fdb")));
    CreateDatabaseSchema(db);
    // DemoSize::Large returns the key of its single organisation.
    const std::vector<int> orgs = GenerateDemoData(db, DemoSize::Large);
    ASSERT_EQ(orgs.size(), 1u);
    Transaction tr(db, Transaction::Kind::Read);
    const std::map<QString, Value> o = {{"O", orgs[0]}, {"D", kReference}};
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :O AND DEP_PARENT <> 0", o),
              DemoFacts::LargeDepartments);
    EXPECT_EQ(TreeDepth(tr, orgs[0]), DemoFacts::LargeMaxDepth);
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAFF WHERE DEP_ID_INTERNAL = :O", o), DemoFacts::LargeStaffPositions);
    EXPECT_EQ(Count(tr, QString("SELECT COUNT(*) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                                "WHERE E.DEP_ID_INTERNAL = :O AND ") + kActive, o),
              DemoFacts::LargeCurrentAssignments);
    // :O is not used here, so the count covers assignments of the whole database that were
    // dismissed before :D or admitted after it.
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM EMPSTAF WHERE EMPS_DDISM < :D OR EMPS_DADM > :D", o), 500);
    // The longest DEP_KOD must be exactly 10 characters.
    EXPECT_EQ(Count(tr, "SELECT MAX(CHAR_LENGTH(DEP_KOD)) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :O", o), 10);
    // a second organisation can still be added after all those department keys
    Transaction w(db, Transaction::Kind::Write);
    // A new organisation's key must still fit within MaxOrganisationKey. The write is rolled back,
    // and both transactions end before Detach.
    EXPECT_LE(CreateOrganisation(w, "Ещё одна", ""), MaxOrganisationKey);
    w.Rollback();
    tr.Rollback();
    db.Detach();
}
