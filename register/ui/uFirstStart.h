#pragma once
// A start on a data folder without databases (single-user start): the user
// chooses between a new register there and another folder, and whether the
// new register gets the demo data; the databases are then made as
// oxr2-newdb makes them. Talks to the user only through Dialogs().
#include <QString>
#include <functional>

namespace oxr {

class IExchangeProgress;

struct TFirstStartInput {
    QString folder;                                      // the data folder of this start
    QString demoSource;                                  // run files of the demo reference data
    std::function<bool(const QString&)> rememberFolder;  // keeps a folder chosen instead
    IExchangeProgress* progress = nullptr;               // the static update's progress, may be null
};

struct TFirstStartResult {
    enum class Outcome {
        Ready,      // both databases were there: nothing was asked
        Created,    // the missing databases were made
        Cancelled,  // the user ended the start
    };
    Outcome outcome = Outcome::Cancelled;
    QString folder;  // the data folder to work in (another one when the user chose it)
};

// Asks until both databases of a folder are there or the user cancels; the
// folder it ends in becomes this run's data folder and current directory,
// and is remembered when it is not the one it started from.
TFirstStartResult FirstStart(const TFirstStartInput& in);

}  // namespace oxr
