#pragma once
// Directory and work windows exist at most once. The registry keeps one guarded reference
// per window name: it clears itself when the window is destroyed, so a closed window is
// simply created anew by the next command.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

// How a command treats a window that already exists.
enum class SingleRouting {
    Plain,        // restore and bring the window to the front
    AlsoEditor,   // the same, then bring its live, enabled record editor to the front as well
    EditorChain,  // a disabled window hands over to its record editor, and so on down the chain
};

class WindowRegistry {
public:
    static WindowRegistry &Instance();

    QWidget *Find(const QString &name) const;
    void Register(const QString &name, QWidget *window);

    // The command kind "single": shows the existing window by the routing rule, or creates
    // one with `create` (a parentless window that deletes itself on close) and shows it.
    // Returns the window that was shown or created (null when `create` gave nothing).
    QWidget *ShowSingle(const QString &name, const std::function<QWidget *()> &create,
                        SingleRouting routing = SingleRouting::Plain);

    // Every live registered window.
    std::vector<QWidget *> Windows() const;

private:
    std::map<QString, QPointer<QWidget>> m_windows;
};

// Which windows a repeated command brings forward, in order; empty when none may be.
std::vector<QWidget *> WindowsToBringForward(QWidget *existing, SingleRouting routing);

// Restores a minimised window to its normal state, raises and activates it.
void BringToFront(QWidget *window);

// Closes every visible top-level window except those given; false when one of them refused
// to close (an editor with changes the user chose to keep).
bool CloseOtherWindows(const std::vector<QWidget *> &keep);
