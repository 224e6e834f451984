#pragma once
// The modes of the selection window: what each shows and what it hands back.
#include "KeeperLinks.h"

#include <QDate>

namespace oxr {

struct THerdSelectMode {
    int selectWhat;
    const char* header;
    const char* listLabel;
    bool list;                  // the list shows (all but the action date)
    bool callerRows;            // the list holds the rows the caller hands over (1 to 3)
    bool estabs;                // the list holds the establishments (4 to 7)
    bool bothDates;             // from and to date (5)
    bool fromDateOnly;          // the action date alone, preset to today, with the note (9)
    bool extended, fast, nine;  // options shown
};

// The mode of Select_What 1 to 9; null for any other value.
const THerdSelectMode* HerdSelectMode(int selectWhat);

struct THerdSelectInput {
    TListEntries rows;  // modes 1 to 3: the caller's rows (key, text)
    bool kcr = false;   // the "KCR" switch: "Enable Fast selections" never shows
};

struct THerdSelectResult {
    bool ok = false;        // "Ok" pressed; "Exit" leaves it false and callers write nothing
    int Selected_Siu = -1;  // key of the chosen entry; -1 none
    int Convert_SIU = -1;   // modes 4 to 7: the establishment's ESTAB_EDI
    QString Report_Selection;
    bool Extended_Prep = false;
    bool Fast_Prep = true;
    bool Nine_Digit = false;
    QDate From_Date;
    QDate To_Date;
    int New_Herd = -1;  // mode 8: the chosen HERD_EDI
};

// The to date must be later than the from date.
inline bool DatesInOrder(const QDate& from, const QDate& to) {
    return to > from;
}

}  // namespace oxr
