/*
 * Opens a directory window modally in choose mode. When a row was chosen, it optionally refreshes
 * one data set and writes the chosen key into another. Any window of that directory already open
 * under the same registry name is first closed, with its editor cancelled, so the chooser is the
 * only window registered under that name.
 */
#include "directories/ChooseRoutines.h"
#include "session/DMVirmena.h"
#include "directories/BrowseDepartment.h"
#include "directories/BrowseProfession.h"
#include "ui/WindowRegistry.h"
#include <QCoreApplication>

namespace {
// A directory open from the menu gives way: its editor is cancelled, then it closes.
template <class Browse>
void CloseOpenDirectory(const QString &name)
{
    // The lookup is by registry name. A window of another class under that name gives null and is
    // left alone.
    auto *open = qobject_cast<Browse *>(WindowRegistry::Instance().Find(name));
    if (!open) return;
    if (auto *editor = open->Editor()) editor->NCancelClick();
    open->close();
    // Pending deferred deletions are processed now, so a closed window that schedules its own
    // deletion is gone before the new one registers under the name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class Browse>
Choice Choose(DMVirmena &dm, const QString &name, const QString &keyColumn, DataSet *target, DataSet *refresh)
{
    CloseOpenDirectory<Browse>(name);
    auto *window = new Browse(dm, OpenMode::Choose);
    window->setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Instance().Register(name, window);
    const Choice chosen = window->ExecChoose();
    if (!chosen) return chosen;
    // The refresh runs only when a choice was made, and before the key is written into the target.
    if (refresh && refresh->IsOpen()) refresh->Refresh();
    if (target) {
        target->Edit();
        target->SetField(keyColumn, Value(chosen->SelectedKey));
    }
    return chosen;
}
}

Choice ChooseDepartment(DMVirmena &dm, DataSet *target, DataSet *refresh)
{
    return Choose<BrowseDepartment>(dm, QStringLiteral("BrowseDepartment"), QStringLiteral("DEP_ID"), target, refresh);
}

Choice ChooseProfession(DMVirmena &dm, DataSet &target, DataSet *refresh)
{
    return Choose<BrowseProfession>(dm, QStringLiteral("BrowseProfession"), QStringLiteral("PROF_ID"), &target, refresh);
}
