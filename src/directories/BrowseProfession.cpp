/*
 * The profession directory window and its record editor. BrowseProfession shows ProfessionData's
 * DSetProfession in a read-only grid; insert and edit put the current row into insert or edit and
 * open a ModifiProfession over that same row. The editor loads its own look-up lists (groups and
 * seniority types), fills the combo boxes from them, and turns its fields into Values through
 * FieldValue for both the check and the post. After a post the browse window refreshes its
 * look-ups; closing the editor any other way cancels the pending row.
 */
#include "directories/BrowseProfession.h"
#include "reports/preview/OrganisationReport.h"
#include "session/DMVirmena.h"
#include "directories/DirectoryRules.h"
#include "directories/ProfessionData.h"
#include "ui/DataGrid.h"
#include "ui/ErrorHandler.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/ModelessEditor.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

BrowseProfession::BrowseProfession(DMVirmena &dm, OpenMode mode)
    : WindowFrame(dm, QStringLiteral("BrowseProfession"), QStringLiteral("Справочник профессий"), nullptr, mode)
{
    SetHelp(1026);
    setMinimumSize(400, 300);
    resize(960, 560);

    // The directory data are bound to the working organisation's key.
    m_data = std::make_unique<ProfessionData>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);

    QAction *insert = AddCommand("NInsert", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertClick(); }, {},
                                 QStringLiteral("Добавить профессию"));
    QAction *modifi = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); },
                                 {}, QStringLiteral("Редактировать профессию"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить профессию"));
    QAction *select = AddCommand("NSelect", QStringLiteral("Выбрать"), CommandIcon::Choose, [this] { NSelectClick(); }, {},
                                 QStringLiteral("Выбрать профессию"));
    QAction *print = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [this] { NPrintClick(); },
                                QKeySequence(Qt::Key_F5), QStringLiteral("Печать справочника профессий"));
    QAction *printEmp = AddCommand("NPrintEmp", QStringLiteral("Список сотрудников"), CommandIcon::List,
                                   [this] { NPrintEmpClick(); }, {}, QStringLiteral("Печать списка сотрудников по профессиям"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));
    // NSelectClick checks choose mode as well.
    select->setEnabled(IsChooseMode());

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QToolBar *bar = NewToolBar();
    for (QAction *a : {insert, modifi, del, select, print, printEmp}) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(exit);
    lay->addWidget(bar);

    m_grid = new DataGrid(this);
    m_grid->setObjectName("DBGProfession");
    // The grid is read-only: rows are changed only through ModifiProfession and the delete
    // command.
    m_grid->SetReadOnly(true);
    m_grid->SetDataSet(m_data->DSetProfession, {
                                    GridColumn::Of("PROF_COD", QStringLiteral("Профессия|Код"), 70),
                                    GridColumn::Of("PROF_DEF", QStringLiteral("Профессия|Наименование"), 280),
                                    GridColumn::Of("PKG_Def", QStringLiteral("ПКГ"), 300),
                                    GridColumn::Of("RATL_Def", QStringLiteral("Организационно-штатный список"), 260),
                                });
    // Column widths are kept together with the window's placement.
    m_grid->KeepColumnWidths(Placement());
    lay->addWidget(m_grid, 1);
    // The grid's Insert, Delete and Enter keys run the same commands as the toolbar.
    connect(m_grid, &DataGrid::insertPressed, this, [this] { Run([this] { NInsertClick(); }); });
    connect(m_grid, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteClick(); }); });
    connect(m_grid, &DataGrid::enterPressed, this, [this] { Run([this] { NModifiClick(); }); });
    // Double click chooses in choose mode and edits otherwise.
    connect(m_grid, &DataGrid::rowActivated, this, [this] {
        Run([this] {
            if (IsChooseMode()) NSelectClick();
            else NModifiClick();
        });
    });

    auto *menu = new QMenu(this);
    // These only show the keys in the menu; the keys themselves come through the grid's signals
    // above.
    ShowKey(insert, QKeySequence(Qt::Key_Insert));
    ShowKey(modifi, QKeySequence(Qt::Key_Return));
    ShowKey(del, QKeySequence(Qt::Key_Delete));
    for (QAction *a : {insert, modifi, del, select, print, printEmp}) menu->addAction(a);
    menu->addSeparator();
    // The grid's edit commands follow the directory commands in the context menu.
    AddEditCommands(menu, m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });

    Run([this] { m_data->Open(); });
}

BrowseProfession::~BrowseProfession()
{
    ReleaseWidgets();
}

void BrowseProfession::OnFirstShow()
{
    // On first show the grid is sorted by its first column, the code.
    SortGridByColumn(*m_grid, 0);
    m_grid->setFocus();
}

void BrowseProfession::NInsertClick()
{
    // The row is inserted before the editor opens, and the editor fills it.
    m_data->DSetProfession.Insert();
    OpenEditor(EditorMode::Insert);
}

void BrowseProfession::NModifiClick()
{
    // Nothing to edit in an empty directory.
    if (m_data->DSetProfession.IsEmpty()) return;
    m_data->DSetProfession.Edit();
    OpenEditor(EditorMode::Edit);
}

void BrowseProfession::OpenEditor(EditorMode mode)
{
    auto *editor = new ModifiProfession(Dm(), *this, m_data->DSetProfession, mode);
    // m_editor is a QPointer, so it turns null once the editor is destroyed and OnClosing only
    // cancels an open editor.
    m_editor = editor;
    if (isModal()) editor->setWindowModality(Qt::ApplicationModal);  // over a window opened to choose
    // When the editor goes away, focus returns to this window and its grid.
    connect(editor, &QObject::destroyed, this, [this] {
        activateWindow();
        m_grid->setFocus();
    });
    ShowModelessEditor(this, editor);
}

void BrowseProfession::EditorSaved()
{
    // Only the look-up data are refreshed here; the posted row itself is not read again by this
    // method.
    m_data->RefreshLookups();
}

void BrowseProfession::NDeleteClick()
{
    if (m_data->DSetProfession.IsEmpty()) return;
    // The confirmation names the profession by the text of the current grid row's first column,
    // the code.
    const QString code = m_grid->Model()->TextAt(m_grid->CurrentRow(), 0);
    if (!ConfirmBox(this, DeleteQuestion(QStringLiteral("Вы действительно хотите удалить профессию - "), code))) return;
    m_data->DSetProfession.Delete();  // committed at once
    m_grid->setFocus();
}

void BrowseProfession::NSelectClick()
{
    // Outside choose mode, or with no rows, nothing is chosen.
    if (!IsChooseMode() || m_data->DSetProfession.IsEmpty()) return;
    // The chosen key is handed back as one 64-bit PROF_ID, and the window closes.
    SetChoice({m_data->DSetProfession.Field("PROF_ID").toInt64()});
    close();
}

void BrowseProfession::NPrintClick()
{
    PrintOrganisationReport(this, Dm(), "profession");
}

void BrowseProfession::NPrintEmpClick()
{
    PrintOrganisationReport(this, Dm(), "emplist-prof");
}

bool BrowseProfession::CanClose()
{
    // The window closes only when the grid's pending row posts.
    return m_grid->PostRow();
}

void BrowseProfession::OnClosing()
{
    // Cancelling closes the editor, whose OnClosing drops the pending row before the data close.
    if (m_editor) m_editor->NCancelClick();
    m_data->Close();
}

// --- ModifiProfession ----------------------------------------------------------------------------------

ModifiProfession::ModifiProfession(DMVirmena &dm, BrowseProfession &browse, DataSet &data, EditorMode mode)
    : WindowFrame(dm, QStringLiteral("ModifiProfession"),
                  mode == EditorMode::Insert ? QStringLiteral("Добавление профессии") : QStringLiteral("Изменение профессии")),
      m_browse(browse), m_data(data)
{
    setMinimumWidth(680);

    // Makes a named line edit with a maximum length, owned by the editor.
    auto line = [this](const char *name, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(max);
        return e;
    };
    E_DefFull = line("E_DefFull", 250);
    E_Def = line("E_Def", 50);
    E_Cod = line("E_Cod", 10);
    // Code input is limited to digits forming a 32-bit integer, at most 10 characters.
    E_Cod->setValidator(new QIntValidator(-2147483647, 2147483647, E_Cod));
    E_Cod->setMaximumWidth(120);
    E_DefM = line("E_DefM", 250);
    E_DefW = line("E_DefW", 250);
    CB_PKG = new QComboBox(this);
    CB_PKG->setObjectName("CB_PKG");
    CB_PKG->setMaxVisibleItems(15);
    E_Ratl = new QLineEdit(this);
    E_Ratl->setObjectName("E_Ratl");
    // The tarification list is shown, not entered: it follows the group chosen (ShowList).
    E_Ratl->setReadOnly(true);
    E_Ratl->setFocusPolicy(Qt::NoFocus);
    CB_Stage = new QComboBox(this);
    CB_Stage->setObjectName("CB_Stage");
    CB_SpecStage = new QComboBox(this);
    CB_SpecStage->setObjectName("CB_SpecStage");

    // long texts of the lists must not widen the window
    for (QComboBox *cb : {CB_PKG, CB_Stage, CB_SpecStage}) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(24);
    }
    auto *lay = new QVBoxLayout(this);
    auto *names = new QGroupBox(QStringLiteral("Наименование профессии по штатному расписанию"), this);
    auto *nf = new QFormLayout(names);
    nf->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nf->addRow(QStringLiteral("Полное :"), E_DefFull);
    nf->addRow(QStringLiteral("Краткое :"), E_Def);
    nf->addRow(QStringLiteral("Код :"), E_Cod);
    nf->addRow(QStringLiteral("Наименование профессии в Мужском роде :"), E_DefM);
    nf->addRow(QStringLiteral("Наименование профессии в Женском роде :"), E_DefW);
    lay->addWidget(names);
    auto *rest = new QFormLayout;
    rest->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rest->addRow(QStringLiteral("Профессиональная квалификационная группа :"), CB_PKG);
    rest->addRow(QStringLiteral("Тарификационный список :"), E_Ratl);
    rest->addRow(QStringLiteral("Стаж :"), CB_Stage);
    rest->addRow(QStringLiteral("Специальный стаж :"), CB_SpecStage);
    lay->addLayout(rest);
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
    // Leaving any of these three fields fills an empty short name from the full name
    // (eventFilter).
    for (QLineEdit *e : {E_DefFull, E_DefM, E_DefW}) e->installEventFilter(this);

    // the look-up lists of the editor
    m_lists = std::make_unique<ProfessionEditorLists>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);
    // If opening fails, the action is reported and the lists below stay empty.
    RunAction(this, [this] { m_lists->Open(); });
    const MemTable &g = m_lists->DSetPkg.Table();
    for (int r = 0; r < g.RecordCount(); ++r)
        CB_PKG->addItem(g.ValueAt(r, g.ColumnIndex("PKG_DEF_FULL")).toString(), g.ValueAt(r, g.ColumnIndex("PKG_ID")).toString());
    const MemTable &t = m_lists->DSetTypeStage.Table();
    for (QComboBox *cb : {CB_Stage, CB_SpecStage}) {
        // Index 0 of both seniority lists is this empty entry, the one chosen when the row has no
        // key of that kind.
        cb->addItem(QString(), QString());  // no seniority of this kind
        for (int r = 0; r < t.RecordCount(); ++r)
            cb->addItem(t.ValueAt(r, t.ColumnIndex("TPS_DEF")).toString(), t.ValueAt(r, t.ColumnIndex("TPS_ID")).toString());
    }
    // Choosing another group shows that group's tarification list.
    connect(CB_PKG, &QComboBox::currentIndexChanged, this, [this] { ShowList(); });

    // the row as it stands
    E_DefFull->setText(data.Field("PROF_DEF_FULL").toString());
    E_Def->setText(data.Field("PROF_DEF").toString());
    E_Cod->setText(data.Field("PROF_COD").toString());
    E_DefM->setText(data.Field("PROF_DEF_M").toString());
    E_DefW->setText(data.Field("PROF_DEF_W").toString());
    // The combo boxes are set only after their lists are filled, so the row's keys can be found in
    // them.
    SelectGroup(data.Field("PKG_ID"));
    SelectOrdinary(data.Field("TPS_ID_ORDINARY"));
    SelectSpecial(data.Field("TPS_ID_SPECIAL"));
    // Called once more for the case where the group selection did not change the index, such as a
    // row with no group.
    ShowList();
    E_DefFull->setFocus();
}

ModifiProfession::~ModifiProfession() = default;

void ModifiProfession::SelectGroup(const Value &pkgId)
{
    // A null key, or a key not in the list (findData gives -1), leaves the group unselected.
    CB_PKG->setCurrentIndex(pkgId.isNull() ? -1 : CB_PKG->findData(pkgId.toString()));
}

void ModifiProfession::SelectOrdinary(const Value &tpsId)
{
    // An unknown or null key gives -1, raised to 0, the empty entry. Example: TPS key 7 missing
    // from the list gives index 0.
    CB_Stage->setCurrentIndex(std::max(0, CB_Stage->findData(tpsId.toString())));
}

void ModifiProfession::SelectSpecial(const Value &tpsId)
{
    CB_SpecStage->setCurrentIndex(std::max(0, CB_SpecStage->findData(tpsId.toString())));
}

void ModifiProfession::ShowList()
{
    // the tarification list of the group chosen
    QString list;
    const MemTable &g = m_lists->DSetPkg.Table();
    // Empty when the group list is not open or no group is chosen.
    if (g.IsOpen() && CB_PKG->currentIndex() >= 0) {
        const QString key = CB_PKG->currentData().toString();
        for (int r = 0; r < g.RecordCount(); ++r)
            if (g.ValueAt(r, g.ColumnIndex("PKG_ID")).toString() == key) list = g.ValueAt(r, g.ColumnIndex("RATL_DEF")).toString();
    }
    E_Ratl->setText(list);
    // The field shows the start of a long name; the tooltip carries all of it.
    E_Ratl->setCursorPosition(0);  // the beginning of a long name
    E_Ratl->setToolTip(list);
}

Value ModifiProfession::FieldValue(const QString &column) const
{
    // Blank text becomes null; other text is kept untrimmed.
    auto text = [](QLineEdit *e) { return e->text().trimmed().isEmpty() ? Value() : Value(e->text()); };
    auto key = [](QComboBox *cb) {
        const QString k = cb->currentIndex() >= 0 ? cb->currentData().toString() : QString();
        // No selection or the empty entry gives null; otherwise the item's text key becomes a
        // 64-bit number, e.g. "15" gives 15.
        return k.isEmpty() ? Value() : Value(int64_t(k.toLongLong()));
    };
    if (column == "PROF_DEF_FULL") return text(E_DefFull);
    if (column == "PROF_DEF") return text(E_Def);
    // A blank code is null; otherwise the text is read as a number.
    if (column == "PROF_COD") return E_Cod->text().trimmed().isEmpty() ? Value() : Value(int64_t(E_Cod->text().toLongLong()));
    if (column == "PROF_DEF_M") return text(E_DefM);
    if (column == "PROF_DEF_W") return text(E_DefW);
    if (column == "PKG_ID") return key(CB_PKG);
    if (column == "TPS_ID_ORDINARY") return key(CB_Stage);
    if (column == "TPS_ID_SPECIAL") return key(CB_SpecStage);
    // Any other column is null.
    return {};
}

bool ModifiProfession::eventFilter(QObject *watched, QEvent *event)
{
    // leaving a name field while the short name is empty gives it the full name
    if (event->type() == QEvent::FocusOut && E_Def->text().isEmpty()) E_Def->setText(E_DefFull->text());
    return QWidget::eventFilter(watched, event);
}

void ModifiProfession::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter saves; plain Enter on a field moves on; Escape closes without saving.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        NSaveClick();
        return;
    }
    if (enter && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        NCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModifiProfession::NSaveClick()
{
    if (auto f = CheckProfession([this](const QString &c) { return FieldValue(c); })) {
        ShowMessage(this, f->message);
        (f->column == "PKG_ID" ? static_cast<QWidget *>(CB_PKG) : E_DefFull)->setFocus();
        return false;
    }
    // A blank short name takes the full name, so FieldValue below does not turn it into null.
    if (E_Def->text().trimmed().isEmpty()) E_Def->setText(E_DefFull->text());
    bool ok = false;
    RunAction(this, [&] {
        // All eight editor columns are written through FieldValue, the same values the check saw.
        for (const char *c : {"PROF_DEF_FULL", "PROF_DEF", "PROF_COD", "PROF_DEF_M", "PROF_DEF_W", "PKG_ID", "TPS_ID_ORDINARY",
                              "TPS_ID_SPECIAL"})
            m_data.SetField(c, FieldValue(c));
        // The row is bound to the working organisation on every save, for inserts and edits alike.
        m_data.SetField("DEP_ID_INTERNAL", Dm().OrganisationKey);
        // A failed post keeps the editor open with the row still pending.
        if (auto failure = m_data.Post()) {
            ShowMessage(this, failure->message);
            return;
        }
        ok = true;
    });
    if (!ok) return false;
    m_saved = true;
    // m_finished is set before close(), so OnClosing does not cancel the row just posted.
    m_finished = true;
    RunAction(&m_browse, [this] { m_browse.EditorSaved(); });
    close();
    return true;
}

void ModifiProfession::NCancelClick()
{
    close();
}

void ModifiProfession::OnClosing()
{
    // Any close without a save cancels the pending insert or edit once.
    if (!m_finished) {
        m_finished = true;
        m_data.Cancel();
    }
}
