// The grid kit's model without widgets: cell texts by kind, look-ups, footers, incremental
// search, the filter row's conditions, tree order and folding, and a data set edited through
// the model. QAbstractItemModelTester watches every change the model reports.
#include "db/ScriptRunner.h"
#include "fixtures/TempDb.h"
#include "ui/DisplayRules.h"
#include "ui/GridModel.h"
#include "ui/UiTestSupport.h"
#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

MemTable People()
{
    MemTable t({{"ID", ColumnType::Integer},
                {"NAME", ColumnType::Text, 40},
                {"SALARY", ColumnType::Money2},
                {"SHARE", ColumnType::Double},
                {"HIRED", ColumnType::Date},
                {"KIND", ColumnType::Integer},
                {"SECOND", ColumnType::Integer},
                {"DEP", ColumnType::Integer}});
    t.Open();
    t.AppendValues({1, "Иванов", Money::FromScaled(1234567, 2), 1.0, QDate(2020, 3, 1), 1, 0, 10});
    t.AppendValues({2, "петров", Money::FromScaled(50000, 2), 0.5, QDate(2021, 7, 15), 2, 1, 20});
    t.AppendValues({3, "Петрова", Money::FromScaled(-1050, 2), 0.25, Value(), Value(), Value(), 99});
    t.AppendValues({4, "Сидоров", Value(), 1.25, QDate(2019, 1, 9), 1, 1, 10});
    return t;
}

MemTable Departments()
{
    MemTable t({{"DEP_ID", ColumnType::Integer}, {"DEP_DEF", ColumnType::Text, 50}});
    t.Open();
    t.AppendValues({10, "Терапия"});
    t.AppendValues({20, "Хирургия"});
    return t;
}

std::vector<GridColumn> PeopleColumns(const MemTable &deps)
{
    return {
        GridColumn::Of("ID", "Код"),
        GridColumn::Of("NAME", "Сотрудник|Фамилия"),
        GridColumn::Of("SALARY", "Оклад").Footer(FooterKind::Sum),
        GridColumn::Of("SHARE", "Доля ставки").Footer(FooterKind::Sum),
        GridColumn::Of("HIRED", "Дата приема"),
        GridColumn::Of("KIND", "Вид").Pick({{Value(1), "Компенсационная"}, {Value(2), "Стимулирующая"}}),
        GridColumn::Of("SECOND", "Совместитель").Kind(GridColumnKind::Check).Footer(FooterKind::Count),
        GridColumn::Of("DEP", "Подразделение").Lookup(deps, "DEP_ID", "DEP_DEF"),
    };
}

GridFilterEntry T(const QString &text)
{
    GridFilterEntry e;
    e.text = text;
    return e;
}

GridFilterEntry K(const Value &key)
{
    GridFilterEntry e;
    e.key = key;
    return e;
}

QStringList Column(const GridModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.TextAt(r, c);
    return out;
}

}  // namespace

TEST(GridKitModel, CellTextsFollowTheColumnKind)
{
    TestApp();
    MemTable deps = Departments();
    MemTable people = People();
    GridModel m(people);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns(PeopleColumns(deps));

    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.columnCount(), 8);
    EXPECT_EQ(m.TextAt(0, 0), "1");
    EXPECT_EQ(m.TextAt(0, 2), QString("12") + QChar(0x00A0) + "345.67");  // thousands apart, point for decimals
    EXPECT_EQ(m.TextAt(2, 2), "-10.50");
    EXPECT_EQ(m.TextAt(3, 2), "");                                        // NULL shows nothing
    EXPECT_EQ(m.data(m.index(0, 2), Qt::EditRole).toString(), "12345.67");  // no groups while editing
    EXPECT_EQ(m.TextAt(1, 3), "0.5");
    EXPECT_EQ(m.TextAt(0, 4), "01.03.2020");
    EXPECT_EQ(m.TextAt(1, 5), "Стимулирующая");
    EXPECT_EQ(m.TextAt(2, 5), "");
    EXPECT_EQ(m.data(m.index(1, 6), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(2, 6), Qt::CheckStateRole).toInt(), Qt::Unchecked);  // NULL flag reads as no
    EXPECT_FALSE(m.data(m.index(1, 6), Qt::DisplayRole).isValid());               // drawn as a box only
    EXPECT_EQ(m.TextAt(0, 7), "Терапия");
    EXPECT_EQ(m.TextAt(2, 7), "");  // a key the look-up does not know
    EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(m.data(m.index(0, 4), Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(m.Column(1).UpperTitle(), "Сотрудник");
    EXPECT_EQ(m.Column(1).LowerTitle(), "Фамилия");
    EXPECT_EQ(m.Column(0).UpperTitle(), "");

    // the look-up follows its source
    deps.First();
    deps.SetField("DEP_DEF", "Терапевтическое отделение");
    EXPECT_EQ(m.TextAt(0, 7), "Терапевтическое отделение");
}

TEST(GridKitModel, OneLookForMoneyAndOneForPercentages)
{
    TestApp();
    const QChar nb(0x00A0);
    struct Case { int64_t cents; QString text; };
    for (const Case &c : {Case{5980000, QString("59") + nb + "800.00"}, Case{123456789, QString("1") + nb + "234" + nb + "567.89"},
                          Case{99999, "999.99"}, Case{-100000, QString("-1") + nb + "000.00"}, Case{0, "0.00"}})
        EXPECT_EQ(MoneyDisplay(Money::FromScaled(c.cents, 2)), c.text) << c.cents;
    EXPECT_EQ(PercentDisplay(20.0), "20.00");
    EXPECT_EQ(PercentDisplay(12.5), "12.50");
    EXPECT_EQ(PercentDisplay(Money::FromScaled(3000, 2)), "30.00");

    // a percentage column reads the same whether it is kept as a whole number or a fraction,
    // and a money sum in the footer as in its cells
    MemTable t({{"STIM_PERCENT", ColumnType::Integer}, {"STG_PERCENT", ColumnType::Double}, {"SUM", ColumnType::Money2},
                {"TOTAL", ColumnType::Double}});
    t.Open();
    t.AppendValues({20, 30.0, Money::FromScaled(2392000, 2), 22425.0});
    t.AppendValues({5, 12.5, Money::FromScaled(3588000, 2), 27425.0});
    GridModel m(t);
    m.SetColumns({GridColumn::Of("STIM_PERCENT", "Процент"), GridColumn::Of("STG_PERCENT", "Процент").Kind(GridColumnKind::Number),
                  GridColumn::Of("SUM", "Сумма").Footer(FooterKind::Sum),
                  GridColumn::Of("TOTAL", "Итого").Kind(GridColumnKind::Money).Footer(FooterKind::Sum)});
    EXPECT_EQ(Column(m, 0), QStringList({"20.00", "5.00"}));
    EXPECT_EQ(Column(m, 1), QStringList({"30.00", "12.50"}));
    EXPECT_EQ(Column(m, 2), QStringList({QString("23") + nb + "920.00", QString("35") + nb + "880.00"}));
    EXPECT_EQ(m.FooterText(2), QString("59") + nb + "800.00");
    // a money column calculated as a floating number: grouped in its cells and its sum alike
    EXPECT_EQ(Column(m, 3), QStringList({QString("22") + nb + "425.00", QString("27") + nb + "425.00"}));
    EXPECT_EQ(m.FooterText(3), QString("49") + nb + "850.00");
}

TEST(GridKitModel, SharesOfARateReadAlikeInEveryColumnAndField)
{
    TestApp();
    // two decimals; a third or fourth only when the share has it, so an edit keeps it
    struct Case { double share; QString text; };
    for (const Case &c : {Case{1, "1.00"}, Case{0.5, "0.50"}, Case{0.125, "0.125"}, Case{-0.25, "-0.25"}, Case{0, "0.00"},
                          Case{2.75, "2.75"}, Case{1e-9, "0.00"}, Case{0.33333333, "0.3333"}})
        EXPECT_EQ(ShareDisplay(c.share), c.text) << c.share;

    // staff units kept as a double, held and vacant shares calculated, an assignment's share:
    // one look in cells, footers and the text an edit starts from
    MemTable t({{"STF_VACANCY", ColumnType::Double}, {"STF_HELD", ColumnType::Double}, {"EMPS_QUANTRATE", ColumnType::Double},
                {"OTHER", ColumnType::Double}});
    t.Open();
    t.AppendValues({1.0, 0.5, 0.25, 1.0});
    t.AppendValues({2.0, 0.125, 1.0, 2.5});
    GridModel m(t);
    m.SetColumns({GridColumn::Of("STF_VACANCY", "Кол-во ставок").Kind(GridColumnKind::Number).Footer(FooterKind::Sum),
                  GridColumn::Of("STF_HELD", "Занято").Kind(GridColumnKind::Number).Footer(FooterKind::Sum),
                  GridColumn::Of("EMPS_QUANTRATE", "Доля ставки"), GridColumn::Of("OTHER", "Прочее")});
    EXPECT_EQ(Column(m, 0), QStringList({"1.00", "2.00"}));
    EXPECT_EQ(Column(m, 1), QStringList({"0.50", "0.125"}));
    EXPECT_EQ(Column(m, 2), QStringList({"0.25", "1.00"}));
    EXPECT_EQ(Column(m, 3), QStringList({"1", "2.5"}));  // not a share: as it is
    EXPECT_EQ(m.FooterText(0), "3.00");
    EXPECT_EQ(m.FooterText(1), "0.625");
    EXPECT_EQ(m.data(m.index(1, 1), Qt::EditRole).toString(), "0.125");
}

TEST(GridKitModel, FooterSumsTheRowsShownAndFollowsChanges)
{
    TestApp();
    MemTable deps = Departments();
    MemTable people = People();
    GridModel m(people);
    m.SetColumns(PeopleColumns(deps));
    EXPECT_EQ(m.FooterValue(2).toMoney().ToString(), "12835.17");  // 12345.67 + 500 - 10.50, NULL as nothing
    EXPECT_EQ(m.FooterText(2), QString("12") + QChar(0x00A0) + "835.17");
    EXPECT_DOUBLE_EQ(m.FooterValue(3).toDouble(), 3.0);
    EXPECT_EQ(m.FooterText(6), "4");  // a count

    int notices = 0;
    QObject::connect(&m, &GridModel::footerChanged, [&] { ++notices; });
    people.SetRecNo(4);
    people.SetField("SALARY", "1000");
    EXPECT_GT(notices, 0);
    EXPECT_EQ(m.FooterValue(2).toMoney().ToString(), "13835.17");
    m.ApplyFilter({{}, {}, {}, {}, {}, K(Value(1))});  // compensating kinds only
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.FooterValue(2).toMoney().ToString(), "13345.67");
    EXPECT_EQ(m.FooterText(6), "2");
}

TEST(GridKitModel, IncrementalSearchIgnoresCaseAndWrapsRound)
{
    TestApp();
    MemTable deps = Departments();
    MemTable people = People();
    GridModel m(people);
    m.SetColumns(PeopleColumns(deps));
    EXPECT_EQ(m.FindPrefix(1, "пет", 0), 1);
    EXPECT_EQ(m.FindPrefix(1, "ПЕТРОВА", 0), 2);
    EXPECT_EQ(m.FindPrefix(1, "пет", 2), 2);  // from the row given on
    EXPECT_EQ(m.FindPrefix(1, "Ив", 3), 0);   // round past the end
    EXPECT_EQ(m.FindPrefix(1, "Я", 0), -1);
    EXPECT_EQ(m.FindPrefix(7, "хир", 0), 1);  // a look-up column by its text
    EXPECT_EQ(m.FindPrefix(4, "09.01", 0), 3);
}

TEST(GridKitModel, FilterRowConditions)
{
    TestApp();
    MemTable deps = Departments();
    MemTable people = People();
    GridModel m(people);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns(PeopleColumns(deps));

    struct Case {
        int column;
        GridFilterEntry entry;
        std::vector<QString> names;
    };
    const Case cases[] = {
        {1, T("пет"), {"петров", "Петрова"}},       // part of the text, any case
        {1, T("=ПЕТРОВ"), {"петров"}},              // the whole text
        {2, T(">= 500"), {"Иванов", "петров"}},     // money with a condition; NULL never matches
        {2, T("500,00"), {"петров"}},               // a comma is a decimal point
        {2, T("<>500"), {"Иванов", "Петрова"}},
        {3, T("<1"), {"петров", "Петрова"}},
        {4, T(">01.01.2020"), {"Иванов", "петров"}},
        {4, T("<=9.1.19"), {"Сидоров"}},            // short forms of a date
        {7, K(Value(20)), {"петров"}},          // a look-up by its key
        {7, T("тер"), {"Иванов", "Сидоров"}},       // or by the text shown
        {6, K(Value(1)), {"петров", "Сидоров"}},  // a check box
        {6, K(Value(0)), {"Иванов", "Петрова"}},  // NULL counts as no
    };
    for (const Case &c : cases) {
        std::vector<GridFilterEntry> entries(m.columnCount());
        entries[c.column] = c.entry;
        std::vector<int> unreadable;
        m.ApplyFilter(entries, &unreadable);
        EXPECT_TRUE(unreadable.empty());
        std::vector<QString> got;
        for (int r = 0; r < m.rowCount(); ++r) got.push_back(m.TextAt(r, 1));
        EXPECT_EQ(got, c.names) << "column " << c.column << " \"" << c.entry.text.toStdString() << '"';
    }

    // several boxes together, and one that cannot be read sets no condition
    std::vector<GridFilterEntry> entries(m.columnCount());
    entries[1].text = "ов";
    entries[5].key = Value(1);
    entries[2].text = ">abc";
    std::vector<int> unreadable;
    m.ApplyFilter(entries, &unreadable);
    EXPECT_EQ(unreadable, std::vector<int>{2});
    EXPECT_EQ(Column(m, 1), QStringList({"Иванов", "Сидоров"}));

    // a window's own condition stays under the boxes
    m.SetBaseFilter([](const RowView &r) { return r[0].toInt() != 4; });
    m.ApplyFilter(entries);
    EXPECT_EQ(Column(m, 1), QStringList({"Иванов"}));
    m.ApplyFilter(std::vector<GridFilterEntry>(m.columnCount()));
    EXPECT_EQ(m.rowCount(), 3);
    m.SetBaseFilter(nullptr);
    m.ApplyFilter(std::vector<GridFilterEntry>(m.columnCount()));
    EXPECT_EQ(m.rowCount(), 4);
}

TEST(GridKitModel, TreeOrderFoldingAndBrokenParents)
{
    TestApp();
    MemTable t({{"ID", ColumnType::Integer}, {"PARENT", ColumnType::Integer}, {"NAME", ColumnType::Text, 30}});
    t.Open();
    // table order is the order of siblings
    t.AppendValues({11, 1, "Терапия"});
    t.AppendValues({12, 1, "Хирургия"});
    t.AppendValues({111, 11, "Палата 1"});
    t.AppendValues({121, 12, "Операционная"});
    t.AppendValues({112, 11, "Палата 2"});
    t.AppendValues({1211, 121, "Стерилизация"});
    t.AppendValues({50, 51, "Петля А"});  // a loop in the references: still shown
    t.AppendValues({51, 50, "Петля Б"});
    GridModel m(t);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns({GridColumn::Of("NAME", "Наименование")});
    m.SetTree("ID", "PARENT", 0);

    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << QString(m.Depth(r) * 2, ' ') + m.TextAt(r, 0);
        return out;
    };
    EXPECT_EQ(shown(), QStringList({"Терапия", "  Палата 1", "  Палата 2", "Хирургия", "  Операционная", "    Стерилизация",
                                    "Петля А", "  Петля Б"}));
    EXPECT_TRUE(m.HasChildren(0));
    EXPECT_FALSE(m.HasChildren(1));
    EXPECT_TRUE(m.KeyHasChildren(Value(121)));
    EXPECT_FALSE(m.KeyHasChildren(Value(112)));

    m.SetExpanded(3, false);  // Хирургия folded
    EXPECT_EQ(shown(), QStringList({"Терапия", "  Палата 1", "  Палата 2", "Хирургия", "Петля А", "  Петля Б"}));
    EXPECT_TRUE(m.KeyHasChildren(Value(121)));  // folded rows still count
    m.ExpandAll();
    EXPECT_EQ(m.rowCount(), 8);

    // the current row folded away: its branch's root takes its place
    t.Locate({{"ID", 1211}});
    EXPECT_EQ(m.TextAt(m.CurrentRow(), 0), "Стерилизация");
    m.CollapseAll();
    EXPECT_EQ(shown(), QStringList({"Терапия", "Хирургия", "Петля А"}));
    EXPECT_EQ(m.TextAt(m.CurrentRow(), 0), "Хирургия");

    // a row moved under another parent moves in the tree; a new row without a parent is a root
    m.ExpandAll();
    t.Locate({{"ID", 112}});
    t.SetField("PARENT", 12);
    EXPECT_EQ(shown().mid(0, 6),
              QStringList({"Терапия", "  Палата 1", "Хирургия", "  Операционная", "    Стерилизация", "  Палата 2"}));
    t.Append({{"NAME", "Новое"}});
    EXPECT_EQ(shown(), QStringList({"Терапия", "  Палата 1", "Хирургия", "  Операционная", "    Стерилизация", "  Палата 2",
                                    "Новое", "Петля А", "  Петля Б"}));
    EXPECT_EQ(m.TextAt(m.CurrentRow(), 0), "Новое");
}

// --- over a data set ------------------------------------------------------------------------------------

class GridKitDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Transaction w(db.Db(), Transaction::Kind::Write);
        ScriptRunner(w).Run(R"(
            SET AUTODDL ON;
            CREATE TABLE ITEM (ITEM_ID INTEGER NOT NULL PRIMARY KEY, ITEM_NAME VARCHAR(20), ITEM_SUM NUMERIC(18,2),
                               ITEM_DATE DATE, ITEM_FLAG SMALLINT);
            CREATE GENERATOR GEN_ITEM;
            SET GENERATOR GEN_ITEM TO 10;
            INSERT INTO ITEM VALUES (1, 'Первый', 10.50, '2024-01-31', 0);
            INSERT INTO ITEM VALUES (2, 'Второй', 20.00, NULL, 1);
            COMMIT;)");
        read = std::make_unique<Transaction>(db.Db(), Transaction::Kind::Read);
        write = std::make_unique<Transaction>(db.Db(), Transaction::Kind::Write);
        ds = std::make_unique<DataSet>(*read, *write);
        ds->SetSelectSql("SELECT ITEM_ID, ITEM_NAME, ITEM_SUM, ITEM_DATE, ITEM_FLAG FROM ITEM ORDER BY ITEM_ID");
        ds->SetInsertSql("INSERT INTO ITEM VALUES (:ITEM_ID, :ITEM_NAME, :ITEM_SUM, :ITEM_DATE, :ITEM_FLAG)");
        ds->SetUpdateSql("UPDATE ITEM SET ITEM_NAME = :ITEM_NAME, ITEM_SUM = :ITEM_SUM, ITEM_DATE = :ITEM_DATE, "
                         "ITEM_FLAG = :ITEM_FLAG WHERE ITEM_ID = :OLD_ITEM_ID");
        ds->SetDeleteSql("DELETE FROM ITEM WHERE ITEM_ID = :OLD_ITEM_ID");
        ds->SetKey("ITEM_ID", "GEN_ITEM");
        ds->AddCheck([](const DataSet &d) -> std::optional<CheckFailure> {
            if (d.Field("ITEM_NAME").isNull()) return CheckFailure{"Введите наименование", "ITEM_NAME"};
            return std::nullopt;
        });
    }
    Value Outside(const QString &sql)
    {
        Transaction r(db.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql);
    }
    std::vector<GridColumn> Columns()
    {
        return {GridColumn::Of("ITEM_NAME", "Наименование"), GridColumn::Of("ITEM_SUM", "Сумма|Рубли"),
                GridColumn::Of("ITEM_DATE", "Дата"), GridColumn::Of("ITEM_FLAG", "Признак").Kind(GridColumnKind::Check)};
    }

    EmptyTempDb db;
    std::unique_ptr<Transaction> read, write;
    std::unique_ptr<DataSet> ds;
};

TEST_F(GridKitDataSetTest, EditsGoThroughTheDataSetAndItsChecks)
{
    GridModel m(*ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns(Columns());
    ds->Open();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.CurrentRow(), 0);
    std::vector<QString> errors;
    m.SetErrorHandler([&](const std::exception &e) { errors.push_back(QString::fromStdString(e.what())); });

    // typed texts are read for the kind: comma as a point, short dates, an empty text as NULL
    EXPECT_TRUE(m.setData(m.index(1, 1), "1 234,5", Qt::EditRole));
    EXPECT_EQ(m.CurrentRow(), 1);  // editing a cell makes its row current
    EXPECT_EQ(ds->GetState(), DataSet::State::Edit);
    EXPECT_TRUE(m.Touched());
    EXPECT_TRUE(m.setData(m.index(1, 2), "5.3.24", Qt::EditRole));
    EXPECT_FALSE(ds->Post().has_value());
    EXPECT_EQ(Outside("SELECT ITEM_SUM FROM ITEM WHERE ITEM_ID = 2").toMoney().ToString(), "1234.50");
    EXPECT_EQ(Outside("SELECT ITEM_DATE FROM ITEM WHERE ITEM_ID = 2").toDate(), QDate(2024, 3, 5));
    EXPECT_FALSE(m.Touched());

    // a check box writes 1 and 0 into a flag column
    EXPECT_TRUE(m.setData(m.index(0, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(ds->Post().has_value());
    EXPECT_EQ(Outside("SELECT ITEM_FLAG FROM ITEM WHERE ITEM_ID = 1").toInt(), 1);

    // what cannot be read is refused with the column's title, and nothing changes
    EXPECT_FALSE(m.setData(m.index(0, 1), "12,3,4", Qt::EditRole));
    EXPECT_FALSE(m.setData(m.index(0, 2), "31.02.2024", Qt::EditRole));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Столбец «Сумма / Рубли»: \"12,3,4\" не является суммой");
    EXPECT_EQ(errors[1], "Столбец «Дата»: даты 31.02.2024 не существует");
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    // a text too long for the field, by the title too
    EXPECT_FALSE(m.setData(m.index(0, 0), QString(21, 'x'), Qt::EditRole));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[2].startsWith("Столбец «Наименование»: текст длиннее 20 символов")) << errors[2].toStdString();

    // moving off a row posts it; a refused check stops the move and keeps the row in edit
    ds->Insert();
    EXPECT_FALSE(m.Touched());  // the new row's own set-up is no typing
    const int inserted = m.CurrentRow();
    EXPECT_EQ(m.headerData(inserted, Qt::Vertical, Qt::DisplayRole).toString(), "*");
    EXPECT_TRUE(m.setData(m.index(inserted, 1), "5", Qt::EditRole));
    EXPECT_THROW(m.MakeCurrent(inserted == 0 ? 1 : 0), CheckError);
    EXPECT_EQ(m.CurrentRow(), inserted);
    EXPECT_EQ(ds->GetState(), DataSet::State::Insert);
    EXPECT_TRUE(m.setData(m.index(inserted, 0), "Третий", Qt::EditRole));
    m.MakeCurrent(inserted == 0 ? 1 : 0);
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ITEM").toInt(), 3);
    EXPECT_EQ(m.headerData(m.CurrentRow(), Qt::Vertical, Qt::DisplayRole).toString(), "►");
}

TEST_F(GridKitDataSetTest, RowsFollowOpeningSortingAndDeleting)
{
    GridModel m(*ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns(Columns());
    EXPECT_EQ(m.rowCount(), 0);  // not open yet
    ds->Open();
    EXPECT_EQ(Column(m, 0), QStringList({"Первый", "Второй"}));
    int current = -2;
    QObject::connect(&m, &GridModel::currentRowChanged, [&](int r) { current = r; });
    m.SortBy("ITEM_NAME");
    EXPECT_EQ(Column(m, 0), QStringList({"Второй", "Первый"}));
    EXPECT_EQ(current, 1);  // the current row stays current where it went
    ds->Delete();
    EXPECT_EQ(Column(m, 0), QStringList({"Второй"}));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM ITEM").toInt(), 1);
    ds->Close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.CurrentRow(), -1);
}
