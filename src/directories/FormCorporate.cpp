/*
 * Edits the organisation's CORPORATE settings row through a CorporateSettings record loaded in the
 * constructor. Each field is handed to the record when it is left or Enter is pressed in it, and a
 * refusal keeps the focus there. Save hands over all three fields again, posts, reloads the tariff
 * settings and closes. Cancel, Alt+F4 and the close box all cancel the record, and m_closing stops
 * the leave checks once the window is on its way out. When the row is not there, the fields are
 * disabled and every take succeeds without touching the record.
 */
#include "directories/FormCorporate.h"
#include "ui/InterfaceFonts.h"
#include "ui/CommandTable.h"
#include "ui/DisplayRules.h"
#include "session/DMVirmena.h"
#include "db/Database.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The values as the window shows them ("" for NULL).
QString PercentText(const CorporateSettings &r)
{
    // NULL shows as an empty box rather than 0, so an unset value stays visibly unset.
    return r.Percent().isNull() ? QString() : PercentDisplay(r.Percent().toDouble());
}

QString MinimumWageText(const CorporateSettings &r)
{
    return r.MinimumWage().isNull() ? QString() : MoneyDisplay(r.MinimumWage().toMoney());
}
}

FormCorporate::FormCorporate(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("FormCorporate"), QStringLiteral("Справочник общего назначения"), parent), m_dm(dm)
{
    SetHelpContext(this, 1011);
    setMinimumSize(500, 270);

    E_ShapkaStaff = new QPlainTextEdit(this);
    E_ShapkaStaff->setObjectName(QStringLiteral("E_ShapkaStaff"));
    E_ShapkaStaff->setTabChangesFocus(true);
    E_PercentCountry = new QLineEdit(this);
    E_PercentCountry->setObjectName(QStringLiteral("E_PercentCountry"));
    E_Mrot = new QLineEdit(this);
    E_Mrot->setObjectName(QStringLiteral("E_Mrot"));
    L_NoRow = new QLabel(QStringLiteral("Для предприятия в базе нет строки общих настроек: изменить их нельзя."), this);
    L_NoRow->setObjectName(QStringLiteral("L_NoRow"));
    L_NoRow->setWordWrap(true);
    NSave = new QPushButton(QStringLiteral("Сохранить"), this);
    NSave->setObjectName(QStringLiteral("NSave"));
    NSave->setToolTip(QStringLiteral("(Ctrl+Enter) Выйти с сохранением данных"));
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setToolTip(QStringLiteral("(Alt_F4) Выйти без сохранения записи"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Процент повышения на селе :"), this), 0, 0);
    fields->addWidget(E_PercentCountry, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("МРОТ :"), this), 0, 2);
    fields->addWidget(E_Mrot, 0, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(L_NoRow, 1);
    buttons->addStretch();
    buttons->addWidget(NSave);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("Шапка штатного расписания :"), this));
    main->addWidget(E_ShapkaStaff, 1);
    main->addLayout(fields);
    main->addLayout(buttons);
    resize(560, 320);

    connect(NSave, &QPushButton::clicked, this, [this] { NSaveClick(); });
    connect(NCancel, &QPushButton::clicked, this, [this] { NCancelClick(); });
    // Both Return and keypad Enter with Ctrl save; the event filter lets these through because it
    // only takes Enter without Ctrl.
    for (auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this] { NSaveClick(); });
    }
    for (QLineEdit *e : {E_PercentCountry, E_Mrot}) {
        e->installEventFilter(this);
        // a field is checked when it is left, except for the way out without saving
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // No check while closing, while the focus moves to Отменить, or when the window is no
            // longer active, so leaving without saving or switching windows shows no refusal.
            if (m_closing || QApplication::focusWidget() == NCancel || QApplication::activeWindow() != this) return;
            TakeField(e);
        });
    }

    Placement()->RestoreGeometry();  // over the designed size set just now
    // The fields count as editable only when the load action succeeds and the record then reports
    // an existing row.
    const bool exists = RunAction(this, [&] { m_record.Load(dm.ReadTransVirmena, dm.OrganisationKey); }) && m_record.Exists();
    E_ShapkaStaff->setPlainText(m_record.HeaderText());
    E_PercentCountry->setText(PercentText(m_record));
    E_Mrot->setText(MinimumWageText(m_record));
    for (QWidget *w : std::initializer_list<QWidget *>{E_ShapkaStaff, E_PercentCountry, E_Mrot}) w->setEnabled(exists);
    L_NoRow->setVisible(!exists);
}

FormCorporate::~FormCorporate() = default;

bool FormCorporate::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a one-line box moves on to the next field.
    if ((watched == E_PercentCountry || watched == E_Mrot) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
            // The key is consumed even when refused, so Enter never reaches the box or a default
            // button; the focus stays in the field TakeField refocused.
            if (TakeField(static_cast<QWidget *>(watched))) focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FormCorporate::TakeField(QWidget *field)
{
    // Without a row the fields are disabled, so there is nothing to take and saving is not
    // blocked.
    if (!m_record.Exists()) return true;
    std::optional<CorporateSettings::FieldError> error;
    if (field == E_PercentCountry) {
        error = m_record.SetPercentText(E_PercentCountry->text());
    } else if (field == E_Mrot) {
        error = m_record.SetMinimumWageText(E_Mrot->text());
        if (!error) E_Mrot->setText(MinimumWageText(m_record));  // the amount as it is kept
    } else if (field == E_ShapkaStaff) {
        error = m_record.SetHeaderText(E_ShapkaStaff->toPlainText());
    }
    if (!error) return true;
    ShowErrorMessage(this, error->message);
    field->setFocus();
    return false;
}

bool FormCorporate::TakeAllFields()
{
    // Stops at the first refused field in screen order, header first, leaving the focus on it.
    for (QWidget *w : std::initializer_list<QWidget *>{E_ShapkaStaff, E_PercentCountry, E_Mrot})
        if (!TakeField(w)) return false;
    return true;
}

bool FormCorporate::NSaveClick()
{
    if (!TakeAllFields()) return false;
    // A failed post keeps the window open with the edits kept; a failed reload of the tariff
    // settings after a successful post does not.
    if (!RunAction(this, [&] { m_record.Post(m_dm.WriteTransVirmena); })) return false;
    RunAction(this, [&] { m_dm.LoadTariffSettings(); });
    // Set before close() so an editingFinished fired by the focus leaving a box during closing
    // does not check it again.
    m_closing = true;
    close();
    return true;
}

void FormCorporate::NCancelClick()
{
    m_record.Cancel();
    m_closing = true;
    close();
}

void FormCorporate::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the close box drop what was not posted, as "Отменить" does.
    m_closing = true;
    m_record.Cancel();
    QWidget::closeEvent(event);
}

void RegisterFormCorporate()
{
    CommandTable::Instance().RegisterWindow(QStringLiteral("NCorporate"),
                                            [](QWidget *) { return new FormCorporate(DMVirmena::Instance()); });
}
