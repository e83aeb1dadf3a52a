/*
 * Builds the organisation login dialog, filling its list from the session's DSetDep and keeping
 * the list's index and the dataset's current row in step in both directions. Enter in the password
 * field or a left click on the "Вирмена" label runs LoginClick, which checks the password of the
 * current row through CheckLogin and ends the dialog by clicking one of two hidden buttons. Every
 * ending of the dialog passes through done, which stores the current organisation's id in the
 * settings file before closing.
 */
#include "app/WinSelectDep.h"
#include "ui/InterfaceFonts.h"
#include "app/Emblem.h"
#include "app/BuildInfo.h"
#include "session/DMVirmena.h"
#include "app/OrganisationLogin.h"
#include "platform/DecimalPoint.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The picture at the left: a crystal of quartzite on a dusk-blue ground.
class LoginPicture : public QWidget {
public:
    explicit LoginPicture(QWidget *parent) : QWidget(parent) { setFixedWidth(110); }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, 0, height());
        bg.setColorAt(0, QColor(0x2E, 0x4A, 0x8C));
        bg.setColorAt(1, QColor(0x9C, 0xB8, 0xEC));
        p.fillRect(rect(), bg);
        // The crystal takes 35% of the height, at most 70: a height of 150 gives 52.5, a height of
        // 300 is capped at 70.
        PaintCrystal(p, QPointF(width() / 2.0, height() / 2.0), qMin(height() * 0.35, 70.0));
    }
};
}

WinSelectDep::WinSelectDep(DMVirmena &dm, QWidget *parent) : DialogFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("WinSelectDep"));
    setWindowTitle(QStringLiteral("Кварцит"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *title = new QLabel(QStringLiteral("Предприятие"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    title->setFont(tf);
    DB_Dep = new QComboBox(this);
    DB_Dep->setObjectName(QStringLiteral("DB_Dep"));
    DB_Dep->setMinimumWidth(300);
    DB_Dep->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *passwordLabel = new QLabel(QStringLiteral("Пароль :"), this);
    E_Password = new QLineEdit(this);
    E_Password->setObjectName(QStringLiteral("E_Password"));
    E_Password->setEchoMode(QLineEdit::Password);
    E_Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // typed characters shown as "*"
    L_Virmena = new QLabel(QStringLiteral("Вирмена"), this);
    L_Virmena->setObjectName(QStringLiteral("L_Virmena"));
    QFont vf = L_Virmena->font();
    vf.setBold(true);
    vf.setItalic(true);
    vf.setPointSize(vf.pointSize() + 8);
    L_Virmena->setFont(vf);
    L_Virmena->setStyleSheet(QStringLiteral("color: #1F3F8F;"));
    L_Virmena->setCursor(Qt::PointingHandCursor);
    L_Virmena->setAlignment(Qt::AlignCenter);
    // Makes the label work as the login button; the click is handled in eventFilter.
    L_Virmena->installEventFilter(this);
    LVerPrg = new QLabel(ProgramVersionText(), this);
    LVerPrg->setObjectName(QStringLiteral("LVerPrg"));
    LCopyright = new QLabel(Maker().copyright, this);
    LCopyright->setObjectName(QStringLiteral("LCopyright"));
    LPhone = new QLabel(Maker().phone, this);
    LPhone->setObjectName(QStringLiteral("LPhone"));

    // The results are carried by two buttons the user never sees: Esc still reaches "Отменить".
    BtnOk = new QPushButton(QStringLiteral("Выбрать"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    // Hidden, yet still the target of click() in LoginClick, so acceptance goes through
    // QDialog::accept and then done.
    BtnOk->hide();
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setAutoDefault(false);
    NCancel->hide();
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(NCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 8, 0, 0);
    right->addWidget(title);
    right->addWidget(DB_Dep);
    auto *pw = new QHBoxLayout;
    pw->addWidget(passwordLabel);
    pw->addWidget(E_Password, 1);
    right->addLayout(pw);
    right->addSpacing(6);
    right->addWidget(L_Virmena);
    right->addWidget(LVerPrg, 0, Qt::AlignHCenter);
    right->addStretch();
    right->addWidget(LCopyright, 0, Qt::AlignHCenter);
    right->addWidget(LPhone, 0, Qt::AlignHCenter);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 10, 8);
    main->addWidget(new LoginPicture(this));
    main->addLayout(right, 1);
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The organisation shown last, else the first.
    for (const OrganisationRow &row : dm.DSetDep.Rows()) {
        DB_Dep->addItem(row.depDef, row.depId);
        DB_Dep->setItemData(DB_Dep->count() - 1, row.depDefFull, Qt::ToolTipRole);
    }
    dm.DSetDep.Locate(RememberedOrganisation(dm.Settings()));
    // The list follows the row Locate settled on; its change connection is made only after this,
    // so this assignment does not push the index back to the dataset.
    DB_Dep->setCurrentIndex(dm.DSetDep.CurrentIndex());
    connect(DB_Dep, &QComboBox::currentIndexChanged, this, [this](int i) { m_dm.DSetDep.SetCurrentIndex(i); });
    connect(E_Password, &QLineEdit::returnPressed, this, [this] { LoginClick(); });
    // Only the position is kept; the dialog's size is fixed by its layout.
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position);
    E_Password->setFocus();
}

void WinSelectDep::LoginClick()
{
    const OrganisationRow *row = m_dm.DSetDep.Current();
    // No current row means the dataset has no organisation; the dialog stays open.
    if (!row) {
        ShowMessage(this, QStringLiteral("В базе нет ни одного предприятия."));
        return;
    }
    const LoginOutcome outcome = CheckLogin(E_Password->text(), row->depPassword, IsDecimalPointDot());
    switch (outcome.kind) {
    case LoginOutcome::Accepted:
        BtnOk->click();
        return;
    case LoginOutcome::WrongPassword:
    case LoginOutcome::BadStoredPassword:
        ShowMessage(this, outcome.message);
        // Selecting the text lets the next attempt replace the wrong password at once.
        E_Password->setFocus();
        E_Password->selectAll();
        return;
    case LoginOutcome::DecimalConflict:
        ShowMessage(this, outcome.message);
        // A separator conflict ends the dialog as cancelled, after the message.
        NCancel->click();
        return;
    }
}

void WinSelectDep::done(int result)
{
    // Whatever the result, the organisation shown is remembered for the next login.
    if (const OrganisationRow *row = m_dm.DSetDep.Current()) {
        try {
            SettingsFile ini = m_dm.Settings();
            RememberOrganisation(ini, row->depId);
        } catch (const std::exception &) {
            // an unwritable settings file must not keep the user out
        }
    }
    // The id is written before the base class ends the dialog, so code that reads the settings
    // after exec returns already finds it.
    QDialog::done(result);
}

bool WinSelectDep::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release of the left button on the label starts the login, and the event is consumed;
    // every other event goes on to the base class.
    if (watched == L_Virmena && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        LoginClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WinSelectDep::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A diagonal gradient from the top-left to the bottom-right corner fills the whole background
    // behind the layout.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xDC, 0xE8, 0xFA));
    p.fillRect(rect(), g);
}

void WinSelectDep::showEvent(QShowEvent *event)
{
    DialogFrame::showEvent(event);  // the fonts
}
