#pragma once
// The database client library catches SIGINT and SIGTERM for itself: on either it closes every
// connection of the process, which then goes on with nothing but "connection shutdown" errors.
// The library asks its shutdown callbacks first; ours refuses the shutdown and passes the
// request on, so that the program ends the ordinary way (closing its main window).

// From now on a signal the library would end the connections for calls `forward` instead (on
// the library's shutdown thread: `forward` must be safe there, e.g. a write into a pipe).
// Registered once; a later call only changes `forward`.
void RouteEngineSignalsTo(void (*forward)());
