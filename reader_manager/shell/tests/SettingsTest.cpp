// config.dta: first start, round trip, short and odd files; the Options
// dialog's controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <random>

#include "CRDManagerDlg.h"
#include "CSetting.h"
#include "ReaderSimulator.h"
#include "Settings.h"

using namespace rdx;

namespace {

// Gives each test its own temporary folder and points RDX_DATA at a "data" subfolder that is not
// created here, so the code under test must create it. The destructor unsets the variable and
// removes everything.
struct DataDir {
    std::filesystem::path path;
    DataDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("rdx_shell_" + std::to_string(rd()) + std::to_string(rd()));
        setenv("RDX_DATA", (path / "data").c_str(), 1);
    }
    ~DataDir() {
        unsetenv("RDX_DATA");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string Config() const { return (path / "data" / "config.dta").string(); }
    static std::string Read(const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& f, const std::string& text) {
        // Creates the parent folders first, so a config can be written before any dialog has made
        // the data folder.
        std::filesystem::create_directories(std::filesystem::path(f).parent_path());
        std::ofstream(f, std::ios::binary) << text;
    }
};

}  // namespace

TEST(RdxSettings, DataFolderComesFromRdxDataOrHome) {
    // The trailing slash is dropped from RDX_DATA.
    setenv("RDX_DATA", "/var/lib/rdx/", 1);
    EXPECT_EQ(DataFolder(), "/var/lib/rdx");
    unsetenv("RDX_DATA");
    // When HOME is unset the expected fallback base is ".", and the folder is ".local/share/rdx"
    // under it.
    const std::string home = getenv("HOME") ? getenv("HOME") : ".";
    EXPECT_EQ(DataFolder(), home + "/.local/share/rdx");
}

TEST(RdxSettings, FirstStartCreatesTheFolderAndADefaultConfig) {
    DataDir dir;
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    // Nine lines: four empty paths, the two flags as 0, '#' as prefix, COM use 0, and a last empty
    // line.
    EXPECT_EQ(DataDir::Read(dir.Config()), "\r\n\r\n\r\n\r\n0\r\n0\r\n#\r\n0\r\n\r\n");
    // With no port stored and COM use off, USB is the port used.
    EXPECT_EQ(dlg.PortName(), "USB");
}

TEST(RdxSettings, RoundTripThroughTheDialogStart) {
    DataDir dir;
    const std::string text =
        "COM3\r\n/out/RDX.dba\r\n/apps/my app.txt\r\n/apps/db $.txt\r\n1\r\n1\r\n*\r\n1\r\n\r\n";
    // Line order in config.dta: port, last output, application, database, prefix on, mask on,
    // prefix character, use COM.
    DataDir::Write(dir.Config(), text);
    // The simulator gives COM3 a pseudo-terminal through RDX_COM3, so the stored port exists and
    // is kept.
    rdx::sim::ReaderSimulator reader;  // COM3 is there
    std::string error;
    ASSERT_TRUE(reader.Start(&error)) << error;
    setenv("RDX_COM3", reader.SlavePath().c_str(), 1);
    CRDManagerDlg dlg({});
    dlg.OnInitDialog();
    const RdxSettings& s = dlg.Settings();
    EXPECT_EQ(s.portName, "COM3");
    EXPECT_EQ(s.lastOutputPath, "/out/RDX.dba");
    EXPECT_EQ(s.applicationPath, "/apps/my app.txt");
    EXPECT_EQ(s.databasePath, "/apps/db $.txt");
    EXPECT_TRUE(s.prefixOn);
    EXPECT_TRUE(s.maskOn);
    EXPECT_EQ(s.prefixCharacter, '*');
    EXPECT_TRUE(s.useCom);
    // The start saves what it read, unchanged; the port stored is the port
    // shown and the port used.
    EXPECT_EQ(DataDir::Read(dir.Config()), text);
    EXPECT_EQ(dlg.PortName(), "COM3");
    EXPECT_EQ(dlg.findChild<QComboBox*>("portList")->currentText(), "COM3");
    unsetenv("RDX_COM3");
}

TEST(RdxSettings, ShortOrOddFilesKeepTheDefaultsOfWhatIsMissing) {
    DataDir dir;
    struct Case {
        const char* name;
        std::string text;
        RdxSettings expected;
    } cases[] = {
        {"two lines, LF only", "USB\n/o.dba\n", {"USB", "/o.dba", "", "", false, false, '#', false}},
        {"numbers as integers",
         "\r\n\r\n\r\n\r\n2\r\nx\r\n\r\n-1\r\n",
         {"", "", "", "", true, false, '#', true}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        DataDir::Write(dir.Config(), c.text);
        RdxSettings s;
        // LoadConfig succeeds for any file it can open, even an empty one; it fails only when the
        // file cannot be opened.
        ASSERT_TRUE(LoadConfig(dir.Config(), s)) << c.name;
        EXPECT_EQ(s.portName, c.expected.portName) << c.name;
        EXPECT_EQ(s.lastOutputPath, c.expected.lastOutputPath) << c.name;
        EXPECT_EQ(s.prefixOn, c.expected.prefixOn) << c.name;
        EXPECT_EQ(s.maskOn, c.expected.maskOn) << c.name;
        EXPECT_EQ(s.prefixCharacter, c.expected.prefixCharacter) << c.name;
        EXPECT_EQ(s.useCom, c.expected.useCom) << c.name;
    }
    RdxSettings s;
    EXPECT_FALSE(LoadConfig((dir.path / "none.dta").string(), s));
    // A path with a line break would shift the following lines: it is left out.
    s.applicationPath = "/a\nb";
    s.prefixCharacter = '\n';
    ASSERT_TRUE(SaveConfig(dir.Config(), s));
    // The path with a line break is written as an empty line, and the '\n' prefix is written as an
    // empty line too.
    EXPECT_EQ(DataDir::Read(dir.Config()), "\r\n\r\n\r\n\r\n0\r\n0\r\n\r\n0\r\n\r\n");
    RdxSettings back;
    ASSERT_TRUE(LoadConfig(dir.Config(), back));
    // An empty prefix line reads back as '#'.
    EXPECT_EQ(back.prefixCharacter, '#');
    // SaveConfig does not create folders, so a missing parent folder makes it fail.
    EXPECT_FALSE(SaveConfig((dir.path / "missing folder" / "config.dta").string(), s));
}

TEST(RdxSettings, OptionsDialogControls) {
    // Prefix on with '*', and COM use on; the second argument leaves both mask and PIN removal
    // unset, as OptionBits shows.
    CSetting dlg(true, false, '*', true);
    EXPECT_EQ(dlg.windowTitle(), "Options");
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("prefixEdit")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("removePinBox")->isChecked());
    EXPECT_EQ(dlg.OptionBits(), CSetting::kPrefixOn | CSetting::kUseCom);
    EXPECT_EQ(dlg.PrefixCharacter(), '*');
    dlg.findChild<QCheckBox*>("prefixBox")->setChecked(false);
    // The prefix edit is enabled only while the prefix box is ticked.
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("prefixEdit")->isEnabled());
    dlg.findChild<QCheckBox*>("prefixBox")->setChecked(true);
    dlg.findChild<QLineEdit*>("prefixEdit")->clear();
    dlg.findChild<QCheckBox*>("removePinBox")->setChecked(true);
    dlg.findChild<QCheckBox*>("maskBox")->setChecked(true);
    EXPECT_EQ(dlg.OptionBits(),
              CSetting::kPrefixOn | CSetting::kMaskOn | CSetting::kRemovePin | CSetting::kUseCom);
    // A cleared edit gives 0 here; turning an empty prefix into '#' is left to the main dialog, as
    // DialogTest shows.
    EXPECT_EQ(dlg.PrefixCharacter(), 0);
}
