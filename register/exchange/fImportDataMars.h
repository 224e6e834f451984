#pragma once
// The DataMars reader's session file: the tags read, the choice of rows and
// of the action, and the defaults the import uses. The work is in
// uImportDataMars; this is the user's side of it.
#include "fRecordForm.h"
#include "uImportDataMars.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxr {

class TfrmImportDataMars : public TfrmRecord {
    Q_OBJECT
public:
    // Report_Selection: the session file chosen at the menu.
    TfrmImportDataMars(TdmGlobal& dm, IMainWindow* mainWindow, const QString& Report_Selection);

    // Event handlers, callable as the user's actions.
    void FormActivate();  // once, at the first show
    void spSkinComboBox1Change();
    void boxSIUChange();
    void spSkinCheckRadioBox2Click();
    void ListView1ColumnClick(int column);
    void SetAllChecked(bool checked, bool selectedOnly);  // the popup menu's four commands
    void spImportClick();

    // The rows as listed: tag, read time and whether checked.
    std::vector<TDataMarsRow> Rows() const;
    std::vector<bool> CheckedRows() const;
    QTreeWidget* List() const { return ListView1_; }
    const TDataMarsImportResult& LastResult() const { return last_; }

protected:
    void RefreshList() override {}
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override {}
    void ClearDetail() override {}
    void EditingChanged(bool editing) override;
    void showEvent(QShowEvent* e) override;

private:
    TDataMarsAction action() const;
    TDataMarsContext context() const;
    void BuildList();
    void setCheckBoxes(bool on);
    void ListView1MouseDown(QTreeWidgetItem* item);  // a row ticked or cleared by the user
    void enableImport();
    void departureChange();
    void arrivalChange();

    QString Report_Selection_;
    bool activated_ = false;
    bool checkBoxes_ = false;
    bool building_ = false;  // rows change under the program's hand, not the user's
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    TDataMarsFile file_;
    THerdContext herd_;
    THerdContext departureHerd_;
    TDataMarsImportResult last_;

    QLabel* lblCount_;
    QTreeWidget* ListView1_;
    QCheckBox* spSkinCheckRadioBox2_;
    QComboBox* spSkinComboBox1_;
    QGroupBox* pnlDefaults_;
    QGroupBox* pnlRegister_;
    QComboBox* boxSIU_;
    QLabel* Herd_Id_;
    QComboBox* boxProdType_;
    QComboBox* boxBreed_;
    QComboBox* boxCamps_;
    QComboBox* boxAnmlType_;
    QComboBox* boxArrive_;
    QComboBox* boxDepart_;
    QPushButton* spImport_;
    QMenu* popup_;
};

// Where the reader's files are looked for: the reader's drive, else a folder
// of the user's (the home folder).
struct TDataMarsDrive {
    std::function<QString()> readerDrive;  // empty: GetReaderDrive
    QString fallback;                      // empty: the home folder
};

// MenuImportFromDataMars: the reader's drive, the file dialog and the window
// for the file chosen; null when no file was chosen.
std::unique_ptr<TfrmImportDataMars> MenuImportFromDataMars(TdmGlobal& dm, IMainWindow& main,
                                                           const TDataMarsDrive& drive = {});

}  // namespace oxr
