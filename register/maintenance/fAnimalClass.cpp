#include "fAnimalClass.h"

#include "Dialogs.h"
#include "dGlobal.h"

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
const QString kUnique = QStringLiteral("Post Error! Rollback occurred! Descriptions must be unique!");

void fill(QComboBox* box, const TListEntries& entries) {
    box->clear();
    for (const TListEntry& e : entries) box->addItem(e.text, e.key);
    box->setCurrentIndex(-1);
}
}  // namespace

TfrmAnimalClass::TfrmAnimalClass(TdmGlobal& dm, IMainWindow* mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), mainWindow) {
    setWindowTitle(QStringLiteral("Animal Class Maintenance"));
    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    auto* grpList = new QGroupBox(QStringLiteral("Animal Classes"), this);
    spSkinListBox1_ = new QListWidget(grpList);
    spSkinListBox1_->setObjectName(QStringLiteral("spSkinListBox1"));
    (new QVBoxLayout(grpList))->addWidget(spSkinListBox1_);
    row->addWidget(grpList, 1);

    auto* right = new QVBoxLayout();
    auto* grpDetail = new QGroupBox(QStringLiteral("Detail"), this);
    auto* form = new QFormLayout(grpDetail);
    edDesc_ = new QLineEdit(grpDetail);
    edDesc_->setObjectName(QStringLiteral("edDesc"));
    edDesc_->setMaxLength(50);
    boxGender_ = new QComboBox(grpDetail);
    boxGender_->setObjectName(QStringLiteral("boxGender"));
    edShort_ = new QLineEdit(grpDetail);
    edShort_->setObjectName(QStringLiteral("edShort"));
    edShort_->setMaxLength(10);
    spSkinEdit1_ = new QLineEdit(grpDetail);
    spSkinEdit1_->setObjectName(QStringLiteral("spSkinEdit1"));
    spSkinEdit1_->setMaxLength(10);
    boxVelmoraClass_ = new QComboBox(grpDetail);
    boxVelmoraClass_->setObjectName(QStringLiteral("boxVelmoraClass"));
    form->addRow(QStringLiteral("Description"), edDesc_);
    form->addRow(QStringLiteral("Gender"), boxGender_);
    form->addRow(QStringLiteral("Short Description"), edShort_);
    form->addRow(QStringLiteral("Report Group"), spSkinEdit1_);
    form->addRow(QStringLiteral("Velmora 2 Class"), boxVelmoraClass_);
    right->addWidget(grpDetail);
    right->addWidget(
        new QLabel(QStringLiteral("Export to RDX reader will be limited to the first 20 Items only.\n"
                                  "The RDX will use the Short Description as it can only accomodate \n"
                                  "10 characters. The Short Descriptions have to be unique."),
                   this));
    right->addStretch(1);
    row->addLayout(right, 2);
    Body()->addLayout(row, 1);
    SetListWidget(spSkinListBox1_);
    SetDetailGroup(grpDetail);

    connect(spSkinListBox1_, &QListWidget::currentRowChanged, this, [this] {
        if (filling_) return;
        Display_Data(false);
    });
    connect(edDesc_, &QLineEdit::editingFinished, this, [this] {
        if (AppFunc() != fnNone) edShort_->setText(DefaultShortDesc(edDesc_->text(), edShort_->text()));
    });
    resize(760, 440);
}

int TfrmAnimalClass::selectedKey() const {
    const QListWidgetItem* item = spSkinListBox1_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TfrmAnimalClass::RefreshList() {
    const int previous = selectedKey();
    TListEntries classes, genders, velmora;
    try {
        classes = AnimalClasses(DataModule());
        genders = GenderEntries(DataModule());
        velmora = VelmoraClasses(DataModule());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    filling_ = true;
    fill(boxGender_, genders);
    fill(boxVelmoraClass_, velmora);
    spSkinListBox1_->clear();
    int row = classes.isEmpty() ? -1 : 0;
    const int wanted = savedKey_ >= 0 ? savedKey_ : (deletedIndex_ >= 0 ? -1 : previous);
    for (int i = 0; i < classes.size(); ++i) {
        auto* item = new QListWidgetItem(classes[i].text, spSkinListBox1_);
        item->setData(Qt::UserRole, classes[i].key);
        if (classes[i].key == wanted) row = i;
    }
    if (deletedIndex_ >= 0 && !classes.isEmpty())
        row = std::min<int>(deletedIndex_, static_cast<int>(classes.size()) - 1);
    spSkinListBox1_->setCurrentRow(row);
    filling_ = false;
    savedKey_ = -1;
    deletedIndex_ = -1;
    Display_Data(false);
}

void TfrmAnimalClass::Display_Data(bool Edit) {
    spSkinEdit1_->clear();
    const int key = selectedKey();
    if (key < 0) {
        ClearDetail();
    } else {
        try {
            const TAnimalClass c = ReadAnimalClass(DataModule(), key);
            edDesc_->setText(c.desc);
            edShort_->setText(c.shortDesc);
            spSkinEdit1_->setText(c.rptGrp);
            boxGender_->setCurrentIndex(c.gend == QLatin1String("M")   ? 0
                                        : c.gend == QLatin1String("F") ? 1
                                                                       : -1);
            boxVelmoraClass_->setCurrentIndex(
                c.velmoraClass < 0 ? -1 : boxVelmoraClass_->findData(c.velmoraClass));
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    SetLabels();
    EnableButtons(Edit);
}

int TfrmAnimalClass::EntryCount() const {
    return spSkinListBox1_->count();
}

int TfrmAnimalClass::SelectedIndex() const {
    return spSkinListBox1_->currentRow();
}

void TfrmAnimalClass::SelectEntry(int index) {
    filling_ = true;
    spSkinListBox1_->setCurrentRow(index);
    filling_ = false;
}

void TfrmAnimalClass::ShowSelected() {
    // Display_Data without the button states: the base sets them after.
    const bool editing = AppFunc() != fnNone;
    Display_Data(editing);
}

void TfrmAnimalClass::ClearDetail() {
    edDesc_->clear();
    edShort_->clear();
    spSkinEdit1_->clear();
    boxGender_->setCurrentIndex(-1);
    boxVelmoraClass_->setCurrentIndex(-1);
}

TAnimalClass TfrmAnimalClass::fromFields() const {
    TAnimalClass c;
    c.no = AppFunc() == fnModify ? selectedKey() : -1;
    c.desc = edDesc_->text();
    c.gend = boxGender_->currentIndex() == 0 ? QStringLiteral("M") : QStringLiteral("F");
    c.shortDesc = edShort_->text().trimmed();
    c.rptGrp = spSkinEdit1_->text().trimmed();
    c.velmoraClass = boxVelmoraClass_->currentIndex() >= 0 ? boxVelmoraClass_->currentData().toInt() : -1;
    return c;
}

bool TfrmAnimalClass::SaveCheck() {
    edShort_->setText(DefaultShortDesc(edDesc_->text(), edShort_->text()));
    TSaveCheck check = TSaveCheck::Ok;
    try {
        check = CheckAnimalClass(DataModule(), fromFields());
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    // Refused: the window stays in its editing state with what was typed.
    switch (check) {
        case TSaveCheck::Duplicate:
            Dialogs().Error(kUnique);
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

bool TfrmAnimalClass::WriteRecord() {
    const TAnimalClass c = fromFields();
    if (AppFunc() == fnModify) {
        savedKey_ = c.no;
        return c.no >= 0 && UpdateAnimalClass(DataModule(), c);
    }
    savedKey_ = InsertAnimalClass(DataModule(), c);
    return true;
}

void TfrmAnimalClass::DeleteRecord() {
    const int key = selectedKey();
    try {
        switch (DeleteAnimalClass(DataModule(), key)) {
            case TDeleteOutcome::InUse:
                Dialogs().Warning(
                    QStringLiteral("This Animal Class is still in use! It cannot be be deleted"));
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

void TfrmAnimalClass::SetLabels() {
    switch (AppFunc()) {
        case fnAdd:
            lblHeader_->setText(QStringLiteral("Add Animal Class"));
            break;
        case fnModify:
            lblHeader_->setText(QStringLiteral("Modify Animal Class"));
            break;
        default:
            lblHeader_->setText(QStringLiteral("Animal Class Maintenance"));
    }
}

QString TfrmAnimalClass::FailureMessage() const {
    return kUnique;
}

void TfrmAnimalClass::EditingChanged(bool editing) {
    if (editing) return;
    // A class key of 0 or below is not the keeper's to change.
    const bool own = selectedKey() > 0;
    for (QAction* a : {Action(TRecordAction::Delete), Action(TRecordAction::Modify)})
        a->setEnabled(a->isEnabled() && own);
}

}  // namespace oxr
