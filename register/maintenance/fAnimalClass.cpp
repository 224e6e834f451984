/*
 * Builds the animal-class description of a keyed list: its texts, its five detail fields and the
 * functions that translate between the window's generic entry and a TAnimalClass. Texts arrive in
 * field order (description, short description, report group) and choices in field order (gender,
 * Velmora class). Gender travels as a position in the gender list rather than as a code key. Each
 * read, check, insert, update and delete goes through the ManagementTables functions.
 */
#include "fAnimalClass.h"

namespace oxr {

namespace {

// The gender list offers the code table's entries by position: the first is
// male ("M"), any other or none female ("F").
TAnimalClass animalClass(const TKeyedEntry& e) {
    TAnimalClass c;
    c.no = e.key;
    c.desc = e.texts.value(0);
    c.shortDesc = e.texts.value(1).trimmed();
    c.rptGrp = e.texts.value(2).trimmed();
    // A gender choice of 0 is the list's first entry and so "M"; position 1, no choice (-1) or any
    // other position all become "F".
    c.gend = e.choices.value(0, -1) == 0 ? QStringLiteral("M") : QStringLiteral("F");
    c.velmoraClass = e.choices.value(1, -1);
    return c;
}

}  // namespace

TKeyedListTable AnimalClassTable() {
    TKeyedListTable t;
    t.title = QStringLiteral("Animal Class Maintenance");
    t.entryWord = QStringLiteral("Animal Class");
    t.listCaption = QStringLiteral("Animal Classes");
    t.note = QStringLiteral(
        "Export to RDX reader will be limited to the first 20 Items only.\n"
        "The RDX will use the Short Description as it can only accomodate \n"
        "10 characters. The Short Descriptions have to be unique.");
    t.uniqueMessage = QStringLiteral("Post Error! Rollback occurred! Descriptions must be unique!");
    t.inUseMessage = QStringLiteral("This Animal Class is still in use! It cannot be be deleted");
    using K = TKeyedField::Kind;
    auto genders = [](TdmGlobal& dm) {
        TListEntries byPosition = GenderEntries(dm);
        // The code keys are replaced by positions so that the choice's value matches the
        // 0-for-male rule in animalClass(). For example, entries keyed 7 and 9 become keys 0 and
        // 1.
        for (int i = 0; i < byPosition.size(); ++i) byPosition[i].key = i;
        return byPosition;
    };
    t.fields = {{K::Description, "edDesc", QStringLiteral("Description"), 50, {}},
                {K::Choice, "boxGender", QStringLiteral("Gender"), 0, genders},
                {K::ShortDescription, "edShort", QStringLiteral("Short Description"), 10, {}},
                {K::Text, "spSkinEdit1", QStringLiteral("Report Group"), 10, {}},
                {K::Choice, "boxVelmoraClass", QStringLiteral("Velmora 2 Class"), 0,
                 [](TdmGlobal& dm) { return VelmoraClasses(dm); }}};
    // Classes keyed 0 or below can be shown but cannot be modified or deleted.
    t.ownKeysAboveZero = true;
    t.list = [](TdmGlobal& dm, const QString&) { return AnimalClasses(dm); };
    t.read = [](TdmGlobal& dm, int key) {
        const TAnimalClass c = ReadAnimalClass(dm, key);
        // A stored gender other than "M" or "F" maps to -1, which leaves the gender box empty.
        const int gender = c.gend == QLatin1String("M") ? 0 : c.gend == QLatin1String("F") ? 1 : -1;
        return TKeyedEntry{c.no, {}, {c.desc, c.shortDesc, c.rptGrp}, {gender, c.velmoraClass}};
    };
    t.check = [](TdmGlobal& dm, const TKeyedEntry& e) { return CheckAnimalClass(dm, animalClass(e)); };
    t.insert = [](TdmGlobal& dm, const TKeyedEntry& e) { return InsertAnimalClass(dm, animalClass(e)); };
    t.update = [](TdmGlobal& dm, const TKeyedEntry& e) { return UpdateAnimalClass(dm, animalClass(e)); };
    t.remove = [](TdmGlobal& dm, int key) { return DeleteAnimalClass(dm, key); };
    return t;
}

}  // namespace oxr
