#pragma once
// Program-wide settings of the register: the command line and the data folder.
#include <QString>
#include <QStringList>

namespace oxr {

struct TStartOptions {
    QStringList params;      // the command-line parameters, without the program name
    bool multiUser = false;  // "DB_NAME=..." "ST_NAME=..."
    QString mainDb = QStringLiteral("OXRKBV.FDB");
    QString staticDb = QStringLiteral("STATIC.FDB");
    bool noCheckDigit = false;  // first parameter exactly "NOCHECKDIGIT"
    bool kcr = false;           // first parameter "KCR" in any case

    // The i-th command-line word, counted from 1; "" beyond the count.
    QString ParamStr(int i) const { return i >= 1 && i <= params.size() ? params[i - 1] : QString(); }
    int ParamCount() const { return static_cast<int>(params.size()); }
    bool HasParam(const QString& word) const;  // any parameter equal to word, ignoring case
};

TStartOptions ParseCommandLine(const QStringList& params);

// The options of this run (set once by the program body; tests may replace them).
const TStartOptions& StartOptions();
void SetStartOptions(const TStartOptions& options);

// Where the databases and every file of the register live: the folder set
// for this run, else $OXR2_DATA, else the folder chosen at a first start
// (remembered in DataFolderChoiceFile()), else ~/.local/share/oxr2. The
// program makes it its current directory at start, so relative file names
// resolve there.
QString DataFolder();
// The data folder of this run, chosen at its start.
void SetDataFolder(const QString& folder);
// $XDG_CONFIG_HOME/oxr2/data-folder (~/.config/oxr2/data-folder): one line,
// the folder a user chose instead of the default one.
QString DataFolderChoiceFile();
// Writes the choice (a partly written file never replaces a good one).
bool RememberDataFolder(const QString& folder);

// The register's data (databases, backups, logs, imported and exported files)
// is for the data folder's owner and group only: every file the program and
// its tools make there gets the databases' mode 0660 or stricter, folders
// 0770. Set first thing by every program that writes in the data folder;
// the programs it starts (gbak, rdx) inherit it. Returns the previous mask.
inline constexpr unsigned kPrivateUmask = 007;
unsigned UsePrivateFileMode();

// A file of this name in the data folder marks an embedded-only installation:
// the local database files are opened with the embedded engine even when the
// command line names server databases.
inline const char* kEmbeddedMarker = "fbembed";

}  // namespace oxr
