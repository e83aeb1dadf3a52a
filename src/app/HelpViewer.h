#pragma once
// The help viewer: serves every help request of the program from the user guide
// "help/index.htm" beside the program (or in the installed data folder). Requests are routed
// here (file, topic and keyword rules) and handed to a back end that shows them: the program's
// help window for the guide, the desktop's viewer for a compiled help file.
#include "platform/HelpBackend.h"
#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class QWidget;

class HelpViewer {
public:
    static HelpViewer &Instance();
    HelpViewer();
    ~HelpViewer();

    static QString ViewerName() { return QStringLiteral("HTMLHelpViewer"); }

    // The application's help file (start-up sets "help/index.htm", the guide's contents).
    void SetApplicationHelpFile(const QString &name) { m_applicationFile = name; }
    QString ApplicationHelpFile() const { return m_applicationFile; }
    void SetBackend(std::unique_ptr<HelpBackend> backend) { m_backend = std::move(backend); }

    // The file a request goes to: the one the caller names, else the application's; a relative
    // name is taken from the program's folder (or the installed data folder).
    QString HelpFile(const QString &named = {}) const;
    // Only ".chm", ".htm" and ".html" files are served (extensions compared without regard to case).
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

    // F1 anywhere asks for the topic number of the window it was pressed in (the contents for
    // a window without one).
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
