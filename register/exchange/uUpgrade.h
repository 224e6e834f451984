#pragma once
// What oxr2-upgrade does: waits for the register to end, keeps its program
// file under the old name, puts the new one in its place and starts it with
// "UPDATED". Every step that fails leaves the previous program in place.
#include <QString>
#include <functional>

namespace oxr {

struct TUpgradeInput {
    QString folder;          // the program folder; the names are relative to it
    QString oldName;         // where the running program is kept ("oxr2_OLD")
    QString currentName;     // the program file ("oxr2")
    QString newName;         // the downloaded program ("Update/OXR2.EXE")
    qint64 registerPid = 0;  // the register, which must end first
    int waitMilliseconds = 120000;
    // The renames (a test makes one fail).
    std::function<bool(const QString& from, const QString& to)> rename;
};

struct TUpgradeResult {
    bool ok = false;
    QString message;  // for the user when not ok
};

TUpgradeResult RunUpgrade(const TUpgradeInput& in);

}  // namespace oxr
