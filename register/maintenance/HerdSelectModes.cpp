/*
 * Maps a select mode number from 1 to 9 to a fixed description of a selection dialog: its header,
 * the label of its list, and the flags named in the table's column comment.
 */
#include "HerdSelectModes.h"

namespace oxr {

// The pointer addresses a static table and stays valid for the whole run. Mode 9 is the only row
// without a list and with the "from" flag set.
const THerdSelectMode* HerdSelectMode(int selectWhat) {
    // clang-format off
    static const THerdSelectMode modes[] = {
        // mode, header,                              list label,     list, rows,  estabs, dates, from,  ext,   fast,  nine
        {1, "Select OXR Management Herd",             "Herd",          true, true,  false, false, false, false, false, false},
        {2, "Select Breed",                           "Breed",         true, true,  false, false, false, false, false, false},
        {3, "Select Class",                           "Class",         true, true,  false, false, false, false, false, false},
        {4, "Select Establishment",                   "Establishment", true, false, true,  false, false, false, false, false},
        {5, "Select Establishment and Period",        "Establishment", true, false, true,  true,  false, false, false, false},
        {6, "Select Estab & Reader Prep Method",      "Establishment", true, false, true,  false, false, true,  true,  true},
        {7, "Select Estab & Reader Prep Method",      "Establishment", true, false, true,  false, false, false, true,  false},
        {8, "Select new Velmora Herd",                "Herd",          true, false, false, false, false, false, false, false},
        {9, "Spesify Action Date",                    "",              false, false, false, false, true, false, false, false},
    };
    // clang-format on
    if (selectWhat < 1 || selectWhat > 9) return nullptr;
    // Rows are stored in mode order, so mode n sits at index n − 1. For example, mode 6 returns
    // modes[5].
    return &modes[selectWhat - 1];
}

}  // namespace oxr
