#pragma once
// The pattern every record window shares: a list, a detail group, the tool
// bar of common actions and the status bar with the operation under way.
// A window derives from TfrmRecord and supplies its list, detail fields and
// writes; browsing, editing, Save's transaction and the close refusal live here.
//
// The contract every window of the register follows:
// - It gets the data module and its inputs through its constructor, and hands
//   its results back as values (a selection window returns a struct).
// - It talks to the user only through Dialogs(), and to the main window only
//   through IMainWindow (gauge, progress log, hints, menu enabling, the kept
//   selections); never through the main window's fields or widgets.
// - It holds no SQL text: queries come from the statement library or from the
//   logic library of its subsystem, and run on its own TSQLQuery objects.
// - Every multi-row write runs inside one TTransaction.
#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace oxr {

class IMainWindow;
class TdmGlobal;

enum TAppFunc { fnNone = 0, fnAdd = 1, fnCopy = 2, fnModify = 3, fnDelete = 4 };

// Indexed by TAppFunc.
QString AppFuncPrefix(TAppFunc f);  // "", "ADD-", "CPY-", "MOD-", "DEL-"
QString AppFuncWord(TAppFunc f);    // "", "Add ", "Copy ", "Modify ", "Delete "

class TfrmRecord : public QDialog {
    Q_OBJECT
public:
    // functionCode: "REG", "TAG", "APT", "ACT" or "CMP". Without a main
    // window (tools, tests) hints and menu requests go nowhere.
    TfrmRecord(TdmGlobal& dm, const QString& functionCode, IMainWindow* mainWindow = nullptr);
    ~TfrmRecord() override;

    TAppFunc AppFunc() const { return FAppFunc; }
    void SetAppFunc(TAppFunc value);
    const QString& ProcCode() const { return FProcCode; }
    QString UserName() const { return FUserName; }
    void EnableButtons(bool Edit);

    // Action handlers.
    void actDataAddExecute();
    void actDataCopyExecute();
    void actDataModifyExecute();
    void actDataDeleteExecute();
    void actTransCancelExecute();
    void actTransSaveExecute();
    void actDataRefreshExecute();
    void actNavFirstExecute();
    void actNavPriorExecute();
    void actNavNextExecute();
    void actNavLastExecute();
    void actExitExecute();

    // Status bar panels.
    QLabel* statUser = nullptr;
    QLabel* statUserName = nullptr;
    QLabel* statHelp = nullptr;
    QLabel* statFunction = nullptr;
    QLabel* statDate = nullptr;
    QLabel* statTime = nullptr;

    // Common actions.
    QAction *actDataAdd, *actDataCopy, *actDataModify, *actDataDelete, *actTransCancel, *actTransSave,
        *actDataRefresh, *actNavFirst, *actNavPrior, *actNavNext, *actNavLast, *actDataView, *actPrint,
        *actExit;
    QToolBar* toolBar = nullptr;

protected:
    // What each window supplies.
    virtual void RefreshList() = 0;  // reload the list from the database
    virtual int EntryCount() const = 0;
    virtual int SelectedIndex() const = 0;             // -1 when nothing is selected
    virtual void SelectEntry(int index) = 0;           // select and show the entry
    virtual void ShowSelected() = 0;                   // the selected entry into the detail fields
    virtual void ClearDetail() = 0;                    // empty detail fields for Add
    virtual bool WriteRecord() = 0;                    // Save's writes; false (or FbError) rolls back
    virtual void DeleteRecord() {}                     // Delete: the window's question and writes
    virtual bool SaveAllowed() const { return true; }  // validity rules of the window
    virtual void SetLabels() {}
    virtual QString FailureMessage() const { return QStringLiteral("Post Error! Rollback occurred!"); }
    // Extra widgets to switch on editing (beyond the list and detail group).
    virtual void EditingChanged(bool editing) { (void)editing; }

    TdmGlobal& DataModule() const { return dm_; }
    IMainWindow* MainWindow() const { return mainWindow_; }

    void SetListWidget(QWidget* list) { list_ = list; }
    void SetDetailGroup(QWidget* group) { detail_ = group; }
    QVBoxLayout* Body() const { return body_; }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Escape

    QString FProcCode;
    QString FUserName;

private:
    void startEdit(TAppFunc f);
    bool canClose();
    void navigate(int index);

    TAppFunc FAppFunc = fnNone;
    TdmGlobal& dm_;
    IMainWindow* mainWindow_;
    QString functionCode_;
    QWidget* list_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
};

// The bold title over a window's body ("lblHeader"), `larger` points above
// the window's own text.
QLabel* NewHeaderLabel(QWidget* parent, const QString& text = {}, int larger = 3);

}  // namespace oxr
