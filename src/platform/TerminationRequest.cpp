/*
 * Turns SIGTERM and SIGINT into a call on the event loop through a socket pair. The handler writes
 * one byte into one end. A QSocketNotifier on the other end wakes the loop, drains the pending
 * bytes and calls the stored callback. The pair and the notifier are created once, and later calls
 * only replace the callback and reinstall the handler.
 */
#include "platform/TerminationRequest.h"
#include "platform/StopSignals.h"
#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket pair: [1] is written by the handler and [0] is watched by the notifier; both stay -1
// until it is created.
int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the socket, read on the UI thread.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void RaiseTerminationRequest()
{
    // Does nothing until CatchTerminationRequests has created the socket pair.
    if (g_pipe[1] >= 0) OnSignal(0);
}

void CatchTerminationRequests(QObject *context, std::function<void()> onRequest)
{
    static QSocketNotifier *notifier = nullptr;
    static std::function<void()> handler;
    // Replaced on every call, also when the notifier already exists, so the latest callback wins.
    handler = std::move(onRequest);
    // If the socket pair cannot be made, the callback is stored but no handler is installed.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    if (!notifier) {
        notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char buf[16];
            // Drains up to 16 pending bytes per wakeup, so several signals that arrive together
            // may lead to one handler call.
            [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
            if (handler) handler();
        });
    }
    // Reinstalled on each call, which takes the signals back after the client library has put its
    // own handlers on them.
    HandleStopSignals(OnSignal);
}

#else

void RaiseTerminationRequest() {}
void CatchTerminationRequests(QObject *, std::function<void()>) {}

#endif
