// rdx: the reader manager. Without arguments an operator's dialog; with
// "-s"/"-g" one transfer, after which the program ends (see CommandLine.h).
// errors.dat and config.dta: see Settings.h.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CRDManagerDlg.h"

namespace {

// Before any window: it needs no display.
void printUsage() {
    std::printf(
        "Usage: rdx                                       the operator's window\n"
        "       rdx -s APPLICATION [DATABASE [LOG]] [/nw] [/com N | /usb]   load the reader\n"
        "       rdx -g DATA [/nw] [/com N | /usb]         read the reader's memory into DATA\n"
        "       rdx --help\n"
        "The manager of the RDX 3000 handheld reader. Paths are absolute. /nw: no window,\n"
        "a failure leaves errors.dat in the data folder instead of a message. Without /com\n"
        "or /usb the port chosen in the window's Options is used when \"Use COM\" is ticked,\n"
        "else USB.\n"
        "\n"
        "Environment: RDX_DATA (data folder with config.dta and errors.dat, default\n"
        "~/.local/share/rdx), RDX_COMn (the device of port COMn; COM1-16 are /dev/ttyS0-15,\n"
        "COM17-32 /dev/ttyUSB0-15, COM33-48 /dev/ttyACM0-15).\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return 0;
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.herdvane.rdx"));
    // Arguments as given, byte for byte: paths keep their case, blanks and "$".
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rdx::CRDManagerDlg dialog(arguments);
    QTimer::singleShot(0, &dialog, &rdx::CRDManagerDlg::OnInitDialog);
    dialog.exec();
    // The exit status carries nothing: a caller looks for errors.dat.
    return 0;
}
