#pragma once
// Version texts of the register: the About text and the report heading. The
// values come from build-time constants (the program's version information).
#include <QString>

namespace oxr {

class TdmGlobal;

struct VersionInfo {
    QString companyName, productName, fileDescription, fileVersion, legalCopyright;
    bool present() const { return !fileVersion.isEmpty(); }
};

// The program's own version information; tests may replace it (an empty one
// stands for a program built without version information).
const VersionInfo& ProgramVersion();
void SetProgramVersion(const VersionInfo& info);

// Simple: the file version; otherwise the owner, product, description, version
// and legal lines. Then CR LF and the static data line from dm's LIT_CTRL.
QString Get_Version(TdmGlobal& dm, bool Simple);
// "FileDescription (FileVersion)", empty without version information.
QString Get_Report_Heading();

}  // namespace oxr
