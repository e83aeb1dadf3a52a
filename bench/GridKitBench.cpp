// The grid kit over a card-index-sized table: 10,000 rows of 14 columns (text, money, dates,
// flags, two look-ups). Measures what the user waits for: opening the grid, one screenful
// painted, every cell read once, a title-click sort, a filter-row condition, a typed search
// that finds nothing, the footer sum, and scrolling through the whole list.
//   grid_kit_bench [rows]      (QT_QPA_PLATFORM=offscreen)
#include "db/Database.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>

namespace {
double Ms(QElapsedTimer &t)
{
    const double ms = t.nsecsElapsed() / 1e6;
    t.restart();
    return ms;
}
}

int main(int argc, char **argv)
{
    // Keeps a platform the caller already chose and falls back to offscreen otherwise; this has to
    // happen before QApplication is built, because Qt picks the platform plugin at that point.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A non-numeric argument makes toInt return 0, which gives an empty table; every later loop
    // then runs zero times.
    const int rows = argc > 1 ? QString(argv[1]).toInt() : 10000;

    MemTable professions({{"PROF_ID", ColumnType::Integer}, {"PROF_DEF", ColumnType::Text, 50}});
    professions.Open();
    // Keys 0..59 match the PROF_ID values i % 60 in the main table, so every row finds its look-up
    // text.
    for (int i = 0; i < 60; ++i) professions.AppendValues({i, QString("Должность номер %1").arg(i)});
    MemTable levels({{"QUAL_ID", ColumnType::Integer}, {"QUAL_DEF", ColumnType::Text, 100}});
    levels.Open();
    // Keys are 0, 10, 20, 30 and 40, the same values as (i % 5) * 10 in the main table.
    for (int i = 0; i < 5; ++i) levels.AppendValues({i * 10, QString("%1 квалификационный уровень").arg(i + 1)});

    const char *surnames[] = {"Иванов", "Петрова", "Сидоров", "Кузнецова", "Смирнов", "Попова", "Васильев", "Морозова"};
    MemTable t({{"EMP_ID", ColumnType::Integer}, {"EMP_TAB", ColumnType::Integer}, {"EMP_FNAME", ColumnType::Text, 50},
                {"EMP_NNAME", ColumnType::Text, 50}, {"EMP_SNAME", ColumnType::Text, 50}, {"PROF_ID", ColumnType::Integer},
                {"QUAL_ID", ColumnType::Integer}, {"EMPS_DQUAC", ColumnType::Date}, {"EMPS_DADM", ColumnType::Date},
                {"EMPS_DDISM", ColumnType::Date}, {"EMPS_RATE", ColumnType::Money2}, {"EMPS_QUANTRATE", ColumnType::Double},
                {"EMPS_BASIC", ColumnType::Integer}, {"EMPS_TEXT", ColumnType::Text, 200}});
    t.Open();
    QElapsedTimer clock;
    clock.start();
    // Fill pattern: rows whose index is divisible by 17 (0, 17, 34, …) get a dismissal date and
    // the rest an empty Value. The rate share cycles through 0.25, 0.5, 0.75 and 1.0. Every ninth
    // row is flagged as a part-timer.
    for (int i = 0; i < rows; ++i)
        t.AppendValues({i, 1000 + i, QString("%1%2").arg(QString::fromUtf8(surnames[i % 8])).arg(i), "Анна", "Петровна",
                        i % 60, (i % 5) * 10, QDate(2015, 1, 1).addDays(i % 3000), QDate(2010, 1, 1).addDays(i % 4000),
                        i % 17 == 0 ? Value(QDate(2024, 1, 1)) : Value(), Money::FromScaled(1500000 + i * 7, 2),
                        (i % 4 + 1) * 0.25, i % 9 == 0 ? 1 : 0, "Примечание к назначению"});
    // Ms reports only the time since its previous call and then restarts the clock, so each
    // printed figure covers one step.
    std::printf("table of %d rows filled: %.1f ms\n", rows, Ms(clock));

    DataGrid grid;
    grid.resize(1200, 800);
    // The column order fixes the model indexes used below: 1 is the surname, 4 the profession
    // look-up, and 9 the salary with a sum footer.
    grid.SetTable(t, {
                         GridColumn::Of("EMP_TAB", "Табельный"), GridColumn::Of("EMP_FNAME", "Фамилия"),
                         GridColumn::Of("EMP_NNAME", "Имя"), GridColumn::Of("EMP_SNAME", "Отчество"),
                         GridColumn::Of("PROF_ID", "Должность").Lookup(professions, "PROF_ID", "PROF_DEF"),
                         GridColumn::Of("EMPS_DQUAC", "Дата присвоения"),
                         GridColumn::Of("QUAL_ID", "Квалификационный уровень").Lookup(levels, "QUAL_ID", "QUAL_DEF"),
                         GridColumn::Of("EMPS_DADM", "Дата приема"), GridColumn::Of("EMPS_DDISM", "Дата увольнения"),
                         GridColumn::Of("EMPS_RATE", "Оклад").Footer(FooterKind::Sum),
                         GridColumn::Of("EMPS_QUANTRATE", "Доля ставки").Footer(FooterKind::Sum),
                         GridColumn::Of("EMPS_BASIC", "Совместитель").Kind(GridColumnKind::Check),
                         GridColumn::Of("EMPS_TEXT", "Примечание"),
                     });
    grid.SetReadOnly(true);
    grid.SetFrozenColumns(3);
    grid.SetFilterRowVisible(true);
    std::printf("grid set up (columns fitted from the first rows): %.1f ms\n", Ms(clock));
    grid.show();
    // Delivers the show and layout events; grab then forces an actual paint of the visible rows
    // into a pixmap, so the figure includes real rendering.
    app.processEvents();
    (void)grid.grab();
    std::printf("first screenful painted: %.1f ms\n", Ms(clock));

    GridModel *m = grid.Model();
    size_t chars = 0;
    // Reads DisplayRole, so look-up columns are resolved to their text as well. chars only
    // accumulates the string lengths and is never printed.
    for (int r = 0; r < m->RowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) chars += m->data(m->index(r, c), Qt::DisplayRole).toString().size();
    std::printf("every cell's text read once (%d cells): %.1f ms\n", m->RowCount() * m->columnCount(), Ms(clock));

    m->SortBy("EMP_FNAME");
    app.processEvents();
    std::printf("sort by surname (title click): %.1f ms\n", Ms(clock));

    std::vector<GridFilterEntry> filter(m->columnCount());
    // Index 1 is the surname column. In the source data the text occurs in rows built from the
    // second surname, every eighth row starting at row 1.
    filter[1].text = "петро";
    // Index 9 is the salary column, and the entry is a comparison against a money value.
    filter[9].text = ">15100";
    m->ApplyFilter(filter);
    app.processEvents();
    std::printf("filter row: surname part and a money condition -> %d rows: %.1f ms\n", m->RowCount(), Ms(clock));
    // An all-empty entry list clears the filter, so the search and the footer below run on the
    // full row set.
    m->ApplyFilter(std::vector<GridFilterEntry>(m->columnCount()));
    app.processEvents();
    // Discards the time spent clearing the filter so it is not added to the next measurement.
    Ms(clock);

    // Column 4 is the profession look-up. A prefix that matches nothing makes the search go
    // through every row.
    const int found = m->FindPrefix(4, "нет такой", 0);
    std::printf("typed search through a look-up column that finds nothing (%d): %.1f ms\n", found, Ms(clock));

    const QString sum = m->FooterText(9);
    std::printf("footer sum %s: %.1f ms\n", qPrintable(sum), Ms(clock));

    QScrollBar *bar = grid.verticalScrollBar();
    // Steps from 0 to maximum by one page. repaint paints synchronously, so each page is drawn
    // before the next scroll position is set.
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        grid.viewport()->repaint();
    }
    // Matches the loop's iteration count: with maximum 100 and pageStep 30 the loop visits 0, 30,
    // 60 and 90, and 100/30+1 = 4. std::max avoids dividing by a zero pageStep.
    std::printf("scrolled page by page through the list (%d pages): %.1f ms\n", bar->maximum() / std::max(1, bar->pageStep()) + 1,
                Ms(clock));
    (void)chars;
    grid.hide();
    QuitProcess(0);
}
