/*
 * Collects a new entry password in a fixed-size dialog and stores it through the session's
 * SaveEntryPassword. Enter in the field only moves focus, through the event filter. Ctrl+Enter and
 * the save button both lead to NSaveClick, which checks the length, saves, and accepts the dialog
 * only after a successful save. Cancel rejects the dialog without saving.
 */
#include "app/FormPasswordWage.h"
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include "session/EntryPassword.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

FormPasswordWage::FormPasswordWage(DMVirmena &dm, QWidget *parent) : DialogFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FormPasswordWage"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    SetHelpContext(this, 1031);

    E_Password = new QLineEdit(this);
    E_Password->setObjectName(QStringLiteral("E_Password"));
    E_Password->setEchoMode(QLineEdit::Password);
    E_Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // typed characters shown as "*"
    // eventFilter acts only on events from E_Password, so without this filter a plain Enter would
    // not move focus.
    E_Password->installEventFilter(this);
    NSave = new QPushButton(QStringLiteral("Сохранить"), this);
    NSave->setObjectName(QStringLiteral("NSave"));
    NSave->setToolTip(QStringLiteral("(Ctrl+Enter) Выйти с сохранением данных"));
    // With auto-default off on both buttons, neither becomes the dialog's default button, so a
    // plain Enter neither saves nor cancels; saving needs the button or Ctrl+Enter.
    NSave->setAutoDefault(false);
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setAutoDefault(false);
    connect(NSave, &QPushButton::clicked, this, [this] { NSaveClick(); });
    connect(NCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return and keypad Enter each get a Ctrl shortcut; eventFilter lets these combinations
    // through to the shortcuts.
    for (auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { NSaveClick(); });

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Введите пароль :"), this));
    row->addWidget(E_Password, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NSave);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized, so only position and state are
    // kept by the placement storage below.
    main->setSizeConstraint(QLayout::SetFixedSize);
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position | PlacementStorage::State);
}

bool FormPasswordWage::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control, as in the rest of the program's small forms.
    if (watched == E_Password && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Ctrl is excluded here so that Ctrl+Enter still reaches the save shortcuts.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
            focusNextChild();
            // Consuming the key keeps the line edit from also handling the Enter press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FormPasswordWage::NSaveClick()
{
    const QString password = E_Password->text();
    // An over-long password is refused before anything is saved, and focus goes back to the field
    // for correction; an empty password passes this check and is saved.
    if (password.size() > MaxEntryPasswordLength) {
        ShowMessage(this, QStringLiteral("Длина пароля должна быть не более 10 символов"));
        E_Password->setFocus();
        return;
    }
    try {
        m_dm.SaveEntryPassword(password);
    } catch (const std::exception &e) {
        ShowMessage(this, QStringLiteral("Возникла ошибка при сохранении пароля ") + ErrorText(e));
        return;
    }
    // Accepting only after a successful save means the caller's exec() returns Accepted only when
    // the password was stored.
    accept();
}

void FormPasswordWage::showEvent(QShowEvent *event)
{
    DialogFrame::showEvent(event);  // the fonts
}
