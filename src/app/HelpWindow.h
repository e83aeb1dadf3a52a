#pragma once
// The program's own help window: the Russian user guide (HTML pages in help/ beside the program
// or in the installed data folder), one page per window keyed by the window's topic number.
// No browser or other viewer is needed.
#include "platform/HelpBackend.h"
#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    void ShowPage(const QString &file);
    QString CurrentPage() const;
    QTextBrowser *Browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// Serves the guide's pages in the help window; a compiled help file (.chm) still goes to the
// desktop's viewer.
class GuideHelpBackend : public HelpBackend {
public:
    bool Show(const HelpRequest &request) override;
    // The page a request opens: "<topic>.htm" beside the contents page for a topic number, the
    // named topic page, else the contents page itself; "" when the guide is not there.
    static QString PageFor(const HelpRequest &request);
    HelpWindow *Window() const { return m_window; }

private:
    QPointer<HelpWindow> m_window;
    DesktopHelpBackend m_compiled;
};
