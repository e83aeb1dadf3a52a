/*
 * Builds the connection dialog, fills it from the connection choice stored in the settings file,
 * and turns a confirmed choice into a database switch. Choosing the remote server shows the server
 * name and protocol rows; the local choice hides them. "Подключить" and its Ctrl shortcuts run one
 * sequence: check the path, confirm the choice in the settings, mark the selection made, ask the
 * before-switch callback, then switch the session's database and accept only when that succeeded.
 */
#include "app/NewConnect.h"
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

NewConnect::NewConnect(DMVirmena &dm, QWidget *parent) : DialogFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("NewConnect"));
    setWindowTitle(QStringLiteral("Подключение"));
    SetHelpContext(this, 1015);

    CBServer = new QComboBox(this);
    CBServer->setObjectName(QStringLiteral("CBServer"));
    CBServer->addItems({QStringLiteral("Локальный"), QStringLiteral("Удаленный")});
    DatabaseName = new QLineEdit(this);
    DatabaseName->setObjectName(QStringLiteral("DatabaseName"));
    DatabaseName->setMinimumWidth(320);
    BSelectFile = new QToolButton(this);
    BSelectFile->setObjectName(QStringLiteral("BSelectFile"));
    BSelectFile->setText(QStringLiteral("..."));
    LServerName = new QLabel(QStringLiteral("Имя сервера"), this);
    CBServerName = new QLineEdit(this);
    CBServerName->setObjectName(QStringLiteral("CBServerName"));
    LProtocol = new QLabel(QStringLiteral("Протокол"), this);
    CBProtocol = new QComboBox(this);
    CBProtocol->setObjectName(QStringLiteral("CBProtocol"));
    CBProtocol->addItems({QStringLiteral("Local"), QStringLiteral("NamedPipe"), QStringLiteral("SPX"), QStringLiteral("TCP")});
    NConnectDatabase = new QPushButton(QStringLiteral("Подключить"), this);
    NConnectDatabase->setObjectName(QStringLiteral("NConnectDatabase"));
    NConnectDatabase->setToolTip(QStringLiteral("Выйти с сохранением данных"));
    // With no auto-default button, Enter pressed in a field clicks neither button, so the keyboard
    // confirms only through the Ctrl shortcuts set up below.
    NConnectDatabase->setAutoDefault(false);
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setToolTip(QStringLiteral("Выйти без сохранения данных"));
    NCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Сервер"), this), 0, 0);
    grid->addWidget(CBServer, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("База"), this), 1, 0);
    auto *dbRow = new QHBoxLayout;
    dbRow->addWidget(DatabaseName, 1);
    dbRow->addWidget(BSelectFile);
    grid->addLayout(dbRow, 1, 1);
    grid->addWidget(LServerName, 2, 0);
    grid->addWidget(CBServerName, 2, 1);
    grid->addWidget(LProtocol, 3, 0);
    grid->addWidget(CBProtocol, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NConnectDatabase);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);  // fixed border

    // Fields from the settings file; nothing is confirmed yet.
    const ConnectionChoice c = ReadConnectionChoice(dm.Settings());
    // Index 1 is the remote server; any other stored value, such as 2, falls back to the local
    // entry.
    CBServer->setCurrentIndex(c.server == 1 ? 1 : 0);
    DatabaseName->setText(c.databaseName);
    CBServerName->setText(c.serverName);
    // A protocol outside the four entries falls back to index 0, Local: a stored 7 selects Local,
    // a stored 3 selects TCP.
    CBProtocol->setCurrentIndex(c.protocol >= 0 && c.protocol <= 3 ? c.protocol : 0);
    // Called by hand because the index-change connection is made further down, so setting the
    // server index above did not reach it.
    UpdateServerFields();
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position | PlacementStorage::State);

    connect(CBServer, &QComboBox::currentIndexChanged, this, [this] { UpdateServerFields(); });
    connect(BSelectFile, &QToolButton::clicked, this, [this] { BSelectFileClick(); });
    connect(NConnectDatabase, &QPushButton::clicked, this, [this] { NConnectDatabaseClick(); });
    connect(NCancel, &QPushButton::clicked, this, [this] { NCancelClick(); });
    for (auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { NConnectDatabaseClick(); });
}

void NewConnect::UpdateServerFields()
{
    const bool remote = CBServer->currentIndex() == 1;
    LServerName->setVisible(remote);
    CBServerName->setVisible(remote);
    LProtocol->setVisible(remote);
    CBProtocol->setVisible(remote);
}

void NewConnect::BSelectFileClick()
{
    // The file dialog starts in the folder of the path already typed, so /data/base.fdb opens
    // /data; an empty field leaves the start empty.
    QString start = DatabaseName->text().trimmed();
    start = start.isEmpty() ? QString() : QFileInfo(start).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("База"), start, QStringLiteral("All files (*.*)"));
    if (!file.isEmpty()) DatabaseName->setText(QDir::toNativeSeparators(file));
}

void NewConnect::NConnectDatabaseClick()
{
    ConnectionChoice c;
    c.server = CBServer->currentIndex();
    c.serverName = CBServerName->text();
    c.protocol = CBProtocol->currentIndex();
    c.databaseName = DatabaseName->text();
    // A path of only spaces counts as empty: nothing is written to the settings and the focus goes
    // back to the path field.
    if (c.databaseName.trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("Укажите путь доступа к базе!"));
        DatabaseName->setFocus();
        return;
    }
    QString name;
    // If RunAction reports a failure while the choice is confirmed, the dialog stays open and no
    // selection is recorded.
    if (!RunAction(this, [&] {
            SettingsFile ini = m_dm.Settings();
            name = ConfirmConnectionChoice(ini, c);
        }))
        return;
    if (CBServerName->isVisible() || c.server == 1) CBServerName->setText(c.serverName);
    // Set before the switch is tried, so a confirmed choice whose connection then fails still
    // counts as a selection; the start-up check pairs it with the session's connection state.
    m_selectionMade = true;

    // A refusing callback leaves the dialog open and the previous database in use; Connected keeps
    // its earlier value.
    if (m_beforeSwitch && !m_beforeSwitch()) return;
    // Overwritten on every attempt, so Connected reports only the last one; on failure the dialog
    // stays open for another try.
    m_connected = RunAction(this, [&] { m_dm.SwitchDatabase(name); });
    if (m_connected) accept();
}

void NewConnect::showEvent(QShowEvent *event)
{
    DialogFrame::showEvent(event);  // the fonts
}
