/*
 * A process-wide map from menu command names to either a window factory or an action, filled by
 * the subsystems at start-up and read by the main window. Registering one kind under a name
 * removes the other kind, so a command is at most one of the two.
 */
#include "ui/CommandTable.h"

CommandTable &CommandTable::Instance()
{
    static CommandTable table;
    return table;
}

void CommandTable::RegisterWindow(const QString &command, WindowFactory factory)
{
    // A name moves from action to window instead of being both; registering the same name again
    // replaces the old factory.
    m_actions.erase(command);
    m_windows[command] = std::move(factory);
}

void CommandTable::RegisterAction(const QString &command, Action action)
{
    m_windows.erase(command);
    m_actions[command] = std::move(action);
}

void CommandTable::Unregister(const QString &command)
{
    m_windows.erase(command);
    m_actions.erase(command);
}

bool CommandTable::Has(const QString &command) const
{
    // True when either kind is registered, which is what a menu item needs to be enabled.
    return m_windows.count(command) || m_actions.count(command);
}

const CommandTable::WindowFactory *CommandTable::Window(const QString &command) const
{
    auto it = m_windows.find(command);
    // The pointer stays valid until this command is registered again or unregistered, since map
    // entries do not move.
    return it == m_windows.end() ? nullptr : &it->second;
}

const CommandTable::Action *CommandTable::FindAction(const QString &command) const
{
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : &it->second;
}
