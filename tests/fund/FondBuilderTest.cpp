// The payroll fund of a year and the fund by post, built from the hand-made organisation; every
// figure is worked out by hand in FondFixture.h.
#include "fund/FondFixture.h"
#include "reports/fund/FondBuilder.h"
#include "schema/DatabaseSchema.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <gtest/gtest.h>
#include <map>

namespace {
Money M(const char *s) { return *Money::Parse(s); }

using Row = std::map<QString, Value>;

std::vector<Row> Rows(const MemTable &t)
{
    std::vector<Row> out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        Row row;
        for (int c = 0; c < t.ColumnCount(); ++c) row[t.Column(c).name] = t.ValueAt(r, c);
        out.push_back(std::move(row));
    }
    return out;
}

FondData Fond(FondFixture &f, double percent = 10, int64_t department = 0)
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    FondParams p;
    p.organisationKey = f.org;
    p.year = f.year;
    p.increasePercent = percent;
    p.department = department;
    return BuildFond(tr, p);
}

FondProffData FondProff(FondFixture &f, const QDate &date)
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    return BuildFondProff(tr, {f.org, {}, date});
}

// One expected fund row; "" for an empty ITOGO_MROT.
struct Expected {
    int kod, npp;
    const char *label;
    const char *quantrate, *fondMonth, *country, *comp, *stim, *stage, *itogo, *percent, *mrot;
};

void ExpectRows(const std::vector<Row> &rows, const std::vector<Expected> &expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << e.kod << ", " << e.npp << ")");
        EXPECT_EQ(r.at("PKG_KOD").toInt64(), e.kod);
        EXPECT_EQ(r.at("NPP").toInt64(), e.npp);
        EXPECT_EQ(r.at("PKG_DEF").toString(), QString::fromUtf8(e.label));
        EXPECT_EQ(r.at("QUANTRATE").toMoney(), M(e.quantrate));
        EXPECT_EQ(r.at("FOND_MONTH").toMoney(), M(e.fondMonth));
        EXPECT_EQ(r.at("COUNTRY").toMoney(), M(e.country));
        EXPECT_EQ(r.at("BAD_COMP").toMoney(), M(e.comp));
        EXPECT_EQ(r.at("BAD_STIM").toMoney(), M(e.stim));
        EXPECT_EQ(r.at("STAGE").toMoney(), M(e.stage));
        EXPECT_EQ(r.at("ITOGO_FOND").toMoney(), M(e.itogo));
        EXPECT_EQ(r.at("ITOGO_FOND_PERCENT").toMoney(), M(e.percent));
        if (*e.mrot) {
            EXPECT_EQ(r.at("ITOGO_MROT").toMoney(), M(e.mrot));
        } else {
            EXPECT_TRUE(r.at("ITOGO_MROT").isNull()) << r.at("ITOGO_MROT").toString().toStdString();
        }
        EXPECT_TRUE(r.at("BAD").isNull());
        const bool total = e.kod == 32767;
        EXPECT_EQ(r.at("FLAG").isNull(), !total);
        EXPECT_EQ(r.at("PKG_ID").isNull(), total);
    }
}

const char *const Main = FondText::MainPosts;
const char *const Part = FondText::PartTime;
const char *const Vac = FondText::Vacancies;
const char *const Total = FondText::Total;
} // namespace

// The whole organisation with a minimum wage of 3000 and 10 %: a group of part-time posts only
// (20); vacancies of a position held 1.5 of 2 (the post admitted on 2 January neither counts nor
// holds a rate) and of the second of two positions of one department and profession, while a
// position held 2.5 of 2 adds nothing (30); seniority and both allowance kinds (40); the
// top-up on the group row and its sub-row, counted once in the total (50).
TEST(FondBuilder, RowsSubRowsVacanciesTopUpAndTotal)
{
    FondFixture f;
    const FondData d = Fond(f);
    ExpectRows(Rows(*d.fond),
               {{20, 1, "Служащие", "0.5", "6250", "2500", "0", "0", "0", "6250", "6875", ""},
                {20, 3, Part, "0.5", "6250", "2500", "0", "0", "0", "6250", "6875", ""},
                {30, 1, "Средний медперсонал", "3.5", "34500", "0", "0", "0", "0", "34500", "37950", ""},
                {30, 2, Main, "2", "19000", "0", "0", "0", "0", "19000", "20900", ""},
                {30, 3, Part, "0.5", "5000", "0", "0", "0", "0", "5000", "5500", ""},
                {30, 4, Vac, "1", "10500", "0", "0", "0", "0", "10500", "11550", ""},
                {40, 1, "Врачи", "3.5", "70000", "0", "2000", "1000", "2000", "75000", "82500", ""},
                {40, 2, Main, "3.5", "70000", "0", "2000", "1000", "2000", "75000", "82500", ""},
                {50, 1, "Рабочие", "1", "1234.56", "0", "0", "0", "0", "1234.56", "1358.02", "1765.44"},
                {50, 2, Main, "1", "1234.56", "0", "0", "0", "0", "1234.56", "1358.02", "1765.44"},
                {32767, 1, Total, "8.5", "111984.56", "2500", "2000", "1000", "2000", "116984.56", "128683.02", "1765.44"}});

    ASSERT_EQ(d.other->RecordCount(), 1);
    EXPECT_EQ(d.other->ValueAt(0, d.other->ColumnIndex("CURR_YEAR")).toInt64(), 2027);
    EXPECT_DOUBLE_EQ(d.other->ValueAt(0, d.other->ColumnIndex("ADD_PERCENT")).toDouble(), 10);
    EXPECT_EQ(d.other->ValueAt(0, d.other->ColumnIndex("DEP_DEF")).toString(), f.orgName);
    EXPECT_TRUE(d.other->ValueAt(0, d.other->ColumnIndex("TPMC_ID")).isNull());
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DEP_DEF")).toString(), f.orgName);
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("CUR_YEAR")).toInt64(), 2027);
    // the yearly amounts the template prints
    const auto rows = Rows(*d.fond);
    EXPECT_EQ(rows[8].at("ITOGO_FOND_YEAR").toMoney(), M("14814.72"));
    EXPECT_EQ(rows[8].at("ITOGO_FOND_PERCENT_YEAR").toMoney(), M("16296.24"));
}

// Without a minimum wage no row has a top-up, the total row included.
TEST(FondBuilder, NoMinimumWageLeavesTheTopUpEmpty)
{
    FondFixture f("0");
    for (const Row &r : Rows(*Fond(f).fond)) EXPECT_TRUE(r.at("ITOGO_MROT").isNull()) << r.at("PKG_KOD").toInt64();
}

// Each new sum is rounded to kopecks as it is stored: two posts of 1234.56 increased by 10 %
// give 1358.02 + 1358.016 = 2716.04 (the unrounded sum would be 2716.03); the top-up of each
// post is added to the group row and to the sub-row.
TEST(FondBuilder, SumsAreRoundedAdditionByAddition)
{
    FondFixture f;
    f.AddWorker();
    const auto rows = Rows(*Fond(f).fond);
    ASSERT_EQ(rows.size(), 11u);
    for (int i : {8, 9}) {
        EXPECT_EQ(rows[i].at("ITOGO_FOND").toMoney(), M("2469.12"));
        EXPECT_EQ(rows[i].at("ITOGO_FOND_PERCENT").toMoney(), M("2716.04"));
        EXPECT_EQ(rows[i].at("ITOGO_MROT").toMoney(), M("3530.88"));
    }
    EXPECT_EQ(rows[10].at("ITOGO_MROT").toMoney(), M("3530.88"));
    // 0 % and a fraction of a per cent
    const auto plain = Rows(*Fond(f, 0).fond);
    EXPECT_EQ(plain[10].at("ITOGO_FOND_PERCENT").toMoney(), plain[10].at("ITOGO_FOND").toMoney());
    const auto half = Rows(*Fond(f, 2.5).fond);
    // 1265.424 -> 1265.42; + 1265.424 = 2530.844 -> 2530.84 (at once: 2530.848 -> 2530.85)
    EXPECT_EQ(half[8].at("ITOGO_FOND_PERCENT").toMoney(), M("2530.84"));
}

// A department below the organisation limits assignments and vacancies to its branch, and the
// heading names it in parentheses; the organisation's own node is the whole organisation.
TEST(FondBuilder, ADepartmentLimitsTheFundToItsBranch)
{
    FondFixture f;
    const FondData d = Fond(f, 10, f.d1);
    ExpectRows(Rows(*d.fond),
               {{30, 1, "Средний медперсонал", "3.5", "34500", "0", "0", "0", "0", "34500", "37950", ""},
                {30, 2, Main, "2", "19000", "0", "0", "0", "0", "19000", "20900", ""},
                {30, 3, Part, "0.5", "5000", "0", "0", "0", "0", "5000", "5500", ""},
                {30, 4, Vac, "1", "10500", "0", "0", "0", "0", "10500", "11550", ""},
                {40, 1, "Врачи", "3.5", "70000", "0", "2000", "1000", "2000", "75000", "82500", ""},
                {40, 2, Main, "3.5", "70000", "0", "2000", "1000", "2000", "75000", "82500", ""},
                {32767, 1, Total, "7", "104500", "0", "2000", "1000", "2000", "109500", "120450", ""}});
    EXPECT_EQ(d.other->ValueAt(0, d.other->ColumnIndex("DEP_DEF")).toString(),
              f.orgName + QStringLiteral(" (01 Терапевтическое отделение)"));
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DEP_DEF")).toString(), f.orgName);

    // a leaf: the junior nurse with the half rate vacant, and the doctors; the position of 2
    // doctors held 2.5 adds nothing
    const auto ward = Rows(*Fond(f, 10, f.d11).fond);
    ASSERT_EQ(ward.size(), 6u);  // 30, its main posts and vacancies; 40 and its main posts; total
    EXPECT_EQ(ward[2].at("NPP").toInt64(), 4);
    EXPECT_EQ(ward[2].at("QUANTRATE").toMoney(), M("0.5"));
    EXPECT_EQ(ward[4].at("NPP").toInt64(), 2);
    EXPECT_EQ(ward[4].at("QUANTRATE").toMoney(), M("2.5"));
    EXPECT_EQ(ward[5].at("ITOGO_FOND").toMoney(), M("63500"));  // 9000 + 4500 + 30000 + 20000

    const auto whole = Rows(*Fond(f, 10, f.org).fond);
    EXPECT_EQ(whole.size(), 11u);
}

TEST(FondBuilder, RefusesAYearOutOfBoundsAndAForeignDepartment)
{
    FondFixture f;
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    for (int year : {1999, 2101}) {
        FondParams p{f.org, {}, year, 10, 0, {}};
        EXPECT_THROW(BuildFond(tr, p), std::invalid_argument) << year;
    }
    FondParams edge{f.org, {}, 2100, 10, 0, {}};
    EXPECT_NO_THROW(BuildFond(tr, edge));
    FondParams foreign{f.org, {}, 2027, 10, 999999, {}};
    EXPECT_THROW(BuildFond(tr, foreign), std::invalid_argument);
    FondParams noOrg{f.org + 1000, {}, 2027, 10, 0, {}};
    EXPECT_THROW(BuildFond(tr, noOrg), std::invalid_argument);
}

// An organisation without assignments or positions: the total row alone, with zero sums.
TEST(FondBuilder, AnEmptyOrganisationGivesTheTotalRowOnly)
{
    FondFixture f;
    int other = 0;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        other = CreateOrganisation(tr, QStringLiteral("Пустая"), QStringLiteral("Пустая"));
        tr.Commit();
    }
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    const FondData d = BuildFond(tr, {other, {}, 2027, 10, 0, {}});
    const auto rows = Rows(*d.fond);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("FLAG").toInt64(), 1);
    EXPECT_TRUE(rows[0].at("ITOGO_FOND").toMoney().IsZero());
}

// The statements of a run do not grow with the organisation.
TEST(FondBuilder, StatementsDoNotGrowWithTheOrganisation)
{
    FondFixture f;
    const int64_t before = Fond(f).statementCount, beforeDep = Fond(f, 10, f.d1).statementCount;
    const int64_t beforeProff = FondProff(f, QDate(2027, 2, 1)).statementCount;
    for (int i = 0; i < 5; ++i) f.AddWorker();
    EXPECT_EQ(Fond(f).statementCount, before);
    EXPECT_EQ(Fond(f, 10, f.d1).statementCount, beforeDep);
    EXPECT_EQ(FondProff(f, QDate(2027, 2, 1)).statementCount, beforeProff);
    EXPECT_LT(before, 20);
}

// ---- the fund by post ----------------------------------------------------------------------------

// On 1 February the nurse admitted on 2 January counts. One row for the doctors of two
// departments; the nurse's two categories under one level, the higher key first, with the code
// and name on the first only; the employee with two posts counted twice; rows without a level
// first in their group; lists 2, 3 and 4 in order.
TEST(FondProffBuilder, RowsByListGroupLevelProfessionAndCategory)
{
    FondFixture f;
    const FondProffData d = FondProff(f, QDate(2027, 2, 1));
    const auto rows = Rows(*d.rows);
    struct E {
        int ratl, kod;
        const char *level;
        int prof;
        int64_t quac;
        const char *quacDef;
        const char *fond;
        int count, show;
    };
    const std::vector<E> expected = {
        {2, 20, "", 250, 0, "", "6250", 1, 1},
        {3, 30, "", 310, 0, "", "9000", 1, 1},
        {3, 30, "Уровень 1", 300, f.catFirst, "Первая", "5000", 1, 1},
        {3, 30, "Уровень 1", 300, f.catHigh, "Высшая", "15000", 2, 0},
        {3, 40, "", 200, 0, "", "75000", 3, 1},
        {4, 50, "", 500, 0, "", "1234.56", 1, 1},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        const E &e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(r.at("RATL_ID").toInt64(), e.ratl);
        EXPECT_EQ(r.at("PKG_KOD").toInt64(), e.kod);
        EXPECT_EQ(r.at("QUAL_DEF").toString(), QString::fromUtf8(e.level));
        EXPECT_EQ(r.at("QUAL_ID").isNull(), !*e.level);
        EXPECT_EQ(r.at("PROF_COD").toInt64(), e.prof);
        EXPECT_EQ(r.at("QUAC_ID").isNull() ? 0 : r.at("QUAC_ID").toInt64(), e.quac);
        EXPECT_EQ(r.at("QUAC_DEF").toString(), QString::fromUtf8(e.quacDef));
        EXPECT_EQ(r.at("ITOGO_FOND").toMoney(), M(e.fond));
        EXPECT_EQ(r.at("ITOGO_EMPS").toInt64(), e.count);
        EXPECT_EQ(r.at("PROF_SHOW").toInt64(), e.show);
        EXPECT_TRUE(r.at("NPP").isNull());
    }
    EXPECT_EQ(rows[0].at("RATL_DEF").toString(), QStringLiteral("Форма №2. Специалисты и служащие"));
    EXPECT_EQ(rows[4].at("PROF_DEF").toString(), QStringLiteral("Врач-терапевт"));
    EXPECT_EQ(rows[4].at("PKG_DEF").toString(), QStringLiteral("Врачи"));
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DATE_BEGIN")).toDate(), QDate(2027, 2, 1));
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DEP_DEF")).toString(), f.orgName);

    // on 1 January the nurse admitted the day after is not there
    const auto jan = Rows(*FondProff(f, QDate(2027, 1, 1)).rows);
    ASSERT_EQ(jan.size(), 5u);
    EXPECT_EQ(jan[2].at("QUAC_ID").toInt64(), f.catHigh);
    EXPECT_EQ(jan[2].at("PROF_SHOW").toInt64(), 1);
}

// The total over all rows is the pay of every current assignment of lists 1 to 4.
TEST(FondProffBuilder, TotalIsThePayOfTheAssignments)
{
    FondFixture f;
    const QDate date(2027, 2, 1);
    Money total;
    int count = 0;
    for (const Row &r : Rows(*FondProff(f, date).rows)) {
        total += r.at("ITOGO_FOND").toMoney();
        count += int(r.at("ITOGO_EMPS").toInt64());
    }
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    BatchTariffSource source(LoadTariffData(tr, f.org));
    const OrganisationPayRun pay = ComputeOrganisationPay(tr, f.org, date, false, source, ReadTariffSettings(tr, f.org));
    Money expected;
    for (const PayLine &l : pay.lines) expected += l.pay.TotalPay;
    EXPECT_EQ(total, expected);
    EXPECT_EQ(total, M("111484.56"));
    EXPECT_EQ(count, int(pay.lines.size()));
}
