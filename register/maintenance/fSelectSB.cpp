/*
 * Links keepers to the installation and unlinks keepers or single herds, in a record window with
 * two pages in one stack. The browse page shows the linked keepers, the herds of the current
 * keeper, and the detail group of whichever list was used last, which lastList_ records. The add
 * page searches keepers, lists the matches in boxAvailable_ and shows the chosen keeper's details.
 * AppFunc() == fnAdd picks the page, and through activeList() it also picks the list that
 * navigation works on. filling_ is set around every refill done in code, so the row-changed
 * handlers stay quiet; the code then calls the matching handler once itself.
 */
#include "fSelectSB.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace oxr {

namespace {

// Each edit's object name is its caption, and showDetail later finds the edit by that name. So the
// captions in one TDetailFields must be distinct and must match between building the group and
// updating it.
QGroupBox* detailGroup(const QString& title, const TDetailFields& fields, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    auto* form = new QFormLayout(g);
    for (const auto& [caption, value] : fields) {
        auto* ed = new QLineEdit(value, g);
        ed->setReadOnly(true);
        ed->setObjectName(caption);
        form->addRow(caption, ed);
    }
    return g;
}

// A caption with no matching edit is skipped without notice.
void showDetail(QGroupBox* g, const TDetailFields& fields) {
    for (const auto& [caption, value] : fields)
        if (auto* ed = g->findChild<QLineEdit*>(caption)) ed->setText(value);
}

void fill(QListWidget* box, const TListEntries& entries) {
    box->clear();
    for (const TListEntry& e : entries) {
        auto* item = new QListWidgetItem(e.text, box);
        // The key is kept in UserRole, and keyOf reads it back with toInt.
        item->setData(Qt::UserRole, e.key);
    }
}

int keyOf(const QListWidget* box) {
    const QListWidgetItem* item = box->currentItem();
    // -1 means no selection. Callers pass it on, so KeeperDetail(dm, -1) yields the empty detail.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

QLineEdit* upperEdit(const QString& name, QWidget* parent) {
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    // textEdited fires only when the user types, not on setText, so upper-casing the text does not
    // loop. The cursor is restored because setText moves it to the end. The setText still emits
    // textChanged, which rechecks the search button.
    QObject::connect(ed, &QLineEdit::textEdited, ed, [ed](const QString& t) {
        const int pos = ed->cursorPosition();
        ed->setText(t.toUpper());
        ed->setCursorPosition(pos);
    });
    return ed;
}

}  // namespace

TfrmSelectSB::TfrmSelectSB(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), mainWindow) {
    setWindowTitle(QStringLiteral("Linked Livestock Keepers"));
    Action(TRecordAction::Copy)->setVisible(false);
    Action(TRecordAction::Modify)->setVisible(false);
    actFind_ = AddCommand(
        "actFind", QStringLiteral("Find"), QStringLiteral("Find a record"), [this] { actFindExecute(); },
        nullptr, Action(TRecordAction::View));

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    // Browsing: the two lists and the detail group of the one used last.
    // Both panels in one stack, so the window keeps its size when they change.
    pages_ = new QStackedWidget(this);
    pnlBrowse_ = new QWidget(pages_);
    auto* browse = new QHBoxLayout(pnlBrowse_);
    browse->setContentsMargins(0, 0, 0, 0);
    auto* lists = new QVBoxLayout();
    auto* grpKeepers = new QGroupBox(QStringLiteral("Livestock Keepers"), pnlBrowse_);
    boxKeepers_ = new QListWidget(grpKeepers);
    boxKeepers_->setObjectName(QStringLiteral("boxKeepers"));
    (new QVBoxLayout(grpKeepers))->addWidget(boxKeepers_);
    auto* grpHerds = new QGroupBox(QStringLiteral("Velmora2 Herds"), pnlBrowse_);
    boxHerds_ = new QListWidget(grpHerds);
    boxHerds_->setObjectName(QStringLiteral("boxHerds"));
    (new QVBoxLayout(grpHerds))->addWidget(boxHerds_);
    lists->addWidget(grpKeepers, 1);
    lists->addWidget(grpHerds, 1);
    browse->addLayout(lists, 1);
    grpKeeperDetail_ =
        detailGroup(QStringLiteral("Livestock Keeper Detail"), KeeperDetail(dm, -1), pnlBrowse_);
    grpHerdDetail_ =
        detailGroup(QStringLiteral("Velmora2 Herd and SB Detail"), HerdDetail(dm, -1), pnlBrowse_);
    browse->addWidget(grpKeeperDetail_, 1);
    browse->addWidget(grpHerdDetail_, 1);
    grpKeeperDetail_->setObjectName(QStringLiteral("grpKeeperDetail"));
    grpHerdDetail_->setObjectName(QStringLiteral("grpHerdDetail"));
    // lastList_ starts at 1, so only the keeper detail shows at first.
    grpHerdDetail_->hide();
    pages_->addWidget(pnlBrowse_);

    // Adding: the search fields, the keepers found and the chosen one's details.
    pnlAdd_ = new QWidget(pages_);
    pnlAdd_->setObjectName(QStringLiteral("pnlAdd"));
    auto* add = new QHBoxLayout(pnlAdd_);
    add->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout();
    auto* grpSearch = new QGroupBox(QStringLiteral("Selection for Livestock Keeper"), pnlAdd_);
    auto* search = new QFormLayout(grpSearch);
    // Wrapping puts each long label above its field.
    search->setRowWrapPolicy(QFormLayout::WrapAllRows);
    edSIU_ = upperEdit(QStringLiteral("edSIU"), grpSearch);
    edSurname_ = upperEdit(QStringLiteral("edSurname"), grpSearch);
    edLSKey_ = upperEdit(QStringLiteral("edLSKey"), grpSearch);
    search->addRow(QStringLiteral("Keeper Name starting with (4 characters at least):"), edSIU_);
    search->addRow(QStringLiteral("ID Number starting with (6 digits at least):"), edSurname_);
    search->addRow(QStringLiteral("OR L/S Keeper Key"), edLSKey_);
    btnSearch_ = new QPushButton(QStringLiteral("Search"), grpSearch);
    btnSearch_->setObjectName(QStringLiteral("btnSearch"));
    // Search stays off until searchFieldsChanged finds a usable set of fields.
    btnSearch_->setEnabled(false);
    search->addRow(btnSearch_);
    left->addWidget(grpSearch);
    auto* grpAvailable = new QGroupBox(QStringLiteral("Available Livestock Keepers"), pnlAdd_);
    boxAvailable_ = new QListWidget(grpAvailable);
    boxAvailable_->setObjectName(QStringLiteral("boxAvailable"));
    (new QVBoxLayout(grpAvailable))->addWidget(boxAvailable_);
    left->addWidget(grpAvailable, 1);
    add->addLayout(left, 1);
    grpAvailableDetail_ = detailGroup(QStringLiteral("Keeper Detail"), KeeperDetail(dm, -1), pnlAdd_);
    add->addWidget(grpAvailableDetail_, 1);
    grpAvailableDetail_->setObjectName(QStringLiteral("grpAvailableDetail"));
    pages_->addWidget(pnlAdd_);
    Body()->addWidget(pages_, 1);

    for (QLineEdit* ed : {edSIU_, edSurname_, edLSKey_})
        connect(ed, &QLineEdit::textChanged, this, &TfrmSelectSB::searchFieldsChanged);
    connect(btnSearch_, &QPushButton::clicked, this, &TfrmSelectSB::Search);
    // Skipped while filling_ is set, because RefreshList and actFindExecute call keeperChosen
    // themselves once the list is set.
    connect(boxKeepers_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        lastList_ = 1;
        keeperChosen();
    });
    // Clicking the row that is already current emits no row change. This handler still switches
    // the detail group back to the keeper list.
    connect(boxKeepers_, &QListWidget::itemClicked, this, [this] {
        lastList_ = 1;
        ShowSelected();
        EnableButtons(false);
    });
    connect(boxHerds_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        lastList_ = 2;
        herdChosen();
    });
    connect(boxHerds_, &QListWidget::itemClicked, this, [this] {
        lastList_ = 2;
        ShowSelected();
        EnableButtons(false);
    });
    // The found list has no click handler, because its detail only needs to follow the current
    // row.
    connect(boxAvailable_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) availableChosen();
    });
    resize(860, 560);
}

QListWidget* TfrmSelectSB::activeList() const {
    // On the add page, navigation always works on the found keepers.
    if (AppFunc() == fnAdd) return boxAvailable_;
    return lastList_ == 2 ? boxHerds_ : boxKeepers_;
}

void TfrmSelectSB::RefreshList() {
    // The previous keeper stays selected if it is still linked. Example: keys 5, 8, 12 with 8
    // selected gives row 1 after the refill. If 8 is no longer linked, row 0 is selected.
    const int previous = keyOf(boxKeepers_);
    TLinkedKeepers linked;
    try {
        // On a read error, linked keeps its default value and the list is filled from that.
        linked = ReadLinkedKeepers(DataModule());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Each linked key with no keeper record gets its own warning before the list is filled.
    for (const QString& key : linked.missingKeys) Dialogs().Warning(KeeperMissingMessage(key));
    filling_ = true;
    fill(boxKeepers_, linked.keepers);
    int row = 0;
    for (int i = 0; i < linked.keepers.size(); ++i)
        if (linked.keepers[i].key == previous) row = i;
    boxKeepers_->setCurrentRow(linked.keepers.isEmpty() ? -1 : row);
    filling_ = false;
    // Called directly because filling_ kept the row-changed handler from running. This updates the
    // keeper detail and reloads the herds once.
    keeperChosen();
}

void TfrmSelectSB::keeperChosen() {
    const int edi = keyOf(boxKeepers_);
    showDetail(grpKeeperDetail_, KeeperDetail(DataModule(), edi));
    TListEntries herds;
    try {
        // With no keeper selected, the herd query is skipped and the herd list is emptied.
        if (edi >= 0) herds = KeeperHerds(DataModule(), edi);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    fill(boxHerds_, herds);
    boxHerds_->setCurrentRow(herds.isEmpty() ? -1 : 0);
    filling_ = false;
    // A keeper without herds has nothing to show on the herd side, so the detail falls back to the
    // keeper list.
    if (herds.isEmpty()) lastList_ = 1;
    // With no herd selected, keyOf gives -1 and the herd detail is blank.
    showDetail(grpHerdDetail_, HerdDetail(DataModule(), keyOf(boxHerds_)));
    grpKeeperDetail_->setVisible(lastList_ == 1);
    grpHerdDetail_->setVisible(lastList_ == 2);
    EnableButtons(false);
}

void TfrmSelectSB::herdChosen() {
    showDetail(grpHerdDetail_, HerdDetail(DataModule(), keyOf(boxHerds_)));
    grpKeeperDetail_->setVisible(false);
    grpHerdDetail_->setVisible(true);
    EnableButtons(false);
}

void TfrmSelectSB::availableChosen() {
    showDetail(grpAvailableDetail_, KeeperDetail(DataModule(), keyOf(boxAvailable_)));
    // Recomputes Save, Next and Last, which depend on the current found keeper.
    EditingChanged(true);
}

int TfrmSelectSB::EntryCount() const {
    return activeList()->count();
}

int TfrmSelectSB::SelectedIndex() const {
    return activeList()->currentRow();
}

void TfrmSelectSB::SelectEntry(int index) {
    activeList()->setCurrentRow(index);
}

void TfrmSelectSB::ShowSelected() {
    if (AppFunc() == fnAdd) {
        availableChosen();
    } else if (lastList_ == 1) {
        showDetail(grpKeeperDetail_, KeeperDetail(DataModule(), keyOf(boxKeepers_)));
        grpKeeperDetail_->setVisible(true);
        grpHerdDetail_->setVisible(false);
    } else {
        showDetail(grpHerdDetail_, HerdDetail(DataModule(), keyOf(boxHerds_)));
        grpKeeperDetail_->setVisible(false);
        grpHerdDetail_->setVisible(true);
    }
}

void TfrmSelectSB::ClearDetail() {
    // Clearing the edits emits textChanged, which turns Search off again. filling_ keeps
    // boxAvailable_->clear() from calling availableChosen, and the blank detail is then shown once
    // from key -1.
    for (QLineEdit* ed : {edSIU_, edSurname_, edLSKey_}) ed->clear();
    filling_ = true;
    boxAvailable_->clear();
    filling_ = false;
    showDetail(grpAvailableDetail_, KeeperDetail(DataModule(), -1));
}

void TfrmSelectSB::searchFieldsChanged() {
    // Search is enabled only while LsKeepVariant returns a positive value for the three fields.
    btnSearch_->setEnabled(LsKeepVariant(edSIU_->text(), edSurname_->text(), edLSKey_->text()) > 0);
}

void TfrmSelectSB::Search() {
    TListEntries found;
    try {
        // On error, found stays as it was default-constructed, and the list and detail are filled
        // from that.
        found = SearchKeepers(DataModule(), edSIU_->text(), edSurname_->text(), edLSKey_->text());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    fill(boxAvailable_, found);
    boxAvailable_->setCurrentRow(found.isEmpty() ? -1 : 0);
    filling_ = false;
    availableChosen();
}

// Save is allowed once a found keeper is selected.
bool TfrmSelectSB::SaveAllowed() const {
    return keyOf(boxAvailable_) >= 0;
}

bool TfrmSelectSB::WriteRecord() {
    const int edi = keyOf(boxAvailable_);
    // KeeperKey is called even for -1. Nothing is written, and false is returned, when no keeper
    // is selected or it has no key.
    const QString key = KeeperKey(DataModule(), edi);
    if (edi < 0 || key.isEmpty()) return false;
    LinkKeeper(DataModule(), key, edi);
    return true;
}

void TfrmSelectSB::DeleteRecord() {
    // Delete acts on the list used last: 1 unlinks the current keeper, 2 the current herd.
    // EditingChanged turns Delete off when that list has no row.
    if (lastList_ == 1)
        DeleteKeeperLink(DataModule(), keyOf(boxKeepers_));
    else
        DeleteHerdLink(DataModule(), keyOf(boxHerds_));
}

void TfrmSelectSB::SetLabels() {
    lblHeader_->setText(AppFunc() == fnAdd ? QStringLiteral("Select Keeper to add")
                                           : QStringLiteral("Linked Livestock Keepers"));
}

void TfrmSelectSB::EditingChanged(bool) {
    // The base sets the common states; this window's own rules follow.
    using A = TRecordAction;
    const bool adding = AppFunc() == fnAdd;
    pages_->setCurrentWidget(adding ? pnlAdd_ : pnlBrowse_);
    // Refresh and Find work only on the browse page.
    Action(A::Refresh)->setEnabled(!adding);
    actFind_->setEnabled(!adding);
    if (adding) {
        const int sel = boxAvailable_->currentRow();
        const int n = boxAvailable_->count();
        // While adding, Add, Delete, First, Prior and Exit are off, and Cancel is on.
        for (A a : {A::Add, A::Delete, A::First, A::Prior, A::Exit}) Action(a)->setEnabled(false);
        Action(A::Cancel)->setEnabled(true);
        Action(A::Save)->setEnabled(SaveAllowed());
        // Example with four found keepers: row 3 or row -1 turns Next and Last off, and rows 0 to
        // 2 turn them on.
        Action(A::Next)->setEnabled(sel >= 0 && sel < n - 1);
        Action(A::Last)->setEnabled(sel >= 0 && sel < n - 1);
    } else {
        Action(A::Cancel)->setEnabled(lastList_ == 1);
        Action(A::Delete)->setEnabled(activeList()->currentRow() >= 0);
    }
}

void TfrmSelectSB::actFindExecute() {
    QString value;
    // If the input dialog is cancelled, nothing changes.
    if (!Dialogs().InputQuery(QStringLiteral("Search for"), QStringLiteral("Description"), value)) return;
    QStringList texts;
    for (int i = 0; i < boxKeepers_->count(); ++i) texts << boxKeepers_->item(i)->text();
    const int found = SearchList(value, texts);
    if (found < 0) return;
    lastList_ = 1;
    // When the match is not already the current row, setCurrentRow already runs keeperChosen
    // through the signal. The direct call below covers a match on the current row, which emits no
    // signal.
    boxKeepers_->setCurrentRow(found);
    keeperChosen();
}

}  // namespace oxr
