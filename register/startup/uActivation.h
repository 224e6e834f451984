#pragma once
// The start-up checks and repairs that run once, at the first idle moment
// after the main window has appeared. Windows, the update check, opening a
// file and ending the program come in as hooks, so tests answer them.
#include "HerdSelectModes.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace oxr {

class IExchangeProgress;
class TdmGlobal;

// What the deep check needs to open the register's databases a second time,
// so that it can run on a thread of its own while the register is in use.
struct TDeepCheckInput {
    QString mainDatabase, staticDatabase;  // empty static: none
    bool mainEmbedded = true, staticEmbedded = true;
    QString userName, password;
    QString gbak = QStringLiteral("gbak");
};

struct TDeepCheckResult {
    bool backupOk = false;
    bool completed = false;  // false when stopped or failed: the next start runs it again
    int changed = 0;         // animals whose active flag was mended
    QStringList combineLog, statusLog;
};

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
    // Runs a due deep check behind the window (after the schema upgrades), so
    // the user can go on working; unset, it runs here, in the user's way.
    std::function<void(const TDeepCheckInput&)> StartDeepCheck{};
};

// Days between deep checks, and between update checks.
inline constexpr int kDeepCheckDays = 30;
inline constexpr int kUpdateCheckDays = 3;

void Activation(const TActivationInput& in);

// Parts of Activation, for tests and the benchmark. `stop`, when given, is
// read between groups: a set flag ends the pass early.
// Combines rows of one tag, keeper, establishment and stock brand into the
// lowest ANIMAL_NO; each combined row is one transaction. Log to `log`.
void CombineDuplicateAnimals(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log,
                             const std::atomic<bool>* stop = nullptr);
// Sets the active flag from the newest movement; returns the rows changed.
// The pass holds no lock; its changes are written in one short transaction
// at the end, each only while the flag is still what the pass read.
// Stopped, it changes nothing and returns -1.
int CheckAnimalStatus(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log,
                      const std::atomic<bool>* stop = nullptr);

// The deep check on the register of `dm`: the automatic backup, then the
// duplicate rows combined and the active flags mended. Throws nothing.
TDeepCheckResult DeepCheck(TdmGlobal& dm, const QString& gbak, IExchangeProgress& progress,
                           const std::atomic<bool>* stop = nullptr);
// The same on connections of its own, opened from `in` (any thread).
TDeepCheckResult DeepCheck(const TDeepCheckInput& in, IExchangeProgress& progress,
                           const std::atomic<bool>* stop = nullptr);
TDeepCheckInput DeepCheckInputOf(TdmGlobal& dm, const QString& gbak);
// What follows a deep check on the window's thread: its two log files, the
// message about mended animals, and the marker of a completed check.
void FinishDeepCheck(const TDeepCheckResult& r, IExchangeProgress& progress,
                     const std::function<void(const QString&)>& openFile);

// A deep check on a thread of its own. The window's `progress` hears of it on
// `context`'s thread, where `done` runs at the end. Destroying the runner
// stops the check and waits for it; a stopped check leaves no marker.
class TDeepCheckRunner {
public:
    TDeepCheckRunner(const TDeepCheckInput& in, IExchangeProgress& progress, QObject* context,
                     std::function<void(const TDeepCheckResult&)> done);
    ~TDeepCheckRunner();
    TDeepCheckRunner(const TDeepCheckRunner&) = delete;
    TDeepCheckRunner& operator=(const TDeepCheckRunner&) = delete;
    bool Running() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace oxr
