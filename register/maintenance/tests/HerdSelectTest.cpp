// The selection window in each of its modes.
#include "MaintenanceFixture.h"
#include "fHerdSelect.h"
#include "uGlobFunc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// Every date the tests expect is derived from this fixed day, so the outcome does not depend on
// the real calendar.
const QDate kToday(2026, 5, 14);

class HerdSelect : public test::MaintenanceTest {
protected:
    // Pins the clock to 09:30 on kToday and links keeper K100001 with 100001 before each test, so
    // each window sees the same day and the same linked data.
    HerdSelect() : now_(QDateTime(kToday, QTime(9, 30))) { Link("K100001", 100001); }
    // Held as a member so the clock override lasts exactly as long as the fixture object.
    ScopedNow now_;
};

// Collects the combo texts in index order, so a comparison also checks the order in which the
// window fills the list.
QStringList items(const QComboBox* box) {
    QStringList t;
    for (int i = 0; i < box->count(); ++i) t << box->itemText(i);
    return t;
}

TEST_F(HerdSelect, EveryModeShowsItsHeaderListAndExtrasAndHandsBackItsValues) {
    // The same caller rows go to every mode: modes 1 to 3 list them and hand back the first row's
    // value 11, while the other modes list their own entries.
    const TListEntries callerRows = {{"Camp A", 11}, {"Camp B", 12}};
    const QStringList estabs = {"ARVELO DOWNS", "MARROW CREEK"};
    const struct {
        int mode;
        QString header;
        QStringList list;  // empty: the list is hidden
        bool from, to, extended, fast, nine, note;
        // -1 marks a result value the mode leaves untouched; a non-negative value is what Ok must
        // hand back with the first list row selected.
        int selected, convert, newHerd;
        QString report;
    } cases[] = {
        {1,
         "Select OXR Management Herd",
         {"Camp A", "Camp B"},
         false,
         false,
         false,
         false,
         false,
         false,
         11,
         -1,
         -1,
         ""},
        {2, "Select Breed", {"Camp A", "Camp B"}, false, false, false, false, false, false, 11, -1, -1, ""},
        {3, "Select Class", {"Camp A", "Camp B"}, false, false, false, false, false, false, 11, -1, -1, ""},
        {4, "Select Establishment", estabs, false, false, false, false, false, false, 2001, 2001, -1,
         "ARVELO DOWNS"},
        {5, "Select Establishment and Period", estabs, true, true, false, false, false, false, 2001, 2001, -1,
         "ARVELO DOWNS"},
        {6, "Select Estab & Reader Prep Method", estabs, false, false, true, true, true, false, 2001, 2001,
         -1, "ARVELO DOWNS"},
        {7, "Select Estab & Reader Prep Method", estabs, false, false, false, true, false, false, 2001, 2001,
         -1, "ARVELO DOWNS"},
        {8,
         "Select new Velmora Herd",
         {"ARVELO, TAMSIN ARVELO DOWNS (ARV1)", "ARVELO, TAMSIN MARROW CREEK ()"},
         false,
         false,
         false,
         false,
         false,
         false,
         4001,
         -1,
         4001,
         ""},
        {9, "Spesify Action Date", {}, true, false, false, false, false, true, -1, -1, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The false flag leaves the Fast box available; KcrNeverShowsFastSelections shows the
        // effect of true.
        TfrmHerdSelect w(dm, c.mode, {callerRows, false});
        // Qt reports isVisible() as false for widgets in a window that was never shown, so every
        // visibility check below needs this call.
        w.show();
        auto visible = [&](const char* name) { return w.findChild<QWidget*>(name)->isVisible(); };
        EXPECT_EQ(w.findChild<QLabel*>("lblHeader")->text(), c.header);
        EXPECT_EQ(visible("boxSIU"), !c.list.isEmpty());
        if (!c.list.isEmpty()) {
            EXPECT_EQ(items(w.findChild<QComboBox*>("boxSIU")), c.list);
        }
        EXPECT_EQ(visible("edFromDate"), c.from);
        EXPECT_EQ(visible("edToDate"), c.to);
        EXPECT_EQ(visible("cbExtended"), c.extended);
        EXPECT_EQ(visible("cbFast"), c.fast);
        EXPECT_EQ(visible("cbNine"), c.nine);
        EXPECT_EQ(visible("lblNote"), c.note);
        // The From date defaults to one year back (2025-05-14) in every mode except 9, where it
        // starts on kToday itself.
        EXPECT_EQ(w.findChild<QDateEdit*>("edFromDate")->date(), c.mode == 9 ? kToday : kToday.addYears(-1));

        // Ok is pressed with nothing changed, so the result holds the defaults and the first list
        // row.
        w.findChild<QPushButton*>("btnOk")->click();
        const THerdSelectResult r = w.Result();
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(r.Selected_Siu, c.selected);
        EXPECT_EQ(r.Convert_SIU, c.convert);
        EXPECT_EQ(r.New_Herd, c.newHerd);
        EXPECT_EQ(r.Report_Selection, c.report);
        EXPECT_EQ(r.From_Date, c.mode == 9 ? kToday : kToday.addYears(-1));
        EXPECT_EQ(r.To_Date, kToday);
        // These defaults (Fast on, Extended and Nine off) come back in every mode, even where the
        // boxes are hidden.
        EXPECT_FALSE(r.Extended_Prep);
        EXPECT_TRUE(r.Fast_Prep);
        EXPECT_FALSE(r.Nine_Digit);
    }
    // Across all nine modes no message box may appear; on failure their texts are printed.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
}

TEST_F(HerdSelect, ExitHandsBackTheValuesMarkedNotOk) {
    // Mode 6 with no caller rows still fills its list, because row 1 hands back MARROW CREEK.
    TfrmHerdSelect w(dm, 6);
    w.show();
    auto* box = w.findChild<QComboBox*>("boxSIU");
    box->setCurrentIndex(1);
    w.findChild<QCheckBox*>("cbNine")->setChecked(true);
    w.findChild<QCheckBox*>("cbFast")->setChecked(false);
    // Exit closes the window but still hands back the edited values, only with ok false.
    w.findChild<QPushButton*>("btnExit")->click();
    const THerdSelectResult r = w.Result();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.Convert_SIU, 2003);
    EXPECT_EQ(r.Report_Selection, "MARROW CREEK");
    EXPECT_TRUE(r.Nine_Digit);
    EXPECT_FALSE(r.Fast_Prep);
}

TEST_F(HerdSelect, KcrNeverShowsFastSelections) {
    for (int mode : {6, 7}) {
        // With the flag true, Fast stays hidden in both modes while Extended still follows the
        // mode and shows only in 6.
        TfrmHerdSelect w(dm, mode, {{}, true});
        w.show();
        EXPECT_FALSE(w.findChild<QCheckBox*>("cbFast")->isVisible()) << mode;
        EXPECT_EQ(w.findChild<QCheckBox*>("cbExtended")->isVisible(), mode == 6);
    }
}

TEST_F(HerdSelect, PeriodMustEndAfterItStarts) {
    TfrmHerdSelect w(dm, 5);
    w.show();
    auto* from = w.findChild<QDateEdit*>("edFromDate");
    auto* to = w.findChild<QDateEdit*>("edToDate");
    // From equal to To, both kToday, already counts as wrong, so the check is strict.
    from->setDate(kToday);
    // A programmatic setDate does not raise editingFinished in Qt, so the signal is emitted by
    // hand to run the window's date check.
    emit from->editingFinished();
    EXPECT_EQ(dialogs.Messages(), QStringList({"From Date must be before To Date"}));
    // Ok is refused while the period is wrong.
    w.findChild<QPushButton*>("btnOk")->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Result().ok);
    // One day after From makes the period valid, and the next Ok is accepted.
    to->setDate(kToday.addDays(1));
    emit to->editingFinished();
    w.findChild<QPushButton*>("btnOk")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Result().ok);
    EXPECT_EQ(w.Result().To_Date, kToday.addDays(1));
    // Exactly one further message has appeared since the first check, during the refused Ok or the
    // steps after it.
    EXPECT_EQ(dialogs.Messages().size(), 2);
}

}  // namespace
