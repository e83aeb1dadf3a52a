/*
 * Shows the staff schedule: a department tree beside a tool bar with print options and two grids,
 * positions above and allowances below, all fed by one StaffSchedule opened in the constructor.
 * Tree moves, commands and prints go through Run, which turns a CheckError into a message and a
 * focused column and then puts the tree back on the schedule's department. Untouched new rows are
 * dropped before any move away from them, and typed rows are posted before a choice, a print or an
 * exit. In choose mode a position goes to SetChoice; otherwise the last department is remembered
 * per organisation.
 */
#include "staff/BrowseStaff.h"
#include "ui/InterfaceFonts.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "directories/FormCorporate.h"
#include "reports/staff/print/StaffPrint.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/EditActions.h"
#include "ui/ErrorHandler.h"
#include "ui/GridHeader.h"
#include "ui/GridModel.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include "ui/WindowRegistry.h"
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

namespace {
// One name serves as the window's frame name, as the settings section for the last department, and
// as the key under which ChooseStaffPosition looks up and registers the window.
const char *const WindowName = "BrowseStaff";

// Every tool-bar and tree button is made the same way: text only and flat until hovered.
QToolButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QString Title(const std::vector<StaffColumn> &columns, const char *field)
{
    // Returns the first column whose field matches by C-string comparison; an unknown field gives
    // an empty title.
    for (const StaffColumn &c : columns)
        if (qstrcmp(c.field, field) == 0) return QString::fromUtf8(c.title);
    return {};
}

// Shows a window modally and waits until it is gone.
void ShowModalAndWait(QWidget *w)
{
    // If the window is destroyed already during show(), the destroyed signal fired before the loop
    // ran and exec() would never return; the guard skips the loop in that case.
    QPointer<QWidget> guard(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // With WA_DeleteOnClose, closing the window deletes it, and its destroyed signal ends the
    // loop.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    if (guard) loop.exec();
}
}

BrowseStaff::BrowseStaff(DMVirmena &dm, QWidget *parent, OpenMode mode, int64_t startDepartment)
    : WindowFrame(dm, QLatin1String(WindowName), QStringLiteral("Штатное расписание"), parent, mode), m_dm(dm),
      m_startDepartment(startDepartment)
{
    SetHelpContext(this, 1030);
    setMinimumSize(700, 300);
    resize(1150, 640);

    // The schedule reads and writes through the data module's two transactions and works within
    // the session's organisation.
    m_schedule = std::make_unique<StaffSchedule>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);
    // the look-up lists first: the grids' drop-downs and texts are built from them
    const bool opened = RunAction(this, [&] { m_schedule->Open(); });

    // The tree is built from the schedule's department set, so it must follow Open; BuildTree also
    // creates NCollapse and NExpand, which are used below.
    BuildTree();
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    BuildToolBar(rightLayout);
    // BuildGrids creates both grids before the splitter takes them.
    BuildGrids();
    SplitterGrids = new QSplitter(Qt::Vertical, right);
    SplitterGrids->setObjectName(QStringLiteral("SplitterGrids"));
    SplitterGrids->addWidget(DBGDSetStaff);
    SplitterGrids->addWidget(DBGDSetStaffStimulate);
    SplitterGrids->setStretchFactor(0, 3);
    SplitterGrids->setStretchFactor(1, 1);
    rightLayout->addWidget(SplitterGrids, 1);

    SplitterTree = new QSplitter(Qt::Horizontal, this);
    SplitterTree->setObjectName(QStringLiteral("SplitterTree"));
    auto *left = new QWidget(SplitterTree);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeBar = new QHBoxLayout;
    treeBar->addWidget(NCollapse);
    treeBar->addWidget(NExpand);
    treeBar->addStretch();
    leftLayout->addLayout(treeBar);
    leftLayout->addWidget(TVDep, 1);
    SplitterTree->addWidget(left);
    SplitterTree->addWidget(right);
    SplitterTree->setStretchFactor(0, 0);
    SplitterTree->setStretchFactor(1, 1);
    SplitterTree->setSizes({290, 860});
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(SplitterTree);

    // The menus attach to the grids, so they are built after BuildGrids.
    BuildMenus();

    PlacementStorage *placement = Placement();
    placement->RestoreGeometry();  // over the designed size set just now
    placement->AddSplitter(SplitterTree);
    // Only the positions grid has its column widths kept; the allowances grid stretches its name
    // column instead.
    DBGDSetStaff->KeepColumnWidths(placement);

    // Watches focus changes across the whole application. Focus landing in a grid, or in any
    // widget inside it such as a cell editor, counts as entering that grid. The connection is kept
    // so the destructor can cut it before the grids are deleted.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (DataGrid *grid : {DBGDSetStaff, DBGDSetStaffStimulate})
            if (now && (now == grid || grid->isAncestorOf(now))) return GridEntered(grid);
    });

    NSelect->setEnabled(ChooseMode());
    ASelect->setEnabled(ChooseMode());
    // If the schedule failed to open, the window still shows, but insert, edit, delete and select
    // stay off, even in choose mode.
    if (!opened) {
        for (QToolButton *b : {NInsert, NEdit, NDelete, NSelect}) b->setEnabled(false);
    }
}

BrowseStaff::~BrowseStaff()
{
    // Deleting the grids below can move focus; without this the focus handler could run while the
    // grids are being deleted.
    disconnect(m_focusWatch);
    // the grids and the tree go before the data sets they show
    delete DBGDSetStaffStimulate;
    delete DBGDSetStaff;
    delete TVDep;
}

// --- building ----------------------------------------------------------------------------------

void BrowseStaff::BuildTree()
{
    TVDep = new DeptTree(this);
    TVDep->setObjectName(QStringLiteral("TVDep"));
    TVDep->SetSource(m_schedule->DSetDep, QStringLiteral("DEP_ID"), QStringLiteral("DEP_PARENT"),
                     QStringLiteral("DEP_TEXT"));
    // Only the top-level nodes are opened; deeper levels stay folded until the user or NExpand
    // opens them.
    for (int i = 0; i < TVDep->topLevelItemCount(); ++i) TVDep->topLevelItem(i)->setExpanded(true);
    connect(TVDep, &DeptTree::currentNodeChanged, this, [this] { TreeNodeChanged(); });
    NCollapse = Button(this, "NCollapse", QStringLiteral("Свернуть"), QStringLiteral("Свернуть дерево подразделений"));
    NExpand = Button(this, "NExpand", QStringLiteral("Развернуть"), QStringLiteral("Развернуть дерево подразделений"));
    connect(NCollapse, &QToolButton::clicked, this, [this] { NCollapseClick(); });
    connect(NExpand, &QToolButton::clicked, this, [this] { NExpandClick(); });
    // Puts the tree on the schedule's current department without starting a department change (see
    // m_syncingTree).
    MarkTreeCurrent();
}

void BrowseStaff::BuildToolBar(QBoxLayout *into)
{
    NInsert = Button(this, "NInsert", QStringLiteral("Добавить"), QStringLiteral("Добавить запись"));
    NEdit = Button(this, "NEdit", QStringLiteral("Редактировать"), QStringLiteral("Редактировать запись"));
    NDelete = Button(this, "NDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить запись"));
    NSelect = Button(this, "NSelect", QStringLiteral("Выбрать"));
    NPrintStaff = Button(this, "NPrintStaff", QStringLiteral("Печать штатного"),
                         QStringLiteral("Предварительный просмотр и печать справочника"));
    NPrintLists = Button(this, "NPrintLists", QStringLiteral("Печать Списков"),
                         QStringLiteral("Печать списка сотрудников по штатному расписанию"));
    NShapka = Button(this, "NShapka", QStringLiteral("Шапка штатного"));
    NExit = Button(this, "NExit", QStringLiteral("Выход"), QStringLiteral("Закрыть"));
    PMPrintLists = new QMenu(this);
    PMPrintLists->setObjectName(QStringLiteral("PMPrintLists"));
    for (const StaffListCommand &c : StaffListCommands()) {
        QAction *a = PMPrintLists->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        const StaffListKind kind = c.kind;
        // kind is copied into each lambda, so every menu action prints its own list.
        connect(a, &QAction::triggered, this, [this, kind] { PrintList(kind); });
    }
    NPrintLists->setMenu(PMPrintLists);
    // The button only drops the list menu; it has no click action of its own.
    NPrintLists->setPopupMode(QToolButton::InstantPopup);
    connect(NPrintStaff, &QToolButton::clicked, this, [this] { PPrintNOGroupClick(); });

    CBExcel = new QCheckBox(QStringLiteral("Печать в Excel"), this);
    CBExcel->setObjectName(QStringLiteral("CBExcel"));
    CBExcel->setToolTip(QStringLiteral("Выгрузка сводов в Excel"));
    CB_FULL = new QCheckBox(QStringLiteral("Расшифровка доплат"), this);
    CB_FULL->setObjectName(QStringLiteral("CB_FULL"));
    CB_Short = new QCheckBox(QStringLiteral("Краткая"), this);
    CB_Short->setObjectName(QStringLiteral("CB_Short"));
    // at most one of the two print variants
    connect(CB_FULL, &QCheckBox::toggled, this, [this](bool on) { if (on) CB_Short->setChecked(false); });
    connect(CB_Short, &QCheckBox::toggled, this, [this](bool on) { if (on) CB_FULL->setChecked(false); });

    connect(NInsert, &QToolButton::clicked, this, [this] { NInsertClick(); });
    connect(NEdit, &QToolButton::clicked, this, [this] { NEditClick(); });
    connect(NDelete, &QToolButton::clicked, this, [this] { NDeleteClick(); });
    connect(NSelect, &QToolButton::clicked, this, [this] { NSelectClick(); });
    connect(NShapka, &QToolButton::clicked, this, [this] { NShapkaClick(); });
    connect(NExit, &QToolButton::clicked, this, [this] { NExitClick(); });

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    for (QToolButton *b : {NInsert, NEdit, NDelete, NSelect, NPrintStaff, NPrintLists, NShapka, NExit}) bar->addWidget(b);
    bar->addStretch();
    into->addLayout(bar);
    // the print options under the buttons they belong to
    auto *options = new QHBoxLayout;
    options->setContentsMargins(6, 0, 0, 2);
    options->setSpacing(14);
    options->addWidget(CBExcel);
    options->addWidget(CB_FULL);
    options->addWidget(CB_Short);
    options->addStretch();
    into->addLayout(options);
}

void BrowseStaff::BuildGrids()
{
    StaffSchedule &s = *m_schedule;
    const auto &pc = PositionColumns();
    // Profession is chosen by code or by name: both columns look up PROF_ID, one listing by code
    // and one by name, and SortBy names the field used when that column's title sorts the grid.
    std::vector<GridColumn> positions = {
        GridColumn::Of("PROF_ID_COD", Title(pc, "PROF_ID_COD"), 64)
            .Lookup(s.DSetProfessionByCode.Table(), "PROF_ID", "PROF_COD_TEXT", {"PROF_COD_TEXT", "PROF_NAME"})
            .ListRows(15)
            .SortBy("PROF_COD"),
        GridColumn::Of("PROF_ID", Title(pc, "PROF_ID"), 250)
            .Lookup(s.DSetProfessionByName.Table(), "PROF_ID", "PROF_NAME", {"PROF_NAME", "PROF_COD_TEXT"})
            .ListRows(15)
            .SortBy("PROF_NAME"),
        GridColumn::Of("STF_VACANCY", Title(pc, "STF_VACANCY"), 70).Kind(GridColumnKind::Number).Footer(FooterKind::Sum),
        // how the position is filled today, without printing the vacancies
        GridColumn::Of("STF_HELD", QStringLiteral("На сегодня|Занято"), 70)
            .Kind(GridColumnKind::Number).ReadOnly().Footer(FooterKind::Sum),
        GridColumn::Of("STF_FREE", QStringLiteral("На сегодня|Вакантно"), 74)
            .Kind(GridColumnKind::Number).ReadOnly().Footer(FooterKind::Sum),
    };
    // One money column for each entry of LevelSalaryFields, in that order.
    for (const char *f : LevelSalaryFields)
        positions.push_back(GridColumn::Of(f, Title(pc, f), 86).Kind(GridColumnKind::Money));
    positions.push_back(GridColumn::Of("STF_RATE_AVERAGE", Title(pc, "STF_RATE_AVERAGE"), 90).Kind(GridColumnKind::Money));
    positions.push_back(GridColumn::Of("STF_PERCENT_STAG", Title(pc, "STF_PERCENT_STAG"), 96).Kind(GridColumnKind::Number));
    positions.push_back(GridColumn::Of("STF_COUNTRY", Title(pc, "STF_COUNTRY"), 150).Kind(GridColumnKind::Check));
    positions.push_back(GridColumn::Of("DEP_ID", Title(pc, "DEP_ID"), 220)
                            .Lookup(s.DSetDepartments.Table(), "DEP_ID", "DEP_LABEL")
                            .ListRows(15)
                            .SortBy("DEP_NAME"));

    DBGDSetStaff = new DataGrid(this);
    DBGDSetStaff->setObjectName(QStringLiteral("DBGDSetStaff"));
    DBGDSetStaff->SetDataSet(s.DSetStaff, std::move(positions));
    // The first three columns are frozen: profession code, profession name and STF_VACANCY.
    DBGDSetStaff->SetFrozenColumns(3);
    DBGDSetStaff->SetTitleSort(false);  // sorted here, so that the order outlives the department
    connect(DBGDSetStaff, &DataGrid::titleClicked, this, [this](int c) { SortPositionsBy(c); });
    connect(DBGDSetStaff, &DataGrid::insertPressed, this, [this] { NInsertClick(); });
    connect(DBGDSetStaff, &DataGrid::deletePressed, this, [this] { NDeleteClick(); });
    // Activating a row chooses it in choose mode and edits it otherwise.
    connect(DBGDSetStaff, &DataGrid::rowActivated, this, [this] {
        if (ChooseMode()) NSelectClick();
        else NEditClick();
    });
    // a double click chooses in choose mode, even on a cell that is edited in place
    DBGDSetStaff->viewport()->installEventFilter(this);
    // The frozen columns have their own view and viewport, so the double-click filter is installed
    // there too.
    if (DBGDSetStaff->FrozenView()) DBGDSetStaff->FrozenView()->viewport()->installEventFilter(this);
    // a position the grid posted on its own may have moved to another department
    connect(DBGDSetStaff->Model(), &GridModel::rowStateChanged, this, [this] {
        // Runs only when the position set is back in Browse, not while a row is still being
        // edited; the flag merges several signals from one post into one deferred call.
        if (m_dropQueued || m_schedule->DSetStaff.GetState() != DataSet::State::Browse) return;
        m_dropQueued = true;
        // Deferred to the event loop, so the grid finishes its own posting before rows are dropped
        // from under it.
        QTimer::singleShot(0, this, [this] {
            m_dropQueued = false;
            // Goes through Run, so a refusal is shown and the tree follows the schedule.
            Run([&] { m_schedule->DropMovedPositions(); });
        });
    });

    const auto &ac = AllowanceColumns();
    // The allowances mirror the profession pair, with STIM_ID looked up by code and by name; kind
    // and proration are shown but never edited.
    std::vector<GridColumn> allowances = {
        GridColumn::Of("STIM_ID_COD", Title(ac, "STIM_ID_COD"), 60)
            .Lookup(s.DSetStimulateByCode.Table(), "STIM_ID", "STIM_COD_TEXT", {"STIM_COD_TEXT", "STIM_NAME"})
            .ListRows(12)
            .SortBy("STIM_COD"),
        GridColumn::Of("STIM_ID", Title(ac, "STIM_ID"), 300)
            .Lookup(s.DSetStimulateByName.Table(), "STIM_ID", "STIM_NAME", {"STIM_NAME", "STIM_COD_TEXT"})
            .ListRows(12)
            .SortBy("STIM_NAME"),
        GridColumn::Of("STIM_KIND", Title(ac, "STIM_KIND"), 130).ReadOnly(),
        GridColumn::Of("STIM_PRORATE", Title(ac, "STIM_PRORATE"), 90).Kind(GridColumnKind::Check).ReadOnly(),
        GridColumn::Of("STIM_PERCENT", Title(ac, "STIM_PERCENT"), 80).Kind(GridColumnKind::Number),
        GridColumn::Of("STIM_SUM", Title(ac, "STIM_SUM"), 90).Kind(GridColumnKind::Money),
    };
    DBGDSetStaffStimulate = new DataGrid(this);
    DBGDSetStaffStimulate->setObjectName(QStringLiteral("DBGDSetStaffStimulate"));
    DBGDSetStaffStimulate->SetDataSet(s.DSetStaffStimulate, std::move(allowances));
    // the grid follows the width of the window: the name column takes what the others leave
    DBGDSetStaffStimulate->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The allowances grid has no title sort of its own; Insert and Delete act on allowances.
    connect(DBGDSetStaffStimulate, &DataGrid::insertPressed, this, [this] { NInsertStimulClick(); });
    connect(DBGDSetStaffStimulate, &DataGrid::deletePressed, this, [this] { NDeleteStimulClick(); });
}

void BrowseStaff::BuildMenus()
{
    PMStaff = new QMenu(this);
    PMStaff->setObjectName(QStringLiteral("PMStaff"));
    QAction *insert = PMStaff->addAction(QStringLiteral("Добавить"), this, [this] { NInsertClick(); });
    insert->setShortcut(QKeySequence(Qt::Key_Insert));  // shown; the grid itself takes the key
    // With a widget shortcut context the Insert key fires only while the menu itself has focus, so
    // a key press in the grid reaches insertPressed just once.
    insert->setShortcutContext(Qt::WidgetShortcut);
    PMStaff->addAction(QStringLiteral("Редактировать"), this, [this] { NEditClick(); });
    PMStaff->addAction(QStringLiteral("Удалить"), this, [this] { NDeleteClick(); });
    // Kept so the constructor can enable it only in choose mode, like NSelect.
    ASelect = PMStaff->addAction(QStringLiteral("Выбрать"), this, [this] { NSelectClick(); });
    PMStaff->addSeparator();

    PMStaffStimulate = new QMenu(this);
    PMStaffStimulate->setObjectName(QStringLiteral("PMStaffStimulate"));
    PMStaffStimulate->addAction(QStringLiteral("Добавить"), this, [this] { NInsertStimulClick(); });
    PMStaffStimulate->addAction(QStringLiteral("Удалить"), this, [this] { NDeleteStimulClick(); });
    PMStaffStimulate->addSeparator();

    // the shared clipboard commands act on the cell being edited
    AddEditActions(PMStaff);
    AddEditActions(PMStaffStimulate);

    // Each grid opens its own menu at the clicked point; the position arrives in viewport
    // coordinates, hence the mapping from the viewport.
    for (auto [grid, menu] : {std::pair{DBGDSetStaff, PMStaff}, std::pair{DBGDSetStaffStimulate, PMStaffStimulate}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    }
}

// --- helpers -----------------------------------------------------------------------------------

bool BrowseStaff::Run(const std::function<void()> &action, bool allowances)
{
    // A CheckError is a refusal, not a failure. It is caught inside, so RunAction does not report
    // it, and it is then shown with its column focused. The tree is put back on the schedule's
    // department either way, e.g. after a refused department change. The result is true only when
    // nothing threw and nothing was refused.
    std::optional<CheckFailure> refused;
    const bool ok = RunAction(this, [&] {
        try {
            action();
        } catch (const CheckError &e) {
            refused = e.failure();
        }
    });
    if (refused) ShowFailure(*refused, allowances);
    MarkTreeCurrent();
    return ok && !refused;
}

void BrowseStaff::ShowFailure(const CheckFailure &failure, bool allowances)
{
    ShowMessage(this, failure.message);
    if (failure.column.isEmpty()) return;
    // a refusal names a column of one grid or the other
    DataGrid *grid = allowances ? DBGDSetStaffStimulate : DBGDSetStaff;
    // The allowances flag only picks which grid is tried first: a column the preferred grid lacks,
    // e.g. STIM_SUM with allowances false, is focused in the other grid.
    if (grid->Model()->GridColumnOf(failure.column) < 0) grid = allowances ? DBGDSetStaff : DBGDSetStaffStimulate;
    grid->FocusColumn(failure.column);
}

bool BrowseStaff::SaveGrids(bool allowances)
{
    // The allowance row is posted before the position row; with allowances false only the position
    // row is posted. Any failed post stops the save before moved positions are dropped.
    if (allowances && !DBGDSetStaffStimulate->PostRow()) return false;
    if (!DBGDSetStaff->PostRow()) return false;
    return Run([&] { m_schedule->DropMovedPositions(); });
}

void BrowseStaff::DropUntouchedNewRows()
{
    DBGDSetStaffStimulate->DropUntouchedNewRow();
    DBGDSetStaff->DropUntouchedNewRow();
}

void BrowseStaff::GridEntered(DataGrid *grid)
{
    if (grid == m_focusGrid) return;  // back from a message box or a drop-down
    m_focusGrid = grid;
    DataGrid *other = grid == DBGDSetStaff ? DBGDSetStaffStimulate : DBGDSetStaff;
    // Moving into one grid drops an untouched new row left in the other.
    RunAction(this, [&] { other->DropUntouchedNewRow(); });
}

void BrowseStaff::FocusPositionField(const QString &field)
{
    DBGDSetStaff->FocusColumn(field);
}

QString BrowseStaff::SelectedPositionField() const
{
    const int c = DBGDSetStaff->CurrentColumn();
    return c >= 0 ? DBGDSetStaff->Model()->Column(c).field : QString();
}

QString BrowseStaff::FirstColumnText() const
{
    // the first column as the grid shows it now (columns may have been moved)
    const int logical = DBGDSetStaff->horizontalHeader()->logicalIndex(0);
    const int row = DBGDSetStaff->CurrentRow();
    // No current row gives an empty text; a logical index below zero falls back to column 0.
    return row >= 0 ? DBGDSetStaff->Model()->TextAt(row, logical < 0 ? 0 : logical) : QString();
}

void BrowseStaff::SortPositionsBy(int column)
{
    GridModel *model = DBGDSetStaff->Model();
    if (column < 0 || column >= model->columnCount()) return;
    const GridColumn &c = model->Column(column);
    // A column may sort by another field, e.g. the profession name column (PROF_ID) sorts by
    // PROF_NAME rather than by the key.
    const QString field = c.sortField.isEmpty() ? c.field : c.sortField;
    // an untouched new row goes first, as on any other way out of it
    if (!Run([&] {
            DBGDSetStaff->DropUntouchedNewRow();
            // Always ascending: a second click on the same title sorts the same way again.
            m_schedule->SortPositions({{field, false}});
        }))
        return;
    // The sort mark moves only after the sort succeeded; both headers repaint, the frozen one
    // included.
    model->SetSortColumn(column);
    DBGDSetStaff->Header()->viewport()->update();
    if (DBGDSetStaff->FrozenView()) DBGDSetStaff->FrozenView()->horizontalHeader()->viewport()->update();
}

// --- tree --------------------------------------------------------------------------------------

void BrowseStaff::MarkTreeCurrent()
{
    const int64_t current = m_schedule->CurrentDepartment();
    // A value of 0 means no department yet; nothing is done when the tree is already there.
    if (!TVDep || current == 0 || TVDep->CurrentKey().toInt64() == current) return;
    // Set around the selection, so TreeNodeChanged ignores the move made here.
    m_syncingTree = true;
    TVDep->SelectKey(Value(current));
    m_syncingTree = false;
}

void BrowseStaff::TreeNodeChanged()
{
    if (m_syncingTree) return;
    const Value key = TVDep->CurrentKey();
    // A null key, or the department already shown, needs no change.
    if (key.isNull() || key.toInt64() == m_schedule->CurrentDepartment()) return;
    // the tree could not move there (a pending edit was refused): say why and stay
    Run([&] {
        DropUntouchedNewRows();
        m_schedule->SelectDepartment(key.toInt64());
    });
}

bool BrowseStaff::SelectDepartment(int64_t depId)
{
    bool found = false;
    const bool ok = Run([&] {
        DropUntouchedNewRows();
        found = m_schedule->SelectDepartment(depId);
    });
    // False both when the change was refused and when no department has that key.
    return ok && found;
}

void BrowseStaff::NCollapseClick() { TVDep->CollapseAllNodes(); }
void BrowseStaff::NExpandClick() { TVDep->ExpandAllNodes(); }

// --- commands ----------------------------------------------------------------------------------

void BrowseStaff::NInsertClick()
{
    // InsertPosition reports a refusal as a return value rather than a CheckError, so it is shown
    // here; an exception ends the command through RunAction.
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] {
            DropUntouchedNewRows();
            refused = m_schedule->InsertPosition();
        }))
        return;
    if (refused) return ShowFailure(*refused);
    // A new position starts on the profession code column.
    DBGDSetStaff->FocusColumn(QStringLiteral("PROF_ID_COD"));
}

void BrowseStaff::NEditClick()
{
    // Nothing to edit in an empty department.
    if (m_schedule->DSetStaff.IsEmpty()) return;
    Run([&] { m_schedule->EditPosition(); });
    DBGDSetStaff->setFocus();
    const QModelIndex current = DBGDSetStaff->currentIndex();
    // The editor opens only on an editable cell that is not a check box.
    if (current.isValid() && DBGDSetStaff->Model()->IsEditable(current.column()) &&
        DBGDSetStaff->Model()->KindOf(current.column()) != GridColumnKind::Check)
        DBGDSetStaff->edit(current);
}

void BrowseStaff::NDeleteClick()
{
    const DataSet &s = m_schedule->DSetStaff;
    if (!s.IsOpen() || s.IsEmpty()) return;
    // The question names the row by the text of the first column on screen.
    if (!ConfirmBox(this, StaffSchedule::PositionDeleteQuestion(FirstColumnText()))) return;
    DBGDSetStaff->CommitEditor();
    Run([&] { m_schedule->DeletePosition(); });
}

void BrowseStaff::NInsertStimulClick()
{
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] {
            DropUntouchedNewRows();
            refused = m_schedule->InsertAllowance();
        }))
        return;
    if (refused) return ShowFailure(*refused);
    DBGDSetStaffStimulate->FocusColumn(QStringLiteral("STIM_ID_COD"));
}

void BrowseStaff::NDeleteStimulClick()
{
    const DataSet &a = m_schedule->DSetStaffStimulate;
    if (!a.IsOpen() || a.IsEmpty()) return;
    if (!ConfirmBox(this, QString::fromUtf8(StaffSchedule::AllowanceDeleteQuestion))) return;
    DBGDSetStaffStimulate->CommitEditor();
    // true: a refused delete focuses its column in the allowances grid first.
    Run([&] { m_schedule->DeleteAllowance(); }, true);
}

void BrowseStaff::NSelectClick()
{
    if (!ChooseMode()) return;
    // The field under the cursor is passed to Choice, so it is read before rows are dropped or
    // posted.
    const QString field = SelectedPositionField();
    // an empty new row is no post: it goes, nothing is chosen and the window stays for a choice
    bool empty = false;
    if (!Run([&] { empty = DBGDSetStaff->DropUntouchedNewRow(); }) || empty) return;
    // The typed rows are posted and moved positions dropped before the choice is read; a refusal
    // keeps the window open.
    if (!SaveGrids()) return;
    auto choice = m_schedule->Choice(field);
    // With no choice the window stays open.
    if (!choice) return;
    SetChoice({choice->professionKey, choice->departmentKey, choice->salary, choice->level});
    close();
}

void BrowseStaff::NShapkaClick()
{
    // The header window is modal and deleted on close; this call waits until it is gone.
    ShowModalAndWait(new FormCorporate(m_dm, this));
}

// --- prints ------------------------------------------------------------------------------------

bool BrowseStaff::PrepareForPrint(ReportParams &params)
{
    // what the user typed is saved first, so that the print shows it
    if (!SaveGrids()) return false;
    // The report gets the session's organisation, today's date and the tree's current department.
    params.organisationKey = m_dm.OrganisationKey;
    params.organisationName = m_dm.OrganisationName;
    params.date = QDate::currentDate();
    params.departmentKey = m_schedule->CurrentDepartment();
    return true;
}

void BrowseStaff::PPrintNOGroupClick()
{
    ReportParams params;
    if (!PrepareForPrint(params)) return;
    // full wins over short; with neither box checked the print is normal.
    params.variant = CB_FULL->isChecked() ? QStringLiteral("full") : CB_Short->isChecked() ? QStringLiteral("short")
                                                                                           : QStringLiteral("normal");
    // the positions print in the order the grid shows them
    if (!m_schedule->PositionSort().empty()) {
        // Only the first sort key is passed on.
        params.positionSort = m_schedule->PositionSort().front().column;
        params.positionSortDescending = m_schedule->PositionSort().front().descending;
    }
    StaffPrintOptions options;
    options.excel = CBExcel->isChecked();
    options.sheetFolder = m_sheetFolder;
    options.openSheet = m_openSheets;
    Run([&] { m_lastSheet = RunStaffPrint(this, m_dm.DBVirmena, params, options); });
}

void BrowseStaff::PrintList(StaffListKind kind)
{
    ReportParams params;
    if (!PrepareForPrint(params)) return;
    StaffPrintOptions options;
    options.excel = CBExcel->isChecked();
    options.sheetFolder = m_sheetFolder;
    options.openSheet = m_openSheets;
    Run([&] { m_lastSheet = RunStaffList(this, m_dm.DBVirmena, kind, params, options); });
}

void BrowseStaff::PM_ListEmpsClick() { PrintList(StaffListKind::Employees); }
void BrowseStaff::PM_ListVacancyStaffClick() { PrintList(StaffListKind::VacanciesByStaff); }
void BrowseStaff::PM_ListVacancyProfClick() { PrintList(StaffListKind::VacanciesByProfession); }

void BrowseStaff::SetSpreadsheetOutput(const QString &folder, bool open)
{
    // Used by both print commands: where Excel sheets go and whether they are opened.
    m_sheetFolder = folder;
    m_openSheets = open;
}

void BrowseStaff::NExitClick()
{
    // Only the position row is posted here (allowances false); a refused post keeps the window
    // open.
    if (!SaveGrids(false)) return;
    close();
}

// --- life --------------------------------------------------------------------------------------

void BrowseStaff::showEvent(QShowEvent *event)
{
    WindowFrame::showEvent(event);  // the fonts
    // Everything below runs on the first show only.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // The positions start sorted by the first column, which also sets the header's sort mark.
    SortPositionsBy(0);
    // A chooser given a department opens the whole tree and goes there, ignoring the remembered
    // department.
    if (ChooseMode() && m_startDepartment != 0) {
        TVDep->ExpandAllNodes();
        SelectDepartment(m_startDepartment);
        return;
    }
    // the organisation row has no positions: the department used last, else the first one
    const int64_t last = m_dm.Settings().ReadString(QLatin1String(WindowName), LastDepartmentKey()).toLongLong();
    if (last != 0 && SelectDepartment(last)) return;
    if (QTreeWidgetItem *top = TVDep->topLevelItemCount() > 0 ? TVDep->topLevelItem(0) : nullptr; top && top->childCount() > 0)
        SelectDepartment(DeptTree::KeyOf(top->child(0)).toInt64());
}

QString BrowseStaff::LastDepartmentKey() const
{
    // One remembered department per organisation, e.g. organisation key 12 gives "Department12".
    return QStringLiteral("Department%1").arg(m_dm.OrganisationKey);
}

void BrowseStaff::changeEvent(QEvent *event)
{
    WindowFrame::changeEvent(event);
    // assignments change in other windows: the occupancy follows when the user comes back
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shownOnce
        && m_schedule->OccupancyDate().isValid() && m_schedule->DSetStaff.GetState() == DataSet::State::Browse)
        Run([&] { m_schedule->LoadOccupancy(QDate::currentDate()); });
}

bool BrowseStaff::CanClose()
{
    // A window whose position set is not open closes without saving; otherwise the rows must post.
    return !m_schedule->DSetStaff.IsOpen() || SaveGrids();
}

void BrowseStaff::OnClosing()
{
    // A chooser does not overwrite the remembered department, and 0 (no department) is never
    // stored.
    if (const int64_t dep = m_schedule->CurrentDepartment(); dep != 0 && !ChooseMode()) {
        try {
            SettingsFile settings = m_dm.Settings();
            settings.WriteString(QLatin1String(WindowName), LastDepartmentKey(), QString::number(dep));
        } catch (const std::exception &) {
            // only a convenience: the window still closes
        }
    }
    // The schedule closes after the settings write, whatever its outcome.
    m_schedule->Close();
}

bool BrowseStaff::eventFilter(QObject *watched, QEvent *event)
{
    // Only in choose mode; elsewhere double clicks reach the grid unchanged.
    if (event->type() == QEvent::MouseButtonDblClick && ChooseMode()) {
        const bool positions = watched == DBGDSetStaff->viewport() ||
                               (DBGDSetStaff->FrozenView() && watched == DBGDSetStaff->FrozenView()->viewport());
        if (positions) {
            // The watched object is a viewport; its parent is the main or frozen view, which maps
            // the point to a cell.
            auto *view = static_cast<QAbstractItemView *>(static_cast<QWidget *>(watched)->parentWidget());
            const QModelIndex index = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (index.isValid()) {
                // The clicked cell becomes current, so NSelectClick reads its field.
                DBGDSetStaff->GoTo(index.row(), index.column());
                NSelectClick();
                // The event is consumed, so the grid opens no editor for this double click.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- choose mode and the menu ------------------------------------------------------------------

Choice ChooseStaffPosition(DMVirmena &dm, QWidget *parent, int64_t department)
{
    // Only one window of this name at a time: an open one is closed first.
    if (QPointer<QWidget> open = WindowRegistry::Instance().Find(QLatin1String(WindowName))) {
        if (!open->close()) return std::nullopt;  // it keeps an edit the user must settle first
        // Pending deferred deletions run now, so a window that deletes itself on close is gone
        // before the new one registers under the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto *w = new BrowseStaff(dm, parent, OpenMode::Choose, department);
    w->setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Instance().Register(QLatin1String(WindowName), w);
    return w->ExecChoose();
}

void RegisterBrowseStaff()
{
    // The command creates the window on the data module's instance with the constructor's default
    // mode and department; the parent it is given is not used.
    CommandTable::Instance().RegisterWindow(QStringLiteral("NBrowseStaff"),
                                            [](QWidget *) { return new BrowseStaff(DMVirmena::Instance()); });
}
