#pragma once
// The main window's reader menu commands: prepare the reader for observations,
// for departure registers and for arrival registers. Each writes "RDX.TXT"
// (and for observations "RDX.$$$") into the data folder and starts the reader
// manager on them. The selection window is run through selectWindow, so the
// main window opens TfrmHerdSelect and tests answer it themselves.
#include "HerdSelectModes.h"

#include <QDate>

#include <functional>

namespace oxr {

class TdmGlobal;
class IMainWindow;

// Shows the selection window in mode Select_What and returns what it left.
using TRunHerdSelect = std::function<THerdSelectResult(int Select_What, const THerdSelectInput& input)>;

// today: the date the animals' ages in "RDX.$$$" are counted to.
void bbrMenuPrepRDXRegistrations(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow,
                                 const QDate& today);
void bbrMenuPrepRDXDeptRegisters(TdmGlobal& dm, IMainWindow& main);
void bbrMenuPrepRDXArrRegisters(TdmGlobal& dm, IMainWindow& main, const TRunHerdSelect& selectWindow);

// The final message: "Preparation is completed." or the notes.
QString PreparationMessage(const QStringList& notes);

}  // namespace oxr
