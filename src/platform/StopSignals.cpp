/*
 * Turns SIGTERM and SIGINT into a shared atomic flag and the last signal number, which the rest of
 * the program polls. SA_RESTART lets interrupted system calls continue. Off Unix the flag is
 * returned but never set.
 */
#include "platform/StopSignals.h"
#include <QtGlobal>

namespace {
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
}

#ifdef Q_OS_UNIX
#include <csignal>

namespace {
// Only what is safe in a signal handler: two lock-free stores.
void OnStopSignal(int sig)
{
    g_signal.store(sig);
    g_stop.store(true);
}
}

void HandleStopSignals(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

const std::atomic<bool> &CatchStopSignals()
{
    HandleStopSignals(OnStopSignal);
    return g_stop;
}

#else

const std::atomic<bool> &CatchStopSignals()
{
    return g_stop;
}

void HandleStopSignals(void (*)(int)) {}

#endif

int StopSignalNumber()
{
    return g_signal.load();
}
