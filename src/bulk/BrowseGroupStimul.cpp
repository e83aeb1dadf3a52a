/*
 * Builds the window that adds or removes one kind of allowance for the ticked rows of an employee
 * list or a staff list, and shows the current row's own allowances in a detail grid under each
 * list, where they can also be edited. A GroupStimul object owns the lists, the detail data sets,
 * the lookups, the checks and the writes; the window turns clicks and keys into calls on it and
 * then refreshes the detail. Each of the two tabs pairs a list grid with a detail grid, and every
 * command works on the current tab. Building a list, running the action, inserting and closing all
 * post the detail grid's pending row first, and a refused post stops the command. The m_syncing
 * flag keeps row changes from refreshing the detail one row at a time while a list is being
 * rebuilt.
 */
#include "bulk/BrowseGroupStimul.h"
#include "session/DMVirmena.h"
#include "bulk/BulkWidgets.h"
#include "ui/DataGrid.h"
#include "ui/DeptTreeCombo.h"
#include "ui/EditActions.h"
#include "ui/ErrorHandler.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {
using Page = GroupStimul::Page;
using Action = GroupStimul::Action;

// Turns UTF-8 literal text, such as the Cyrillic captions, into a QString.
QString S(const char *text) { return QString::fromUtf8(text); }

// Makes a named push button with auto-default turned off, so it never takes the default-button
// role that Enter would press.
QPushButton *Button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(S(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Makes a flat, text-only tool button for the add and delete bar above each detail grid; the name
// is a QString because callers build it from the page prefix.
QToolButton *ToolButton(QWidget *parent, const QString &name, const char *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(S(text));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}
}

BrowseGroupStimul::BrowseGroupStimul(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("BrowseGroupStimul"), QStringLiteral("Групповая обработка доплат"), parent)
{
    SetHelp(1022);
    setMinimumSize(800, 500);
    resize(1100, 700);

    // The data object is made before any widget, because the department box, the allowance box and
    // every grid read its lookups and tables.
    m_gs = std::make_unique<GroupStimul>(dm.DBVirmena, dm.ReadTransVirmena, dm.OrganisationKey);
    // opened records whether RunAction got through Open; when it did not, the window is still
    // built, but the list and run buttons are disabled further down.
    const bool opened = RunAction(this, [&] { m_gs->Open(); });

    auto *warning = new QLabel(S(GroupStimul::WarningLabel), this);
    warning->setObjectName(QStringLiteral("L_Warning"));
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));

    E_Dep = new DeptTreeCombo(this);
    E_Dep->setObjectName(QStringLiteral("E_Dep"));
    // The combo shows departments as a tree keyed by DEP_ID and linked by DEP_PARENT; its current
    // key is what the list command reads.
    E_Dep->SetSource(m_gs->Lookups.Departments, QStringLiteral("DEP_ID"), QStringLiteral("DEP_PARENT"),
                     QStringLiteral("DEP_TEXT"));
    E_Dep->setMinimumWidth(320);
    NMakeList = Button(this, "NMakeList", "Сформировать список сотрудников");
    // Sized for the longer staff-page caption, so the button keeps its width when PageChanged
    // swaps the text.
    NMakeList->setMinimumWidth(NMakeList->fontMetrics().horizontalAdvance(QStringLiteral("Сформировать список штатных единиц")) + 24);

    CBAction = new QComboBox(this);
    CBAction->setObjectName(QStringLiteral("CBAction"));
    CBAction->addItem(QStringLiteral("Добавить доплату"));
    CBAction->addItem(QStringLiteral("Удалить доплату"));
    CBAction->setCurrentIndex(-1);  // nothing chosen at first
    CBAction->setMinimumWidth(170);
    CBStimul = new QComboBox(this);
    CBStimul->setObjectName(QStringLiteral("CBStimul"));
    {
        const MemTable &k = m_gs->Lookups.Kinds;
        // The kinds are added only when the lookup is open; each item shows STIM_TEXT and stores
        // STIM_ID as a qlonglong, which is the type SetKind searches for and CurrentKind reads
        // back.
        if (k.IsOpen())
            for (int r = 0; r < k.RecordCount(); ++r)
                CBStimul->addItem(k.ValueAt(r, k.ColumnIndex("STIM_TEXT")).toString(),
                                  QVariant::fromValue<qlonglong>(k.ValueAt(r, k.ColumnIndex("STIM_ID")).toInt64()));
    }
    // Left empty, so a kind has to be chosen on purpose; until then CurrentKind returns 0.
    CBStimul->setCurrentIndex(-1);
    CBStimul->setMinimumWidth(380);
    CBStimul->setMaxVisibleItems(20);
    // Percent and sum start blank; ActionChanged enables them only when the action is adding.
    E_Percent = NumberBox(this, "E_Percent", QString());
    E_Sum = NumberBox(this, "E_Sum", QString());
    NExecute = Button(this, "NExecute", "Выполнить");
    NClose = Button(this, "NClose", "Закрыть");

    // Three rows: department and list button, action and kind, then percent, sum, the run button
    // and the close button; column 5 takes any spare width.
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Подразделение :"), this), 0, 0);
    top->addWidget(E_Dep, 0, 1, 1, 5);
    top->addWidget(NMakeList, 0, 6);
    top->addWidget(new QLabel(QStringLiteral("Действие :"), this), 1, 0);
    top->addWidget(CBAction, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Доплата :"), this), 1, 2);
    top->addWidget(CBStimul, 1, 3, 1, 4);
    top->addWidget(new QLabel(QStringLiteral("% :"), this), 2, 0);
    auto *amounts = new QHBoxLayout;
    amounts->addWidget(E_Percent);
    amounts->addSpacing(12);
    amounts->addWidget(new QLabel(QStringLiteral("или Сумма :"), this));
    amounts->addWidget(E_Sum);
    amounts->addSpacing(12);
    amounts->addWidget(NExecute);
    amounts->addStretch();
    amounts->addWidget(NClose);
    top->addLayout(amounts, 2, 1, 1, 6);
    top->setColumnStretch(5, 1);

    // The grids are made first because BuildPage moves the existing list and detail grids into
    // each tab.
    BuildGrids();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Tab 0 is employees and tab 1 is staff; CurrentPage and SetPage depend on this order.
    PageControl->addTab(BuildPage(Page::Employees), QStringLiteral("Картотека"));
    PageControl->addTab(BuildPage(Page::Staff), QStringLiteral("Штатное расписание"));

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addWidget(warning);
    main->addLayout(top);
    main->addWidget(PageControl, 1);

    connect(NMakeList, &QPushButton::clicked, this, [this] { NMakeListClick(); });
    connect(NExecute, &QPushButton::clicked, this, [this] { NExecuteClick(); });
    connect(NClose, &QPushButton::clicked, this, [this] { close(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(CBAction, &QComboBox::currentIndexChanged, this, [this] { ActionChanged(); });
    // a non-zero value in one box empties the other
    connect(E_Percent, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Empty or unparsable text counts as 0. Typing 5 in percent clears the sum, while clearing
        // percent or typing 0 leaves the sum as it is.
        if (ParseNumberBox(t).value_or(0) != 0 && !E_Sum->text().isEmpty()) E_Sum->clear();
    });
    connect(E_Sum, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (ParseNumberBox(t).value_or(0) != 0 && !E_Percent->text().isEmpty()) E_Percent->clear();
    });

    // All four grids save and restore their column widths through the window's placement.
    for (DataGrid *g : {DBGEmpList, DBGStaffList, DBGEmpStimul, DBGStaffStimul}) g->KeepColumnWidths(Placement());
    // Only building a list and running are blocked; the tick and detail commands stay clickable.
    if (!opened) {
        for (QPushButton *b : {NMakeList, NExecute}) b->setEnabled(false);
    }
    // Called once by hand so the starting state matches the boxes: with no action chosen both
    // amount boxes are disabled, and the list button gets the employee caption.
    ActionChanged();
    PageChanged();
}

BrowseGroupStimul::~BrowseGroupStimul()
{
    // the grids go before the lists and data sets they show
    delete DBGEmpStimul;
    delete DBGStaffStimul;
    delete DBGEmpList;
    delete DBGStaffList;
    delete E_Dep;
}

// Makes the two list grids, in which only the FLAG tick column is editable, and then the two
// detail grids.
void BrowseGroupStimul::BuildGrids()
{
    BulkLookups &l = m_gs->Lookups;
    std::vector<GridColumn> emp = {
        GridColumn::Of("FLAG", "V", 28).Kind(GridColumnKind::Check).NoFilter(),
        GridColumn::Of("EMP_TAB", "Таб. N", 60).ReadOnly().NoFilter(),
        GridColumn::Of("EMP_FNAME", "Фамилия", 130).ReadOnly().NoFilter(),
        GridColumn::Of("EMP_NNAME", "Имя", 100).ReadOnly().NoFilter(),
        GridColumn::Of("EMP_SNAME", "Отчество", 120).ReadOnly().NoFilter(),
        GridColumn::Of("PROF_ID", "Профессия", 170).Lookup(l.Professions, "PROF_ID", "PROF_DEF").ReadOnly().SortBy("PROF_DEF"),
        GridColumn::Of("QUAC_ID", "Категория", 100).Lookup(l.Categories, "QUAC_ID", "QUAC_DEF").ReadOnly().SortBy("QUAC_DEF"),
        GridColumn::Of("QUAL_ID", "Квал-ый уровень", 110).Lookup(l.Levels, "QUAL_ID", "QUAL_DEF").ReadOnly().SortBy("QUAL_DEF"),
        GridColumn::Of("EMPS_DADM", "Дата приема", 85).ReadOnly().NoFilter(),
        GridColumn::Of("EMPS_DDISM", "Дата увольнения", 95).ReadOnly().NoFilter(),
    };
    DBGEmpList = new DataGrid(this);
    DBGEmpList->setObjectName(QStringLiteral("DBGEmpList"));
    DBGEmpList->SetTable(m_gs->EmpList, std::move(emp));
    // The employee list shows a filter row, in which only the lookup columns take conditions, and
    // keeps the tick column in view while scrolling sideways.
    DBGEmpList->SetFilterRowVisible(true);
    DBGEmpList->SetFrozenColumns(1);

    std::vector<GridColumn> staff = {
        GridColumn::Of("FLAG", "V", 28).Kind(GridColumnKind::Check).NoFilter(),
        GridColumn::Of("DEP_ID", "Подразделение", 220).Lookup(l.Departments, "DEP_ID", "DEP_DEF").ReadOnly().SortBy("DEP_DEF"),
        GridColumn::Of("PROF_COD", "Профессия|Код", 55).ReadOnly().NoFilter(),
        GridColumn::Of("PROF_ID", "Профессия|Наименование", 220).Lookup(l.Professions, "PROF_ID", "PROF_DEF").ReadOnly().SortBy("PROF_DEF"),
        GridColumn::Of("STF_VACANCY", "Кол-во ставок", 80).Kind(GridColumnKind::Number).ReadOnly().NoFilter(),
    };
    DBGStaffList = new DataGrid(this);
    DBGStaffList->setObjectName(QStringLiteral("DBGStaffList"));
    DBGStaffList->SetTable(m_gs->StaffList, std::move(staff));
    DBGStaffList->SetFilterRowVisible(true);

    // Both list grids get the same wiring; page is captured by value so each lambda knows which
    // list it serves.
    for (Page page : {Page::Employees, Page::Staff}) {
        DataGrid *grid = ListGrid(page);
        grid->SetTitleSort(false);  // sorted here: the employee page keeps its column for the next list
        connect(grid, &DataGrid::titleClicked, this, [this, page](int c) { TitleClicked(page, c); });
        // Moving to another row in a list reloads that row's allowances into the detail grid
        // through ListRowChanged.
        connect(grid->Model(), &GridModel::currentRowChanged, this, [this, page] { ListRowChanged(page); });
        // The window filters key presses on the list grids so the space bar can tick rows; see
        // eventFilter.
        grid->installEventFilter(this);
    }
    DBGEmpStimul = BuildDetailGrid(Page::Employees);
    DBGStaffStimul = BuildDetailGrid(Page::Staff);
}

// Builds the editable allowance grid over one page's detail data set, with keyboard and
// context-menu access to insert and delete.
DataGrid *BrowseGroupStimul::BuildDetailGrid(Page page)
{
    const MemTable &kinds = m_gs->Lookups.Kinds;
    // The code and name columns both pick a kind from the Kinds lookup by STIM_ID, one showing
    // STIM_COD and one STIM_NAME, each with a 12-row drop list. The type column shows its two
    // captions for 1 and 2 and cannot be edited.
    std::vector<GridColumn> columns = {
        GridColumn::Of("STIM_ID_COD", "Выплаты|Код", 60).Lookup(kinds, "STIM_ID", "STIM_COD", {"STIM_COD", "STIM_NAME"}).ListRows(12).SortBy("STIM_COD"),
        GridColumn::Of("STIM_ID", "Выплаты|Наименование", 320).Lookup(kinds, "STIM_ID", "STIM_NAME", {"STIM_NAME", "STIM_COD"}).ListRows(12).SortBy("STIM_NAME"),
        GridColumn::Of("STIM_FLAG", "Выплаты|Вид", 130)
            .Pick({{Value(1), QStringLiteral("Компенсационные")}, {Value(2), QStringLiteral("Стимулирующие")}})
            .ReadOnly(),
        GridColumn::Of("STIM_PERCENT", "Процент", 80).Kind(GridColumnKind::Number),
        GridColumn::Of("STIM_SUM", "Сумма", 90).Kind(GridColumnKind::Money),
    };
    auto *grid = new DataGrid(this);
    grid->setObjectName(page == Page::Employees ? QStringLiteral("DBGEmpStimul") : QStringLiteral("DBGStaffStimul"));
    grid->SetDataSet(m_gs->Detail(page), std::move(columns));
    // Section 1, the allowance name, takes any spare width.
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The Insert and Delete keys and the menu run the same commands as the tool buttons; those
    // commands take the page from the current tab, not from this grid.
    connect(grid, &DataGrid::insertPressed, this, [this] { NInsertStimulClick(); });
    connect(grid, &DataGrid::deletePressed, this, [this] { NDeleteStimulClick(); });

    // The menu is a child of the grid, so it is destroyed with the grid.
    auto *menu = new QMenu(grid);
    menu->setObjectName(page == Page::Employees ? QStringLiteral("PMEmpStimul") : QStringLiteral("PMStaffStimul"));
    menu->addAction(QStringLiteral("Добавить"), this, [this] { NInsertStimulClick(); });
    menu->addAction(QStringLiteral("Удалить"), this, [this] { NDeleteStimulClick(); });
    menu->addSeparator();
    AddEditActions(menu);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position arrives in viewport coordinates and is mapped to the screen before the
    // menu pops up.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    return grid;
}

// Builds one tab: a tick toolbar, then a vertical splitter with the list above and, below it, the
// detail grid under its add and delete bar.
QWidget *BrowseGroupStimul::BuildPage(Page page)
{
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    // The tick commands act on CurrentList, so both tabs can share the same callbacks.
    TickCommands t{[this] { NMarkClick(); }, [this] { NUnmarkClick(); }, [this] { NMarkAllClick(); },
                   [this] { NUnmarkAllClick(); }, [this] { NInvertClick(); }};
    const QString prefix = page == Page::Employees ? QStringLiteral("Emp") : QStringLiteral("Staff");
    layout->addLayout(TickToolBar(w, prefix, t));

    auto *detail = new QWidget(w);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    // The prefix yields names such as NEmpInsertStimul and NStaffDeleteStimul.
    QToolButton *insert = ToolButton(detail, QStringLiteral("N") + prefix + QStringLiteral("InsertStimul"), "Добавить");
    QToolButton *remove = ToolButton(detail, QStringLiteral("N") + prefix + QStringLiteral("DeleteStimul"), "Удалить");
    connect(insert, &QToolButton::clicked, this, [this] { NInsertStimulClick(); });
    connect(remove, &QToolButton::clicked, this, [this] { NDeleteStimulClick(); });
    bar->addWidget(insert);
    bar->addWidget(remove);
    bar->addStretch();
    detailLayout->addLayout(bar);
    DataGrid *detailGrid = DetailGrid(page);
    // The grid made in BuildDetailGrid is moved into this tab's detail area.
    detailGrid->setParent(detail);
    detailLayout->addWidget(detailGrid, 1);

    auto *splitter = new QSplitter(Qt::Vertical, w);
    splitter->setObjectName(prefix + QStringLiteral("Splitter"));
    DataGrid *list = ListGrid(page);
    list->setParent(splitter);
    splitter->addWidget(list);
    splitter->addWidget(detail);
    // A stretch of 3 to 1 gives the list about three quarters of any extra height.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    return w;
}

// Any index other than 1, including -1 when there is no tab, counts as the employee page.
GroupStimul::Page BrowseGroupStimul::CurrentPage() const
{
    return PageControl->currentIndex() == 1 ? Page::Staff : Page::Employees;
}

void BrowseGroupStimul::SetPage(Page page)
{
    PageControl->setCurrentIndex(page == Page::Staff ? 1 : 0);
}

DataGrid *BrowseGroupStimul::ListGrid(Page page) const
{
    return page == Page::Employees ? DBGEmpList : DBGStaffList;
}

DataGrid *BrowseGroupStimul::DetailGrid(Page page) const
{
    return page == Page::Employees ? DBGEmpStimul : DBGStaffStimul;
}

MemTable &BrowseGroupStimul::CurrentList()
{
    return m_gs->List(CurrentPage());
}

// None maps to index -1, which empties the box and, through ActionChanged, disables the amount
// boxes.
void BrowseGroupStimul::SetAction(Action action)
{
    CBAction->setCurrentIndex(action == Action::Add ? 0 : action == Action::Remove ? 1 : -1);
}

GroupStimul::Action BrowseGroupStimul::CurrentAction() const
{
    switch (CBAction->currentIndex()) {
    case 0: return Action::Add;
    case 1: return Action::Remove;
    default: return Action::None;
    }
}

// Selects the item whose stored STIM_ID equals stimId. An unknown id gives index -1, which clears
// the box, and the call then returns false.
bool BrowseGroupStimul::SetKind(int64_t stimId)
{
    const int i = CBStimul->findData(QVariant::fromValue<qlonglong>(stimId));
    CBStimul->setCurrentIndex(i);
    return i >= 0;
}

// Returns 0 when no kind is chosen, otherwise the STIM_ID stored with the current item.
int64_t BrowseGroupStimul::CurrentKind() const
{
    return CBStimul->currentIndex() < 0 ? 0 : CBStimul->currentData().toLongLong();
}

// Only the list button's caption depends on the tab.
void BrowseGroupStimul::PageChanged()
{
    NMakeList->setText(CurrentPage() == Page::Employees ? QStringLiteral("Сформировать список сотрудников")
                                                        : QStringLiteral("Сформировать список штатных единиц"));
}

// Percent and sum are used only when adding. For removing, or with no action, both boxes are
// disabled, and NExecuteClick passes no amounts.
void BrowseGroupStimul::ActionChanged()
{
    const bool adding = CurrentAction() == Action::Add;
    E_Percent->setEnabled(adding);
    E_Sum->setEnabled(adding);
}

// Moves focus to the box a refused check names: ACTION and KIND have their own combos, and any
// other column name lands on the percent box.
void BrowseGroupStimul::FocusBox(const QString &column)
{
    if (column == QLatin1String("ACTION")) CBAction->setFocus();
    else if (column == QLatin1String("KIND")) CBStimul->setFocus();
    else E_Percent->setFocus();
}

// Runs action under RunAction, but catches a CheckError inside it, so the refusal is shown on the
// page's detail grid and not as a general error. Returns true only when RunAction succeeded and
// nothing was refused.
bool BrowseGroupStimul::Run(const std::function<void()> &action, Page page)
{
    std::optional<CheckFailure> refused;
    const bool ok = RunAction(this, [&] {
        try {
            action();
        } catch (const CheckError &e) {
            refused = e.failure();
        }
    });
    if (refused) DetailGrid(page)->ShowCheckFailure(*refused);
    return ok && !refused;
}

// Reloads the detail for the list's new current row, except while m_syncing is set.
void BrowseGroupStimul::ListRowChanged(Page page)
{
    // Set by a list rebuild, and also during this refresh, so a nested row change cannot start a
    // second refresh.
    if (m_syncing) return;
    m_syncing = true;
    Run([&] { m_gs->RefreshDetail(page); }, page);
    m_syncing = false;
}

// Sorts the list through GroupStimul and not through the grid, because BuildGrids turned title
// sorting off for both lists.
void BrowseGroupStimul::TitleClicked(Page page, int column)
{
    DataGrid *grid = ListGrid(page);
    const GridColumn &c = grid->Model()->Column(column);
    // The tick column never sorts.
    if (c.field == QLatin1String("FLAG")) return;
    // Lookup columns sort by their text: PROF_ID sorts by PROF_DEF, so professions come out by
    // name, not by id.
    m_gs->SortList(page, c.sortField.isEmpty() ? c.field : c.sortField);
    // This only marks the header; the rows were already reordered in the table.
    grid->Model()->SetSortColumn(column);
}

// --- commands ----------------------------------------------------------------------------------

void BrowseGroupStimul::NMakeListClick()
{
    const Value dep = E_Dep->CurrentKey();
    // Nothing happens until a department is chosen.
    if (dep.isNull()) return;
    const Page page = CurrentPage();
    // A detail row being typed is posted first; if the post is refused, the list is left as it
    // was.
    if (!DetailGrid(page)->PostRow()) return;
    WaitCursor wait;
    // While the list is rebuilt, row changes do not refresh the detail one by one.
    m_syncing = true;
    Run([&] {
        if (page == Page::Employees) m_gs->MakeEmployeeList(dep.toInt64());
        else m_gs->MakeStaffList(dep.toInt64());
    }, page);
    m_syncing = false;
    ListGrid(page)->ApplyFilterNow();  // the filter row's conditions hold for the new list too
    ListGrid(page)->GoTo(0);
    // This explicit refresh makes the detail match the first row whether or not GoTo raised a row
    // change.
    Run([&] { m_gs->RefreshDetail(page); }, page);
}

// Runs the chosen action on the current page once the window-side check has passed.
void BrowseGroupStimul::NExecuteClick()
{
    const Page page = CurrentPage();
    const Action action = CurrentAction();
    const int64_t kind = CurrentKind();
    // Amounts are read only when adding; for removing they stay empty, so leftover text in a
    // disabled box is ignored.
    const std::optional<double> percent = action == Action::Add ? ParseNumberBox(E_Percent->text()) : std::nullopt;
    const std::optional<double> sum = action == Action::Add ? ParseNumberBox(E_Sum->text()) : std::nullopt;
    // A failure from Check carries a message and a column name; the message is shown, and FocusBox
    // moves focus to that column's box.
    if (auto refused = GroupStimul::Check(action, kind, percent, sum)) {
        ShowMessage(this, refused->message);
        FocusBox(refused->column);
        return;
    }
    // The detail grid's pending row is posted before the bulk write; a refused post cancels the
    // run.
    if (!DetailGrid(page)->PostRow()) return;
    WaitCursor wait;
    try {
        m_gs->Run(page, action, kind, percent, sum);
    } catch (const std::exception &e) {
        wait.Restore();
        ShowErrorMessage(this, RefusedCommandText(e));
        return;
    }
    // The action can change the current row's allowances, so the detail is reloaded.
    Run([&] { m_gs->RefreshDetail(page); }, page);
}

// Posts any pending allowance row, then asks GroupStimul to insert a new one for the current row.
// Focus moves to the code column only when the insert took place and was not refused.
void BrowseGroupStimul::NInsertStimulClick()
{
    const Page page = CurrentPage();
    DataGrid *grid = DetailGrid(page);
    if (!grid->PostRow()) return;
    bool inserted = false;
    Run([&] { inserted = m_gs->InsertAllowance(page); }, page);
    if (inserted) grid->FocusColumn(QStringLiteral("STIM_ID_COD"));
}

void BrowseGroupStimul::NDeleteStimulClick()
{
    const Page page = CurrentPage();
    DataSet &d = m_gs->Detail(page);
    // There is nothing to delete when the detail is closed or empty.
    if (!d.IsOpen() || d.IsEmpty()) return;
    if (d.GetState() == DataSet::State::Insert) {  // a new row goes without asking
        DetailGrid(page)->CancelRow();
        return;
    }
    // A saved row needs confirmation, with the question worded by GroupStimul for the page; the
    // delete goes through Run, so a refusal is shown on the detail grid.
    if (!ConfirmBox(this, m_gs->DeleteQuestion(page))) return;
    Run([&] { d.Delete(); }, page);
}

void BrowseGroupStimul::NMarkClick() { Ticks::SetCurrent(CurrentList(), true); }
void BrowseGroupStimul::NUnmarkClick() { Ticks::SetCurrent(CurrentList(), false); }
void BrowseGroupStimul::NMarkAllClick() { Ticks::SetAll(CurrentList(), true); }
void BrowseGroupStimul::NUnmarkAllClick() { Ticks::SetAll(CurrentList(), false); }
void BrowseGroupStimul::NInvertClick() { Ticks::Invert(CurrentList()); }

// --- life --------------------------------------------------------------------------------------

bool BrowseGroupStimul::eventFilter(QObject *watched, QEvent *event)
{
    // Space with no modifier on either list grid flips the current row's tick and moves on.
    // Returning true keeps the grid from handling the key itself, and every other event passes to
    // the base filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        for (Page page : {Page::Employees, Page::Staff})
            if (watched == ListGrid(page)) {
                Ticks::FlipAndNext(m_gs->List(page));
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

// Each first showing opens on the employee tab.
void BrowseGroupStimul::OnFirstShow()
{
    SetPage(Page::Employees);
}

bool BrowseGroupStimul::CanClose()
{
    // an allowance being typed is saved, not lost; a refused one keeps the window open
    for (Page page : {Page::Employees, Page::Staff}) {
        // The pages are tried in order; the first one whose post is refused is brought to the
        // front so its row can be seen.
        if (!DetailGrid(page)->PostRow()) {
            SetPage(page);
            return false;
        }
    }
    return true;
}
