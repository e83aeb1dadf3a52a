/*
 * Implements the common window and dialog frames. Commands are QActions kept by name in
 * m_commands, and each handler runs through Run, so a failure goes to the general error box
 * instead of escaping the event. On the first show OnFirstShow runs, then FitToContent sizes the
 * grids' columns and the window unless the placement storage has saved ones. A close asks
 * CanClose, runs OnClosing once, then emits closed. ExecModal's local event loop and ExecChoose
 * both wait for that signal.
 */
#include "ui/WindowFrame.h"
#include "ui/InterfaceFonts.h"
#include "ui/ContentFit.h"
#include "ui/GridHeader.h"
#include "session/DMVirmena.h"
#include "ui/DataGrid.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/Placement.h"
#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

WindowFrame::WindowFrame(DMVirmena &dm, const QString &objectName, const QString &caption, QWidget *parent,
                         OpenMode mode)
    : QWidget(parent, Qt::Window), m_dm(dm), m_openMode(mode)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    DMVirmena::EnsureDecimalPoint();
    m_placement = new PlacementStorage(this, dm.SettingsFileName);
}

WindowFrame::~WindowFrame() = default;

QAction *WindowFrame::Command(const QString &name) const
{
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

void WindowFrame::ExecModal()
{
    setWindowModality(Qt::ApplicationModal);
    // show() runs showEvent and OnFirstShow, which may close or even delete the window; the guard
    // and the visibility check keep the loop from waiting for a closed signal that has already
    // passed.
    QPointer<WindowFrame> self(this);
    QEventLoop loop;
    connect(this, &WindowFrame::closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (self && isVisible()) loop.exec();
}

Choice WindowFrame::ExecChoose()
{
    // the window may delete itself when closed: the choice is taken as it closes
    Choice result;
    // Connected before ExecModal, so the choice is copied while this frame still lives; closeEvent
    // emits closed only once, because m_closing makes a later close return early.
    connect(this, &WindowFrame::closed, this, [this, &result] { result = m_choice; });
    ExecModal();
    return result;
}

QToolBar *WindowFrame::NewToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    return bar;
}

QAction *WindowFrame::AddCommand(const QString &name, const QString &caption, CommandIcon icon,
                                     std::function<void()> handler, const QKeySequence &windowKey, const QString &tip)
{
    auto *a = new QAction(MakeCommandIcon(icon), caption, this);
    a->setObjectName(name);
    if (!tip.isEmpty()) a->setToolTip(tip);
    // Without a key the action is only reachable through tool bars and menus; with one it is added
    // to the window, so the WindowShortcut context fires it from any child widget.
    if (!windowKey.isEmpty()) {
        a->setShortcut(windowKey);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { Run(handler); });
    // A repeated name replaces the map entry; the earlier action stays alive as the window's child
    // but is no longer found by Command.
    m_commands[name] = a;
    return a;
}

void ShowMenuKey(QAction *action, const QKeySequence &key)
{
    // shown beside the menu item; the grid's own key handling does the work
    action->setShortcut(key);
    // WidgetShortcut on a menu action only fires while the menu itself has focus, so the key is
    // displayed but the grid's own key handling does the work.
    action->setShortcutContext(Qt::WidgetShortcut);
}

QToolButton *WindowFrame::AddMenuButton(QToolBar *bar, const QString &name, const QString &caption, CommandIcon icon,
                                            const QList<QAction *> &actions)
{
    auto *menu = new QMenu(this);
    menu->addActions(actions);
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(MakeCommandIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

void AddGridEditCommands(QMenu *menu, DataGrid *grid)
{
    // The grid is also the connection context, so the connections end with the grid; the guard
    // only adds a check before calling the member.
    QPointer<DataGrid> g(grid);
    auto add = [&](const QString &caption, const QKeySequence &key, void (DataGrid::*f)()) {
        QAction *a = menu->addAction(caption);
        ShowMenuKey(a, key);
        QObject::connect(a, &QAction::triggered, grid, [g, f] {
            if (g) (g->*f)();
        });
    };
    // in the order and with the keys of the other windows' edit commands
    add(QStringLiteral("Вырезать"), QKeySequence::Cut, &DataGrid::CutCell);
    add(QStringLiteral("Копировать"), QKeySequence::Copy, &DataGrid::CopyCell);
    add(QStringLiteral("Вставить"), QKeySequence::Paste, &DataGrid::PasteCell);
    add(QStringLiteral("Выделить все"), QKeySequence::SelectAll, &DataGrid::SelectAllText);
}

bool WindowFrame::Run(const std::function<void()> &action)
{
    return RunAction(this, action);
}

void WindowFrame::SetHelp(int topic)
{
    SetHelpContext(this, topic);
}

void WindowFrame::ReleaseWidgets()
{
    // a window's event filter must not see its children's last events: it would look at widgets
    // already half destroyed
    for (QObject *o : findChildren<QObject *>()) o->removeEventFilter(this);
    // findChild gives null when there is no such child, and deleting null does nothing.
    delete findChild<QObject *>(QStringLiteral("WholeTextKeeper"), Qt::FindDirectChildrenOnly);  // the fields' watcher too
    // The list is taken first because each delete changes the children being iterated.
    const auto widgets = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : widgets) delete w;
}

void WindowFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fonts are applied on every show, not only the first, so a reshown window picks up changed
    // session fonts.
    ApplyInterfaceFonts(this, m_dm.Fonts);
    if (!m_shown) {
        // Set before OnFirstShow runs, so a show triggered from inside it does not run it twice.
        m_shown = true;
        Run([this] { OnFirstShow(); });
        // Runs even when OnFirstShow failed, since Run's result is ignored here.
        FitToContent();
    }
}

void WindowFrame::FitToContent()
{
    // the data is open by now: columns and the window take the room their texts need, unless
    // the user left widths and a size of his own last time
    for (DataGrid *grid : findChildren<DataGrid *>()) {
        // A grid's saved widths are checked header by header, so one grid may restore its widths
        // while another fits its columns to the content.
        if (m_placement->HasSavedColumns(grid->Header())) m_placement->RestoreColumns(grid->Header());
        else grid->FitColumnsToContent();
    }
    if (!m_placement->HasSavedSize()) FitWindowToContent(*this);
    KeepTextsWhole(*this);
}

void WindowFrame::closeEvent(QCloseEvent *event)
{
    // Once the window has agreed to close, further close requests are accepted without asking
    // CanClose again, running OnClosing again, or emitting closed a second time.
    if (m_closing) {
        event->accept();
        return;
    }
    bool ok = false;  // a failure while posting keeps the window and its row
    // If CanClose throws, Run reports the error and ok stays false, so the window stays open.
    Run([&] { ok = CanClose(); });
    if (!ok) {
        event->ignore();
        return;
    }
    // Set before OnClosing so a close requested during it takes the early accept path.
    m_closing = true;
    Run([this] { OnClosing(); });
    event->accept();
    QWidget::closeEvent(event);
    // Emitted last, after the close is accepted, so ExecChoose reads the final m_choice and
    // ExecModal's loop then quits.
    emit closed();
}

DialogFrame::DialogFrame(QWidget *parent) : QDialog(parent)
{
    DMVirmena::EnsureDecimalPoint();
}

void DialogFrame::showEvent(QShowEvent *event)
{
    // Fonts are set before the base showEvent and before KeepTextsWhole, which then measures the
    // texts in the fonts actually used.
    ApplySessionFonts(this);
    QDialog::showEvent(event);
    KeepTextsWhole(*this);
}
