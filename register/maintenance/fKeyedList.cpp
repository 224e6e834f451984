/*
 * Implements the record window for any keyed code list, driven entirely by a TKeyedListTable of
 * texts, fields and engine functions. RefreshList rebuilds the optional establishment box, every
 * choice list and the entry list. Selecting an entry reads it through the table and spreads it
 * over the detail fields. Saving runs SaveCheck, which checks the names, then WriteRecord. Writes
 * and deletes leave savedKey_ or deletedIndex_ for the next fillList to choose the entry to
 * select. filling_ silences the widgets' change handlers while the code itself changes them, and
 * fields_ runs parallel to table_.fields.
 */
#include "fKeyedList.h"

#include "Dialogs.h"
#include "IMainWindow.h"
#include "dGlobal.h"
#include "uComboBuilders.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace oxr {

using Kind = TKeyedField::Kind;

TfrmKeyedList::TfrmKeyedList(TdmGlobal& dm, TKeyedListTable table, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), mainWindow), table_(std::move(table)) {
    setWindowTitle(table_.title);
    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    // Only lists kept per establishment get boxSIU_; elsewhere it stays null, and every use checks
    // for that.
    if (table_.perEstablishment) {
        auto* grpEstab = new QGroupBox(QStringLiteral("Establishment"), this);
        boxSIU_ = Named(new QComboBox(grpEstab), "boxSIU");
        (new QVBoxLayout(grpEstab))->addWidget(boxSIU_);
        left->addWidget(grpEstab);
    }
    auto* grpList = new QGroupBox(table_.listCaption, this);
    spSkinListBox1_ = Named(new QListWidget(grpList), "spSkinListBox1");
    (new QVBoxLayout(grpList))->addWidget(spSkinListBox1_);
    left->addWidget(grpList, 1);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    auto* grpDetail = new QGroupBox(QStringLiteral("Detail"), this);
    auto* form = new QFormLayout(grpDetail);
    for (const TKeyedField& f : table_.fields) {
        QWidget* w = nullptr;
        // Choice fields become combo boxes and every other kind a line edit; the casts in
        // showEntry, fromFields and fillChoices rely on this.
        if (f.kind == Kind::Choice) {
            w = Named(new QComboBox(grpDetail), f.name);
        } else {
            w = NewLineEdit(grpDetail, f.name, f.maxLength);
            if (f.kind == Kind::Description) edDesc_ = w;
            if (f.kind == Kind::ShortDescription) edShort_ = w;
        }
        form->addRow(f.caption, w);
        fields_ << w;
    }
    right->addWidget(grpDetail);
    right->addWidget(new QLabel(table_.note, this));
    right->addStretch(1);
    row->addLayout(right, 2);
    Body()->addLayout(row, 1);
    SetListWidget(spSkinListBox1_);
    SetDetailGroup(grpDetail);

    if (boxSIU_)
        connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_) estabChanged();
        });
    // Only a selection made by the user reloads the detail here; fills and SelectEntry set
    // filling_ to skip it.
    connect(spSkinListBox1_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        ShowSelected();
        EnableButtons(false);
    });
    // The short description is defaulted only while adding or modifying, not while browsing.
    if (auto* desc = qobject_cast<QLineEdit*>(edDesc_))
        connect(desc, &QLineEdit::editingFinished, this, [this] {
            if (AppFunc() != fnNone) descriptionLeft();
        });
    resize(760, 440);
}

int TfrmKeyedList::selectedKey() const {
    const QListWidgetItem* item = spSkinListBox1_->currentItem();
    // When nothing is selected this returns -1, the same key a new entry carries.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int TfrmKeyedList::estabEdi() const {
    return boxSIU_ && boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
}

// A refresh keeps the entry shown unless a save or a delete chose another.
void TfrmKeyedList::RefreshList() {
    // The key shown is taken before anything is rebuilt, so it can be selected again afterwards.
    const int previous = selectedKey();
    if (boxSIU_) {
        const int estab = estabEdi();
        filling_ = true;
        BuildEstabComboBox(DataModule(), boxSIU_);
        // The establishment that was chosen is found again by its ESTAB_EDI. If it is no longer
        // listed, the builder's own selection stays.
        const int at = boxSIU_->findData(estab);
        if (at >= 0) boxSIU_->setCurrentIndex(at);
        filling_ = false;
        try {
            // With no establishment chosen, the code stays empty and WriteRecord refuses to save.
            estabCde_ = estabEdi() >= 0 ? EstabCode(DataModule(), estabEdi()) : QString();
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    fillChoices();
    // A pending save or delete decides the selection; otherwise the entry shown before the refresh
    // is kept.
    if (savedKey_ < 0 && deletedIndex_ < 0) savedKey_ = previous;
    fillList();
}

void TfrmKeyedList::estabChanged() {
    try {
        estabCde_ = EstabCode(DataModule(), estabEdi());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Clearing these makes the new establishment's list select its first entry.
    savedKey_ = deletedIndex_ = -1;
    fillList();
    EnableButtons(false);
}

void TfrmKeyedList::fillChoices() {
    filling_ = true;
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].kind != Kind::Choice) continue;
        auto* box = static_cast<QComboBox*>(fields_[i]);
        TListEntries entries;
        try {
            entries = table_.fields[i].entries(DataModule());
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
        box->clear();
        for (const TListEntry& e : entries) box->addItem(e.text, e.key);
        // No choice is shown until an entry's values are put into the box.
        box->setCurrentIndex(-1);
    }
    filling_ = false;
}

// Selects the entry saved (or refused deletion), the one now at the deleted
// one's position, or else the first.
void TfrmKeyedList::fillList() {
    TListEntries entries;
    try {
        entries = table_.list(DataModule(), estabCde_);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    spSkinListBox1_->clear();
    // The first row is the default, a row whose key matches savedKey_ overrides it, and a delete
    // overrides both. Deleting the last of five entries (index 4) leaves four, so row min(4, 3) =
    // 3 is selected.
    int row = entries.isEmpty() ? -1 : 0;
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries[i].text, spSkinListBox1_);
        item->setData(Qt::UserRole, entries[i].key);
        if (entries[i].key == savedKey_) row = i;
    }
    if (deletedIndex_ >= 0 && !entries.isEmpty())
        row = std::min<int>(deletedIndex_, static_cast<int>(entries.size()) - 1);
    spSkinListBox1_->setCurrentRow(row);
    filling_ = false;
    // The pending choices are cleared so that a later refresh keeps the entry shown. ShowSelected
    // is called directly because the row handler was silenced during the fill.
    savedKey_ = deletedIndex_ = -1;
    ShowSelected();
}

int TfrmKeyedList::EntryCount() const {
    return spSkinListBox1_->count();
}

int TfrmKeyedList::SelectedIndex() const {
    return spSkinListBox1_->currentRow();
}

void TfrmKeyedList::SelectEntry(int index) {
    // The row handler is skipped here, so the detail is not reloaded by this call.
    filling_ = true;
    spSkinListBox1_->setCurrentRow(index);
    filling_ = false;
}

void TfrmKeyedList::ShowSelected() {
    if (!spSkinListBox1_->currentItem()) {
        ClearDetail();
        return;
    }
    try {
        // If the read fails, the error is shown and the fields keep what they showed before.
        showEntry(table_.read(DataModule(), selectedKey()));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmKeyedList::showEntry(const TKeyedEntry& e) {
    // Text and choice values are taken in field order, each with its own counter. A missing value
    // shows as empty text or no choice.
    int text = 0, choice = 0;
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].kind == Kind::Choice) {
            auto* box = static_cast<QComboBox*>(fields_[i]);
            const int key = e.choices.value(choice++, -1);
            // A key that is not in the box's list gives index -1, so the box shows nothing.
            box->setCurrentIndex(key < 0 ? -1 : box->findData(key));
        } else {
            static_cast<QLineEdit*>(fields_[i])->setText(e.texts.value(text++));
        }
    }
}

void TfrmKeyedList::ClearDetail() {
    showEntry({});
}

TKeyedEntry TfrmKeyedList::fromFields() const {
    TKeyedEntry e;
    // Only a modify carries the selected key; an add sends -1.
    e.key = AppFunc() == fnModify ? selectedKey() : -1;
    e.estabCde = estabCde_;
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].kind == Kind::Choice) {
            const auto* box = static_cast<const QComboBox*>(fields_[i]);
            e.choices << (box->currentIndex() >= 0 ? box->currentData().toInt() : -1);
        } else {
            e.texts << static_cast<const QLineEdit*>(fields_[i])->text();
        }
    }
    return e;
}

void TfrmKeyedList::descriptionLeft() {
    auto* desc = qobject_cast<QLineEdit*>(edDesc_);
    auto* shortDesc = qobject_cast<QLineEdit*>(edShort_);
    // An empty short description becomes the description's first ten characters, trimmed. "Heifers
    // in calf" gives "Heifers in".
    if (desc && shortDesc) shortDesc->setText(DefaultShortDesc(desc->text(), shortDesc->text()));
}

// The names are checked before the base's transaction runs; a refusal keeps
// the edit with what was typed.
bool TfrmKeyedList::SaveCheck() {
    // The short description is defaulted first, so the check sees the value that will be saved.
    descriptionLeft();
    TSaveCheck check = TSaveCheck::Ok;
    try {
        // If the engine fails during the check, the error is shown and the save is refused.
        check = table_.check(DataModule(), fromFields());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    switch (check) {
        case TSaveCheck::Duplicate:
            Dialogs().Error(table_.uniqueMessage);
            return false;
        case TSaveCheck::Separator:
            Dialogs().Warning(QStringLiteral("The Short Description cannot contain \",\" or \";\"!"));
            return false;
        case TSaveCheck::NoVelmoraClass:
            Dialogs().Warning(QStringLiteral("Please select a Velmora 2 Class!"));
            return false;
        case TSaveCheck::Ok:
            break;
    }
    return true;
}

bool TfrmKeyedList::WriteRecord() {
    if (table_.perEstablishment && estabCde_.isEmpty()) return false;
    const TKeyedEntry e = fromFields();
    if (AppFunc() == fnModify) {
        if (!spSkinListBox1_->currentItem()) return false;
        // The key is set before the update, so the refresh selects the modified entry again.
        savedKey_ = e.key;
        return table_.update(DataModule(), e);
    }
    // The new key is remembered, so the refresh selects the new entry.
    savedKey_ = table_.insert(DataModule(), e);
    return true;
}

void TfrmKeyedList::DeleteRecord() {
    if (!spSkinListBox1_->currentItem()) return;
    const int key = selectedKey();
    try {
        // A refused delete keeps the entry selected through savedKey_, and a delete that succeeds
        // records its row. A row that had already gone sets neither, so the first entry is
        // selected.
        switch (table_.remove(DataModule(), key)) {
            case TDeleteOutcome::InUse:
                Dialogs().Warning(table_.inUseMessage);
                savedKey_ = key;
                break;
            case TDeleteOutcome::Deleted:
                deletedIndex_ = spSkinListBox1_->currentRow();
                break;
            case TDeleteOutcome::Gone:
                Dialogs().Warning(QStringLiteral("Post Error! Rollback occurred!"));
                break;
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmKeyedList::SetLabels() {
    const TAppFunc f = AppFunc();
    // While adding or modifying, the header reads the function's word plus the entry word, such as
    // "Add Animal Class".
    lblHeader_->setText(f == fnAdd || f == fnModify ? AppFuncWord(f) + table_.entryWord : table_.title);
}

QString TfrmKeyedList::FailureMessage() const {
    return table_.uniqueMessage;
}

void TfrmKeyedList::EditingChanged(bool editing) {
    if (boxSIU_) boxSIU_->setEnabled(!editing);
    // Once editing ends, Delete and Modify stay enabled only if they already were and the selected
    // key is above 0.
    if (editing || !table_.ownKeysAboveZero) return;
    const bool own = selectedKey() > 0;
    for (QAction* a : {Action(TRecordAction::Delete), Action(TRecordAction::Modify)})
        a->setEnabled(a->isEnabled() && own);
}

void TfrmKeyedList::done(int r) {
    // The chosen establishment is stored before the base closes the window, so Selected_Siu() and
    // the main window's selection both hold it.
    if (table_.perEstablishment) {
        selectedSiu_ = estabEdi();
        if (MainWindow()) MainWindow()->Selections().Selected_Siu = selectedSiu_;
    }
    TfrmRecord::done(r);
}

}  // namespace oxr
