/*
 * Describes herd maintenance as a table for the shared keyed-list window. The table holds
 * captions, messages, two edit fields and callbacks. The callbacks turn a TKeyedEntry into a
 * TSubHerd and call the herd list, read, check, insert, update and delete functions. Lists are
 * fetched per establishment code.
 */
#include "fSiuCamps.h"

namespace oxr {

namespace {

// texts[0] is the description and texts[1] the short description, in the order of t.fields.
// value() gives an empty string when a text is missing.
TSubHerd subHerd(const TKeyedEntry& e) {
    TSubHerd h;
    h.no = e.key;
    h.estabCde = e.estabCde;
    h.desc = e.texts.value(0);
    h.shortDesc = e.texts.value(1);
    return h;
}

}  // namespace

TKeyedListTable SubHerdTable() {
    TKeyedListTable t;
    t.title = QStringLiteral("Herd Maintenance");
    t.entryWord = QStringLiteral("Herd");
    t.listCaption = QStringLiteral("Herd");
    t.note = QStringLiteral(
        "Export to RDX reader will be limited to the first 98 Items or 20 items, depending\n"
        "on the application. The RDX will use the Short Description as it can only \n"
        "acommodate 10 characters. The Short Description needs to be unique.");
    t.uniqueMessage = QStringLiteral(
        "Post Error! Rollback occurred! Names and Short Names must be unique per Velmora2 Herd!");
    t.inUseMessage = QStringLiteral("This Herd is still in use! It cannot be be deleted");
    using K = TKeyedField::Kind;
    // A short description is capped at 10 characters, matching the limit given in the note.
    t.fields = {{K::Description, "edDesc", QStringLiteral("Description"), 50, {}},
                {K::ShortDescription, "edShort", QStringLiteral("Short Description"), 10, {}}};
    t.perEstablishment = true;
    t.list = [](TdmGlobal& dm, const QString& estabCde) { return SubHerdsOf(dm, estabCde); };
    t.read = [](TdmGlobal& dm, int key) {
        const TSubHerd h = ReadSubHerd(dm, key);
        // Builds the texts in the same order subHerd reads them, so an entry read here and then
        // saved keeps its fields.
        return TKeyedEntry{h.no, h.estabCde, {h.desc, h.shortDesc}, {}};
    };
    t.check = [](TdmGlobal& dm, const TKeyedEntry& e) { return CheckSubHerd(dm, subHerd(e)); };
    t.insert = [](TdmGlobal& dm, const TKeyedEntry& e) { return InsertSubHerd(dm, subHerd(e)); };
    t.update = [](TdmGlobal& dm, const TKeyedEntry& e) { return UpdateSubHerd(dm, subHerd(e)); };
    t.remove = [](TdmGlobal& dm, int key) { return DeleteSubHerd(dm, key); };
    return t;
}

}  // namespace oxr
