/*
 * Runs a TransferProtocol on the dialog's thread. Each protocol entry point returns a list of
 * actions, and Run carries them out in order on the serial port, the three QTimers, the reporter
 * and the TransferEnded signal. Received frames reach the protocol through OnFramesWaiting, which
 * drops any frame from an earlier write generation. Timer expiries reach it through OnTimeout. The
 * flush callback lets the protocol have actions already collected executed in the middle of a
 * step.
 */
#include "ReaderLink.h"

namespace rdx {

ReaderLink::ReaderLink(LinkReporter* reporter, ReaderImageBuilder* builder, ReceivedImageSink* sink,
                       QObject* parent)
    : QObject(parent), reporter_(reporter), port_(reporter), protocol_(builder, sink) {
    // Registering the type lets TransferOutcome travel through queued signal connections as well
    // as direct ones.
    qRegisterMetaType<rdx::TransferOutcome>("rdx::TransferOutcome");
    // Swapping the pending list out first means the actions run once, and the protocol keeps
    // appending to an empty list afterwards. Without the swap they would run again when the
    // caller's list is returned.
    protocol_.SetFlush([this](Actions& pending) {
        Actions now;
        now.swap(pending);
        Run(now);
    });
    // Automatic: a COM port's frames, cut on this thread, are handled at once;
    // the USB reading thread's frames are queued over to this thread.
    connect(&port_, &CSerialPort::FramesWaiting, this, &ReaderLink::OnFramesWaiting);
    // One QTimer per TimerId; the lambda captures the id so OnTimeout knows which protocol timer
    // fired.
    for (TimerId id : {TimerId::Identify, TimerId::Resend, TimerId::Erase}) {
        QTimer& t = TimerFor(id);
        t.setTimerType(Qt::PreciseTimer);
        connect(&t, &QTimer::timeout, this, [this, id] { OnTimeout(id); });
    }
}

// The link is stopped before the port and timers are destroyed with the object.
ReaderLink::~ReaderLink() {
    port_.StopLink();
}

// Any id other than Identify and Erase maps to the resend timer, matching TransferProtocol::State.
QTimer& ReaderLink::TimerFor(TimerId id) {
    switch (id) {
        case TimerId::Identify:
            return identifyTimer_;
        case TimerId::Erase:
            return eraseTimer_;
        default:
            return resendTimer_;
    }
}

// Indexes resendInterval_: Identify 0, Resend 1, Erase 2.
static int TimerIndex(TimerId id) {
    return id == TimerId::Identify ? 0 : id == TimerId::Erase ? 2 : 1;
}

bool ReaderLink::OpenLink(const std::string& portName) {
    // The port always opens at the fast speed. Only the identify timer switches speeds afterwards.
    int result = port_.OpenPort(portName, kLinkDescriptions, kSpeedFast, 'N', 8, 1, 1, 512);
    if (result == kOpenOk) return true;
    const char text[] =
        "Selected communication port not available.\r\nPlease check power, cables, drivers and "
        "communication port settings.";
    // The reporter may be null; the failure is then only visible in the false result.
    if (reporter_) {
        reporter_->AppendLog(std::string(text) + "\r\n");
        reporter_->ReportWarning(text, MessageIcon::Exclamation);
    }
    return false;
}

bool ReaderLink::StartSend(const std::string& portName) {
    // Busy is tested first, so a port in use by a running transfer is never reopened.
    if (Busy() || !OpenLink(portName)) return false;
    Run(protocol_.StartSend());
    return true;
}

bool ReaderLink::StartReceive(const std::string& portName) {
    if (Busy() || !OpenLink(portName)) return false;
    Run(protocol_.StartReceive());
    return true;
}

void ReaderLink::Abort() {
    Run(protocol_.Abort());
}

void ReaderLink::OnFramesWaiting() {
    std::vector<ReceivedFrame> frames;
    port_.TakeFrames(frames);
    for (const ReceivedFrame& f : frames) {
        // Frames that were on their way before the last request went out are late
        // or repeated answers to an earlier one (the serial port purges them too).
        if (f.generation != port_.WriteGeneration()) continue;
        // The protocol itself ignores answers that do not fit its current step.
        Run(protocol_.OnFrame(f.bytes));
    }
}

void ReaderLink::OnTimeout(TimerId id) {
    QTimer& t = TimerFor(id);
    // A timer starts with its first wait (value) and the later interval (value2) is stored. On the
    // first expiry the timer is switched to that interval. For example, the clock request waits
    // clockFirstMs once, then resendMs between resends.
    int interval = resendInterval_[TimerIndex(id)];
    if (t.interval() != interval) t.setInterval(interval);
    Run(protocol_.OnTimer(id));
}

// Actions run in list order. For example, StopLink precedes Ended, so the port is stopped before
// TransferEnded is emitted.
void ReaderLink::Run(const Actions& actions) {
    for (const LinkAction& a : actions) {
        switch (a.kind) {
            case LinkAction::SendFrame:
                port_.WriteBytes(a.bytes.data(), a.bytes.size());
                break;
            case LinkAction::SetSpeed:
                port_.SetSpeed(a.value);
                break;
            case LinkAction::StartTimer:
                // The interval is stored before starting, so OnTimeout can apply it on the first
                // expiry.
                resendInterval_[TimerIndex(a.timer)] = a.value2;
                TimerFor(a.timer).start(a.value);
                break;
            case LinkAction::StopTimer:
                TimerFor(a.timer).stop();
                break;
            case LinkAction::Log:
                if (reporter_) reporter_->AppendLog(a.text);
                break;
            case LinkAction::Message:
                if (reporter_) reporter_->ReportMessage(a.text, a.caption, a.icon);
                break;
            case LinkAction::Warning:
                if (reporter_) reporter_->ReportWarning(a.text, a.icon);
                break;
            case LinkAction::ProgressRange:
                if (reporter_) reporter_->SetProgressRange(a.value, a.value2);
                break;
            case LinkAction::Progress:
                if (reporter_) reporter_->SetProgress(a.value);
                break;
            case LinkAction::StopLink:
                port_.StopLink();
                break;
            case LinkAction::Ended:
                // The outcome travels with the signal because Finish has already reset the
                // protocol's state.
                emit TransferEnded(a.outcome);
                break;
        }
    }
}

}  // namespace rdx
