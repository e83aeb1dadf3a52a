#pragma once
// The main window: the menu of every command, a small tool bar, the header line and the
// status bar with the database name. Showing it runs the organisation login; the commands
// open the other windows (at most one of each directory or work window).
#include "ui/WindowRegistry.h"
#include <QMainWindow>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QToolBar;
class ShadowLabel;
class DMVirmena;

class MainVirmena : public QMainWindow {
    Q_OBJECT

public:
    enum class Kind { Single, Modal, Action };
    struct MenuCommand {
        QString name;      // NDepartment
        QString caption;   // "Подразделения"
        QString opens;     // BrowseDepartment: the window's object name (the single-instance key)
        Kind kind;
        bool mode4;        // a window of the menu, opened in browse mode (OpenMode::Browse)
        bool hidden;       // present in the menu, never shown
        SingleRouting routing;
    };
    // Every command of the menu, in menu order.
    static const std::vector<MenuCommand> &Commands();
    static const MenuCommand *FindCommand(const QString &name);

    // `settingsFileName` defaults to the path built from the program file (the window exists
    // before the session does).
    explicit MainVirmena(const QString &settingsFileName = {});

    // The show handler: login, then the session's organisation, tariff settings and fonts.
    void RunShowHandler();
    // Runs a menu command by its name.
    void RunCommand(const QString &name);
    // Enables each command whose window is registered (the tool bar follows the menu).
    void RefreshCommandStates();

    QAction *CommandAction(const QString &name) const;
    QToolBar *ToolBar() const { return m_toolBar; }
    QLabel *StatusPanel() const { return m_statusPanel; }
    ShadowLabel *L_NamePrg() const { return m_header; }

    // The show handler asks for the program's end here (a cancelled login).
    void SetTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    bool TerminateRequested() const { return m_terminateRequested; }

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the main window closes every other window first and ends the program.
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void ServisPathDBClick();
    void RequestTerminate();

    QString m_settingsFileName;
    std::map<QString, QAction *> m_actions;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_statusPanel = nullptr;
    ShadowLabel *m_header = nullptr;
    std::function<void()> m_terminate;
    bool m_terminateRequested = false;
    bool m_showHandlerPending = false;
};

// Registers the shell's own windows (fonts, entry password, about) in the command table.
void RegisterShellCommands();
