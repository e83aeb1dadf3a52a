/*
 * Shows an organisation's subordinate departments as an editable tree grid, with commands to add a
 * department at the current level or beneath the current one, and to delete one. A new row takes
 * the organisation key and m_newParent, which Insert sets just before InsertRow. Before the post,
 * the full name is filled from the short one, and a blank short name is refused. Every command
 * runs through RunAction on the page's top-level window, and Reopen reloads the set and moves back
 * to a given key.
 */
#include "directories/DepartmentGridPage.h"
#include "session/DMVirmena.h"
#include "ui/CommandIcons.h"
#include "directories/DepartmentData.h"
#include "directories/DirectoryRules.h"
#include "ui/WindowFrame.h"
#include "ui/DataGrid.h"
#include "ui/ErrorHandler.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

DepartmentGridPage::DepartmentGridPage(DMVirmena &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    m_data = std::make_unique<DataSet>(dm.ReadTransVirmena, dm.WriteTransVirmena);
    SetUpDepartmentData(*m_data, dm.OrganisationKey, true);
    m_data->SetOnNewRow([this](DataSet &d) {
        // The organisation key is copied from the select parameter, and the parent is the one set
        // by the last Insert call, so m_newParent must be set before InsertRow.
        d.SetField("DEP_ID_INTERNAL", d.Param("DEP_ID_INTERNAL"));
        d.SetField("DEP_PARENT", m_newParent);
    });
    // here the short name is the one typed; the full name follows it
    m_data->SetBeforePost([](DataSet &d) { FillShortName(d, "DEP_DEF_FULL", "DEP_DEF"); });
    m_data->AddCheck([](const DataSet &d) -> std::optional<CheckFailure> {
        if (IsBlank(d.Field("DEP_DEF"))) return CheckFailure{QStringLiteral("Введите наименование"), "DEP_DEF"};
        return std::nullopt;
    });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_insertLevel = new QAction(QStringLiteral("На текущий уровень"), this);
    m_insertLevel->setObjectName("NInsertLevel2");
    m_insertChild = new QAction(QStringLiteral("Подчиненную структуру"), this);
    m_insertChild->setObjectName("NInsertChild2");
    m_delete = new QAction(MakeCommandIcon(CommandIcon::Delete), QStringLiteral("Удалить"), this);
    m_delete->setObjectName("NDelete2");
    m_delete->setToolTip(QStringLiteral("Удалить запись"));
    connect(m_insertLevel, &QAction::triggered, this, [this] { Act([this] { NInsertLevelClick(); }); });
    connect(m_insertChild, &QAction::triggered, this, [this] { Act([this] { NInsertChildClick(); }); });
    connect(m_delete, &QAction::triggered, this, [this] { Act([this] { NDeleteClick(); }); });

    auto *addMenu = new QMenu(this);
    addMenu->addAction(m_insertLevel);
    addMenu->addAction(m_insertChild);
    auto *add = new QToolButton(m_bar);
    add->setObjectName("NInsert2");
    add->setText(QStringLiteral("Добавить"));
    add->setToolTip(QStringLiteral("Добавить запись"));
    add->setIcon(MakeCommandIcon(CommandIcon::Add));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setPopupMode(QToolButton::InstantPopup);
    add->setAutoRaise(true);
    add->setMenu(addMenu);
    m_bar->addWidget(add);
    m_bar->addAction(m_delete);
    lay->addWidget(m_bar);

    m_grid = new DataGrid(this);
    m_grid->setObjectName("DBGDep");
    m_grid->SetDataSet(*m_data, {
                                    GridColumn::Of("DEP_DEF", QStringLiteral("Наименование"), 300),
                                    GridColumn::Of("DEP_DEF_FULL", QStringLiteral("Полное наименование"), 380),
                                    GridColumn::Of("DEP_KOD", QStringLiteral("Код"), 70),
                                });
    // The grid builds its tree from DEP_ID and DEP_PARENT; the custom order is why sorting by
    // column title is turned off just below.
    m_grid->SetTree("DEP_ID", "DEP_PARENT", 0);
    m_grid->SetTitleSort(false);  // the tree keeps its own order
    lay->addWidget(m_grid, 1);
    // Ins pops the two ways of adding up where the cell is
    connect(m_grid, &DataGrid::insertPressed, this, [this, addMenu] {
        // With no valid current cell, the add menu opens at the top-left corner of the viewport.
        const QRect r = m_grid->visualRect(m_grid->currentIndex());
        addMenu->popup(m_grid->viewport()->mapToGlobal(r.isValid() ? r.bottomLeft() : QPoint(0, 0)));
    });
    connect(m_grid, &DataGrid::deletePressed, this, [this] { Act([this] { NDeleteClick(); }); });
    BuildContextMenu();
}

DepartmentGridPage::~DepartmentGridPage()
{
    delete m_grid;  // before the data set it shows
    m_grid = nullptr;
}

void DepartmentGridPage::BuildContextMenu()
{
    auto *menu = new QMenu(this);
    QMenu *add = menu->addMenu(MakeCommandIcon(CommandIcon::Add), QStringLiteral("Добавить"));
    add->addAction(m_insertLevel);
    add->addAction(m_insertChild);
    menu->addAction(m_delete);
    menu->addSeparator();
    AddGridEditCommands(menu, m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });
}

void DepartmentGridPage::Act(const std::function<void()> &action)
{
    RunAction(window(), action);
}

void DepartmentGridPage::Reopen(const Value &key)
{
    // An open set first drops any unsaved change: the cell editor is committed and any non-browse
    // state is cancelled before the set is opened again.
    if (m_data->IsOpen()) {
        m_grid->CommitEditor();
        if (m_data->GetState() != DataSet::State::Browse) m_data->Cancel();
    }
    m_data->Open();
    // The tree is fully unfolded after each load. A NULL key leaves the current row wherever Open
    // put it.
    m_grid->ExpandAll();
    if (!key.isNull()) m_data->Locate({{"DEP_ID", key}});
}

Value DepartmentGridPage::CurrentKey() const
{
    if (!m_data->IsOpen() || m_data->IsEmpty()) return {};
    return m_data->Field("DEP_ID");
}

bool DepartmentGridPage::Insert(const Value &parent)
{
    // A refused post leaves m_newParent unchanged and inserts nothing.
    if (!m_grid->PostRow()) return false;
    m_newParent = parent;
    // the new row is shown under its parent: unfold it
    const int parentRow = m_grid->Model()->CurrentRow();
    // The parent is unfolded only when the current row is the parent itself, with keys compared as
    // text; adding a sibling leaves the tree as it is.
    if (parentRow >= 0 && !m_data->IsEmpty() && m_data->Field("DEP_ID").toString() == parent.toString())
        m_grid->Model()->SetExpanded(parentRow, true);
    return m_grid->InsertRow();
}

void DepartmentGridPage::NInsertLevelClick()
{
    // An empty grid has no current level, so the first department has to come from the child
    // command.
    if (m_data->IsEmpty()) return;
    if (!m_grid->PostRow()) return;
    // The sibling takes the current row's DEP_PARENT, and CanAddSibling may still refuse it.
    const Value parent = m_data->Field("DEP_PARENT");
    if (!CanAddSibling(parent)) return;
    Insert(parent);
}

void DepartmentGridPage::NInsertChildClick()
{
    if (!m_grid->PostRow()) return;
    Value current;
    // The current row counts as a parent only when its DEP_PARENT is not NULL; otherwise current
    // stays NULL and the organisation's row is looked up instead.
    if (!m_data->IsEmpty() && !m_data->Field("DEP_PARENT").isNull()) current = m_data->Field("DEP_ID");
    // no department yet: the first one goes under the organisation's own row, never beside it
    const Value parent = ChildParentOnGrid(
        current, current.isNull() ? OrganisationRowKey(m_dm.ReadTransVirmena, m_dm.OrganisationKey) : Value());
    // A NULL parent from ChildParentOnGrid stops the insert.
    if (parent.isNull()) return;
    Insert(parent);
}

void DepartmentGridPage::NDeleteClick()
{
    if (m_data->IsEmpty()) return;
    if (m_data->GetState() == DataSet::State::Insert) {
        m_grid->CancelRow();  // a row never saved goes without a question
        return;
    }
    const Value key = m_data->Field("DEP_ID");
    const QString name = m_data->Field("DEP_DEF").toString();
    // A department that has rows under it in the grid is refused with a message, before any
    // question is asked.
    if (m_grid->Model()->KeyHasChildren(key)) {
        ShowMessage(window(), DeleteWithChildrenRefused(name));
        return;
    }
    if (!ConfirmBox(window(), DeleteQuestion(QStringLiteral("Вы действительно хотите удалить подразделение - "), name))) return;
    m_grid->CommitEditor();
    m_data->Delete();
    m_grid->setFocus();
}

bool DepartmentGridPage::Post()
{
    // Returns false when the pending row could not be posted.
    return m_grid->PostRow();
}
