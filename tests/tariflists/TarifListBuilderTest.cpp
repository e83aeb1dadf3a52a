// The tarification list builder on the hand-made organisation of TarifFixture and on the
// demonstration data.
#include "reports/tarif/TarifListBuilder.h"
#include "reports/tarif/TarifText.h"
#include "tariflists/TarifFixture.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {
Money M(const char *s) { return *Money::Parse(s); }

TarifListData Build(TarifFixture &f, int form, QDate date = {})
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    TarifListParams p;
    p.organisationKey = f.org;
    p.date = date.isValid() ? date : f.date;
    p.formNumber = form;
    return BuildTarifList(tr, p);
}

// The rows of a table as maps column -> value, in table order.
std::vector<std::map<QString, Value>> Rows(const MemTable &t)
{
    std::vector<std::map<QString, Value>> out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        std::map<QString, Value> row;
        for (int c = 0; c < t.ColumnCount(); ++c) row[t.Column(c).name] = t.ValueAt(r, c);
        out.push_back(std::move(row));
    }
    return out;
}

const char *KindName(TarifRowKind k)
{
    switch (k) {
    case TarifRowKind::DepartmentHeader: return "header";
    case TarifRowKind::Assignment: return "emp";
    case TarifRowKind::Vacancy: return "vacancy";
    case TarifRowKind::DepartmentSubtotal: return "dep-total";
    case TarifRowKind::GroupSubtotal: return "group-total";
    }
    return "?";
}

// "kind: caption" per list row, the caption being EMP_FNAME (and the assignment or position key).
std::vector<std::string> Outline(const MemTable &list)
{
    std::vector<std::string> out;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const RowView row = list.RowAt(r);
        const TarifRowKind k = TarifListRowKind(row);
        QString text = QString::fromLatin1(KindName(k)) + ": " + row.Get("EMP_FNAME").toString().trimmed();
        if (k == TarifRowKind::Assignment) text += " #" + row.Get("EMPS_ID").toString();
        if (k == TarifRowKind::Vacancy) text += " #" + row.Get("STF_ID").toString();
        out.push_back(text.toStdString());
    }
    return out;
}

const std::map<QString, Value> *FindRow(const std::vector<std::map<QString, Value>> &rows, const char *column, int64_t key)
{
    for (const auto &r : rows)
        if (!r.at(column).isNull() && r.at(column).toInt64() == key) return &r;
    return nullptr;
}

std::string K(int64_t v) { return std::to_string(v); }
} // namespace

TEST(TarifListBuilder, RowsInTreeOrderWithHeadersSubtotalsAndRegroupedPersons)
{
    TarifFixture f;
    const TarifListData d = Build(f, 3);
    const std::vector<std::string> expected = {
        "header: 01 Терапевтическое отделение",
        "emp: Орлова #" + K(f.e6),
        "vacancy: Вакансии #" + K(f.s1),
        "vacancy: Вакансии #" + K(f.s2),
        // Петрова's cardiologist post (code 210) follows her first post, before Сидоров (code 205)
        "emp: Петрова #" + K(f.a1),
        "emp: Петрова #" + K(f.a2),
        "emp: Сидоров #" + K(f.a3),
        "header: 01.1 Палата интенсивной терапии",
        "emp: Лебедев #" + K(f.a4),
        "dep-total: Итого по подразделению   01.1 Палата интенсивной терапии",
        "group-total: Средний медперсонал",
        "dep-total: Итого по подразделению   01 Терапевтическое отделение",
        "group-total: Средний медперсонал",
        "group-total: Врачи",
        // a department whose rows all lie in its sub-department: header just before the
        // sub-department's header, subtotal just after the sub-department's subtotal rows
        "header: 02 Хирургическое отделение",
        "header: 02.1 Операционный блок",
        "emp: Кузнецов #" + K(f.e3),
        "emp: Смирнова #" + K(f.e4),
        "dep-total: Итого по подразделению   02.1 Операционный блок",
        "group-total: Врачи",
        "dep-total: Итого по подразделению   02 Хирургическое отделение",
        "group-total: Врачи",
    };
    EXPECT_EQ(Outline(*d.list), expected);

    // header and subtotal rows carry the kind markers and DEP_CHILD
    const auto rows = Rows(*d.list);
    EXPECT_EQ(rows[0].at("DEP_ID").toInt64(), 0);
    EXPECT_EQ(rows[0].at("DEP_SHAPKA").toInt64(), 1);
    EXPECT_EQ(rows[0].at("DEP_CHILD").toInt64(), 1);
    EXPECT_TRUE(rows[0].at("DEP_ID_ITOG").isNull());
    EXPECT_EQ(rows[7].at("DEP_CHILD").toInt64(), 0);
    EXPECT_EQ(rows[9].at("DEP_SHAPKA").toInt64(), 0);
    EXPECT_EQ(rows[9].at("DEP_ID_ITOG").toInt64(), f.d11);
    EXPECT_TRUE(rows[10].at("DEP_ID_ITOG").isNull());
    EXPECT_EQ(rows[11].at("DEP_ID_ITOG").toInt64(), f.d1);
    EXPECT_EQ(rows[11].at("DEP_CHILD").toInt64(), 1);

    // the heading record and the commission in COM_KOD order
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DEP_DEF")).toString(), f.orgName);
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("DATE_BEGIN")).toDate(), f.date);
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("RATL_ID")).toInt64(), 3);
    EXPECT_EQ(d.corporate->ValueAt(0, d.corporate->ColumnIndex("RATL_DEF")).toString(),
              QStringLiteral("Форма №3. Медицинский и фармацевтический персонал"));
    const auto commission = Rows(*d.commission);
    ASSERT_EQ(commission.size(), 2u);
    EXPECT_EQ(commission[0].at("COM_FIO").toString(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(commission[1].at("COM_POST").toString(), QStringLiteral("Член комиссии"));
}

TEST(TarifListBuilder, RowFiguresSeniorityVacanciesAndTexts)
{
    TarifFixture f;
    const auto rows = Rows(*Build(f, 3).list);

    // ordinary seniority 30 %, a category with its date, the profession by sex
    const auto &a1 = *FindRow(rows, "EMPS_ID", f.a1);
    EXPECT_EQ(a1.at("EMP_TAB").toInt64(), 5);
    EXPECT_EQ(a1.at("E_ITOG1").toMoney(), M("20000"));
    EXPECT_EQ(a1.at("E_ITOG3").toMoney(), M("3000"));
    EXPECT_EQ(a1.at("E_ITOG4").toMoney(), M("2000"));  // the seniority stays out of a row's E_ITOG4
    EXPECT_EQ(a1.at("E_SUM_STAGE").toMoney(), M("6000"));
    EXPECT_DOUBLE_EQ(a1.at("E_PERCENT_STAGE").toDouble(), 30);
    EXPECT_EQ(a1.at("E_ITOG8").toMoney(), M("31000"));
    EXPECT_EQ(a1.at("SRAGE_TEXT").toString(), QStringLiteral("Выслуга лет 10г 10м 14д "));
    EXPECT_EQ(a1.at("EMPS_TCAT").toString(), QStringLiteral("Высшая 20.05.2024 терапия"));
    EXPECT_EQ(a1.at("PROF_DEF_FULL").toString(), QStringLiteral("Врач-терапевт"));
    EXPECT_EQ(a1.at("PROF_COD").toInt64(), 200);
    EXPECT_TRUE(a1.at("EMP_ID").isNull());
    EXPECT_EQ(a1.at("E_ITOG0").toMoney(), Money());

    // special 25 % beats ordinary 20 %: the special one and its text; equal 20 % and 20 %: the ordinary one
    const auto &e3 = *FindRow(rows, "EMPS_ID", f.e3);
    EXPECT_DOUBLE_EQ(e3.at("E_PERCENT_STAGE").toDouble(), 25);
    EXPECT_EQ(e3.at("E_SUM_STAGE").toMoney(), M("7500"));
    EXPECT_EQ(e3.at("SRAGE_TEXT").toString(), QStringLiteral("Выслуга лет 6г 0м 14д "));
    EXPECT_EQ(e3.at("E_ITOG8").toMoney(), M("37500"));
    const auto &e4 = *FindRow(rows, "EMPS_ID", f.e4);
    EXPECT_DOUBLE_EQ(e4.at("E_PERCENT_STAGE").toDouble(), 20);
    EXPECT_EQ(e4.at("E_SUM_STAGE").toMoney(), M("2500"));
    EXPECT_EQ(e4.at("SRAGE_TEXT").toString(), QStringLiteral("Выслуга лет 7г 0м 14д "));
    EXPECT_EQ(e4.at("E_ITOG3").toMoney(), M("1500"));  // 1000 prorated on a half rate + 1000 not prorated
    EXPECT_EQ(e4.at("PROF_DEF_FULL").toString(), QStringLiteral("Врач-невролог"));

    // dismissed on the report date: present, rural, below the minimum wage, a woman's profession name
    const auto &e6 = *FindRow(rows, "EMPS_ID", f.e6);
    EXPECT_EQ(e6.at("EMPS_RATE").toMoney(), M("2000"));
    EXPECT_EQ(e6.at("EMPS_RATE_COUNTRY").toMoney(), M("2500"));
    EXPECT_EQ(e6.at("E_ITOG1").toMoney(), M("1250"));
    EXPECT_EQ(e6.at("E_ITOG8").toMoney(), M("1250"));  // the top-up enters no sum
    EXPECT_EQ(e6.at("EMPS_TEXT").toString(), QStringLiteral("(доплата до МРОТ - 250.00) по договору"));
    EXPECT_EQ(e6.at("PROF_DEF_FULL").toString(), QStringLiteral("Медицинская сестра"));
    EXPECT_EQ(e6.at("EMPS_BASIC").toInt64(), 1);
    EXPECT_EQ(e6.at("SRAGE_TEXT").toString(), QString());
    EXPECT_EQ(e6.at("EMPS_TCAT").toString(), QStringLiteral(" "));
    // a man's name of the same profession
    EXPECT_EQ(FindRow(rows, "EMPS_ID", f.a4)->at("PROF_DEF_FULL").toString(), QStringLiteral("Медицинский брат"));

    // dismissed the day before and admitted the day after: absent; the head physician is in form 1
    int employees = 0;
    for (const auto &r : rows) employees += !r.at("EMPS_ID").isNull();
    EXPECT_EQ(employees, 7);
    EXPECT_EQ(FindRow(rows, "EMPS_ID", f.chief), nullptr);

    // vacancies on the unoccupied share: 3 units less the 0.5 held on the date (the dismissed
    // nurse no longer counts), no personnel number, the position's seniority percentage
    const auto &s1 = *FindRow(rows, "STF_ID", f.s1);
    EXPECT_TRUE(s1.at("EMP_TAB").isNull());
    EXPECT_TRUE(s1.at("EMPS_ID").isNull());
    EXPECT_EQ(s1.at("EMP_FNAME").toString(), QStringLiteral("Вакансии "));
    EXPECT_EQ(s1.at("PROF_COD").toInt64(), 1000000300);
    EXPECT_DOUBLE_EQ(s1.at("EMPS_QUANTRATE").toDouble(), 2.5);
    EXPECT_EQ(s1.at("EMPS_RATE").toMoney(), M("12000"));
    EXPECT_EQ(s1.at("E_ITOG1").toMoney(), M("30000"));
    EXPECT_EQ(s1.at("E_ITOG3").toMoney(), M("2500"));  // a prorated 1000 on 2.5 units
    EXPECT_EQ(s1.at("E_SUM_STAGE").toMoney(), M("3000"));
    EXPECT_DOUBLE_EQ(s1.at("E_PERCENT_STAGE").toDouble(), 10);
    EXPECT_EQ(s1.at("SRAGE_TEXT").toString(), QStringLiteral("Выслуга лет"));
    EXPECT_EQ(s1.at("E_ITOG8").toMoney(), M("35500"));
    const auto &s2 = *FindRow(rows, "STF_ID", f.s2);
    EXPECT_EQ(s2.at("SRAGE_TEXT").toString(), QString());
    EXPECT_EQ(s2.at("E_ITOG8").toMoney(), M("9000"));
    EXPECT_EQ(s2.at("PROF_DEF_FULL").toString(), QStringLiteral("Младшая медицинская сестра"));
}

TEST(TarifListBuilder, TotalsIncludeSeniorityInStimulatingSums)
{
    TarifFixture f;
    const TarifListData d = Build(f, 3);
    const auto groups = Rows(*d.groupTotals);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("PKG_KOD").toInt64(), 30);
    EXPECT_DOUBLE_EQ(groups[0].at("EMPS_QUANTRATE").toDouble(), 5);
    EXPECT_EQ(groups[0].at("E_ITOG1").toMoney(), M("43583.34"));
    EXPECT_EQ(groups[0].at("E_ITOG3").toMoney(), M("2833.33"));
    EXPECT_EQ(groups[0].at("E_ITOG4").toMoney(), M("3000"));
    EXPECT_EQ(groups[0].at("E_ITOG8").toMoney(), M("49416.67"));
    EXPECT_EQ(groups[1].at("PKG_DEF_SHORT").toString(), QStringLiteral("Врачи"));
    EXPECT_DOUBLE_EQ(groups[1].at("EMPS_QUANTRATE").toDouble(), 3.75);
    EXPECT_EQ(groups[1].at("E_ITOG1").toMoney(), M("70333.33"));
    EXPECT_EQ(groups[1].at("E_ITOG4").toMoney(), M("20025"));
    EXPECT_EQ(groups[1].at("E_ITOG8").toMoney(), M("95191.66"));
    EXPECT_EQ(d.total->ValueAt(0, d.total->ColumnIndex("E_ITOG8")).toMoney(), M("144608.33"));

    // department subtotals cover the branch: 02 has only its sub-department's rows
    const auto list = Rows(*d.list);
    const auto *d2 = FindRow(list, "DEP_ID_ITOG", f.d2);
    ASSERT_NE(d2, nullptr);
    EXPECT_DOUBLE_EQ(d2->at("EMPS_QUANTRATE").toDouble(), 1.5);
    EXPECT_EQ(d2->at("E_ITOG4").toMoney(), M("10000"));
    EXPECT_EQ(d2->at("E_ITOG8").toMoney(), M("54000"));
    const auto *d1 = FindRow(list, "DEP_ID_ITOG", f.d1);
    EXPECT_EQ(d1->at("E_ITOG8").toMoney(), M("144608.33") - M("54000"));

    // per department and group within the branch, and per department and group of own rows
    const auto cats = Rows(*d.depCatTotals);
    int d1Groups = 0;
    for (const auto &c : cats)
        if (c.at("DEP_ID").toInt64() == f.d1) {
            ++d1Groups;
            EXPECT_EQ(c.at("DEP_ID_STR").toString(), QString("%1,%2,").arg(f.d1).arg(f.d11));
        }
    EXPECT_EQ(d1Groups, 2);
    const auto depTotals = Rows(*d.depTotals);
    ASSERT_EQ(depTotals.size(), 6u);  // every department below the organisation, in tree order
    EXPECT_EQ(depTotals[0].at("DEP_ID").toInt64(), f.d1);
    EXPECT_EQ(depTotals[5].at("DEP_ID").toInt64(), f.d4);
    EXPECT_EQ(depTotals[5].at("E_ITOG8").toMoney(), Money());
    for (const auto &g : Rows(*d.depGroupTotals)) {
        if (g.at("DEP_ID").toInt64() == f.d11) {
            EXPECT_EQ(g.at("E_ITOG8").toMoney(), M("3666.67"));
        }
    }
}

TEST(TarifListBuilder, AllowanceSummariesPerRowDepartmentAndOrganisation)
{
    TarifFixture f;
    const TarifListData d = Build(f, 3);

    // a row's allowances with their amounts on it
    const auto comp = Rows(*d.compensate);
    double e4Amounts = 0;
    for (const auto &r : comp)
        if (r.at("EMPS_ID").toInt64() == f.e4) e4Amounts += r.at("STIM_AMOUNT").toDouble();
    EXPECT_DOUBLE_EQ(e4Amounts, 1500);  // 1000 prorated on 0.5 plus 1000 not prorated
    const auto compV = Rows(*d.compensateV);
    ASSERT_EQ(compV.size(), 1u);
    EXPECT_EQ(compV[0].at("STF_ID").toInt64(), f.s1);
    EXPECT_DOUBLE_EQ(compV[0].at("STIM_AMOUNT").toDouble(), 2500);
    EXPECT_EQ(Rows(*d.stimulate).size(), 2u);  // a1's intensity and a2's 15 %
    EXPECT_TRUE(Rows(*d.stimulateV).empty());

    // department 01 with its sub-department: the unrounded 10 % of 3333.33 and of 3333.34
    std::map<std::pair<int64_t, int64_t>, Money> depComp;
    for (const auto &r : Rows(*d.compensateDep)) depComp[{r.at("DEP_ID").toInt64(), r.at("STIM_ID").toInt64()}] = r.at("STIM_SUM").toMoney();
    EXPECT_EQ(depComp.at({f.d1, 4}), M("666.667"));
    EXPECT_EQ(depComp.at({f.d11, 4}), M("333.334"));
    EXPECT_EQ(depComp.at({f.d1, 1}), M("4500"));   // 10 % of 20000 and the vacancy's prorated 2500
    EXPECT_EQ(depComp.at({f.d21, 1}), M("500"));
    EXPECT_EQ(depComp.at({f.d2, 3}), M("1000"));   // a parent without rows of its own gets its branch's sums
    EXPECT_EQ(depComp.count({f.d4, 1}), 0u);       // a branch without allowances gets no rows
    // sorted by department key, then code
    const auto compDep = Rows(*d.compensateDep);
    for (size_t i = 1; i < compDep.size(); ++i) {
        const auto &a = compDep[i - 1], &b = compDep[i];
        EXPECT_TRUE(a.at("DEP_ID").toInt64() < b.at("DEP_ID").toInt64()
                    || (a.at("DEP_ID").toInt64() == b.at("DEP_ID").toInt64() && a.at("STIM_COD").toInt64() <= b.at("STIM_COD").toInt64()));
    }

    // seniority as a stimulating row with no code, first in the department's list
    const auto stimDep = Rows(*d.stimulateDep);
    Money d1Seniority;
    for (const auto &r : stimDep)
        if (r.at("DEP_ID").toInt64() == f.d1 && r.at("STIM_ID").toInt64() == 0) {
            EXPECT_EQ(r.at("STIM_NAME").toString(), QStringLiteral("Выслуга лет"));
            EXPECT_TRUE(r.at("STIM_COD").isNull());
            d1Seniority = r.at("STIM_SUM").toMoney();
        }
    EXPECT_EQ(d1Seniority, M("6000") + M("1350") + M("3000"));

    // the organisation: every kind once, by code, the seniority row first
    const auto stimItog = Rows(*d.stimulateItog);
    ASSERT_GE(stimItog.size(), 1u);
    EXPECT_EQ(stimItog[0].at("STIM_ID").toInt64(), 0);
    EXPECT_EQ(stimItog[0].at("STIM_SUM").toMoney(), M("6000") + M("1350") + M("3000") + M("7500") + M("2500"));
    const auto compItog = Rows(*d.compensateItog);
    std::vector<int64_t> codes;
    for (const auto &r : compItog) codes.push_back(r.at("STIM_COD").toInt64());
    EXPECT_EQ(codes, (std::vector<int64_t>{110, 130, 140}));
    EXPECT_EQ(compItog[2].at("STIM_SUM").toMoney(), M("666.667"));
}

TEST(TarifListBuilder, FormsSummaryAndEmptyList)
{
    TarifFixture f;
    // the summary list covers forms 1 to 4 and has no list name
    const TarifListData all = Build(f, 0);
    EXPECT_EQ(all.corporate->ValueAt(0, all.corporate->ColumnIndex("RATL_DEF")).toString(), QString());
    std::set<int64_t> kods;
    for (const auto &g : Rows(*all.groupTotals)) kods.insert(g.at("PKG_KOD").toInt64());
    EXPECT_EQ(kods, (std::set<int64_t>{10, 30, 40, 50}));
    const auto rows = Rows(*all.list);
    ASSERT_NE(FindRow(rows, "EMPS_ID", f.chief), nullptr);
    ASSERT_NE(FindRow(rows, "STF_ID", f.s5), nullptr);
    EXPECT_DOUBLE_EQ(FindRow(rows, "STF_ID", f.s5)->at("EMPS_QUANTRATE").toDouble(), 1.25);
    // a vacancy's pay is not rounded to kopecks, and the totals keep it as computed
    EXPECT_EQ(FindRow(rows, "STF_ID", f.s5)->at("E_ITOG8").toMoney(), M("18750") + M("416.6625"));

    // form 2 has nothing: no header, subtotal or group total, but the heading and the commission
    const TarifListData empty = Build(f, 2);
    EXPECT_EQ(empty.list->RecordCount(), 0);
    EXPECT_EQ(empty.groupTotals->RecordCount(), 0);
    EXPECT_EQ(empty.commission->RecordCount(), 2);
    EXPECT_EQ(empty.corporate->RecordCount(), 1);
    EXPECT_EQ(empty.total->ValueAt(0, empty.total->ColumnIndex("E_ITOG8")).toMoney(), Money());
    ASSERT_EQ(empty.stimulateItog->RecordCount(), 1);  // the seniority row, without a sum
    EXPECT_TRUE(empty.stimulateItog->ValueAt(0, empty.stimulateItog->ColumnIndex("STIM_SUM")).isNull());

    // two runs give the same rows
    EXPECT_EQ(Outline(*Build(f, 0).list), Outline(*all.list));

    // a form number outside 0..4 and an unknown organisation are refused
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    TarifListParams p{f.org, {}, f.date, 5};
    EXPECT_THROW(BuildTarifList(tr, p), std::invalid_argument);
    p.formNumber = 0;
    p.organisationKey = 9999;
    EXPECT_THROW(BuildTarifList(tr, p), std::invalid_argument);
}

TEST(TarifListBuilder, Texts)
{
    EXPECT_EQ(TarifMoneyText(M("1042.929")), QStringLiteral("1 042.93"));
    EXPECT_EQ(TarifMoneyText(M("1234567.5")), QStringLiteral("1 234 567.50"));
    EXPECT_EQ(TarifMoneyText(M("250")), QStringLiteral("250.00"));
    EXPECT_EQ(TarifMoneyText(M("-1000")), QStringLiteral("-1 000.00"));
    EXPECT_EQ(TarifShareText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(TarifShareText(1), QStringLiteral("1"));
    EXPECT_EQ(TarifShareText(0.3333), QStringLiteral("0.3333"));
}

// On the demonstration hospital: every subtotal is the sum of the rows of its branch, each
// department's header comes before its branch's first row and its subtotal after the last, and
// the organisation's total is the pay of every current assignment and vacancy.
TEST(TarifListBuilder, DemoHospitalTotalsMatchThePayRun)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    const int org = db.Organisations().at(0);
    const QDate date(2026, 1, 1);
    Transaction tr(db.Db(), Transaction::Kind::Read);
    const TarifListData d = BuildTarifList(tr, {org, {}, date, 0});

    BatchTariffSource source(LoadTariffData(tr, org));
    const OrganisationPayRun pay = ComputeOrganisationPay(tr, org, date, true, source, ReadTariffSettings(tr, org));
    Money payTotal;
    for (const PayLine &l : pay.lines) payTotal += l.pay.TotalPay;
    ASSERT_GT(pay.lines.size(), 100u);
    EXPECT_EQ(d.total->ValueAt(0, d.total->ColumnIndex("E_ITOG8")).toMoney(), payTotal);

    // the same lines: assignments by key, vacancies by position with their shares
    const auto rows = Rows(*d.list);
    size_t dataRows = 0;
    for (const auto &r : rows) dataRows += r.at("DEP_ID").toInt64() != 0;
    EXPECT_EQ(dataRows, pay.lines.size());

    // parents from the database, to check the branches independently of the builder
    std::map<int64_t, int64_t> parent;
    {
        Statement st(tr, "SELECT DEP_ID, DEP_PARENT FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG");
        st.Set("ORG", org);
        st.Open();
        while (st.Fetch()) parent[st.Get(0).toInt64()] = st.Get(1).toInt64();
    }
    auto inBranch = [&](int64_t dep, int64_t top) {
        for (int guard = 0; dep != 0 && guard < 100; ++guard, dep = parent[dep])
            if (dep == top) return true;
        return false;
    };
    int subtotals = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].at("DEP_ID_ITOG").isNull()) continue;
        ++subtotals;
        const int64_t top = rows[i].at("DEP_ID_ITOG").toInt64();
        Money sum8, sum4;
        size_t first = rows.size(), last = 0;
        for (size_t j = 0; j < rows.size(); ++j) {
            const int64_t dep = rows[j].at("DEP_ID").toInt64();
            if (dep == 0 || !inBranch(dep, top)) continue;
            sum8 += rows[j].at("E_ITOG8").toMoney();
            sum4 += rows[j].at("E_ITOG4").toMoney() + rows[j].at("E_SUM_STAGE").toMoney();
            first = std::min(first, j);
            last = std::max(last, j);
        }
        EXPECT_EQ(rows[i].at("E_ITOG8").toMoney(), sum8) << "department " << top;
        EXPECT_EQ(rows[i].at("E_ITOG4").toMoney(), sum4) << "department " << top;
        ASSERT_LT(first, rows.size());
        // between the branch's last row and its subtotal only subtotal rows of sub-departments
        EXPECT_GT(i, last);
        for (size_t j = last + 1; j < i; ++j) EXPECT_EQ(rows[j].at("DEP_ID").toInt64(), 0);
        // its header stands before the first row, with only headers in between
        size_t h = first;
        while (h > 0 && rows[h - 1].at("DEP_SHAPKA").toInt64() == 1 && rows[h - 1].at("DEP_ID").toInt64() == 0) {
            --h;
        }
        bool headerFound = false;
        for (size_t j = h; j < first; ++j)
            headerFound = headerFound || rows[j].at("EMP_FNAME") == rows[i].at("EMP_FNAME").toString().mid(25);
        EXPECT_TRUE(headerFound) << "department " << top;
    }
    EXPECT_GT(subtotals, 5);
}

// The summary list of the hand-made organisation against the pay run: dismissed, future and
// occupied posts left out alike, a vacancy's pay with its fraction of a kopeck kept.
TEST(TarifListBuilder, SummaryTotalIsThePayOfCurrentAssignmentsAndVacancies)
{
    TarifFixture f;
    const TarifListData d = Build(f, 0);
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    BatchTariffSource source(LoadTariffData(tr, f.org));
    const OrganisationPayRun pay = ComputeOrganisationPay(tr, f.org, f.date, true, source, ReadTariffSettings(tr, f.org));
    Money total;
    for (const PayLine &l : pay.lines) total += l.pay.TotalPay;
    EXPECT_EQ(d.total->ValueAt(0, d.total->ColumnIndex("E_ITOG8")).toMoney(), total);
    EXPECT_EQ(total.Raw() % 100, 25);  // 416.6625 of the worker vacancy
    int dataRows = 0;
    for (int r = 0; r < d.list->RecordCount(); ++r) dataRows += d.list->ValueAt(r, d.list->ColumnIndex("DEP_ID")).toInt64() != 0;
    EXPECT_EQ(size_t(dataRows), pay.lines.size());
}

// A post entered on the organisation row itself is not lost: the organisation then heads the
// list like a department, with its own subtotal at the end.
TEST(TarifListBuilder, PostOnTheOrganisationRowIsKept)
{
    TarifFixture f;
    int64_t deputy = 0;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        const int64_t head = QueryValue(tr, "SELECT PROF_ID FROM PROFESSION WHERE PROF_COD = 100").toInt64();
        const int64_t emp = NextGeneratorValue(tr, "GEN_EMPLIST");
        ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_SEX) VALUES (:ID, :ORG, 99, 'Заместитель', 0)",
                {{"ID", emp}, {"ORG", f.org}});
        ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE) "
                    "VALUES (:ID, :EMP, :DEP, :PROF, 40000, 1)",
                {{"ID", deputy = NextGeneratorValue(tr, "GEN_EMPSTAFF")}, {"EMP", emp}, {"DEP", f.org}, {"PROF", head}});
        tr.Commit();
    }
    const TarifListData d = Build(f, 1);
    const std::vector<std::string> expected = {
        "header: Тестовая больница",
        "emp: Заместитель #" + K(deputy),
        "header: 01 Терапевтическое отделение",
        "emp: Главный #" + K(f.chief),
        "dep-total: Итого по подразделению   01 Терапевтическое отделение",
        "group-total: Руководители",
        "dep-total: Итого по подразделению   Тестовая больница",
        "group-total: Руководители",
    };
    EXPECT_EQ(Outline(*d.list), expected);
    EXPECT_EQ(d.total->ValueAt(0, d.total->ColumnIndex("E_ITOG8")).toMoney(), M("90000"));
}
