/*
 * A base dialog for the server's backup and restore services. It holds fields for server,
 * protocol, database and backup files, read-only credentials, a log pane, and Execute and Exit
 * buttons. The fields are filled from the settings file's connection choice when the window is
 * built. Subclasses read them through Fields() and implement NExecuteClick. SetRunning(true)
 * disables the fields and Exit and makes the window refuse closing and Escape. RunService writes
 * each report line to the log, preceded by the start line.
 */
#include "maintenance/ServiceWindow.h"
#include "session/ConnectionSettings.h"
#include "session/DMVirmena.h"
#include "ui/InterfaceFonts.h"
#include "platform/SettingsFile.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/Placement.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

ServiceWindow::ServiceWindow(DMVirmena &dm, const QString &objectName, const QString &caption, int helpTopic,
                             const QString &executeHint, QWidget *parent)
    : DialogFrame(parent), m_dm(dm)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // The title-bar help button is removed; help comes through SetHelpContext.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(this, helpTopic);

    auto *lay = new QVBoxLayout(this);
    // With this constraint, MemoLog's minimum of 640×260 largely sets the dialog's size.
    lay->setSizeConstraint(QLayout::SetFixedSize);  // a fixed size that follows the interface fonts
    m_fields = new QWidget(this);
    // The fields live in their own widget so SetRunning can disable them all at once.
    m_grid = new QGridLayout(m_fields);
    m_grid->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_fields);

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, m_fields);
        l->setBuddy(buddy);
        return l;
    };
    auto fileButton = [this](const QString &name, const QString &hint) {
        auto *b = new QToolButton(m_fields);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        return b;
    };

    CBServer = new QComboBox(m_fields);
    CBServer->setObjectName(QStringLiteral("CBServer"));
    CBServer->addItems({QStringLiteral("Локальный"), QStringLiteral("Удаленный")});
    CBServerName = new QComboBox(m_fields);
    CBServerName->setObjectName(QStringLiteral("CBServerName"));
    CBServerName->setEditable(true);
    // Typed server names are used as they are and never added to the list.
    CBServerName->setInsertPolicy(QComboBox::NoInsert);
    CBProtocol = new QComboBox(m_fields);
    CBProtocol->setObjectName(QStringLiteral("CBProtocol"));
    // Fields() passes this index as the protocol, so the order here (0 Local to 3 TCP) is the
    // order the settings file's protocol number is read in.
    CBProtocol->addItems({QStringLiteral("Local"), QStringLiteral("NamedPipe"), QStringLiteral("SPX"), QStringLiteral("TCP")});
    E_DatabaseName = new QLineEdit(m_fields);
    E_DatabaseName->setObjectName(QStringLiteral("E_DatabaseName"));
    E_DatabaseName->setMinimumWidth(360);
    BDatabaseFile = fileButton(QStringLiteral("BDatabaseFile"), QStringLiteral("Открыть файл базы данных"));
    E_BackupName = new QLineEdit(m_fields);
    E_BackupName->setObjectName(QStringLiteral("E_BackupName"));
    BBackupFile = fileButton(QStringLiteral("BBackupFile"), QStringLiteral("Открыть файл копии"));
    E_UserName = new QLineEdit(m_fields);
    E_UserName->setObjectName(QStringLiteral("E_UserName"));
    // The credentials come only from the settings file and the session; the user cannot edit them
    // here.
    E_UserName->setReadOnly(true);
    E_Password = new QLineEdit(m_fields);
    E_Password->setObjectName(QStringLiteral("E_Password"));
    E_Password->setReadOnly(true);
    E_Password->setEchoMode(QLineEdit::Password);

    // These two labels are members so ShowServerFields can hide them together with their boxes.
    m_serverNameLabel = label(QStringLiteral("Имя сервера"), CBServerName);
    m_protocolLabel = label(QStringLiteral("Протокол"), CBProtocol);
    m_grid->addWidget(label(QStringLiteral("Сервер"), CBServer), 0, 0);
    m_grid->addWidget(CBServer, 0, 1);
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(m_serverNameLabel);
    serverRow->addWidget(CBServerName, 1);
    serverRow->addWidget(m_protocolLabel);
    serverRow->addWidget(CBProtocol);
    m_grid->addLayout(serverRow, 0, 2, 1, 2);
    m_grid->addWidget(label(QStringLiteral("Файл базы"), E_DatabaseName), 1, 0);
    m_grid->addWidget(E_DatabaseName, 1, 1, 1, 2);
    m_grid->addWidget(BDatabaseFile, 1, 3);
    m_grid->addWidget(label(QStringLiteral("Файл копии"), E_BackupName), 2, 0);
    m_grid->addWidget(E_BackupName, 2, 1, 1, 2);
    m_grid->addWidget(BBackupFile, 2, 3);
    auto *credentials = new QHBoxLayout;
    credentials->addWidget(label(QStringLiteral("Имя пользователя :"), E_UserName));
    credentials->addWidget(E_UserName, 1);
    credentials->addSpacing(12);
    credentials->addWidget(label(QStringLiteral("Пароль :"), E_Password));
    credentials->addWidget(E_Password, 1);
    m_grid->addLayout(credentials, 3, 0, 1, 4);
    m_grid->setColumnStretch(2, 1);

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setMinimumSize(640, 260);  // the report's heading lines fit
    lay->addWidget(MemoLog, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BExecute = new QPushButton(QStringLiteral("Выполнить"), this);
    BExecute->setObjectName(QStringLiteral("BExecute"));
    BExecute->setToolTip(executeHint);
    // With auto-default off, Enter in a field does not start the service.
    BExecute->setAutoDefault(false);
    BExit = new QPushButton(QStringLiteral("Выйти"), this);
    BExit->setObjectName(QStringLiteral("BExit"));
    BExit->setAutoDefault(false);
    buttons->addWidget(BExecute);
    buttons->addWidget(BExit);
    lay->addLayout(buttons);

    // The fields as the settings file has them; nothing the user changes here is written back.
    const SettingsFile ini = dm.Settings();
    const ConnectionChoice choice = ReadConnectionChoice(ini);
    // Any saved server value other than 1 shows as local.
    CBServer->setCurrentIndex(choice.server == 1 ? 1 : 0);
    CBServerName->setEditText(choice.serverName);
    // A protocol number outside 0 to 3 falls back to Local.
    CBProtocol->setCurrentIndex(choice.protocol >= 0 && choice.protocol <= 3 ? choice.protocol : 0);
    E_DatabaseName->setText(choice.databaseName);
    // The session's user is offered as a fallback only while connected.
    const QString sessionUser = dm.IsConnected() ? dm.DBVirmena.Params().userName : QString();
    E_UserName->setText(ServiceUserName(ini.ReadString(QStringLiteral("PATHDB"), QStringLiteral("UserName")), sessionUser));
    E_Password->setText(ini.ReadString(QStringLiteral("PATHDB"), QStringLiteral("Password")));
    ShowServerFields();

    connect(CBServer, &QComboBox::currentIndexChanged, this, [this] { ShowServerFields(); });
    for (QLineEdit *e : {E_DatabaseName, E_BackupName, E_UserName, E_Password})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateExecuteState(); });
    connect(CBServerName, &QComboBox::editTextChanged, this, [this] { UpdateExecuteState(); });
    connect(BDatabaseFile, &QToolButton::clicked, this, [this] { NDatabaseFileClick(); });
    connect(BBackupFile, &QToolButton::clicked, this, [this] { NBackupFileClick(); });
    // A failure the window does not handle itself (opening the session again) reaches the
    // general error box.
    connect(BExecute, &QPushButton::clicked, this, [this] { RunAction(this, [this] { NExecuteClick(); }); });
    connect(BExit, &QPushButton::clicked, this, [this] { close(); });
    UpdateExecuteState();

    // Only the position is requested, since the layout fixes the size.
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position);
}

ServiceFields ServiceWindow::Fields() const
{
    ServiceFields f;
    f.serverName = CBServerName->currentText();
    f.protocol = CBProtocol->currentIndex();
    f.databaseFile = E_DatabaseName->text();
    f.backupFile = E_BackupName->text();
    f.userName = E_UserName->text();
    f.password = E_Password->text();
    return f;
}

QStringList ServiceWindow::LogLines() const
{
    const QString text = MemoLog->toPlainText();
    // The empty check gives an empty list for an empty log rather than a list holding one empty
    // string.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void ServiceWindow::ShowServerFields()
{
    // hiding keeps the name: the service still goes to a server named in the hidden box
    const bool remote = CBServer->currentIndex() == 1;
    m_serverNameLabel->setVisible(remote);
    CBServerName->setVisible(remote);
    m_protocolLabel->setVisible(remote);
    CBProtocol->setVisible(remote);
}

void ServiceWindow::UpdateExecuteState()
{
    // Execute needs both no run in progress and every required field filled in.
    BExecute->setEnabled(!m_running && ServiceFieldsComplete(Fields()));
}

void ServiceWindow::SetRunning(bool running)
{
    // m_running is set before UpdateExecuteState so the button reflects the new state.
    m_running = running;
    m_fields->setEnabled(!running);
    BExit->setEnabled(!running);
    UpdateExecuteState();
}

void ServiceWindow::ClearLog()
{
    MemoLog->clear();
}

void ServiceWindow::AddLine(const QString &line)
{
    MemoLog->appendPlainText(line);
}

void ServiceWindow::RunService(const QString &startLine,
                               const std::function<void(const ServiceManager::LineHandler &)> &work)
{
    bool started = false;
    // The start line is written just before the first report line, or after the work when it
    // reported nothing. A work that throws before any line leaves the log without a start line.
    auto onLine = [&](const QString &line) {
        if (!started) {
            started = true;
            AddLine(startLine);
        }
        AddLine(line);
    };
    RunServiceOffThread(work, onLine);
    if (!started) AddLine(startLine);
}

QString ServiceWindow::ChooseFile(const QString &title, const QString &current, bool mustExist)
{
    // The dialog opens in the folder of the current file, or in the default folder when the field
    // is empty.
    QFileDialog dialog(this, title, current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                       QStringLiteral("All Files (*.*)"));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // a backup file may not exist yet, but its folder must
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!current.isEmpty()) dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    // AnyFile accepts a typed path in a folder that does not exist. Such a choice returns empty,
    // and the caller leaves its field unchanged.
    if (!mustExist && !QFileInfo(QFileInfo(chosen).absolutePath()).isDir()) return {};
    return QDir::toNativeSeparators(chosen);
}

void ServiceWindow::NDatabaseFileClick()
{
    const QString f = ChooseFile(QStringLiteral("Database File(s)"), E_DatabaseName->text(), true);
    // Cancelling leaves the field as it was.
    if (!f.isEmpty()) E_DatabaseName->setText(f);
}

void ServiceWindow::NBackupFileClick()
{
    const QString f = ChooseFile(QStringLiteral("Backup File(s)"), E_BackupName->text(), false);
    if (!f.isEmpty()) E_BackupName->setText(f);
}


void ServiceWindow::closeEvent(QCloseEvent *event)
{
    // the service is not left running behind a closed window
    if (m_running) {
        // Ignoring the event keeps the window open until the run ends.
        event->ignore();
        return;
    }
    DialogFrame::closeEvent(event);
}

void ServiceWindow::reject()
{
    // Escape goes through reject rather than closeEvent, so it is blocked here as well while a
    // service runs.
    if (!m_running) QDialog::reject();
}
