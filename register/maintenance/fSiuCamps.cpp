#include "fSiuCamps.h"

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

namespace oxr {

namespace {
const QString kUnique =
    QStringLiteral("Post Error! Rollback occurred! Names and Short Names must be unique per Velmora2 Herd!");
}

TfrmSiuCamps::TfrmSiuCamps(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), mainWindow) {
    setWindowTitle(QStringLiteral("Herd Maintenance"));
    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* grpEstab = new QGroupBox(QStringLiteral("Establishment"), this);
    boxSIU_ = new QComboBox(grpEstab);
    boxSIU_->setObjectName(QStringLiteral("boxSIU"));
    (new QVBoxLayout(grpEstab))->addWidget(boxSIU_);
    auto* grpHerd = new QGroupBox(QStringLiteral("Herd"), this);
    spSkinListBox1_ = new QListWidget(grpHerd);
    spSkinListBox1_->setObjectName(QStringLiteral("spSkinListBox1"));
    (new QVBoxLayout(grpHerd))->addWidget(spSkinListBox1_);
    left->addWidget(grpEstab);
    left->addWidget(grpHerd, 1);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    auto* grpDetail = new QGroupBox(QStringLiteral("Detail"), this);
    auto* form = new QFormLayout(grpDetail);
    edDesc_ = new QLineEdit(grpDetail);
    edDesc_->setObjectName(QStringLiteral("edDesc"));
    edDesc_->setMaxLength(50);
    edShort_ = new QLineEdit(grpDetail);
    edShort_->setObjectName(QStringLiteral("edShort"));
    edShort_->setMaxLength(10);
    form->addRow(QStringLiteral("Description"), edDesc_);
    form->addRow(QStringLiteral("Short Description"), edShort_);
    right->addWidget(grpDetail);
    auto* note = new QLabel(
        QStringLiteral("Export to RDX reader will be limited to the first 98 Items or 20 items, depending\n"
                       "on the application. The RDX will use the Short Description as it can only \n"
                       "acommodate 10 characters. The Short Description needs to be unique."),
        this);
    right->addWidget(note);
    right->addStretch(1);
    row->addLayout(right, 2);
    Body()->addLayout(row, 1);
    SetListWidget(spSkinListBox1_);
    SetDetailGroup(grpDetail);

    connect(boxSIU_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) estabChanged();
    });
    connect(spSkinListBox1_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        ShowSelected();
        EnableButtons(false);
    });
    connect(edDesc_, &QLineEdit::editingFinished, this, [this] {
        if (AppFunc() != fnNone) edShort_->setText(DefaultShortDesc(edDesc_->text(), edShort_->text()));
    });
    resize(760, 440);
}

int TfrmSiuCamps::estabEdi() const {
    return boxSIU_->currentIndex() >= 0 ? boxSIU_->currentData().toInt() : -1;
}

void TfrmSiuCamps::RefreshList() {
    const int previous = estabEdi();
    filling_ = true;
    BuildEstabComboBox(DataModule(), boxSIU_);
    const int at = boxSIU_->findData(previous);
    if (at >= 0) boxSIU_->setCurrentIndex(at);
    filling_ = false;
    try {
        estabCde_ = estabEdi() >= 0 ? EstabCode(DataModule(), estabEdi()) : QString();
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    fillHerds(savedKey_, deletedIndex_);
    savedKey_ = -1;
    deletedIndex_ = -1;
}

void TfrmSiuCamps::estabChanged() {
    try {
        estabCde_ = EstabCode(DataModule(), estabEdi());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    fillHerds(-1, -1);
    EnableButtons(false);
}

void TfrmSiuCamps::fillHerds(int selectKey, int selectIndex) {
    TListEntries herds;
    try {
        herds = SubHerdsOf(DataModule(), estabCde_);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    spSkinListBox1_->clear();
    int row = herds.isEmpty() ? -1 : 0;
    for (int i = 0; i < herds.size(); ++i) {
        auto* item = new QListWidgetItem(herds[i].text, spSkinListBox1_);
        item->setData(Qt::UserRole, herds[i].key);
        if (herds[i].key == selectKey) row = i;
    }
    if (selectIndex >= 0 && !herds.isEmpty())
        row = std::min<int>(selectIndex, static_cast<int>(herds.size()) - 1);
    spSkinListBox1_->setCurrentRow(row);
    filling_ = false;
    ShowSelected();
}

int TfrmSiuCamps::EntryCount() const {
    return spSkinListBox1_->count();
}

int TfrmSiuCamps::SelectedIndex() const {
    return spSkinListBox1_->currentRow();
}

void TfrmSiuCamps::SelectEntry(int index) {
    filling_ = true;
    spSkinListBox1_->setCurrentRow(index);
    filling_ = false;
}

void TfrmSiuCamps::ShowSelected() {
    const QListWidgetItem* item = spSkinListBox1_->currentItem();
    if (!item) {
        ClearDetail();
        return;
    }
    try {
        const TSubHerd h = ReadSubHerd(DataModule(), item->data(Qt::UserRole).toInt());
        edDesc_->setText(h.desc);
        edShort_->setText(h.shortDesc);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void TfrmSiuCamps::ClearDetail() {
    edDesc_->clear();
    edShort_->clear();
}

// The names are checked before the base's transaction runs.
bool TfrmSiuCamps::SaveCheck() {
    TSubHerd h;
    h.no = AppFunc() == fnModify && spSkinListBox1_->currentItem()
               ? spSkinListBox1_->currentItem()->data(Qt::UserRole).toInt()
               : -1;
    h.estabCde = estabCde_;
    h.desc = edDesc_->text();
    h.shortDesc = DefaultShortDesc(h.desc, edShort_->text());
    edShort_->setText(h.shortDesc);
    TSaveCheck check = TSaveCheck::Ok;
    try {
        check = CheckSubHerd(DataModule(), h);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    // Refused: the window stays in its editing state with what was typed.
    if (check == TSaveCheck::Duplicate) {
        Dialogs().Error(kUnique);
        return false;
    }
    if (check == TSaveCheck::Separator) {
        Dialogs().Warning(QStringLiteral("The Short Description cannot contain \",\" or \";\"!"));
        return false;
    }
    return true;
}

bool TfrmSiuCamps::WriteRecord() {
    if (estabCde_.isEmpty()) return false;
    TSubHerd h;
    h.estabCde = estabCde_;
    h.desc = edDesc_->text();
    h.shortDesc = edShort_->text();
    if (AppFunc() == fnModify) {
        const QListWidgetItem* item = spSkinListBox1_->currentItem();
        if (!item) return false;
        h.no = item->data(Qt::UserRole).toInt();
        savedKey_ = h.no;
        return UpdateSubHerd(DataModule(), h);
    }
    savedKey_ = InsertSubHerd(DataModule(), h);
    return true;
}

void TfrmSiuCamps::DeleteRecord() {
    const QListWidgetItem* item = spSkinListBox1_->currentItem();
    if (!item) return;
    try {
        switch (DeleteSubHerd(DataModule(), item->data(Qt::UserRole).toInt())) {
            case TDeleteOutcome::InUse:
                Dialogs().Warning(QStringLiteral("This Herd is still in use! It cannot be be deleted"));
                savedKey_ = item->data(Qt::UserRole).toInt();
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

void TfrmSiuCamps::SetLabels() {
    switch (AppFunc()) {
        case fnAdd:
            lblHeader_->setText(QStringLiteral("Add Herd"));
            break;
        case fnModify:
            lblHeader_->setText(QStringLiteral("Modify Herd"));
            break;
        default:
            lblHeader_->setText(QStringLiteral("Herd Maintenance"));
    }
}

QString TfrmSiuCamps::FailureMessage() const {
    return kUnique;
}

void TfrmSiuCamps::EditingChanged(bool editing) {
    boxSIU_->setEnabled(!editing);
}

void TfrmSiuCamps::done(int r) {
    selectedSiu_ = estabEdi();
    if (MainWindow()) MainWindow()->Selections().Selected_Siu = selectedSiu_;
    TfrmRecord::done(r);
}

}  // namespace oxr
