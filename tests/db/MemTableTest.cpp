/*
 * Exercises an in-memory table through its public calls: converting values to column types,
 * editing rows and moving the cursor, sorting, filtering, locating, bookmarks, deriving columns
 * from statement descriptions, and change listeners. Each test builds a fresh table with
 * StaffTable and reads back the visible rows through Walk, which moves the table's own cursor. A
 * refusal is checked by the SQLSTATE of the DbError it throws, as captured by SqlState.
 */
#include "db/Database.h"
#include "db/MemTable.h"
#include <ibase.h>
#include <gtest/gtest.h>

namespace {
// The table has five columns: a key, an integer, text limited to 20 characters, money with two
// decimals and a date.
MemTable StaffTable()
{
    MemTable t({{"ID", ColumnType::Key},
                {"DEP_ID", ColumnType::Integer},
                {"FIO", ColumnType::Text, 20},
                {"RATE", ColumnType::Money2},
                {"D", ColumnType::Date}});
    // Without Open the table refuses rows, as the Append after Close in
    // AppendInsertEditDeleteAndWalk shows.
    t.Open();
    return t;
}

// The FIO column walked from first to last visible row.
QStringList Walk(MemTable &t, const QString &column = "FIO")
{
    QStringList out;
    int c = t.ColumnIndex(column);
    // The loop leaves the cursor past the last visible row, so a caller that needs a current row
    // must move to one again.
    for (t.First(); !t.Eof(); t.Next()) out << t.Field(c).toString();
    return out;
}

// Returns an empty string when f throws nothing, "error" for a DbError without a SQLSTATE, and the
// state otherwise; any other exception passes through.
QString SqlState(const std::function<void()> &f)
{
    try { f(); } catch (const DbError &e) { return e.sqlState().isEmpty() ? QStringLiteral("error") : e.sqlState(); }
    return {};
}
}

TEST(MemTable, ValuesAreConvertedToTheColumnType)
{
    const MemColumn money2{"M2", ColumnType::Money2}, money4{"M4", ColumnType::Money4}, integer{"I", ColumnType::Integer},
        big{"B", ColumnType::BigInt}, dbl{"F", ColumnType::Double}, date{"D", ColumnType::Date},
        flag{"L", ColumnType::Bool}, text{"T", ColumnType::Text, 3}, stamp{"S", ColumnType::Timestamp};
    // Each input must convert to exactly the expected value. The raw money value carries four
    // decimals: 7 gives 70000, and 1.005 rounded at two decimals is 1.01, held as 10100. Integers
    // round half away from zero as well, so 2.5 gives 3 and -2.50 gives -3.
    struct { MemColumn col; Value in; Value out; } cases[] = {
        {money2, 1.005, Money::FromRaw(10100)},                   // half away from zero
        {money2, -1.005, Money::FromRaw(-10100)},
        {money2, "2.345", Money::FromRaw(23500)},
        {money2, Numeric{12344, 3}, Money::FromRaw(123400)},
        {money2, 7, Money::FromRaw(70000)},
        {money4, Numeric{123456789, 6}, Money::FromRaw(1234568)},  // 123.456789 -> 123.4568
        {money4, Numeric{-5, 5}, Money::FromRaw(-1)},              // -0.00005 -> -0.0001
        {integer, 2.5, int64_t(3)},
        {integer, Numeric{-250, 2}, int64_t(-3)},
        {integer, " 42 ", int64_t(42)},
        {big, int64_t(5000000000), int64_t(5000000000)},
        {dbl, "1,5", 1.5},
        {date, "01.02.2024", QDate(2024, 2, 1)},
        {date, QDateTime(QDate(2024, 2, 1), QTime(10, 0)), QDate(2024, 2, 1)},
        {date, "  ", Value()},                                     // a cleared entry field
        {stamp, QDate(2024, 2, 1), QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        {flag, 5, Value::FromBool(true)},
        {flag, "0", Value::FromBool(false)},
        {text, 12, "12"},
        {text, "abc", "abc"},
    };
    for (const auto &c : cases) {
        Value got = MemTable::Convert(c.col, c.in);
        EXPECT_TRUE(got == c.out) << c.col.name.toStdString() << ": " << c.in.toString().toStdString() << " -> "
                                  << got.toString().toStdString() << ", expected " << c.out.toString().toStdString();
    }

    // The expected states are 22018 for text or a type that cannot be read as the column type,
    // 22003 for 3000000000, which is past the integer range, and 22001 for a four-character text
    // in a column of three.
    struct { MemColumn col; Value in; const char *state; } refused[] = {
        {integer, "abc", "22018"},
        {integer, int64_t(3000000000), "22003"},
        {integer, QDate(2024, 1, 1), "22018"},
        {money2, "12a", "22018"},
        {date, "31.02.2024", "22018"},
        {flag, "да", "22018"},
        {text, "abcd", "22001"},
    };
    for (const auto &c : refused)
        EXPECT_EQ(SqlState([&] { MemTable::Convert(c.col, c.in); }), c.state) << c.col.name.toStdString();

    // a refused value leaves the row as it was, even when an earlier field of the edit was fine
    MemTable t = StaffTable();
    // Only RATE and FIO are given, so the other columns of the row are NULL.
    t.Append({{"FIO", "Ива"}, {"RATE", 100}});
    try {
        // RATE would be valid, but FIO is longer than 20 characters, so the whole edit must be
        // refused and RATE must stay 100.
        t.Edit({{"RATE", 200}, {"FIO", "Константинопольский К."}});
        FAIL() << "a text longer than its column must be refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), "22001");
        // The error text names the offending column.
        EXPECT_TRUE(e.text().contains("FIO")) << e.what();
    }
    EXPECT_EQ(t.Field("RATE").toMoney(), Money::FromUnits(100));
    EXPECT_EQ(t.Field("FIO").toString(), "Ива");
}

TEST(MemTable, AppendInsertEditDeleteAndWalk)
{
    MemTable t = StaffTable();
    // An opened empty table sits at Eof with RecNo 0, and reading a field throws a DbError without
    // a SQLSTATE.
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(SqlState([&] { t.Field("FIO"); }), "error");

    t.Append({{"FIO", "Б"}, {"DEP_ID", 1}});
    t.Append({{"FIO", "Г"}});
    // RecNo counts from 1, and each Append makes the new row current.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_TRUE(t.Field("DEP_ID").isNull());   // not given: NULL
    // The new row takes position 2, and the former current row moves to 3.
    t.Insert({{"FIO", "В"}});                   // before the current row, and becomes current
    EXPECT_EQ(t.RecNo(), 2);
    t.First();
    t.Insert({{"FIO", "А"}});
    EXPECT_EQ(Walk(t), (QStringList{"А", "Б", "В", "Г"}));
    EXPECT_EQ(t.RecordCount(), 4);

    t.SetRecNo(3);
    // Text is converted like any other input: 10.005 rounds to 10.01, which is raw 100100.
    t.SetField("RATE", "10.005");
    t.Edit({{"DEP_ID", 7}, {"FIO", "В2"}});
    EXPECT_EQ(t.Field("RATE").toMoney(), Money::FromRaw(100100));
    EXPECT_EQ(t.Field(t.ColumnIndex("dep_id")).toInt(), 7);  // names are not case-sensitive

    // the usual deleting walk visits every row once
    t.First();
    // Delete leaves the cursor on the following row, so Next runs only for a kept row; calling it
    // after a Delete would skip a row.
    while (!t.Eof()) {
        if (t.Field("FIO").toString() != "Б") t.Delete();
        else t.Next();
    }
    EXPECT_EQ(Walk(t), QStringList{"Б"});
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    // Once the last row is deleted the cursor is at both ends.
    EXPECT_TRUE(t.Eof() && t.Bof());

    // a second run starts from nothing
    t.Append({{"FIO", "X"}});
    // Opening an already open table discards its rows.
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    t.Close();
    // A closed table refuses Append with a DbError without a SQLSTATE.
    EXPECT_EQ(SqlState([&] { t.Append(); }), "error");
}

TEST(MemTable, SortIsStableMultiKeyWithNullsFirstAndRussianOrder)
{
    MemTable t = StaffTable();
    struct { int dep; const char *fio; int rate; } rows[] = {
        {2, "Жуков", 100}, {1, "ёлкин", 300}, {2, "Егоров", 100}, {1, "Абрамов", 300},
        {0, "Яковлев", 50}, {1, "Елкина", 200}, {2, "Ёжиков", 100}};
    // A department of 0 is stored as NULL.
    for (auto r : rows) t.Append({{"DEP_ID", r.dep ? Value(r.dep) : Value()}, {"FIO", r.fio}, {"RATE", r.rate}});

    t.Sort({{"FIO"}});
    // Ё sorts after every Е and before Ж, and letter case does not separate ё from Ё.
    EXPECT_EQ(Walk(t), (QStringList{"Абрамов", "Егоров", "Елкина", "Ёжиков", "ёлкин", "Жуков", "Яковлев"}));

    t.Locate({{"FIO", "Жуков"}});
    // The true flag makes RATE descending.
    t.Sort({{"DEP_ID"}, {"RATE", true}});
    EXPECT_EQ(t.Field("FIO").toString(), "Жуков");  // the current row stays current
    // NULL department first; inside a department by rate descending, equal rates keep the name order
    EXPECT_EQ(Walk(t), (QStringList{"Яковлев", "Абрамов", "ёлкин", "Елкина", "Егоров", "Ёжиков", "Жуков"}));
    EXPECT_EQ(t.SortKeys().size(), 2u);

    t.Sort({{"DEP_ID", true}});
    EXPECT_EQ(Walk(t).last(), "Яковлев");  // descending puts NULL last
    // An unknown sort column throws a DbError without a SQLSTATE, as with Field on an empty table.
    EXPECT_EQ(SqlState([&] { t.Sort({{"NOPE"}}); }), "error");
}

TEST(MemTable, FilterByExpressionAndPredicate)
{
    MemTable t = StaffTable();
    t.Append({{"DEP_ID", 5}, {"FIO", "O'Brien"}, {"RATE", "10.50"}, {"D", QDate(2024, 1, 1)}});
    t.Append({{"DEP_ID", 5}, {"FIO", "Б"}, {"RATE", 20}});
    t.Append({{"DEP_ID", 6}, {"FIO", "В"}, {"RATE", "10.5"}});
    t.Append({{"FIO", "Г"}});

    // The filter language has column-to-literal comparisons joined by AND in either case, quoted
    // text with a doubled quote, "= NULL", IS NOT NULL, and dates as dd.mm.yyyy text. A NULL
    // counts as different from 5 under <>.
    struct { const char *expr; QStringList rows; } cases[] = {
        {"DEP_ID = 5", {"O'Brien", "Б"}},
        {"dep_id <> 5", {"В", "Г"}},  // a NULL differs from 5
        {"DEP_ID = 5 AND RATE = 10.5", {"O'Brien"}},
        {"RATE >= 10.50 and RATE < 20", {"O'Brien", "В"}},
        {"FIO = 'O''Brien'", {"O'Brien"}},
        {"DEP_ID = NULL", {"Г"}},
        {"DEP_ID IS NOT NULL AND FIO > 'Б'", {"В"}},
        {"D = '01.01.2024'", {"O'Brien"}},
        {"RATE <= -1", {}},
    };
    for (const auto &c : cases) {
        t.SetFilter(QString::fromUtf8(c.expr));
        EXPECT_EQ(Walk(t), c.rows) << c.expr;
        // RecordCount counts only the rows that pass the filter.
        EXPECT_EQ(t.RecordCount(), c.rows.size()) << c.expr;
    }
    // These must be refused: an unknown column, a missing operator, text compared with an integer
    // column, OR, and an unclosed quote.
    for (const char *bad : {"NOPE = 1", "DEP_ID 5", "DEP_ID = 'x'", "DEP_ID = 1 OR FIO = 'a'", "FIO = 'open"})
        EXPECT_EQ(SqlState([&] { t.SetFilter(QString::fromUtf8(bad)); }).isEmpty(), false) << bad;

    t.SetFilter([](const RowView &r) { return r.Get("RATE").toMoney() > Money::FromUnits(15); });
    EXPECT_EQ(Walk(t), QStringList{"Б"});
    // a row added under a filter stays in view until the filter is set again
    t.Append({{"FIO", "Д"}, {"RATE", 1}});
    EXPECT_EQ(Walk(t), (QStringList{"Б", "Д"}));
    t.ClearFilter();
    EXPECT_EQ(t.RecordCount(), 5);
    // TotalCount counts every row whatever the filter; once the filter is cleared both counts are
    // 5.
    EXPECT_EQ(t.TotalCount(), 5);
}

TEST(MemTable, LocateAndLocateNext)
{
    MemTable t = StaffTable();
    t.Append({{"ID", 1}, {"DEP_ID", 5}, {"FIO", "Петров"}});
    t.Append({{"ID", 2}, {"DEP_ID", 6}, {"FIO", "Петров"}});
    t.Append({{"ID", 3}, {"DEP_ID", 5}, {"FIO", "Петрова"}});
    t.Append({{"ID", 4}, {"FIO", "Сидоров"}});

    // Locate searches from the first row.
    ASSERT_TRUE(t.Locate({{"DEP_ID", 5}}));
    EXPECT_EQ(t.Field("ID").toInt(), 1);
    // LocateNext searches only after the current row.
    ASSERT_TRUE(t.LocateNext({{"DEP_ID", "5"}}));  // converted to the column type
    EXPECT_EQ(t.Field("ID").toInt(), 3);
    EXPECT_FALSE(t.LocateNext({{"DEP_ID", 5}}));
    EXPECT_EQ(t.Field("ID").toInt(), 3);            // nothing moves when nothing is found

    ASSERT_TRUE(t.Locate({{"FIO", "Петров"}, {"DEP_ID", 6}}));
    EXPECT_EQ(t.Field("ID").toInt(), 2);
    // An empty Value matches a NULL field.
    ASSERT_TRUE(t.Locate({{"DEP_ID", Value()}}));
    EXPECT_EQ(t.Field("ID").toInt(), 4);
    // Matching is case-sensitive unless caseInsensitive is set.
    EXPECT_FALSE(t.Locate({{"FIO", "петрова"}}));
    ASSERT_TRUE(t.Locate({{"FIO", "петрова"}}, {.caseInsensitive = true}));
    EXPECT_EQ(t.Field("ID").toInt(), 3);
    // With partialKey, the given text only has to begin the field.
    ASSERT_TRUE(t.Locate({{"FIO", "сид"}}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(t.Field("ID").toInt(), 4);
}

TEST(MemTable, BookmarksSurviveSortAndFilterButNotReopening)
{
    MemTable t = StaffTable();
    // FIO is 10 - i, so sorting by FIO reverses the ID order: ID 5 ("5") comes first and ID 1
    // ("9") comes last.
    for (int i = 1; i <= 5; ++i) t.Append({{"ID", i}, {"DEP_ID", i % 2}, {"FIO", QString::number(10 - i)}});
    t.Locate({{"ID", 3}});
    Bookmark three = t.GetBookmark();
    t.Locate({{"ID", 4}});
    Bookmark four = t.GetBookmark();

    t.Sort({{"FIO"}});
    t.First();
    ASSERT_TRUE(t.GotoBookmark(three));
    EXPECT_EQ(t.Field("ID").toInt(), 3);
    t.SetFilter("DEP_ID = 1");
    // A bookmark of a row hidden by the filter does not move the cursor.
    EXPECT_FALSE(t.GotoBookmark(four));  // filtered out
    ASSERT_TRUE(t.GotoBookmark(three));
    t.ClearFilter();

    // a deleted row comes back at its old place
    t.GotoBookmark(four);
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(four));
    // The values come back in column order, so index 0 is ID.
    ASSERT_EQ(t.RowValues(four).size(), 5u);  // a deleted row's values are still at hand
    EXPECT_EQ(t.RowValues(four)[0].toInt(), 4);
    ASSERT_TRUE(t.Undelete(four));
    EXPECT_EQ(t.Field("ID").toInt(), 4);
    // The restored row keeps its place in the sorted order between IDs 5 and 3.
    EXPECT_EQ(Walk(t, "ID"), (QStringList{"5", "4", "3", "2", "1"}));

    auto old = t.RowValues(three);
    t.GotoBookmark(three);
    t.SetField("FIO", "изменено");
    // RestoreRow writes the saved values back over the edit; ID 3 had FIO "7".
    t.RestoreRow(three, old);
    EXPECT_EQ(t.Field("FIO").toString(), "7");

    t.Open();
    t.Append({{"ID", 9}});
    EXPECT_FALSE(t.BookmarkValid(three));
    EXPECT_TRUE(t.RowValues(three).empty());
    EXPECT_FALSE(t.GotoBookmark(three));
    // Bookmarks from before Open stay invalid, and a new row never gets an old bookmark.
    EXPECT_NE(t.GetBookmark(), three);
}

TEST(MemTable, ColumnsFromStatementDescriptions)
{
    auto col = [](unsigned type, int scale, unsigned len, const char *field = "X", const char *rel = "EMPSTAF", int sub = 0) {
        ColumnInfo i;
        i.name = "A";
        i.sqlType = type;
        i.scale = scale;
        i.length = len;
        i.field = field;
        i.relation = rel;
        i.subType = sub;
        // The fields are filled from the InterBase SQL type constants.
        return MemTable::ColumnFrom(i);
    };
    // The mapping rules: TMPC_BOOL and TPMC_ID in TMPCACHE become Bool and Key, while a SMALLINT
    // elsewhere stays Integer. A scale of 2 gives Money2, a scale of 1 or 4 gives Money4, and a
    // scale of 6 gives Double. Text keeps its length as the size, and a BLOB of subtype 1 is text
    // of size 0.
    struct { MemColumn got; ColumnType type; int size; } cases[] = {
        {col(SQL_LONG, 0, 4, "TMPC_INTEGER", "TMPCACHE"), ColumnType::Integer, 0},
        {col(SQL_VARYING, 0, 500, "TMPC_VCHAR", "TMPCACHE"), ColumnType::Text, 500},
        {col(SQL_INT64, 2, 8, "TMPC_NUMERIC2", "TMPCACHE"), ColumnType::Money2, 0},
        {col(SQL_TYPE_DATE, 0, 4, "TMPC_DATE", "TMPCACHE"), ColumnType::Date, 0},
        {col(SQL_SHORT, 0, 2, "TMPC_BOOL", "TMPCACHE"), ColumnType::Bool, 0},
        {col(SQL_LONG, 0, 4, "TPMC_ID", "TMPCACHE"), ColumnType::Key, 0},
        {col(SQL_SHORT, 0, 2, "EMP_SEX"), ColumnType::Integer, 0},  // a flag of a working table stays an integer
        {col(SQL_INT64, 4, 8), ColumnType::Money4, 0},
        {col(SQL_LONG, 1, 4), ColumnType::Money4, 0},
        {col(SQL_INT64, 6, 8), ColumnType::Double, 0},
        {col(SQL_DOUBLE, 0, 8), ColumnType::Double, 0},
        {col(SQL_INT64, 0, 8), ColumnType::BigInt, 0},
        {col(SQL_TEXT, 0, 10), ColumnType::Text, 10},
        {col(SQL_TYPE_TIME, 0, 4), ColumnType::Time, 0},
        {col(SQL_TIMESTAMP, 0, 8), ColumnType::Timestamp, 0},
        {col(SQL_BLOB, 0, 8, "X", "T", 1), ColumnType::Text, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].got.type, cases[i].type) << "case " << i;
        EXPECT_EQ(cases[i].got.size, cases[i].size) << "case " << i;
    }
    // A BLOB of subtype 0 has no column type and throws.
    EXPECT_THROW(col(SQL_BLOB, 0, 8, "X", "T", 0), DbError);
}

TEST(MemTable, ListenersHearChangesAndOneResetAfterQuietWork)
{
    MemTable t = StaffTable();
    QStringList heard;
    MemTable::Listener l;
    l.reset = [&] { heard << "reset"; };
    // Listeners receive 0-based row indexes.
    l.inserted = [&](int r) { heard << QString("ins %1").arg(r); };
    l.removed = [&](int r) { heard << QString("del %1").arg(r); };
    l.changed = [&](int r) { heard << QString("chg %1").arg(r); };
    int id = t.AddListener(l);

    t.Append({{"FIO", "a"}});
    t.Append({{"FIO", "b"}});
    t.First();
    t.Insert({{"FIO", "c"}});
    t.SetField("FIO", "d");
    t.Delete();
    // The Insert at the first row reports index 0. SetField and Delete act on that inserted row,
    // which is still current.
    EXPECT_EQ(heard, (QStringList{"ins 0", "ins 1", "ins 0", "chg 0", "del 0"}));

    heard.clear();
    t.DisableNotifications();
    for (int i = 0; i < 10; ++i) t.Append({{"FIO", "x"}});
    t.Sort({{"FIO"}});
    EXPECT_TRUE(heard.isEmpty());
    t.EnableNotifications();
    // While notifications are disabled every change is withheld, and enabling them again sends one
    // reset instead of the eleven missed events.
    EXPECT_EQ(heard, QStringList{"reset"});

    t.RemoveListener(id);
    t.Append();
    // After RemoveListener the Append is not heard.
    EXPECT_EQ(heard, QStringList{"reset"});
}
