#include "db/EngineSignals.h"
#include <atomic>
#include <ibase.h>

namespace {

std::atomic<void (*)()> g_forward{nullptr};

int OnEngineShutdown(const int reason, const int mask, void *)
{
    // only a shutdown a signal started may be refused; any other goes ahead
    if (mask == fb_shut_confirmation && reason == fb_shutrsn_signal) {
        if (auto forward = g_forward.load()) forward();
        return 1;
    }
    return 0;
}

} // namespace

void RouteEngineSignalsTo(void (*forward)())
{
    static bool registered = false;
    g_forward = forward;
    if (registered) return;
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, OnEngineShutdown, fb_shut_confirmation, nullptr);
    registered = status[1] == 0;
}
