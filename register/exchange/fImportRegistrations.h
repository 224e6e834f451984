#pragma once
// The registration import window (reader observations or a spreadsheet), and
// the menu commands of the register imports from the reader. The work is in
// uImportRegistrations and uRegisterImport; this is the user's side of it.
#include "uImportRegistrations.h"
#include "uRegisterImport.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace oxr {

class IMainWindow;
class TdmGlobal;

// The ways out of this library the tests replace: the breed selection window,
// the viewer of error files and the reader manager.
struct TImportHooks {
    std::function<std::optional<int>(TdmGlobal& dm)>
        chooseBreed;  // empty: the selection window in breed mode
    // empty: the desktop's viewer, or the file's text in a window where the
    // desktop has none
    std::function<void(const QString& path)> openFile;
    TRunReader runReader;  // empty: the real reader manager
};

class TfrmImportRegistrations : public QDialog {
    Q_OBJECT
public:
    TfrmImportRegistrations(TdmGlobal& dm, IMainWindow* main, bool ImportFromExcel, TImportHooks hooks = {});

    void actDataRefreshExecute();
    void boxSIUChange();
    void BitBtn1Click();
    const TRegistrationImportResult& LastResult() const { return last_; }

    // Every way of closing (Exit, the window's close, Escape): refused while
    // an import runs, so none is abandoned half-way.
    void reject() override;

private:
    bool importing_ = false;
    TdmGlobal& dm_;
    IMainWindow* main_;
    bool ImportFromExcel_;
    TImportHooks hooks_;
    TRegistrationImportResult last_;
    QComboBox* boxSIU_;
    QComboBox* boxBreed_;
    QPushButton* BitBtn1_;
    QButtonGroup* HerdLink_;
    QButtonGroup* ClassLink_;
    QTreeWidget* ListView1_;
};

// The menu commands: bbrMenuIportNewRegisters (departure) and
// bbrMenuIportArrivalRegisters.
TRegisterImportResult RunRegisterImport(TdmGlobal& dm, IMainWindow& main, bool departure,
                                        TImportHooks hooks = {});

}  // namespace oxr
