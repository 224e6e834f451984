// Management herds and animal classes: their windows and the rules before a write.
#include "MaintenanceFixture.h"
#include "TestSupport.h"
#include "fAnimalClass.h"
#include "fSiuCamps.h"
#include "WindowAccess.h"

#include <QAction>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Collects each item's text in row order, so a test can compare a whole list against one expected
// QStringList.
QStringList texts(const QListWidget* box) {
    QStringList t;
    for (int i = 0; i < box->count(); ++i) t << box->item(i)->text();
    return t;
}

// A blank or whitespace-only short name falls back to a default made from the description. The
// expected values are the first ten characters with trailing blanks dropped: "Heifers   and more"
// gives "Heifers   ", which becomes "Heifers". A non-blank short name such as "NC" is kept as
// given.
TEST(ShortDescriptions, DefaultAndSeparators) {
    const struct {
        const char *desc, *shortDesc, *expected;
    } cases[] = {
        {"North Camp Extra", "", "North Camp"}, {"North Camp Extra", "  ", "North Camp"},
        {"Heifers   and more", "", "Heifers"},  {"Oxen", "", "Oxen"},
        {"North Camp Extra", "NC", "NC"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultShortDesc(c.desc, c.shortDesc), c.expected) << c.desc;
    // Comma and semicolon count as list separators; a space does not.
    EXPECT_TRUE(HasListSeparator("A,B"));
    EXPECT_TRUE(HasListSeparator("A;B"));
    EXPECT_FALSE(HasListSeparator("A B"));
}

// One keeper link and three herds: two on E1001 and one on E1003. This gives the establishment box
// two establishments with herds to switch between.
class SiuCamps : public test::MaintenanceTest {
protected:
    SiuCamps() {
        Link("K100001", 100001);
        Sql("INSERT INTO SUB_HERD VALUES (1, 'E1001', 'North Camp', 'NORTH')");
        Sql("INSERT INTO SUB_HERD VALUES (2, 'E1001', 'South Camp', 'SOUTH')");
        Sql("INSERT INTO SUB_HERD VALUES (3, 'E1003', 'Creek Camp', 'CREEK')");
    }
};

TEST_F(SiuCamps, ListsPerEstablishmentAddsWithTheDefaultShortNameAndRefusesDuplicates) {
    TfrmSiuCamps w(dm);
    w.show();
    auto* estab = w.findChild<QComboBox*>("boxSIU");
    auto* list = w.findChild<QListWidget*>("spSkinListBox1");
    auto* desc = w.findChild<QLineEdit*>("edDesc");
    auto* shortDesc = w.findChild<QLineEdit*>("edShort");
    // The first establishment is selected on open, and only its two herds are listed. The first
    // herd is current, so its short name is shown.
    EXPECT_EQ(estab->currentText(), "ARVELO DOWNS");
    EXPECT_EQ(texts(list), QStringList({"North Camp", "South Camp"}));
    EXPECT_EQ(shortDesc->text(), "NORTH");
    // Switching establishments reloads the list with only that establishment's herds.
    estab->setCurrentIndex(1);
    EXPECT_EQ(texts(list), QStringList({"Creek Camp"}));
    estab->setCurrentIndex(0);

    // While adding, the establishment box is disabled.
    test::Action(w, "actDataAdd")->trigger();
    EXPECT_EQ(w.findChild<QLabel*>("lblHeader")->text(), "Add Herd");
    EXPECT_FALSE(estab->isEnabled());
    desc->setText("West Paddock Camp");
    // Finishing the description fills the empty short name with its first ten characters: "West
    // Paddock Camp" becomes "West Paddo".
    emit desc->editingFinished();
    EXPECT_EQ(shortDesc->text(), "West Paddo");
    // Same short name as another herd of the establishment (any case): refused, still editing.
    shortDesc->setText("north");
    // The duplicate is refused with one message, and the window stays in fnAdd, so the user can
    // correct it.
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList({"Post Error! Rollback occurred! Names and Short Names must be "
                                               "unique per Velmora2 Herd!"}));
    EXPECT_EQ(w.AppFunc(), fnAdd);
    // A comma in the short name is also refused. The count of two shows it raised its own message.
    shortDesc->setText("W,P");
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages().size(), 2);
    EXPECT_EQ(w.AppFunc(), fnAdd);
    // The short name of another establishment's herd is free here.
    shortDesc->setText("CREEK");
    // The save succeeds and returns to fnNone. The new herd takes number 4, after the three
    // fixture herds.
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(w.AppFunc(), fnNone);
    EXPECT_EQ(
        Sql("SELECT SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC FROM SUB_HERD WHERE SUB_HERD_NO = 4")
            .rows,
        (std::vector<std::vector<Variant>>{{4, "E1001", "West Paddock Camp", "CREEK"}}));
    // After a save, the new herd becomes the current item.
    EXPECT_EQ(list->currentItem()->text(), "West Paddock Camp");

    // Modify keeps its own names.
    list->setCurrentRow(0);
    // Modifying North Camp keeps its own short name "NORTH". That name is not taken as a duplicate
    // of itself.
    test::Action(w, "actDataModify")->trigger();
    EXPECT_EQ(w.findChild<QLabel*>("lblHeader")->text(), "Modify Herd");
    desc->setText("North Camp Big");
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(Sql("SELECT SUB_HERD_DESC FROM SUB_HERD WHERE SUB_HERD_NO = 1").rows[0][0].toString(),
              "North Camp Big");
    // The message count is still two, so the modify saved without an error.
    EXPECT_EQ(dialogs.Messages().size(), 2);
}

TEST_F(SiuCamps, DeleteRefusedWithAnActiveAnimalAndClosingLeavesTheEstablishment) {
    // Animal 1 is active in herd 1. Animal 2 is inactive in herd 2.
    AddAnimal(1, "A", 1, 0);
    AddAnimal(2, "I", 2, 0);
    test::TMainWindowStub main;  // a main window keeping the selections
    TfrmSiuCamps w(dm, &main);
    w.show();
    auto* list = w.findChild<QListWidget*>("spSkinListBox1");
    // Row 0 (North Camp, herd 1) is current on open, and an active animal carries it, so the
    // delete is refused and all three herds remain.
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList({"This Herd is still in use! It cannot be be deleted"}));
    EXPECT_EQ(Count("SUB_HERD"), 3);
    list->setCurrentRow(1);  // only an inactive animal carries it
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(Count("SUB_HERD"), 2);
    EXPECT_EQ(texts(list), QStringList({"North Camp"}));
    // After the delete, the current row falls back to the one remaining herd at row 0.
    EXPECT_EQ(list->currentRow(), 0);
    // An establishment without herds: nothing to modify or delete.
    w.findChild<QComboBox*>("boxSIU")->setCurrentIndex(1);
    // The herds are removed behind the window. The refresh must then show an empty list and
    // disable Modify and Delete.
    Sql("DELETE FROM SUB_HERD WHERE ESTAB_CDE = 'E1003'");
    test::Action(w, "actDataRefresh")->trigger();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(test::Action(w, "actDataDelete")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actDataModify")->isEnabled());
    // Closing hands the selected establishment back. The same value must appear in the window and
    // in the stub main window's selections.
    w.close();
    EXPECT_EQ(w.Selected_Siu(), 2003);
    EXPECT_EQ(main.Selections().Selected_Siu, 2003);
    // A herd removed behind the window is not reported as deleted.
    EXPECT_EQ(DeleteSubHerd(dm, 99), TDeleteOutcome::Gone);
}

// No extra setup: the class table starts empty.
class AnimalClasses : public test::MaintenanceTest {};

TEST_F(AnimalClasses, EmptyListGenderRoundTripAndRules) {
    TfrmAnimalClass w(dm);
    w.show();
    auto* list = w.findChild<QListWidget*>("spSkinListBox1");
    auto* desc = w.findChild<QLineEdit*>("edDesc");
    auto* shortDesc = w.findChild<QLineEdit*>("edShort");
    auto* gender = w.findChild<QComboBox*>("boxGender");
    auto* velmora = w.findChild<QComboBox*>("boxVelmoraClass");
    // With no classes, Delete and Modify are disabled and the fields are blank. The gender box
    // lists "Male" first.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(test::Action(w, "actDataDelete")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actDataModify")->isEnabled());
    EXPECT_EQ(desc->text(), "");
    EXPECT_EQ(gender->itemText(0), "Male");

    // Without a Velmora class nothing is saved.
    test::Action(w, "actDataAdd")->trigger();
    desc->setText("Breeding Cows");
    emit desc->editingFinished();
    EXPECT_EQ(shortDesc->text(), "Breeding C");
    // Gender is cleared to index -1. The save below is still refused, but only because the Velmora
    // class is missing.
    gender->setCurrentIndex(-1);
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList({"Please select a Velmora 2 Class!"}));
    EXPECT_EQ(w.AppFunc(), fnAdd);
    // Once COW is selected, the same add saves and the window returns to fnNone.
    velmora->setCurrentIndex(velmora->findText("COW"));
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(w.AppFunc(), fnNone);
    // No gender chosen is stored as "F".
    EXPECT_EQ(
        Sql("SELECT CLASS_NO, ANML_TYPE, ANML_CLASS, CLASS_DESC, GEND, SHORT_DESC FROM ANML_CLASS").rows,
        (std::vector<std::vector<Variant>>{{1, 1, 1, "Breeding Cows", "F", "Breeding C"}}));

    test::Action(w, "actDataAdd")->trigger();
    desc->setText("Bulls");
    gender->setCurrentIndex(0);
    shortDesc->setText("BULL");
    // The row saved here has gender index 0 ("Male"), stored as "M". After the save, it stays
    // current with its own gender and Velmora class shown.
    velmora->setCurrentIndex(velmora->findText("BULL"));
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(Sql("SELECT GEND FROM ANML_CLASS WHERE CLASS_NO = 2").rows[0][0].toString(), "M");
    EXPECT_EQ(list->currentItem()->text(), "Bulls");
    EXPECT_EQ(gender->currentIndex(), 0);
    EXPECT_EQ(velmora->currentText(), "BULL");
    // Selecting row 0 reloads the fields from Breeding Cows. Its stored "F" shows as gender index
    // 1.
    list->setCurrentRow(0);
    EXPECT_EQ(gender->currentIndex(), 1);

    // Another class's description, or a separator in the short one: refused.
    test::Action(w, "actDataCopy")->trigger();
    shortDesc->setText("OTHER");
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(dialogs.Messages().last(), "Post Error! Rollback occurred! Descriptions must be unique!");
    desc->setText("Other Cows");
    // The semicolon is refused, and the window stays in fnCopy. Cancel adds no row. The three
    // messages are the Velmora, duplicate and separator refusals.
    shortDesc->setText("O;C");
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(w.AppFunc(), fnCopy);
    test::Action(w, "actTransCancel")->trigger();
    EXPECT_EQ(Count("ANML_CLASS"), 2);
    EXPECT_EQ(dialogs.Messages().size(), 3);
}

TEST_F(AnimalClasses, DeleteRefusedWithAnActiveAnimalAllowedWithInactiveOnes) {
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, GEND, ANML_CLASS) VALUES (1, 1, 'Cows', "
        "'F', 1)");
    Sql("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, GEND, ANML_CLASS) VALUES (2, 1, 'Oxen', "
        "'M', 4)");
    // Class 1 is carried by an active animal and class 2 by an inactive one. Row 0, current on
    // open, is therefore the class in use.
    AddAnimal(1, "A", 0, 1);
    AddAnimal(2, "I", 0, 2);
    TfrmAnimalClass w(dm);
    w.show();
    auto* list = w.findChild<QListWidget*>("spSkinListBox1");
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(dialogs.Messages(),
              QStringList({"This Animal Class is still in use! It cannot be be deleted"}));
    list->setCurrentRow(1);
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(texts(list), QStringList({"Cows"}));
    EXPECT_EQ(Count("ANML_CLASS"), 1);
    // Deleting a class that is already removed reports Gone and adds no message.
    EXPECT_EQ(DeleteAnimalClass(dm, 2), TDeleteOutcome::Gone);
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

}  // namespace
