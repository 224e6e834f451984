#pragma once
// Runs a TransferProtocol for the main dialog: opens the link, carries frames
// from the reading thread into the protocol, drives its timers with QTimers
// and hands its log lines, messages and progress to the LinkReporter.
// Lives on the dialog's thread; everything here runs there.

#include <QObject>
#include <QTimer>

#include <string>

#include "CSerialPort.h"
#include "TransferProtocol.h"

namespace rdx {

class ReaderLink : public QObject {
    Q_OBJECT
public:
    ReaderLink(LinkReporter* reporter, ReaderImageBuilder* builder, ReceivedImageSink* sink,
               QObject* parent = nullptr);
    ~ReaderLink() override;

    // Shorter intervals let tests run the timers quickly.
    void SetTimings(const ProtocolTimings& timings) { protocol_.SetTimings(timings); }

    // `OpenLink` followed by the first request. False when the port could not be
    // opened (already reported) or a transfer is running.
    bool StartSend(const std::string& portName);
    bool StartReceive(const std::string& portName);
    void Abort();

    bool Busy() const { return protocol_.Busy(); }
    const TransferProtocol& Protocol() const { return protocol_; }
    CSerialPort& Port() { return port_; }

signals:
    void TransferEnded(rdx::TransferOutcome outcome);

private:
    bool OpenLink(const std::string& portName);
    void OnFramesWaiting();
    void OnTimeout(TimerId id);
    void Run(const Actions& actions);
    QTimer& TimerFor(TimerId id);

    LinkReporter* reporter_;
    CSerialPort port_;
    TransferProtocol protocol_;
    QTimer identifyTimer_, resendTimer_, eraseTimer_;
    int resendInterval_[3] = {0, 0, 0};  // interval after the first wait, by timer
};

}  // namespace rdx
