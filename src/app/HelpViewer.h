#pragma once
// The help viewer: serves every help request of the program from the compiled help file
// "virmena4.chm" beside the program. Requests are routed here (file, topic and keyword rules)
// and handed to a back end that shows them; a back end that cannot show the file does
// nothing and says nothing.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class QWidget;

// Commands of the help control, with the numbers it uses.
enum HelpCommand {
    HH_DISPLAY_TOPIC = 0,
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HH_HELP_CONTEXT = 15,
    HH_CLOSE_ALL = 18,
    HH_GET_LAST_ERROR = 20,
};

struct HelpRequest {
    int command = 0;
    QString file;        // full name of the help file ("" for HH_CLOSE_ALL)
    QString argument;    // topic ("file::/topic.htm") or keyword
    int context = 0;     // topic number for HH_HELP_CONTEXT
    QPointer<QWidget> owner;
};

class HelpBackend {
public:
    virtual ~HelpBackend() = default;
    // Shows the request; returns false when it could not (no message either way).
    virtual bool Show(const HelpRequest &request) = 0;
};

// Opens the help file with a compiled-help viewer program found on the machine, if any.
class DesktopHelpBackend : public HelpBackend {
public:
    ~DesktopHelpBackend() override;
    bool Show(const HelpRequest &request) override;
private:
    std::vector<QPointer<QObject>> m_processes;
};

class HelpViewer {
public:
    static HelpViewer &Instance();
    HelpViewer();
    ~HelpViewer();

    static QString ViewerName() { return QStringLiteral("HTMLHelpViewer"); }

    // The application's help file (start-up sets "virmena4.chm").
    void SetApplicationHelpFile(const QString &name) { m_applicationFile = name; }
    QString ApplicationHelpFile() const { return m_applicationFile; }
    void SetBackend(std::unique_ptr<HelpBackend> backend) { m_backend = std::move(backend); }

    // The file a request goes to: the one the caller names, else the application's; a name
    // without a folder is taken from the program's folder.
    QString HelpFile(const QString &named = {}) const;
    // Only ".chm" files are served (the extension compared without regard to case).
    static bool CanShow(const QString &file);
    // "intro" -> "intro.htm"; ".htm" and ".html" (any case) are kept.
    static QString TopicName(const QString &topic);

    bool ShowContext(int topic, QWidget *owner = nullptr, const QString &file = {});
    bool ShowTopic(const QString &topic, QWidget *owner = nullptr, const QString &file = {});
    bool ShowTableOfContents(QWidget *owner = nullptr, const QString &file = {});
    // Keywords: the viewer offers "<name>: <keyword>"; given several offered strings it takes
    // the first that names it, else the first; showing passes the text after the first ":".
    QStringList KeywordStrings(const QString &keyword) const;
    static int ChooseString(const QStringList &offered);
    bool ShowKeywordString(const QString &offered, QWidget *owner = nullptr, const QString &file = {});
    // Closes every help window (program end).
    void CloseAll();

    // F1 anywhere asks for the topic number of the window it was pressed in.
    void InstallHelpKey(QObject *application);

private:
    bool Send(HelpRequest request);
    QString m_applicationFile;
    std::unique_ptr<HelpBackend> m_backend;
    std::unique_ptr<QObject> m_keyFilter;
};

// The older help path takes nothing, so that the viewer above alone serves the program.
struct WinHelpViewer {
    static bool CanShowKeyword(const QString &) { return false; }
    static bool CanShowTopic(const QString &) { return false; }
    static bool CanShowContext(int) { return false; }
    static QString DefaultHelpFile() { return {}; }
};
