#include "ui/WindowRegistry.h"
#include "ui/ModelessEditor.h"
#include <QApplication>
#include <algorithm>

WindowRegistry &WindowRegistry::Instance()
{
    static WindowRegistry registry;
    return registry;
}

QWidget *WindowRegistry::Find(const QString &name) const
{
    auto it = m_windows.find(name);
    return it == m_windows.end() ? nullptr : it->second.data();
}

void WindowRegistry::Register(const QString &name, QWidget *window)
{
    m_windows[name] = window;
}

std::vector<QWidget *> WindowRegistry::Windows() const
{
    std::vector<QWidget *> out;
    for (const auto &[name, w] : m_windows)
        if (w) out.push_back(w.data());
    return out;
}

QWidget *WindowRegistry::ShowSingle(const QString &name, const std::function<QWidget *()> &create,
                                    SingleRouting routing)
{
    if (QWidget *existing = Find(name)) {
        for (QWidget *w : WindowsToBringForward(existing, routing)) BringToFront(w);
        return existing;
    }
    QWidget *w = create ? create() : nullptr;
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    Register(name, w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

std::vector<QWidget *> WindowsToBringForward(QWidget *existing, SingleRouting routing)
{
    if (!existing) return {};
    switch (routing) {
    case SingleRouting::Plain:
        return {existing};
    case SingleRouting::AlsoEditor: {
        std::vector<QWidget *> out{existing};
        QWidget *editor = EditorOf(existing);
        if (editor && editor->isEnabled()) out.push_back(editor);
        return out;
    }
    case SingleRouting::EditorChain: {
        // Follow disabled windows down to the editor that holds them; bring forward the first
        // enabled one. A chain that ends in a disabled window brings nothing.
        QWidget *w = existing;
        for (int depth = 0; w && depth < 16; ++depth) {
            if (w->isEnabled()) return {w};
            w = EditorOf(w);
        }
        return {};
    }
    }
    return {};
}

void BringToFront(QWidget *window)
{
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible()) window->show();
    window->raise();
    window->activateWindow();
}

bool CloseOtherWindows(const std::vector<QWidget *> &keep)
{
    // Enabled windows first: closing an editor gives its opener back its enabled state, and
    // the opener may then ask about its own unsaved changes in turn.
    for (int round = 0; round < 16; ++round) {
        std::vector<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
            if (std::find(keep.begin(), keep.end(), w) != keep.end()) continue;
            open.emplace_back(w);
        }
        if (open.empty()) return true;
        bool anyEnabled = std::any_of(open.begin(), open.end(), [](const QPointer<QWidget> &w) { return w->isEnabled(); });
        for (auto &w : open) {
            if (!w || (anyEnabled && !w->isEnabled())) continue;
            if (!w->close()) return false;
        }
        // windows that delete themselves on close go now, so their openers are enabled again
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return false;
}
