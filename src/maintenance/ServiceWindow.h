#pragma once
// What the backup and restore windows share: the server, the database and backup files and the
// credentials from the settings file, the log of the server's report, "Выполнить" enabled only
// while the fields allow a run, and a run that keeps the window painting while the service
// works on a thread of its own ("Выполнить" and "Выйти" disabled meanwhile, the wait cursor on).
#include "maintenance/core/ServiceRun.h"
#include "ui/WindowFrame.h"

class DMVirmena;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class ServiceWindow : public DialogFrame {
    Q_OBJECT

public:
    // The fields' texts as a run takes them.
    ServiceFields Fields() const;
    bool IsRunning() const { return m_running; }
    // The server's report of the last run, one line per entry.
    QStringList LogLines() const;

    // The controls, named as the window's designer named them.
    QComboBox *CBServer = nullptr;
    QComboBox *CBServerName = nullptr;
    QComboBox *CBProtocol = nullptr;
    QLineEdit *E_DatabaseName = nullptr;
    QLineEdit *E_BackupName = nullptr;
    QLineEdit *E_UserName = nullptr;
    QLineEdit *E_Password = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QToolButton *BDatabaseFile = nullptr;
    QToolButton *BBackupFile = nullptr;
    QPushButton *BExecute = nullptr;
    QPushButton *BExit = nullptr;

    // "Выполнить" (the backup or the restore).
    virtual void NExecuteClick() = 0;
    void NDatabaseFileClick();
    void NBackupFileClick();

protected:
    ServiceWindow(DMVirmena &dm, const QString &objectName, const QString &caption, int helpTopic,
                  const QString &executeHint, QWidget *parent);

    DMVirmena &Dm() const { return m_dm; }
    // The grid of fields, for a window that adds one (the restore's replace box).
    QGridLayout *FieldGrid() const { return m_grid; }
    void ClearLog();
    void AddLine(const QString &line);
    // Runs the service work off the window's thread; lines are added as they come. The first
    // line the service sends is preceded by `startLine`, so a service that never started shows
    // nothing. Throws the service's failure.
    void RunService(const QString &startLine, const std::function<void(const ServiceManager::LineHandler &)> &work);
    // "Выполнить" and "Выйти" (and the fields) disabled while a run goes on.
    void SetRunning(bool running);
    void UpdateExecuteState();
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ShowServerFields();
    QString ChooseFile(const QString &title, const QString &current, bool mustExist);

    DMVirmena &m_dm;
    QGridLayout *m_grid = nullptr;
    QWidget *m_fields = nullptr;
    QLabel *m_serverNameLabel = nullptr;
    QLabel *m_protocolLabel = nullptr;
    bool m_running = false;
};
