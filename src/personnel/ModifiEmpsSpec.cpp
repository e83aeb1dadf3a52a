/*
 * Builds the seniority-breaks window for one employee: a toolbar and a context menu share the
 * insert, edit and delete commands, a grid shows the breaks data set, and a note warns that rows
 * are saved at once. Commands act on the grid's current row, and delete asks for confirmation
 * unless that row was never posted. Closing passes through CanClose, where m_exit tells "Выход",
 * which posts a pending row, from any other close, which cancels it. OnClosing then closes the
 * data.
 */
#include "personnel/ModifiEmpsSpec.h"
#include "session/DMVirmena.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QLabel>
#include <QVBoxLayout>

ModifiEmpsSpec::ModifiEmpsSpec(DMVirmena &dm, int64_t empId)
    : WindowFrame(dm, QStringLiteral("ModifiEmpsSpec"), QStringLiteral("Прерывание в стаже"))
{
    setMinimumSize(420, 260);
    resize(520, 340);
    // The data object must exist before the grid is built, because the grid is bound to its
    // DSetEmpsSpec below.
    m_data = std::make_unique<SeniorityBreaksData>(dm.ReadTransVirmena, dm.WriteTransVirmena, empId);

    QAction *insert = AddCommand("NInsert", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertClick(); }, {},
                                 QStringLiteral("Добавить запись"));
    QAction *modifi = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); },
                                 {}, QStringLiteral("Редактировать запись"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить запись"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { NExitClick(); }, {},
                               QStringLiteral("Закрыть справочник"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QToolBar *bar = NewToolBar();
    for (QAction *a : {insert, modifi, del}) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(exit);
    lay->addWidget(bar);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGEmpsSpec"));
    m_grid->SetDataSet(m_data->DSetEmpsSpec,
                       {GridColumn::Of("EMPSS_BEGIN", QStringLiteral("Период перерыва|С"), 110),
                        GridColumn::Of("EMPSS_END", QStringLiteral("Период перерыва|По"), 110),
                        GridColumn::Of("EMPSS_STG_TYPE", QStringLiteral("Вид стажа"), 150)
                            .Pick({{Value(1), QStringLiteral("Обычный")}, {Value(2), QStringLiteral("Специальный")}})});
    m_grid->KeepColumnWidths(Placement());
    lay->addWidget(m_grid, 1);
    // Breaks are written row by row, unlike the employee editor's cached changes.
    auto *note = new QLabel(QStringLiteral("Перерывы записываются в базу сразу при вводе строки; "
                                           "«Отменить» в окне работника их не отменяет."), this);
    note->setObjectName(QStringLiteral("LabelSavedAtOnce"));
    note->setWordWrap(true);
    note->setContentsMargins(6, 4, 6, 4);
    lay->addWidget(note);
    // The grid's own keys insert and edit in place; Del asks first.
    connect(m_grid, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteClick(); }); });

    auto *menu = new QMenu(this);
    ShowKey(insert, QKeySequence(Qt::Key_Insert));
    for (QAction *a : {insert, modifi, del}) menu->addAction(a);
    menu->addSeparator();
    AddEditCommands(menu, m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });

    // The data set is opened last, once the grid is bound to it.
    Run([this] { m_data->Open(); });
}

ModifiEmpsSpec::~ModifiEmpsSpec()
{
    ReleaseWidgets();
}

void ModifiEmpsSpec::OnFirstShow()
{
    m_grid->setFocus();
}

void ModifiEmpsSpec::NInsertClick()
{
    // A pending row has to post first; if the post is refused, no new row is started and the user
    // stays on the rejected one.
    if (!m_grid->PostRow()) return;
    m_grid->InsertRow(true);
}

void ModifiEmpsSpec::NModifiClick()
{
    if (m_data->DSetEmpsSpec.IsEmpty()) return;
    m_grid->setFocus();
    // CurrentColumn is negative when no cell is current, so editing then starts in the first
    // column, the break's start date.
    const int column = m_grid->CurrentColumn() >= 0 ? m_grid->CurrentColumn() : 0;
    m_grid->edit(m_grid->Model()->index(m_grid->CurrentRow(), column));
}

void ModifiEmpsSpec::NDeleteClick()
{
    if (m_data->DSetEmpsSpec.IsEmpty()) return;
    // Any open cell editor is committed first, so the state test below sees the row as the user
    // left it.
    m_grid->CommitEditor();
    // A row still in Insert state has not reached the database, so cancelling it is enough and
    // needs no question.
    if (m_data->DSetEmpsSpec.GetState() == DataSet::State::Insert) {  // never saved: nothing to ask
        m_grid->CancelRow();
        return;
    }
    if (!ConfirmBox(this, m_data->DeleteQuestion())) return;
    m_data->DeleteCurrent();  // committed at once
    m_grid->setFocus();
}

void ModifiEmpsSpec::NExitClick()
{
    // The flag is set only while close() runs, so CanClose can tell this path apart. If PostRow
    // refuses and the window stays open, resetting it makes a later close by other means drop the
    // edit.
    m_exit = true;
    close();
    m_exit = false;
}

bool ModifiEmpsSpec::CanClose()
{
    if (m_exit) return m_grid->PostRow();
    m_grid->CancelRow();  // closed another way: an edit not posted is dropped
    return true;
}

void ModifiEmpsSpec::OnClosing()
{
    m_data->Close();
}
