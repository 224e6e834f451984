// The "About" dialog: the version and, from the Help menu, the systems the
// manager supports.
#pragma once

#include <QDialog>

namespace rdx {

inline constexpr char kSupportedSystems[] =
    "Supported operating systems:\r\n- RDX OS 5.41 or newer. \r\nRDXs type: \r\n RDX 3000 Pro V2LT, RDX 3000 "
    "Pro V2, "
    "Coprocessor.";

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const QString& systemsText, QWidget* parent = nullptr);
};

}  // namespace rdx
