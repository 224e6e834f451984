/*
 * Builds the lookup window and runs its search. The type box chooses herd or establishment mode
 * through LookupHerdMode, the name fields enable Search through LookupSearchEnabled, and
 * LookupSearch fills whichever result list the mode shows. Each time it is shown, exec refills the
 * type box from the database and reselects the type kept in Estab_Desc, which done stores again on
 * closing. Selecting a row sets Selected_Id and Selected_Type, and a double-click also accepts;
 * exec clears both first.
 */
#include "LookUp.h"

#include "Dialogs.h"
#include "FbDatabase.h"
#include "LookUpSearch.h"
#include "dGlobal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxr {

namespace {
// Both lists use this setup; their last column is always the type, which the selection handlers
// read as Selected_Type.
QTreeWidget* resultList(QWidget* parent, const char* name, const QStringList& columns) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(columns);
    l->setToolTip(QStringLiteral("Double Click to select and close "));
    l->setStatusTip(l->toolTip());
    return l;
}
}  // namespace

TfrmLookup::TfrmLookup(TdmGlobal& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Velmora Lookup"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    lblKeeper_ = new QLabel(QStringLiteral("Keeper Name begins with"), this);
    spSkinEdit1_ = new QLineEdit(this);
    spSkinEdit1_->setObjectName(QStringLiteral("spSkinEdit1"));
    spSkinEdit2_ = new QLineEdit(this);
    spSkinEdit2_->setObjectName(QStringLiteral("spSkinEdit2"));
    boxEstabType_ = new QComboBox(this);
    boxEstabType_->setObjectName(QStringLiteral("boxEstabType"));
    form->addRow(lblKeeper_, spSkinEdit1_);
    form->addRow(QStringLiteral("Establishment Name begins with"), spSkinEdit2_);
    form->addRow(QStringLiteral("Estab Type"), boxEstabType_);
    auto* row = new QHBoxLayout();
    row->addLayout(form, 1);
    BitBtn1_ = new QPushButton(QStringLiteral("Search"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setDefault(true);  // Enter in a search field searches
    row->addWidget(BitBtn1_, 0, Qt::AlignBottom);
    outer->addLayout(row);
    // ListView2 holds herds and ListView1 holds establishments; typeChanged shows only one, and
    // ResultList returns that same one.
    ListView2_ =
        resultList(this, "ListView2", {"Herd ID", "Keeper", "Establishment", "SB", "District", "Type"});
    ListView1_ = resultList(this, "ListView1", {"Estab CDE", "Establishment", "District", "Type"});
    outer->addWidget(ListView2_, 1);
    outer->addWidget(ListView1_, 1);

    // While exec refills the box, filling_ suppresses the index changes that clear and addItem
    // cause, so the type is looked up once, after the box is settled.
    connect(boxEstabType_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) typeChanged();
    });
    connect(spSkinEdit1_, &QLineEdit::textChanged, this, &TfrmLookup::updateSearch);
    connect(spSkinEdit2_, &QLineEdit::textChanged, this, &TfrmLookup::updateSearch);
    connect(BitBtn1_, &QPushButton::clicked, this, &TfrmLookup::BitBtn1Click);
    for (QTreeWidget* l : {ListView1_, ListView2_}) {
        // Moving the current row sets the results before any double-click or Ok; a cleared list
        // passes null, which is skipped.
        connect(l, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            if (!item) return;
            Selected_Id = item->text(0);
            Selected_Type = item->text(item->columnCount() - 1);
        });
        // The index comes from the clicked list while ChooseRow reads ResultList; only the visible
        // list can be clicked, so the two are the same.
        connect(l, &QTreeWidget::itemDoubleClicked, this,
                [this, l](QTreeWidgetItem* item) { ChooseRow(l->indexOfTopLevelItem(item)); });
    }
    resize(720, 420);
}

int TfrmLookup::exec() {
    // Leaving without a choice must change nothing for the caller.
    Selected_Id.clear();
    Selected_Type.clear();
    filling_ = true;
    boxEstabType_->clear();
    try {
        // If the read fails, the box keeps the types added so far, the error is shown, and the
        // window still opens.
        for (const TLookupType& t : LookupTypes(dm_)) boxEstabType_->addItem(t.text, t.key);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // When Estab_Desc names no entry, findText gives -1 and the first entry is chosen.
    const int at = boxEstabType_->findText(Estab_Desc);
    boxEstabType_->setCurrentIndex(at >= 0 ? at : 0);
    filling_ = false;
    // Called directly because filling_ suppressed the signal; this sets Herd_Ind and the visible
    // widgets for the chosen type.
    typeChanged();
    return QDialog::exec();
}

void TfrmLookup::ChooseType(const QString& text) {
    // A text that is not in the box gives index -1, which leaves no current entry.
    boxEstabType_->setCurrentIndex(boxEstabType_->findText(text));
}

void TfrmLookup::SetNames(const QString& keeper, const QString& estab) {
    spSkinEdit1_->setText(keeper);
    spSkinEdit2_->setText(estab);
}

void TfrmLookup::typeChanged() {
    try {
        // If the read fails, Herd_Ind keeps its previous value and the widgets follow that value.
        Herd_Ind = LookupHerdMode(dm_, boxEstabType_->currentData().toInt());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // In establishment mode the keeper field is hidden, and LookupSearchEnabled then ignores its
    // text.
    lblKeeper_->setVisible(Herd_Ind);
    spSkinEdit1_->setVisible(Herd_Ind);
    ListView2_->setVisible(Herd_Ind);
    ListView1_->setVisible(!Herd_Ind);
    updateSearch();
}

bool TfrmLookup::SearchEnabled() const {
    return BitBtn1_->isEnabled();
}

void TfrmLookup::updateSearch() {
    BitBtn1_->setEnabled(LookupSearchEnabled(Herd_Ind, spSkinEdit1_->text(), spSkinEdit2_->text()));
}

QTreeWidget* TfrmLookup::ResultList() const {
    return Herd_Ind ? ListView2_ : ListView1_;
}

void TfrmLookup::BitBtn1Click() {
    // Guards calls made from code as well as from the button, which is disabled in the same case.
    if (!SearchEnabled()) return;
    QList<QStringList> rows;
    try {
        rows = LookupSearch(dm_, Herd_Ind, boxEstabType_->currentData().toInt(), spSkinEdit1_->text(),
                            spSkinEdit2_->text());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return;
    }
    // An empty result leaves the previous rows in the list.
    if (rows.isEmpty()) {
        Dialogs().Information(QStringLiteral("Nothing was found!"));
        return;
    }
    QTreeWidget* list = ResultList();
    list->clear();
    // Each row's strings become the item's columns in order, matching the headers set by
    // resultList.
    for (const QStringList& r : rows) new QTreeWidgetItem(list, r);
    list->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TfrmLookup::ChooseRow(int row) {
    QTreeWidgetItem* item = ResultList()->topLevelItem(row);
    // A row outside the list gives null, and the window stays open.
    if (!item) return;
    Selected_Id = item->text(0);
    Selected_Type = item->text(ResultList()->columnCount() - 1);
    accept();
}

void TfrmLookup::done(int r) {
    // Ok, a double-click and Exit all pass through here, so the type shown is kept for the next
    // showing.
    Estab_Desc = boxEstabType_->currentText();
    QDialog::done(r);
}

}  // namespace oxr
