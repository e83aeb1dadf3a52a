/*
 * Shows the change journal as a tree of operations with their changes, filtered by period,
 * department, beginning of the employee's surname, kind and table. It also lets the user undo one
 * operation, purge old ones, and print or export the list. OnFirstShow checks that the database
 * has a journal, loads the department tree and enables the commands; without a journal it shows
 * only the notice. Refresh builds a JournalFilter from the filter widgets and reads the operations
 * into m_ops, and Fill rebuilds the tree from them. Undo and purge write through DBVirmena and
 * then refresh, and each read through ReadTransVirmena is committed right after use.
 */
#include "maintenance/BrowseJournal.h"
#include "db/UserError.h"
#include "maintenance/core/ChangeJournal.h"
#include "reports/changes/ChangesReports.h"
#include "db/SnapshotTransaction.h"
#include "reports/preview/FileDelivery.h"
#include "reports/preview/ReportPreview.h"
#include "reports/xlsx/SheetWriter.h"
#include "schema/DatabaseSchema.h"
#include "session/DMVirmena.h"
#include "ui/DeptTreeCombo.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Indexes of the tree's columns, in the order of the header labels set in the constructor.
enum Column { WhenColumn, WhatColumn, EmployeeColumn, TableColumn, WhoColumn };

// Date editor with a calendar popup and a day.month.year display, used both for the period and for
// the purge date.
QDateEdit *DateBox(QWidget *parent, const QString &name, const QDate &date)
{
    auto *e = new QDateEdit(date, parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return e;
}
}

BrowseJournal::BrowseJournal(DMVirmena &dm)
    : WindowFrame(dm, QStringLiteral("BrowseJournal"), QStringLiteral("Журнал изменений"))
{
    SetHelp(1032);
    setMinimumSize(760, 420);
    resize(1100, 640);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    QToolBar *bar = NewToolBar();
    lay->addWidget(bar);
    QAction *refresh = AddCommand("NRefresh", QStringLiteral("Показать"), CommandIcon::List, [this] { Refresh(); },
                                  QKeySequence(Qt::Key_F5), QStringLiteral("Прочитать журнал с этими условиями (F5)"));
    QAction *expand = AddCommand("NExpand", QStringLiteral("Развернуть"), CommandIcon::Tree, [this] { m_tree->expandAll(); }, {},
                                 QStringLiteral("Показать изменения всех операций"));
    QAction *collapse = AddCommand("NCollapse", QStringLiteral("Свернуть"), CommandIcon::Tree,
                                   [this] { m_tree->collapseAll(); }, {}, QStringLiteral("Показать только операции"));
    QAction *undo = AddCommand("NUndo", QStringLiteral("Отменить операцию"), CommandIcon::Cancel, [this] { NUndoClick(); }, {},
                               QStringLiteral("Вернуть всё, что изменила выбранная операция"));
    QAction *purge = AddCommand("NPurge", QStringLiteral("Очистить журнал до даты"), CommandIcon::Delete,
                                [this] { NPurgeClick(); }, {}, QStringLiteral("Удалить из журнала старые операции"));
    QAction *print = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [this] { NPrintClick(false); }, {},
                                QStringLiteral("Напечатать журнал с этими условиями"));
    QAction *excel = AddCommand("NExcel", QStringLiteral("В Excel"), CommandIcon::Save, [this] { NPrintClick(true); }, {},
                                QStringLiteral("Выгрузить журнал с этими условиями в файл Excel"));
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); });
    for (QAction *a : {refresh, expand, collapse}) bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : {undo, purge}) bar->addAction(a);
    bar->addSeparator();
    for (QAction *a : {print, excel}) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(exit);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto *filters = new QGridLayout;
    const QDate today = QDate::currentDate();
    // The period opens as the current month, from its 1st up to today.
    E_From = DateBox(this, QStringLiteral("E_From"), QDate(today.year(), today.month(), 1));
    E_To = DateBox(this, QStringLiteral("E_To"), today);
    CBDep = new DeptTreeCombo(this);
    CBDep->setObjectName(QStringLiteral("CBDep"));
    E_Employee = new QLineEdit(this);
    E_Employee->setObjectName(QStringLiteral("E_Employee"));
    E_Employee->setPlaceholderText(QStringLiteral("начало фамилии"));
    CBKind = new QComboBox(this);
    CBKind->setObjectName(QStringLiteral("CBKind"));
    // Filter leaves the kind unset for this item. The table box's все item likewise passes an
    // empty table name.
    CBKind->addItem(QStringLiteral("все"), QString());
    // One item for each code I, U and D, shown through JournalKindText and keeping the code as the
    // item's data.
    for (const char *k : {"I", "U", "D"}) CBKind->addItem(JournalKindText(QLatin1Char(*k)), QString::fromLatin1(k));
    CBTable = new QComboBox(this);
    CBTable->setObjectName(QStringLiteral("CBTable"));
    CBTable->addItem(QStringLiteral("все"), QString());
    for (const QString &t : JournaledTables()) CBTable->addItem(JournalTableTitle(t), t);
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    filters->addWidget(label("Период с"), 0, 0);
    filters->addWidget(E_From, 0, 1);
    filters->addWidget(label("по"), 0, 2);
    filters->addWidget(E_To, 0, 3);
    filters->addWidget(label("Подразделение"), 0, 4);
    filters->addWidget(CBDep, 0, 5);
    filters->addWidget(label("Работник"), 1, 0);
    filters->addWidget(E_Employee, 1, 1, 1, 3);
    filters->addWidget(label("Вид изменения"), 1, 4);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(CBKind);
    kinds->addWidget(label("Таблица"));
    kinds->addWidget(CBTable, 1);
    filters->addLayout(kinds, 1, 5);
    filters->setColumnStretch(5, 1);
    lay->addLayout(filters);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("LNotice"));
    m_notice->setWordWrap(true);
    m_notice->setVisible(false);
    lay->addWidget(m_notice);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TVJournal"));
    m_tree->setHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Операция / изменение"), QStringLiteral("Работник"),
                             QStringLiteral("Таблица"), QStringLiteral("Кто")});
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(WhenColumn, 170);
    m_tree->setColumnWidth(WhatColumn, 470);
    m_tree->setColumnWidth(EmployeeColumn, 150);
    m_tree->setColumnWidth(TableColumn, 150);
    lay->addWidget(m_tree, 1);
    // Pressing Enter in the employee box re-reads the journal through Run.
    for (QLineEdit *e : {E_Employee}) connect(e, &QLineEdit::returnPressed, this, [this] { Run([this] { Refresh(); }); });
}

BrowseJournal::~BrowseJournal()
{
    ReleaseWidgets();
}

void BrowseJournal::OnFirstShow()
{
    DMVirmena &dm = Dm();
    // m_hasJournal gates Refresh, NPrintClick and the five commands enabled below.
    m_hasJournal = HasChangeJournal(dm.ReadTransVirmena);
    ReadJournalDepartments(dm.ReadTransVirmena, dm.OrganisationKey, m_departments);
    dm.ReadTransVirmena.Commit();
    CBDep->SetSource(m_departments, QStringLiteral("DEP_ID"), QStringLiteral("DEP_PARENT"), QStringLiteral("DEP_TEXT"));
    // Expand, collapse and exit are not in this list, so they stay enabled.
    for (const char *name : {"NUndo", "NPurge", "NPrint", "NExcel", "NRefresh"})
        if (QAction *a = Command(QString::fromLatin1(name))) a->setEnabled(m_hasJournal);
    // Without a journal, only the notice is shown and nothing is read.
    if (!m_hasJournal) {
        m_notice->setText(NoJournalText());
        m_notice->setVisible(true);
        return;
    }
    Refresh();
}

JournalFilter BrowseJournal::Filter() const
{
    JournalFilter f;
    f.organisation = Dm().OrganisationKey;
    f.from = E_From->date();
    f.to = E_To->date();
    // the organisation's own node (the root) means every department
    const Value dep = CBDep->CurrentKey();
    // The key counts as a department only when its row in m_departments has a non-zero DEP_PARENT.
    // For example, a node with DEP_PARENT 0 leaves f.department unset, as does a null key.
    if (!dep.isNull()) {
        const int id = m_departments.ColumnIndex(QStringLiteral("DEP_ID")), parent = m_departments.ColumnIndex(QStringLiteral("DEP_PARENT"));
        for (int r = 0; r < m_departments.RecordCount(); ++r)
            if (m_departments.ValueAt(r, id).toInt64() == dep.toInt64() && m_departments.ValueAt(r, parent).toInt64() != 0)
                f.department = dep.toInt64();
    }
    f.employee = E_Employee->text().trimmed();
    const QString kind = CBKind->currentData().toString();
    // Only the first character of the code is kept, which is one of I, U or D.
    if (!kind.isEmpty()) f.kind = kind.at(0);
    f.table = CBTable->currentData().toString();
    return f;
}

void BrowseJournal::Refresh()
{
    if (!m_hasJournal) return;
    const JournalFilter f = Filter();
    // For example, a period from 10.05 to 01.05 is refused before anything is read.
    if (f.from > f.to) throw UserError(QStringLiteral("Начало периода позже его конца"));
    WaitCursor wait;
    DMVirmena &dm = Dm();
    // The read is committed at once, and the operations stay in m_ops for Fill.
    m_ops = ReadJournal(dm.ReadTransVirmena, f);
    dm.ReadTransVirmena.Commit();
    Fill();
}

void BrowseJournal::Fill()
{
    // Updates are held off while the tree is cleared and rebuilt, and the items are then added in
    // one call.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(m_ops.size()));
    for (const JournalOperation &op : m_ops) {
        auto *item = new QTreeWidgetItem;
        item->setText(WhenColumn, op.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        item->setText(WhatColumn, QStringLiteral("№ %1  %2").arg(op.id).arg(op.description));
        item->setText(WhoColumn, op.who);
        // Only top-level items carry the operation number, which CurrentOperation reads back.
        item->setData(WhenColumn, Qt::UserRole, QVariant::fromValue<qlonglong>(op.id));
        QFont bold = item->font(WhatColumn);
        bold.setBold(true);
        item->setFont(WhatColumn, bold);
        // Operations flagged as outside get their description in dark red.
        if (op.outside) item->setForeground(WhatColumn, QColor(128, 0, 0));
        QString employees;
        for (const JournalChange &c : op.changes) {
            auto *line = new QTreeWidgetItem(item);
            line->setText(WhenColumn, JournalKindText(c.kind));
            line->setText(WhatColumn, c.text);
            line->setText(EmployeeColumn, c.employee);
            line->setText(TableColumn, c.tableTitle);
            line->setToolTip(WhatColumn, QStringLiteral("%1.%2, ключ %3").arg(c.table, c.column).arg(c.key));
            // The operation's employee is the first name met, and it turns into несколько when a
            // later change names a different, non-empty one. For example, changes by A, then none,
            // then A give A, while A and then B give несколько. When the first change has no name,
            // the next change's name is taken.
            if (employees.isEmpty()) employees = c.employee;
            else if (employees != c.employee && !c.employee.isEmpty()) employees = QStringLiteral("несколько");
        }
        item->setText(EmployeeColumn, employees);
        // The table column of an operation shows the number of changes it holds.
        item->setText(TableColumn, QStringLiteral("изменений: %1").arg(op.changes.size()));
        items << item;
    }
    m_tree->addTopLevelItems(items);
    // The first operation becomes current, so undo has a target without a click.
    if (!items.isEmpty()) m_tree->setCurrentItem(items.front());
    m_tree->setUpdatesEnabled(true);
    // The notice shows the empty-result message and is hidden otherwise.
    m_notice->setText(m_ops.empty() ? QStringLiteral("За этот период изменений с этими условиями нет.") : QString());
    m_notice->setVisible(m_ops.empty());
}

int64_t BrowseJournal::CurrentOperation() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    // 0 means nothing is selected, and NUndoClick refuses it.
    if (!item) return 0;
    while (item->parent()) item = item->parent();
    return item->data(WhenColumn, Qt::UserRole).toLongLong();
}

void BrowseJournal::NUndoClick()
{
    const int64_t op = CurrentOperation();
    if (!op) throw UserError(QStringLiteral("Выберите операцию в журнале"));
    DMVirmena &dm = Dm();
    UndoPlan plan;
    {
        WaitCursor wait;
        // The plan is read and the read transaction committed before the user is asked anything.
        plan = PlanUndo(dm.ReadTransVirmena, op);
        dm.ReadTransVirmena.Commit();
    }
    // Any conflict refuses the whole undo, and all the conflicts are listed in the message.
    if (!plan.conflicts.empty()) {
        ShowErrorMessage(this, QStringLiteral("Операцию № %1 «%2» отменить нельзя: строки, которые она изменила, изменены позже.\n\n%3")
                                   .arg(op).arg(plan.description, UndoConflictText(plan)));
        return;
    }
    if (!AskYesNo(this, QStringLiteral("Отменить операцию № %1 «%2» от %3?\nБудет восстановлено строк: %4.")
                            .arg(op).arg(plan.description, plan.time.toString(QStringLiteral("dd.MM.yyyy hh:mm")))
                            .arg(plan.rows)))
        return;
    int64_t undo = 0;
    {
        WaitCursor wait;
        // Runs on DBVirmena and returns the number of the operation that records the undo.
        undo = UndoOperation(dm.DBVirmena, op);
    }
    ShowMessage(this, QStringLiteral("Операция № %1 отменена. Отмена записана в журнал как операция № %2.").arg(op).arg(undo));
    // Moves the end of the period to today, so the new undo operation falls within what Refresh
    // reads.
    if (E_To->date() < QDate::currentDate()) E_To->setDate(QDate::currentDate());
    Refresh();
}

void BrowseJournal::NPurgeClick()
{
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("FormPurgeJournal"));
    ask.setWindowTitle(QStringLiteral("Очистить журнал до даты"));
    auto *form = new QFormLayout(&ask);
    auto *note = new QLabel(QStringLiteral("Операции до этой даты будут удалены из журнала без возможности их отменить.\n"
                                           "Перед очисткой рекомендуется сделать резервную копию базы\n"
                                           "(\"Сервисные работы с базой\" / \"Создание резервной копии\")."),
                            &ask);
    form->addRow(note);
    // Proposes the date one year before today.
    QDateEdit *date = DateBox(&ask, QStringLiteral("E_PurgeDate"), QDate::currentDate().addYears(-1));
    form->addRow(QStringLiteral("Удалить операции до"), date);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Очистить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() != QDialog::Accepted) return;
    const QDate before = date->date();
    // A second confirmation after the dialog, naming the chosen date.
    if (!AskYesNo(this, QStringLiteral("Удалить из журнала изменений все операции до %1?").arg(before.toString(QStringLiteral("dd.MM.yyyy")))))
        return;
    int removed = 0;
    {
        WaitCursor wait;
        // Returns the number of operations removed, which is then reported.
        removed = PurgeJournal(Dm().DBVirmena, before);
    }
    ShowMessage(this, QStringLiteral("Из журнала удалено операций: %1").arg(removed));
    Refresh();
}

void BrowseJournal::NPrintClick(bool excel)
{
    if (!m_hasJournal) return;
    const JournalFilter f = Filter();
    ReportParams heading;
    heading.organisationKey = f.organisation;
    heading.organisationName = Dm().OrganisationName;
    // The department appears in the heading only when Filter set one, so no department is named
    // for the organisation's root node.
    heading.departmentText = f.department ? CBDep->CurrentText() : QString();
    ReportDataSet data;
    {
        WaitCursor wait;
        SnapshotTransaction tr(Dm().DBVirmena);  // the list as of one moment
        AddJournalSources(tr, f, heading, data);
        tr.Commit();
    }
    // The same data feeds both the preview and, for Excel, the sheet that WriteJournalSheet fills.
    if (!excel) {
        ShowReportPreview(this, QStringLiteral("Journal"), data);
        return;
    }
    SheetWriter sheet;
    WriteJournalSheet(data, sheet);
    DeliverSheet(this, sheet, JournalFileBaseName(), QString(), true);
}
