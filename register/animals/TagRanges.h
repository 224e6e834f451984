#pragma once
// Ranges of 8-digit tags bought before they are used: registering a range as
// placeholder animals (status "T", tag and animal type 1, nothing else), the
// runs of placeholders still unapplied, and applying a range to animals of a
// herd. An 8-digit tag is a seven-digit sequence number and a check digit.
//
// Reads and writes run on queries of their own and throw FbError when the
// engine fails. RegisterTags and ApplyTags write inside the caller's
// transaction on SQLMain.
#include "RegisterData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace oxr {

class TdmGlobal;

// Trimmed and prefixed with "0" up to eight characters; an empty text stays
// empty (padded it would read as the tag 00000000).
QString PadTag(const QString& typed);

// Sequence numbers of a range, first to last.
struct TTagRange {
    int first = 0;
    int last = -1;
    int Count() const { return last - first + 1; }
};
// The range of two tags of eight digits each, padded first; none unless the
// last is at least the first, since a range holds at least one tag.
std::optional<TTagRange> TagRange(const QString& firstTag, const QString& lastTag);
// Whether `number` is the count of a valid range of the two tags.
bool TagCountMatches(const QString& firstTag, const QString& lastTag, int number);

// A run of consecutive unapplied tags, both ends rebuilt with their check digit.
struct TTagRun {
    QString From, To;
    bool operator==(const TTagRun&) const = default;
};
// Deletes the placeholders of tags that have since got another row of tag
// type 1 (applied from another workstation, or arrived as a new animal), in a
// transaction of its own (skipped while one is open), then returns the runs of
// the remaining placeholders in tag order.
QList<TTagRun> UnappliedTagRuns(TdmGlobal& dm);

enum class TRegisterTags { Registered, Overlap, Taken };
// Overlap (nothing written) when any ANIMAL row's first seven characters lie
// between the range's first and last sequence numbers; otherwise one
// placeholder per tag, each with the next key of ANIMAL. Taken (nothing
// written, the first such tag in `takenTag`) when another workstation
// registered a tag of the range at the same time. Another failed insert
// throws FbError.
TRegisterTags RegisterTags(TdmGlobal& dm, const TTagRange& range, QString* takenTag = nullptr);
// What registering a range that met another workstation's registration of
// `tag` shows.
QString TagTakenMessage(const QString& tag);

struct TApplyTagsInput {
    TRegisterHerd herd;
    TTagRange range;
    QDate tagDate;
    int Prodtn_type = 0;
    int Breed_no = 0;
    int Animal_Class = 0;
    int Sub_herd_no = 0;
};
// Turns the placeholder of every tag of the range into an animal of the herd.
// False as soon as a tag has no placeholder or has any other row: the caller
// rolls back, so a tag used meanwhile elsewhere is never overwritten.
bool ApplyTags(TdmGlobal& dm, const TApplyTagsInput& in);

}  // namespace oxr
