// oxr2-guide-shots <folder>: takes the pictures of the user guide from the
// program's own windows, on a new register with the demo data, and writes
// them as PNG files into <folder>. Every window is opened the way the clerk
// opens it (the menu of the main window) and closed again; nothing is sent
// anywhere and no reader is needed.
#include "CRDManagerDlg.h"
#include "InstallLayout.h"
#include "QtDialogs.h"
#include "fMain.h"
#include "uFirstStart.h"
#include "uGlobal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

using namespace oxr;

namespace {

QString outFolder;
int failures = 0;

void save(QWidget* w, const char* name) {
    QApplication::processEvents();
    QTest::qWait(150);  // let the window lay itself out and paint
    const QString file = outFolder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!w || !w->grab().save(file)) {
        std::fprintf(stderr, "oxr2-guide-shots: %s not taken\n", name);
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

template <class T>
T* find(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}
void trigger(QWidget* w, const char* action) {
    if (auto* a = find<QAction>(w, action)) a->trigger();
}
void select(QWidget* w, const char* combo, const QVariant& data) {
    if (auto* b = find<QComboBox>(w, combo)) b->setCurrentIndex(qMax(0, b->findData(data)));
}

// The topmost modal window; message boxes that come up while it is driven
// are answered with their escape button (Cancel or No).
QWidget* modal() {
    return QApplication::activeModalWidget();
}

// Opens the menu item's window, lets `drive` prepare it and take its
// pictures, and closes every window it opened.
void menuWindow(TfrmMain& main, const char* handler, const std::function<void(QWidget*)>& drive) {
    QTimer::singleShot(100, [&] {
        QWidget* w = modal();
        if (!w) {
            std::fprintf(stderr, "oxr2-guide-shots: %s opened no window\n", handler);
            ++failures;
            return;
        }
        drive(w);
        while (QWidget* open = modal()) {
            if (auto* box = qobject_cast<QMessageBox*>(open)) {
                box->reject();
            } else if (auto* d = qobject_cast<QDialog*>(open)) {
                trigger(d, "actTransCancel");
                d->reject();
            } else {
                open->close();
            }
            QApplication::processEvents();
        }
    });
    if (QPushButton* b = main.MenuButton(QString::fromLatin1(handler))) b->click();
}

// Saves the next message box that comes up (as `name`, unless empty) and
// closes it with its default button.
void closeNextBox(const char* name) {
    auto* t = new QTimer;
    t->setInterval(100);
    QObject::connect(t, &QTimer::timeout, [t, name] {
        auto* box = qobject_cast<QMessageBox*>(modal());
        if (!box) return;
        t->stop();
        t->deleteLater();
        if (*name) save(box, name);
        box->accept();
    });
    t->start();
}

void showSection(TfrmMain& main, const QString& section) {
    auto* menu = main.findChild<QToolBox*>(QStringLiteral("bbrMenu"));
    for (int i = 0; menu && i < menu->count(); ++i)
        if (menu->itemText(i) == section) menu->setCurrentIndex(i);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: oxr2-guide-shots <folder for the pictures>\n");
        return 2;
    }
    outFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outFolder);
    QTemporaryDir data;
    QtDialogs dialogs;
    SetDialogs(&dialogs);

    // The first start: the two questions a new user answers with Yes.
    int asked = 0;
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(modal());
        if (!box) return;
        ++asked;
        if (asked == 1) save(box, "first-start");
        if (asked == 2) save(box, "first-start-demo");
        box->button(QMessageBox::Yes)->click();
    });
    answer.start();
    TFirstStartInput first;
    first.folder = data.filePath(QStringLiteral("oxr2"));
    first.demoSource = DemoStaticDataFolder();
    FirstStart(first);
    answer.stop();

    TfrmMain main(ParseCommandLine({}));
    if (!main.Started()) return 1;
    main.show();
    showSection(main, QStringLiteral("Registers"));
    save(&main, "main-window");

    menuWindow(main, "bbrMenuSections2Items0Click", [](QWidget* w) {
        if (auto* keepers = find<QListWidget>(w, "boxKeepers")) {
            keepers->setCurrentRow(0);
            emit keepers->itemClicked(keepers->currentItem());
        }
        save(w, "keepers");
        trigger(w, "actDataAdd");
        QTest::keyClicks(find<QLineEdit>(w, "edLSKey"), QStringLiteral("K0100236"));
        if (auto* search = find<QPushButton>(w, "btnSearch")) search->click();
        save(w, "keeper-link");
    });
    menuWindow(main, "bbrMenuSections2Items1Click", [](QWidget* w) { save(w, "management-herds"); });
    menuWindow(main, "bbrMenuSections2Items2Click", [](QWidget* w) { save(w, "animal-classes"); });
    menuWindow(main, "bbrMenuMemberDetail", [](QWidget* w) { save(w, "contact-details"); });
    menuWindow(main, "bbrMenuSections1Items2Click", [](QWidget* w) { save(w, "tags-register"); });
    menuWindow(main, "bbrMenuApplyTags", [](QWidget* w) {
        if (auto* ranges = w->findChild<QTreeWidget*>()) ranges->setCurrentItem(ranges->topLevelItem(0));
        save(w, "tags-apply");
    });
    menuWindow(main, "bbrMenuSections0Items0Click", [](QWidget* w) {
        select(w, "boxSIU", 400011);
        if (auto* l = find<QListWidget>(w, "lbRegisters")) l->setCurrentRow(0);
        save(w, "arrival-register");
    });
    menuWindow(main, "bbrMenuSections0Items1Click", [](QWidget* w) {
        select(w, "boxSIU", 400011);
        if (auto* l = find<QListWidget>(w, "lbRegisters")) l->setCurrentRow(0);
        save(w, "departure-register");
        QTimer::singleShot(300, [] {
            QWidget* preview = modal();
            save(preview, "departure-print");
            if (preview) preview->close();
        });
        trigger(w, "actPrint");
    });
    menuWindow(main, "bbrMenuSections1Items0Click", [](QWidget* w) { save(w, "active-animals"); });
    menuWindow(main, "bbrMenuPrepRDXRegistrations", [](QWidget* w) { save(w, "reader-prepare"); });
    menuWindow(main, "bbrMenuIportNewAnimals", [](QWidget* w) { save(w, "reader-import"); });
    menuWindow(main, "bbrMenuSections4Items0Click", [](QWidget* w) {
        auto* comment = qobject_cast<QInputDialog*>(w);
        if (!comment) return;
        comment->setTextValue(QStringLiteral("Before the first register"));
        save(comment, "backup");
        closeNextBox("backup-done");
        comment->accept();
    });
    menuWindow(main, "bbrMenuSections4Items1Click", [](QWidget* w) {
        if (auto* backups = find<QListWidget>(w, "boxBackups")) backups->setCurrentRow(0);
        save(w, "restore");
    });

    // The reader manager's own window, as an operator opens it.
    {
        rdx::CRDManagerDlg rdxWindow({});
        rdxWindow.OnInitDialog();
        rdxWindow.show();
        save(&rdxWindow, "rdx");
    }
    SetDialogs(nullptr);
    return failures == 0 ? 0 : 1;
}
