#pragma once
// What both tag windows share: a fixed note beside the list of registered
// tags not yet applied ("From:" / "To:"), a detail group of tag fields whose
// check runs when one is left, and a header that names the add. Tag
// registration and tag application derive from it.
#include "TagRanges.h"
#include "fRecordForm.h"

#include <QList>
#include <QString>
#include <functional>
#include <span>

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace oxr {

struct TTagWindowTexts {
    const char* objectName;
    QString functionCode;               // "TAG" or "APT"
    std::span<const char* const> note;  // one line each, unwrapped as written
    QString detailCaption;
    QString addHeader, browseHeader;  // header and title while adding and otherwise
};

class TfrmTagWindow : public TfrmRecord {
    Q_OBJECT
public:
    const QList<TTagRun>& Runs() const { return runs_; }

protected:
    TfrmTagWindow(TdmGlobal& dm, const TTagWindowTexts& texts, IMainWindow* mainWindow);

    // The runs read again into the list, nothing selected; an engine failure
    // shows its text and leaves the list empty.
    void ReadRuns();
    // A field of up to 8 digits or blanks, as a row of the detail group. Save
    // follows its text; leaving it while editing runs `check` (false sends the
    // focus back), one check at a time: a check's message box takes the focus.
    QLineEdit* AddTagField(const char* name, const QString& caption, std::function<bool(QLineEdit*)> check);

    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;  // Copy, Modify and Delete stay off

    QPlainTextEdit* Note() const { return memNote_; }
    QTreeWidget* RunList() const { return lvTags_; }
    QFormLayout* DetailForm() const { return form_; }
    // Widgets of the window's own go between the note and the list.
    void AddAboveList(QWidget* w);

private:
    TTagWindowTexts texts_;
    QList<TTagRun> runs_;
    bool checking_ = false;
    QLabel* lblHeader_;
    QPlainTextEdit* memNote_;
    QTreeWidget* lvTags_;
    QFormLayout* form_;
    QVBoxLayout* left_;
};

}  // namespace oxr
