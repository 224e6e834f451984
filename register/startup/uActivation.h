#pragma once
// The start-up checks and repairs that run once, at the first idle moment
// after the main window has appeared. Windows, the update check, opening a
// file and ending the program come in as hooks, so tests answer them.
#include "HerdSelectModes.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace oxr {

class IExchangeProgress;
class TdmGlobal;

struct TActivationInput {
    TdmGlobal& dm;
    IExchangeProgress& progress;
    QStringList params{};     // the command line, without the program name
    QString programFolder{};  // holds "Update" and the program file
    std::function<void()> CheckProgramUpdates{};
    std::function<void()> OpenContactForm{};
    std::function<void()> OpenKeeperForm{};
    std::function<void()> OpenAnimalClassForm{};
    std::function<void(const QString&)> OpenFile{};  // the system's open command
    std::function<void()> Terminate{};
    // Shows the selection window in mode Select_What and returns what it left.
    std::function<THerdSelectResult(int Select_What, const THerdSelectInput& input)> SelectHerd{};
    QString gbak = QStringLiteral("gbak");
};

// Days between deep checks, and between update checks.
inline constexpr int kDeepCheckDays = 30;
inline constexpr int kUpdateCheckDays = 3;

void Activation(const TActivationInput& in);

// Parts of Activation, for tests and the benchmark.
// Combines rows of one tag, keeper, establishment and stock brand into the
// lowest ANIMAL_NO; each combined row is one transaction. Log to `log`.
void CombineDuplicateAnimals(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log);
// Sets the active flag from the newest movement; returns the rows changed.
int CheckAnimalStatus(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log);

}  // namespace oxr
