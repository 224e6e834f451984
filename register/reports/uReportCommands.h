#pragma once
// The report commands of the main window's menu: the animal summary, the
// register summary, the movement history of one animal and the tag
// replacement history. They talk to the user through Dialogs() and reach
// the selection window, the report delivery and the desktop's text viewer
// through the hooks, so that they run the same under a test.
#include "TRvSystem.h"

#include <functional>
#include <optional>

namespace oxr {

struct TReportHooks {
    // The herd selection window in mode 4 (establishment) or 5 (establishment
    // and period); nullopt when the user closed it without choosing.
    std::function<std::optional<TReportSelection>(int Select_What)> SelectHerd;
    // Delivers a prepared report (the preview in the program).
    std::function<void(TRvSystem&)> RunReport;
    // Opens a text file with the desktop's viewer.
    std::function<void(const QString& path)> OpenTextFile;
};

void AnimalSummaryClick(TdmGlobal& dm, const TReportHooks& hooks);
void MovementHistoryClick(TdmGlobal& dm, const TReportHooks& hooks);
void AnimalMovementHistoryClick(TdmGlobal& dm, const TReportHooks& hooks);
// Writes "tag_replacement_history.txt" into `folder` (the current directory in the program).
void bbrMenuTagReplHist(TdmGlobal& dm, const TReportHooks& hooks,
                        const QString& folder = QStringLiteral("."));

}  // namespace oxr
