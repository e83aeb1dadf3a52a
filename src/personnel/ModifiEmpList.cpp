/*
 * Edits one employee card: the employee's own fields, the list of their posts, and the details and
 * pay of the current post with its allowance grid. Every field and grid is bound to data sets
 * owned by the EmployeeEditorData made in the constructor. Bindings pass typed text to
 * SetEmployeeText or SetAssignmentText and report refused values. Refusals and warnings are shown
 * later through a zero-delay timer guarded by m_warningPending, so at most one is queued at a
 * time. Changes to the data call back into ShowTotals, which fills the computed pay lines. Saving
 * first commits every pending edit; closing asks once about unsaved changes and tears the data
 * down only once, guarded by m_finished.
 */
#include "personnel/ModifiEmpList.h"
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include "directories/ChooseRoutines.h"
#include "personnel/FormBinding.h"
#include "personnel/ModifiEmpsSpec.h"
#include "ui/DisplayRules.h"
#include "staff/BrowseStaff.h"
#include "ui/DataGrid.h"
#include "ui/ErrorHandler.h"
#include "ui/GridModel.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/MessageKinds.h"
#include "ui/ModelessEditor.h"
#include "ui/Placement.h"
#include "tariff/PayRules.h"
#include <QApplication>
#include <QHeaderView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A maxLength of zero or below leaves the line edit's own default limit.
QLineEdit *NewLine(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// A computed display: read-only, right-aligned, out of the Tab order.
QLineEdit *NewDisplay(QWidget *parent, const char *name, bool bold = false)
{
    auto *e = NewLine(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(130);
    if (bold) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    return e;
}

QLineEdit *NewDateLine(QWidget *parent, const char *name)
{
    // Ten characters are enough for a date typed as ДД.ММ.ГГГГ.
    auto *e = NewLine(parent, name, 10);
    e->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    e->setMaximumWidth(110);
    return e;
}

QToolButton *NewChooseButton(QWidget *parent, const char *name, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(tip);
    return b;
}
}

QString ModifiEmpList::DisplayMoney(Money m)
{
    return MoneyDisplay(m);
}

// A double goes through Money::FromDouble, so both overloads share one formatting.
QString ModifiEmpList::DisplayMoney(double v)
{
    return MoneyDisplay(Money::FromDouble(v));
}

// An openMode of 0 starts a new employee, and empId is then not used; any other value opens the
// employee with key empId.
ModifiEmpList::ModifiEmpList(DMVirmena &dm, int openMode, int64_t empId, const QDate &reportDate)
    : WindowFrame(dm, QStringLiteral("ModifiEmpList"), QString()), m_dm(dm)
{
    SetHelpContext(this, 1013);
    setMinimumSize(800, 630);
    resize(1220, 720);
    m_placement = Placement();
    m_placement->RestoreGeometry();  // over the designed size set just now

    // The rural increase percent and the minimum wage are taken from the session once, when the
    // window opens, and handed to the editor data with both transactions and the organisation key.
    const TariffSettings settings{dm.RuralIncreasePercent(), dm.MinimumWage()};
    m_data = std::make_unique<EmployeeEditorData>(dm.ReadTransVirmena, dm.WriteTransVirmena, dm.OrganisationKey,
                                                  settings, reportDate, &dm.Tariff);
    EmployeeEditorData &d = *m_data;
    if (openMode == 0) d.OpenNew();
    else d.OpenEmployee(empId);
    setWindowTitle(d.Caption());

    BuildWindow();

    d.SetOnTotalsChanged([this] { ShowTotals(); });
    d.SetOnWarning([this](const QString &warning) {
        // Shown once the change that raised it is complete, never from inside it.
        if (m_warningPending) return;
        // Warnings that arrive before the timer fires are dropped, so only the first one is shown.
        m_warningPending = true;
        QTimer::singleShot(0, this, [this, warning] {
            // The flag is cleared before the message box opens, so a warning raised while it is
            // open can be queued again.
            m_warningPending = false;
            ShowWarningMessage(this, warning);
        });
    });
    if (d.GetMode() == EmployeeEditorData::Mode::Add) DBEdit_TAB->setToolTip(d.PersonnelNumberHint());
    // The breaks window needs an existing employee's key, so the button works only in Change mode;
    // NEmpsSpecClick checks the same mode again.
    NEmpsSpec->setEnabled(d.GetMode() == EmployeeEditorData::Mode::Change);
    ShowTotals();
    UpdateCommandStates();
}

ModifiEmpList::~ModifiEmpList()
{
    // Grids and bindings watch the data sets: they go first.
    const auto children = findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    // Every direct child except m_placement is deleted here, so the grids and bindings are gone
    // before m_data, whose data sets they watch, is reset below.
    for (QObject *c : children)
        if (c != m_placement) delete c;
    m_data.reset();
}

bool ModifiEmpList::Run(const std::function<void()> &action)
{
    // Returns false when the action didn't complete. NSaveClick relies on this to keep the window
    // open after a failed save.
    return RunAction(this, action);
}

// --- building ---------------------------------------------------------------------------------------

void ModifiEmpList::BuildWindow()
{
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(BuildEmployeePanel());

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("SplitterStaf"));
    m_splitter->addWidget(BuildPostList());
    m_splitter->addWidget(BuildPostDetails());
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 4);
    // These sizes are the first layout only: the splitter is handed to the placement right after,
    // which can restore the user's sizes.
    m_splitter->setSizes({130, 520});
    m_placement->AddSplitter(m_splitter);
    lay->addWidget(m_splitter, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtSave = new QPushButton(QStringLiteral("Сохранить"), this);
    BitBtSave->setObjectName(QStringLiteral("BitBtSave"));
    BitBtSave->setToolTip(QStringLiteral("(Ctrl_Enter) Выйти с сохранение данных"));
    BitBtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setToolTip(QStringLiteral("(Alt_F4) Выйти без сохранения записи"));
    buttons->addWidget(BitBtSave);
    buttons->addWidget(BitBtnCancel);
    lay->addLayout(buttons);
    connect(BitBtSave, &QPushButton::clicked, this, [this] { NSaveClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { NCancelClick(); });
    // Ctrl+Enter, on either Enter key, saves from anywhere in the window.
    for (QKeySequence key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(key, this);
        connect(s, &QShortcut::activated, this, [this] { NSaveClick(); });
    }

    // Enter moves to the next field.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w)
            || qobject_cast<QRadioButton *>(w))
            w->installEventFilter(this);

    // Refused entries: the message once the field is left, then back to the field.
    auto refused = [this](const CheckFailure &f) {
        // One refusal is queued at a time; any raised before its message is shown are dropped.
        if (m_warningPending) return;
        m_warningPending = true;
        QTimer::singleShot(0, this, [this, f] {
            ShowRefusal(f);
            // The flag is cleared only after the message, so refusals raised while it is open are
            // dropped too.
            m_warningPending = false;
        });
    };
    // Both bindings share the same handler and therefore the same single pending slot.
    m_employeeFields->SetOnRefused(refused);
    m_postFields->SetOnRefused(refused);
}

QWidget *ModifiEmpList::BuildEmployeePanel()
{
    EmployeeEditorData &d = *m_data;
    auto *box = new QGroupBox(QStringLiteral("Работник"), this);
    auto *g = new QGridLayout(box);
    DBEdit_TAB = NewLine(box, "DBEdit_TAB", 10);
    DBEdit_TAB->setMaximumWidth(110);
    DBEdit_FName = NewLine(box, "DBEdit_FName");
    DBEdit_NName = NewLine(box, "DBEdit_NName");
    DBEdit_SName = NewLine(box, "DBEdit_SName");
    DBE_EMP_DSTAGE = NewDateLine(box, "DBE_EMP_DSTAGE");
    DBE_EMP_DSPECSTAG = NewDateLine(box, "DBE_EMP_DSPECSTAG");
    g->addWidget(new QLabel(QStringLiteral("Табельный N :"), box), 0, 0);
    g->addWidget(DBEdit_TAB, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Фамилия :"), box), 0, 2);
    g->addWidget(DBEdit_FName, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Имя :"), box), 0, 4);
    g->addWidget(DBEdit_NName, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Отчество :"), box), 0, 6);
    g->addWidget(DBEdit_SName, 0, 7);
    g->addWidget(new QLabel(QStringLiteral("Дата начала стажа :"), box), 1, 0);
    g->addWidget(DBE_EMP_DSTAGE, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Дата начала спец.стажа :"), box), 1, 2);
    g->addWidget(DBE_EMP_DSPECSTAG, 1, 3);

    auto *sexBox = new QGroupBox(QStringLiteral("Пол"), box);
    sexBox->setObjectName(QStringLiteral("DBRadioGroup1"));
    auto *sl = new QHBoxLayout(sexBox);
    sl->setContentsMargins(6, 0, 6, 0);
    DBRadioGroup1 = new QButtonGroup(sexBox);
    auto *male = new QRadioButton(QStringLiteral("М"), sexBox);
    auto *female = new QRadioButton(QStringLiteral("Ж"), sexBox);
    DBRadioGroup1->addButton(male, 0);
    DBRadioGroup1->addButton(female, 1);
    sl->addWidget(male);
    sl->addWidget(female);
    g->addWidget(sexBox, 1, 4, 1, 2);

    NEmpsSpec = new QPushButton(QStringLiteral("Прерывания в стаже"), box);
    NEmpsSpec->setObjectName(QStringLiteral("NEmpsSpec"));
    NEmpsSpec->setToolTip(QStringLiteral("Заполнить таблицу прерывания стажа"));
    g->addWidget(NEmpsSpec, 1, 6, 1, 2);
    connect(NEmpsSpec, &QPushButton::clicked, this, [this] { Run([this] { NEmpsSpecClick(); }); });
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(7, 2);

    // The setter lambda sends each committed text to SetEmployeeText, whose result goes back to
    // the binding. Refresh, after every field is bound, fills them from the opened record.
    m_employeeFields = new FormBinding(
        d.DSetEmpList, [this](const QString &c, const QString &t) { return m_data->SetEmployeeText(c, t); }, this);
    m_employeeFields->BindLine(DBEdit_TAB, "EMP_TAB");
    m_employeeFields->BindLine(DBEdit_FName, "EMP_FNAME");
    m_employeeFields->BindLine(DBEdit_NName, "EMP_NNAME");
    m_employeeFields->BindLine(DBEdit_SName, "EMP_SNAME");
    m_employeeFields->BindLine(DBE_EMP_DSTAGE, "EMP_DSTAGE");
    m_employeeFields->BindLine(DBE_EMP_DSPECSTAG, "EMP_DSPECSTAG");
    m_employeeFields->BindButtons(DBRadioGroup1, "EMP_SEX");
    m_employeeFields->Refresh();
    return box;
}

QWidget *ModifiEmpList::BuildPostList()
{
    EmployeeEditorData &d = *m_data;
    auto *panel = new QWidget(this);
    auto *lay = new QHBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    DBGEmpStaf = new DataGrid(panel);
    DBGEmpStaf->setObjectName(QStringLiteral("DBGEmpStaf"));
    // The post list can't be edited in place; posts are added and removed only through the buttons
    // or the Insert and Delete keys.
    DBGEmpStaf->SetReadOnly(true);
    DBGEmpStaf->SetTitleSort(false);
    DBGEmpStaf->SetDataSet(d.DSetEmpStaf, {GridColumn::Of("DEP_NAME", QStringLiteral("Подразделение"), 300),
                                           GridColumn::Of("PROF_NAME", QStringLiteral("Профессия"), 300),
                                           GridColumn::Of("RATL_DEF", QStringLiteral("Организационно-штатный список"), 300)});
    DBGEmpStaf->KeepColumnWidths(m_placement);
    lay->addWidget(DBGEmpStaf, 1);
    connect(DBGEmpStaf, &DataGrid::insertPressed, this, [this] { Run([this] { NInsertStafClick(); }); });
    connect(DBGEmpStaf, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteStafClick(); }); });
    // Moving to another post re-enables or disables the commands that need a current post.
    connect(DBGEmpStaf, &DataGrid::rowChanged, this, [this](int) { UpdateCommandStates(); });

    auto *buttons = new QVBoxLayout;
    NInsertStaf = new QPushButton(QStringLiteral("Добавить"), panel);
    NInsertStaf->setObjectName(QStringLiteral("NInsertStaf"));
    NInsertStaf->setToolTip(QStringLiteral("Добавить запись"));
    NDeleteStaf = new QPushButton(QStringLiteral("Удалить"), panel);
    NDeleteStaf->setObjectName(QStringLiteral("NDeleteStaf"));
    NDeleteStaf->setToolTip(QStringLiteral("Удалить запись"));
    buttons->addWidget(NInsertStaf);
    buttons->addWidget(NDeleteStaf);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(NInsertStaf, &QPushButton::clicked, this, [this] { Run([this] { NInsertStafClick(); }); });
    connect(NDeleteStaf, &QPushButton::clicked, this, [this] { Run([this] { NDeleteStafClick(); }); });
    return panel;
}

QWidget *ModifiEmpList::BuildPostDetails()
{
    EmployeeEditorData &d = *m_data;
    auto *panel = new QWidget(this);
    auto *cols = new QHBoxLayout(panel);
    cols->setContentsMargins(0, 0, 0, 0);

    // Left: where and what the post is.
    auto *left = new QGridLayout;
    int r = 0;
    DBE_Dep_Def = NewLine(panel, "DBE_Dep_Def");
    // The department and profession names take no focus: they change only through the choose
    // buttons.
    DBE_Dep_Def->setFocusPolicy(Qt::NoFocus);
    SelectDep = NewChooseButton(panel, "SelectDep", QStringLiteral("Выбрать из справочника подразделений"));
    left->addWidget(new QLabel(QStringLiteral("Подразделение :"), panel), r, 0);
    left->addWidget(DBE_Dep_Def, r, 1, 1, 2);
    left->addWidget(SelectDep, r++, 3);
    DBE_Prof_Def = NewLine(panel, "DBE_Prof_Def");
    DBE_Prof_Def->setFocusPolicy(Qt::NoFocus);
    SelectProf = NewChooseButton(panel, "SelectProf", QStringLiteral("Выбрать из справочника профессий"));
    SelectStaff = NewChooseButton(panel, "SelectStaff", QStringLiteral("Выбрать из штатного расписания"));
    // The staff-schedule button shows "Ш" instead of the dots of the other choose buttons.
    SelectStaff->setText(QStringLiteral("Ш"));
    left->addWidget(new QLabel(QStringLiteral("Должность :"), panel), r, 0);
    left->addWidget(DBE_Prof_Def, r, 1, 1, 2);
    auto *chooseButtons = new QHBoxLayout;
    chooseButtons->addWidget(SelectProf);
    chooseButtons->addWidget(SelectStaff);
    left->addLayout(chooseButtons, r++, 3);
    DB_QualificLevel = new QComboBox(panel);
    DB_QualificLevel->setObjectName(QStringLiteral("DB_QualificLevel"));
    left->addWidget(new QLabel(QStringLiteral("Квалификационный уровень :"), panel), r, 0);
    left->addWidget(DB_QualificLevel, r++, 1, 1, 3);
    DB_QualificCat = new QComboBox(panel);
    DB_QualificCat->setObjectName(QStringLiteral("DB_QualificCat"));
    left->addWidget(new QLabel(QStringLiteral("Категория :"), panel), r, 0);
    left->addWidget(DB_QualificCat, r++, 1, 1, 3);
    DBD_EMPS_DQUAC = NewDateLine(panel, "DBD_EMPS_DQUAC");
    left->addWidget(new QLabel(QStringLiteral("Дата присвоения :"), panel), r, 0);
    left->addWidget(DBD_EMPS_DQUAC, r++, 1);
    DBE_EMPS_TCAT = NewLine(panel, "DBE_EMPS_TCAT");
    left->addWidget(new QLabel(QStringLiteral("Специальность, по которой присвоена категория, прочее..."), panel), r++, 0,
                    1, 4);
    left->addWidget(DBE_EMPS_TCAT, r++, 0, 1, 4);
    auto *basicBox = new QGroupBox(QStringLiteral("Вид должности"), panel);
    basicBox->setObjectName(QStringLiteral("DBE_Basic"));
    auto *bl = new QHBoxLayout(basicBox);
    DBE_Basic = new QButtonGroup(basicBox);
    auto *main = new QRadioButton(QStringLiteral("Основная"), basicBox);
    auto *second = new QRadioButton(QStringLiteral("Совместитель"), basicBox);
    DBE_Basic->addButton(main, 0);
    DBE_Basic->addButton(second, 1);
    bl->addWidget(main);
    bl->addWidget(second);
    bl->addStretch();
    left->addWidget(basicBox, r++, 0, 1, 4);
    DBE_EMPS_TEXT = NewLine(panel, "DBE_EMPS_TEXT");
    left->addWidget(new QLabel(QStringLiteral("Дополнительные сведения :"), panel), r++, 0, 1, 4);
    left->addWidget(DBE_EMPS_TEXT, r++, 0, 1, 4);
    DBD_EMPS_DADM = NewDateLine(panel, "DBD_EMPS_DADM");
    DBD_EMPS_DDISM = NewDateLine(panel, "DBD_EMPS_DDISM");
    left->addWidget(new QLabel(QStringLiteral("Дата приема на работу :"), panel), r, 0);
    left->addWidget(DBD_EMPS_DADM, r++, 1);
    left->addWidget(new QLabel(QStringLiteral("Дата увольнения :"), panel), r, 0);
    left->addWidget(DBD_EMPS_DDISM, r++, 1);
    left->setRowStretch(r, 1);
    left->setColumnStretch(1, 1);
    left->setColumnStretch(2, 1);
    cols->addLayout(left, 2);

    // Right: the pay, line by line.
    auto *right = new QGridLayout;
    // The right-hand grid numbers its rows from zero again.
    r = 0;
    DBE_EMPS_RATE = NewLine(panel, "DBE_EMPS_RATE");
    DBE_EMPS_RATE->setAlignment(Qt::AlignRight);
    DBE_EMPS_RATE->setMaximumWidth(130);
    right->addWidget(new QLabel(QStringLiteral("1. Оклад :"), panel), r, 0, 1, 2);
    right->addWidget(DBE_EMPS_RATE, r++, 3);
    DB_EMPS_GRADE_COUNTRY = new QCheckBox(QStringLiteral("2. Повышение за работу на селе"), panel);
    DB_EMPS_GRADE_COUNTRY->setObjectName(QStringLiteral("DB_EMPS_GRADE_COUNTRY"));
    E_EMPS_GRADE_COUNTRY = NewDisplay(panel, "E_EMPS_GRADE_COUNTRY");
    right->addWidget(DB_EMPS_GRADE_COUNTRY, r, 0, 1, 3);
    right->addWidget(E_EMPS_GRADE_COUNTRY, r++, 3);
    DBE_EMPS_QUANTRATE = NewLine(panel, "DBE_EMPS_QUANTRATE");
    DBE_EMPS_QUANTRATE->setAlignment(Qt::AlignRight);
    DBE_EMPS_QUANTRATE->setMaximumWidth(130);
    right->addWidget(new QLabel(QStringLiteral("3. Объем работы по должности :"), panel), r, 0, 1, 3);
    right->addWidget(DBE_EMPS_QUANTRATE, r++, 3);
    E_Itog1 = NewDisplay(panel, "E_Itog1", true);
    auto *itog1 = new QLabel(QStringLiteral("ИТОГО размер оклада, в \nзависимости от объема работы :"), panel);
    // The same bold font is reused for the monthly fund label below.
    QFont bold = itog1->font();
    bold.setBold(true);
    itog1->setFont(bold);
    right->addWidget(itog1, r, 0, 1, 3);
    right->addWidget(E_Itog1, r++, 3);
    DBE_EMPS_STAG = new QCheckBox(QStringLiteral("4. Cтаж (%) :"), panel);
    DBE_EMPS_STAG->setObjectName(QStringLiteral("DBE_EMPS_STAG"));
    E_Koeff6 = NewDisplay(panel, "E_Koeff6");
    E_Koeff6->setMaximumWidth(70);
    E_Itog6 = NewDisplay(panel, "E_Itog6");
    right->addWidget(DBE_EMPS_STAG, r, 0, 1, 2);
    right->addWidget(E_Koeff6, r, 2);
    right->addWidget(E_Itog6, r++, 3);
    DBE_EMPS_SPECSTAG = new QCheckBox(QStringLiteral("5. Специальный стаж (%) :"), panel);
    DBE_EMPS_SPECSTAG->setObjectName(QStringLiteral("DBE_EMPS_SPECSTAG"));
    E_Koeff7 = NewDisplay(panel, "E_Koeff7");
    E_Koeff7->setMaximumWidth(70);
    E_Itog7 = NewDisplay(panel, "E_Itog7");
    right->addWidget(DBE_EMPS_SPECSTAG, r, 0, 1, 2);
    right->addWidget(E_Koeff7, r, 2);
    right->addWidget(E_Itog7, r++, 3);

    DBGDSetEmpsStimulate = new DataGrid(panel);
    DBGDSetEmpsStimulate->setObjectName(QStringLiteral("DBGDSetEmpsStimulate"));
    const MemTable &byCode = d.DSetStimulateByCode.Table();
    const MemTable &byName = d.DSetStimulateByName.Table();
    // Both lookup columns are over STIM_ID: one shows the code from the table by code, the other
    // the name from the table by name, each sorted by what it shows.
    DBGDSetEmpsStimulate->SetDataSet(
        d.DSetEmpsStimulate,
        {GridColumn::Of("STIM_ID", QStringLiteral("Выплаты|Код"), 60)
             .Lookup(byCode, "STIM_ID", "STIM_COD", {"STIM_COD", "STIM_NAME"})
             .SortBy("STIM_COD")
             .ListRows(12),
         GridColumn::Of("STIM_ID", QStringLiteral("Выплаты|Наименование"), 260)
             .Lookup(byName, "STIM_ID", "STIM_NAME", {"STIM_NAME"})
             .SortBy("STIM_NAME"),
         GridColumn::Of("STIM_KIND", QStringLiteral("Выплаты|Вид"), 100).ReadOnly(),
         GridColumn::Of("STIM_PRORATE", QStringLiteral("Выплаты|От доли ставки"), 70)
             .Kind(GridColumnKind::Check)
             .ReadOnly(),
         GridColumn::Of("STIM_PERCENT", QStringLiteral("Процент"), 70),
         GridColumn::Of("STIM_SUM", QStringLiteral("Сумма"), 85),
         GridColumn::Of("Sum_Itogo", QStringLiteral("Итого"), 95)
             .Kind(GridColumnKind::Money)
             .ReadOnly()
             .Footer(FooterKind::Sum)});
    // The allowance grid has no filter row.
    DBGDSetEmpsStimulate->SetFilterRowVisible(false);
    DBGDSetEmpsStimulate->KeepColumnWidths(m_placement);
    // the grid follows the width of the window: the name column takes what the others leave,
    // so that the allowance's total stays in sight
    DBGDSetEmpsStimulate->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    right->addWidget(DBGDSetEmpsStimulate, r++, 0, 1, 4);
    // The allowance grid's row takes all spare height on the right.
    right->setRowStretch(r - 1, 1);
    connect(DBGDSetEmpsStimulate, &DataGrid::insertPressed, this, [this] { Run([this] { NInsertStimClick(); }); });
    connect(DBGDSetEmpsStimulate, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteStimClick(); }); });
    // A posted allowance row computes the pay again (the grid posts it when the user leaves it).
    connect(DBGDSetEmpsStimulate->Model(), &GridModel::rowStateChanged, this, [this] {
        // Only a row that has left editing, meaning it is posted, triggers the recalculation. Any
        // error is shown by Run.
        if (!DBGDSetEmpsStimulate->Model()->RowEditing()) Run([this] { m_data->ShowAssignmentTotals(); });
    });
    auto *stimMenu = new QMenu(this);
    stimMenu->addAction(QStringLiteral("Добавить"), this, [this] { Run([this] { NInsertStimClick(); }); });
    stimMenu->addAction(QStringLiteral("Удалить"), this, [this] { Run([this] { NDeleteStimClick(); }); });
    stimMenu->addSeparator();
    // The grid's own edit commands follow the insert and delete entries after a separator.
    AddGridEditCommands(stimMenu, DBGDSetEmpsStimulate);
    DBGDSetEmpsStimulate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGDSetEmpsStimulate, &QWidget::customContextMenuRequested, this, [this, stimMenu](const QPoint &p) {
        // The position arrives in viewport coordinates, so it is mapped from the viewport, not
        // from the grid.
        stimMenu->popup(DBGDSetEmpsStimulate->viewport()->mapToGlobal(p));
    });

    E_Itog8 = NewDisplay(panel, "E_Itog8", true);
    auto *itog8 = new QLabel(QStringLiteral("Месячный ФОНД зарплаты :"), panel);
    itog8->setFont(bold);
    right->addWidget(itog8, r, 0, 1, 3);
    right->addWidget(E_Itog8, r++, 3);
    E_MROT = NewDisplay(panel, "E_MROT");
    right->addWidget(new QLabel(QStringLiteral("Доплата до МРОТ :"), panel), r, 0, 1, 3);
    right->addWidget(E_MROT, r++, 3);
    right->setColumnStretch(1, 1);
    cols->addLayout(right, 3);

    // The third argument true is passed only for the two name fields, which are filled through the
    // choose buttons.
    m_postFields = new FormBinding(
        d.DSetEmpStaf, [this](const QString &c, const QString &t) { return m_data->SetAssignmentText(c, t); }, this);
    m_postFields->BindLine(DBE_Dep_Def, "DEP_NAME", true);
    m_postFields->BindLine(DBE_Prof_Def, "PROF_NAME", true);
    m_postFields->BindLookup(DB_QualificLevel, "QUAL_ID", d.DSetQualificLevel, "QUAL_ID", "QUAL_DEF");
    m_postFields->BindLookup(DB_QualificCat, "QUAC_ID", d.DSetQualificCat, "QUAC_ID", "QUAC_DEF");
    m_postFields->BindLine(DBD_EMPS_DQUAC, "EMPS_DQUAC");
    m_postFields->BindLine(DBE_EMPS_TCAT, "EMPS_TCAT");
    m_postFields->BindButtons(DBE_Basic, "EMPS_BASIC");
    m_postFields->BindLine(DBE_EMPS_RATE, "EMPS_RATE");
    m_postFields->BindCheck(DB_EMPS_GRADE_COUNTRY, "EMPS_GRADE_COUNTRY");
    m_postFields->BindLine(DBE_EMPS_QUANTRATE, "EMPS_QUANTRATE");
    m_postFields->BindCheck(DBE_EMPS_STAG, "EMPS_STAGE");
    m_postFields->BindCheck(DBE_EMPS_SPECSTAG, "EMPS_SPECSTAG");
    m_postFields->BindLine(DBE_EMPS_TEXT, "EMPS_TEXT");
    m_postFields->BindLine(DBD_EMPS_DADM, "EMPS_DADM");
    m_postFields->BindLine(DBD_EMPS_DDISM, "EMPS_DDISM");
    // The post fields show the current post from the start.
    m_postFields->Refresh();

    connect(SelectDep, &QToolButton::clicked, this, [this] { Run([this] { SelectDepClick(); }); });
    connect(SelectProf, &QToolButton::clicked, this, [this] { Run([this] { SelectProfClick(); }); });
    connect(SelectStaff, &QToolButton::clicked, this, [this] { Run([this] { SelectStaffClick(); }); });
    return panel;
}

// --- showing ----------------------------------------------------------------------------------------

void ModifiEmpList::showEvent(QShowEvent *event)
{
    WindowFrame::showEvent(event);  // the fonts
    // The rest runs only on the first show; later shows after minimising leave focus where it was.
    if (!m_shown) {
        m_shown = true;
        // The two totals stay bold whatever font the user chose for entry fields.
        for (QLineEdit *e : {E_Itog1, E_Itog8}) {
            QFont f = e->font();
            f.setBold(true);
            e->setFont(f);
        }
        // Entry starts at the personnel number.
        DBEdit_TAB->setFocus();
    }
}

namespace {
void MarkUnpaid(QLineEdit *edit, bool unpaid, const QString &why)
{
    // Nothing happens when the state is unchanged. Without this early return, a second marking
    // would save the "why" text as the paid tooltip and lose the original.
    if (edit->property("unpaid").toBool() == unpaid) return;
    if (unpaid) edit->setProperty("paidToolTip", edit->toolTip());
    edit->setProperty("unpaid", unpaid);
    QPalette p = edit->palette();
    // Unpaid text takes the disabled text colour. Paid text returns to the application palette's
    // colour for this widget, not to a saved one.
    p.setColor(QPalette::Text, unpaid ? edit->palette().color(QPalette::Disabled, QPalette::Text)
                                      : QApplication::palette(edit).color(QPalette::Text));
    edit->setPalette(p);
    edit->setToolTip(unpaid ? why : edit->property("paidToolTip").toString());
}
}

void ModifiEmpList::ShowTotals()
{
    // The callback may fire before BuildPostDetails has created the displays; until then there is
    // nothing to fill.
    if (!E_Itog1) return;
    const EmployeeEditorData::AssignmentTotals &t = m_data->Totals();
    E_EMPS_GRADE_COUNTRY->setText(DisplayMoney(t.ruralIncrease));
    E_Itog1->setText(DisplayMoney(t.ratePay));
    E_Koeff6->setText(PercentDisplay(t.ordinaryPercent));
    E_Itog6->setText(DisplayMoney(t.ordinarySum));
    E_Koeff7->setText(PercentDisplay(t.specialPercent));
    E_Itog7->setText(DisplayMoney(t.specialSum));
    E_Itog8->setText(DisplayMoney(t.monthlyFund));
    E_MROT->setText(DisplayMoney(t.minimumWageTopUp));
    // Of the two seniority supplements only the larger is paid: the other is shown greyed.
    const bool both = t.ordinarySum.Raw() > 0 && t.specialSum.Raw() > 0;
    const bool specialPaid = SpecialSeniorityPaid(t.ordinarySum, t.specialSum);
    const QString why = QStringLiteral("Не выплачивается: из двух надбавок за стаж выплачивается большая");
    // If SpecialSeniorityPaid is true, the ordinary pair is greyed and the special pair shown
    // normally; if false, the other way round.
    for (QLineEdit *e : {E_Koeff6, E_Itog6}) MarkUnpaid(e, both && specialPaid, why);
    for (QLineEdit *e : {E_Koeff7, E_Itog7}) MarkUnpaid(e, both && !specialPaid, why);
    UpdateCommandStates();
}

void ModifiEmpList::UpdateCommandStates()
{
    // Guard until the post list's buttons exist.
    if (!NDeleteStaf) return;
    // Deleting and the three choose buttons all act on the current post, so they need an open,
    // non-empty post set.
    const bool post = m_data->DSetEmpStaf.IsOpen() && !m_data->DSetEmpStaf.IsEmpty();
    NDeleteStaf->setEnabled(post);
    SelectDep->setEnabled(post);
    SelectProf->setEnabled(post);
    SelectStaff->setEnabled(post);
}

bool ModifiEmpList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl is excluded so that Ctrl+Enter reaches the save shortcut.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            auto *combo = qobject_cast<QComboBox *>(watched);
            // While a combo's list is open, Enter is left to the combo to pick the item.
            if (!combo || !combo->view()->isVisible()) {
                focusNextChild();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- messages and focus -----------------------------------------------------------------------------

void ModifiEmpList::FocusField(const QString &column)
{
    // Failure column names are compared in upper case.
    const QString c = column.toUpper();
    QWidget *target = nullptr;
    // Name-only fields take no focus, so the department and profession go to their choose buttons
    // and a post as a whole goes to the post list.
    if (c == QLatin1String("EMPSTAF")) target = DBGEmpStaf;
    else if (c == QLatin1String("DEP_ID")) target = SelectDep;
    else if (c == QLatin1String("PROF_ID")) target = SelectProf;
    else if (c == QLatin1String("STIM_NAME") || c == QLatin1String("STIM_ID")) {
        const int row = DBGDSetEmpsStimulate->CurrentRow();
        // Column 1 is the allowance name column; it is selected only when the grid has a current
        // row.
        if (row >= 0) DBGDSetEmpsStimulate->GoTo(row, 1);  // the name column
        target = DBGDSetEmpsStimulate;
    } else if (m_data->DSetEmpsStimulate.ColumnIndex(c) >= 0 && m_data->DSetEmpStaf.ColumnIndex(c) < 0
               && m_data->DSetEmpList.ColumnIndex(c) < 0) {
        DBGDSetEmpsStimulate->FocusColumn(c);
        return;
    } else {
        // Any other column is looked up in the employee bindings first, then the post bindings.
        target = m_employeeFields->WidgetFor(c);
        if (!target) target = m_postFields->WidgetFor(c);
    }
    if (target) target->setFocus();
}

void ModifiEmpList::ShowRefusal(const CheckFailure &failure)
{
    ShowMessage(this, failure.message);
    FocusField(failure.column);
}

// --- commands ---------------------------------------------------------------------------------------

bool ModifiEmpList::NSaveClick()
{
    // A value still being typed is taken over first.
    BitBtSave->setFocus();
    // Open cell editors and text still pending in the bindings are committed before saving; the
    // first refusal stops the save.
    DBGDSetEmpsStimulate->CommitEditor();
    for (FormBinding *b : {m_employeeFields, m_postFields})
        if (auto failure = b->CommitPending()) {
            ShowRefusal(*failure);
            return false;
        }
    std::optional<CheckFailure> failure;
    if (!Run([&] { failure = m_data->Save(); })) return false;  // the server's text shown; all kept
    // A check failure from Save is shown and the window stays open with everything kept.
    if (failure) {
        ShowRefusal(*failure);
        return false;
    }
    // Saved() is true by now, so closeEvent asks nothing.
    close();
    return true;
}

void ModifiEmpList::NCancelClick()
{
    close();
}

void ModifiEmpList::closeEvent(QCloseEvent *event)
{
    // "Отменить", Alt+F4 and the close box all come here: unsaved changes are dropped only
    // when the user says so, and asked about once.
    if (!m_finished && !m_data->Saved()) {
        // A change counts when the data reports one, when a binding has uncommitted text, or when
        // any grid, or its frozen view, has an open cell editor.
        bool changed = m_data->HasChanges();
        for (FormBinding *b : {m_employeeFields, m_postFields}) changed = changed || b->HasPendingText();
        const auto grids = findChildren<DataGrid *>();
        const auto editing = [](const QTableView *v) { return v && v->indexWidget(v->currentIndex()); };
        for (DataGrid *g : grids) changed = changed || editing(g) || editing(g->FrozenView());
        // Answering No keeps the window open.
        if (changed && !AskYesNo(this, QStringLiteral("Отменить внесённые изменения?"))) {
            event->ignore();
            return;
        }
    }
    // The teardown runs once, however many times close is called.
    if (!m_finished) {
        m_finished = true;
        // The breaks window's destroyed handler sees m_finished set and returns at once.
        if (m_breaks) m_breaks->close();
        const auto grids = findChildren<DataGrid *>();
        // Unposted grid rows are dropped before the data is cancelled and closed.
        for (DataGrid *g : grids) g->CancelRow();
        // Whatever fails on the way, the window goes: the card index stays disabled until then.
        Run([this] {
            if (!m_data->Saved()) m_data->Cancel();  // every change dropped: nothing was written
            m_data->Close();
        });
    }
    // The close is accepted even if the teardown failed.
    event->accept();
    QWidget::closeEvent(event);
}

void ModifiEmpList::NInsertStafClick()
{
    DBGEmpStaf->CommitEditor();
    // The current post is posted first; if it is refused, no new post is added.
    if (auto failure = m_data->PostAssignment()) {
        ShowRefusal(*failure);
        return;
    }
    m_data->AddAssignment();
    UpdateCommandStates();
    // A new post begins with choosing its department.
    SelectDep->setFocus();
}

void ModifiEmpList::NDeleteStafClick()
{
    const QString question = m_data->DeleteAssignmentQuestion();
    // An empty question means there is nothing to delete, and the user is not asked.
    if (question.isEmpty()) return;
    if (!ConfirmBox(this, question)) return;
    m_data->DeleteAssignment();
    UpdateCommandStates();
    DBGEmpStaf->setFocus();
}

void ModifiEmpList::NInsertStimClick()
{
    // If the current allowance row can't be posted, no new row is added.
    if (!DBGDSetEmpsStimulate->PostRow()) return;
    bool added = false;
    if (auto failure = m_data->AddAllowance(&added)) {
        ShowRefusal(*failure);
        return;
    }
    if (!added) return;  // no post to attach it to: refused without a word
    DBGDSetEmpsStimulate->setFocus();
    // The new row opens on its name column.
    DBGDSetEmpsStimulate->GoTo(DBGDSetEmpsStimulate->CurrentRow(), 1);
}

void ModifiEmpList::NDeleteStimClick()
{
    // An empty grid has nothing to delete, and the user is not asked.
    if (m_data->DSetEmpsStimulate.IsEmpty()) return;
    DBGDSetEmpsStimulate->CommitEditor();
    if (!ConfirmBox(this, EmployeeEditorData::DeleteAllowanceQuestion())) return;
    m_data->DeleteAllowance();
    DBGDSetEmpsStimulate->setFocus();
}

void ModifiEmpList::SelectDepClick()
{
    if (m_data->DSetEmpStaf.IsEmpty()) return;
    // The post is recalculated and the totals shown only when a department was actually chosen.
    if (ChooseDepartment(m_dm, &m_data->DSetEmpStaf, &m_data->DSetDepartments)) {
        m_data->DSetEmpStaf.Recalculate();
        m_data->ShowAssignmentTotals();
    }
    // The window is reactivated after the chooser, whether or not a choice was made.
    activateWindow();
}

void ModifiEmpList::SelectProfClick()
{
    if (m_data->DSetEmpStaf.IsEmpty()) return;
    if (ChooseProfession(m_dm, m_data->DSetEmpStaf, &m_data->DSetPositions)) {
        m_data->DSetEmpStaf.Recalculate();
        m_data->ShowAssignmentTotals();
    }
    activateWindow();
}

void ModifiEmpList::SelectStaffClick()
{
    if (m_data->DSetEmpStaf.IsEmpty()) return;
    // The chooser is given the current post's DEP_ID.
    const Choice chosen = ChooseStaffPosition(m_dm, this, m_data->DSetEmpStaf.Field("DEP_ID").toInt64());
    activateWindow();
    if (!chosen) return;
    const EmployeeEditorData::StaffChoice choice{chosen->SelectedKey, chosen->SelectedDepartmentKey,
                                                 chosen->SelectedSalary, chosen->SelectedLevel};
    bool replace = false;
    // The salary is replaced only when the data asks about it and the user agrees; otherwise
    // replace stays false.
    if (m_data->StaffChoiceAsksSalary(choice)) replace = ConfirmBox(this, QStringLiteral("Заменить оклад?"));
    m_data->ApplyStaffChoice(choice, replace);
}

void ModifiEmpList::NEmpsSpecClick()
{
    // At most one breaks window is open at a time, and only for an existing employee.
    if (m_data->GetMode() != EmployeeEditorData::Mode::Change || m_breaks) return;
    auto *breaks = new ModifiEmpsSpec(m_dm, m_data->EmployeeKey());
    m_breaks = breaks;
    ApplyInterfaceFonts(breaks, m_dm.Fonts);
    // When the breaks window goes, this window gets focus back and the totals are recomputed. This
    // is skipped when the editor itself is closing.
    connect(breaks, &QObject::destroyed, this, [this] {
        if (m_finished) return;  // closed together with the editor
        activateWindow();
        setFocus();
        Run([this] { m_data->ShowAssignmentTotals(); });
    });
    ShowModelessEditor(this, breaks);
}
