// The README's path for a new user, through the windows as a clerk uses them
// (widgets found by object name, offscreen): the first start on a new data
// folder with the demo data, a keeper linked by his key, an arrival register
// with a reference from the demo data, an animal added, the register closed
// and printed.
#include "DbFixture.h"
#include "InstallLayout.h"
#include "fMain.h"
#include "uFirstStart.h"
#include "uGlobFunc.h"
#include "uGlobal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace oxr;
using namespace oxr::test;

namespace {

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) ADD_FAILURE() << "no " << name << " in " << w->metaObject()->className();
    return c;
}
void trigger(QWidget* w, const char* action) {
    if (QAction* a = child<QAction>(w, action)) {
        EXPECT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
}
void choose(QWidget* w, const char* box, const QString& text) {
    auto* b = child<QComboBox>(w, box);
    const int i = b->findText(text);
    EXPECT_GE(i, 0) << box << " has no " << text.toStdString();
    b->setCurrentIndex(i);
}

// Runs `drive` on the modal window the menu button opens, then closes it.
void inMenuWindow(TfrmMain& main, const char* button, const std::function<void(QDialog*)>& drive) {
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << button;
        drive(w);
        driven = true;
        w->close();
    });
    main.MenuButton(QString::fromLatin1(button))->click();
    EXPECT_TRUE(driven) << button;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << button << " left a window open";
}

TEST(NewUser, MakesClosesAndPrintsARegisterOnTheDemoData) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    const QString folder = tmp.file("oxr2");
    dialogs.answers = {mrYes, mrYes, mrYes};  // a new register, the demo data, the demo register
    TFirstStartInput in;
    in.folder = folder;
    in.demoSource = DemoStaticDataFolder();
    ASSERT_EQ(FirstStart(in).outcome, TFirstStartResult::Outcome::Created);
    ASSERT_EQ(dialogs.Messages().size(), 3);
    dialogs.Clear();

    TfrmMain main(ParseCommandLine({}));
    ASSERT_TRUE(main.Started()) << dialogs.Texts().join('\n').toStdString();
    main.show();

    // A neighbour linked by the 8-character key, typed as a clerk types it.
    inMenuWindow(main, "bbrMenuSections2Items0Click", [&](QDialog* w) {
        trigger(w, "actDataAdd");
        auto* search = child<QPushButton>(w, "btnSearch");
        QTest::keyClicks(child<QLineEdit>(w, "edLSKey"), "k0100236");
        ASSERT_TRUE(search->isEnabled());
        search->click();
        EXPECT_EQ(child<QListWidget>(w, "boxAvailable")->currentItem()->text(), "VENN, OSKAR");
        trigger(w, "actTransSave");
    });

    // An arrival register from a demo herd, with one new animal.
    const QString tag = GenCheckDigit(3000001);
    const QString pdf = tmp.file("arrival.pdf");
    inMenuWindow(main, "bbrMenuSections0Items0Click", [&](QDialog* w) {
        auto* herds = child<QComboBox>(w, "boxSIU");
        herds->setCurrentIndex(herds->findData(400011));
        ASSERT_GE(herds->currentIndex(), 0);
        trigger(w, "actDataAdd");
        auto* permit = child<QLineEdit>(w, "edPermitNo");
        QTest::keyClicks(permit, "PA2612001");
        emit permit->editingFinished();
        choose(w, "boxEstabType", "FARM");
        QTest::keyClicks(child<QLineEdit>(w, "edRefId"), "H0400061");
        trigger(w, "actTransSave");

        child<QCheckBox>(w, "cbAnimalView")->click();
        trigger(w, "actDataAdd");
        auto* edTag = child<QLineEdit>(w, "edTagArrival");
        QTest::keyClicks(edTag, tag);
        emit edTag->editingFinished();
        choose(w, "boxClass", "Steer");
        choose(w, "boxBreed", "CROSSBRED");
        choose(w, "boxSubHerd", "River paddock");
        choose(w, "boxProdType", "BEEF");
        trigger(w, "actTransSave");

        dialogs.answers = {mrYes};  // "You have requested to close this Register. Is this correct?"
        trigger(w, "actOpenClose");

        QTimer::singleShot(0, [&] {
            QWidget* preview = QApplication::activeModalWidget();
            ASSERT_NE(preview, nullptr);
            dialogs.inputs = {pdf};
            trigger(preview, "actSaveAsPdf");
            preview->close();
        });
        trigger(w, "actPrint");
    });
    EXPECT_EQ(dialogs.unanswered, 0);
    EXPECT_EQ(dialogs.Messages(), QStringList{"You have requested to close this Register. Is this correct?"})
        << dialogs.Texts().join('\n').toStdString();

    TdmGlobal& dm = main.DataModule();
    EXPECT_EQ(dm.SQLMain.Exec("SELECT COUNT(*) FROM LSKEEP WHERE LSKEEP_KEY = 'K0100236'").rows[0][0].toInt(),
              1);
    EXPECT_EQ(dm.SQLMain
                  .Exec("SELECT R.REG_STAT, R.REF_HERD_ID, A.TAG_NO, A.ANIMAL_ACTIVE FROM REGISTER R JOIN "
                        "ANIMAL_TRN T "
                        "ON T.REGISTER_NO = R.REGISTER_NO JOIN ANIMAL A ON A.ANIMAL_NO = T.ANIMAL_NO WHERE "
                        "R.PERMIT_NO = 'PA2612001'")
                  .rows,
              (std::vector<std::vector<Variant>>{{"P", "H0400061", tag, "A"}}));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("PA2612001")) << text.toStdString();
    EXPECT_TRUE(text.contains(tag)) << text.toStdString();
    SetDataFolder({});
}

}  // namespace
