#pragma once
// What every upload to the Velmora server works with: the main window's part
// (data module, progress, FTP client, contact form) and the contact row the
// files are signed with. The movement, control and replacement uploads each
// include this, not one another.
#include "ExchangeProgress.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace oxr {

class TdmGlobal;
class TFtpClient;

// The contact row (SYS_ADDR, ADDR_NO 0).
struct TContactValues {
    bool exists = false;
    QString NAME, TEL_HOME, TEL_WRK, CELL_NO, E_MAIL, OXR_KEY, ADDR_1, ADDR_2, ADDR_3, POST_CDE, FAX_NO;

    // A name, an e-mail address and at least one telephone number.
    bool Complete() const;
    // The work number, else the mobile, else the home number.
    QString Phone() const;
    // The eleven values in the order the request file sends them.
    QStringList Values() const;
};

// What the upload commands need of the main window.
struct TUploadContext {
    TdmGlobal& dm;
    IExchangeProgress& progress;
    TFtpClient& IdFTP1;
    // The contact form (bbrMenuMemberDetail), shown modally; true when a
    // contact row exists afterwards. The commands read the row again themselves.
    std::function<bool()> openContactForm;
};

}  // namespace oxr
