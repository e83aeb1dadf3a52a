/*
 * Builds one editable grid window from a SimpleDirectorySpec. The constructor turns the spec into
 * a DataSet with its statements, key generator, organisation parameter, fill-ins and check, plus
 * an optional look-up DataSet. BuildWindow then lays out the tool bar, grid and context menu, and
 * both data sets are opened inside Run. The commands act on the current grid row and consult the
 * spec's locked rule before editing or deleting. Printing and closing first post the pending row
 * through the grid and stop when that post fails.
 */
#include "directories/SimpleDirectory.h"
#include "reports/preview/OrganisationReport.h"
#include "session/DMVirmena.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

SimpleDirectory::SimpleDirectory(DMVirmena &dm, SimpleDirectorySpec spec)
    : WindowFrame(dm, spec.objectName, spec.caption), m_spec(std::move(spec))
{
    SetHelp(m_spec.help);
    if (m_spec.minSize.isValid()) setMinimumSize(m_spec.minSize);
    // The window is at least 640 by 420 even when minSize is smaller or unset. For example,
    // BrowseETKS's 300 by 200 opens at 640 by 420, and an unset QSize has width -1, which also
    // gives 640.
    resize(std::max(m_spec.minSize.width(), 640), std::max(m_spec.minSize.height(), 420));

    // Only a spec with lookupSql gets a look-up data set; otherwise the columns lambda is given
    // null.
    if (!m_spec.lookupSql.isEmpty()) {
        m_lookup = std::make_unique<DataSet>(dm.ReadTransVirmena, dm.WriteTransVirmena);
        m_lookup->SetSelectSql(m_spec.lookupSql);
    }
    m_data = std::make_unique<DataSet>(dm.ReadTransVirmena, dm.WriteTransVirmena);
    DataSet &d = *m_data;
    d.SetSelectSql(m_spec.selectSql);
    d.SetInsertSql(m_spec.insertSql);
    d.SetUpdateSql(m_spec.updateSql);
    d.SetDeleteSql(m_spec.deleteSql);
    d.SetRefreshSql(m_spec.refreshSql);
    // Keys come from the spec's generator before each post and advance by keyStep.
    d.SetKey(m_spec.keyColumn, m_spec.generator, DataSet::KeyTiming::BeforePost, m_spec.keyStep);
    if (m_spec.partitioned) {
        d.SetParam("DEP_ID_INTERNAL", dm.OrganisationKey);
        // New rows start with the organisation taken from the parameter bound just above.
        d.SetOnNewRow([](DataSet &ds) { ds.SetField("DEP_ID_INTERNAL", ds.Param("DEP_ID_INTERNAL")); });
    }
    // fill runs first and the organisation is written afterwards, so a partitioned row is saved
    // under the working organisation whatever fill set.
    d.SetBeforePost([this](DataSet &ds) {
        if (m_spec.fill) m_spec.fill(ds);
        if (m_spec.partitioned) ds.SetField("DEP_ID_INTERNAL", ds.Param("DEP_ID_INTERNAL"));
    });
    if (m_spec.check) d.AddCheck([this](const DataSet &ds) { return m_spec.check(FieldsOf(ds)); });

    BuildWindow();
    // The look-up list is opened before the rows.
    Run([this] {
        if (m_lookup) m_lookup->Open();
        m_data->Open();
    });
}

SimpleDirectory::~SimpleDirectory()
{
    ReleaseWidgets();
}

void SimpleDirectory::BuildWindow()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    QAction *insert = AddCommand("NInsert", QStringLiteral("Добавить"), CommandIcon::Add, [this] { NInsertClick(); },
                                 {}, QStringLiteral("Добавить запись"));
    QAction *modifi = AddCommand("NModifi", QStringLiteral("Редактировать"), CommandIcon::Edit, [this] { NModifiClick(); },
                                 {}, QStringLiteral("Редактировать запись"));
    QAction *del = AddCommand("NDelete", QStringLiteral("Удалить"), CommandIcon::Delete, [this] { NDeleteClick(); }, {},
                              QStringLiteral("Удалить запись"));
    QAction *select = nullptr;
    if (m_spec.hasChoose) {
        select = AddCommand("NSelect", QStringLiteral("Выбрать"), CommandIcon::Choose, [] {}, {},
                            QStringLiteral("Выбрать запись"));
        select->setEnabled(false);  // these directories are never opened to choose
    }
    // F5 prints the directory where it has a print; elsewhere the item is there and does nothing
    QAction *print = AddCommand("NPrint", QStringLiteral("Печать"), CommandIcon::Print, [this] { NPrintClick(); },
                                QKeySequence(Qt::Key_F5), QStringLiteral("Печать справочника"));
    QAction *printEmp = nullptr;
    if (!m_spec.employeePrint.isEmpty())
        printEmp = AddCommand("NPrintEmp", m_spec.employeePrintCaption, CommandIcon::List, [this] { NPrintEmpClick(); }, {},
                              m_spec.employeePrintTip);
    QAction *exit = AddCommand("NExit", QStringLiteral("Выход"), CommandIcon::Exit, [this] { close(); }, {},
                               QStringLiteral("Закрыть"));

    QToolBar *bar = NewToolBar();
    bar->addAction(insert);
    bar->addAction(modifi);
    bar->addAction(del);
    if (select) bar->addAction(select);
    // The print command always exists, for F5 and the context menu, but it gets a tool button only
    // when the spec asks for one.
    if (m_spec.directoryPrintButton) bar->addAction(print);
    if (printEmp) bar->addAction(printEmp);
    bar->addSeparator();
    bar->addAction(exit);
    lay->addWidget(bar);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBG") + objectName().mid(6));  // BrowsePKG -> DBGPKG
    // The columns are built before the look-up data set is opened, so they get a reference to its
    // table rather than rows already read.
    std::vector<GridColumn> cols = m_spec.columns(m_lookup ? &m_lookup->Table() : nullptr);
    m_grid->SetDataSet(*m_data, std::move(cols));
    m_grid->SetTitleSort(m_spec.titleSort);
    if (m_spec.locked) {
        // locked rows are not edited in place either
        m_grid->Model()->SetRowLocked([this](const RowView &r) {
            return m_spec.locked([&r](const QString &c) { return r.Get(c); });
        });
    }
    m_grid->KeepColumnWidths(Placement());
    lay->addWidget(m_grid, 1);

    connect(m_grid, &DataGrid::insertPressed, this, [this] { Run([this] { NInsertClick(); }); });
    connect(m_grid, &DataGrid::deletePressed, this, [this] { Run([this] { NDeleteClick(); }); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] {
        // Where rows can be locked, activation goes through NModifiClick, so a locked row shows
        // the refusal message.
        if (m_spec.doubleClickEdits || m_spec.locked) Run([this] { NModifiClick(); });
    });

    if (m_spec.hasContextMenu) {
        auto *menu = new QMenu(this);
        ShowKey(insert, QKeySequence(Qt::Key_Insert));
        menu->addAction(insert);
        menu->addAction(modifi);
        menu->addAction(del);
        if (select) menu->addAction(select);
        menu->addAction(print);
        menu->addSeparator();
        AddEditCommands(menu, m_grid);
        m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid, &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint &p) { menu->popup(m_grid->viewport()->mapToGlobal(p)); });
    }
}

void SimpleDirectory::OnFirstShow()
{
    // Sorting by column 0 happens once, on the first show.
    if (m_spec.initialSort) SortGridByColumn(*m_grid, 0);
    m_grid->setFocus();
}

void SimpleDirectory::NInsertClick()
{
    m_grid->InsertRow();
}

void SimpleDirectory::NModifiClick()
{
    if (m_data->IsEmpty()) return;
    // A row in Insert state is never treated as locked, so a new row can always be edited before
    // it is saved.
    if (m_spec.locked && m_data->GetState() != DataSet::State::Insert && m_spec.locked(FieldsOf(*m_data))) {
        ShowMessage(this, m_spec.editRefused);
        return;
    }
    m_data->Edit();
    m_grid->setFocus();
    // With no current column, the editor goes to column 0.
    const int c = m_grid->CurrentColumn() >= 0 ? m_grid->CurrentColumn() : 0;
    // Read-only and check-box columns put the row into edit state without opening a cell editor.
    if (m_grid->Model()->IsEditable(c) && m_grid->Model()->KindOf(c) != GridColumnKind::Check)
        m_grid->edit(m_grid->Model()->index(m_grid->CurrentRow(), c));
}

void SimpleDirectory::NDeleteClick()
{
    if (m_data->IsEmpty()) return;
    if (m_spec.locked && m_data->GetState() != DataSet::State::Insert && m_spec.locked(FieldsOf(*m_data))) {
        ShowMessage(this, m_spec.deleteRefused);
        return;
    }
    QString question = m_spec.deleteBeginning;
    // For example, BrowsePKG asks its beginning followed by the text in column 1, the full name,
    // of the current row.
    if (m_spec.deleteColumn >= 0) question = DeleteQuestion(m_spec.deleteBeginning, m_grid->Model()->TextAt(m_grid->CurrentRow(), m_spec.deleteColumn));
    if (!ConfirmBox(this, question)) return;
    m_grid->CommitEditor();
    m_data->Delete();  // committed at once
    m_grid->setFocus();
}

void SimpleDirectory::NPrintClick()
{
    if (m_spec.directoryPrint.isEmpty()) return;
    // Posts the pending row first; if the post fails, nothing is printed.
    if (!m_grid->PostRow()) return;
    PrintOrganisationReport(this, Dm(), m_spec.directoryPrint);
}

void SimpleDirectory::NPrintEmpClick()
{
    if (!m_grid->PostRow()) return;
    PrintOrganisationReport(this, Dm(), m_spec.employeePrint);
}

bool SimpleDirectory::CanClose()
{
    // The window stays open while the current row cannot be posted.
    return m_grid->PostRow();
}

void SimpleDirectory::OnClosing()
{
    // The rows are closed before the look-up list they display through.
    m_data->Close();
    if (m_lookup) m_lookup->Close();
}
