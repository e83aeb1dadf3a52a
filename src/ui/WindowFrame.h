#pragma once
// The frame every window of the program derives from: the decimal point forced when created,
// the session's interface fonts applied when shown, the placement and column widths kept in
// the settings file, the open mode recorded when created (3 choose, anything else browse),
// commands by name for the tool bars and context menus, the shared edit commands, and every
// action run under the general error box. A new window:
//   class MyWindow : public WindowFrame {
//       MyWindow(DMVirmena &dm) : WindowFrame(dm, "MyWindow", "Заголовок") { ...AddCommand(...)... }
//   };
// Prints go through PrintOrganisationReport (reports/preview/OrganisationReport.h).
//
// Derived windows own their data sets; their destructors call ReleaseWidgets() first, so the
// grids go before the data sets they show.
#include "ui/CommandIcons.h"
#include "ui/WindowModes.h"
#include <QDialog>
#include <QKeySequence>
#include <QWidget>
#include <functional>
#include <map>

class DataGrid;
class DMVirmena;
class PlacementStorage;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;

// The shared edit commands of a grid's context menu: copy, cut, paste, select all.
void AddGridEditCommands(QMenu *menu, DataGrid *grid);
// Shows a key beside a menu item whose work the grid's own key handling does (Ins, Del).
void ShowMenuKey(QAction *action, const QKeySequence &key);

class WindowFrame : public QWidget {
    Q_OBJECT

public:
    WindowFrame(DMVirmena &dm, const QString &objectName, const QString &caption, QWidget *parent = nullptr,
                OpenMode mode = OpenMode::Browse);
    ~WindowFrame() override;

    DMVirmena &Dm() const { return m_dm; }
    OpenMode OpenModeAtStart() const { return m_openMode; }
    bool IsChooseMode() const { return m_openMode == OpenMode::Choose; }
    // What "Выбрать" chose; empty until then (and always in browse mode).
    const Choice &Chosen() const { return m_choice; }

    // A command by its name ("NInsert", "NDelete"...); null when the window has none.
    QAction *Command(const QString &name) const;
    // Shows the window modally and returns once it is closed.
    void ExecModal();
    // Shows a window opened in choose mode modally; returns what the user chose, or nothing
    // when the window was closed any other way.
    Choice ExecChoose();

signals:
    void closed();

protected:
    QToolBar *NewToolBar();
    // A command: an action with its caption, image and handler (run under the error box). A
    // key shown in brackets in the menus is handled by the grid itself (Ins, Del, Enter); keys
    // given here work anywhere in the window (F5).
    QAction *AddCommand(const QString &name, const QString &caption, CommandIcon icon, std::function<void()> handler,
                        const QKeySequence &windowKey = {}, const QString &tip = {});
    // A command whose key is only shown in the menus (the grid handles the key).
    void ShowKey(QAction *action, const QKeySequence &key) { ShowMenuKey(action, key); }
    // A tool button that drops a menu of commands down.
    QToolButton *AddMenuButton(QToolBar *bar, const QString &name, const QString &caption, CommandIcon icon,
                               const QList<QAction *> &actions);
    void AddEditCommands(QMenu *menu, DataGrid *grid) { AddGridEditCommands(menu, grid); }
    // Runs an action under the general error box; false when it failed.
    bool Run(const std::function<void()> &action);
    // "Выбрать": records the choice the window hands back when it closes.
    void SetChoice(const ChoiceResult &choice) { m_choice = choice; }
    PlacementStorage *Placement() const { return m_placement; }
    void SetHelp(int topic);
    // Deletes the child widgets now (grids before the data sets they show).
    void ReleaseWidgets();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Runs once, when the window is first shown.
    virtual void OnFirstShow() {}
    // After OnFirstShow: grids' text columns and the window widened to what they show (within
    // the screen; widths and a size the user saved win), cut one-line fields given their whole
    // text as tooltip. Call again for a window that fills its widgets later.
    void FitToContent();
    // Posts what is pending; false keeps the window open.
    virtual bool CanClose() { return true; }
    // After the window agreed to close: the data sets are closed, the session told.
    virtual void OnClosing() {}

private:
    DMVirmena &m_dm;
    OpenMode m_openMode = OpenMode::Browse;
    Choice m_choice;
    bool m_shown = false;
    bool m_closing = false;
    PlacementStorage *m_placement = nullptr;
    std::map<QString, QAction *> m_commands;
};

// The frame of a dialog (connection, organisation choice, password, about): the decimal point
// forced when made and the session's interface fonts applied when shown (none before a session
// exists). A dialog keeps its placement itself (PlacementStorage with the parts it keeps).
class DialogFrame : public QDialog {
    Q_OBJECT

public:
    explicit DialogFrame(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};
