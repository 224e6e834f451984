#pragma once
// The demo data a new user may load to try the program: invented reference
// data, written as run files of the static data update, and an invented
// register to look at (keepers linked, management herds, classes, tagged and
// unapplied tags, an open arrival, a closed departure and a termination
// register). Neither belongs in a real keeper's register: the real reference
// data comes with the first static update.
#include <QString>

namespace oxr {

class IExchangeProgress;
class TdmGlobal;

struct TDemoOutcome {
    bool ok = false;
    QString error;  // why not, in words (the static update may also have shown its own message)
};

// Applies to STATIC.FDB of the data folder that is the current directory
// every run of the run files in `source` (CONTROL.TXT and <n>.OXR) that the
// database has not applied yet, through the static data update itself. The
// files are copied into Import first; files already there are kept. Runs
// the database has are left alone, so applying again changes nothing.
TDemoOutcome ApplyDemoReferenceData(TdmGlobal& dm, const QString& source, IExchangeProgress& progress);

// Writes the demo register into an empty register database (no keeper
// linked, no animal) in one transaction, through the same functions the
// windows use; the demo reference data must be in the static database.
// Refused, with nothing written, when the register is not empty. Dates are
// counted back from today.
TDemoOutcome ApplyDemoRegister(TdmGlobal& dm);

}  // namespace oxr
