/*
 * Builds two windows over seniority data. BrowseTypeStage splits itself into a types grid above
 * and a groups grid below, both edited in place through the two data sets of SeniorityTypeData.
 * Adding a type or a group first posts the other grid's pending row, and closing posts the groups,
 * then the types, before both sets are closed. BrowseStage shows the groups of one type picked in
 * a combo box filled from DSetTypeStage; ChooseType posts the pending group row first and then
 * passes the type key to SeniorityGroupData::ShowType. Both windows use the column list, the
 * context-menu hookup, the in-place edit step and the delete question defined at the top.
 */
#include "directories/BrowseTypeStage.h"
#include "reports/preview/OrganisationReport.h"
#include "session/DMVirmena.h"
#include "directories/DirectoryRules.h"
#include "directories/SeniorityTypeData.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Both the lower grid of BrowseTypeStage and the grid of BrowseStage use this list. The delete
// commands read columns 0 and 1 of this order as the first and last year, so reordering it changes
// the question.
std::vector<GridColumn> StageColumns()
{
    return {
        GridColumn::Of("STG_BEGIN", QStringLiteral("Интервал лет|С"), 100),
        GridColumn::Of("STG_END", QStringLiteral("Интервал лет|По"), 100),
        GridColumn::Of("STG_PERCENT", QStringLiteral("Процент"), 110),
    };
}

// For a scroll area such as the grid, customContextMenuRequested gives the point in viewport
// coordinates, so it is mapped from the viewport rather than from the grid. The grid is the
// connection's context, so the connection ends with the grid.
void AttachMenu(DataGrid *grid, QMenu *menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

// "Редактировать" of an in-place grid: the row into edit, the current cell's editor open.
void EditInPlace(DataGrid *grid, DataSet &data)
{
    // An empty set has no row to put into edit, and no cell editor is opened.
    if (data.IsEmpty()) return;
    data.Edit();
    grid->setFocus();
    // With no current column (CurrentColumn below 0) the editor opens on column 0, on the current
    // row.
    const int c = grid->CurrentColumn() >= 0 ? grid->CurrentColumn() : 0;
    grid->edit(grid->Model()->index(grid->CurrentRow(), c));
}
}

// Both windows pass the texts of grid columns 0 and 1 (STG_BEGIN, STG_END); for example, "1" and
// "5" make the question end with "1 по 5".
QString StageDeleteQuestion(const QString &from, const QString &to)
{
    return QStringLiteral("Вы действительно хотите удалить стаж с - \"%1 по %2\"").arg(from, to);
}

// --- BrowseTypeStage -----------------------------------------------------------------------------------

BrowseTypeStage::BrowseTypeStage(DMVirmena &dm)
    : WindowFrame(dm, QStringLiteral("BrowseTypeStage"), QStringLiteral("Справочник стажевых групп"))
{
    SetHelp(1028);
    setMinimumSize(360, 380);
    resize(520, 560);

    // The data object owns the two sets the grids bind to, so it must exist before SetDataSet is
    // called below.
    m_data = std::make_unique<SeniorityTypeData>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);

    // upper: the types
    QAction *insT = AddCommand("NInsertType", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertTypeClick(); },
                               {}, QStringLiteral("Добавить тип стажа"));
    QAction *modT = AddCommand("NModifiType", QStringLiteral("Редактировать"), CommandIcon::Edit,
                               [this] { NModifiTypeClick(); }, {}, QStringLiteral("Редактировать тип стажа"));
    QAction *delT = AddCommand("NDeleteType", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteTypeClick(); },
                               {}, QStringLiteral("Удалить тип стажа"));
    QAction *printT = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [] {}, QKeySequence(Qt::Key_F5));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));
    // lower: the groups
    QAction *insS = AddCommand("NInsertStage", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertStageClick(); },
                               {}, QStringLiteral("Добавить стажевую группу"));
    QAction *modS = AddCommand("NModifiStage", QStringLiteral("Редактировать"), CommandIcon::Edit,
                               [this] { NModifiStageClick(); }, {}, QStringLiteral("Редактировать стажевую группу"));
    QAction *delS = AddCommand("NDeleteStage", QStringLiteral("Удалить"), CommandIcon::Delete,
                               [this] { NDeleteStageClick(); }, {}, QStringLiteral("Удалить стажевую группу"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The splitter is named and later registered with Placement, the same Placement the grids keep
    // their column widths in.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Splitter");
    lay->addWidget(split);

    auto *upper = new QWidget(split);
    auto *ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(0);
    QToolBar *ub = NewToolBar();
    // The toolbar is reparented so it lives inside the upper pane, above the types grid.
    ub->setParent(upper);
    ub->addAction(insT);
    ub->addAction(modT);
    ub->addAction(delT);
    ub->addSeparator();
    ub->addAction(exit);
    ul->addWidget(ub);
    m_typeGrid = new DataGrid(upper);
    m_typeGrid->setObjectName("DBGTypeStage");
    // The types grid shows a single column, TPS_DEF.
    m_typeGrid->SetDataSet(m_data->DSetTypeStage, {GridColumn::Of("TPS_DEF", QStringLiteral("Тип стажа"), 420)});
    m_typeGrid->KeepColumnWidths(Placement());
    ul->addWidget(m_typeGrid, 1);

    auto *lower = new QWidget(split);
    auto *ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    QToolBar *lb = NewToolBar();
    lb->setParent(lower);
    lb->addAction(insS);
    lb->addAction(modS);
    lb->addAction(delS);
    ll->addWidget(lb);
    m_stageGrid = new DataGrid(lower);
    m_stageGrid->setObjectName("DBGStage");
    m_stageGrid->SetDataSet(m_data->DSetStage, StageColumns());
    m_stageGrid->KeepColumnWidths(Placement());
    ll->addWidget(m_stageGrid, 1);
    // With equal stretch factors the types and groups panes share extra height evenly.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    Placement()->AddSplitter(split);

    // Ins and Del pressed in either grid trigger that grid's own add and delete actions, so keys,
    // toolbar and menu all reach the same handlers.
    for (auto [grid, ins, del] : {std::tuple{m_typeGrid, insT, delT}, std::tuple{m_stageGrid, insS, delS}}) {
        connect(grid, &DataGrid::insertPressed, this, [this, ins = ins] { ins->trigger(); });
        connect(grid, &DataGrid::deletePressed, this, [this, del = del] { del->trigger(); });
    }
    auto *menuT = new QMenu(this);
    // Insert is not given to AddCommand here; the key itself reaches the add actions through the
    // grids' insertPressed signals connected above.
    ShowKey(insT, QKeySequence(Qt::Key_Insert));
    // The Print action is put only in the types menu, not in the groups menu.
    menuT->addActions({insT, modT, delT, printT});
    menuT->addSeparator();
    AddEditCommands(menuT, m_typeGrid);
    AttachMenu(m_typeGrid, menuT);
    auto *menuS = new QMenu(this);
    ShowKey(insS, QKeySequence(Qt::Key_Insert));
    menuS->addActions({insS, modS, delS});
    menuS->addSeparator();
    AddEditCommands(menuS, m_stageGrid);
    AttachMenu(m_stageGrid, menuS);

    // Only the types set is opened at construction.
    Run([this] { m_data->DSetTypeStage.Open(); });
}

BrowseTypeStage::~BrowseTypeStage()
{
    ReleaseWidgets();
}

void BrowseTypeStage::OnFirstShow()
{
    // The first focus goes to the upper grid, the types.
    m_typeGrid->setFocus();
}

void BrowseTypeStage::NInsertTypeClick()
{
    // A group row still being entered is posted first; if that post is refused, no new type is
    // started.
    if (!m_stageGrid->PostRow()) return;
    m_typeGrid->InsertRow();
}

void BrowseTypeStage::NModifiTypeClick()
{
    EditInPlace(m_typeGrid, m_data->DSetTypeStage);
}

void BrowseTypeStage::NDeleteTypeClick()
{
    if (m_data->DSetTypeStage.IsEmpty()) return;
    // A type row that was never saved is simply cancelled, with no question.
    if (m_data->DSetTypeStage.GetState() == DataSet::State::Insert) return m_typeGrid->CancelRow();
    // The question names the type by the text in column 0, its TPS_DEF.
    const QString name = m_typeGrid->Model()->TextAt(m_typeGrid->CurrentRow(), 0);
    if (!ConfirmBox(this, DeleteQuestion(QStringLiteral("Вы действительно хотите удалить тип стажа - "), name))) return;
    // Any open cell editor is committed before the row is deleted.
    m_typeGrid->CommitEditor();
    m_data->DSetTypeStage.Delete();  // its groups go with it in the database
    m_typeGrid->setFocus();
}

void BrowseTypeStage::NInsertStageClick()
{
    // a group needs a saved type above it
    if (!m_typeGrid->PostRow() || m_data->DSetTypeStage.IsEmpty() || m_data->DSetTypeStage.Field("TPS_ID").isNull()) return;
    // This is reached only when the type row posted and has a TPS_ID. A type that is not yet
    // saved, whose key is still NULL, stops at the check above.
    m_stageGrid->InsertRow();
}

void BrowseTypeStage::NModifiStageClick()
{
    EditInPlace(m_stageGrid, m_data->DSetStage);
}

void BrowseTypeStage::NDeleteStageClick()
{
    // An unopened or empty groups set has nothing to delete.
    if (!m_data->DSetStage.IsOpen() || m_data->DSetStage.IsEmpty()) return;
    // A group row that was never saved is cancelled without a question.
    if (m_data->DSetStage.GetState() == DataSet::State::Insert) return m_stageGrid->CancelRow();
    const int row = m_stageGrid->CurrentRow();
    // The question quotes the first and last year from grid columns 0 and 1 of the current row.
    const QString q = StageDeleteQuestion(m_stageGrid->Model()->TextAt(row, 0), m_stageGrid->Model()->TextAt(row, 1));
    if (!ConfirmBox(this, q)) return;
    m_stageGrid->CommitEditor();
    m_data->DSetStage.Delete();
    m_stageGrid->setFocus();
}

bool BrowseTypeStage::CanClose()
{
    // Groups are posted before types. The && stops at the first refusal, so a refused group keeps
    // the window open and the type row is not posted.
    return m_stageGrid->PostRow() && m_typeGrid->PostRow();
}

void BrowseTypeStage::OnClosing()
{
    // The groups set is closed before the types set.
    m_data->DSetStage.Close();
    m_data->DSetTypeStage.Close();
}

// --- BrowseStage ---------------------------------------------------------------------------------------

BrowseStage::BrowseStage(DMVirmena &dm) : WindowFrame(dm, QStringLiteral("BrowseStage"), QStringLiteral("Стажевые группы"))
{
    setMinimumSize(300, 200);
    resize(560, 440);

    // This window has its own SeniorityGroupData, which holds both the types set for the combo box
    // and the groups set for the grid.
    m_data = std::make_unique<SeniorityGroupData>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);

    QAction *ins = AddCommand("NInsert", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertClick(); }, {},
                              QStringLiteral("Добавить стажевую группу"));
    QAction *mod = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); }, {},
                              QStringLiteral("Редактировать стажевую группу"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить стажевую группу"));
    QAction *sel = AddCommand("NSelect", QStringLiteral("Выбрать"), CommandIcon::Choose, [] {}, {},
                              QStringLiteral("Выбрать стажевую группу"));
    sel->setEnabled(false);  // does nothing, and only choose mode would enable it
    QAction *print = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [this] { NPrintClick(); },
                                QKeySequence(Qt::Key_F5), QStringLiteral("Печать стажевых групп"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QToolBar *bar = NewToolBar();
    bar->addActions({ins, mod, del, sel, print});
    bar->addSeparator();
    bar->addAction(exit);
    lay->addWidget(bar);
    // The row above the grid holds the type combo box; its choice decides which groups the grid
    // shows.
    auto *typeRow = new QHBoxLayout;
    typeRow->setContentsMargins(8, 6, 8, 6);
    typeRow->addWidget(new QLabel(QStringLiteral("Тип стажа :"), this));
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName("CB_TypeStage");
    typeRow->addWidget(m_typeBox, 1);
    lay->addLayout(typeRow);
    m_grid = new DataGrid(this);
    m_grid->setObjectName("DBGStage");
    m_grid->SetDataSet(m_data->DSetStage, StageColumns());
    m_grid->KeepColumnWidths(Placement());
    lay->addWidget(m_grid, 1);
    // Ins and Del in the grid trigger the add and delete actions directly, so keys and toolbar
    // share one path.
    connect(m_grid, &DataGrid::insertPressed, ins, &QAction::trigger);
    connect(m_grid, &DataGrid::deletePressed, del, &QAction::trigger);
    auto *menu = new QMenu(this);
    ShowKey(ins, QKeySequence(Qt::Key_Insert));
    menu->addActions({ins, mod, del, sel, print});
    menu->addSeparator();
    AddEditCommands(menu, m_grid);
    AttachMenu(m_grid, menu);

    // The combo box is filled with every type, showing TPS_DEF as the text and storing TPS_ID as
    // string item data. Then the first type is shown, or index -1 when there are no types, which
    // shows no type.
    Run([this] {
        m_data->DSetTypeStage.Open();
        const MemTable &t = m_data->DSetTypeStage.Table();
        for (int r = 0; r < t.RecordCount(); ++r)
            m_typeBox->addItem(t.ValueAt(r, t.ColumnIndex("TPS_DEF")).toString(), t.ValueAt(r, t.ColumnIndex("TPS_ID")).toString());
        ChooseType(m_typeBox->count() > 0 ? 0 : -1);
    });
    // Only a real change is acted on. ChooseType sets the box itself under a signal blocker, and
    // comparing with m_typeIndex skips an index that is already the chosen one.
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i != m_typeIndex) Run([this, i] { ChooseType(i); });
    });
}

BrowseStage::~BrowseStage()
{
    ReleaseWidgets();
}

bool BrowseStage::ChooseType(int index)
{
    // A post is only tried when the groups set is open; before the first type is shown there is no
    // row to post.
    if (m_data->DSetStage.IsOpen() && !m_grid->PostRow()) {
        // the pending group was refused: the type stays
        const QSignalBlocker block(m_typeBox);
        // Signals are blocked so that putting the box back does not call ChooseType again.
        m_typeBox->setCurrentIndex(m_typeIndex);
        return false;
    }
    m_typeIndex = index;
    {
        const QSignalBlocker block(m_typeBox);
        // The box is also set under a blocker, so a call that comes from code moves the box
        // without a second ChooseType.
        m_typeBox->setCurrentIndex(index);
    }
    // The item data is the TPS_ID text turned back into a 64-bit key; for example, "17" becomes
    // Value(17). Index -1 passes NULL, so no type is shown.
    m_data->ShowType(index >= 0 ? Value(int64_t(m_typeBox->itemData(index).toString().toLongLong())) : Value());
    return true;
}

void BrowseStage::OnFirstShow()
{
    m_grid->setFocus();
}

void BrowseStage::NInsertClick()
{
    // With no type chosen (a NULL key), no group can be added.
    if (m_data->Type().isNull()) return;
    m_grid->InsertRow();
}

void BrowseStage::NModifiClick()
{
    EditInPlace(m_grid, m_data->DSetStage);
}

void BrowseStage::NDeleteClick()
{
    if (!m_data->DSetStage.IsOpen() || m_data->DSetStage.IsEmpty()) return;
    if (m_data->DSetStage.GetState() == DataSet::State::Insert) return m_grid->CancelRow();
    const int row = m_grid->CurrentRow();
    if (!ConfirmBox(this, StageDeleteQuestion(m_grid->Model()->TextAt(row, 0), m_grid->Model()->TextAt(row, 1)))) return;
    m_grid->CommitEditor();
    m_data->DSetStage.Delete();
    m_grid->setFocus();
}

void BrowseStage::NPrintClick()
{
    // A pending group row is posted first; a refused post cancels the print.
    if (!m_grid->PostRow()) return;
    PrintOrganisationReport(this, Dm(), "stagegroup");
}

bool BrowseStage::CanClose()
{
    // The window closes only when the pending group row posts.
    return m_grid->PostRow();
}

void BrowseStage::OnClosing()
{
    // As in BrowseTypeStage, the groups set is closed before the types set.
    m_data->DSetStage.Close();
    m_data->DSetTypeStage.Close();
}
