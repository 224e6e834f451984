/*
 * Dialog that imports registrations, either from a CSV spreadsheet file or, in reader mode, from
 * the reader. Alongside it is a function that runs the arrival or departure register import. Both
 * build an input struct from the chosen herd and breed, the link options, the command-line options
 * and the hooks. They hand it to ImportRegistrations or to the register import functions, which
 * report back through callbacks such as showClasses, openFile and chooseBreed. TImportHooks lets a
 * caller replace the reader run, the file opener and the breed choice. Where a hook is empty, the
 * desktop's viewer and the herd selection window are used instead. While an import runs, the main
 * window's menu is switched off through TMenuOff and the dialog will not close.
 */
#include "fImportRegistrations.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "IMainWindow.h"
#include "ReaderTransfer.h"
#include "fHerdSelect.h"
#include "uGlobal.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace oxr {

namespace {

// Opens the herd selection window in mode 2. A cancel, or a Selected_Siu below 0, gives no breed;
// otherwise Selected_Siu is returned as the breed key.
std::optional<int> SelectBreed(TdmGlobal& dm, QWidget* parent) {
    TfrmHerdSelect w(dm, 2, {}, parent);
    w.exec();
    const THerdSelectResult r = w.Result();
    if (!r.ok || r.Selected_Siu < 0) return std::nullopt;
    return r.Selected_Siu;
}

// The text of a file the desktop has no opener for, in a window of its own.
void ShowTextFile(const QString& path, QWidget* parent) {
    QFile f(path);
    // Latin-1 maps every byte to a character, so any file shows as text. CRLF becomes LF, and a
    // file that cannot be opened shows a message in place of its text.
    const QString text =
        f.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            : QStringLiteral("The file %1 cannot be read!").arg(path);
    QDialog d(parent);
    d.setObjectName(QStringLiteral("frmTextFile"));
    d.setWindowTitle(QFileInfo(path).fileName());
    auto* v = new QVBoxLayout(&d);
    auto* name = new QLabel(QDir::toNativeSeparators(path), &d);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(name);
    auto* memo = new QPlainTextEdit(&d);
    memo->setObjectName(QStringLiteral("memoText"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setPlainText(text);
    v->addWidget(memo, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), &d);
    close->setObjectName(QStringLiteral("btnClose"));
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(close);
    v->addLayout(row);
    d.resize(720, 420);
    // The dialog is modal, so this returns only after it is closed.
    d.exec();
}

// The desktop's viewer; where it has none, the file's text in a window.
std::function<void(const QString&)> Opener(const TImportHooks& hooks, QWidget* parent) {
    // A caller's hook takes precedence over the desktop's viewer.
    if (hooks.openFile) return hooks.openFile;
    return [parent](const QString& path) {
        // The text window is used only when openUrl reports failure.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) ShowTextFile(path, parent);
    };
}

QButtonGroup* LinkGroup(QWidget* owner, QVBoxLayout* into, const QString& title, const QString& name) {
    auto* box = new QGroupBox(title, owner);
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    auto* g = new QButtonGroup(box);
    const char* items[] = {"Ignore - keep old values", "Please confirm ", "Just Apply new values"};
    // The button ids 0 to 2 are later cast to TLinkOption through checkedId, so this order must
    // match that enum.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(items[i]), box);
        g->addButton(b, i);
        l->addWidget(b);
    }
    // The middle choice starts checked, and the group is exclusive, so checkedId always names one
    // of the three.
    g->button(1)->setChecked(true);
    into->addWidget(box);
    return g;
}

}  // namespace

TfrmImportRegistrations::TfrmImportRegistrations(TdmGlobal& dm, IMainWindow* main, bool ImportFromExcel,
                                                 TImportHooks hooks)
    : QDialog(main ? main->WindowWidget() : nullptr),
      dm_(dm),
      main_(main),
      ImportFromExcel_(ImportFromExcel),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmImportRegistrations"));
    setWindowTitle(QStringLiteral("OXR"));
    auto* v = new QVBoxLayout(this);
    auto* header = new QLabel(ImportFromExcel ? QStringLiteral("Import New Registrations from Excel")
                                              : QStringLiteral("Import Observations from RDX 3000"),
                              this);
    header->setObjectName(QStringLiteral("lblHeader"));
    v->addWidget(header);
    auto* link = new QGroupBox(QStringLiteral("Link Imported Animals to:"), this);
    auto* lv = new QVBoxLayout(link);
    boxSIU_ = new QComboBox(link);
    boxSIU_->setObjectName(QStringLiteral("boxSIU"));
    boxBreed_ = new QComboBox(link);
    boxBreed_->setObjectName(QStringLiteral("boxBreed"));
    // Reader mode has no herd choice: the breed takes its place.
    if (ImportFromExcel) {
        lv->addWidget(new QLabel(QStringLiteral("Velmora Herd"), link));
        lv->addWidget(boxSIU_);
    } else {
        // The hidden herd box stays empty, because actDataRefreshExecute fills it only in Excel
        // mode, so herdEdi goes in as -1.
        boxSIU_->hide();
    }
    lv->addWidget(new QLabel(QStringLiteral("Breed"), link));
    lv->addWidget(boxBreed_);
    BitBtn1_ = new QPushButton(QStringLiteral("Import"), link);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    // Import stays disabled until the lists are loaded at the end of the constructor.
    BitBtn1_->setEnabled(false);
    lv->addWidget(BitBtn1_);
    v->addWidget(link);
    HerdLink_ = LinkGroup(this, v, QStringLiteral("Changes to OXR Herd link"), QStringLiteral("HerdLink"));
    ClassLink_ =
        LinkGroup(this, v, QStringLiteral("Changes to OXR Animal Class link"), QStringLiteral("ClassLink"));
    if (ImportFromExcel) {
        // In Excel mode both link groups are hidden, yet their preset "Please confirm" still goes
        // into the input.
        HerdLink_->buttons().first()->parentWidget()->hide();
        ClassLink_->buttons().first()->parentWidget()->hide();
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("memoHelp"));
        memo->setReadOnly(true);
        memo->setPlainText(
            QStringLiteral("Save the spreadsheet as a comma-separated (CSV) file with one animal per line:\n"
                           "tag, OXR herd, OXR animal class, registration date (DD/MM/YYYY)."));
        v->addWidget(memo);
    }
    v->addWidget(new QLabel(QStringLiteral("Detected Animal Classes"), this));
    ListView1_ = new QTreeWidget(this);
    ListView1_->setObjectName(QStringLiteral("ListView1"));
    ListView1_->setRootIsDecorated(false);
    ListView1_->setHeaderLabels(
        {QStringLiteral("Animal Class"), QStringLiteral("Number of animals in class")});
    ListView1_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setMinimumWidth(360);
    v->addWidget(ListView1_);

    auto* exitRow = new QHBoxLayout();
    exitRow->addStretch(1);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Turning autoDefault off keeps Enter from pressing Exit.
    exit->setAutoDefault(false);
    exitRow->addWidget(exit);
    v->addLayout(exitRow);

    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] { boxSIUChange(); });
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Exit goes through reject, the same path as Escape and the title-bar close.
    connect(exit, &QPushButton::clicked, this, &TfrmImportRegistrations::reject);
    actDataRefreshExecute();
}

void TfrmImportRegistrations::reject() {
    // While an import runs, closing is refused with a message, which depends on whether
    // ReaderManagerRunning is true.
    if (importing_) {
        Dialogs().MessageDlg(
            ReaderManagerRunning()
                ? ReaderManagerRunningMessage()
                : QStringLiteral("Please complete the current operation before closing the form"),
            MsgType::Information, mbOK);
        return;
    }
    QDialog::reject();
}

void TfrmImportRegistrations::actDataRefreshExecute() {
    // Signals are blocked while the boxes are refilled, and boxSIUChange is called once at the
    // end. Even after a database error, Import is enabled.
    const QSignalBlocker block(boxSIU_);
    boxSIU_->clear();
    boxBreed_->clear();
    try {
        if (ImportFromExcel_)
            for (const auto& [text, key] : ImportHerds(dm_)) boxSIU_->addItem(text, key);
        for (const auto& [text, key] : ImportBreeds(dm_)) boxBreed_->addItem(text, key);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (boxSIU_->count()) boxSIU_->setCurrentIndex(0);
    if (boxBreed_->count()) boxBreed_->setCurrentIndex(0);
    boxSIUChange();
    BitBtn1_->setEnabled(true);
}

void TfrmImportRegistrations::boxSIUChange() {
    // Acts only in Excel mode with a main window. The selection is reset to -1 first, so an empty
    // herd list leaves no herd selected.
    if (!ImportFromExcel_ || !main_) return;
    main_->Selections().Selected_Siu = -1;
    if (boxSIU_->currentIndex() >= 0) main_->Selections().Selected_Siu = boxSIU_->currentData().toInt();
}

void TfrmImportRegistrations::BitBtn1Click() {
    TRegistrationImportInput in{dm_};
    in.folder = DataFolder();
    in.ImportFromExcel = ImportFromExcel_;
    if (ImportFromExcel_) {
        in.file = Dialogs().OpenFileName(QStringLiteral("Input File"), DataFolder(),
                                         QStringLiteral("Excel CSV File (*.csv)"));
        // Cancelling the file dialog ends the click without importing.
        if (in.file.isEmpty()) return;
    }
    // FILE and KCR count wherever they stand on the command line.
    in.fileOnly = StartOptions().HasParam(QStringLiteral("FILE"));
    in.kcr = StartOptions().HasParam(QStringLiteral("KCR"));
    in.runReader = hooks_.runReader;
    // An empty breed box gives 0; an empty herd box gives -1.
    in.breed = boxBreed_->currentIndex() >= 0 ? boxBreed_->currentData().toInt() : 0;
    in.herdEdi = boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
    in.HerdLink = static_cast<TLinkOption>(HerdLink_->checkedId());
    in.ClassLink = static_cast<TLinkOption>(ClassLink_->checkedId());
    // Each call replaces the whole class list shown.
    in.showClasses = [this](const TListEntries2& classes) {
        ListView1_->clear();
        for (const auto& [name, count] : classes)
            ListView1_->addTopLevelItem(new QTreeWidgetItem({name, QString::number(count)}));
    };
    in.openFile = Opener(hooks_, this);
    // The window, its Import and the menu wait for the import's last word.
    const TMenuOff menuOff(main_);
    importing_ = true;
    BitBtn1_->setEnabled(false);
    // Done's destructor runs both on return and when ImportRegistrations throws, so importing_ and
    // the Import button are always restored. Done is declared after menuOff, so it is destroyed
    // first.
    struct Done {
        TfrmImportRegistrations& w;
        ~Done() {
            w.importing_ = false;
            w.BitBtn1_->setEnabled(true);
        }
    } done{*this};
    // If the import throws, last_ keeps its earlier value.
    last_ = ImportRegistrations(in);
}

TRegisterImportResult RunRegisterImport(TdmGlobal& dm, IMainWindow& main, bool departure,
                                        TImportHooks hooks) {
    // The menu stays off for the whole register import.
    const TMenuOff menuOff(&main);
    QWidget* parent = main.WindowWidget();
    // The fifth member, chooseBreed, is left null here and set just below.
    TRegisterImportInput in{
        dm,      DataFolder(),         StartOptions().HasParam(QStringLiteral("FILE")), hooks.runReader,
        nullptr, Opener(hooks, parent)};
    // Both lambdas capture dm, hooks and parent by reference, so chooseBreed must not be kept or
    // called after this function returns.
    in.chooseBreed = hooks.chooseBreed
                         ? std::function<std::optional<int>()>([&] { return hooks.chooseBreed(dm); })
                         : std::function<std::optional<int>()>([&] { return SelectBreed(dm, parent); });
    // departure true runs bbrMenuIportNewRegisters; false runs bbrMenuIportArrivalRegisters.
    return departure ? bbrMenuIportNewRegisters(in) : bbrMenuIportArrivalRegisters(in);
}

}  // namespace oxr
