#include "staff/BrowseStaff.h"
#include "app/CommandTable.h"
#include "app/DMVirmena.h"
#include "directories/FormCorporate.h"
#include "staff/StaffGridModel.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include "ui/WindowRegistry.h"
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

namespace {
const char *const WindowName = "BrowseStaff";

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

// Shows a window modally and waits until it is gone.
void ShowModalAndWait(QWidget *w)
{
    QPointer<QWidget> guard(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    if (guard) loop.exec();
}
}

BrowseStaff::BrowseStaff(DMVirmena &dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    DMVirmena::EnsureDecimalPoint();
    m_openMode = dm.OpenMode;
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral("Штатное расписание"));
    SetHelpContext(this, 1030);
    setMinimumSize(700, 300);
    resize(1100, 600);

    m_schedule = std::make_unique<StaffSchedule>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);

    BuildTree();
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    BuildToolBar(rightLayout);
    BuildGrids();
    SplitterGrids = new QSplitter(Qt::Vertical, right);
    SplitterGrids->setObjectName(QStringLiteral("SplitterGrids"));
    auto *positions = new QWidget(SplitterGrids);
    auto *positionsLayout = new QVBoxLayout(positions);
    positionsLayout->setContentsMargins(0, 0, 0, 0);
    positionsLayout->setSpacing(0);
    positionsLayout->addWidget(DBGDSetStaff, 1);
    positionsLayout->addWidget(L_FooterVacancy);
    SplitterGrids->addWidget(positions);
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
    SplitterTree->setStretchFactor(0, 1);
    SplitterTree->setStretchFactor(1, 3);
    SplitterTree->setSizes({260, 840});
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(SplitterTree);

    BuildMenus();

    auto *placement = new PlacementStorage(this, dm.SettingsFileName);
    placement->AddSplitter(SplitterTree);
    placement->AddColumns(DBGDSetStaff->horizontalHeader());

    NSelect->setEnabled(ChooseMode());
    ASelect->setEnabled(ChooseMode());

    RunAction(this, [&] { m_schedule->Open(); });
    FillTree();
    UpdateFooter();
}

BrowseStaff::~BrowseStaff() = default;

// --- building ----------------------------------------------------------------------------------

void BrowseStaff::BuildTree()
{
    TVDep = new QTreeWidget(this);
    TVDep->setObjectName(QStringLiteral("TVDep"));
    TVDep->setHeaderHidden(true);
    TVDep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(TVDep, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { TreeCurrentChanged(item); });
    NCollapse = Button(this, "NCollapse", QStringLiteral("Свернуть"), QStringLiteral("Свернуть дерево подразделений"));
    NExpand = Button(this, "NExpand", QStringLiteral("Развернуть"), QStringLiteral("Развернуть дерево подразделений"));
    connect(NCollapse, &QToolButton::clicked, this, [this] { NCollapseClick(); });
    connect(NExpand, &QToolButton::clicked, this, [this] { NExpandClick(); });
}

void BrowseStaff::FillTree()
{
    m_fillingTree = true;
    TVDep->clear();
    const MemTable &t = m_schedule->Tree();
    if (t.IsOpen()) {
        const int id = t.ColumnIndex("DEP_ID"), parent = t.ColumnIndex("DEP_PARENT"), text = t.ColumnIndex("DEP_TEXT");
        std::map<int64_t, QTreeWidgetItem *> items;
        // parents come before their children (ordered by DEP_PARENT), except when keys were
        // given out of order: place what waits for its parent in further passes
        std::vector<int> pending;
        for (int r = 0; r < t.RecordCount(); ++r) pending.push_back(r);
        bool placed = true;
        while (!pending.empty() && placed) {
            placed = false;
            std::vector<int> later;
            for (int r : pending) {
                const int64_t p = t.ValueAt(r, parent).toInt64();
                QTreeWidgetItem *item = nullptr;
                if (p == 0) {
                    item = new QTreeWidgetItem(TVDep);
                } else if (auto it = items.find(p); it != items.end()) {
                    item = new QTreeWidgetItem(it->second);
                } else {
                    later.push_back(r);
                    continue;
                }
                item->setText(0, t.ValueAt(r, text).toString());
                const int64_t key = t.ValueAt(r, id).toInt64();
                item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(key));
                items[key] = item;
                placed = true;
            }
            pending.swap(later);
        }
        for (int i = 0; i < TVDep->topLevelItemCount(); ++i) TVDep->topLevelItem(i)->setExpanded(true);
    }
    m_fillingTree = false;
    MarkTreeCurrent();
}

void BrowseStaff::MarkTreeCurrent()
{
    const int64_t current = m_schedule->CurrentDepartment();
    m_fillingTree = true;
    for (QTreeWidgetItemIterator it(TVDep); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == current) {
            TVDep->setCurrentItem(*it);
            break;
        }
    m_fillingTree = false;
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
    for (const char *item : {"Список сотрудников", "Вакансии по штатному", "Вакансии по профессиям"})
        PMPrintLists->addAction(QString::fromUtf8(item))->setEnabled(false);
    NPrintLists->setMenu(PMPrintLists);
    NPrintLists->setPopupMode(QToolButton::InstantPopup);
    // the prints come with their own reports
    NPrintStaff->setEnabled(false);
    NPrintLists->setEnabled(false);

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
    bar->addSpacing(12);
    bar->addWidget(CBExcel);
    bar->addWidget(CB_FULL);
    bar->addWidget(CB_Short);
    bar->addStretch();
    into->addLayout(bar);
}

void BrowseStaff::BuildGrids()
{
    StaffSchedule &s = *m_schedule;
    DBGDSetStaff = new QTableView(this);
    DBGDSetStaff->setObjectName(QStringLiteral("DBGDSetStaff"));
    m_staffModel = new StaffGridModel(
        s.DSetStaff, PositionColumns(),
        [&s](const QString &f, const QString &t) { return s.EnterPositionText(f, t); }, this);
    m_staffModel->SetReadOnly(QStringLiteral("PROF_COD"));
    m_staffModel->SetReadOnly(QStringLiteral("PROF_NAME"));
    m_staffModel->SetReadOnly(QStringLiteral("DEP_NAME"));
    m_staffModel->onRefused = [this](const CheckFailure &f) { ShowFailure(f); };
    DBGDSetStaff->setModel(m_staffModel);
    DBGDSetStaff->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGDSetStaff->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGDSetStaff->horizontalHeader()->setObjectName(QStringLiteral("DBGDSetStaffColumns"));
    DBGDSetStaff->horizontalHeader()->setSectionsClickable(true);
    DBGDSetStaff->verticalHeader()->setDefaultSectionSize(22);
    DBGDSetStaff->installEventFilter(this);
    connect(DBGDSetStaff->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = m_staffModel->Field(section);
        Run([&] { m_schedule->SortPositions({{field, false}}); });
        DBGDSetStaff->horizontalHeader()->setSortIndicator(section, Qt::AscendingOrder);
    });
    connect(DBGDSetStaff, &QTableView::doubleClicked, this, [this] {
        if (ChooseMode()) NSelectClick();
        else NEditClick();
    });

    DBGDSetStaffStimulate = new QTableView(this);
    DBGDSetStaffStimulate->setObjectName(QStringLiteral("DBGDSetStaffStimulate"));
    m_stimulModel = new StaffGridModel(
        s.DSetStaffStimulate, AllowanceColumns(),
        [&s](const QString &f, const QString &t) { return s.EnterAllowanceText(f, t); }, this);
    for (const char *f : {"STIM_COD", "STIM_NAME", "STIM_KIND", "STIM_PRORATE"}) m_stimulModel->SetReadOnly(f);
    m_stimulModel->onRefused = [this](const CheckFailure &f) { ShowFailure(f, true); };
    DBGDSetStaffStimulate->setModel(m_stimulModel);
    DBGDSetStaffStimulate->setSelectionMode(QAbstractItemView::SingleSelection);
    // the columns share the width of the window
    DBGDSetStaffStimulate->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DBGDSetStaffStimulate->verticalHeader()->setDefaultSectionSize(22);
    DBGDSetStaffStimulate->installEventFilter(this);
    connect(DBGDSetStaffStimulate->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = m_stimulModel->Field(section);
        Run([&] { m_schedule->DSetStaffStimulate.Sort({{field, false}}); }, true);
    });

    // the data sets follow the grids' cursors
    connect(DBGDSetStaff->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid()) return;
                DataSet &d = m_schedule->DSetStaff;
                if (d.RecNo() != current.row() + 1) Run([&] { d.SetRecNo(current.row() + 1); });
            });
    connect(DBGDSetStaffStimulate->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid()) return;
                DataSet &d = m_schedule->DSetStaffStimulate;
                if (d.RecNo() != current.row() + 1) Run([&] { d.SetRecNo(current.row() + 1); }, true);
            });
    connect(m_staffModel, &QAbstractItemModel::modelReset, this, [this] { UpdateFooter(); });
    connect(m_staffModel, &QAbstractItemModel::dataChanged, this, [this] { UpdateFooter(); });

    L_FooterVacancy = new QLabel(this);
    L_FooterVacancy->setObjectName(QStringLiteral("L_FooterVacancy"));
    L_FooterVacancy->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void BrowseStaff::BuildMenus()
{
    PMStaff = new QMenu(this);
    PMStaff->setObjectName(QStringLiteral("PMStaff"));
    QAction *a = PMStaff->addAction(QStringLiteral("Добавить"), this, [this] { NInsertClick(); });
    a->setShortcut(QKeySequence(Qt::Key_Insert));
    a->setShortcutContext(Qt::WidgetShortcut);
    DBGDSetStaff->addAction(a);
    PMStaff->addAction(QStringLiteral("Редактировать"), this, [this] { NEditClick(); });
    PMStaff->addAction(QStringLiteral("Удалить"), this, [this] { NDeleteClick(); });
    ASelect = PMStaff->addAction(QStringLiteral("Выбрать"), this, [this] { NSelectClick(); });
    PMStaff->addSeparator();

    PMStaffStimulate = new QMenu(this);
    PMStaffStimulate->setObjectName(QStringLiteral("PMStaffStimulate"));
    PMStaffStimulate->addAction(QStringLiteral("Добавить"), this, [this] { NInsertStimulClick(); });
    PMStaffStimulate->addAction(QStringLiteral("Удалить"), this, [this] { NDeleteStimulClick(); });
    PMStaffStimulate->addSeparator();

    // the shared clipboard commands, on the cell under the cursor
    auto clipboard = [this](QMenu *menu, QTableView *grid) {
        menu->addAction(QStringLiteral("Копировать"), this, [grid] {
            QApplication::clipboard()->setText(grid->currentIndex().data(Qt::DisplayRole).toString());
        });
        menu->addAction(QStringLiteral("Вырезать"), this, [grid] {
            const QModelIndex i = grid->currentIndex();
            QApplication::clipboard()->setText(i.data(Qt::DisplayRole).toString());
            if (i.flags() & Qt::ItemIsEditable) grid->model()->setData(i, QString(), Qt::EditRole);
        });
        menu->addAction(QStringLiteral("Вставить"), this, [grid] {
            const QModelIndex i = grid->currentIndex();
            if (i.flags() & Qt::ItemIsEditable) grid->model()->setData(i, QApplication::clipboard()->text(), Qt::EditRole);
        });
        menu->addAction(QStringLiteral("Выделить все"), this, [grid] { grid->selectAll(); });
    };
    clipboard(PMStaff, DBGDSetStaff);
    clipboard(PMStaffStimulate, DBGDSetStaffStimulate);

    DBGDSetStaff->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGDSetStaff, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PMStaff->popup(DBGDSetStaff->viewport()->mapToGlobal(p)); });
    DBGDSetStaffStimulate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGDSetStaffStimulate, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PMStaffStimulate->popup(DBGDSetStaffStimulate->viewport()->mapToGlobal(p));
    });
}

// --- helpers -----------------------------------------------------------------------------------

bool BrowseStaff::Run(const std::function<void()> &action, bool allowances)
{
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
    if (allowances) {
        const int c = m_stimulModel->ColumnOf(failure.column);
        if (c >= 0 && !m_schedule->DSetStaffStimulate.IsEmpty())
            DBGDSetStaffStimulate->setCurrentIndex(
                m_stimulModel->index(m_schedule->DSetStaffStimulate.RecNo() - 1, c));
        DBGDSetStaffStimulate->setFocus();
        return;
    }
    // a refusal of the allowances grid names one of its columns
    if (m_stimulModel->ColumnOf(failure.column) >= 0 && m_staffModel->ColumnOf(failure.column) < 0)
        return ShowFailure(CheckFailure{{}, failure.column}, true);
    FocusPositionField(failure.column);
}

void BrowseStaff::FocusPositionField(const QString &field)
{
    const int c = m_staffModel->ColumnOf(field);
    if (c >= 0 && !m_schedule->DSetStaff.IsEmpty())
        DBGDSetStaff->setCurrentIndex(m_staffModel->index(m_schedule->DSetStaff.RecNo() - 1, c));
    DBGDSetStaff->setFocus();
}

QString BrowseStaff::SelectedPositionField() const
{
    const QModelIndex i = DBGDSetStaff->currentIndex();
    return i.isValid() ? m_staffModel->Field(i.column()) : QString();
}

QString BrowseStaff::FirstColumnText() const
{
    // the first column as the grid shows it now (columns may have been moved)
    const int logical = DBGDSetStaff->horizontalHeader()->logicalIndex(0);
    const int row = m_schedule->DSetStaff.RecNo() - 1;
    return m_staffModel->index(row, logical).data(Qt::DisplayRole).toString();
}

void BrowseStaff::UpdateFooter()
{
    double units = 0;
    const DataSet &s = m_schedule->DSetStaff;
    if (s.IsOpen()) {
        const int c = s.ColumnIndex("STF_VACANCY");
        for (int r = 0; r < s.RecordCount(); ++r) units += s.Table().ValueAt(r, c).toDouble();
    }
    L_FooterVacancy->setText(QStringLiteral("Кол-во ставок: %1").arg(QString::number(units, 'f', 2)));
}

// --- tree --------------------------------------------------------------------------------------

void BrowseStaff::TreeCurrentChanged(QTreeWidgetItem *item)
{
    if (m_fillingTree || !item) return;
    const int64_t key = item->data(0, Qt::UserRole).toLongLong();
    if (key == m_schedule->CurrentDepartment()) return;
    // a refused save keeps the department where it was
    Run([&] { m_schedule->SelectDepartment(key); });
}

bool BrowseStaff::SelectDepartment(int64_t depId)
{
    bool found = false;
    const bool ok = Run([&] { found = m_schedule->SelectDepartment(depId); });
    return ok && found;
}

void BrowseStaff::NCollapseClick() { TVDep->collapseAll(); }
void BrowseStaff::NExpandClick() { TVDep->expandAll(); }

// --- commands ----------------------------------------------------------------------------------

void BrowseStaff::NInsertClick()
{
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] { refused = m_schedule->InsertPosition(); })) return;
    if (refused) return ShowFailure(*refused);
    FocusPositionField(m_staffModel->Field(0));
}

void BrowseStaff::NEditClick()
{
    Run([&] { m_schedule->EditPosition(); });
    DBGDSetStaff->setFocus();
}

void BrowseStaff::NDeleteClick()
{
    const DataSet &s = m_schedule->DSetStaff;
    if (!s.IsOpen() || s.IsEmpty()) return;
    if (!ConfirmBox(this, StaffSchedule::PositionDeleteQuestion(FirstColumnText()))) return;
    Run([&] { m_schedule->DeletePosition(); });
}

void BrowseStaff::NInsertStimulClick()
{
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] { refused = m_schedule->InsertAllowance(); })) return;
    if (refused) return ShowFailure(*refused);
    DBGDSetStaffStimulate->setFocus();
}

void BrowseStaff::NDeleteStimulClick()
{
    const DataSet &a = m_schedule->DSetStaffStimulate;
    if (!a.IsOpen() || a.IsEmpty()) return;
    if (!ConfirmBox(this, QString::fromUtf8(StaffSchedule::AllowanceDeleteQuestion))) return;
    Run([&] { m_schedule->DeleteAllowance(); }, true);
}

void BrowseStaff::NSelectClick()
{
    if (!ChooseMode()) return;
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] { refused = m_schedule->SavePending(); })) return;
    if (refused) return ShowFailure(*refused);
    auto choice = m_schedule->Choice(SelectedPositionField());
    if (!choice) return;
    m_dm.SelectedKey = choice->professionKey;
    m_dm.SelectedDepartmentKey = choice->departmentKey;
    m_dm.SelectedSalary = choice->salary;
    m_selected = true;
    close();
}

void BrowseStaff::NShapkaClick()
{
    ShowModalAndWait(new FormCorporate(m_dm, this));
}

void BrowseStaff::NExitClick()
{
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] { refused = m_schedule->SavePending(false); })) return;
    if (refused) return ShowFailure(*refused);
    close();
}

// --- life --------------------------------------------------------------------------------------

void BrowseStaff::showEvent(QShowEvent *event)
{
    m_dm.ApplyInterfaceFonts(this);
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    Run([&] { m_schedule->SortPositions({{m_staffModel->Field(0), false}}); });
    DBGDSetStaff->horizontalHeader()->setSortIndicatorShown(true);
    DBGDSetStaff->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    if (ChooseMode() && m_dm.SelectedDepartmentKey != 0) {
        TVDep->expandAll();
        SelectDepartment(m_dm.SelectedDepartmentKey);
    }
}

void BrowseStaff::closeEvent(QCloseEvent *event)
{
    // nothing typed is lost: a refused save keeps the window open on the row
    std::optional<CheckFailure> refused;
    if (!RunAction(this, [&] { refused = m_schedule->SavePending(); })) {
        event->ignore();
        return;
    }
    if (refused) {
        event->ignore();
        ShowFailure(*refused);
        return;
    }
    m_dm.SelectionMade = m_selected ? 1 : 0;
    m_schedule->Close();
    QWidget::closeEvent(event);
}

bool BrowseStaff::eventFilter(QObject *watched, QEvent *event)
{
    // Delete in a grid whose row is not being edited deletes the row
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (watched == DBGDSetStaff && m_schedule->DSetStaff.GetState() == DataSet::State::Browse) {
            NDeleteClick();
            return true;
        }
        if (watched == DBGDSetStaffStimulate &&
            m_schedule->DSetStaffStimulate.GetState() == DataSet::State::Browse) {
            NDeleteStimulClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- choose mode and the menu ------------------------------------------------------------------

bool ChooseStaffPosition(DMVirmena &dm, QWidget *parent)
{
    dm.SelectionMade = 0;
    dm.OpenMode = 3;
    if (QWidget *open = WindowRegistry::Instance().Find(QLatin1String(WindowName))) {
        if (!open->close()) return false;  // it keeps an edit the user must settle first
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto *w = new BrowseStaff(dm, parent);
    WindowRegistry::Instance().Register(QLatin1String(WindowName), w);
    ShowModalAndWait(w);
    return dm.SelectionMade == 1;
}

void RegisterBrowseStaff()
{
    CommandTable::Instance().RegisterWindow(QStringLiteral("NBrowseStaff"),
                                            [](QWidget *) { return new BrowseStaff(DMVirmena::Instance()); });
}
