// The data grid as the user meets it, offscreen: editing in place and posting on leaving a
// row, a refused row keeping the user on it, the keys, title sorting, the filter row, frozen
// columns, the footer, incremental search, the drop-down and check box editors, kept column
// widths, and the department tree.
#include "db/ScriptRunner.h"
#include "fixtures/TempDb.h"
#include "platform/SettingsFile.h"
#include "ui/DeptTree.h"
#include "ui/FilterRow.h"
#include "ui/GridEditors.h"
#include "ui/GridHeader.h"
#include "ui/GridKitTestSupport.h"
#include "ui/Placement.h"
#include "ui/DataGrid.h"
#include "ui/ContentFit.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QToolTip>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class GridKitWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Transaction w(db.Db(), Transaction::Kind::Write);
        ScriptRunner(w).Run(R"(
            SET AUTODDL ON;
            CREATE TABLE EMP (EMP_ID INTEGER NOT NULL PRIMARY KEY, EMP_FNAME VARCHAR(30), EMP_RATE NUMERIC(18,2),
                              EMP_DADM DATE, EMP_FLAG SMALLINT, DEP_ID INTEGER, EMP_KIND SMALLINT, EMP_NOTE VARCHAR(60));
            CREATE GENERATOR GEN_EMP;
            SET GENERATOR GEN_EMP TO 1000;
            COMMIT;)");
        const char *names[] = {"Абрамов", "Борисова", "Васильев", "Григорьев", "Данилова", "Егоров", "Жукова", "Зайцев",
                               "Ильина", "Козлов", "Лебедева", "Морозов", "Никитина", "Орлов", "Павлова", "Романов",
                               "Сидоров", "Тарасова", "Уткин", "Фомина", "Харитонов", "Цветкова", "Чернов", "Шарова",
                               "Щукин", "Юдина", "Яковлев", "Ёлкин", "Белов", "Сидоренко"};
        for (int i = 0; i < 30; ++i)
            ExecSql(w, "INSERT INTO EMP VALUES (:ID, :N, :R, :D, :F, :DEP, :K, :NOTE)",
                    {{"ID", i + 1}, {"N", QString::fromUtf8(names[i])}, {"R", Money::FromUnits(10000 + i * 100)},
                     {"D", QDate(2020, 1, 1).addDays(i * 10)}, {"F", i % 3 == 0 ? 1 : 0}, {"DEP", i % 2 == 0 ? 10 : 20},
                     {"K", i % 2 + 1}, {"NOTE", QString("Примечание к записи номер %1").arg(i + 1)}});
        w.Commit();
        read = std::make_unique<Transaction>(db.Db(), Transaction::Kind::Read);
        write = std::make_unique<Transaction>(db.Db(), Transaction::Kind::Write);
        deps = MemTable({{"DEP_ID", ColumnType::Integer}, {"DEP_KOD", ColumnType::Text, 5}, {"DEP_DEF", ColumnType::Text, 50}});
        deps.Open();
        deps.AppendValues({10, "01", "Терапия"});
        deps.AppendValues({20, "02", "Хирургия"});
        ds = std::make_unique<DataSet>(*read, *write);
        ds->SetSelectSql("SELECT EMP_ID, EMP_FNAME, EMP_RATE, EMP_DADM, EMP_FLAG, DEP_ID, EMP_KIND, EMP_NOTE FROM EMP ORDER BY EMP_ID");
        ds->SetInsertSql("INSERT INTO EMP VALUES (:EMP_ID, :EMP_FNAME, :EMP_RATE, :EMP_DADM, :EMP_FLAG, :DEP_ID, :EMP_KIND, :EMP_NOTE)");
        ds->SetUpdateSql("UPDATE EMP SET EMP_FNAME = :EMP_FNAME, EMP_RATE = :EMP_RATE, EMP_DADM = :EMP_DADM, EMP_FLAG = :EMP_FLAG, "
                         "DEP_ID = :DEP_ID, EMP_KIND = :EMP_KIND, EMP_NOTE = :EMP_NOTE WHERE EMP_ID = :OLD_EMP_ID");
        ds->SetDeleteSql("DELETE FROM EMP WHERE EMP_ID = :OLD_EMP_ID");
        ds->SetKey("EMP_ID", "GEN_EMP");
        ds->AddCheck([](const DataSet &d) -> std::optional<CheckFailure> {
            if (d.Field("EMP_FNAME").toString().trimmed().isEmpty()) return CheckFailure{"Введите фамилию", "EMP_FNAME"};
            return std::nullopt;
        });
        ds->Open();

        window = std::make_unique<QWidget>();
        window->setObjectName("GridWindow");
        window->resize(640, 420);
        auto *lay = new QVBoxLayout(window.get());
        grid = new DataGrid(window.get());
        grid->setObjectName("DBGEmp");
        lay->addWidget(grid);
    }
    void TearDown() override
    {
        window.reset();  // the grid before its data set
        ds.reset();
    }
    std::vector<GridColumn> Columns()
    {
        return {
            GridColumn::Of("EMP_FNAME", "Фамилия"),
            GridColumn::Of("EMP_RATE", "Оклад").Footer(FooterKind::Sum),
            GridColumn::Of("EMP_DADM", "Дата приема"),
            GridColumn::Of("EMP_FLAG", "Совместитель").Kind(GridColumnKind::Check),
            GridColumn::Of("DEP_ID", "Подразделение|Код").Lookup(deps, "DEP_ID", "DEP_KOD", {"DEP_KOD", "DEP_DEF"}),
            GridColumn::Of("DEP_ID", "Подразделение|Наименование").Lookup(deps, "DEP_ID", "DEP_DEF", {"DEP_DEF", "DEP_KOD"}),
            GridColumn::Of("EMP_KIND", "Вид").Pick({{Value(1), "Основной"}, {Value(2), "Совместитель"}}),
            GridColumn::Of("EMP_NOTE", "Примечание"),
        };
    }
    Value Outside(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Transaction r(db.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql, params);
    }
    void Show()
    {
        ShowActive(window.get());
        grid->setFocus();
        QApplication::processEvents();
    }

    EmptyTempDb db;
    std::unique_ptr<Transaction> read, write;
    MemTable deps;
    std::unique_ptr<DataSet> ds;
    std::unique_ptr<QWidget> window;
    DataGrid *grid = nullptr;
};

}  // namespace

TEST_F(GridKitWidgetTest, EditingInPlacePostsWhenTheRowIsLeftAndARefusalKeepsTheRow)
{
    grid->SetDataSet(*ds, Columns());
    Show();

    // a cell editor opens on click, then double click; typing replaces; Enter takes the text
    DoubleClickCell(grid, 1, 0);
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    qobject_cast<QLineEdit *>(QApplication::focusWidget())->selectAll();
    TypeText("Бородина");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(ds->GetState(), DataSet::State::Edit);
    EXPECT_EQ(Outside("SELECT EMP_FNAME FROM EMP WHERE EMP_ID = 2").toString(), "Борисова");  // not yet
    PressKey(Qt::Key_Down);  // leaving the row posts it
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(grid->CurrentRow(), 2);
    EXPECT_EQ(Outside("SELECT EMP_FNAME FROM EMP WHERE EMP_ID = 2").toString(), "Бородина");

    // typing on a cell starts its editor; Enter takes it, a second Enter posts the row
    grid->GoTo(2, 1);
    TypeText("15000,5");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(ds->GetState(), DataSet::State::Edit);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(Outside("SELECT EMP_RATE FROM EMP WHERE EMP_ID = 3").toMoney().ToString(), "15000.50");

    // Ins with nobody listening adds a row; a refused post keeps it, shows why and goes to the column
    ModalDriver driver;
    PressKey(Qt::Key_Insert);
    EXPECT_EQ(ds->GetState(), DataSet::State::Insert);
    const int newRow = grid->CurrentRow();
    EXPECT_EQ(grid->CurrentColumn(), 0);  // the first editable cell
    grid->GoTo(newRow, 1);
    TypeText("9000");
    PressKey(Qt::Key_Return);
    ClickCell(grid, 0, 1);  // away: refused
    Settle();
    ASSERT_EQ(driver.messages, QStringList({"Введите фамилию"}));
    EXPECT_EQ(ds->GetState(), DataSet::State::Insert);
    EXPECT_EQ(grid->CurrentRow(), newRow);
    EXPECT_EQ(grid->CurrentColumn(), 0);
    EXPECT_FALSE(grid->selectionModel()->isSelected(grid->Model()->index(0, 1)));  // the click selected nothing
    EXPECT_EQ(window->focusWidget(), grid);
    ShowActive(window.get());  // the message box gave the window back
    TypeText("Новиков");
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Up);
    Settle();
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(Outside("SELECT EMP_RATE FROM EMP WHERE EMP_FNAME = 'Новиков'").toMoney().ToString(), "9000.00");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 31);
}

TEST_F(GridKitWidgetTest, KeysInsDelEnterEsc)
{
    grid->SetDataSet(*ds, Columns());
    Show();
    int deletes = 0, inserts = 0, enters = 0;
    QObject::connect(grid, &DataGrid::deletePressed, [&] { ++deletes; });

    // a new row nobody typed into is dropped when the user leaves it
    PressKey(Qt::Key_Insert);
    EXPECT_EQ(ds->GetState(), DataSet::State::Insert);
    EXPECT_EQ(ds->RecordCount(), 31);
    grid->setFocus();
    PressKey(Qt::Key_Down);
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(ds->RecordCount(), 30);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM EMP").toInt(), 30);

    // Del: only while the row is not being edited
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    grid->GoTo(3, 7);
    TypeText("Новое примечание");
    PressKey(Qt::Key_Return);
    ASSERT_EQ(ds->GetState(), DataSet::State::Edit);
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    // Esc drops the row's changes
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
    EXPECT_EQ(grid->Model()->TextAt(3, 7), "Примечание к записи номер 4");

    // with a window listening, Ins and Enter are its commands
    QObject::connect(grid, &DataGrid::insertPressed, [&] { ++inserts; });
    QObject::connect(grid, &DataGrid::enterPressed, [&] { ++enters; });
    PressKey(Qt::Key_Insert);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);
}

TEST_F(GridKitWidgetTest, TitleClickSortsAndMarksTheColumn)
{
    grid->SetDataSet(*ds, Columns());
    Show();
    grid->GoTo(4, 0);  // Данилова
    ClickTitle(grid->horizontalHeader(), 0);
    EXPECT_EQ(grid->Model()->SortColumn(), 0);
    EXPECT_EQ(grid->Model()->TextAt(0, 0), "Абрамов");
    EXPECT_EQ(grid->Model()->TextAt(29, 0), "Яковлев");
    EXPECT_EQ(grid->Model()->TextAt(4, 0), "Григорьев");
    EXPECT_EQ(grid->Model()->TextAt(grid->CurrentRow(), 0), "Данилова");  // the row stays current
    // "Ё" right after "Е"
    const int yo = grid->Model()->FindPrefix(0, "Ё", 0);
    EXPECT_EQ(grid->Model()->TextAt(yo - 1, 0), "Егоров");
    ClickTitle(grid->horizontalHeader(), 0);  // again: the same order, never reversed
    EXPECT_EQ(grid->Model()->TextAt(0, 0), "Абрамов");

    // another column
    ClickTitle(grid->horizontalHeader(), 1);
    EXPECT_EQ(grid->Model()->SortColumn(), 1);
    EXPECT_EQ(grid->Model()->TextAt(0, 0), "Абрамов");  // 10000.00 the lowest
    // the sorted title is drawn in navy, the others not
    const QImage image = grid->horizontalHeader()->grab().toImage();
    auto hasNavy = [&](int section) {
        const int x0 = grid->horizontalHeader()->sectionViewportPosition(section);
        for (int x = x0; x < x0 + grid->horizontalHeader()->sectionSize(section); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) == GridHeader::SortTitleColor()) return true;
        return false;
    };
    EXPECT_TRUE(hasNavy(1));
    EXPECT_FALSE(hasNavy(0));

    // a grid without title sorting keeps its order
    grid->SetTitleSort(false);
    ClickTitle(grid->horizontalHeader(), 0);
    EXPECT_EQ(grid->Model()->SortColumn(), 1);
}

TEST_F(GridKitWidgetTest, FilterRowTypedAndChosenConditions)
{
    grid->SetDataSet(*ds, Columns());
    grid->SetFilterRowVisible(true);
    Show();
    auto *header = static_cast<GridHeader *>(grid->horizontalHeader());
    EXPECT_GT(header->height(), header->TitleHeight());  // the boxes sit under the titles
    auto *name = qobject_cast<QLineEdit *>(header->FilterEditor(0));
    ASSERT_TRUE(name);
    EXPECT_GE(name->geometry().top(), header->TitleHeight());
    name->setFocus();
    TypeText("сидор");
    grid->ApplyFilterNow();
    EXPECT_EQ(grid->Model()->RowCount(), 2);  // Сидоров, Сидоренко
    // the look-up column offers its source's rows and filters by key at once
    auto *dep = qobject_cast<FilterCombo *>(header->FilterEditor(5));
    ASSERT_TRUE(dep);
    dep->Fill();
    ASSERT_EQ(dep->count(), 3);  // empty line, Терапия, Хирургия
    EXPECT_EQ(dep->itemText(2), "Хирургия");
    dep->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(grid->Model()->RowCount(), 1);
    EXPECT_EQ(grid->Model()->TextAt(0, 0), "Сидоренко");
    // a condition the grid cannot read is marked and sets nothing
    auto *rate = qobject_cast<QLineEdit *>(header->FilterEditor(1));
    rate->setFocus();
    TypeText(">тысяча");
    grid->ApplyFilterNow();
    EXPECT_EQ(grid->UnreadableFilters(), std::vector<int>{1});
    EXPECT_FALSE(rate->styleSheet().isEmpty());
    EXPECT_EQ(grid->Model()->RowCount(), 1);
    grid->Filter()->Clear();
    QApplication::processEvents();
    EXPECT_EQ(grid->Model()->RowCount(), 30);
    EXPECT_TRUE(name->text().isEmpty());
}

TEST_F(GridKitWidgetTest, FrozenColumnsStayWhileTheRestScrolls)
{
    grid->SetDataSet(*ds, Columns());
    grid->SetFrozenColumns(2);
    grid->SetFilterRowVisible(true);
    window->resize(420, 360);
    Show();
    QTableView *frozen = grid->FrozenView();
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), grid->columnWidth(0) + grid->columnWidth(1) + 1);
    EXPECT_TRUE(frozen->isColumnHidden(2));
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_EQ(frozen->horizontalHeader()->height(), grid->horizontalHeader()->height());
    // the filter boxes of frozen columns sit in the frozen header
    auto *frozenHeader = static_cast<GridHeader *>(frozen->horizontalHeader());
    EXPECT_TRUE(frozenHeader->FilterEditor(0));
    EXPECT_FALSE(static_cast<GridHeader *>(grid->horizontalHeader())->FilterEditor(0));
    // both headers draw their titles down to the same line, even when the scrolled part's
    // titles wrap to more lines than the frozen ones need
    auto *mainHeader = static_cast<GridHeader *>(grid->horizontalHeader());
    EXPECT_EQ(frozenHeader->TitleHeight(), mainHeader->TitleHeight());
    grid->setColumnWidth(7, 30);
    QApplication::processEvents();
    EXPECT_EQ(frozenHeader->TitleHeight(), mainHeader->TitleHeight());
    grid->setColumnWidth(7, 120);
    QApplication::processEvents();
    const int x = frozen->x();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(frozen->x(), x);
    EXPECT_EQ(frozen->columnViewportPosition(0), 0);
    // one current cell for both parts; rows scroll together
    grid->GoTo(25, 0);
    EXPECT_EQ(frozen->currentIndex().row(), 25);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
    // a column resized in the frozen part is resized in the grid, and the overlay follows
    frozen->setColumnWidth(1, 150);
    QApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(1), 150);
    EXPECT_EQ(frozen->width(), grid->columnWidth(0) + 150 + 1);
    // the keys work from the frozen part too
    frozen->setFocus();
    int deletes = 0;
    QObject::connect(grid, &DataGrid::deletePressed, [&] { ++deletes; });
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);

    // a cell partly under the frozen columns: only its visible part, its text whole or not at all
    const int edge = grid->FrozenEdge();
    EXPECT_EQ(edge, grid->columnWidth(0) + 150);
    struct Case { int left, width; QString text; bool drawn; bool textKept; };
    const QString amount = QString("41") + QChar(0x00A0) + "800.00";
    for (const Case &c : {Case{edge + 5, 100, amount, true, true},      // beside them: as it is
                          Case{edge - 60, 100, amount, true, false},    // 40 px showing: the number goes
                          Case{edge - 10, 200, amount, true, true},     // room enough beside the edge
                          Case{edge - 120, 100, amount, false, false}}) { // wholly under them
        QStyleOptionViewItem opt;
        opt.widget = grid;
        opt.rect = QRect(c.left, 0, c.width, 20);
        opt.fontMetrics = grid->fontMetrics();
        opt.text = c.text;
        EXPECT_EQ(FitBesideFrozenColumns(opt, 2), c.drawn) << c.left;
        if (!c.drawn) continue;
        EXPECT_GE(opt.rect.left(), edge) << c.left;
        EXPECT_EQ(opt.text.isEmpty(), !c.textKept) << c.left;
    }
    // the frozen columns themselves and grids without them are drawn as they are
    QStyleOptionViewItem own;
    own.widget = grid;
    own.rect = QRect(0, 0, 40, 20);
    own.text = amount;
    EXPECT_TRUE(FitBesideFrozenColumns(own, 1));
    EXPECT_EQ(own.text, amount);
}

TEST_F(GridKitWidgetTest, FooterSumsAndTheLastRowStaysReachable)
{
    grid->SetDataSet(*ds, Columns());
    Show();
    QWidget *footer = grid->Footer();
    ASSERT_TRUE(footer->isVisible());
    EXPECT_EQ(grid->Model()->FooterText(1), QString("343") + QChar(0x00A0) + "500.00");  // 30 * 10000 + 100 * (0..29)
    EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1);
    // scrolled to the end, the last row is above the footer, not under it
    grid->scrollToBottom();
    QApplication::processEvents();
    const QRect last = grid->visualRect(grid->Model()->index(29, 0));
    EXPECT_LE(last.bottom(), grid->viewport()->height());
    // the sum follows an edit at once
    grid->Model()->SetValue(0, 1, Value(Money::FromUnits(20000)));
    EXPECT_EQ(grid->Model()->FooterText(1), QString("353") + QChar(0x00A0) + "500.00");
}

TEST_F(GridKitWidgetTest, TypingSearchesAReadOnlyGrid)
{
    grid->SetReadOnly(true);
    grid->SetDataSet(*ds, Columns());
    Show();
    grid->GoTo(0, 0);
    TypeText("Си");
    EXPECT_EQ(grid->Model()->TextAt(grid->CurrentRow(), 0), "Сидоров");
    TypeText("доре");
    EXPECT_EQ(grid->Model()->TextAt(grid->CurrentRow(), 0), "Сидоренко");
    EXPECT_EQ(grid->SearchText(), "Сидоре");
    EXPECT_EQ(ds->GetState(), DataSet::State::Browse);  // nothing was edited
    // the whole row is the selection in a read-only grid
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(grid->CurrentRow(), {}));
}

TEST_F(GridKitWidgetTest, DropDownAndCheckBoxEditors)
{
    grid->SetDataSet(*ds, Columns());
    Show();
    // the code column's drop-down lists code and name and sets the key
    grid->GoTo(0, 4);
    EXPECT_EQ(grid->Model()->TextAt(0, 4), "01");
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    auto *combo = qobject_cast<LookupCombo *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_TRUE(combo);
    combo->hidePopup();
    EXPECT_EQ(combo->List()->columnCount(), 2);
    EXPECT_EQ(combo->List()->data(combo->List()->index(1, 1), Qt::DisplayRole).toString(), "Хирургия");
    combo->setCurrentIndex(1);
    emit combo->activated(1);  // chosen in the list
    QApplication::processEvents();
    EXPECT_EQ(ds->Field("DEP_ID").toInt(), 20);
    EXPECT_EQ(grid->Model()->TextAt(0, 5), "Хирургия");  // the name column follows the key

    // a pick list stores the value of the text chosen
    grid->GoTo(0, 6);
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    auto *pick = qobject_cast<QComboBox *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_TRUE(pick);
    pick->hidePopup();
    pick->setCurrentIndex(1);
    emit pick->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(ds->Field("EMP_KIND").toInt(), 2);

    // a click on a check box of the current row toggles it
    grid->GoTo(0, 3);
    const bool before = ds->Field("EMP_FLAG").toBool();
    ClickCell(grid, 0, 3);
    EXPECT_EQ(ds->Field("EMP_FLAG").toBool(), !before);
    EXPECT_TRUE(grid->PostRow());
    EXPECT_EQ(Outside("SELECT DEP_ID FROM EMP WHERE EMP_ID = 1").toInt(), 20);
    EXPECT_EQ(Outside("SELECT EMP_KIND FROM EMP WHERE EMP_ID = 1").toInt(), 2);
    EXPECT_EQ(Outside("SELECT EMP_FLAG FROM EMP WHERE EMP_ID = 1").toInt(), before ? 0 : 1);

    // the date editor reads what is typed; an empty entry clears the date
    grid->GoTo(1, 2);
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    auto *date = qobject_cast<GridDateEdit *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_TRUE(date);
    date->Line()->clear();
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(ds->Field("EMP_DADM").isNull());
    EXPECT_TRUE(grid->PostRow());
    EXPECT_TRUE(Outside("SELECT EMP_DADM FROM EMP WHERE EMP_ID = 2").isNull());

    // a date that does not exist is refused and stays in its cell, with the focus, to be corrected
    {
        ModalDriver driver;
        grid->GoTo(1, 2);
        grid->edit(grid->currentIndex());
        QApplication::processEvents();
        date = qobject_cast<GridDateEdit *>(grid->indexWidget(grid->currentIndex()));
        ASSERT_TRUE(date);
        date->Line()->setText("31.02.2026");
        PressKey(Qt::Key_Return);
        Settle();
        ASSERT_EQ(driver.messages.size(), 1);
        EXPECT_TRUE(driver.messages[0].contains("не существует")) << driver.messages[0].toStdString();
        date = qobject_cast<GridDateEdit *>(grid->indexWidget(grid->model()->index(1, 2)));
        ASSERT_TRUE(date);
        EXPECT_EQ(date->Line()->text(), "31.02.2026");
        EXPECT_EQ(window->focusWidget(), date->Line());
        ShowActive(window.get());  // the message box gave the window back
        EXPECT_TRUE(ds->Field("EMP_DADM").isNull());
        date->Line()->setText("28.02.2026");
        PressKey(Qt::Key_Return);
        EXPECT_EQ(ds->Field("EMP_DADM").toDate(), QDate(2026, 2, 28));
    }
}

TEST_F(GridKitWidgetTest, TwoLevelTitlesAreNotClippedAndWidthsAreKept)
{
    const QString ini = db.Dir().File("grid.ini");
    {
        auto *placement = new PlacementStorage(window.get(), ini);
        grid->SetDataSet(*ds, Columns());
        grid->KeepColumnWidths(placement);
        Show();
        auto *header = static_cast<GridHeader *>(grid->horizontalHeader());
        const QFontMetrics fm(header->font());
        // two bands: the shared upper title and the column's own; each fits its text
        EXPECT_GE(header->TitleHeight(), 2 * fm.lineSpacing());
        for (int c = 0; c < grid->Model()->columnCount(); ++c)
            for (const QString &word : grid->Model()->Column(c).LowerTitle().split(' '))
                EXPECT_LE(fm.horizontalAdvance(word), grid->columnWidth(c)) << word.toStdString();
        grid->setColumnWidth(7, 333);
        window->close();
    }
    EXPECT_TRUE(SettingsFile(ini).ReadString("GridWindow", "Columns.DBGEmp").contains("333"));

    // the next window of the kind opens with the width the user left
    window.reset();
    window = std::make_unique<QWidget>();
    window->setObjectName("GridWindow");
    auto *lay = new QVBoxLayout(window.get());
    grid = new DataGrid(window.get());
    grid->setObjectName("DBGEmp");
    lay->addWidget(grid);
    auto *placement = new PlacementStorage(window.get(), ini);
    grid->SetDataSet(*ds, Columns());
    grid->KeepColumnWidths(placement);
    Show();
    EXPECT_EQ(grid->columnWidth(7), 333);
}

TEST_F(GridKitWidgetTest, TreeGridFoldsByKeysAndByItsMarker)
{
    MemTable t({{"ID", ColumnType::Integer}, {"PARENT", ColumnType::Integer}, {"NAME", ColumnType::Text, 30}});
    t.Open();
    t.AppendValues({1, 0, "Поликлиника"});
    t.AppendValues({2, 1, "Регистратура"});
    t.AppendValues({3, 0, "Стационар"});
    grid->SetTable(t, {GridColumn::Of("NAME", "Наименование", 220)});
    grid->SetTree("ID", "PARENT", 0);
    Show();
    EXPECT_EQ(grid->Model()->RowCount(), 3);
    grid->GoTo(0, 0);
    PressKey(Qt::Key_Minus);
    EXPECT_EQ(grid->Model()->RowCount(), 2);
    PressKey(Qt::Key_Plus);
    EXPECT_EQ(grid->Model()->RowCount(), 3);
    // a click on the fold marker folds too
    auto *delegate = grid->Delegate();
    const QRect cell = grid->visualRect(grid->Model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + delegate->kIndentStep / 2, cell.center().y()));
    EXPECT_EQ(grid->Model()->RowCount(), 2);
    grid->ExpandAll();
    EXPECT_EQ(grid->Model()->Depth(1), 1);
    EXPECT_EQ(delegate->TreeIndent(grid->Model()->index(1, 0)), 2 * GridDelegate::kIndentStep);
    window.reset();  // the grid before the table it shows, which ends with this test
}

// --- the department tree ------------------------------------------------------------------------------

TEST(GridKitDeptTree, RootsBranchesNeighboursAndTheRowFollowingTheTree)
{
    TestApp();
    MemTable t({{"DEP_ID", ColumnType::Integer}, {"DEP_PARENT", ColumnType::Integer}, {"DEP", ColumnType::Text, 60}});
    t.Open();
    t.AppendValues({100, 0, "Городская больница"});
    t.AppendValues({101, 100, "01 Терапия"});
    t.AppendValues({102, 100, "02 Хирургия"});
    t.AppendValues({103, 101, "Палата интенсивной терапии"});
    t.AppendValues({104, 100, "Приёмное отделение"});
    DeptTree tree;
    tree.SetSource(t, "DEP_ID", "DEP_PARENT", "DEP");
    ShowActive(&tree);

    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "Городская больница");
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_EQ(root->foreground(0).color(), DeptTree::RootColor());
    EXPECT_EQ(root->childCount(), 3);
    EXPECT_TRUE(tree.KeyHasChildren(Value(101)));
    EXPECT_FALSE(tree.KeyHasChildren(Value(103)));

    // the lines of the print: level, whether departments hang under it, the text, in tree order
    const auto lines = tree.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_TRUE(lines[1].hasChildren);
    EXPECT_EQ(lines[2].text, "Палата интенсивной терапии");
    EXPECT_EQ(lines[2].level, 2);
    EXPECT_EQ(lines[4].text, "Приёмное отделение");

    // choosing a node makes its row current
    ASSERT_TRUE(tree.SelectKey(Value(102)));
    EXPECT_EQ(t.Field("DEP_ID").toInt(), 102);
    EXPECT_FALSE(tree.CurrentIsRoot());
    // the neighbour of a node is the next one outside its branch, or the one before the last
    EXPECT_EQ(tree.NeighbourKey().toInt(), 104);
    tree.SelectKey(Value(104));
    EXPECT_EQ(tree.NeighbourKey().toInt(), 102);
    tree.SelectKey(Value(103));
    EXPECT_EQ(tree.NeighbourKey().toInt(), 102);

    // folding all leaves the selection on the root of its branch; rebuilding keeps the node
    tree.CollapseAllNodes();
    EXPECT_TRUE(tree.CurrentIsRoot());
    tree.ExpandAllNodes();
    tree.SelectKey(Value(103));
    t.Locate({{"DEP_ID", 103}});
    t.SetField("DEP", "ПИТ");
    EXPECT_EQ(tree.CurrentText(), "ПИТ");
    t.Append({{"DEP_ID", 105}, {"DEP_PARENT", 102}, {"DEP", "Перевязочная"}});
    EXPECT_EQ(tree.CurrentKey().toInt(), 103);
    EXPECT_TRUE(tree.KeyHasChildren(Value(102)));
    // a row not saved yet (no key) has no node
    t.Append({{"DEP_PARENT", 100}, {"DEP", "Без ключа"}});
    EXPECT_EQ(tree.Lines().size(), 6u);
}

TEST(ContentFit, WindowsOpenWideEnoughAndCutTextsShowTheirBeginningWithTheWholeText)
{
    TestApp();
    const QString longNote = QStringLiteral("Заведующий отделением - врач-терапевт высшей квалификационной категории");
    const QString wideNote = QStringLiteral("Медицинская сестра процедурного кабинета");  // over 40 letters
    MemTable t({{"NAME", ColumnType::Text, 80}, {"NOTE", ColumnType::Text, 100}, {"WIDE", ColumnType::Text, 100}});
    t.Open();
    t.AppendValues({"Иванов", "коротко", wideNote});
    t.AppendValues({"Константинопольский", longNote, "коротко"});

    QWidget window;
    window.resize(320, 300);
    auto *lay = new QVBoxLayout(&window);
    auto *bar = new QToolBar(&window);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char *caption : {"Добавить", "Редактировать", "Удалить", "Выбрать", "Печать", "Список работников", "Выход"})
        bar->addAction(QString::fromUtf8(caption));
    lay->addWidget(bar);
    auto *ratl = new QLineEdit(longNote, &window);  // a value shown, not typed
    ratl->setReadOnly(true);
    auto *code = new QLineEdit(QStringLiteral("12"), &window);
    code->setToolTip(QStringLiteral("Код профессии"));
    code->setFixedWidth(80);
    auto *list = new QComboBox(&window);
    list->addItems({longNote, QStringLiteral("ПКГ 1")});
    list->setFixedWidth(160);
    lay->addWidget(ratl);
    lay->addWidget(code);
    lay->addWidget(list);
    auto *grid = new DataGrid(&window);
    const int wide = grid->fontMetrics().horizontalAdvance(wideNote) + 40;
    grid->SetTable(t, {GridColumn::Of("NAME", "Фамилия", 60), GridColumn::Of("NOTE", "Примечание", 60),
                       GridColumn::Of("WIDE", "Должность", wide)});
    grid->SetReadOnly(true);
    lay->addWidget(grid, 1);

    // a text column takes its longest text, up to the cap
    const QFontMetrics fm(grid->font());
    grid->FitColumnsToContent(150);
    EXPECT_GE(grid->columnWidth(0), fm.horizontalAdvance(QStringLiteral("Константинопольский")));
    EXPECT_EQ(grid->columnWidth(1), 150);
    EXPECT_EQ(grid->columnWidth(2), wide);  // never narrowed

    ShowActive(&window);
    auto *extension = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_TRUE(extension);
    EXPECT_TRUE(extension->isVisible());  // too narrow: commands behind "»"
    FitWindowToContent(window);
    Settle();
    EXPECT_FALSE(extension->isVisible());
    EXPECT_EQ(MissingContentWidth(window), 0);  // the list's fixed width is not the window's to change
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);  // every column in sight
    EXPECT_GE(ratl->width(), ratl->fontMetrics().horizontalAdvance(longNote));

    // a cell cut by its column shows its whole text as tooltip; one that fits (however long) none
    auto tipOf = [&](int row, int column) {
        QToolTip::hideText();  // gone after a short delay
        QElapsedTimer gone;
        gone.start();
        while (QToolTip::isVisible() && gone.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOf(1, 1), longNote);
    EXPECT_EQ(tipOf(0, 2), QString());
    EXPECT_EQ(tipOf(0, 1), QString());

    // fields narrower than their texts: the beginning shown, the whole text as tooltip while cut
    grid->setFocus();
    window.resize(300, window.height());
    Settle();
    KeepTextsWhole(window);
    Settle();
    EXPECT_EQ(ratl->cursorPosition(), 0);
    EXPECT_EQ(ratl->toolTip(), longNote);
    EXPECT_EQ(code->toolTip(), "Код профессии");  // fits: the field's own tooltip stays
    EXPECT_EQ(list->toolTip(), longNote);
    list->setCurrentIndex(1);
    EXPECT_EQ(list->toolTip(), QString());
    ratl->setText(QStringLiteral("ТС-1"));
    EXPECT_EQ(ratl->toolTip(), QString());
    code->setText(longNote + longNote);
    EXPECT_EQ(code->cursorPosition(), 0);
    EXPECT_EQ(code->toolTip(), longNote + longNote);
    code->setText(QStringLiteral("7"));
    EXPECT_EQ(code->toolTip(), "Код профессии");
}
