// 100,000 rows of 30 columns: append, sort by two keys, filter, walk summing a money column.
#include "db/MemTable.h"
#include <QElapsedTimer>
#include <cstdio>

int main()
{
    const int rows = 100000;
    std::vector<MemColumn> cols;
    for (int i = 0; i < 30; ++i) {
        // Column types cycle by c % 5: Integer, Text, Money2, Date, Double. That gives six columns
        // of each type, and the text columns are 500 wide.
        ColumnType t = i % 5 == 0 ? ColumnType::Integer : i % 5 == 1 ? ColumnType::Text
                     : i % 5 == 2 ? ColumnType::Money2 : i % 5 == 3 ? ColumnType::Date : ColumnType::Double;
        cols.push_back({QStringLiteral("C%1").arg(i), t, t == ColumnType::Text ? 500 : 0});
    }
    MemTable t(cols);
    t.Open();
    const QStringList names = {"Иванов", "Петров", "Сидоров", "Ёлкин", "Абрамов", "Жуков", "Егорова"};
    const QDate base(2024, 1, 1);

    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rows; ++r) {
        t.Append();
        for (int c = 0; c < 30; ++c) {
            switch (c % 5) {
            // Multiplying by the prime 7919 spreads the integers over 0..999, so about half pass
            // the C0 < 500 filter.
            case 0: t.SetField(c, (r * 7919 + c) % 1000); break;
            case 1: t.SetField(c, names[(r + c) % names.size()]); break;
            case 2: t.SetField(c, Money::FromRaw((r * 31 + c) % 1000000 * 100)); break;
            // Dates repeat every 365 rows.
            case 3: t.SetField(c, base.addDays(r % 365)); break;
            default: t.SetField(c, r * 0.5); break;
            }
        }
    }
    // restart returns the milliseconds since the last start or restart, so each figure covers only
    // its own step.
    qint64 append = timer.restart();

    // Sorts on C1, then on C2 with that key's flag set.
    t.Sort({{"C1"}, {"C2", true}});
    qint64 sort = timer.restart();

    // RecordCount is read while the filter is on. Filtering and clearing are timed together.
    t.SetFilter("C0 < 500");
    int visible = t.RecordCount();
    t.ClearFilter();
    qint64 filter = timer.restart();

    Money sum;
    qint64 cells = 0;
    const int money = t.ColumnIndex("C2");
    // Reads every cell of every row, counting the non-null ones, and adds up C2 along the way.
    for (t.First(); !t.Eof(); t.Next()) {
        sum += t.Field(money).toMoney();
        for (int c = 0; c < 30; ++c) cells += !t.Field(c).isNull();
    }
    qint64 walk = timer.restart();

    // the way report code usually writes a row: column names with values
    MemTable named(cols);
    named.Open();
    timer.restart();
    for (int r = 0; r < rows; ++r) {
        FieldValues row;
        row.reserve(30);
        // Text columns get a name and date columns the base date. Every other column, money and
        // double included, gets the integer r.
        for (int c = 0; c < 30; ++c) row.emplace_back(cols[c].name, c % 5 == 1 ? Value(names[r % 7]) : c % 5 == 3 ? Value(base) : Value(r));
        named.Append(row);
    }
    qint64 appendNamed = timer.restart();

    std::printf("rows %d x 30: append %lld ms, sort %lld ms, filter+clear %lld ms (%d visible), "
                "walk reading every cell %lld ms (%lld cells, sum %s); append by column names %lld ms\n",
                rows, append, sort, filter, visible, walk, cells, qPrintable(sum.ToString()), appendNamed);
    return 0;
}
