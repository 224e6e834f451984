#pragma once
// "Herd Maintenance": the management herds of one establishment, a keyed list.
#include "fKeyedList.h"

namespace oxr {

// SUB_HERD by establishment; names and short names unique per establishment.
TKeyedListTable SubHerdTable();

class TfrmSiuCamps : public TfrmKeyedList {
    Q_OBJECT
public:
    explicit TfrmSiuCamps(TdmGlobal& dm, IMainWindow* mainWindow = nullptr)
        : TfrmKeyedList(dm, SubHerdTable(), mainWindow) {}
};

}  // namespace oxr
