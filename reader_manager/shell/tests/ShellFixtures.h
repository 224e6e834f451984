// What the shell's tests share: a small application program the compiler
// takes, and a wait that keeps the event loop running.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace rdx::test {

// TABLE: EID (A, 8) and HERD (S, 5); LOG: TAG (A, 8) and WGHT (S, 4).
inline constexpr char kApplication[] =
    "HEADER\nAPP\n01/01/2020\n00:00:00\ndd/mm/yyyy\nhh:mm:ss\n;\nLOG_true\n.\nEND\n"
    "TABLE\nEID;A;1;1;1;########;;\nHERD;S;0;1;1;&&&&&;;\nEND\n"
    "LOG\nTAG;A;0;1;1;########;;\nWGHT;S;0;1;1;####;;\nEND\n"
    "MACRO\nbegin_macro:NEW_REC\nbegin_action_area\nend_action_area\nbegin_screen\nend_screen\n"
    "begin_control_area\nend_control_area\nend_macro\nEND\nMENU\nM0:NEW_REC\nEND\n";

// Runs the event loop until done() or ms have passed; done() at the end.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace rdx::test
