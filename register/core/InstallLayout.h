#pragma once
// Where the programs find their own parts. An installed program finds them
// relative to its own folder (<prefix>/bin beside <prefix>/lib/herdvane and
// <prefix>/share/herdvane), so a package unpacked anywhere works the same; a
// program run from the build tree, which has no such folders beside it, uses
// the build tree's and the source tree's. Nothing here reads the environment.
#include <QString>

namespace oxr {

// The folder of the running executable, symbolic links resolved.
QString ProgramFolder();

// True when the package's private folders lie beside the program.
bool RunsInstalled();

// The engine configuration folder (firebird.conf) the programs point
// FIREBIRD at: <prefix>/lib/herdvane/firebird, or build/firebird.
QString EngineConfigFolder();
// The installed engine's own folder (its message file), for an engine
// configuration folder that has no firebird.msg beside it.
QString EngineHomeFolder();

// The demo data: the run files of the demo reference data
// (<prefix>/share/herdvane/demo/static, or demo/static of the source tree).
QString DemoStaticDataFolder();

// The user guide's first page (<prefix>/share/herdvane/guide/index.html, or
// doc/guide/index.html of the source tree).
QString UserGuideFile();

// A helper program of ours: beside the running program when it is there
// (the build tree, and the programs of <prefix>/bin), else in the package's
// private folder <prefix>/lib/herdvane.
QString HelperProgram(const QString& name);

}  // namespace oxr
