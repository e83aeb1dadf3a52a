// The seniority list, the next seniority group list and the employees by post as their builders
// make them, on the hand-made organisation of SeniorityFixture.
#include "db/Database.h"
#include "reports/seniority/SeniorityBuilders.h"
#include "seniority/SeniorityFixture.h"
#include <gtest/gtest.h>

namespace {
// Every row of a staging table as "field=value|..." over the given fields.
QStringList Rows(const MemTable &t, const QStringList &fields)
{
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields) {
            const Value v = t.ValueAt(r, t.RequireColumn(f));
            cells << v.toString();  // dates as dd.MM.yyyy
        }
        out << cells.join('|');
    }
    return out;
}

SeniorityListData Seniority(SeniorityFixture &f, const QString &sort = {})
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    return BuildSeniorityList(tr, {f.org, {}, f.date, sort});
}

NextGroupData NextGroup(SeniorityFixture &f, QDate begin, QDate end)
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    return BuildNextGroupList(tr, {f.org, {}, begin, end});
}

EmpListData ByPost(SeniorityFixture &f, int64_t dep, const QString &sort = {})
{
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    return BuildEmpByPostList(tr, {f.org, {}, f.date, dep, {}, sort});
}
} // namespace

// Two current posts listed under each list; no start date, a zero seniority and an unpaid special
// seniority give empty texts; a post admitted after the date is absent; lists by number, then tab.
TEST(SeniorityList, RowsTextsAndOrder)
{
    SeniorityFixture f;
    const SeniorityListData d = Seniority(f);
    EXPECT_EQ(Rows(*d.corporate, {"DATE_BEGIN", "DEP_DEF"}), QStringList{"15.01.2026|Стажевая больница"});
    const QStringList expected = {
        "1|1|Антонова|Терапевтическое отделение|Главный врач|10г 10м 14д |",
        "1|8|Зайцев|Терапевтическое отделение|Главный врач|2г 7м 14д |",
        "3|1|Антонова|Палата интенсивной терапии|Врач-терапевт|10г 10м 14д |6г 0м 14д ",
        "3|2|Борисов|Хирургическое отделение|Медицинская сестра||",
        "3|3|Васильева|Терапевтическое отделение|Медицинская сестра||",
        "3|5|Дмитриева|Палата интенсивной терапии|Медицинская сестра||",
        "3|6|Егоров|Хирургическое отделение|Врач-терапевт|2г 7м 14д |4г 10м 14д ",
        "3|7|Жукова|Хирургическое отделение|Медицинская сестра|3г 7м 14д |",
        "3|8|Зайцев|Терапевтическое отделение|Медицинская сестра|2г 7м 14д |",
        "3|9|Ильина|Терапевтическое отделение|Медицинская сестра|2г 7м 14д |",
        "3|10|Козлов|Хирургическое отделение|Медицинская сестра|2г 7м 14д |",
        "3|11|Лебедева|Хирургическое отделение|Медицинская сестра|2г 7м 14д |",
    };
    EXPECT_EQ(Rows(*d.stage, {"RATL_ID", "EMP_TAB", "EMP_FNAME", "DEP_DEF", "PROF_DEF", "STAGE_TEXT", "SPECSTAGE_TEXT"}),
              expected);
}

// The second key is the card index's sort column when the list carries it, else the tab number;
// the statements do not depend on the number of employees.
TEST(SeniorityList, SecondKeyFollowsTheCardIndexSort)
{
    EXPECT_EQ(SeniorityListSortColumn("EMP_FNAME"), "EMP_FNAME");
    EXPECT_EQ(SeniorityListSortColumn("prof_def"), "PROF_DEF");
    for (const char *other : {"QUAC_DEF", "EMPS_DQUAC", "QUAL_DEF", "EMPS_DADM", "EMPS_RATE", "EMPS_QUANTRATE", ""})
        EXPECT_EQ(SeniorityListSortColumn(other), "EMP_TAB") << other;

    SeniorityFixture f;
    const SeniorityListData byName = Seniority(f, "EMP_FNAME");
    const QStringList names = Rows(*byName.stage, {"RATL_ID", "EMP_FNAME"});
    EXPECT_EQ(names.mid(0, 3), (QStringList{"1|Антонова", "1|Зайцев", "3|Антонова"}));
    EXPECT_EQ(names.last(), "3|Лебедева");
    const SeniorityListData byRate = Seniority(f, "EMPS_RATE");
    EXPECT_EQ(Rows(*byRate.stage, {"EMP_TAB"}), Rows(*Seniority(f).stage, {"EMP_TAB"}));

    const int64_t before = Seniority(f).statementCount;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        for (int i = 0; i < 20; ++i)
            ExecSql(tr, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_DSTAGE) "
                        "VALUES (GEN_ID(GEN_EMPLIST, 1), :ORG, :T, 'Новый', :D)",
                    {{"ORG", f.org}, {"T", 100 + i}, {"D", QDate(2020, 1, 1)}});
        ExecSql(tr, "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_RATE, EMPS_QUANTRATE, EMPS_STAGE) "
                    "SELECT GEN_ID(GEN_EMPSTAFF, 1), E.EMP_ID, :DEP, (SELECT MIN(PROF_ID) FROM PROFESSION "
                    "WHERE DEP_ID_INTERNAL = :ORG), 1000, 1, 1 FROM EMPLIST E WHERE E.EMP_TAB >= 100",
                {{"ORG", f.org}, {"DEP", f.d2}});
        tr.Commit();
    }
    const SeniorityListData more = Seniority(f);
    EXPECT_EQ(more.stage->RecordCount(), 32);
    EXPECT_EQ(more.statementCount, before);
}

// Crossing 3 years inside the period (10 % -> 15 %, "3 - 4") lists the employee, 3 years before
// it does not; both kinds rising give two rows, the ordinary one first; a post paying seniority
// dismissed before the period ends, a post not paying it and a break of that kind inside the
// period keep an employee out, a break of the other kind does not.
TEST(NextGroup, WhoMovesIntoAHigherGroup)
{
    SeniorityFixture f;
    const NextGroupData d = NextGroup(f, f.periodBegin, f.periodEnd);
    EXPECT_EQ(Rows(*d.corporate, {"DATE_BEGIN", "DATE_END", "DEP_DEF"}),
              QStringList{"01.01.2026|31.12.2026|Стажевая больница"});
    EXPECT_EQ(Rows(*d.nextStage, {"EMP_TAB", "FIO", "DATA_GTAGE_BEGIN", "STAGE_BEGIN", "STAGE_END", "TYPE_STAGE", "PERCENT"}),
              (QStringList{"6|Егоров Егор Егорович|01.06.2023|3|4|Обычный|15.0000",
                           "6|Егоров Егор Егорович|01.03.2021|5|99|Специальный|25.0000",
                           "11|Лебедева Лидия Львовна|01.06.2023|3|4|Обычный|15.0000"}));

    // The move on 01.06.2026 falls outside a period ending the day before; a period that starts
    // on that day finds the group already reached.
    EXPECT_EQ(Rows(*NextGroup(f, QDate(2026, 1, 1), QDate(2026, 5, 31)).nextStage, {"EMP_TAB"}), QStringList{"6"});
    EXPECT_EQ(Rows(*NextGroup(f, QDate(2026, 6, 1), QDate(2026, 12, 31)).nextStage, {"EMP_TAB"}), QStringList{});
    EXPECT_EQ(NextGroup(f, f.periodEnd, f.periodBegin).nextStage->RecordCount(), 0);  // dates swapped

    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    EXPECT_THROW(BuildNextGroupList(tr, {f.org, {}, QDate(), f.periodEnd}), std::invalid_argument);
    EXPECT_EQ(NextGroupErrorText("ошибка"), "Возникла ошибка при формировании списка перехода в следующую стажевую группу ошибка");
}

// The organisation's node lists every current post with only the organisation in the heading; a
// department lists its branch and names itself; a post admitted after the date is absent; rows
// follow the card index's sort, main jobs first.
TEST(EmpByPost, TopNodeDepartmentBranchAndOrder)
{
    SeniorityFixture f;
    const EmpListData all = ByPost(f, 0);
    EXPECT_EQ(Rows(*all.corporate, {"DEP_DEF"}), QStringList{"Стажевая больница"});
    EXPECT_EQ(Rows(*all.list, {"EMP_TAB", "EMPS_BASIC"}),
              (QStringList{"1|0", "1|1", "2|0", "3|0", "5|1", "6|0", "7|0", "8|0", "8|1", "9|0", "10|0", "11|0"}));
    EXPECT_EQ(Rows(*ByPost(f, f.root).list, {"EMP_TAB"}).size(), 12);  // the organisation's own node

    const EmpListData d1 = ByPost(f, f.d1, "EMP_FNAME");
    EXPECT_EQ(Rows(*d1.corporate, {"DEP_DEF"}), QStringList{"Стажевая больница (01 Терапевтическое отделение)"});
    EXPECT_EQ(Rows(*d1.list, {"EMP_FNAME", "DEP_DEF", "PROF_DEF", "EMPS_DADM"}),
              (QStringList{"Антонова|Терапевтическое отделение|Главный врач|01.01.2010",
                           "Антонова|Палата интенсивной терапии|Врач-терапевт|01.01.2010",
                           "Васильева|Терапевтическое отделение|Медицинская сестра|01.01.2010",
                           "Дмитриева|Палата интенсивной терапии|Медицинская сестра|",
                           "Зайцев|Терапевтическое отделение|Медицинская сестра|01.01.2010",
                           "Зайцев|Терапевтическое отделение|Главный врач|01.01.2010",
                           "Ильина|Терапевтическое отделение|Медицинская сестра|01.01.2010"}));

    EXPECT_EQ(EmpByPostOrder("QUAC_DEF"), "C.QUAC_DEF, S.EMPS_BASIC, S.EMPS_ID");
    EXPECT_EQ(EmpByPostOrder("EMP_TAB; DROP TABLE EMPLIST"), "E.EMP_TAB, S.EMPS_BASIC, S.EMPS_ID");
    Transaction tr(f.db.Db(), Transaction::Kind::Read);
    EXPECT_THROW(BuildEmpByPostList(tr, {f.org, {}, f.date, 999999, {}, {}}), std::invalid_argument);
}
