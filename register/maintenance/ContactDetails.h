#pragma once
// The contact details of the installation's user: the SYS_ADDR row whose
// ADDR_NO is 0, which every file sent to the Velmora system carries.
#include <QString>

namespace oxr {

class TdmGlobal;

struct TContactDetails {
    QString name, addr1, addr2, addr3, postCde, telHome, telWrk, cellNo, faxNo, eMail;
    bool operator==(const TContactDetails&) const = default;
};

// Empty fields when the row is missing. Throws FbError.
TContactDetails ReadContactDetails(TdmGlobal& dm);
bool ContactRowExists(TdmGlobal& dm);
// Updates row 0, or inserts it when it is missing (VAT_NO, URL and the access
// key are left as they are). Inside the caller's transaction; throws FbError.
void WriteContactDetails(TdmGlobal& dm, const TContactDetails& c);

}  // namespace oxr
