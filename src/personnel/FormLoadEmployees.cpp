/*
 * A window that checks a spreadsheet of employees against the organisation's data, shows what a
 * load would do and then writes it. Choosing a file or toggling either option calls Recheck, which
 * builds m_plan from the file at m_path in a read transaction. ShowPlan then fills the summary,
 * the missing departments and professions, and the problem table, where each row points to its
 * problem by index. The filter, row view, saving, printing and LoadChecked all read m_plan, and a
 * load is allowed only for a plan without errors. The window also saves an empty template and
 * exports current employees in the same layout.
 */
#include "personnel/FormLoadEmployees.h"
#include "personnel/core/EmployeeFile.h"
#include "reports/xlsx/SheetWriter.h"
#include "session/DMVirmena.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextDocument>

namespace {
constexpr int kHelpTopic = 1040;

QString KindText(ImportProblem::Severity s)
{
    switch (s) {
    case ImportProblem::Severity::Error: return QStringLiteral("Ошибка");
    case ImportProblem::Severity::Warning: return QStringLiteral("Предупреждение");
    // Any severity other than error or warning, Note included, is shown as information.
    default: return QStringLiteral("Сведения");
    }
}

// A file of people's data: readable by its owner only.
void KeepPrivate(const QString &path)
{
    // Owner read and write only; this is applied to every file this window writes: the problem
    // list, the template and the export.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
}

FormLoadEmployees::FormLoadEmployees(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("FormLoadEmployees"), QStringLiteral("Загрузка сотрудников из файла"), parent)
{
    SetHelpContext(this, kHelpTopic);
    setMinimumSize(760, 520);
    resize(1000, 640);

    // --- the file and what to do with it
    E_File = new QLineEdit(this);
    E_File->setObjectName(QStringLiteral("E_File"));
    E_File->setReadOnly(true);
    E_File->setPlaceholderText(QStringLiteral("Файл .xlsx или .csv в форме шаблона"));
    auto *choose = new QPushButton(QStringLiteral("Выбрать файл..."), this);
    choose->setObjectName(QStringLiteral("B_Choose"));
    auto *templ = new QPushButton(QStringLiteral("Сохранить шаблон"), this);
    templ->setObjectName(QStringLiteral("B_Template"));
    templ->setToolTip(QStringLiteral("Пустая форма с заголовками столбцов, их объяснением и справочниками организации"));
    auto *fileLine = new QHBoxLayout;
    fileLine->addWidget(new QLabel(QStringLiteral("Файл :"), this));
    fileLine->addWidget(E_File, 1);
    fileLine->addWidget(choose);
    fileLine->addWidget(templ);

    CB_CreateMissing = new QCheckBox(QStringLiteral("Добавить в справочники недостающие подразделения и должности"), this);
    CB_CreateMissing->setObjectName(QStringLiteral("CB_CreateMissing"));
    CB_UpdateExisting = new QCheckBox(QStringLiteral("Изменять работников, табельные номера которых уже есть (только заполненные столбцы)"), this);
    CB_UpdateExisting->setObjectName(QStringLiteral("CB_UpdateExisting"));

    L_Summary = new QLabel(QStringLiteral("Выберите файл: он будет проверен, ничего не записывая."), this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);
    QFont bold = L_Summary->font();
    bold.setBold(true);
    L_Summary->setFont(bold);
    L_Missing = new QLabel(this);
    L_Missing->setObjectName(QStringLiteral("L_Missing"));
    L_Missing->setWordWrap(true);
    L_Missing->setVisible(false);

    // --- the problems
    CB_Kind = new QComboBox(this);
    CB_Kind->setObjectName(QStringLiteral("CB_Kind"));
    // The item order matters: ApplyFilter reads index 1, 2 and 3 as error, warning and note.
    CB_Kind->addItems({QStringLiteral("Все сообщения"), QStringLiteral("Ошибки"), QStringLiteral("Предупреждения"), QStringLiteral("Сведения")});
    E_Filter = new QLineEdit(this);
    E_Filter->setObjectName(QStringLiteral("E_Filter"));
    E_Filter->setPlaceholderText(QStringLiteral("Отбор: часть текста, номер строки или столбец"));
    E_Filter->setClearButtonEnabled(true);
    auto *print = new QPushButton(QStringLiteral("Печать"), this);
    print->setObjectName(QStringLiteral("B_Print"));
    auto *save = new QPushButton(QStringLiteral("Сохранить список..."), this);
    save->setObjectName(QStringLiteral("B_SaveProblems"));
    auto *filterLine = new QHBoxLayout;
    filterLine->addWidget(CB_Kind);
    filterLine->addWidget(E_Filter, 1);
    filterLine->addWidget(print);
    filterLine->addWidget(save);

    // The four columns are file row, file column, kind and the first line of the message.
    G_Problems = new QTableWidget(0, 4, this);
    G_Problems->setObjectName(QStringLiteral("G_Problems"));
    G_Problems->setHorizontalHeaderLabels({QStringLiteral("Строка"), QStringLiteral("Столбец"), QStringLiteral("Вид"), QStringLiteral("Сообщение")});
    G_Problems->horizontalHeader()->setStretchLastSection(true);
    G_Problems->verticalHeader()->setVisible(false);
    G_Problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    G_Problems->setSelectionMode(QAbstractItemView::SingleSelection);
    G_Problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    G_Problems->setWordWrap(false);
    G_Problems->setColumnWidth(0, 60);
    G_Problems->setColumnWidth(1, 180);
    G_Problems->setColumnWidth(2, 120);

    // A single row whose columns ShowPlan sets to the file's titles and ShowRowOf fills.
    G_Row = new QTableWidget(1, 0, this);
    G_Row->setObjectName(QStringLiteral("G_Row"));
    G_Row->setEditTriggers(QAbstractItemView::NoEditTriggers);
    G_Row->setMaximumHeight(80);
    G_Row->setToolTip(QStringLiteral("Строка файла, к которой относится выбранное сообщение"));

    auto *problems = new QGroupBox(QStringLiteral("Проверка файла"), this);
    auto *pl = new QVBoxLayout(problems);
    pl->addLayout(filterLine);
    pl->addWidget(G_Problems, 1);
    pl->addWidget(new QLabel(QStringLiteral("Строка файла:"), problems));
    pl->addWidget(G_Row);

    // --- export and the load
    D_ExportDate = new QDateEdit(QDate::currentDate(), this);
    D_ExportDate->setObjectName(QStringLiteral("D_ExportDate"));
    D_ExportDate->setCalendarPopup(true);
    D_ExportDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    auto *exportButton = new QPushButton(QStringLiteral("Выгрузить сотрудников в файл..."), this);
    exportButton->setObjectName(QStringLiteral("B_Export"));
    exportButton->setToolTip(QStringLiteral("Работники с должностями, действующими на дату, в форме загрузки: "
                                            "исправьте в таблице и загрузите с изменением существующих"));
    auto *recheck = new QPushButton(QStringLiteral("Проверить снова"), this);
    recheck->setObjectName(QStringLiteral("B_Recheck"));
    B_Load = new QPushButton(QStringLiteral("Загрузить"), this);
    B_Load->setObjectName(QStringLiteral("B_Load"));
    // Stays disabled until ShowPlan finds a plan that can be loaded.
    B_Load->setEnabled(false);
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("B_Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("на дату :"), this));
    buttons->addWidget(D_ExportDate);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(recheck);
    buttons->addWidget(B_Load);
    buttons->addWidget(closeButton);

    auto *main = new QVBoxLayout(this);
    main->addLayout(fileLine);
    main->addWidget(CB_CreateMissing);
    main->addWidget(CB_UpdateExisting);
    main->addWidget(L_Summary);
    main->addWidget(L_Missing);
    main->addWidget(problems, 1);
    main->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(templ, &QPushButton::clicked, this, [this] { ChooseTemplatePath(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { ChooseExportPath(); });
    connect(save, &QPushButton::clicked, this, [this] { ChooseProblemsPath(); });
    connect(print, &QPushButton::clicked, this, [this] { Print(); });
    connect(recheck, &QPushButton::clicked, this, [this] { Recheck(); });
    connect(B_Load, &QPushButton::clicked, this, [this] { Run([this] { LoadChecked(); }); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    // a changed option changes what is an error: the file is checked again
    connect(CB_CreateMissing, &QCheckBox::toggled, this, [this] { Recheck(); });
    connect(CB_UpdateExisting, &QCheckBox::toggled, this, [this] { Recheck(); });
    connect(CB_Kind, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(E_Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // Only the new current row is used; the column arguments are dropped by the lambda.
    connect(G_Problems, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRowOf(row); });
}

ImportOptions FormLoadEmployees::Options() const
{
    ImportOptions o;
    o.createMissing = CB_CreateMissing->isChecked();
    o.updateExisting = CB_UpdateExisting->isChecked();
    // The options carry today's date, not the date chosen in D_ExportDate.
    o.date = QDate::currentDate();
    return o;
}

void FormLoadEmployees::ChooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Файл с сотрудниками"), QString(),
                                                      QStringLiteral("Таблицы (*.xlsx *.csv);;Все файлы (*)"));
    // A cancelled dialog returns an empty path and leaves the current file and plan as they are.
    if (!path.isEmpty()) CheckFile(path);
}

void FormLoadEmployees::CheckFile(const QString &path)
{
    m_path = path;
    E_File->setText(QDir::toNativeSeparators(path));
    Recheck();
}

void FormLoadEmployees::Recheck()
{
    // Until a file is chosen, toggling an option has nothing to check.
    if (m_path.isEmpty()) return;
    WaitCursor wait;
    Run([this] {
        Transaction read(Dm().DBVirmena, Transaction::Kind::Read);
        // The new plan replaces the previous one entirely; this transaction only reads.
        m_plan = PrepareEmployeeImportFile(read, Dm().OrganisationKey, m_path, Options());
        read.Commit();
    });
    ShowPlan();
}

void FormLoadEmployees::ShowPlan()
{
    const int errors = m_plan.ErrorCount(), warnings = m_plan.WarningCount();
    QString summary = m_plan.Summary() + QStringLiteral(".\n");
    // Errors block the load, warnings only ask for confirmation in LoadChecked, and a plan with
    // neither can be loaded at once.
    if (errors) summary += QStringLiteral("Ошибок: %1 - загрузка невозможна, пока они не исправлены в файле.").arg(errors);
    else if (warnings) summary += QStringLiteral("Ошибок нет; предупреждений: %1 (загрузка - после подтверждения).").arg(warnings);
    else summary += QStringLiteral("Ошибок нет: файл можно загрузить.");
    L_Summary->setText(summary);
    L_Summary->setStyleSheet(errors ? QStringLiteral("color: #b00000;") : QString());
    QStringList missing;
    if (!m_plan.missingDepartments.isEmpty())
        missing << QStringLiteral("Нет в справочнике подразделений: ") + m_plan.missingDepartments.join(QStringLiteral(", "));
    if (!m_plan.missingProfessions.isEmpty())
        missing << QStringLiteral("Нет в справочнике профессий: ") + m_plan.missingProfessions.join(QStringLiteral(", "));
    // The closing sentence depends on CB_CreateMissing, which is read each time, since toggling it
    // rechecks the file.
    if (!missing.isEmpty())
        missing << (CB_CreateMissing->isChecked() ? QStringLiteral("Они будут добавлены при загрузке.")
                                                  : QStringLiteral("Отметьте «Добавить в справочники...», чтобы они были добавлены при загрузке."));
    L_Missing->setText(missing.join('\n'));
    L_Missing->setVisible(!missing.isEmpty());

    G_Problems->setRowCount(int(m_plan.problems.size()));
    for (int i = 0; i < int(m_plan.problems.size()); ++i) {
        const ImportProblem &p = m_plan.problems[size_t(i)];
        // A problem with row 0 belongs to no line of the file and shows a blank row number. The
        // item in column 0 also stores the problem's index, which ApplyFilter, ShowRowOf and
        // ShownLines use to get from a table row to its problem.
        auto *row = new QTableWidgetItem(p.row ? QString::number(p.row) : QString());
        row->setData(Qt::UserRole, i);
        G_Problems->setItem(i, 0, row);
        G_Problems->setItem(i, 1, new QTableWidgetItem(p.column));
        auto *kind = new QTableWidgetItem(KindText(p.severity));
        if (p.severity == ImportProblem::Severity::Error) kind->setForeground(QColor(0xB0, 0, 0));
        else if (p.severity == ImportProblem::Severity::Warning) kind->setForeground(QColor(0x90, 0x60, 0));
        G_Problems->setItem(i, 2, kind);
        // Only the message's first line is shown; the tooltip gives the problem's whole line.
        auto *message = new QTableWidgetItem(p.message.section(QLatin1Char('\n'), 0, 0));
        message->setToolTip(p.Line());
        G_Problems->setItem(i, 3, message);
    }
    G_Row->setColumnCount(int(m_plan.titles.size()));
    G_Row->setHorizontalHeaderLabels(m_plan.titles);
    // The previous file row's cells are cleared; ApplyFilter then selects the first visible
    // problem, which fills them again.
    G_Row->clearContents();
    ApplyFilter();
    // Loading needs a file, no errors and at least one employee to add or update, so a file that
    // changes nothing leaves the button off.
    B_Load->setEnabled(!m_path.isEmpty() && !m_plan.HasErrors() && (m_plan.newEmployees + m_plan.updatedEmployees) > 0);
}

void FormLoadEmployees::ApplyFilter()
{
    const int kind = CB_Kind->currentIndex();
    const QString text = E_Filter->text().trimmed();
    int first = -1;
    for (int i = 0; i < G_Problems->rowCount(); ++i) {
        const ImportProblem &p = m_plan.problems[size_t(G_Problems->item(i, 0)->data(Qt::UserRole).toInt())];
        bool shown = kind == 0 || (kind == 1 && p.severity == ImportProblem::Severity::Error)
                     || (kind == 2 && p.severity == ImportProblem::Severity::Warning)
                     || (kind == 3 && p.severity == ImportProblem::Severity::Note);
        // The text is matched anywhere in the problem's whole line, ignoring case, so "12" also
        // finds row 112 or a message containing 12.
        if (shown && !text.isEmpty()) shown = p.Line().contains(text, Qt::CaseInsensitive);
        G_Problems->setRowHidden(i, !shown);
        if (shown && first < 0) first = i;
    }
    // When nothing is shown the current cell stays as it was; otherwise selecting the first shown
    // row makes ShowRowOf display its file row.
    if (first >= 0) G_Problems->setCurrentCell(first, 0);
}

void FormLoadEmployees::ShowRowOf(int tableRow)
{
    G_Row->clearContents();
    // A negative row, as sent when the table has no current cell, leaves the row view empty.
    if (tableRow < 0 || tableRow >= G_Problems->rowCount()) return;
    const ImportProblem &p = m_plan.problems[size_t(G_Problems->item(tableRow, 0)->data(Qt::UserRole).toInt())];
    // rowTexts holds the cell texts of file rows by row number; a problem whose row has no texts
    // shows only the row label.
    auto it = m_plan.rowTexts.find(p.row);
    G_Row->setVerticalHeaderLabels({p.row ? QString::number(p.row) : QString()});
    if (it == m_plan.rowTexts.end()) return;
    for (int c = 0; c < int(it->second.size()) && c < G_Row->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(it->second[c]);
        // The cell under the title the problem names is tinted and scrolled into view; cells
        // beyond the title count are shown untinted.
        if (!p.column.isEmpty() && c < int(m_plan.titles.size()) && m_plan.titles[c] == p.column) {
            item->setBackground(QColor(0xFF, 0xE0, 0xE0));
            G_Row->scrollToItem(item);
        }
        G_Row->setItem(0, c, item);
    }
    // Scrolls to the problem's column again, this time matched by header text rather than by the
    // titles list.
    for (int c = 0; c < G_Row->columnCount(); ++c)
        if (G_Row->horizontalHeaderItem(c) && G_Row->horizontalHeaderItem(c)->text() == p.column) G_Row->scrollTo(G_Row->model()->index(0, c));
}

QStringList FormLoadEmployees::ShownLines() const
{
    // Only rows the filter leaves visible are taken, in table order, so the saved and printed
    // lists match what is on screen.
    QStringList lines;
    for (int i = 0; i < G_Problems->rowCount(); ++i)
        if (!G_Problems->isRowHidden(i)) lines << m_plan.problems[size_t(G_Problems->item(i, 0)->data(Qt::UserRole).toInt())].Line();
    return lines;
}

bool FormLoadEmployees::SaveProblems(const QString &path)
{
    QFile f(path);
    // Truncate makes an existing file start empty, and permissions are narrowed right after
    // opening, before any data is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ShowErrorMessage(this, QStringLiteral("Не удалось записать файл %1: %2").arg(path, f.errorString()));
        return false;
    }
    KeepPrivate(path);
    QByteArray text = "\xEF\xBB\xBF";
    text += (QStringLiteral("Проверка файла %1\n%2\n\n").arg(m_plan.fileName, m_plan.Summary()) + ShownLines().join('\n') + '\n').toUtf8();
    // A short write or a failed flush is reported as lack of disk space.
    if (f.write(text) != text.size() || !f.flush()) {
        ShowErrorMessage(this, QStringLiteral("Не удалось записать файл %1: нет места на диске").arg(path));
        return false;
    }
    return true;
}

void FormLoadEmployees::ChooseProblemsPath()
{
    // The suggested name is built from the base name of the checked file.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить список сообщений"),
                                                      QStringLiteral("Проверка %1.txt").arg(QFileInfo(m_plan.fileName).completeBaseName()),
                                                      QStringLiteral("Текст (*.txt)"));
    if (!path.isEmpty()) SaveProblems(path);
}

void FormLoadEmployees::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The file name, the summary and each line are HTML-escaped, so a character such as < in a
    // message prints as written.
    QString html = QStringLiteral("<h3>Проверка файла %1</h3><p>%2</p><table border=1 cellspacing=0 cellpadding=2>")
                       .arg(m_plan.fileName.toHtmlEscaped(), m_plan.Summary().toHtmlEscaped());
    for (const QString &line : ShownLines()) html += QStringLiteral("<tr><td>%1</td></tr>").arg(line.toHtmlEscaped());
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

bool FormLoadEmployees::LoadChecked(const std::function<bool(const QString &)> &confirmWarnings)
{
    // Also guards calls that bypass the button: a plan with errors, or no file, is never written.
    if (m_plan.HasErrors() || m_path.isEmpty()) return false;
    if (m_plan.WarningCount() > 0) {
        const QString question = QStringLiteral("В файле есть предупреждения: %1. Загрузить его?").arg(m_plan.WarningCount());
        // A caller may pass its own confirmation. Without one, the question goes to a message box,
        // and only then is the final message box shown.
        const bool yes = confirmWarnings ? confirmWarnings(question) : ConfirmBox(this, question);
        if (!yes) return false;
    }
    ImportResult r;
    {
        // The wait cursor and the write transaction go out of scope at the end of this block,
        // before any message is shown.
        WaitCursor wait;
        Transaction write(Dm().DBVirmena, Transaction::Kind::Write);
        r = WriteEmployeeImport(write, Dm().OrganisationKey, m_plan, Options());
    }
    // Counts of additions always appear; updates and new directory entries are added only when
    // they are nonzero.
    QString done = QStringLiteral("Загружено: работников %1, должностей %2, надбавок %3.").arg(r.employeesAdded).arg(r.postsAdded).arg(r.allowancesAdded);
    if (r.employeesUpdated) done += QStringLiteral("\nИзменено: работников %1, должностей %2.").arg(r.employeesUpdated).arg(r.postsUpdated);
    if (r.departmentsCreated || r.professionsCreated)
        done += QStringLiteral("\nДобавлено в справочники: подразделений %1, должностей %2.").arg(r.departmentsCreated).arg(r.professionsCreated);
    B_Load->setEnabled(false);  // loaded once: a second press would find every number taken
    if (!confirmWarnings) ShowMessage(this, done);
    // The summary line keeps the result after the message box is closed.
    L_Summary->setText(done);
    return true;
}

bool FormLoadEmployees::SaveTemplate(const QString &path)
{
    SheetWriter sheet, help;
    // The workbook gets two sheets: the empty form, and a help sheet filled from the
    // organisation's data in a read transaction.
    WriteEmployeeTemplateSheet(sheet);
    {
        Transaction read(Dm().DBVirmena, Transaction::Kind::Read);
        WriteEmployeeTemplateHelpSheet(read, Dm().OrganisationKey, help);
        read.Commit();
    }
    QString error;
    // On failure the error text from SaveWorkbook is shown and the permissions are left untouched.
    if (!SaveWorkbook(path, {{QStringLiteral("Сотрудники"), &sheet}, {QStringLiteral("Пояснения"), &help}}, &error)) {
        ShowErrorMessage(this, error);
        return false;
    }
    KeepPrivate(path);
    return true;
}

void FormLoadEmployees::ChooseTemplatePath()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить шаблон"), EmployeeTemplateFileName(),
                                                      QStringLiteral("Книга Excel (*.xlsx)"));
    if (!path.isEmpty()) Run([&] { SaveTemplate(path); });
}

bool FormLoadEmployees::ExportEmployees(const QString &path, const QDate &date)
{
    SheetWriter sheet;
    EmployeeExportCounts counts;
    {
        WaitCursor wait;
        Transaction read(Dm().DBVirmena, Transaction::Kind::Read);
        // Employees are taken with the posts in force on the given date; the returned counts feed
        // the summary line.
        counts = WriteEmployeesSheet(read, Dm().OrganisationKey, date, sheet);
        read.Commit();
    }
    QString error;
    if (!sheet.Save(path, &error)) {
        ShowErrorMessage(this, error);
        return false;
    }
    KeepPrivate(path);
    L_Summary->setText(QStringLiteral("Выгружено в %1: работников %2, должностей %3, надбавок %4.")
                           .arg(QDir::toNativeSeparators(path)).arg(counts.employees).arg(counts.posts).arg(counts.allowances));
    return true;
}

void FormLoadEmployees::ChooseExportPath()
{
    // The date is read before the save dialog opens, so the suggested file name and the export use
    // the same date.
    const QDate date = D_ExportDate->date();
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Выгрузить сотрудников в файл"), EmployeeExportFileName(date),
                                                      QStringLiteral("Книга Excel (*.xlsx)"));
    if (!path.isEmpty()) Run([&] { ExportEmployees(path, date); });
}
