#pragma once
// The connection dialog "Подключение": where the database is. Opened modally at start-up
// when the database cannot be reached and from the main menu to switch databases.
#include "ui/WindowFrame.h"
#include "session/ConnectionSettings.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class DMVirmena;

class NewConnect : public DialogFrame {
    Q_OBJECT

public:
    explicit NewConnect(DMVirmena &dm, QWidget *parent = nullptr);

    // Asked before the session's database is left (the main menu closes the work windows
    // there); false keeps the dialog open and the database as it was.
    void SetBeforeSwitch(std::function<bool()> beforeSwitch) { m_beforeSwitch = std::move(beforeSwitch); }
    // The last "Подключить" reached its database.
    bool Connected() const { return m_connected; }
    // "Подключить" was confirmed (the connection choice written), whether or not it connected.
    bool SelectionMade() const { return m_selectionMade; }

    // "Подключить": writes PATHDB, records SelectionMade, connects; closes on success, shows the
    // database error and stays open on failure.
    void NConnectDatabaseClick();
    void NCancelClick() { reject(); }

    QComboBox *CBServer;
    QLineEdit *DatabaseName;
    QToolButton *BSelectFile;
    QLabel *LServerName;
    QLineEdit *CBServerName;
    QLabel *LProtocol;
    QComboBox *CBProtocol;
    QPushButton *NConnectDatabase;
    QPushButton *NCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateServerFields();
    void BSelectFileClick();

    DMVirmena &m_dm;
    std::function<bool()> m_beforeSwitch;
    bool m_connected = false;
    bool m_selectionMade = false;
};
