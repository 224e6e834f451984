#pragma once
// How the register ends on SIGTERM, SIGINT and SIGHUP, whatever is open: the
// main thread rolls back and closes every database connection and the process
// ends at once, from the main loop or from any modal window's or wait's loop.
// Nothing that was under way goes on after the signal.
//
// A signal handler only writes the signal's number into a pipe; a thread of
// its own reads it and hands the end to the main thread. A main thread still
// busy (a long statement, a loop that processes no events) after
// kEndingGraceMs is not waited for: the process then ends without closing,
// which the engine survives as it survives a crash.
#include <csignal>

namespace oxr {

class FbDatabase;

constexpr int kEndingGraceMs = 1500;

// Call first in main, before any other thread starts: installs the handlers
// and the thread, and leaves the ending signals blocked in the calling
// thread, so every thread started from it until AcceptEndingSignals() keeps
// them blocked (they reach the main thread only).
void InstallEndingSignals();

// Call once the application object exists: from here on an ending signal
// ends the program on the main thread, and an exit() from inside the loop
// (the display connection lost) closes the databases first. Unblocks the
// signals in the calling thread; one that came before is taken now.
void AcceptEndingSignals();

// Call when the main loop has returned: the program ends its own way, and a
// signal that comes now only ends the process should that take too long.
void EndingSignalsLeaveMainThread();

// Rolls back and closes every open database connection, then ends the
// process with `status` (no destructors, no further work).
[[noreturn]] void EndProgram(int status);

// A connection used on a thread of its own, from now on and at every later
// opening: EndProgram, on the main thread, would close it under that thread's
// statement, so it is left to the engine, which rolls its work back as after
// a crash.
void LeaveOpenAtProgramEnd(FbDatabase& db);

// Holds the ending signals back in this thread while it lives: the database
// client starts its engine's threads on attaching (they inherit the mask, so
// a signal never interrupts them) and installs its own handlers, which would
// shut the engine down under the open windows; at its end the program's
// handlers are put back and a signal that came meanwhile is taken.
class EndingSignalsHeldBack {
public:
    EndingSignalsHeldBack();
    ~EndingSignalsHeldBack();
    EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
    EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;

private:
    sigset_t saved_;  // the thread's mask before
};

}  // namespace oxr
