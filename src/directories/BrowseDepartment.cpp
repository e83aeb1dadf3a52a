/*
 * The department directory window, its record editor and a grid-only variant. BrowseDepartment
 * keeps its own DataSet of departments for the page "1" tree, whose nodes are linked by DEP_ID and
 * DEP_PARENT and labelled by a calculated DEP column. Each tree command first moves the data set's
 * current row to the tree's current node (SyncCurrentRow), then inserts, edits or deletes. Insert
 * and edit open a ModifiDepartment over that same row; it either posts the row and calls
 * EditorSaved, which re-reads the tree and selects the key, or cancels the pending row when closed
 * any other way. Page "2" is a DepartmentGridPage with its own data set, and switching pages posts
 * one side and re-reads the other.
 */
#include "directories/BrowseDepartment.h"
#include "reports/preview/OrganisationReport.h"
#include "session/DMVirmena.h"
#include "directories/DepartmentData.h"
#include "directories/DepartmentGridPage.h"
#include "directories/DirectoryRules.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/ErrorHandler.h"
#include "ui/MessageBoxes.h"
#include "ui/ModelessEditor.h"
#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The label of a department in the tree: the code and the name, or the name alone.
Value DepartmentLabel(const RowView &r)
{
    // Example: DEP_KOD "12" and DEP_DEF "Бухгалтерия" give "12 Бухгалтерия"; a null code gives
    // "Бухгалтерия". The editor stores a blank code as null, so only null is tested.
    const QString kod = r.Get("DEP_KOD").toString();
    const QString def = r.Get("DEP_DEF").toString();
    return Value(r.Get("DEP_KOD").isNull() ? def : kod + ' ' + def);
}
}

BrowseDepartment::BrowseDepartment(DMVirmena &dm, OpenMode mode)
    : WindowFrame(dm, QStringLiteral("BrowseDepartment"), QStringLiteral("Справочник подразделений"), nullptr, mode)
{
    SetHelp(1008);
    setMinimumSize(350, 300);
    resize(720, 600);

    // Rows are read through the read transaction; changes go through the write transaction.
    m_data = std::make_unique<DataSet>(dm.ReadTransVirmena, dm.WriteTransVirmena);
    SetUpDepartmentData(*m_data, dm.OrganisationKey, false);
    // The tree shows this calculated column as each node's text (SetSource below).
    m_data->AddCalculatedField({"DEP", ColumnType::Text, 0}, DepartmentLabel);
    // Every new row takes DEP_ID_INTERNAL from the data set's parameter of the same name, so
    // inserts from both insert commands belong to the working organisation.
    m_data->SetOnNewRow([](DataSet &d) { d.SetField("DEP_ID_INTERNAL", d.Param("DEP_ID_INTERNAL")); });

    // --- commands of page "1"
    QAction *level = AddCommand("NInsertLevel", QStringLiteral("На текущий уровень"), CommandIcon::Add,
                                [this] { NInsertLevelClick(); });
    QAction *child = AddCommand("NInsertChild", QStringLiteral("Подчиненную структуру"), CommandIcon::Add,
                                [this] { NInsertChildClick(); });
    QAction *modifi = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); },
                                 {}, QStringLiteral("Редактировать подразделение"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить подразделение"));
    QAction *collapse = AddCommand("NCollapse", QStringLiteral("Свернуть"), CommandIcon::Tree, [this] { NCollapseClick(); });
    QAction *expand = AddCommand("NExpand", QStringLiteral("Развернуть"), CommandIcon::Tree, [this] { NExpandClick(); });
    QAction *select = AddCommand("NSelect", QStringLiteral("Выбрать"), CommandIcon::Choose, [this] { NSelectClick(); }, {},
                                 QStringLiteral("Выбрать подразделение"));
    QAction *print = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [this] { NPrintClick(); },
                                QKeySequence(Qt::Key_F5), QStringLiteral("Печать справочника подразделений"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));
    // NSelectClick checks choose mode as well, so the command does nothing outside it even when
    // reached another way.
    select->setEnabled(IsChooseMode());
    // Enter chooses in choose mode and edits otherwise (the tree hands it over as an activation)
    ShowKey(IsChooseMode() ? select : modifi, QKeySequence(Qt::Key_Return));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setDocumentMode(true);
    lay->addWidget(m_pages);

    auto *page1 = new QWidget(m_pages);
    auto *p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(0);
    QToolBar *bar = NewToolBar();
    bar->setParent(page1);
    // One toolbar button holds both insert commands: beside the current node and under it.
    AddMenuButton(bar, "NInsert", QStringLiteral("Добавить"), CommandIcon::Add, {level, child})
        ->setToolTip(QStringLiteral("Добавить подразделение"));
    bar->addAction(modifi);
    bar->addAction(del);
    AddMenuButton(bar, "NTree", QStringLiteral("Дерево"), CommandIcon::Tree, {collapse, expand})
        ->setToolTip(QStringLiteral("Свернуть или развернуть дерево"));
    bar->addAction(select);
    bar->addAction(print);
    bar->addSeparator();
    bar->addAction(exit);
    p1->addWidget(bar);
    m_tree = new DeptTree(page1);
    m_tree->setObjectName("TVDepartment");
    // The tree is built from DEP_ID as node key, DEP_PARENT as the link to the parent node and DEP
    // as label.
    m_tree->SetSource(*m_data, "DEP_ID", "DEP_PARENT", "DEP");
    p1->addWidget(m_tree, 1);
    m_pages->addTab(page1, QStringLiteral("1"));
    m_pages->setTabToolTip(0, QStringLiteral("Дерево подразделений"));

    m_page2 = new DepartmentGridPage(dm, m_pages);
    // The grid's column widths are kept together with this window's placement.
    m_page2->DBGDep()->KeepColumnWidths(Placement());
    m_pages->addTab(m_page2, QStringLiteral("2"));
    m_pages->setTabToolTip(1, QStringLiteral("Подразделения списком"));
    // OnPageChanged may refuse the switch and set the previous tab back.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) { OnPageChanged(page); });

    // the tree's keys and menu
    m_addMenu = new QMenu(this);
    // This menu is popped up by the Insert key in eventFilter; the context menu reaches the same
    // two commands through its own submenu.
    m_addMenu->addAction(level);
    m_addMenu->addAction(child);
    auto *menu = new QMenu(this);
    QMenu *addSub = menu->addMenu(MakeCommandIcon(CommandIcon::Add), QStringLiteral("Добавить"));
    addSub->addAction(level);
    addSub->addAction(child);
    menu->addAction(modifi);
    menu->addAction(del);
    // The key is only shown in the menu; the Delete key itself reaches NDeleteClick through
    // eventFilter.
    ShowKey(del, QKeySequence(Qt::Key_Delete));
    menu->addAction(select);
    menu->addAction(print);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_tree->viewport()->mapToGlobal(p)); });
    // Double click or Enter on a node chooses in choose mode and edits otherwise.
    connect(m_tree, &DeptTree::nodeActivated, this, [this] { Run([this] { Activate(); }); });
    // The filter turns Insert and Delete on the tree into commands (eventFilter).
    m_tree->installEventFilter(this);

    // The tree is filled from the data set once it is open, then every node is expanded.
    Run([this] { m_data->Open(); });
    m_tree->ExpandAllNodes();
}

BrowseDepartment::~BrowseDepartment()
{
    ReleaseWidgets();
}

bool BrowseDepartment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_Insert) {
            // "Добавить" pops its two commands up where the user works
            const QRect r = m_tree->visualItemRect(m_tree->currentItem());
            // The menu opens under the current node, or at the viewport's top-left corner when no
            // node is current (an invalid rectangle). Returning true keeps the key from the tree.
            m_addMenu->popup(m_tree->viewport()->mapToGlobal(r.isValid() ? r.bottomLeft() : QPoint()));
            return true;
        }
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_Delete) {
            Run([this] { NDeleteClick(); });
            return true;
        }
    }
    // All other events and keys, including those with modifiers, go on to the base filter.
    return WindowFrame::eventFilter(watched, event);
}

void BrowseDepartment::OnFirstShow()
{
    // The grid page is read on first show, but page "1" is the one shown and focused.
    m_page2->Reopen();
    m_pages->setCurrentIndex(0);
    m_tree->setFocus();
}

// Returns false when no node is current or the data set is empty; otherwise true only if the data
// set's row is the current node's row. Example: tree on key 42, data set on 17: Locate on DEP_ID
// 42 decides the result. Keys are compared as text.
bool BrowseDepartment::SyncCurrentRow()
{
    const Value key = m_tree->CurrentKey();
    if (key.isNull() || m_data->IsEmpty()) return false;
    if (m_data->Field("DEP_ID").toString() != key.toString()) return m_data->Locate({{"DEP_ID", key}});
    return true;
}

void BrowseDepartment::Activate()
{
    if (IsChooseMode()) NSelectClick();
    else NModifiClick();
}

void BrowseDepartment::NInsertLevelClick()
{
    // Nothing happens without a current node; the new row takes the current node's parent, so it
    // lands on the same level.
    if (!SyncCurrentRow()) return;
    const Value parent = m_data->Field("DEP_PARENT");
    if (!CanAddSibling(parent)) return;  // never beside the organisation
    // The row is inserted before its parent is set, and the editor opens over this pending row.
    m_data->Insert();
    m_data->SetField("DEP_PARENT", parent);
    OpenEditor(EditorMode::Insert);
}

void BrowseDepartment::NInsertChildClick()
{
    // The result is not checked: the parent comes from the tree's current key, which may be null
    // when no node is current.
    SyncCurrentRow();
    const Value parent = ChildParentOnTree(m_tree->CurrentKey());
    m_data->Insert();
    m_data->SetField("DEP_PARENT", parent);
    OpenEditor(EditorMode::Insert);
}

void BrowseDepartment::NModifiClick()
{
    if (!SyncCurrentRow()) return;
    if (IsOrganisationRow(m_data->Field("DEP_PARENT"))) return;  // the organisation is not edited here
    // The current row is put into edit before the editor opens, so the editor works on the browse
    // window's own row.
    m_data->Edit();
    OpenEditor(EditorMode::Edit);
}

void BrowseDepartment::OpenEditor(EditorMode mode)
{
    auto *editor = new ModifiDepartment(Dm(), *this, *m_data, mode);
    // m_editor is a QPointer, so it turns null once the editor is destroyed and OnClosing only
    // cancels an editor that is still open.
    m_editor = editor;
    if (isModal()) editor->setWindowModality(Qt::ApplicationModal);  // over a window opened to choose
    // When the editor goes away, focus returns to this window and its tree.
    connect(editor, &QObject::destroyed, this, [this] {
        activateWindow();
        m_tree->setFocus();
    });
    ShowModelessEditor(this, editor);
}

void BrowseDepartment::EditorSaved(const Value &key)
{
    // The whole tree is read again so a new or renamed node shows in place, then expanded and the
    // saved key selected.
    m_data->Open();
    m_tree->ExpandAllNodes();
    m_tree->SelectKey(key);
}

void BrowseDepartment::NDeleteClick()
{
    if (!SyncCurrentRow()) return;
    // Neither the organisation row nor a row without a DEP_ID is deleted.
    if (IsOrganisationRow(m_data->Field("DEP_PARENT")) || m_data->Field("DEP_ID").isNull()) return;
    const QString name = m_tree->CurrentText();
    // A department with subordinate departments is refused; its children must be deleted first.
    if (m_tree->CurrentHasChildren()) {
        ShowMessage(this, DeleteWithChildrenRefused(name));
        return;
    }
    if (!ConfirmBox(this, DeleteQuestion(QStringLiteral("Вы действительно хотите удалить подразделение - "), name))) return;
    // The neighbour is taken before the delete, while the current node still exists, so selection
    // can move to it afterwards.
    const Value next = m_tree->NeighbourKey();
    m_data->Delete();  // committed at once
    m_tree->SelectKey(next);
    m_tree->setFocus();
}

void BrowseDepartment::NSelectClick()
{
    if (!IsChooseMode()) return;
    if (m_tree->CurrentKey().isNull()) return;
    // The root node (the organisation) cannot be chosen as a department.
    if (m_tree->CurrentIsRoot()) {
        ShowMessage(this, RootChoiceRefused);
        return;
    }
    // The chosen key is handed back as one 64-bit id, and the window closes.
    SetChoice({m_tree->CurrentKey().toInt64()});
    close();
}

void BrowseDepartment::NPrintClick()
{
    // The current key is remembered, the tree fully expanded for the report, and the node selected
    // again afterwards.
    const Value key = m_tree->CurrentKey();
    m_tree->ExpandAllNodes();
    PrintOrganisationReport(this, Dm(), "department");
    m_tree->SelectKey(key);
}

void BrowseDepartment::NCollapseClick()
{
    m_tree->CollapseAllNodes();
}

void BrowseDepartment::NExpandClick()
{
    m_tree->ExpandAllNodes();
}

void BrowseDepartment::OnPageChanged(int page)
{
    // Set while the tab is put back after a refused switch, so that setCurrentIndex does not run
    // this handler again.
    if (m_switching) return;
    // m_page is the last page the switch was accepted to; it changes only at the end.
    const int from = m_page;
    bool ok = true;
    Run([&] {
        if (page == 0 && from == 1) {
            // leaving the grid posts its row; a refused row keeps the user there
            if (!m_page2->Post()) {
                ok = false;
                return;
            }
            // The grid's current key is read before the tree's data set is reopened, so the same
            // department is selected on the tree.
            const Value key = m_page2->CurrentKey();
            m_data->Open();
            m_tree->ExpandAllNodes();
            if (!key.isNull()) m_tree->SelectKey(key);
            m_tree->setFocus();
        } else if (page == 1 && from == 0) {
            // The grid is read again positioned at the tree's current node, so edits made on page
            // "1" show there.
            m_page2->Reopen(m_tree->CurrentKey());
            m_page2->DBGDep()->setFocus();
        }
    });
    // A refused post puts the grid tab back; m_page stays as it was.
    if (!ok) {
        m_switching = true;
        m_pages->setCurrentIndex(from);
        m_switching = false;
        return;
    }
    m_page = page;
}

bool BrowseDepartment::CanClose()
{
    // The window closes only when the grid's pending row posts.
    return m_page2->Post();
}

void BrowseDepartment::OnClosing()
{
    if (m_editor) {
        // Cancelling closes the editor, whose OnClosing drops the pending insert or edit before
        // the data sets close.
        m_editor->NCancelClick();  // nothing of a half-edited department is saved
    }
    // Both data sets are closed: the grid page's and the tree's.
    m_page2->DSetDep().Close();
    m_data->Close();
}

// --- ModifiDepartment --------------------------------------------------------------------------------

ModifiDepartment::ModifiDepartment(DMVirmena &dm, BrowseDepartment &browse, DataSet &data, EditorMode mode)
    : WindowFrame(dm, QStringLiteral("ModifiDepartment"),
                  mode == EditorMode::Insert ? QStringLiteral("Добавление подразделения") : QStringLiteral("Изменение подразделения")),
      m_browse(browse), m_data(data)
{
    setMinimumWidth(520);

    E_Kod = new QLineEdit(this);
    E_Kod->setObjectName("E_Kod");
    // The maximum lengths are 10 for the code, 100 for the short name and 150 for the full name.
    E_Kod->setMaxLength(10);
    E_Def = new QLineEdit(this);
    E_Def->setObjectName("E_Def");
    E_Def->setMaxLength(100);
    E_DefFull = new QLineEdit(this);
    E_DefFull->setObjectName("E_DefFull");
    E_DefFull->setMaxLength(150);
    // The fields start from the current row as it stands: empty for an insert unless a value was
    // set before, such as DEP_PARENT.
    E_Kod->setText(data.Field("DEP_KOD").toString());
    E_Def->setText(data.Field("DEP_DEF").toString());
    E_DefFull->setText(data.Field("DEP_DEF_FULL").toString());
    // The filter keeps the short name following the full name while it is empty (eventFilter).
    for (QLineEdit *e : {E_Kod, E_Def, E_DefFull}) e->installEventFilter(this);

    auto *lay = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Код подразделения :"), E_Kod);
    E_Kod->setMaximumWidth(120);
    lay->addLayout(top);
    auto *group = new QGroupBox(QStringLiteral("Наименование отдела"), this);
    auto *names = new QFormLayout(group);
    names->addRow(QStringLiteral("Краткое :"), E_Def);
    names->addRow(QStringLiteral("Полное :"), E_DefFull);
    lay->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    NSave = new QPushButton(QStringLiteral("Сохранить"), this);
    NSave->setObjectName("NSave");
    NSave->setToolTip(QStringLiteral("(Ctrl+Enter) Выйти с сохранением данных"));
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName("NCancel");
    NCancel->setToolTip(QStringLiteral("Выйти без сохранения"));
    buttons->addWidget(NSave);
    buttons->addWidget(NCancel);
    lay->addLayout(buttons);
    connect(NSave, &QPushButton::clicked, this, [this] { NSaveClick(); });
    connect(NCancel, &QPushButton::clicked, this, [this] { NCancelClick(); });
    E_Kod->setFocus();
}

ModifiDepartment::~ModifiDepartment() = default;

bool ModifiDepartment::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Example: the short name is empty and the full name is "Отдел кадров"; entering the short
        // name field fills it with "Отдел кадров".
        if (watched == E_Def && E_Def->text().isEmpty()) E_Def->setText(E_DefFull->text());
        // m_followFull records on entry whether the short name is empty; a short name typed by the
        // user stops it following.
        if (watched == E_DefFull || watched == E_Kod) m_followFull = E_Def->text().isEmpty();
    } else if (event->type() == QEvent::KeyRelease) {
        // while the short name was empty on entering, it follows the full name as typed
        if ((watched == E_DefFull || watched == E_Kod) && m_followFull) E_Def->setText(E_DefFull->text());
    }
    return QWidget::eventFilter(watched, event);
}

void ModifiDepartment::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Enter saves; plain Enter on a field moves on, while on a button it is left to the
    // button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        NSaveClick();
        return;
    }
    if (enter && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();  // Enter moves on, as in every entry window of the program
        return;
    }
    // Escape closes without saving, the same as "Отменить".
    if (event->key() == Qt::Key_Escape) {
        NCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModifiDepartment::NSaveClick()
{
    // Gives the checker the entered text by column; any column not named gets the code.
    const auto fields = [this](const QString &c) -> Value {
        if (c == "DEP_DEF_FULL") return Value(E_DefFull->text());
        if (c == "DEP_DEF") return Value(E_Def->text());
        return Value(E_Kod->text());
    };
    // A failed check keeps the editor open with focus on the full name.
    if (auto f = CheckDepartmentEditor(fields)) {
        ShowMessage(this, f->message);
        E_DefFull->setFocus();
        return false;
    }
    // A blank short name takes the full name before it is written.
    if (E_Def->text().trimmed().isEmpty()) E_Def->setText(E_DefFull->text());
    bool ok = false;
    Value key;
    RunAction(this, [&] {
        // A blank code is stored as null; otherwise it is stored trimmed.
        m_data.SetField("DEP_KOD", E_Kod->text().trimmed().isEmpty() ? Value() : Value(E_Kod->text().trimmed()));
        m_data.SetField("DEP_DEF", E_Def->text());
        m_data.SetField("DEP_DEF_FULL", E_DefFull->text());
        // Post returns a failure instead of throwing; the editor then stays open with the row
        // still pending.
        if (auto failure = m_data.Post()) {
            ShowMessage(this, failure->message);
            return;
        }
        // The key is read after the post, so a new row's key is the one assigned on saving.
        key = m_data.Field("DEP_ID");
        ok = true;
    });
    if (!ok) return false;
    m_saved = true;
    // m_finished is set before close(), so OnClosing does not cancel the row just posted.
    m_finished = true;
    // The browse window re-reads its tree and selects the saved department.
    RunAction(&m_browse, [&] { m_browse.EditorSaved(key); });
    close();
    return true;
}

void ModifiDepartment::NCancelClick()
{
    close();
}

void ModifiDepartment::OnClosing()
{
    // Whatever closes the editor without a save (Escape, "Отменить", the window's close, the
    // browse window's OnClosing), the pending row is cancelled once.
    if (!m_finished) {
        m_finished = true;
        m_data.Cancel();
    }
}

// --- BrowseDep ------------------------------------------------------------------------------------------

BrowseDep::BrowseDep(DMVirmena &dm) : WindowFrame(dm, QStringLiteral("BrowseDep"), dm.OrganisationName)
{
    SetHelp(1008);
    setMinimumSize(350, 300);
    resize(620, 520);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The same grid page as page "2" of the directory, with no tree and no editor.
    m_page = new DepartmentGridPage(dm, this);
    m_page->DBGDep()->KeepColumnWidths(Placement());
    lay->addWidget(m_page);
}

BrowseDep::~BrowseDep()
{
    ReleaseWidgets();
}

void BrowseDep::OnFirstShow()
{
    // The grid is read only when the window is first shown.
    m_page->Reopen();
    m_page->DBGDep()->setFocus();
}

bool BrowseDep::CanClose()
{
    // The window closes only when the grid's pending row posts.
    return m_page->Post();
}

void BrowseDep::OnClosing()
{
    m_page->DSetDep().Close();
}
