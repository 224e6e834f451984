// Establishment, keeper and query-driven selection boxes on real databases.
#include "DbFixture.h"
#include "uComboBuilders.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace oxr;

// Gives gtest a readable {text, key} form of a TBoxItem for failure messages, instead of raw
// bytes.
inline void PrintTo(const TBoxItem& i, std::ostream* os) {
    *os << '{' << i.text.toStdString() << ", " << i.key.toString().toStdString() << '}';
}

namespace {

// Makes comparisons independent of the order the builder returns rows. std::sort is not stable,
// but the fixture's texts are all distinct.
TBoxItems sorted(TBoxItems items) {
    std::sort(items.begin(), items.end(),
              [](const TBoxItem& a, const TBoxItem& b) { return a.text < b.text; });
    return items;
}

// Reads each item's text and data back in box order, so a test can check both what the builder
// filled and in what order.
TBoxItems itemsOf(const QComboBox& box) {
    TBoxItems items;
    for (int i = 0; i < box.count(); ++i) items.push_back({box.itemText(i), box.itemData(i)});
    return items;
}

// Keepers K1 and K2 are linked, K3 is not. Herds (keeper, establishment):
// H1 (K1, E1), H2 and H3 (K1, E2), H4 (K2, E1), H5 (K2, E3), H6 (K3, E4),
// H7 (K1, E5). Excluded: H2, H5, and H70, which begins with H7.
class ComboBuilders : public test::DbTest {
protected:
    // The names are stored with surrounding spaces, and the expectations use the trimmed texts
    // ("Keeper One", "Farm A").
    ComboBuilders() {
        for (const auto& [key, edi, name] :
             {std::tuple{"K1", 101, "  Keeper One  "}, std::tuple{"K2", 102, "Keeper Two"},
              std::tuple{"K3", 103, "Keeper Three"}})
            Sql("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, LSKEEP_STAT) VALUES (:K, :E, :N, "
                "'Y')",
                {{"K", key}, {"E", edi}, {"N", name}}, 1);
        for (const auto& [cde, edi, name] :
             {std::tuple{"E1", 201, " Farm A "}, std::tuple{"E2", 202, "Farm B"},
              std::tuple{"E3", 203, "Farm C"}, std::tuple{"E4", 204, "Farm D"},
              std::tuple{"E5", 205, "Farm E"}})
            Sql("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME) VALUES (:C, :E, :N)",
                {{"C", cde}, {"E", edi}, {"N", name}}, 1);
        // HERD_EDI runs from 301 to 307 in the order the herds are listed.
        int edi = 301;
        for (const auto& [herd, keeper, estab] :
             {std::tuple{"H1", "K1", "E1"}, std::tuple{"H2", "K1", "E2"}, std::tuple{"H3", "K1", "E2"},
              std::tuple{"H4", "K2", "E1"}, std::tuple{"H5", "K2", "E3"}, std::tuple{"H6", "K3", "E4"},
              std::tuple{"H7", "K1", "E5"}})
            Sql("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE) VALUES (:H, :E, :K, :C)",
                {{"H", herd}, {"E", edi++}, {"K", keeper}, {"C", estab}}, 1);
        // Only K1 and K2 get an LSKEEP row. Deleting these rows later empties the establishment
        // list, so this row is what links a keeper.
        Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 101)");
        Sql("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K2', 102)");
        for (const auto& [herd, keeper] :
             {std::pair{"H2", "K1"}, std::pair{"H5", "K2"}, std::pair{"H70", "K1"}})
            Sql("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES (:H, :K)",
                {{"H", herd}, {"K", keeper}});
    }
};

TEST_F(ComboBuilders, EstablishmentsOfLinkedKeepersWithoutFullyExcludedOnes) {
    QComboBox box;
    // The stale item shows that the builder replaces the box's contents rather than appending.
    box.addItem("stale", 1);
    ASSERT_TRUE(BuildEstabComboBox(dm, &box));
    // E1 once although both keepers have a herd there; E2 keeps H3; E3's only
    // herd is excluded; E4 belongs to an unlinked keeper; H7 counts as excluded
    // because the excluded H70 begins with it.
    EXPECT_EQ(sorted(itemsOf(box)), TBoxItems({{"Farm A", 201}, {"Farm B", 202}}));
    // After a successful build this combo box selects its first item, and no dialog appears.
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.itemData(0).toInt(), itemsOf(box)[0].key.toInt());
    EXPECT_TRUE(dialogs.shown.empty());

    // With no exclusions, E3 (via H5) and E5 (via H7) join; E4 stays out because K3 is unlinked.
    Sql("DELETE FROM HERD_EXCLUDE");
    ASSERT_TRUE(BuildEstabComboBox(dm, &box));
    EXPECT_EQ(sorted(itemsOf(box)),
              TBoxItems({{"Farm A", 201}, {"Farm B", 202}, {"Farm C", 203}, {"Farm E", 205}}));

    Sql("DELETE FROM LSKEEP");
    // The builder also fills a QListWidget; with no linked keeper it ends empty with no current
    // row.
    QListWidget list;
    ASSERT_TRUE(BuildEstabComboBox(dm, &list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentRow(), -1);
}

TEST_F(ComboBuilders, KeepersOfOneEstablishment) {
    QComboBox box;
    ASSERT_TRUE(BuildKeeperForEstabComboBox(dm, "E1", &box));
    EXPECT_EQ(sorted(itemsOf(box)), TBoxItems({{"Keeper One", 101}, {"Keeper Two", 102}}));
    // Unlike the establishment builder, this one leaves nothing selected.
    EXPECT_EQ(box.currentIndex(), -1);

    // K1 has two herds on E2, one excluded: listed once.
    ASSERT_TRUE(BuildKeeperForEstabComboBox(dm, "E2", &box));
    EXPECT_EQ(itemsOf(box), TBoxItems({{"Keeper One", 101}}));

    // E3's only herd is excluded, E4's keeper is unlinked, and E5's only herd counts as excluded;
    // an empty or unknown code matches nothing. Each call still returns true with an empty box.
    for (const char* estab : {"E3", "E4", "E5", "", "NOPE"}) {
        ASSERT_TRUE(BuildKeeperForEstabComboBox(dm, estab, &box));
        EXPECT_EQ(box.count(), 0) << estab;
    }
    // Outside text as the establishment code does no harm.
    EXPECT_FALSE(BuildKeeperForEstabComboBox(dm, QString(300, u'x'), &box));
    // The 300-character code makes the call return false and still leaves the box empty.
    EXPECT_EQ(box.count(), 0);
}

TEST_F(ComboBuilders, AnyQueryWithOneOrTwoKeys) {
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('GENDER', 1, 'Male')");
    Sql("INSERT INTO CDETAB (TAB_NO, CDE_NO, DESCR) VALUES ('GENDER', 2, 'Female')");
    QComboBox box;
    // The query is passed as pieces that run as one statement; DESCR gives the text and CDE_NO the
    // key, with no second key.
    ASSERT_TRUE(
        BuildComboBox(dm, &box,
                      {{"SELECT CDE_NO, DESCR FROM CDETAB ", "WHERE TAB_NO = 'GENDER' ORDER BY CDE_NO"},
                       "DESCR",
                       "CDE_NO",
                       ""}));
    EXPECT_EQ(itemsOf(box), TBoxItems({{"Male", 1}, {"Female", 2}}));
    EXPECT_EQ(box.currentIndex(), 0);

    // With a second key field, each item's data is a TAcctId of both keys, for example CDE_NO 2
    // with FIN 12 gives TAcctId(2, 12). The items follow the query's descending order.
    ASSERT_TRUE(BuildComboBox(dm, &box,
                              {{"SELECT CDE_NO, CDE_NO + 10 AS FIN, DESCR FROM CDETAB ORDER BY CDE_NO DESC"},
                               "DESCR",
                               "CDE_NO",
                               "FIN"}));
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), "Female");
    EXPECT_EQ(box.itemData(0).value<TAcctId>(), TAcctId(2, 12));
    EXPECT_EQ(box.itemData(1).value<TAcctId>(), TAcctId(1, 11));

    // The static database on request; Query1 is back on the register afterwards.
    Sql("INSERT INTO LIT_CLASS (ANML_CLASS, ANML_TYPE, CLASS_DESC) VALUES (7, 1, 'Heifer')", {}, 1);
    QListWidget list;
    ASSERT_TRUE(BuildComboBox(
        dm, &list, {{"SELECT * FROM LIT_CLASS WHERE ANML_TYPE = 1"}, "CLASS_DESC", "ANML_CLASS", "", 1}));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), "Heifer");
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toInt(), 7);
    // A list widget built this way also gets its first row current.
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(dm.QueryN(1).Connection(), &dm.SQLMain);
}

// A query the engine rejects shows one Error dialog whose text names the missing table, and the
// stale item is cleared.
TEST_F(ComboBuilders, FailingQueryShowsTheEngineTextAndLeavesTheBoxEmpty) {
    QComboBox box;
    box.addItem("stale", 1);
    EXPECT_FALSE(BuildComboBox(dm, &box, {{"SELECT NOTHING FROM NOWHERE"}, "A", "B", ""}));
    EXPECT_EQ(box.count(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "Error");
    EXPECT_TRUE(dialogs.shown[0].text.contains("NOWHERE")) << dialogs.shown[0].text.toStdString();

    dialogs.Clear();
    // A query that runs but lacks the text field also fails with a single dialog, and the query is
    // back on SQLMain after the failure too.
    EXPECT_FALSE(BuildComboBox(dm, &box, {{"SELECT CDE_NO FROM CDETAB"}, "NO_SUCH_FIELD", "CDE_NO", ""}));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dm.QueryN(1).Connection(), &dm.SQLMain);
}

}  // namespace
