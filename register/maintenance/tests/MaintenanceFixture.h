#pragma once
// Both databases with the demo reference data applied and the code table of a
// new register database; scripted dialogs; windows under the offscreen platform.
#include "DbFixture.h"
#include "IMainWindow.h"

namespace oxr::test {

// A main window that only keeps the selections and the hint panel.
class TMainWindowStub : public IMainWindow {
public:
    void SetHintDisplay(QLabel*) override {}
    void ShowHint(const QString&) override {}
    void SetMenuEnabled(bool) override {}
    void SetMenuItemEnabled(const QString&, bool) override {}
    TSessionSelections& Selections() override { return selections; }
    QWidget* WindowWidget() override { return nullptr; }
    void SetGaugeVisible(bool) override {}
    bool GaugeVisible() const override { return false; }
    void SetGaugeMaximum(int) override {}
    void SetGaugeValue(int) override {}
    int GaugeValue() const override { return 0; }
    void SetGaugeText(const QString&) override {}
    bool LogVisible() const override { return false; }
    void ShowLog(int, int, int, int) override {}
    void HideLog() override {}
    void ClearLog() override {}
    void AddLogLine(const QString&) override {}
    void RepaintLog() override {}
    void Repaint() override {}

    TSessionSelections selections;
};

class MaintenanceTest : public DbTest {
protected:
    MaintenanceTest();

    void Link(const QString& key, int edi);
    // An animal of `estabCde` in management herd `subHerd` and class `cls`.
    void AddAnimal(int no, const QString& active, int subHerd, int cls);
};

}  // namespace oxr::test
