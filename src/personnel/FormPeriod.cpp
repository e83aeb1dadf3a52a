/*
 * Builds and runs the modal dialog that asks for a period as two dates. Both date fields share a
 * range whose lowest value is one day before the first accepted date; that value stands for
 * "empty" and shows as a blank. NExecuteClick reads the fields through FieldDate and refuses an
 * empty one. Otherwise it writes both dates into the session's PeriodBegin and PeriodEnd and
 * accepts, and Ask then reads the pair back from the session. Enter in a date field moves to the
 * next field through the event filter, while Ctrl+Enter runs NExecuteClick through shortcuts.
 */
#include "personnel/FormPeriod.h"
#include "session/DMVirmena.h"
#include "ui/InterfaceFonts.h"
#include "reports/seniority/SeniorityBuilders.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// One day before the first date accepted: the field shows nothing then.
QDate EmptyMark() { return PeriodFirstDate().addDays(-1); }

// Every field starts on today's date. Its minimum is EmptyMark, which QDateEdit shows as the
// special value text, a single space.
QDateEdit *DateField(QWidget *parent, const char *name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setDateRange(EmptyMark(), PeriodLastDate());
    e->setSpecialValueText(QStringLiteral(" "));
    e->setCalendarPopup(true);
    e->calendarWidget()->setWindowTitle(QStringLiteral("Выбор даты"));
    // The popup calendar starts at the first real date, so the blank mark can be reached only by
    // setting it in code (ClearField), never by clicking a day.
    e->calendarWidget()->setMinimumDate(PeriodFirstDate());
    e->setDate(QDate::currentDate());
    return e;
}
}

FormPeriod::FormPeriod(DMVirmena &dm, QWidget *parent) : DialogFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FormPeriod"));
    setWindowTitle(QStringLiteral("За период"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    E_DateBegin = DateField(this, "E_DateBegin");
    E_DateEnd = DateField(this, "E_DateEnd");
    // The filter lets Enter move between the two fields instead of reaching the buttons.
    for (QDateEdit *e : {E_DateBegin, E_DateEnd}) e->installEventFilter(this);
    NExecute = new QPushButton(QStringLiteral("Выполнить"), this);
    NExecute->setObjectName(QStringLiteral("NExecute"));
    NExecute->setToolTip(QStringLiteral("(Ctrl+Enter)"));
    // With auto-default off on both buttons, a plain Enter triggers neither; Ctrl+Enter is left to
    // the shortcuts below.
    NExecute->setAutoDefault(false);
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setAutoDefault(false);
    connect(NExecute, &QPushButton::clicked, this, [this] { NExecuteClick(); });
    connect(NCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both the main Return key and the keypad Enter, held with Ctrl, run the same check as the
    // button.
    for (auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { NExecuteClick(); });

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("С :"), this), 0, 0);
    fields->addWidget(E_DateBegin, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("По :"), this), 1, 0);
    fields->addWidget(E_DateEnd, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NExecute);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    // The dialog's size follows its layout and the user can't resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position | PlacementStorage::State);
}

QDate FormPeriod::FieldDate(const QDateEdit *field)
{
    // a field whose text was wiped shows the special blank, or no valid date at all
    if (field->date() <= EmptyMark() || field->text().trimmed().isEmpty()) return {};
    return field->date();
}

void FormPeriod::ClearField(QDateEdit *field)
{
    // The minimum shows as the blank text, so FieldDate returns an invalid date for this field
    // afterwards.
    field->setDate(EmptyMark());
}


bool FormPeriod::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next field, as in the rest of the program's small forms.
    if (event->type() == QEvent::KeyPress && (watched == E_DateBegin || watched == E_DateEnd)) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Ctrl is excluded so that Ctrl+Enter still reaches the shortcuts; returning true swallows
        // the plain Enter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FormPeriod::NExecuteClick()
{
    const QDate begin = FieldDate(E_DateBegin), end = FieldDate(E_DateEnd);
    if (!begin.isValid() || !end.isValid()) {
        ShowMessage(this, QStringLiteral("Введите дату"));
        (begin.isValid() ? E_DateEnd : E_DateBegin)->setFocus();
        return;
    }
    m_dm.PeriodBegin = begin;
    m_dm.PeriodEnd = end;
    accept();
}

std::optional<std::pair<QDate, QDate>> FormPeriod::Ask(DMVirmena &dm, QWidget *parent)
{
    FormPeriod form(dm, parent);
    // The pair is read from the session, where NExecuteClick stored it just before accepting.
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(dm.PeriodBegin, dm.PeriodEnd);
}
