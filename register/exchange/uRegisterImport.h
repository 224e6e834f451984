#pragma once
// Entering the departures and arrivals captured on the reader: each reading
// names the permit of an open register; every animal goes through the
// movement rules, the weight read becomes a weighing row. One transaction per
// file: a failed write leaves the register as it was.
#include "uReaderFile.h"

#include <functional>
#include <optional>

namespace oxr {

class TdmGlobal;

struct TRegisterImportInput {
    TdmGlobal& dm;
    QString folder{};        // where "RDX.$$$$" and "errors.txt" live
    bool fileOnly = false;   // FILE: import the existing "RDX.$$$$" without the reader
    TRunReader runReader{};  // empty: the real reader manager
    // Arrivals: the breed of the arriving animals from the selection window in
    // breed mode; nullopt when the user left it.
    std::function<std::optional<int>()> chooseBreed{};
    // Opens "errors.txt" for the user (the desktop's viewer); empty: not opened.
    std::function<void(const QString& path)> openFile{};
};

struct TRegisterImportResult {
    enum class Outcome { NotRun, Cancelled, Committed, RolledBack };
    Outcome outcome = Outcome::NotRun;
    int linked = 0;      // animals put on a register
    int changed = 0;     // details of animals already on the register replaced
    int repaired = 0;    // active flags set right, not put on a register
    int weighings = 0;   // weighing rows inserted or changed
    int replaced = 0;    // tags replaced
    int refused = 0;     // readings refused (listed in "errors.txt" or by the movement rules)
    QStringList errors;  // the lines of "errors.txt"
};

TRegisterImportResult bbrMenuIportNewRegisters(const TRegisterImportInput& in);
TRegisterImportResult bbrMenuIportArrivalRegisters(const TRegisterImportInput& in);

}  // namespace oxr
