/*
 * Drives TfrmRecord's shared browse and edit cycle through a small window over SUB_HERD on a real
 * database. HerdWindow supplies a list, one line edit as the detail group, and the writes of Save.
 * The fixture inserts two rows and then shows the window, and showing loads the list. The tests
 * then fire the action handlers directly and check which actions are enabled, the statFunction
 * panel, the rows stored, the dialogs shown and whether SQLMain still holds a transaction.
 */
#include "DbFixture.h"
#include "TTransaction.h"
#include "fRecordForm.h"
#include "WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace oxr;

namespace {

// A small record window over the management herds: enough to drive the
// shared pattern through a real list, detail field and writes.
class HerdWindow : public TfrmRecord {
public:
    // "CMP" is the code the statFunction panel shows while browsing, and it prefixes the operation
    // codes, as in "CMPADD-0".
    explicit HerdWindow(TdmGlobal& dm) : TfrmRecord(dm, QStringLiteral("CMP")) {
        list = new QListWidget(this);
        desc = new QLineEdit(this);
        Body()->addWidget(list);
        Body()->addWidget(desc);
        SetListWidget(list);
        SetDetailGroup(desc);
    }
    QListWidget* list;
    QLineEdit* desc;
    bool failNextWrite = false;

protected:
    // keys holds each row's SUB_HERD_NO at the same index as its list row. The previous row is
    // clamped into the new count. On the first load currentRow is -1, which clamps to 0, so the
    // first entry is selected; that is why actNavFirst starts disabled.
    void RefreshList() override {
        const int keep = list->currentRow();
        list->clear();
        keys.clear();
        for (auto& row :
             DataModule()
                 .SQLMain.Exec("SELECT SUB_HERD_NO, SUB_HERD_DESC FROM SUB_HERD ORDER BY SUB_HERD_NO")
                 .rows) {
            keys << static_cast<int>(row[0].toInt());
            list->addItem(row[1].toString());
        }
        if (list->count()) list->setCurrentRow(std::clamp(keep, 0, list->count() - 1));
    }
    int EntryCount() const override { return list->count(); }
    int SelectedIndex() const override { return list->currentRow(); }
    void SelectEntry(int i) override { list->setCurrentRow(i); }
    // With no current item the detail is emptied rather than left with the last text.
    void ShowSelected() override {
        desc->setText(list->currentItem() ? list->currentItem()->text() : QString());
    }
    void ClearDetail() override { desc->clear(); }
    // Modify updates the row keyed by the selected entry; Add and Copy take a new key, and a key
    // of 0 counts as a failed write. With failNextWrite set, a second insert reuses the same key
    // and is expected to fail, so the first insert must roll back with it.
    bool WriteRecord() override {
        if (AppFunc() == fnModify)
            return DataModule().UPD_REC("SUB_HERD", "SUB_HERD_DESC", desc->text(), "SUB_HERD_NO",
                                        keys[SelectedIndex()], 0);
        const int key = DataModule().GEN_KEY("SUB_HERD", "SUB_HERD_NO", Variant(), Variant(), 0);
        if (key == 0) return false;
        if (!DataModule().INS_REC("SUB_HERD", Variant::List({"SUB_HERD_NO", "ESTAB_CDE", "SUB_HERD_DESC"}),
                                  Variant::List({key, "E1", desc->text()}), 0))
            return false;
        if (failNextWrite) {  // a second write of the same save fails
            failNextWrite = false;
            return DataModule().INS_REC("SUB_HERD", Variant::List({"SUB_HERD_NO", "ESTAB_CDE"}),
                                        Variant::List({key, "E1"}), 0);
        }
        return true;
    }

private:
    QList<int> keys;
};

class RecordForm : public test::DbTest {
protected:
    // The rows go in before show() so that the first RefreshList already sees both.
    void SetUp() override {
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (1, 'E1', 'North camp')");
        Sql("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC) VALUES (2, 'E1', 'South camp')");
        w.show();
    }
    // The window is built while the fixture is constructed, before SetUp inserts anything, and is
    // only shown in SetUp.
    HerdWindow w{dm};
};

TEST_F(RecordForm, BrowsingStateAfterActivation) {
    EXPECT_EQ(w.list->count(), 2);
    EXPECT_FALSE(w.desc->isEnabled());
    EXPECT_TRUE(w.list->isEnabled());
    EXPECT_TRUE(test::Action(w, "actDataAdd")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actTransSave")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actTransCancel")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actNavFirst")->isEnabled());  // first entry selected
    EXPECT_TRUE(test::Action(w, "actNavNext")->isEnabled());
    EXPECT_FALSE(test::Panel(w, "statDate")->text().isEmpty());  // the clock writes the window's panels
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMP");
    // Selecting the last of two entries enables Prior, disables Last and shows that entry's text
    // in the detail.
    w.actNavLastExecute();
    EXPECT_TRUE(test::Action(w, "actNavPrior")->isEnabled());
    EXPECT_FALSE(test::Action(w, "actNavLast")->isEnabled());
    EXPECT_EQ(w.desc->text(), "South camp");
}

// The status reads "CMPADD-0" while adding and "CMP-SAVADD-" after the Save commits; the default
// ShowSaved reloads the list, so the new row appears.
TEST_F(RecordForm, AddShowsItsStatusAndSaveStoresIt) {
    w.actDataAddExecute();
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMPADD-0");
    EXPECT_TRUE(w.desc->isEnabled());
    EXPECT_FALSE(w.list->isEnabled());
    for (QAction* a :
         {test::Action(w, "actDataAdd"), test::Action(w, "actDataDelete"), test::Action(w, "actNavFirst"),
          test::Action(w, "actNavNext"), test::Action(w, "actExit")})
        EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(test::Action(w, "actTransSave")->isEnabled());
    w.desc->setText("East camp");
    w.actTransSaveExecute();
    EXPECT_EQ(w.AppFunc(), fnNone);
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMP-SAVADD-");
    EXPECT_EQ(Count("SUB_HERD"), 3);
    EXPECT_EQ(w.list->count(), 3);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Cancel shows the selected entry as stored again, and the database keeps its value because
// nothing was written.
TEST_F(RecordForm, CancelAfterModifyShowsTheStoredValues) {
    w.actDataModifyExecute();
    EXPECT_EQ(test::Panel(w, "statFunction")->text(), "CMPMOD-0");
    w.desc->setText("changed");
    w.actTransCancelExecute();
    EXPECT_EQ(w.desc->text(), "North camp");
    EXPECT_TRUE(test::Panel(w, "statFunction")->text().endsWith("-CANMOD-"));
    EXPECT_EQ(dm.GET_REC("SUB_HERD", "SUB_HERD_NO", 1, "SUB_HERD_DESC", 0), Variant("North camp"));
}

// close() and Escape are both refused while editing, and each shows the Information refusal once.
// After Cancel, close succeeds without another dialog.
TEST_F(RecordForm, CloseIsRefusedWhileEditingAlsoOnEscape) {
    const QString refusal = "Please complete the current operation before closing the form";
    w.actDataAddExecute();
    EXPECT_FALSE(w.close());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.Texts(), (QStringList{refusal, refusal}));
    EXPECT_EQ(dialogs.shown[0].kind, "Information");
    w.actTransCancelExecute();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(RecordForm, SaveIsRefusedWhileATransactionIsOpen) {
    w.actDataAddExecute();
    w.desc->setText("West camp");
    // A transaction opened outside the window makes Save refuse. The edit and the outer
    // transaction both survive, and rolling that transaction back leaves the two original rows.
    dm.SQLMain.StartTransaction(10);
    w.actTransSaveExecute();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Cannot Post! Transaction exist!"});
    EXPECT_EQ(w.AppFunc(), fnAdd);  // still editing, nothing written
    EXPECT_TRUE(dm.SQLMain.InTransaction());
    dm.SQLMain.Rollback();
    EXPECT_EQ(Count("SUB_HERD"), 2);
}

// The failing second insert rolls back the whole save, so the count stays at 2. Unlike the
// open-transaction case, the window returns to browsing and reloads its list.
TEST_F(RecordForm, AFailedWriteRollsBackEverything) {
    w.failNextWrite = true;
    w.actDataAddExecute();
    w.desc->setText("Half camp");
    w.actTransSaveExecute();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Post Error! Rollback occurred!"});
    EXPECT_EQ(Count("SUB_HERD"), 2);  // the first insert of the save is gone too
    EXPECT_EQ(w.AppFunc(), fnNone);
    EXPECT_FALSE(dm.SQLMain.InTransaction());
    EXPECT_EQ(w.list->count(), 2);
}

// Another workstation is changing the row being saved: after a bounded wait
// the save ends with one message, nothing of it is written, and the window
// stays in its edit with the typed text, so Save works once the other is done.
TEST_F(RecordForm, ASaveMeetingAnotherWorkstationStaysInItsEditWithNothingWritten) {
    // A lock timeout of 1 bounds the wait behind the other workstation's held, uncommitted update
    // of row 1.
    dm.SQLMain.lockTimeout = 1;
    test::OtherWorkstation other(tmp.file("OXRKBV.FDB"));
    other.Hold("UPDATE SUB_HERD SET SUB_HERD_DESC = 'Their camp' WHERE SUB_HERD_NO = 1");
    w.actDataModifyExecute();
    w.desc->setText("My camp");
    w.actTransSaveExecute();
    EXPECT_EQ(dialogs.Texts(), QStringList{kConcurrentWriteMessage});
    EXPECT_EQ(w.AppFunc(), fnModify);
    EXPECT_EQ(w.desc->text(), "My camp");
    EXPECT_FALSE(dm.SQLMain.InTransaction());
    other.Release();
    // After the release the row still reads "North camp", so the Hold's update is not kept and
    // nothing of this save landed.
    EXPECT_EQ(Sql("SELECT SUB_HERD_DESC FROM SUB_HERD WHERE SUB_HERD_NO = 1").rows[0][0], "North camp");

    dialogs.Clear();
    // Saving again once the other is gone succeeds silently with the kept text and returns to
    // browsing.
    w.actTransSaveExecute();
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    EXPECT_EQ(w.AppFunc(), fnNone);
    EXPECT_EQ(Sql("SELECT SUB_HERD_DESC FROM SUB_HERD WHERE SUB_HERD_NO = 1").rows[0][0], "My camp");
}

}  // namespace
