#pragma once
// Showing a compiled help file: the operating system's part of the help viewer. The viewer
// (app/HelpViewer) decides which file, topic or keyword a request names; a back end shows it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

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
    QPointer<QObject> owner;  // the window asking
};

class HelpBackend {
public:
    virtual ~HelpBackend() = default;
    // Shows the request; returns false when it could not (no message either way).
    virtual bool Show(const HelpRequest &request) = 0;
};

// Opens the help file with a compiled-help viewer program of the machine: hh.exe, which every
// Windows has, else the viewers of the Linux desktops.
class DesktopHelpBackend : public HelpBackend {
public:
    ~DesktopHelpBackend() override;
    bool Show(const HelpRequest &request) override;
private:
    std::vector<QPointer<QObject>> m_processes;
};
