#pragma once
// "Animal Class Maintenance": the keeper's animal classes, a keyed list.
#include "fKeyedList.h"

namespace oxr {

// ANML_CLASS: descriptions and short descriptions unique over all classes,
// each with a gender, a report group and the Velmora class it stands for.
TKeyedListTable AnimalClassTable();

class TfrmAnimalClass : public TfrmKeyedList {
    Q_OBJECT
public:
    explicit TfrmAnimalClass(TdmGlobal& dm, IMainWindow* mainWindow = nullptr)
        : TfrmKeyedList(dm, AnimalClassTable(), mainWindow) {}
};

}  // namespace oxr
