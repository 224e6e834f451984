#pragma once
// "Linked Livestock Keepers": links keepers of the static data to this
// installation, unlinks them and excludes single Velmora herds.
#include "KeeperLinks.h"
#include "fRecordForm.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QFormLayout;
class QStackedWidget;

namespace oxr {

class TfrmSelectSB : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmSelectSB(TdmGlobal& dm, IMainWindow* mainWindow = nullptr);

    void actFindExecute();  // "Find": a keeper by his name

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool WriteRecord() override;
    void DeleteRecord() override;
    bool SaveAllowed() const override;
    void SetLabels() override;
    void EditingChanged(bool editing) override;

private:
    QListWidget* activeList() const;
    void keeperChosen();
    void herdChosen();
    void availableChosen();
    void searchFieldsChanged();
    void Search();

    QAction* actFind_;
    QLabel* lblHeader_;
    QStackedWidget* pages_;
    QWidget* pnlBrowse_;
    QListWidget* boxKeepers_;
    QListWidget* boxHerds_;
    QGroupBox* grpKeeperDetail_;
    QGroupBox* grpHerdDetail_;
    QWidget* pnlAdd_;
    QLineEdit* edSIU_;
    QLineEdit* edSurname_;
    QLineEdit* edLSKey_;
    QPushButton* btnSearch_;
    QListWidget* boxAvailable_;
    QGroupBox* grpAvailableDetail_;
    int lastList_ = 1;  // 1 keepers, 2 herds: what navigation and Delete act on
    bool filling_ = false;
};

}  // namespace oxr
