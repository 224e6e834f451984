// rdx: the reader manager. Without arguments an operator's dialog; with
// "-s"/"-g" one transfer, after which the program ends (see CommandLine.h).
// errors.dat and config.dta: see Settings.h.
#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "CRDManagerDlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Arguments as given, byte for byte: paths keep their case, blanks and "$".
    std::vector<std::string> arguments(argv + 1, argv + argc);
    rdx::CRDManagerDlg dialog(arguments);
    QTimer::singleShot(0, &dialog, &rdx::CRDManagerDlg::OnInitDialog);
    dialog.exec();
    // The exit status carries nothing: a caller looks for errors.dat.
    return 0;
}
