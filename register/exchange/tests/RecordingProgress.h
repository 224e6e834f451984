/*
 * Implements IExchangeProgress by keeping every call: the current gauge visibility, gauge value
 * and log visibility, each gauge maximum, value and text in call order, the log lines, and where
 * the log was shown, so tests can assert what an exchange drew. Repaint counts its calls and then
 * runs onRepaint, if set, letting a test act at that moment of an exchange.
 */
#pragma once
// The main window's gauge and progress log as the exchange functions drive
// them, recorded for the tests.
#include "ExchangeProgress.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace oxr::test {

class RecordingProgress : public IExchangeProgress {
public:
    void SetGaugeVisible(bool v) override { gaugeVisible = v; }
    bool GaugeVisible() const override { return gaugeVisible; }
    void SetGaugeMaximum(int m) override { maximums << m; }
    void SetGaugeValue(int v) override {
        value = v;
        values.push_back(v);
    }
    int GaugeValue() const override { return value; }
    void SetGaugeText(const QString& t) override { texts << t; }
    bool LogVisible() const override { return logVisible; }
    void ShowLog(int top, int left, int height, int width) override {
        logVisible = true;
        logPlace = {top, left, height, width};
    }
    void HideLog() override { logVisible = false; }
    void AddLogLine(const QString& line) override { log << line; }
    void ClearLog() override { log.clear(); }
    void RepaintLog() override {}
    void Repaint() override {
        ++repaints;
        if (onRepaint) onRepaint();
    }

    bool gaugeVisible = false;
    bool logVisible = false;
    int value = 0;
    int repaints = 0;
    QList<int> maximums;
    std::vector<int> values;
    QStringList texts;
    QStringList log;
    // Filled in ShowLog's order: top, left, height, width.
    std::vector<int> logPlace;
    std::function<void()> onRepaint;
};

}  // namespace oxr::test
