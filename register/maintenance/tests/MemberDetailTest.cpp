// The contact details window on an empty table and on the existing row.
#include "MaintenanceFixture.h"
#include "fMemberDetail.h"
#include "WindowAccess.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace oxr;

namespace {

// No extra setup: SYS_ADDR has no row until a test inserts one.
class MemberDetail : public test::MaintenanceTest {};

// The window opens blank, with Add and Delete hidden. Modify followed by Save must insert the
// single row, with ADDR_NO 0, and show no dialog.
TEST_F(MemberDetail, SavingWithTheRowMissingInsertsIt) {
    TfrmMemberdetail w(dm);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Morvast");
    EXPECT_FALSE(test::Action(w, "actDataAdd")->isVisible());
    EXPECT_FALSE(test::Action(w, "actDataDelete")->isVisible());
    EXPECT_EQ(w.findChild<QLineEdit*>("edName")->text(), "");
    test::Action(w, "actDataModify")->trigger();
    w.findChild<QLineEdit*>("edName")->setText("Tamsin Arvelo");
    w.findChild<QLineEdit*>("edEMail")->setText("tamsin@arvelo.example");
    test::Action(w, "actTransSave")->trigger();
    // If dialogs did appear, their texts are streamed into the failure output.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Sql("SELECT ADDR_NO, NAME, E_MAIL FROM SYS_ADDR").rows,
              (std::vector<std::vector<Variant>>{{0, "Tamsin Arvelo", "tamsin@arvelo.example"}}));
}

// The fields are shown from the existing row and stay disabled until Modify.
TEST_F(MemberDetail, ExistingRowShownChangedAndClosingRefusedWhileEditing) {
    Sql("INSERT INTO SYS_ADDR (ADDR_NO, NAME, VAT_NO, ADDR_1, TEL_WRK, E_MAIL, URL) "
        "VALUES (0, 'Ilse Marrow', 'VAT-1', 'PO Box 9', '041 555', 'old@marrow.example', 'marrow.example')");
    TfrmMemberdetail w(dm);
    w.show();
    auto* mail = w.findChild<QLineEdit*>("edEMail");
    EXPECT_EQ(w.findChild<QLineEdit*>("edName")->text(), "Ilse Marrow");
    EXPECT_EQ(w.findChild<QLineEdit*>("edAddr1")->text(), "PO Box 9");
    EXPECT_FALSE(mail->isEnabled());
    test::Action(w, "actDataModify")->trigger();
    EXPECT_TRUE(mail->isEnabled());
    mail->setText("ilse@marrowcreek.example");
    // Closing while editing is refused with a message, and the window stays visible.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.Messages(),
              QStringList({"Please complete the current operation before closing the form"}));
    test::Action(w, "actTransSave")->trigger();
    // Only E_MAIL changed; the other columns keep the row's values. The count of one shows the
    // save updated the row instead of inserting another.
    EXPECT_EQ(Sql("SELECT E_MAIL, VAT_NO, URL, TEL_WRK FROM SYS_ADDR").rows,
              (std::vector<std::vector<Variant>>{
                  {"ilse@marrowcreek.example", "VAT-1", "marrow.example", "041 555"}}));
    EXPECT_EQ(Count("SYS_ADDR"), 1);
    // Once the edit is saved, closing succeeds.
    w.close();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
