/*
 * Builds the personnel card-index window and wires the department tree, the employee grid, the
 * search and the print menu to a CardIndexData. Choosing a tree node makes CardIndexData read that
 * department's employees, after which a non-empty grid filter is applied again. m_syncingTree is
 * raised whenever code moves the tree itself, so those moves do not come back through NodeChosen.
 * Prints are functions kept in one static map keyed by menu item name; the menu enables only the
 * items found in that map when it is built. The employee editor is modeless, and its destruction
 * triggers a reread of the list.
 */
#include "personnel/BrowseEmpList.h"
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include "personnel/FormFondPay.h"
#include "personnel/FormPeriod.h"
#include "personnel/ModifiEmpList.h"
#include "reports/fund/FondReports.h"
#include "reports/seniority/SeniorityBuilders.h"
#include "reports/seniority/print/SeniorityPrint.h"
#include "reports/tarif/print/TarifPrint.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/ErrorHandler.h"
#include "ui/FilterRow.h"
#include "ui/GridHeader.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include "ui/ModelessEditor.h"
#include "ui/Placement.h"
#include "ui/WaitCursor.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

namespace {
// The parameters every print starts from: the organisation's key and name and the report date;
// individual prints overwrite or add fields.
ReportParams ParamsOf(const CardIndexPrintContext &c)
{
    ReportParams params;
    params.organisationKey = c.dm.OrganisationKey;
    params.organisationName = c.dm.OrganisationName;
    params.date = c.reportDate;
    return params;
}

// The prints that came with the tarification lists; the others register themselves.
std::map<QString, CardIndexPrint> &Prints()
{
    // Built once, on the first call. RegisterCardIndexPrint writes into this same map, so a
    // registration replaces a built-in print of that name, and a print registered after
    // BuildPrintMenu has run does not enable its item in that window's menu.
    static std::map<QString, CardIndexPrint> prints = [] {
        std::map<QString, CardIndexPrint> p;
        p[QStringLiteral("NCard")] = [](CardIndexPrintContext &c) {
            // the card of the grid's current post; an employee without one has no card
            if (!c.employees || !c.employees->IsOpen() || c.employees->IsEmpty()) return;
            const Value emps = c.employees->Field(QStringLiteral("EMPS_ID"));
            if (emps.isNull()) return;
            ReportParams params = ParamsOf(c);
            params.empsId = emps.toInt64();
            TarifPrintOptions options;
            options.excel = c.excel;
            RunTarifCard(c.window, c.dm.DBVirmena, params, options);
        };
        // One print per tarification list command, with its form number captured by value; it is
        // reachable from the menu only when the command's name is one of kListItems' names.
        for (const TarifListCommand &command : TarifListCommands()) {
            const int form = command.formNumber;
            p[QString::fromLatin1(command.name)] = [form](CardIndexPrintContext &c) {
                ReportParams params = ParamsOf(c);
                params.formNumber = form;
                TarifPrintOptions options;
                options.excel = c.excel;
                RunTarifList(c.window, c.dm.DBVirmena, params, options);
            };
        }
        p[QStringLiteral("NFondWage")] = [](CardIndexPrintContext &c) {
            FormFondPay form(c.dm, c.window);
            // Cancelling the dialog prints nothing; the fund year and increase percent are read
            // from dm after the dialog has closed.
            if (form.exec() != QDialog::Accepted) return;
            ReportParams params = ParamsOf(c);
            params.fundYear = c.dm.FundYear;
            params.fundIncreasePercent = c.dm.FundIncreasePercent;
            // below the top node: that department with its whole branch
            if (c.departmentParent != 0) {
                params.department = c.department;
                params.departmentText = c.departmentText;
            }
            TarifPrintOptions options;
            options.excel = c.excel;
            RunReportPrint(c.window, c.dm.DBVirmena, "fund", FondFileBaseName(params.fundYear), params, options);
        };
        p[QStringLiteral("NFondWageProf")] = [](CardIndexPrintContext &c) {
            TarifPrintOptions options;
            options.excel = c.excel;
            RunReportPrint(c.window, c.dm.DBVirmena, "fund-prof", FondProffFileBaseName(), ParamsOf(c), options);
        };
        // seniority and the employee lists
        auto options = [](const CardIndexPrintContext &c) {
            SeniorityPrintOptions o;
            o.excel = c.excel;
            return o;
        };
        p[QStringLiteral("NStage")] = [options](CardIndexPrintContext &c) {
            ReportParams params = ParamsOf(c);
            params.sortField = c.sortField;
            RunSeniorityReport(c.window, c.dm.DBVirmena, QStringLiteral("seniority"), params, options(c));
        };
        p[QStringLiteral("NNextGroup")] = [options](CardIndexPrintContext &c) {
            // The report date is replaced by the period's start and dateEnd is set to its end; no
            // period, no print.
            const auto period = FormPeriod::Ask(c.dm, c.window);
            if (!period) return;
            ReportParams params = ParamsOf(c);
            params.date = period->first;
            params.dateEnd = period->second;
            try {
                RunSeniorityReport(c.window, c.dm.DBVirmena, QStringLiteral("next-group"), params, options(c));
            } catch (const std::exception &e) {
                // every failure after the period was given carries the list's own message
                QString text = ErrorText(e);
                // NextGroupErrorText({}) is taken as the message's prefix: a text already
                // beginning with it is shown unchanged, any other text is wrapped once, so the
                // prefix is never doubled.
                if (!text.startsWith(NextGroupErrorText({}))) text = NextGroupErrorText(text);
                ShowMessage(c.window, text);
            }
        };
        p[QStringLiteral("NList")] = [options](CardIndexPrintContext &c) {
            ReportParams params = ParamsOf(c);
            params.sortField = c.sortField;
            // the organisation's own node lists everything; a department its whole branch
            if (c.departmentParent != 0) {
                params.department = c.department;
                params.departmentText = c.departmentText;
            }
            RunSeniorityReport(c.window, c.dm.DBVirmena, QStringLiteral("emp-by-post"), params, options(c));
        };
        p[QStringLiteral("NListFiltr")] = [options](CardIndexPrintContext &c) {
            if (!c.employees) return;
            // Uses the grid's table as it is filtered now, not a new query.
            RunEmpFilterList(c.window, c.employees->Table(), c.reportDate, c.dm.OrganisationName, options(c));
        };
        return p;
    }();
    return prints;
}

// The print menu in its order; an empty name is a separator, a caption with children a submenu.
struct PrintItem {
    // Both the QAction's object name and the key looked up in Prints().
    const char *name;
    const char *caption;
};
// The NVirmenaList entry has no print of its own: BuildPrintMenu turns it into a submenu holding
// kListItems.
const PrintItem kPrintItems[] = {
    {"NCard", "Карточка сотрудника"},
    {"NList", "Список сотрудников по должностям"},
    {"NListFiltr", "Список по фильтру"},
    {"NStage", "Стаж"},
    {"NNextGroup", "Переход в следующую стажевую группу"},
    {"", ""},
    {"NVirmenaList", "Организационно-штатные (тарификационные) списки"},
    {"", ""},
    {"NFondWage", "Расчет фонда оплаты труда"},
    {"NFondWageProf", "Сведения о фонде оплаты труда по должностям"},
};
const PrintItem kListItems[] = {
    {"NVirmenaList1", "Форма №1 Руководители"},
    {"NVirmenaList2", "Форма №2  Служащие"},
    {"NVirmenaList3", "Форма №3  Мед.персонал"},
    {"NVirmenaList4", "Форма №4  Рабочие"},
    {"NVirmenaListSvod", "Сводная форма"},
};

// Row colours set in the constructor's grid row-colour function.
const QColor kSecondJob(0, 0, 128);     // navy
const QColor kDismissed(192, 192, 192); // silver
}

void RegisterCardIndexPrint(const QString &item, CardIndexPrint print)
{
    // Replaces any print already stored under that name.
    Prints()[item] = std::move(print);
}

BrowseEmpList::BrowseEmpList(DMVirmena &dm)
    : WindowFrame(dm, QStringLiteral("BrowseEmpList"), QStringLiteral("Картотека работников"))
{
    SetHelp(1012);
    setMinimumSize(700, 400);
    resize(1180, 680);
    // Only creates the data object; nothing is read until OnFirstShow.
    m_data = std::make_unique<CardIndexData>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey);

    // --- top panel: date, spreadsheet switch, search
    auto *top = new QWidget(this);
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(6, 4, 6, 4);
    tl->addWidget(new QLabel(QStringLiteral("Дата :"), top));
    E_Date = new QDateEdit(QDate::currentDate(), top);
    E_Date->setObjectName(QStringLiteral("E_Date"));
    E_Date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    E_Date->setCalendarPopup(true);
    tl->addWidget(E_Date);
    tl->addSpacing(12);
    CBExcel = new QCheckBox(QStringLiteral("Печать в Excel"), top);
    CBExcel->setObjectName(QStringLiteral("CBExcel"));
    CBExcel->setToolTip(QStringLiteral("Выгрузка сводов в Excel"));
    tl->addWidget(CBExcel);
    tl->addStretch();
    tl->addWidget(new QLabel(QStringLiteral("Поиск :"), top));
    E_Tab = new QLineEdit(top);
    E_Tab->setObjectName(QStringLiteral("E_Tab"));
    E_Tab->setMinimumWidth(180);
    tl->addWidget(E_Tab);
    NLookUpTab = new QPushButton(QStringLiteral("Найти"), top);
    NLookUpTab->setObjectName(QStringLiteral("NLookUpTab"));
    tl->addWidget(NLookUpTab);
    // The button and Enter in the search field run the same search.
    connect(NLookUpTab, &QPushButton::clicked, this, [this] { Run([this] { NLookUpTabClick(); }); });
    connect(E_Tab, &QLineEdit::returnPressed, this, [this] { Run([this] { NLookUpTabClick(); }); });
    // F3 only moves focus to the search field and selects its text; it does not search.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] {
        E_Tab->setFocus();
        E_Tab->selectAll();
    });

    // --- left panel: the tree
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("PanelDep"));
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    QAction *collapse = AddCommand("NCollapse", QStringLiteral("Свернуть"), CommandIcon::Tree,
                                   [this] { NCollapseClick(); }, {}, QStringLiteral("Свернуть дерево подразделений"));
    QAction *expand = AddCommand("NExpande", QStringLiteral("Развернуть"), CommandIcon::Tree,
                                 [this] { NExpandeClick(); }, {}, QStringLiteral("Развернуть дерево подразделений"));
    QToolBar *treeBar = NewToolBar();
    treeBar->addAction(collapse);
    treeBar->addAction(expand);
    ll->addWidget(treeBar);
    m_tree = new DeptTree(left);
    m_tree->setObjectName(QStringLiteral("TVDep"));
    ll->addWidget(m_tree, 1);

    // --- right panel: commands and the grid
    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    QAction *insert = AddCommand("NInsert", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertClick(); }, {},
                                 QStringLiteral("Добавить запись"));
    QAction *modifi = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); },
                                 {}, QStringLiteral("Редактировать запись"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить запись"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));
    QToolBar *bar = NewToolBar();
    for (QAction *a : {insert, modifi, del}) bar->addAction(a);
    BuildPrintMenu();
    NPrint = AddMenuButton(bar, QStringLiteral("NPrint"), QStringLiteral("Печать справок"), CommandIcon::Print, {});
    NPrint->setMenu(PMPrint);
    bar->addSeparator();
    bar->addAction(exit);
    rl->addWidget(bar);

    m_grid = new DataGrid(right);
    m_grid->setObjectName(QStringLiteral("DBGEmpList"));
    m_grid->SetReadOnly(true);
    std::vector<GridColumn> columns;
    // Columns follow CardIndexData::Columns() in order; the fixed indexes used below (0 to 11)
    // rely on that order and on there being at least twelve of them.
    for (const CardIndexColumn &c : CardIndexData::Columns())
        columns.push_back(GridColumn::Of(QString::fromUtf8(c.field), QString::fromUtf8(c.title)));
    // The three look-up columns filter by key: their drop-downs offer the directories' rows.
    columns[4] = GridColumn::Of("PROF_ID", QStringLiteral("Должность"), 200)
                     .Lookup(m_data->DSetProfession.Table(), "PROF_ID", "PROF_DEF")
                     .SortBy("PROF_DEF");
    columns[5] = GridColumn::Of("QUAC_ID", QStringLiteral("Квалификационная категория"), 150)
                     .Lookup(m_data->DSetQualificCat.Table(), "QUAC_ID", "QUAC_DEF")
                     .SortBy("QUAC_DEF");
    columns[7] = GridColumn::Of("QUAL_ID", QStringLiteral("Квалификационный уровень"), 160)
                     .Lookup(m_data->DSetQualificLevel.Table(), "QUAL_ID", "QUAL_DEF")
                     .SortBy("QUAL_DEF");
    columns[0].Width(75);
    columns[1].Width(130);
    columns[2].Width(100);
    columns[3].Width(120);
    columns[10].Kind(GridColumnKind::Money).Width(90);
    columns[11].Width(70);
    m_grid->SetDataSet(m_data->DSetEmpList, std::move(columns));
    // The first three columns stay in view while scrolling sideways; columns can be moved, so
    // NDeleteClick reads names by visual position.
    m_grid->SetFrozenColumns(3);
    m_grid->SetFilterRowVisible(true);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    // Column widths are kept through the window's placement.
    m_grid->KeepColumnWidths(Placement());
    // EMPS_DDISM not null gives silver, else EMPS_BASIC equal to 1 gives navy, else the default
    // colour; a dismissed second-job post is therefore silver.
    m_grid->Model()->SetRowColor([](const RowView &row) -> QColor {
        // A dismissal wins over a second job.
        if (!row.Get(QStringLiteral("EMPS_DDISM")).isNull()) return kDismissed;
        if (row.Get(QStringLiteral("EMPS_BASIC")).toInt64() == 1) return kSecondJob;
        return {};
    });
    rl->addWidget(m_grid, 1);
    // A title click changes the data's sort column.
    connect(m_grid, &DataGrid::titleClicked, this, [this](int c) { m_data->SetSortColumn(c); });
    connect(m_grid, &DataGrid::insertPressed, this, [this] { Run([this] { NInsertClick(); }); });
    connect(m_grid, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteClick(); }); });
    connect(m_grid, &DataGrid::enterPressed, this, [this] { Run([this] { NModifiClick(); }); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { Run([this] { NModifiClick(); }); });

    auto *menu = new QMenu(this);
    // ShowKey only displays the key next to the action in the menu.
    ShowKey(insert, QKeySequence(Qt::Key_Insert));
    ShowKey(modifi, QKeySequence(Qt::Key_Return));
    ShowKey(del, QKeySequence(Qt::Key_Delete));
    // The context menu reuses the toolbar's actions, so both run the same commands.
    for (QAction *a : {insert, modifi, del}) menu->addAction(a);
    menu->addSeparator();
    AddEditCommands(menu, m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("SplitterDep"));
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(1, 1);
    // Starting sizes; the placement may replace them with saved ones.
    m_splitter->setSizes({280, 900});
    Placement()->AddSplitter(m_splitter);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    lay->addWidget(m_splitter, 1);

    // Tree changes made by code while m_syncingTree is set are ignored here.
    m_tree->SetSource(m_data->DSetDep, "DEP_ID", "DEP_PARENT", "DEP_DEF");
    connect(m_tree, &DeptTree::currentNodeChanged, this, [this] {
        if (!m_syncingTree) Run([this] { NodeChosen(); });
    });
}

BrowseEmpList::~BrowseEmpList()
{
    ReleaseWidgets();
}

void BrowseEmpList::BuildPrintMenu()
{
    PMPrint = new QMenu(this);
    PMPrint->setObjectName(QStringLiteral("PMPrint"));
    // An item is enabled only if Prints() holds its name at this moment.
    auto add = [this](QMenu *menu, const PrintItem &item) {
        const QString name = QString::fromLatin1(item.name);
        QAction *a = menu->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(name);
        a->setEnabled(Prints().count(name) > 0);  // reports not there yet stay disabled
        connect(a, &QAction::triggered, this, [this, name] { Run([this, name] { NPrintItemClick(name); }); });
    };
    for (const PrintItem &item : kPrintItems) {
        // An entry with an empty name becomes a separator.
        if (!*item.name) {
            PMPrint->addSeparator();
        } else if (QLatin1String(item.name) == QLatin1String("NVirmenaList")) {
            QMenu *sub = PMPrint->addMenu(QString::fromUtf8(item.caption));
            sub->setObjectName(QStringLiteral("NVirmenaList"));
            sub->menuAction()->setObjectName(QStringLiteral("NVirmenaList"));
            for (const PrintItem &l : kListItems) add(sub, l);
        } else {
            add(PMPrint, item);
        }
    }
}

void BrowseEmpList::OnFirstShow()
{
    WaitCursor wait;
    m_data->Open();
    // The sort column saved by OnClosing is read back from the settings.
    m_data->SortByColumn(CardIndexData::ReadSortSetting(Dm().Settings()));
    // The organisation's node first: every employee of the organisation.
    const int64_t root = m_data->RootDepartment();
    // The flag keeps this tree move from reaching NodeChosen; the department is selected
    // explicitly on the next line, and not at all when the root key is 0.
    m_syncingTree = true;
    m_tree->SelectKey(Value(root));
    m_syncingTree = false;
    if (root) SelectDepartment(root);
    // The grid header is told the data's sort column and repainted so it shows it.
    m_grid->Model()->SetSortColumn(m_data->SortColumn());
    m_grid->Header()->viewport()->update();
    m_tree->setFocus();
}

namespace {
// Joins every value of every row with 0x1f between them, so a changed value, row order or row
// count changes the result; a single row (1, 0, "A") gives "1", "0", "A", each followed by 0x1f.
QString DepartmentsSignature(const DataSet &d)
{
    QString s;
    const MemTable &t = d.Table();
    for (int r = 0; r < t.RecordCount(); ++r)
        for (int c = 0; c < t.ColumnCount(); ++c) s += t.ValueAt(r, c).toString() + QChar(0x1f);
    return s;
}
}

void BrowseEmpList::changeEvent(QEvent *event)
{
    WindowFrame::changeEvent(event);
    // Each activation of the window reads the departments again, but not while it is disabled,
    // which is the case while the editor is open.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isEnabled() && m_data->DSetDep.IsOpen())
        Run([this] { RefreshDepartments(); });
}

void BrowseEmpList::RefreshDepartments()
{
    // The signature, the current key and the raised flag are taken before Refresh, so the
    // refresh's own tree moves are ignored and an unchanged table returns without rebuilding.
    const QString before = DepartmentsSignature(m_data->DSetDep);
    const Value current = m_tree->CurrentKey();
    m_syncingTree = true;
    m_data->DSetDep.Refresh();
    if (DepartmentsSignature(m_data->DSetDep) == before) {
        m_syncingTree = false;
        return;
    }
    m_tree->Rebuild();
    // When the previous node still exists it stays selected and the employee list is not reread;
    // otherwise the root is selected and its employees are read.
    const bool kept = !current.isNull() && m_tree->SelectKey(current);
    if (!kept) m_tree->SelectKey(Value(m_data->RootDepartment()));
    m_syncingTree = false;
    if (!kept) {
        WaitCursor wait;
        SelectDepartment(m_data->RootDepartment());
    }
}

void BrowseEmpList::NodeChosen()
{
    const Value key = m_tree->CurrentKey();
    if (key.isNull()) return;
    // Choosing the department already selected does not read the list again.
    if (m_data->HasSelection() && m_data->SelectedDepartment() == key.toInt64()) return;
    WaitCursor wait;
    SelectDepartment(key.toInt64());
}

void BrowseEmpList::SelectDepartment(int64_t depId)
{
    m_data->SelectDepartment(depId);
    ReapplyFilter();
}

void BrowseEmpList::ReapplyFilter()
{
    // A new reading of the list drops the filter; the filter row still shows its conditions.
    if (m_grid->Filter() && !m_grid->Filter()->IsEmpty()) m_grid->ApplyFilterNow();
}

void BrowseEmpList::NCollapseClick()
{
    m_tree->CollapseAllNodes();
}

void BrowseEmpList::NExpandeClick()
{
    m_tree->ExpandAllNodes();
}

// --- editor -----------------------------------------------------------------------------------------

void BrowseEmpList::NInsertClick()
{
    // Mode 0 with key 0 opens the editor for a new employee; NModifiClick uses mode 1 with the
    // current row's EMP_ID.
    OpenEditor(0, 0);
}

void BrowseEmpList::NModifiClick()
{
    // Nothing to edit when the list is closed or empty.
    if (!m_data->DSetEmpList.IsOpen() || m_data->DSetEmpList.IsEmpty()) return;
    OpenEditor(1, m_data->DSetEmpList.Field("EMP_ID").toInt64());
}

void BrowseEmpList::OpenEditor(int openMode, int64_t empId)
{
    // Only one editor at a time; m_editor is a QPointer, so it becomes null once the editor is
    // destroyed and a new one may open.
    if (m_editor) return;
    auto *editor = new ModifiEmpList(Dm(), openMode, empId, E_Date->date());
    m_editor = editor;
    ApplyInterfaceFonts(editor, Dm().Fonts);
    // The editor's destruction is the only trigger of EditorClosed.
    connect(editor, &QObject::destroyed, this, [this] { EditorClosed(); });
    ShowModelessEditor(this, editor);
}

void BrowseEmpList::EditorClosed()
{
    // Re-enables this window first, so it comes back even when the reread below fails.
    setEnabled(true);
    try {
        WaitCursor wait;
        m_data->Reread();
        ReapplyFilter();
    } catch (const std::exception &) {
        // the list stays as it was; the next choice of a node reads it again
    }
    activateWindow();
    m_grid->setFocus();
}

// --- search and delete ------------------------------------------------------------------------------

void BrowseEmpList::NLookUpTabClick()
{
    // The grid's pending row is posted first; if that fails, no search runs.
    if (!m_grid->PostRow()) return;
    const CardIndexData::SearchResult r = m_data->Search(E_Tab->text());
    // When the match lies in another department the tree is moved there without going through
    // NodeChosen, and the filter is applied again to the new list.
    if (r.departmentChanged) {
        m_syncingTree = true;
        m_tree->SelectKey(Value(r.department));
        m_syncingTree = false;
        ReapplyFilter();
    }
    switch (r.outcome) {
    // Nothing returns silently; NotFound and Finished show a message and leave focus where it is;
    // only Found moves focus to the grid.
    case CardIndexData::SearchOutcome::Nothing: return;
    case CardIndexData::SearchOutcome::NotFound: ShowMessage(this, QStringLiteral("Не найден")); return;
    case CardIndexData::SearchOutcome::Finished: ShowMessage(this, QStringLiteral("Поиск окончен")); return;
    case CardIndexData::SearchOutcome::Found: break;
    }
    m_grid->setFocus();
}

void BrowseEmpList::NDeleteClick()
{
    if (!m_data->DSetEmpList.IsOpen() || m_data->DSetEmpList.IsEmpty()) return;
    // The second, third and fourth columns as the user sees them now.
    QStringList names;
    const int row = m_grid->CurrentRow();
    // Visual positions are mapped to logical columns through the header, since columns can be
    // moved.
    for (int visual = 1; visual <= 3; ++visual)
        names << m_grid->Model()->TextAt(row, m_grid->horizontalHeader()->logicalIndex(visual));
    // Two confirmations are needed; refusing either deletes nothing.
    if (!ConfirmBox(this, CardIndexData::DeleteQuestion(names))) return;
    if (!ConfirmBox(this, CardIndexData::DeleteWarning())) return;
    WaitCursor wait;
    m_data->DeleteCurrentEmployee();
    ReapplyFilter();
    m_grid->setFocus();
}

// --- prints -----------------------------------------------------------------------------------------

void BrowseEmpList::NPrintItemClick(const QString &item)
{
    auto it = Prints().find(item);
    if (it == Prints().end()) return;
    // The heading record is opened with the date and organisation name before the print and closed
    // after it returns.
    CardIndexData::OpenHeadingRecord(m_corporate, E_Date->date(), Dm().OrganisationName);
    const Value node = m_tree->CurrentKey();
    int64_t parent = 0;
    // parent stays 0 when the departments are closed or the node is not found.
    if (m_data->DSetDep.IsOpen() && m_data->DSetDep.Locate({{"DEP_ID", node}}))
        parent = m_data->DSetDep.Field("DEP_PARENT").toInt64();
    // The fields follow CardIndexPrintContext's declaration order, and the employees are the
    // grid's data set with its current row.
    CardIndexPrintContext context{Dm(),
                                  this,
                                  E_Date->date(),
                                  CBExcel->isChecked(),
                                  node.toInt64(),
                                  parent,
                                  m_tree->CurrentText(),
                                  m_data->DepartmentLevel(node.toInt64()),
                                  &m_data->DSetEmpList,
                                  m_data->SortField(),
                                  &m_corporate};
    it->second(context);
    m_corporate.Close();
}

// --- closing ----------------------------------------------------------------------------------------

bool BrowseEmpList::CanClose()
{
    // Closing is refused while the editor exists.
    return !m_editor;  // the editor is closed first (it keeps this window disabled)
}

void BrowseEmpList::OnClosing()
{
    SettingsFile ini = Dm().Settings();
    // The sort column is saved for the next OnFirstShow before the data is closed.
    CardIndexData::WriteSortSetting(ini, m_data->SortColumn());
    m_data->Close();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
