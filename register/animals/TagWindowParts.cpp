/*
 * Builds the frame that both tag windows share: a header label above a row whose left column holds
 * the fixed note and the list of unapplied tag runs, and whose right column holds the detail group
 * that derived windows fill through AddTagField. ReadRuns refills runs_ and the list together, so
 * a list row and the run at the same index always match; EntryCount, SelectedIndex and SelectEntry
 * expose that list to the record form. Field checks run only on leaving a field while editing, and
 * checking_ keeps one check from starting another.
 */
#include "TagWindowParts.h"

#include "Dialogs.h"
#include "dGlobal.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxr {

TfrmTagWindow::TfrmTagWindow(TdmGlobal& dm, const TTagWindowTexts& texts, IMainWindow* mainWindow)
    : TfrmRecord(dm, texts.functionCode, mainWindow), texts_(texts) {
    setObjectName(QString::fromLatin1(texts.objectName));
    using A = TRecordAction;
    // The record actions these windows never use are hidden.
    for (A a : {A::Copy, A::Modify, A::Delete, A::Refresh, A::View, A::Print}) Action(a)->setVisible(false);

    lblHeader_ = NewHeaderLabel(this);
    Body()->addWidget(lblHeader_);

    auto* row = new QHBoxLayout();
    left_ = new QVBoxLayout();
    memNote_ = Named(new QPlainTextEdit(this), "memNote");
    memNote_->setReadOnly(true);
    memNote_->setLineWrapMode(QPlainTextEdit::NoWrap);  // one line each, as written
    QStringList lines;
    for (const char* line : texts.note) lines << QString::fromLatin1(line);
    memNote_->setPlainText(lines.join(QLatin1Char('\n')));
    left_->addWidget(memNote_, 1);
    lvTags_ = Named(new QTreeWidget(this), "lvTags");
    lvTags_->setRootIsDecorated(false);
    lvTags_->setHeaderLabels({QStringLiteral("From:"), QStringLiteral("To:")});
    lvTags_->header()->setSectionResizeMode(QHeaderView::Stretch);
    left_->addWidget(lvTags_, 1);
    // The left column gets three parts of the width and the detail column two.
    row->addLayout(left_, 3);
    SetListWidget(lvTags_);

    auto* detail = Named(new QGroupBox(texts.detailCaption, this), "grpDetail");
    form_ = new QFormLayout(detail);
    auto* right = new QVBoxLayout();
    right->addWidget(detail);
    right->addStretch(1);
    row->addLayout(right, 2);
    SetDetailGroup(detail);
    Body()->addLayout(row, 1);
}

void TfrmTagWindow::AddAboveList(QWidget* w) {
    // Inserting at the list's current index puts each widget directly above the list, so widgets
    // added one after another keep their order between the note and the list.
    left_->insertWidget(left_->indexOf(lvTags_), w);
}

void TfrmTagWindow::ReadRuns() {
    try {
        runs_ = UnappliedTagRuns(DataModule());
    } catch (const FbError& e) {
        // Clearing runs_ keeps Runs() in step with the list, which is emptied below.
        runs_.clear();
        Dialogs().Error(e.message());
    }
    lvTags_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(runs_.size());
    for (const TTagRun& r : runs_) items << new QTreeWidgetItem(QStringList{r.From, r.To});
    lvTags_->addTopLevelItems(items);
    // Nothing is selected after a refill, so SelectedIndex returns -1 until the user picks a run.
    lvTags_->setCurrentItem(nullptr);
}

QLineEdit* TfrmTagWindow::AddTagField(const char* name, const QString& caption,
                                      std::function<bool(QLineEdit*)> check) {
    auto* e = NewLineEdit(form_->parentWidget(), name, 8);
    // Digits and blanks, up to eight of them; an empty text also passes, so the field can be
    // cleared.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,8}")), e));
    form_->addRow(caption, e);
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
    connect(e, &QLineEdit::editingFinished, this, [this, e, check = std::move(check)] {
        // Nothing is checked while another check is running or while the window is not editing.
        if (checking_ || AppFunc() == fnNone) return;
        bool ok = true;
        {
            // The flag is restored when the scope ends, even if the check throws; a message box
            // that takes the focus makes fields finish editing, and those handlers then return at
            // once.
            const QScopedValueRollback<bool> checking(checking_, true);
            ok = check(e);
        }
        // The focus goes back only after the flag is cleared, so this refocus is not itself
        // treated as a nested check.
        if (!ok) e->setFocus();
    });
    return e;
}

int TfrmTagWindow::EntryCount() const {
    return lvTags_->topLevelItemCount();
}

int TfrmTagWindow::SelectedIndex() const {
    QTreeWidgetItem* i = lvTags_->currentItem();
    return i ? lvTags_->indexOfTopLevelItem(i) : -1;
}

void TfrmTagWindow::SelectEntry(int index) {
    lvTags_->setCurrentItem(lvTags_->topLevelItem(index));
}

void TfrmTagWindow::SetLabels() {
    // Only adding shows the add header; browsing and every other state show the browse header.
    const QString& header = AppFunc() == fnAdd ? texts_.addHeader : texts_.browseHeader;
    lblHeader_->setText(header);
    setWindowTitle(header);
}

void TfrmTagWindow::EditingChanged(bool) {
    // The editing flag is ignored: Copy, Modify and Delete are disabled whether or not the window
    // is editing.
    for (TRecordAction a : {TRecordAction::Copy, TRecordAction::Modify, TRecordAction::Delete})
        Action(a)->setEnabled(false);
}

}  // namespace oxr
