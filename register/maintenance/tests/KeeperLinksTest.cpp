// Linking and unlinking keepers, excluding herds, the keeper search.
#include "MaintenanceFixture.h"
#include "fSelectSB.h"
#include "WindowAccess.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

class KeeperLinks : public test::MaintenanceTest {
protected:
    // Two active keepers ("Y") and one inactive one ("N"); the inactive KEY00003 is never found by
    // a search.
    KeeperLinks() {
        // Upper-case names and eight-character keys, as the Velmora data has them.
        for (const auto& [key, edi, name, id, stat] :
             {std::tuple{"KEY00001", 500001, "VANDER, JAN", "7001015000088", "Y"},
              std::tuple{"KEY00002", 500002, "VANDERBILT, ANA", "7001015999080", "Y"},
              std::tuple{"KEY00003", 500003, "VANDAL, OLD", "7001015000099", "N"}})
            Sql("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, ID_NO, LSKEEP_STAT) "
                "VALUES (:K, :E, :N, :I, :S)",
                {{"K", key}, {"E", edi}, {"N", name}, {"I", id}, {"S", stat}}, 1);
    }

    // The caption is used as the object name of a line edit searched for inside the named group
    // box.
    static QString field(const QWidget& w, const char* group, const char* caption) {
        return w.findChild<QGroupBox*>(group)->findChild<QLineEdit*>(caption)->text();
    }

    // Row texts in list order, so the comparisons also check sorting.
    QStringList texts(const QListWidget* box) {
        QStringList t;
        for (int i = 0; i < box->count(); ++i) t << box->item(i)->text();
        return t;
    }
};

TEST_F(KeeperLinks, SearchVariantAndKeepersFound) {
    const struct {
        const char *name, *id, *key;
        int variant;
        QStringList found;
    } cases[] = {
        {"VAND", "70010", "", 2, {"VANDER, JAN", "VANDERBILT, ANA"}},  // a five-digit ID is not used
        {"vand", "", "", 2, {"VANDER, JAN", "VANDERBILT, ANA"}},       // typed lower case
        {"VAND", "700101599", "", 3, {"VANDERBILT, ANA"}},
        {"", "700101", "", 1, {"VANDER, JAN", "VANDERBILT, ANA"}},
        {"VANDER", "700101500", "KEY00002", 4, {"VANDERBILT, ANA"}},  // eight key characters win
        {"", "", "KEY00003", 4, {}},                                  // not an active keeper
        {"VAN", "70010", "K100001", 0, {}},                           // nothing enables a search
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.id + "|" + c.key);
        // The variant is checked on its own, apart from the search, so a wrong code and a wrong
        // query fail separately.
        EXPECT_EQ(LsKeepVariant(c.name, c.id, c.key), c.variant);
        QStringList found;
        // Only the display text of each entry is compared.
        for (const TListEntry& e : SearchKeepers(dm, c.name, c.id, c.key)) found << e.text;
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(KeeperLinks, AddPanelLinksTheChosenKeeperOnly) {
    TfrmSelectSB w(dm);
    w.show();
    auto* search = w.findChild<QPushButton*>("btnSearch");
    auto* available = w.findChild<QListWidget*>("boxAvailable");
    test::Action(w, "actDataAdd")->trigger();
    // Add puts the window in its add function, and the status panel reads CMPADD-0.
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMPADD-0");
    EXPECT_FALSE(test::Action(w, "actTransSave")->isEnabled());  // nothing chosen yet
    EXPECT_FALSE(search->isEnabled());
    // "VAN" alone is too short, so the search stays off, while a six-digit value in the next field
    // enables it, as variant 1 does.
    w.findChild<QLineEdit*>("edSIU")->setText("VAN");
    EXPECT_FALSE(search->isEnabled());
    w.findChild<QLineEdit*>("edSurname")->setText("700101");
    EXPECT_TRUE(search->isEnabled());
    // The search fills the list and selects row 0, which turns Save and Next on.
    search->click();
    EXPECT_EQ(texts(available), QStringList({"VANDER, JAN", "VANDERBILT, ANA"}));
    EXPECT_EQ(available->currentRow(), 0);
    EXPECT_TRUE(test::Action(w, "actTransSave")->isEnabled());
    EXPECT_TRUE(test::Action(w, "actNavNext")->isEnabled());
    // Next moves to row 1, and the detail group follows the current row.
    test::Action(w, "actNavNext")->trigger();
    EXPECT_EQ(available->currentRow(), 1);
    EXPECT_EQ(field(w, "grpAvailableDetail", "Livestock Keeper Key"), "KEY00002");
    // Save inserts only the current keeper, with the key and EDI taken from LIT_LSKEEP, then
    // returns the window to fnNone.
    test::Action(w, "actTransSave")->trigger();
    EXPECT_EQ(Sql("SELECT LSKEEP_KEY, LSKEEP_EDI FROM LSKEEP").rows,
              (std::vector<std::vector<Variant>>{{"KEY00002", 500002}}));
    EXPECT_EQ(w.AppFunc(), fnNone);
    EXPECT_EQ(texts(w.findChild<QListWidget*>("boxKeepers")), QStringList({"VANDERBILT, ANA"}));

    // A search that finds nobody leaves Save off.
    test::Action(w, "actDataAdd")->trigger();
    // An eight-character key that matches no active keeper gives an empty list, so Save stays off.
    w.findChild<QLineEdit*>("edLSKey")->setText("NOBODY01");
    search->click();
    EXPECT_EQ(available->count(), 0);
    EXPECT_FALSE(test::Action(w, "actTransSave")->isEnabled());
    // Cancel ends the add, changes the status panel and adds no row: LSKEEP still holds one.
    test::Action(w, "actTransCancel")->trigger();
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMP-CANADD-");
    EXPECT_EQ(Count("LSKEEP"), 1);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
}

TEST_F(KeeperLinks, DeleteUnlinksAKeeperOrExcludesAHerd) {
    Link("K100001", 100001);
    Link("K100003", 100003);
    TfrmSelectSB w(dm);
    w.show();
    auto* keepers = w.findChild<QListWidget*>("boxKeepers");
    auto* herds = w.findChild<QListWidget*>("boxHerds");
    ASSERT_EQ(texts(keepers), QStringList({"ARVELO, TAMSIN", "MARROW, ILSE"}));
    EXPECT_EQ(texts(herds), QStringList({"ARVELO DOWNS (ARV1)", "MARROW CREEK ()"}));
    // On opening, the first keeper is current and the herd list shows that keeper's herds.
    EXPECT_EQ(field(w, "grpKeeperDetail", "Livestock Keeper Key"), "K100001");

    // The herd list used last: Delete excludes that herd, the keeper stays.
    herds->setCurrentRow(1);
    EXPECT_EQ(field(w, "grpHerdDetail", "Herd ID"), "H0004");
    EXPECT_FALSE(test::Action(w, "actTransCancel")->isEnabled());
    // Delete writes a HERD_EXCLUDE row of herd ID and keeper key, drops the herd from the list and
    // keeps the keeper link.
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(Sql("SELECT HERD_ID, LSKEEP_KEY FROM HERD_EXCLUDE").rows,
              (std::vector<std::vector<Variant>>{{"H0004", "K100001"}}));
    EXPECT_EQ(texts(herds), QStringList({"ARVELO DOWNS (ARV1)"}));
    EXPECT_EQ(Count("LSKEEP"), 2);
    QStringList all;
    // AllLinkedHerds pairs each keeper name with a herd text, and the excluded H0004 no longer
    // appears for K100001.
    for (const TListEntry& e : AllLinkedHerds(dm)) all << e.text;
    EXPECT_EQ(all, QStringList({"ARVELO, TAMSIN ARVELO DOWNS (ARV1)", "MARROW, ILSE MARROW CREEK (MRW2)"}));

    // The keeper list used last: Delete unlinks him.
    keepers->setCurrentRow(1);
    EXPECT_TRUE(test::Action(w, "actTransCancel")->isEnabled());
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(texts(keepers), QStringList({"ARVELO, TAMSIN"}));
    EXPECT_EQ(Count("LSKEEP"), 1);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();

    // A row another session removed: nothing went, the warning says so.
    Sql("DELETE FROM LSKEEP");
    keepers->setCurrentRow(0);
    test::Action(w, "actDataDelete")->trigger();
    EXPECT_EQ(dialogs.Messages(), QStringList({"Post Error! Rollback occurred!"}));
    EXPECT_EQ(keepers->count(), 0);
}

TEST_F(KeeperLinks, KeeperGoneFromTheStaticDataIsReportedAndKeptLinked) {
    Link("K100001", 100001);
    // K999999 has no row in LIT_LSKEEP, the static data this window reads.
    Link("K999999", 999999);
    TfrmSelectSB w(dm);
    w.show();
    // The missing keeper is reported once on opening.
    EXPECT_EQ(dialogs.Messages(),
              QStringList({"Livestock Keeper K999999 is no longer available on Velmora2!\r\r"
                           "Please take this up with DAZ!"}));
    // The missing keeper is left out of the list, but its LSKEEP row stays, so the count is 2.
    EXPECT_EQ(texts(w.findChild<QListWidget*>("boxKeepers")), QStringList({"ARVELO, TAMSIN"}));
    EXPECT_EQ(Count("LSKEEP"), 2);
}

TEST_F(KeeperLinks, FindSelectsTheKeeper) {
    Link("K100001", 100001);
    Link("K100003", 100003);
    TfrmSelectSB w(dm);
    w.show();
    // The queued input answers the Find prompt, and a lower-case text still matches "MARROW,
    // ILSE".
    dialogs.inputs.push_back("marrow");
    test::Action(w, "actFind")->trigger();
    EXPECT_EQ(w.findChild<QListWidget*>("boxKeepers")->currentItem()->text(), "MARROW, ILSE");
    EXPECT_EQ(field(w, "grpKeeperDetail", "Livestock Keeper Key"), "K100003");
    // The prompt is recorded as title|label.
    EXPECT_EQ(dialogs.Texts(), QStringList({"Search for|Description"}));
}

}  // namespace
