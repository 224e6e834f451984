#pragma once
// Tag replacements the Velmora server has not been told of (TAG_REPL rows
// with no UP_LOAD_RUN): one file per keeper, uploaded and marked in one
// transaction, before any control list may go.
#include "TUploadContext.h"

#include <QDate>
#include <vector>

namespace oxr {

struct TPendingReplacement {
    QString OLD_TAG, NEW_TAG, LSKEEP_KEY, ESTAB_CDE, SB_CDE;
    QDate REPL_DATE;
    int ANIMAL_NO = 0;
    QString ANIMAL_TYPE, PRODTN_TYPE, ANML_BREED, ANML_CLASS;  // as written, bare
};

// The pending replacements in keeper order, read whole. Throws FbError.
std::vector<TPendingReplacement> BuildRplQuery(TdmGlobal& dm);

// Sends `pending` (not empty): per keeper, in order of first appearance, a
// file of its "R" lines naming a herd of that keeper, its own run row, and its
// rows marked by OLD_TAG; each keeper ends with its own message.
void SendReplacements(const TUploadContext& ctx, const TContactValues& Addr, const QString& OXRKEY,
                      const std::vector<TPendingReplacement>& pending);

}  // namespace oxr
