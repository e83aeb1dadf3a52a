/*
 * Checks that the schema built by SchemaTempDb matches a data model written out by hand, reading
 * the server's system tables for tables, columns, kinds, character sets and generators. It then
 * exercises the database's behaviour: the fixed rows shipped with the bare structure, organisation
 * keys and their smallint limit, keys filled from generators, cascading deletes, refused
 * references and text errors. MakeSample and AddEmployee build a small organisation inside a
 * test's transaction, and tests that need one call MakeSample first and then add employees with
 * distinct ids. Each test opens its own Transaction on the fixture's database and ends by
 * committing, rolling back or simply leaving scope.
 */
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include "schema/DatabaseSchema.h"
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Every table and column the program's statements use, with its kind, written down from the
// data model independently of the creation script.
const std::map<QString, std::map<QString, QString>> &ExpectedColumns()
{
    // Built once on the first call and returned by reference, so the tables test can call it for
    // each table it looks up without rebuilding the map.
    static const std::map<QString, std::map<QString, QString>> tables = {
        {"DEPARTMENT", {{"DEP_ID", "integer"}, {"DEP_PARENT", "integer"}, {"DEP_KOD", "varchar(10)"},
                        {"DEP_DEF", "varchar(100)"}, {"DEP_DEF_FULL", "varchar(150)"}, {"DEP_ID_INTERNAL", "smallint"},
                        {"DEP_PASSWORD", "varchar(128)"}}},
        {"CORPORATE", {{"CORP_ID", "integer"}, {"DEP_ID_INTERNAL", "smallint"}, {"CORP_PERCENTCOUNTRY", "float"},
                       {"CORP_MROT", "money"}, {"CORP_ROUND_REDUCT", "smallint"}, {"CORP_COUNTRYVACANCY", "smallint"},
                       {"CORP_SHAPKASTAFF", "varchar(10000)"}}},
        {"COMISSION", {{"COM_ID", "integer"}, {"DEP_ID_INTERNAL", "smallint"}, {"COM_KOD", "smallint"},
                       {"COM_POST", "varchar(100)"}, {"COM_FIO", "varchar(100)"}}},
        {"VIRMENALIST", {{"RATL_ID", "integer"}, {"RATL_DEF", "varchar(500)"}}},
        {"PKG", {{"PKG_ID", "integer"}, {"RATL_ID", "integer"}, {"PKG_KOD", "smallint"},
                 {"PKG_DEF_FULL", "varchar(500)"}, {"PKG_DEF_SHORT", "varchar(200)"}}},
        {"QUALIFICLEVEL", {{"QUAL_ID", "integer"}, {"QUAL_KOD", "smallint"}, {"QUAL_DEF", "varchar(100)"}}},
        {"QUALIFICCAT", {{"QUAC_ID", "integer"}, {"QUAC_DEF", "varchar(100)"}}},
        {"ETKS", {{"ETK_ID", "integer"}, {"ETK_GRADE", "smallint"}, {"ETK_SUM", "money"}}},
        {"CATEGORY", {{"CAT_ID", "integer"}, {"CAT_DEF", "varchar(50)"}, {"CAT_DEF_FULL", "varchar(150)"}}},
        {"GRADECOEFF", {{"GRD_ID", "integer"}, {"GRD_GRADE", "smallint"}, {"GRD_COEFF", "float"}, {"GRD_SUM", "money"}}},
        {"PROFESSION", {{"PROF_ID", "integer"}, {"DEP_ID_INTERNAL", "smallint"}, {"PROF_COD", "integer"},
                        {"PROF_DEF", "varchar(50)"}, {"PROF_DEF_FULL", "varchar(250)"}, {"PKG_ID", "integer"},
                        {"TPS_ID_ORDINARY", "integer"}, {"TPS_ID_SPECIAL", "integer"},
                        {"PROF_DEF_M", "varchar(250)"}, {"PROF_DEF_W", "varchar(250)"}}},
        {"TYPESTAGE", {{"TPS_ID", "integer"}, {"TPS_DEF", "varchar(100)"}, {"DEP_ID_INTERNAL", "smallint"}}},
        {"STAGE", {{"STG_ID", "integer"}, {"TPS_ID", "integer"}, {"STG_BEGIN", "smallint"}, {"STG_END", "smallint"},
                   {"STG_PERCENT", "float"}}},
        {"STIMULATE", {{"STIM_ID", "integer"}, {"STIM_COD", "smallint"}, {"STIM_NAME", "varchar(100)"},
                       {"STIM_FLAG", "smallint"}, {"STIM_PRORATE", "smallint"}}},
        {"SCRIPTFULFIL", {{"SCR_ID", "integer"}, {"SCR_SCRIPTNAME", "varchar(500)"}, {"SCR_DATE", "date"},
                          {"SCR_TIME", "time"}, {"SCR_NODE", "varchar(500)"}}},
        {"EMPLIST", {{"EMP_ID", "integer"}, {"DEP_ID_INTERNAL", "integer"}, {"EMP_TAB", "integer"},
                     {"EMP_FNAME", "varchar(50)"}, {"EMP_NNAME", "varchar(50)"}, {"EMP_SNAME", "varchar(50)"},
                     {"EMP_DSTAGE", "date"}, {"EMP_DSPECSTAG", "date"}, {"EMP_SEX", "smallint"}}},
        {"EMPSTAF", {{"EMPS_ID", "integer"}, {"EMP_ID", "integer"}, {"DEP_ID", "integer"}, {"PROF_ID", "integer"},
                     {"QUAL_ID", "integer"}, {"QUAC_ID", "integer"}, {"EMPS_TCAT", "varchar(200)"},
                     {"EMPS_ETKS", "smallint"}, {"EMPS_RATE", "money"}, {"EMPS_QUANTRATE", "float"},
                     {"EMPS_PERCDED", "float"}, {"EMPS_STAGE", "smallint"}, {"EMPS_SPECSTAG", "smallint"},
                     {"EMPS_GRADE_COUNTRY", "smallint"}, {"EMPS_BASIC", "smallint"}, {"EMPS_TEXT", "varchar(200)"},
                     {"EMPS_DADM", "date"}, {"EMPS_DDISM", "date"}, {"EMPS_DQUAC", "date"},
                     {"EMPS_COEFF_BOFFIN", "float"}, {"EMPS_BOFFIN", "money"}, {"EMPS_COEFF_RANK", "float"},
                     {"EMPS_COEFF_EMPS", "float"}, {"EMPS_COEFF_PERSONA", "float"}, {"EMPS_COEFF_DEP", "float"},
                     {"EMPS_COEFF_GRADEADD", "float"}, {"EMPS_GRADE_RATE", "money"}, {"EMPS_GRADE_BAD", "float"},
                     {"EMPS_GRADE_RATE2", "money"}, {"EMPS_GRADE_BAD2", "float"}, {"EMPS_GRADE_OTHER", "float"},
                     {"EMPS_GRADE_OTHER2", "float"}, {"EMPS_GRADE_PERCADD_MOSCOU", "float"}}},
        {"EMPSPEC", {{"EMPSS_ID", "integer"}, {"EMP_ID", "integer"}, {"EMPSS_BEGIN", "date"}, {"EMPSS_END", "date"},
                     {"EMPSS_STG_TYPE", "smallint"}}},
        {"EMPSSTIMULATE", {{"EMPSS_ID", "integer"}, {"EMP_ID", "integer"}, {"EMPS_ID", "integer"},
                           {"STIM_ID", "integer"}, {"STIM_PERCENT", "float"}, {"STIM_SUM", "money"}}},
        {"STAFF", {{"STF_ID", "integer"}, {"DEP_ID_INTERNAL", "smallint"}, {"DEP_ID", "integer"},
                   {"PROF_ID", "integer"}, {"STF_VACANCY", "float"}, {"STF_RATE_BEGIN", "money"},
                   {"STF_RATE_BEGIN2", "money"}, {"STF_RATE_BEGIN3", "money"}, {"STF_RATE_BEGIN4", "money"},
                   {"STF_RATE_END", "money"}, {"STF_RATE_AVERAGE", "money"}, {"STF_PERCENT_BAD", "float"},
                   {"STF_PERCENT_STAG", "float"}, {"STF_COUNTRY", "smallint"}}},
        {"STAFFSTIMULATE", {{"STFS_ID", "integer"}, {"STF_ID", "integer"}, {"STIM_ID", "integer"},
                            {"STIM_PERCENT", "float"}, {"STIM_SUM", "money"}}},
        {"TMPCACHE", {{"TPMC_ID", "integer"}, {"TMPC_INTEGER", "integer"}, {"TMPC_VCHAR", "varchar(500)"},
                      {"TMPC_NUMERIC2", "money"}, {"TMPC_DATE", "date"}, {"TMPC_BOOL", "smallint"}}},
    };
    return tables;
}

// The kind of a column as the system tables describe it, in the words of the table above.
QString KindOf(int type, int subType, int scale, int precision, int charLength)
{
    // Anything outside the expected shape gets a kind that matches no entry in ExpectedColumns, so
    // the mismatch shows in the failure text. For example, type 8 with scale -2 gives "integer?",
    // and type 16 gives "money" only with a nonzero subtype, scale -2 and precision 18. An unknown
    // type prints its raw number. charLength is the length in characters, so a varchar column is
    // written as varchar(n) whatever its character set.
    switch (type) {
    case 7: return scale == 0 && subType == 0 ? "smallint" : "smallint?";
    case 8: return scale == 0 && subType == 0 ? "integer" : "integer?";
    case 16: return subType != 0 && scale == -2 && precision == 18 ? "money" : "bigint?";
    case 27: return "float";
    case 12: return "date";
    case 13: return "time";
    case 37: return QString("varchar(%1)").arg(charLength);
    default: return QString("type %1").arg(type);
    }
}

// Reads the first column of a one-row query as a 64-bit number. It is used for COUNT(*) and also
// for MAX(...) results.
int64_t Count(Transaction &tr, const QString &sql, const std::map<QString, Value> &params = {})
{
    return QueryValue(tr, sql, params).toInt64();
}

} // namespace

// gtest builds a new fixture object for each TEST_F, so each test constructs its own SchemaTempDb.
class SchemaTest : public ::testing::Test {
protected:
    SchemaTempDb tdb;
};

// Compares in both directions. Every expected table and column must exist with the expected kind,
// and nothing extra may exist.
TEST_F(SchemaTest, TablesColumnsAndTypesAreExactlyTheDataModel)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    // The WHERE clause keeps only user relations. COALESCE turns absent subtype, scale, precision
    // and length into 0, and a missing character set into '', so KindOf and the WIN1251 check
    // always receive values. TRIM strips the padding from system names so they match the map keys.
    Statement st(tr, "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                     "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$FIELD_SCALE, 0), "
                     "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
                     "TRIM(COALESCE(CS.RDB$CHARACTER_SET_NAME, '')) "
                     "FROM RDB$RELATION_FIELDS RF "
                     "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                     "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                     "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
                     "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    // Keyed by table, then column, the same shape as ExpectedColumns, so the two maps can be
    // walked side by side.
    std::map<QString, std::map<QString, QString>> actual;
    st.Open();
    while (st.Fetch()) {
        const QString kind = KindOf(st.Get(2).toInt(), st.Get(3).toInt(), st.Get(4).toInt(), st.Get(5).toInt(),
                                    st.Get(6).toInt());
        actual[st.Get(0).toString()][st.Get(1).toString()] = kind;
        // Only text columns carry a character set worth checking. Every varchar must be WIN1251,
        // and the failure message names the table and column.
        if (kind.startsWith("varchar")) {
            EXPECT_EQ(st.Get(7).toString(), "WIN1251") << st.Get(0).toString().toStdString() << "."
                                                       << st.Get(1).toString().toStdString();
        }
    }
    // ASSERT stops the test at the first missing table or column, so a later actual[table] lookup
    // never meets an absent table.
    for (const auto &[table, columns] : ExpectedColumns()) {
        ASSERT_TRUE(actual.count(table)) << "missing table " << table.toStdString();
        for (const auto &[column, kind] : columns) {
            auto it = actual[table].find(column);
            ASSERT_TRUE(it != actual[table].end()) << "missing " << table.toStdString() << "." << column.toStdString();
            EXPECT_EQ(it->second, kind) << table.toStdString() << "." << column.toStdString();
        }
        for (const auto &[column, kind] : actual[table])
            EXPECT_TRUE(columns.count(column)) << "extra column " << table.toStdString() << "." << column.toStdString();
    }
    for (const auto &[table, columns] : actual)
        EXPECT_TRUE(ExpectedColumns().count(table)) << "extra table " << table.toStdString();
}

// Uses a Write transaction because the checks below advance the generators.
TEST_F(SchemaTest, GeneratorsAreExactlyOnePerTableWithStepTenForLevelsAndCategories)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    std::set<QString> names;
    Statement st(tr, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    st.Open();
    while (st.Fetch()) names.insert(st.Get(0).toString());
    // Exactly this set must exist, so both a missing generator and an extra one fail.
    const std::set<QString> expected = {
        "GEN_DEPARTMENT", "GEN_COMMISSION", "GEN_PKG", "GEN_QUALIFICLEVEL", "GEN_QUALIFICCAT", "GEN_ETKS",
        "GEN_CATEGORY", "GEN_GRADECOEFF", "GEN_PROFESSION", "GEN_TYPESTAGE", "GEN_STAGE", "GEN_STIMULATE",
        "GEN_SCRIPTFULFIL", "GEN_EMPLIST", "GEN_EMPSTAFF", "GEN_EMPSPEC", "GEN_EMPSSTIMULATE", "GEN_STAFF",
        "GEN_STAFFSTIMULATE"};
    EXPECT_EQ(names, expected);

    // The windows take GEN_ID(.., 10); NEXT VALUE FOR steps by 10 as well.
    for (const char *gen : {"GEN_QUALIFICLEVEL", "GEN_QUALIFICCAT"}) {
        // Two steps of 10 followed by one NEXT VALUE FOR must give evenly spaced values. For
        // example, a = 20 and b = 30 require c = 40, which holds only if the generator's own
        // increment is also 10.
        const int64_t a = NextGeneratorValue(tr, gen, 10);
        const int64_t b = NextGeneratorValue(tr, gen, 10);
        const int64_t c = QueryValue(tr, QString("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(gen)).toInt64();
        EXPECT_EQ(b - a, 10) << gen;
        EXPECT_EQ(c - b, 10) << gen;
    }
    // Fixed rows are below the generators, so new rows never collide with them.
    EXPECT_GT(NextGeneratorValue(tr, "GEN_CATEGORY"), Count(tr, "SELECT MAX(CAT_ID) FROM CATEGORY"));
    EXPECT_GT(NextGeneratorValue(tr, "GEN_STIMULATE"), Count(tr, "SELECT MAX(STIM_ID) FROM STIMULATE"));
}

// The fixed lists, categories and payment kinds come with the empty structure, before any
// organisation exists.
TEST_F(SchemaTest, FixedRowsListsCategoriesAndPaymentKinds)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Read);
    Statement lists(tr, "SELECT RATL_ID, RATL_DEF FROM VIRMENALIST ORDER BY RATL_ID");
    lists.Open();
    QStringList names;
    // RATL_ID must run 1, 2, 3, and so on with no gap, because MakeSample and the reference test
    // rely on list ids 1 to 4.
    int expectedId = 1;
    while (lists.Fetch()) {
        EXPECT_EQ(lists.Get(0).toInt(), expectedId++);
        names << lists.Get(1).toString();
    }
    // Exactly four lists. The text checks then tie each id to its content in order.
    ASSERT_EQ(names.size(), 4);
    EXPECT_TRUE(names[0].contains("Руководители"));
    EXPECT_TRUE(names[1].contains("служащие", Qt::CaseInsensitive));
    EXPECT_TRUE(names[2].contains("Медицинский"));
    EXPECT_TRUE(names[3].contains("Рабочие"));

    // The condition "> ''" excludes both empty and NULL full names. Together with the total of 3,
    // this pins the categories to ids 1 to 3.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM CATEGORY WHERE CAT_ID IN (1, 2, 3) AND CAT_DEF_FULL > ''"), 3);
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM CATEGORY"), 3);

    // Each listed code must appear exactly once, so both a missing code and a duplicate fail.
    for (int cod : {110, 120, 130, 140, 210, 240, 250})
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STIMULATE WHERE STIM_COD = :C", {{"C", cod}}), 1) << cod;
    // Every payment kind must have a flag of 1 or 2, a prorate of 0 or 1, and a name. The two
    // checks that follow require both flags to be in use.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STIMULATE WHERE STIM_FLAG NOT IN (1, 2) OR STIM_FLAG IS NULL "
                        "OR STIM_PRORATE NOT IN (0, 1) OR STIM_NAME IS NULL"), 0);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM STIMULATE WHERE STIM_FLAG = 1"), 0);
    EXPECT_GT(Count(tr, "SELECT COUNT(*) FROM STIMULATE WHERE STIM_FLAG = 2"), 0);
    // no organisation comes with the bare structure
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT"), 0);
}

TEST_F(SchemaTest, OrganisationRowCarriesItsOwnKeyAndOneSettingsRow)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    // The second organisation is given an empty full name. The check below expects its
    // DEP_DEF_FULL to hold the short name instead.
    const int a = CreateOrganisation(tr, "Больница", "Городская больница");
    const int b = CreateOrganisation(tr, "Поликлиника", "");
    tr.Commit();
    EXPECT_NE(a, b);
    // Each organisation's DEPARTMENT row is its own root: DEP_PARENT is 0 and DEP_ID_INTERNAL
    // equals DEP_ID. It also has exactly one CORPORATE row.
    for (int org : {a, b}) {
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID = :K AND DEP_PARENT = 0 AND DEP_ID_INTERNAL = :K",
                        {{"K", org}}), 1);
        EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM CORPORATE WHERE DEP_ID_INTERNAL = :K", {{"K", org}}), 1);
    }
    EXPECT_EQ(QueryValue(tr, "SELECT DEP_DEF_FULL FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", b}}).toString(), "Поликлиника");
    // the settings window must never find a second row of one organisation
    EXPECT_THROW(ExecSql(tr, "INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL) VALUES (999, :K)", {{"K", a}}), DbError);
}

TEST_F(SchemaTest, OrganisationKeyAboveSmallintRangeIsRefused)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    // With the generator at 32766, the next key is 32767, the largest smallint, so the following
    // organisation would need 32768.
    ExecSql(tr, "SET GENERATOR GEN_DEPARTMENT TO 32766");
    EXPECT_EQ(CreateOrganisation(tr, "Последняя", ""), 32767);
    // CreateOrganisation must refuse key 32768 with a DbError whose text names the key.
    try {
        CreateOrganisation(tr, "Лишняя", "");
        FAIL() << "key 32768 accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("32768")) << e.text().toStdString();
    }
    // the column itself refuses such a key, with the server's text
    try {
        // Bypasses CreateOrganisation to show that the smallint column itself rejects 32768 with
        // the server's overflow error.
        ExecSql(tr, "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL) VALUES (1, 32768)");
        FAIL() << "smallint overflow accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("overflow", Qt::CaseInsensitive)) << e.text().toStdString();
    }
}

namespace {
// A minimal organisation with one employee holding one post with an allowance and a break.
struct Sample {
    // Keys of the rows MakeSample creates. org is also the DEP_ID_INTERNAL value that every
    // organisation-scoped row uses.
    int org = 0, dep = 0, prof = 0, tps = 0;
};
// Builds, in order, the organisation, a department under it, a group in fixed list 3, a seniority
// type with one step, and a profession using both. The order matches the references, since each
// row is inserted after the rows it points to. PKG_ID, STG_ID and PROF_ID are fixed literals, so a
// second call in the same database would repeat them.
Sample MakeSample(Transaction &tr)
{
    Sample s;
    s.org = CreateOrganisation(tr, "Орг", "");
    // The department takes its key from the same generator as organisations and points to the
    // organisation through both DEP_PARENT and DEP_ID_INTERNAL.
    s.dep = int(NextGeneratorValue(tr, "GEN_DEPARTMENT"));
    ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_ID_INTERNAL) VALUES (:D, :O, 'Отдел', :O)",
            {{"D", s.dep}, {"O", s.org}});
    ExecSql(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL) VALUES (1, 3, 1, 'Группа')");
    s.tps = int(NextGeneratorValue(tr, "GEN_TYPESTAGE"));
    ExecSql(tr, "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:T, 'Стаж', :O)", {{"T", s.tps}, {"O", s.org}});
    // The single step covers stage years 1 to 5 at 10 percent.
    ExecSql(tr, "INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) VALUES (1, :T, 1, 5, 10)", {{"T", s.tps}});
    s.prof = 1;
    ExecSql(tr, "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PKG_ID, TPS_ID_ORDINARY) "
                "VALUES (1, :O, 10, 'Врач', 1, :T)", {{"O", s.org}, {"T", s.tps}});
    return s;
}
// Adds an employee with the given number of assignments. Each assignment gets one percentage
// allowance of payment kind 1, and the employee gets one break. Returns empId unchanged.
int AddEmployee(Transaction &tr, const Sample &s, int empId, int assignments)
{
    ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME) VALUES (:E, :O, :E, 'Иванов')",
            {{"E", empId}, {"O", s.org}});
    for (int i = 0; i < assignments; ++i) {
        // Assignment keys are empId*10 + i. Employee 2 with one assignment gets 20, and employee 1
        // with two gets 10 and 11. Eleven or more assignments would overlap the next employee's
        // keys.
        const int empsId = empId * 10 + i;
        ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_QUANTRATE) VALUES (:S, :E, :D, :P, 1)",
                {{"S", empsId}, {"E", empId}, {"D", s.dep}, {"P", s.prof}});
        // EMPSS_ID is left out, so the database fills it from its generator, as the allowance test
        // checks.
        ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (:E, :S, 1, 15)",
                {{"E", empId}, {"S", empsId}});
    }
    // The break's key is empId itself, so each employee gets exactly one break.
    ExecSql(tr, "INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) "
                "VALUES (:E, :E, '2015-03-01', '2015-03-31', 1)", {{"E", empId}});
    return empId;
}
}

TEST_F(SchemaTest, AllowanceKeysAreFilledByTheDatabaseFromTheirGenerators)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const Sample s = MakeSample(tr);
    AddEmployee(tr, s, 1, 1);
    // A step of 0 is used to read the generator's current value. The check below expects the
    // filled key to be exactly one past it.
    const int64_t before = NextGeneratorValue(tr, "GEN_EMPSSTIMULATE", 0);
    // EMPS_ID 10 is the single assignment AddEmployee made for employee 1, because 1*10 + 0 = 10.
    ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_SUM) VALUES (1, 10, 2, 500)");
    EXPECT_EQ(QueryValue(tr, "SELECT EMPSS_ID FROM EMPSSTIMULATE WHERE STIM_ID = 2").toInt64(), before + 1);
    // a key given by a window is kept
    ExecSql(tr, "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID) VALUES (777, 1, 10, 3)");
    // An explicit key is stored as given, not replaced from the generator.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMPSS_ID = 777 AND STIM_ID = 3"), 1);

    ExecSql(tr, "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY) VALUES (5, :O, :D, :P, 2)",
            {{"O", s.org}, {"D", s.dep}, {"P", s.prof}});
    const int64_t staffBefore = NextGeneratorValue(tr, "GEN_STAFFSTIMULATE", 0);
    // The first insert leaves STFS_ID out and the second passes an explicit NULL. Both must be
    // filled, as staffBefore + 1 and staffBefore + 2 in insert order.
    ExecSql(tr, "INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_PERCENT) VALUES (5, 1, 15)");
    ExecSql(tr, "INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_SUM) VALUES (NULL, 5, 6, 1000)");
    Statement st(tr, "SELECT STFS_ID FROM STAFFSTIMULATE ORDER BY STFS_ID");
    st.Open();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get(0).toInt64(), staffBefore + 1);
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get(0).toInt64(), staffBefore + 2);
    tr.Commit();
}

// Commits the sample first, so the deletes below act on committed rows.
TEST_F(SchemaTest, DeletingAnEmployeeRemovesAssignmentsBreaksAndAllowances)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const Sample s = MakeSample(tr);
    // Employee 1 gets assignments 10 and 11, and employee 2 gets assignment 20. Employee 2's rows
    // must survive the delete of employee 1.
    AddEmployee(tr, s, 1, 2);
    AddEmployee(tr, s, 2, 1);
    tr.Commit();

    // Deleting only the EMPLIST row must remove that employee's assignments, break and allowances
    // in the three tables checked below.
    ExecSql(tr, "DELETE FROM EMPLIST WHERE EMP_ID = 1");
    tr.Commit();
    for (const char *table : {"EMPSTAF", "EMPSPEC", "EMPSSTIMULATE"}) {
        EXPECT_EQ(Count(tr, QString("SELECT COUNT(*) FROM %1 WHERE EMP_ID = 1").arg(table)), 0) << table;
        EXPECT_GT(Count(tr, QString("SELECT COUNT(*) FROM %1 WHERE EMP_ID = 2").arg(table)), 0) << table;
    }
    // an assignment or staff position takes its allowances with it
    ExecSql(tr, "DELETE FROM EMPSTAF WHERE EMPS_ID = 20");
    // Employee 2 had one allowance, on assignment 20, so deleting that assignment must leave none.
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM EMPSSTIMULATE WHERE EMP_ID = 2"), 0);
    ExecSql(tr, "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID) VALUES (5, :O, :D, :P)",
            {{"O", s.org}, {"D", s.dep}, {"P", s.prof}});
    ExecSql(tr, "INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_PERCENT) VALUES (5, 1, 15)");
    // Deleting the staff position must take its allowance with it, leaving STAFFSTIMULATE empty.
    ExecSql(tr, "DELETE FROM STAFF WHERE STF_ID = 5");
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAFFSTIMULATE"), 0);
    tr.Commit();
}

// Commits the sample so the refused statements below fail on references, not on uncommitted state.
TEST_F(SchemaTest, ReferencesRefuseOrphansAndDeletesOfUsedRowsWithTheServersText)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const Sample s = MakeSample(tr);
    AddEmployee(tr, s, 1, 1);
    tr.Commit();
    struct Case { const char *what; QString sql; };
    // The first five cases delete rows that are still referenced. The last three insert rows
    // pointing to keys that do not exist: employee 999, payment kind 9999, and list 7, which lies
    // outside the fixed lists 1 to 4.
    const Case cases[] = {
        {"type used by a profession", QString("DELETE FROM TYPESTAGE WHERE TPS_ID = %1").arg(s.tps)},
        {"profession used by an assignment", "DELETE FROM PROFESSION WHERE PROF_ID = 1"},
        {"department with an assignment", QString("DELETE FROM DEPARTMENT WHERE DEP_ID = %1").arg(s.dep)},
        {"payment kind in use", "DELETE FROM STIMULATE WHERE STIM_ID = 1"},
        {"group used by a profession", "DELETE FROM PKG WHERE PKG_ID = 1"},
        {"assignment of no employee", QString("INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID) VALUES (99, 999, %1, 1)").arg(s.dep)},
        {"allowance of an unknown kind", "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID) VALUES (1, 10, 9999)"},
        {"group in no list", "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL) VALUES (2, 7, 2, 'x')"},
    };
    // ADD_FAILURE rather than FAIL lets the loop go on, so every case is reported in one run.
    for (const Case &c : cases) {
        try {
            ExecSql(tr, c.sql);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const DbError &e) {
            // Each refusal must carry the integrity-violation state and the server's FOREIGN KEY
            // text.
            EXPECT_EQ(e.sqlState(), "23000") << c.what;
            EXPECT_TRUE(e.text().contains("FOREIGN KEY", Qt::CaseInsensitive)) << c.what << ": " << e.text().toStdString();
        }
    }
    // the organisation row is not a reference target: DEP_PARENT 0 and a tree of any shape are allowed
    EXPECT_NO_THROW(ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_ID_INTERNAL) VALUES (500, 0, 'Вторая', 500)"));
    // a type without professions goes, and its groups with it
    ExecSql(tr, "UPDATE PROFESSION SET TPS_ID_ORDINARY = NULL");
    // The UPDATE above removed the profession's use of the type, so this delete is allowed and
    // must remove the type's STAGE row as well.
    ExecSql(tr, "DELETE FROM TYPESTAGE WHERE TPS_ID = :T", {{"T", s.tps}});
    EXPECT_EQ(Count(tr, "SELECT COUNT(*) FROM STAGE"), 0);
    // Undoes everything since the last commit, including the extra department 500.
    tr.Rollback();
}

TEST_F(SchemaTest, ActiveOnDatePredicateBothEndsInclusiveAndOpen)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const Sample s = MakeSample(tr);
    ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME) VALUES (1, :O, 1, 'Петров')", {{"O", s.org}});
    // Every case is measured against this one day. A null QDate in a case stands for an open end.
    const QDate day(2025, 6, 15);
    struct Case { int id; QDate adm, dism; bool active; };
    // Trace of case 2: DDISM equals the day, so DDISM >= day holds, and the earlier admission
    // makes DADM <= day hold, so it is active. Case 6 has no admission date, but its dismissal
    // before the day still makes it inactive.
    const Case cases[] = {
        {1, QDate(), QDate(), true},                        // both dates null: active on every date
        {2, QDate(2020, 1, 1), day, true},                  // dismissed on the day: still active
        {3, QDate(2020, 1, 1), day.addDays(-1), false},     // dismissed the day before
        {4, day, QDate(), true},                            // admitted on the day
        {5, day.addDays(1), QDate(), false},                // admitted the day after
        {6, QDate(), day.addDays(-1), false},
        {7, day.addDays(1), day.addDays(30), false},
        {8, QDate(2020, 1, 1), QDate(2030, 1, 1), true},
    };
    // Each case becomes one assignment of the same employee, keyed by its case id.
    for (const Case &c : cases)
        ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_DADM, EMPS_DDISM) VALUES (:S, 1, :D, :P, :A, :X)",
                {{"S", c.id}, {"D", s.dep}, {"P", s.prof}, {"A", c.adm}, {"X", c.dism}});
    // :EMPS_DATA appears twice but is set once by name. Both bounds are inclusive, and a NULL date
    // leaves that side open.
    Statement st(tr, "SELECT EMPS_ID FROM EMPSTAF WHERE (EMPS_DDISM IS NULL OR EMPS_DDISM >= :EMPS_DATA) "
                     "AND (EMPS_DADM IS NULL OR EMPS_DADM <= :EMPS_DATA) ORDER BY EMPS_ID");
    st.Set("EMPS_DATA", day);
    st.Open();
    std::set<int> active;
    while (st.Fetch()) active.insert(st.Get(0).toInt());
    // Each case is checked both ways: an active case must be returned, and an inactive one must
    // not be.
    for (const Case &c : cases)
        EXPECT_EQ(active.count(c.id) == 1, c.active) << "assignment " << c.id;
    tr.Rollback();
}

TEST_F(SchemaTest, BadTextGivesTheServersErrors)
{
    Transaction tr(tdb.Db(), Transaction::Kind::Write);
    const Sample s = MakeSample(tr);
    struct Case { const char *what; QString surname; QString state; const char *words; };
    // Each case expects its own SQL state and a word from the server's message.
    const Case cases[] = {
        {"51 characters in varchar(50)", QString(51, QChar(u'Ж')), "22001", "truncation"},
        {"a character outside WIN1251", QString("Ли") + QChar(0x6F22), "22018", "transliterate"},
    };
    for (const Case &c : cases) {
        try {
            // Both cases use EMP_ID 1. Since each insert fails, no row with that key exists, so
            // the second failure comes from the text and not from a duplicate key.
            ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME) VALUES (1, :O, 1, :F)",
                    {{"O", s.org}, {"F", c.surname}});
            // Reached only if the insert succeeded, which counts as a failure for that case.
            ADD_FAILURE() << c.what << " accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.sqlState(), c.state) << c.what;
            EXPECT_TRUE(e.text().contains(c.words, Qt::CaseInsensitive)) << c.what << ": " << e.text().toStdString();
        }
    }
    // exactly 50 characters, all of them Cyrillic, fit
    EXPECT_NO_THROW(ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME) VALUES (2, :O, 2, :F)",
                            {{"O", s.org}, {"F", QString(50, QChar(u'Ё'))}}));
    // Rolls back the sample and the 50-character row, so nothing from this test is committed.
    tr.Rollback();
}
