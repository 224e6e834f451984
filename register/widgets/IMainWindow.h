#pragma once
// What a window may ask of the main window, and all it may ask: the gauge and
// progress log (with InternalShow), the hint panel, the menu's enabling and
// the selections the register keeps between windows. Windows get it through
// their constructor and never reach the main window's widgets or fields.
#include "ExchangeProgress.h"

class QLabel;
class QWidget;

namespace oxr {

// Choices kept for the run and handed to the windows that use them.
struct TSessionSelections {
    int SiuNo = -1;         // herd selected last in the registers window
    int SortOrder = -1;     // order of the registers window's list
    int Selected_Siu = -1;  // herd selected last in a herd list of any window
    // Options of the last reader preparation; the departure program uses
    // Nine_Digit as the observation or arrival preparation left it.
    bool Extended_Prep = false;
    bool Fast_Prep = true;
    bool Nine_Digit = false;
};

class IMainWindow : public IExchangeProgress {
public:
    // The hint panel of the window on top; status tips of every widget land there.
    virtual void SetHintDisplay(QLabel* panel) = 0;
    virtual void ShowHint(const QString& hint) = 0;
    // The whole menu (off while a register is edited), or one item by its handler name.
    virtual void SetMenuEnabled(bool enabled) = 0;
    virtual void SetMenuItemEnabled(const QString& handler, bool enabled) = 0;
    virtual TSessionSelections& Selections() = 0;
    // The parent of the windows it opens.
    virtual QWidget* WindowWidget() = 0;
};

// Keeps the menu off while it lives: a command that waits for another program
// (the event loop runs meanwhile) lets no other command start before its
// result has been shown.
class TMenuOff {
public:
    explicit TMenuOff(IMainWindow* main) : main_(main) {
        if (main_) main_->SetMenuEnabled(false);
    }
    ~TMenuOff() {
        if (main_) main_->SetMenuEnabled(true);
    }
    TMenuOff(const TMenuOff&) = delete;
    TMenuOff& operator=(const TMenuOff&) = delete;

private:
    IMainWindow* main_;
};

}  // namespace oxr
