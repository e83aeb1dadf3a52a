/*
 * Shows the guide's HTML pages in a top-level window with a text browser and Back, Forward,
 * Contents and Close toolbar actions. GuideHelpBackend maps each request to a page beside the
 * contents file. It creates one window on demand and reuses it for later requests. Close-all and
 * ".chm" files go to the desktop back end.
 */
#include "app/HelpWindow.h"
#include "ui/MessageBoxes.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes this a separate top-level window even when a parent is given.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка - ") + ApplicationTitle());
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lay->addWidget(bar);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);  // web addresses go to the user's browser
    lay->addWidget(m_browser, 1);

    QAction *back = bar->addAction(QStringLiteral("Назад"), m_browser, &QTextBrowser::backward);
    QAction *forward = bar->addAction(QStringLiteral("Вперёд"), m_browser, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("Содержание"), this, [this] {
        // Contents are looked for in the folder of the page being shown, not the configured help
        // file; if there is no index.htm there, the action does nothing.
        const QString contents = QFileInfo(CurrentPage()).dir().filePath(QStringLiteral("index.htm"));
        if (QFileInfo::exists(contents)) ShowPage(contents);
    });
    bar->addAction(QStringLiteral("Закрыть"), this, &QWidget::close);
    // Both actions start disabled; the browser's availability signals enable them once there is
    // history.
    back->setEnabled(false);
    forward->setEnabled(false);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // The page's own title is used, or "Справка" when the page has none.
        setWindowTitle((title.isEmpty() ? QStringLiteral("Справка") : title) + QStringLiteral(" - ") + ApplicationTitle());
    });

    QSize size(760, 620);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
}

void HelpWindow::ShowPage(const QString &file)
{
    m_browser->setSource(QUrl::fromLocalFile(file));
}

QString HelpWindow::CurrentPage() const
{
    return m_browser->source().toLocalFile();
}

QString GuideHelpBackend::PageFor(const HelpRequest &request)
{
    const QFileInfo contents(request.file);
    // Without the contents file the request opens nothing, and Show returns false.
    if (!contents.exists()) return {};
    const QDir folder = contents.dir();
    QString page;
    if (request.command == HH_HELP_CONTEXT) {
        // Context 1031 opens "1031.htm" in the contents page's folder.
        page = folder.filePath(QStringLiteral("%1.htm").arg(request.context));
    } else if (request.command == HH_DISPLAY_TOPIC) {
        const qsizetype sep = request.argument.indexOf(QLatin1String("::/"));
        // The topic is the text after "::/", or the whole argument when there is no separator.
        const QString topic = sep < 0 ? request.argument : request.argument.mid(sep + 3);
        // a topic names a page of the guide, never a path outside it
        if (!topic.contains('/') && !topic.contains('\\') && !topic.startsWith('.')) page = folder.filePath(topic);
    }
    // a window without its own page, or any other request: the contents
    if (page.isEmpty() || !QFileInfo::exists(page)) page = contents.absoluteFilePath();
    return page;
}

bool GuideHelpBackend::Show(const HelpRequest &request)
{
    if (request.command == HH_CLOSE_ALL) {
        // The QPointer is null once the window is deleted, so this is skipped after the user has
        // closed it.
        if (m_window) m_window->close();
        m_compiled.Show(request);
        return true;
    }
    // Compiled files are tested before PageFor, so they never reach the guide window.
    if (request.file.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) return m_compiled.Show(request);
    const QString page = PageFor(request);
    if (page.isEmpty()) return false;
    if (!m_window) {
        // The window has no parent and is deleted on close; the QPointer then clears, and the next
        // request builds a new window.
        m_window = new HelpWindow;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_window->ShowPage(page);
    m_window->show();
    // Raising and activating bring an already open window, possibly behind others, to the front.
    m_window->raise();
    m_window->activateWindow();
    return true;
}
