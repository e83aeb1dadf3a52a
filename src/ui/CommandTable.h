#pragma once
// What each main-menu command opens. The menu itself (items, captions, order, kinds) is fixed
// by the main window; each subsystem registers the windows it brings, from its registration
// function called at start-up. A command whose window nobody registered stays disabled.
#include <QString>
#include <functional>
#include <map>

class QWidget;

class CommandTable {
public:
    // Makes the window of a command: for a "single" command a parentless window (it is shown
    // without blocking and deletes itself on close); for a "modal" command a QDialog, shown
    // modally over `owner` and destroyed afterwards.
    using WindowFactory = std::function<QWidget *(QWidget *owner)>;
    // A command that is an operation rather than a window (structure update from a script).
    using Action = std::function<void(QWidget *owner)>;

    static CommandTable &Instance();

    void RegisterWindow(const QString &command, WindowFactory factory);
    void RegisterAction(const QString &command, Action action);
    void Unregister(const QString &command);

    bool Has(const QString &command) const;
    const WindowFactory *Window(const QString &command) const;
    const Action *FindAction(const QString &command) const;

private:
    std::map<QString, WindowFactory> m_windows;
    std::map<QString, Action> m_actions;
};
