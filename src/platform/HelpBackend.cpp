/*
 * Starts an external compiled-help viewer for a request, trying the programs in a fixed order and
 * using the first one found on the search path. Each started process deletes itself when it
 * finishes or fails. m_processes keeps guarded pointers, so a close-all request can terminate the
 * processes still alive and the destructor can cut their connections.
 */
#include "platform/HelpBackend.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

DesktopHelpBackend::~DesktopHelpBackend()
{
    // Drops every connection of each process still alive, including the finished and errorOccurred
    // links to deleteLater.
    for (auto &p : m_processes)
        if (p) static_cast<QProcess *>(p.data())->disconnect();
}

bool DesktopHelpBackend::Show(const HelpRequest &request)
{
    if (request.command == HH_CLOSE_ALL) {
        for (auto &p : m_processes) {
            if (auto *proc = qobject_cast<QProcess *>(p.data())) proc->terminate();
        }
        m_processes.clear();
        return true;
    }
    if (!QFileInfo::exists(request.file)) return false;

    // Viewers of compiled help files, with how each opens a topic number.
    struct Viewer { const char *program; QStringList (*args)(const HelpRequest &); };
    static const Viewer viewers[] = {
        {"hh", [](const HelpRequest &r) {
             // hh opens a topic number with -mapid, e.g. context 42 gives "-mapid 42 file". A
             // named topic is passed in place of the file. Other commands pass just the file.
             return r.command == HH_HELP_CONTEXT ? QStringList{"-mapid", QString::number(r.context), r.file}
                                                 : QStringList{r.command == HH_DISPLAY_TOPIC ? r.argument : r.file}; }},
        {"xchm", [](const HelpRequest &r) {
             return r.command == HH_HELP_CONTEXT ? QStringList{"-c", QString::number(r.context), r.file} : QStringList{r.file}; }},
        {"kchmviewer", [](const HelpRequest &r) { return QStringList{r.file}; }},
        {"chmsee", [](const HelpRequest &r) { return QStringList{r.file}; }},
    };
    for (const Viewer &v : viewers) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(v.program));
        if (program.isEmpty()) continue;
        auto *proc = new QProcess(QCoreApplication::instance());
        QObject::connect(proc, &QProcess::finished, proc, &QObject::deleteLater);
        QObject::connect(proc, &QProcess::errorOccurred, proc, &QObject::deleteLater);
        proc->start(program, v.args(request));
        m_processes.emplace_back(proc);
        return true;
    }
    return false;
}
