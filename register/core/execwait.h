#pragma once
// Starting other programs (the backup tool, the reader manager, the upgrade
// program). Programs are started directly with an argument list, never
// through a shell, so no text of ours is ever read as shell syntax.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace oxr {

// Starts AppName and waits for it to end while the event loop keeps running
// (windows stay painted, timers fire). False when the program could not be
// started; True once it has ended, whatever its exit status, or when the
// application is quitting. ExitCode, when given, receives the program's exit
// code, or -1 when it did not end normally (crashed, not started, still
// running at quit). Visible only matters where programs get windows of their
// own; a child here inherits the terminal or runs without one.
bool ExecAppWait(const QString& AppName, const QStringList& Args, bool Visible, int* ExitCode = nullptr);
// As ExecAppWait, for a tool whose work is of no use once the register has
// gone (gbak writing a file that the register renames when it ends): the
// program gets a parent-death signal, so it is killed when the register ends,
// also when the register is killed itself, and never runs on alone.
bool ExecAppWaitTied(const QString& AppName, const QStringList& Args, int* ExitCode = nullptr);
// Params as one text, split like a command line: blanks separate arguments,
// double quotes group them (""" is a literal quote). AppName may be enclosed
// in double quotes, as callers write full paths.
bool ExecAppWait(const QString& AppName, const QString& Params, bool Visible, int* ExitCode = nullptr);

// The start record of ExecAppNoWait: what was started and, once started, the
// process id. The program is detached: it lives on when the register ends
// (the upgrade program replaces the register's own file).
struct TShellExecuteInfo {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // empty: the current directory
    bool visible = true;
    qint64 processId = 0;  // 0 when the start failed
};

// Fills ShellExInfo, starts the program and waits at most 100 ms: True when it
// is still running then, False when it has already ended or did not start.
bool ExecAppNoWait(TShellExecuteInfo& ShellExInfo, const QString& AppName, const QStringList& Args);
bool ExecAppNoWait(TShellExecuteInfo& ShellExInfo, const QString& AppName, const QString& Params);

// True while the process with this id exists and has not ended (a detached
// child is reaped by the system, so an ended one leaves at most a zombie).
bool ProcessRunning(qint64 processId);

}  // namespace oxr
