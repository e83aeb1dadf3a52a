/*
 * Builds the window that calculates new base rates (salaries) for a department's employee list or
 * staff list, lets the new values be edited in the grid, writes them back and prints them. An
 * IndexationRate object owns the lists, the lookups, the calculation and the saves; the window
 * reads its settings from the boxes and calls it for the current tab. An employee row holds one
 * old and one new rate, while a staff row holds six of each, five levels plus one for vacancies.
 * Sorting, computing, saving and printing all commit the open cell editor first, so a value still
 * being typed is included.
 */
#include "bulk/BrowseIndexationRate.h"
#include "session/DMVirmena.h"
#include "bulk/BulkWidgets.h"
#include "bulk/core/ChangeRatePrint.h"
#include "reports/preview/ReportPreview.h"
#include "ui/DataGrid.h"
#include "ui/DeptTreeCombo.h"
#include "ui/ErrorHandler.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {
using Page = IndexationRate::Page;

// Turns a UTF-8 literal, such as a Cyrillic caption, into a QString.
QString S(const char *text) { return QString::fromUtf8(text); }

// Makes a named push button with auto-default off, so it never takes the default-button role.
QPushButton *Button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(S(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
}

BrowseIndexationRate::BrowseIndexationRate(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("BrowseIndexationRate"), QStringLiteral("Индексация окладов"), parent)
{
    SetHelp(1021);
    setMinimumSize(600, 500);
    resize(1100, 640);

    // IndexationRate is made first because the department box and the grids read its lookups and
    // lists.
    m_ix = std::make_unique<IndexationRate>(dm.DBVirmena, dm.ReadTransVirmena, dm.OrganisationKey);
    // Further down, opened decides whether the list, compute, save and print buttons can be used.
    const bool opened = RunAction(this, [&] { m_ix->Open(); });

    auto *warning = new QLabel(S(IndexationRate::WarningLabel), this);
    warning->setObjectName(QStringLiteral("L_Warning"));
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));

    E_Dep = new DeptTreeCombo(this);
    E_Dep->setObjectName(QStringLiteral("E_Dep"));
    E_Dep->SetSource(m_ix->Lookups.Departments, QStringLiteral("DEP_ID"), QStringLiteral("DEP_PARENT"),
                     QStringLiteral("DEP_TEXT"));
    E_Dep->setMinimumWidth(320);
    auto *depLabel = new QLabel(QStringLiteral("Подразделение :"), this);
    NMakeList = Button(this, "NMakeList", "Сформировать список сотрудников");
    // wide enough for the longer caption of the staff page
    NMakeList->setMinimumWidth(NMakeList->fontMetrics().horizontalAdvance(QStringLiteral("Сформировать список штатных единиц")) + 24);

    // The percent box starts at 10 and the sum box at 0, so both boxes hold a number from the
    // start.
    E_Percent = NumberBox(this, "E_Percent", QStringLiteral("10"));
    auto *percentLabel = new QLabel(QStringLiteral("% увеличения оклада :"), this);
    GBMethod = new QGroupBox(QStringLiteral("Способ расчета"), this);
    GBMethod->setObjectName(QStringLiteral("GBMethod"));
    RBPercent = new QRadioButton(QStringLiteral("Процент"), GBMethod);
    RBPercent->setObjectName(QStringLiteral("RBPercent"));
    RBSum = new QRadioButton(QStringLiteral("Сумма"), GBMethod);
    RBSum->setObjectName(QStringLiteral("RBSum"));
    // Percent is the default method; checking RBSum makes NComputeClick pass the sum method.
    RBPercent->setChecked(true);
    auto *methodLayout = new QHBoxLayout(GBMethod);
    methodLayout->addWidget(RBPercent);
    methodLayout->addWidget(RBSum);
    L_Sum = new QLabel(QStringLiteral("или сумма"), this);
    E_Sum = NumberBox(this, "E_Sum", QStringLiteral("0"));
    CBRound = new QCheckBox(QStringLiteral("Округлять до рублей"), this);
    CBRound->setObjectName(QStringLiteral("CBRound"));

    NCompute = Button(this, "NCompute", "Выполнить расчет новых окладов");
    NSave = Button(this, "NSave", "Сохранить новые оклады в картотеке");
    NPrint = Button(this, "NPrint", "Печать");
    NClose = Button(this, "NClose", "Закрыть");

    auto *top = new QGridLayout;
    top->addWidget(depLabel, 0, 0);
    top->addWidget(E_Dep, 0, 1, 1, 3);
    top->addWidget(NMakeList, 0, 4);
    top->addWidget(percentLabel, 1, 0);
    top->addWidget(E_Percent, 1, 1);
    // The method group spans rows 1 and 2, beside the percent box and the rounding check box.
    top->addWidget(GBMethod, 1, 2, 2, 1);
    auto *sumRow = new QHBoxLayout;
    sumRow->addWidget(L_Sum);
    sumRow->addWidget(E_Sum);
    sumRow->addStretch();
    top->addLayout(sumRow, 1, 3);
    top->addWidget(CBRound, 2, 1);
    top->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NCompute);
    buttons->addWidget(NSave);
    buttons->addWidget(NPrint);
    buttons->addStretch();
    buttons->addWidget(NClose);

    // The grids are built before the tabs because BuildPage moves them into each tab.
    BuildEmployeeGrid();
    BuildStaffGrid();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Tab 0 is employees and tab 1 is staff; CurrentPage and SetPage rely on this order.
    PageControl->addTab(BuildPage(Page::Employees), QStringLiteral("Картотека"));
    PageControl->addTab(BuildPage(Page::Staff), QStringLiteral("Штатное расписание"));

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addWidget(warning);
    main->addLayout(top);
    main->addLayout(buttons);
    main->addWidget(PageControl, 1);

    connect(NMakeList, &QPushButton::clicked, this, [this] { NMakeListClick(); });
    connect(NCompute, &QPushButton::clicked, this, [this] { NComputeClick(); });
    connect(NSave, &QPushButton::clicked, this, [this] { NSaveClick(); });
    connect(NPrint, &QPushButton::clicked, this, [this] { NPrintClick(); });
    connect(NClose, &QPushButton::clicked, this, [this] { close(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

    DBGEmpList->KeepColumnWidths(Placement());
    DBGStaffList->KeepColumnWidths(Placement());
    // Without opened data, all four commands that read or write the lists are disabled.
    if (!opened) {
        for (QPushButton *b : {NMakeList, NCompute, NSave, NPrint}) b->setEnabled(false);
    }
    // Sets the captions and the visibility of the sum controls for the starting tab.
    PageChanged();
}

BrowseIndexationRate::~BrowseIndexationRate()
{
    // the grids go before the lists they show
    delete DBGEmpList;
    delete DBGStaffList;
    delete E_Dep;
}

// One tab: a tick toolbar whose names start with Emp or Staff, over the page's grid, which is
// moved here from where it was built.
QWidget *BrowseIndexationRate::BuildPage(Page page)
{
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    TickCommands t{[this] { NMarkClick(); }, [this] { NUnmarkClick(); }, [this] { NMarkAllClick(); },
                   [this] { NUnmarkAllClick(); }, [this] { NInvertClick(); }};
    layout->addLayout(TickToolBar(w, page == Page::Employees ? QStringLiteral("Emp") : QStringLiteral("Staff"), t));
    DataGrid *grid = Grid(page);
    grid->setParent(w);
    layout->addWidget(grid, 1);
    return w;
}

// Only the tick and RATE_NEW can be edited, so a calculated rate can be corrected by hand; the
// lookup columns show text and sort by it.
void BrowseIndexationRate::BuildEmployeeGrid()
{
    BulkLookups &l = m_ix->Lookups;
    std::vector<GridColumn> columns = {
        GridColumn::Of("FLAG", "V", 28).Kind(GridColumnKind::Check).NoFilter(),
        GridColumn::Of("EMP_TAB", "Таб. N", 60).ReadOnly(),
        GridColumn::Of("EMP_FNAME", "Фамилия", 130).ReadOnly(),
        GridColumn::Of("EMP_NNAME", "Имя", 100).ReadOnly(),
        GridColumn::Of("EMP_SNAME", "Отчество", 120).ReadOnly(),
        GridColumn::Of("RATE", "Старый оклад", 95).Kind(GridColumnKind::Money).ReadOnly(),
        GridColumn::Of("RATE_NEW", "Новый оклад", 95).Kind(GridColumnKind::Money),
        GridColumn::Of("PROF_ID", "Профессия", 170).Lookup(l.Professions, "PROF_ID", "PROF_DEF").ReadOnly().SortBy("PROF_DEF"),
        GridColumn::Of("QUAC_ID", "Категория", 100).Lookup(l.Categories, "QUAC_ID", "QUAC_DEF").ReadOnly().SortBy("QUAC_DEF"),
        GridColumn::Of("QUAL_ID", "Квал-ый уровень", 110).Lookup(l.Levels, "QUAL_ID", "QUAL_DEF").ReadOnly().SortBy("QUAL_DEF"),
        GridColumn::Of("DEP_ID", "Подразделение", 200).Lookup(l.Departments, "DEP_ID", "DEP_DEF").ReadOnly().SortBy("DEP_DEF"),
    };
    DBGEmpList = new DataGrid(this);
    DBGEmpList->setObjectName(QStringLiteral("DBGEmpList"));
    DBGEmpList->SetTable(m_ix->EmpList, std::move(columns));
    DBGEmpList->SetFilterRowVisible(true);
    // The tick column stays in view while scrolling sideways.
    DBGEmpList->SetFrozenColumns(1);
    DBGEmpList->SetTitleSort(false);  // sorted here, so that the order outlives the list
    connect(DBGEmpList, &DataGrid::titleClicked, this, [this](int c) { TitleClicked(Page::Employees, c); });
    DBGEmpList->installEventFilter(this);
}

// Builds 16 columns: tick, profession code and name, six old rates, six new rates and the
// department.
void BrowseIndexationRate::BuildStaffGrid()
{
    BulkLookups &l = m_ix->Lookups;
    std::vector<GridColumn> columns = {
        GridColumn::Of("FLAG", "V", 28).Kind(GridColumnKind::Check),
        GridColumn::Of("PROF_COD", "Профессия|Код", 55).ReadOnly(),
        GridColumn::Of("PROF_DEF", "Профессия|Наименование", 170).ReadOnly(),
    };
    // The captions for the six rate levels; index i pairs with StaffOldFields()[i] and
    // StaffNewFields()[i], so level 1's old rate sits under the caption ending in 1.
    const char *levels[6] = {"1", "2", "3", "4", "5", "Для вакансий"};
    for (size_t i = 0; i < 6; ++i)
        columns.push_back(GridColumn::Of(IndexationRate::StaffOldFields()[i], S("Старый оклад|") + S(levels[i]), 80)
                              .Kind(GridColumnKind::Money)
                              .ReadOnly());
    // The new rates can be edited, unlike the old ones.
    for (size_t i = 0; i < 6; ++i)
        columns.push_back(
            GridColumn::Of(IndexationRate::StaffNewFields()[i], S("Новый оклад|") + S(levels[i]), 80).Kind(GridColumnKind::Money));
    columns.push_back(GridColumn::Of("DEP_ID", "Подразделение", 200).Lookup(l.Departments, "DEP_ID", "DEP_DEF").ReadOnly().SortBy("DEP_DEF"));
    // This grid has no filter row, which is why NMakeListClick applies the filter only on the
    // employee page.
    DBGStaffList = new DataGrid(this);
    DBGStaffList->setObjectName(QStringLiteral("DBGStaffList"));
    DBGStaffList->SetTable(m_ix->StaffList, std::move(columns));
    // Tick, code and name stay fixed while the twelve rate columns scroll.
    DBGStaffList->SetFrozenColumns(3);
    DBGStaffList->SetTitleSort(false);
    connect(DBGStaffList, &DataGrid::titleClicked, this, [this](int c) { TitleClicked(Page::Staff, c); });
    DBGStaffList->installEventFilter(this);
}

// Any index other than 1 counts as the employee page.
IndexationRate::Page BrowseIndexationRate::CurrentPage() const
{
    return PageControl->currentIndex() == 1 ? Page::Staff : Page::Employees;
}

void BrowseIndexationRate::SetPage(Page page)
{
    PageControl->setCurrentIndex(page == Page::Staff ? 1 : 0);
}

DataGrid *BrowseIndexationRate::Grid(Page page) const
{
    return page == Page::Employees ? DBGEmpList : DBGStaffList;
}

// The list of the current tab, which all the tick commands act on.
MemTable &BrowseIndexationRate::CurrentList()
{
    return m_ix->List(CurrentPage());
}

void BrowseIndexationRate::PageChanged()
{
    // Both button captions follow the tab.
    const bool employees = CurrentPage() == Page::Employees;
    NMakeList->setText(employees ? QStringLiteral("Сформировать список сотрудников")
                                 : QStringLiteral("Сформировать список штатных единиц"));
    NSave->setText(employees ? QStringLiteral("Сохранить новые оклады в картотеке")
                             : QStringLiteral("Сохранить новые оклады в штатном расписании"));
    // the staff page always uses the percentage
    GBMethod->setVisible(employees);
    L_Sum->setVisible(employees);
    E_Sum->setVisible(employees);
}

// Sorts the data and not the grid, since title sorting is off for both grids.
void BrowseIndexationRate::TitleClicked(Page page, int column)
{
    DataGrid *grid = Grid(page);
    const GridColumn &c = grid->Model()->Column(column);
    // The check reads the column's field, not its caption.
    if (c.field == QLatin1String("FLAG")) return;  // the tick column does not sort
    const QString field = c.sortField.isEmpty() ? c.field : c.sortField;
    // The cell being edited is committed before the rows move, so its value stays with its row.
    grid->CommitEditor();
    // Employees sort through IndexationRate; the staff list is sorted directly, and only once it
    // is open, so a click before any staff list is built changes no rows.
    if (page == Page::Employees) m_ix->SortEmployees(field);
    else if (m_ix->StaffList.IsOpen()) m_ix->StaffList.Sort({{field, false}});
    grid->Model()->SetSortColumn(column);
}

// --- commands ----------------------------------------------------------------------------------

void BrowseIndexationRate::NMakeListClick()
{
    const Value dep = E_Dep->CurrentKey();
    // Nothing happens until a department is chosen.
    if (dep.isNull()) return;
    const Page page = CurrentPage();
    WaitCursor wait;
    // Builds the list for the current tab from the department key; whatever happens inside
    // RunAction, the grid is still moved to its first row afterwards.
    RunAction(this, [&] {
        if (page == Page::Employees) m_ix->MakeEmployeeList(dep.toInt64());
        else m_ix->MakeStaffList(dep.toInt64());
    });
    // the filter row's conditions hold for the new list too
    if (page == Page::Employees) DBGEmpList->ApplyFilterNow();
    // Starts on the first row of the new list.
    Grid(page)->GoTo(0);
}

// Fills in the new rates of the current list from the percent or, on the employee page, from a
// sum.
void BrowseIndexationRate::NComputeClick()
{
    Grid(CurrentPage())->CommitEditor();
    // The method and sum are read on both tabs, even though the staff tab hides the sum controls.
    const auto method = RBSum->isChecked() ? IndexationRate::Method::Sum : IndexationRate::Method::Percent;
    // An empty or unparsable sum counts as 0, so a blank box gives a Money of 0.
    const Money sum = Money::FromDouble(ParseNumberBox(E_Sum->text()).value_or(0));
    std::optional<CheckFailure> refused;
    RunAction(this, [&] {
        // The percent is passed as parsed, possibly empty, and Compute returns a failure value
        // when it refuses the input.
        refused = m_ix->Compute(CurrentPage(), ParseNumberBox(E_Percent->text()), method, sum, CBRound->isChecked());
    });
    // On a refusal, the percent box gets focus with its text selected, ready to be retyped.
    if (refused) {
        ShowMessage(this, refused->message);
        E_Percent->setFocus();
        E_Percent->selectAll();
    }
}

// Writes the new rates of the current tab back to the employee file or to the staff schedule.
void BrowseIndexationRate::NSaveClick()
{
    const Page page = CurrentPage();
    Grid(page)->CommitEditor();
    WaitCursor wait;
    try {
        if (page == Page::Employees) m_ix->SaveEmployees();
        else m_ix->SaveStaff();
    } catch (const std::exception &e) {
        // The pointer is restored before either message box, so the wait cursor does not stay over
        // the dialog.
        wait.Restore();
        ShowErrorMessage(this, RefusedCommandText(e));
        return;
    }
    wait.Restore();
    // The success message differs by page.
    ShowMessage(this, S(page == Page::Employees ? IndexationRate::EmployeesSaved : IndexationRate::StaffSaved));
}

// Commits the editor so the printout includes the last typed value, gathers the report data for
// the page and previews it with that page's template.
void BrowseIndexationRate::NPrintClick()
{
    const Page page = CurrentPage();
    Grid(page)->CommitEditor();
    ReportDataSet data;
    ChangeRateReportData(*m_ix, page, data);
    RunAction(this, [&] { ShowReportPreview(this, ChangeRateTemplate(page), data); });
}

void BrowseIndexationRate::NMarkClick() { Ticks::SetCurrent(CurrentList(), true); }
void BrowseIndexationRate::NUnmarkClick() { Ticks::SetCurrent(CurrentList(), false); }
void BrowseIndexationRate::NMarkAllClick() { Ticks::SetAll(CurrentList(), true); }
void BrowseIndexationRate::NUnmarkAllClick() { Ticks::SetAll(CurrentList(), false); }
void BrowseIndexationRate::NInvertClick() { Ticks::Invert(CurrentList()); }

// --- life --------------------------------------------------------------------------------------

bool BrowseIndexationRate::eventFilter(QObject *watched, QEvent *event)
{
    // the space bar ticks the current row and moves on, in either list
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        for (Page page : {Page::Employees, Page::Staff})
            if (watched == Grid(page) && !Grid(page)->Model()->RowEditing()) {
                Ticks::FlipAndNext(m_ix->List(page));
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

// Each first showing opens on the employee tab.
void BrowseIndexationRate::OnFirstShow()
{
    SetPage(Page::Employees);
}

