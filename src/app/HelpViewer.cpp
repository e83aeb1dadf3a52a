/*
 * Routes every help request through one process-wide viewer. Each Show method resolves the file,
 * either the named one or the application's, with relative names placed under the program data
 * path. It refuses files CanShow rejects and passes a HelpRequest to the back end, which is
 * GuideHelpBackend unless SetBackend replaces it. A key filter on the application turns F1 into a
 * context or contents request for the window it was pressed in.
 */
#include "app/HelpViewer.h"
#include "app/HelpWindow.h"
#include "platform/ProgramFile.h"
#include "ui/HelpContext.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

HelpViewer &HelpViewer::Instance()
{
    // Created on the first call and shared from then on.
    static HelpViewer viewer;
    return viewer;
}

HelpViewer::HelpViewer() : m_applicationFile(QStringLiteral("help/index.htm")), m_backend(std::make_unique<GuideHelpBackend>()) {}

HelpViewer::~HelpViewer() = default;

QString HelpViewer::HelpFile(const QString &named) const
{
    QString file = named.isEmpty() ? m_applicationFile : named;
    if (file.isEmpty()) return {};
    // Absolute names are kept as given; separators become the platform's native ones in both
    // cases.
    if (QFileInfo(file).isRelative()) file = ProgramDataPath(file);
    return QDir::toNativeSeparators(file);
}

bool HelpViewer::CanShow(const QString &file)
{
    const qsizetype dot = file.lastIndexOf('.');
    // A name without a dot is refused. A dot in a folder name only counts when it is the last dot:
    // "my.dir/guide" gives ".dir/guide" and is refused.
    if (dot < 0) return false;
    const QString ext = file.mid(dot);
    for (const char *e : {".chm", ".htm", ".html"})
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString HelpViewer::TopicName(const QString &topic)
{
    const qsizetype dot = topic.lastIndexOf('.');
    const QString ext = dot < 0 ? QString() : topic.mid(dot).toLower();
    // "intro.HTM" is returned as is, while "intro.txt" becomes "intro.txt.htm".
    if (ext == QLatin1String(".htm") || ext == QLatin1String(".html")) return topic;
    return topic + QStringLiteral(".htm");
}

bool HelpViewer::Send(HelpRequest request)
{
    // HH_GET_LAST_ERROR is never forwarded, and after SetBackend(nullptr) every request returns
    // false.
    if (request.command == HH_GET_LAST_ERROR || !m_backend) return false;
    return m_backend->Show(request);
}

bool HelpViewer::ShowContext(int topic, QWidget *owner, const QString &file)
{
    const QString f = HelpFile(file);
    if (!CanShow(f)) return false;
    return Send({HH_HELP_CONTEXT, f, {}, topic, owner});
}

bool HelpViewer::ShowTopic(const QString &topic, QWidget *owner, const QString &file)
{
    const QString f = HelpFile(file);
    if (!CanShow(f)) return false;
    return Send({HH_DISPLAY_TOPIC, f, f + QStringLiteral("::/") + TopicName(topic), 0, owner});
}

bool HelpViewer::ShowTableOfContents(QWidget *owner, const QString &file)
{
    const QString f = HelpFile(file);
    if (!CanShow(f)) return false;
    return Send({HH_DISPLAY_TOC, f, {}, 0, owner});
}

QStringList HelpViewer::KeywordStrings(const QString &keyword) const
{
    return {QStringLiteral("%1: %2").arg(ViewerName(), keyword)};
}

int HelpViewer::ChooseString(const QStringList &offered)
{
    for (int i = 0; i < offered.size(); ++i)
        if (offered[i].section(':', 0, 0) == ViewerName()) return i;
    return offered.isEmpty() ? -1 : 0;
}

bool HelpViewer::ShowKeywordString(const QString &offered, QWidget *owner, const QString &file)
{
    const QString f = HelpFile(file);
    if (!CanShow(f)) return false;
    const qsizetype colon = offered.indexOf(':');
    // "HTMLHelpViewer: salary" yields "salary"; text without a colon is taken whole.
    const QString keyword = (colon < 0 ? offered : offered.mid(colon + 1)).trimmed();
    return Send({HH_DISPLAY_INDEX, f, keyword, 0, owner});
}

void HelpViewer::CloseAll()
{
    // Sent with no file and without the CanShow check, so the back end receives it whatever the
    // application file is.
    Send({HH_CLOSE_ALL, {}, {}, 0, nullptr});
}

namespace {
class HelpKeyFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
            && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // the event reaches the focus widget first; answer once, from its window's number
            if (w == QApplication::focusWidget() || w == w->window()) {
                // a window without a page of its own opens the contents
                if (int topic = HelpContextOf(w)) HelpViewer::Instance().ShowContext(topic, w->window());
                else HelpViewer::Instance().ShowTableOfContents(w->window());
                // Consuming F1 keeps the widget itself from also handling the key.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}

void HelpViewer::InstallHelpKey(QObject *application)
{
    // A second call replaces the filter; destroying the old QObject removes it from the
    // application's filters.
    m_keyFilter = std::make_unique<HelpKeyFilter>();
    application->installEventFilter(m_keyFilter.get());
}
