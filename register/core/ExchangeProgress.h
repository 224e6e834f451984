#pragma once
// What long-running functions (exchange, maintenance, reader preparation)
// need of the main window: its progress gauge (spSkinGauge1), its progress log
// list (ListBox1) and a repaint. The main window implements this; tools and
// tests use their own.
#include <QString>

namespace oxr {

class IExchangeProgress {
public:
    virtual ~IExchangeProgress() = default;

    // The gauge.
    virtual void SetGaugeVisible(bool visible) = 0;
    virtual bool GaugeVisible() const = 0;
    virtual void SetGaugeMaximum(int maximum) = 0;
    virtual void SetGaugeValue(int value) = 0;
    virtual int GaugeValue() const = 0;
    virtual void SetGaugeText(const QString& text) = 0;  // the progress text shown on it

    // The progress log list.
    virtual bool LogVisible() const = 0;
    virtual void ShowLog(int top, int left, int height, int width) = 0;  // place it and show it
    virtual void HideLog() = 0;
    virtual void AddLogLine(const QString& line) = 0;
    virtual void ClearLog() = 0;
    virtual void RepaintLog() = 0;

    // Repaint the main window (paint events are processed; no input is taken).
    virtual void Repaint() = 0;

    // While set, an FTP transfer moves the gauge by its byte count (uploads and
    // program updates); the static data update clears it, so the gauge counts
    // files there.
    bool InternalShow() const { return internalShow_; }
    void SetInternalShow(bool value) { internalShow_ = value; }

    // Shows the gauge at `value` of `maximum` with `text`.
    void ShowGauge(int maximum, const QString& text, int value) {
        SetGaugeMaximum(maximum);
        SetGaugeText(text);
        SetGaugeValue(value);
        SetGaugeVisible(true);
    }

private:
    bool internalShow_ = false;
};

// For callers without a window (tools): nothing is shown; the gauge's value
// and what is visible are kept, since the functions read them back.
class TSilentProgress : public IExchangeProgress {
public:
    void SetGaugeVisible(bool v) override { gaugeVisible_ = v; }
    bool GaugeVisible() const override { return gaugeVisible_; }
    void SetGaugeMaximum(int) override {}
    void SetGaugeValue(int v) override { value_ = v; }
    int GaugeValue() const override { return value_; }
    void SetGaugeText(const QString&) override {}
    bool LogVisible() const override { return logVisible_; }
    void ShowLog(int, int, int, int) override { logVisible_ = true; }
    void HideLog() override { logVisible_ = false; }
    void AddLogLine(const QString&) override {}
    void ClearLog() override {}
    void RepaintLog() override {}
    void Repaint() override {}

private:
    bool gaugeVisible_ = false, logVisible_ = false;
    int value_ = 0;
};

// The FTP client's progress event (IdFTP1.OnWork): moves the gauge to the
// byte count while progress.InternalShow() is set and the gauge is visible.
void IdFTP1Work(IExchangeProgress& progress, qint64 AWorkCount);

}  // namespace oxr
