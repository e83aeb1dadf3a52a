#pragma once
// SIGTERM and SIGINT as a flag that long work looks at between its steps: the command-line tool
// has no event loop to hear them in, and once the database is detached nobody else takes them.
#include <atomic>

// Catches SIGTERM and SIGINT from now on; the flag turns true at the first of them. Call it after
// the database client library was attached (the library takes these signals for itself then).
// On systems without these signals the flag stays false.
const std::atomic<bool> &CatchStopSignals();
// The signal that set the flag (SIGTERM, SIGINT), 0 before any.
int StopSignalNumber();
// Puts `handler` on SIGTERM and SIGINT (interrupted reads restarted); the one place that installs
// them, for this flag and for the program's termination request. Nothing on systems without them.
void HandleStopSignals(void (*handler)(int));
