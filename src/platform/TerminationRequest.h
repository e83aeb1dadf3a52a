#pragma once
// A request to end the program from outside (kill -TERM, Ctrl+C, a logout) as an ordinary call
// on the user-interface thread, so that the program ends the way it does when its main window is
// closed. Without it the database client library takes these signals itself: it closes every
// connection and the program stays open with nothing but "connection shutdown" errors.
#include <functional>

class QObject;

// Catches SIGTERM and SIGINT from now on and calls `onRequest` from the event loop of `context`'s
// thread for each. Calling it again (after the client library was loaded or attached) takes the
// signals back. Does nothing on systems without these signals.
void CatchTerminationRequests(QObject *context, std::function<void()> onRequest);

// Passes a termination request on as the signal handler does (safe in a signal handler and on
// any thread): the database layer's hook for the signals the client library catches itself.
void RaiseTerminationRequest();
