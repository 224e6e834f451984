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
// - It runs no transaction of its own: a plain Save runs WriteRecord inside
//   the base's one transaction; every other task that writes is one call into
//   the subsystem's logic, which owns its transaction.
// - Its actions and status panels are its own (private); tests find them by
//   object name, as a user finds them on the bars.
#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QFormLayout;
class QLabel;
class QLineEdit;
class QObject;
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

// The common actions, with the captions and hints every window shares.
enum class TRecordAction {
    Add,
    Copy,
    Modify,
    Delete,
    Cancel,
    Save,
    Refresh,
    First,
    Prior,
    Next,
    Last,
    View,
    Print,
    Exit
};
// A new, unconnected common action named as on every record window
// ("actDataAdd", "actTransSave", "actNavFirst", ...).
QAction* NewRecordAction(QObject* owner, TRecordAction which);

// The status bar of a record window: "statUser", "statUserName", "statHelp"
// (the main window's hints), "statFunction" (the operation under way),
// "statDate" and "statTime" (the data module's clock while shown).
class TStatusPanels {
public:
    TStatusPanels(QWidget* owner, const QString& functionCode);
    QStatusBar* Bar() const { return bar_; }
    QLabel* Help() const { return help_; }
    void ShowFunction(const QString& text);
    // Hands the date and time panels to the clock, which shows the time at once.
    void StartClock(TdmGlobal& dm) const;

private:
    QStatusBar* bar_;
    QLabel* help_;
    QLabel* function_;
    QLabel* date_;
    QLabel* time_;
};

// How a Save ended. Editing: nothing was written and the window stays in its
// edit (another transaction was open, a check refused, or another workstation
// was writing the same rows: rolled back, its message shown). Saved and NotSaved
// (rolled back, its message shown) return the window to browsing.
enum class TSaveStep { Editing, Saved, NotSaved };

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

protected:
    // --- What each window supplies --------------------------------------------
    virtual void RefreshList() = 0;  // reload the list from the database
    virtual int EntryCount() const = 0;
    virtual int SelectedIndex() const = 0;    // -1 when nothing is selected
    virtual void SelectEntry(int index) = 0;  // select and show the entry
    virtual void ShowSelected() = 0;          // the selected entry into the detail fields
    virtual void ClearDetail() = 0;           // empty detail fields
    virtual void DeleteRecord() {}            // Delete: the window's question and writes
    virtual void SetLabels() {}
    // Extra widgets and actions to switch on editing (beyond the list, the
    // detail group and the common actions).
    virtual void EditingChanged(bool editing) { (void)editing; }

    // --- The edit cycle, in the order its steps run -------------------------------
    // Add: the detail fields of a new entry (Copy and Modify show the selected one).
    virtual void NewEntry() { ClearDetail(); }
    // Add, Copy or Modify has set up the edit state: the window's own first steps.
    virtual void EditStarted(TAppFunc f) { (void)f; }
    // The window's validity rules; Save is enabled while editing only when they
    // hold. A window whose fields change what they allow calls UpdateSave().
    virtual bool SaveAllowed() const { return true; }
    // Before anything is written; may ask or warn the user. False keeps the edit.
    virtual bool SaveCheck() { return true; }
    // The writes of Save. The default runs WriteRecord inside one transaction
    // on SQLMain ("Cannot Post! Transaction exist!" keeps the edit) and shows
    // FailureMessage() when it rolls back; a window whose save is a task of
    // its subsystem's logic calls that task instead.
    virtual TSaveStep Save();
    virtual bool WriteRecord() { return false; }  // false (or FbError) rolls back
    virtual QString FailureMessage() const { return QStringLiteral("Post Error! Rollback occurred!"); }
    // Save or Cancel left the edit: AppFunc is fnNone again, the detail still holds the edit.
    virtual void EditEnded() {}
    // A Save returned to browsing: show the list as stored. The default reloads it.
    virtual void ShowSaved(bool saved) {
        (void)saved;
        RefreshList();
    }
    // A committed Save is done and the window browses again: its follow-up, if any.
    virtual void Saved() {}

    // Applies SaveAllowed() to Save while editing.
    void UpdateSave();
    // Leaves the edit without Save or Cancel (a command of the window's own
    // ended it): AppFunc fnNone, then EditEnded.
    void EndEdit();

    TdmGlobal& DataModule() const { return dm_; }
    IMainWindow* MainWindow() const { return mainWindow_; }

    void SetListWidget(QWidget* list) { list_ = list; }
    void SetDetailGroup(QWidget* group) { detail_ = group; }
    QVBoxLayout* Body() const { return body_; }
    QAction* Action(TRecordAction which) const;
    QToolBar* ToolBar() const { return toolBar_; }
    QLabel* HelpPanel() const { return status_.Help(); }
    // A command of the window's own: a named action whose hint shows in the
    // help panel, added to `bar` (the common bar when null) before `before`
    // (at the end when null).
    QAction* AddCommand(const char* name, const QString& caption, const QString& hint,
                        std::function<void()> run, QToolBar* bar = nullptr, QAction* before = nullptr);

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
    QToolBar* toolBar_ = nullptr;
    QAction* actions_[static_cast<int>(TRecordAction::Exit) + 1] = {};  // by TRecordAction
    TStatusPanels status_;
};

// The bold title over a window's body ("lblHeader"), `larger` points above
// the window's own text.
QLabel* NewHeaderLabel(QWidget* parent, const QString& text = {}, int larger = 3);

// A widget named as the tests find it.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
QLineEdit* NewLineEdit(QWidget* parent, const char* name, int maxLength);
// The rows a window shows on `form` (an empty caption spans the row); the
// other `fields` of the group stay hidden.
void PlaceRows(QFormLayout* form, const QList<std::pair<QString, QWidget*>>& rows,
               const QList<QWidget*>& fields);

}  // namespace oxr
