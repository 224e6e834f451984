#include "ProgramEnd.h"

#include "FbDatabase.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace oxr {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

int signalPipe[2] = {-1, -1};
std::atomic<bool> installed{false};
// Whether the main thread takes the end; held while the end is handed over,
// so the application object cannot go away under the hand-over.
std::mutex handOver;
bool toMainThread = false;

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    return set;
}

// Whatever system call the signal interrupted reports EINTR through errno,
// which the caller reads after the handler returns: it is kept as it was.
void onSignal(int sig) {
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

void installHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kEndingSignals) ::sigaction(sig, &sa, nullptr);
}

void note(const char* text) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Hands the first signal to the main thread; a second one, or the main
// thread still running after the grace time, ends the process here.
void watch() {
    unsigned char sig = 0;
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], &sig, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
    const int status = 128 + sig;
    {
        std::lock_guard<std::mutex> lock(handOver);
        if (toMainThread)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [status] { EndProgram(status); }, Qt::QueuedConnection);
    }
    pollfd p{signalPipe[0], POLLIN, 0};
    while (::poll(&p, 1, kEndingGraceMs) < 0 && errno == EINTR) {
    }
    note("oxr2: still busy after the signal; ended without closing the databases\n");
    ::_exit(status);
}

// exit() from inside the loop: the window system's connection is lost.
void closeAtExit() {
    FbDatabase::CloseAll();
}

}  // namespace

void InstallEndingSignals() {
    if (installed) return;
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);  // a handler never blocks
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    FbDatabase::InstallClientSignalHandlers();
    installHandlers();
    installed = true;
    std::thread(watch).detach();
}

void AcceptEndingSignals() {
    if (!installed) return;
    {
        std::lock_guard<std::mutex> lock(handOver);
        toMainThread = QCoreApplication::instance() != nullptr;
    }
    std::atexit(closeAtExit);
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void EndingSignalsLeaveMainThread() {
    std::lock_guard<std::mutex> lock(handOver);
    toMainThread = false;
}

void EndProgram(int status) {
    FbDatabase::CloseAll();
    std::fflush(nullptr);
    ::_exit(status);
}

EndingSignalsHeldBack::EndingSignalsHeldBack() {
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

EndingSignalsHeldBack::~EndingSignalsHeldBack() {
    if (installed) {
        for (int sig : kEndingSignals) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != onSignal) {
                installHandlers();
                break;
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace oxr
