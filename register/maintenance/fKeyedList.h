#pragma once
// The window of a keeper's keyed code list (management herds, animal
// classes): the list, optionally of one establishment chosen above it, a
// detail group of a description, a short description and the table's other
// fields, and a fixed note. A small description of the table and its texts
// makes the window; the records pattern does the rest.
#include "ManagementTables.h"
#include "fRecordForm.h"

#include <functional>

class QComboBox;
class QListWidget;

namespace oxr {

// One field of the detail group, in the order shown.
struct TKeyedField {
    enum class Kind {
        Description,       // the entry's name; leaving it fills an empty short description
        ShortDescription,  // the reader's name for it
        Text,
        Choice,  // one of a list the window fills with every refresh
    };
    Kind kind = Kind::Text;
    const char* name = "";  // the field's object name
    QString caption;
    int maxLength = 0;                                // texts
    std::function<TListEntries(TdmGlobal&)> entries;  // choices; throws FbError
};

// An entry as the detail group holds it.
struct TKeyedEntry {
    int key = -1;        // -1: a new entry
    QString estabCde;    // lists kept per establishment: the chosen one
    QStringList texts;   // the text fields (description and short description among them), in order
    QList<int> choices;  // the choice fields' keys, in order; -1 none chosen
};

struct TKeyedListTable {
    QString title;          // the window's title, and its header while browsing
    QString entryWord;      // "Add " / "Modify " + it while editing
    QString listCaption;    // over the list
    QString note;           // beside the detail group
    QString uniqueMessage;  // a duplicate refused, and a save rolled back
    QString inUseMessage;   // a delete refused
    QList<TKeyedField> fields;
    bool perEstablishment = false;  // one establishment's entries, chosen above the list
    bool ownKeysAboveZero = false;  // entries keyed 0 or below are not the keeper's to change
    // The table; each throws FbError when the engine fails.
    std::function<TListEntries(TdmGlobal&, const QString& estabCde)> list;
    std::function<TKeyedEntry(TdmGlobal&, int key)> read;
    std::function<TSaveCheck(TdmGlobal&, const TKeyedEntry&)> check;
    std::function<int(TdmGlobal&, const TKeyedEntry&)> insert;   // the new key
    std::function<bool(TdmGlobal&, const TKeyedEntry&)> update;  // false when the row had gone
    std::function<TDeleteOutcome(TdmGlobal&, int key)> remove;
};

class TfrmKeyedList : public TfrmRecord {
    Q_OBJECT
public:
    TfrmKeyedList(TdmGlobal& dm, TKeyedListTable table, IMainWindow* mainWindow = nullptr);

    // The establishment chosen when the window closed (ESTAB_EDI), -1 none;
    // also left in the main window's Selected_Siu. Lists per establishment only.
    int Selected_Siu() const { return selectedSiu_; }

protected:
    void RefreshList() override;
    int EntryCount() const override;
    int SelectedIndex() const override;
    void SelectEntry(int index) override;
    void ShowSelected() override;
    void ClearDetail() override;
    bool SaveCheck() override;
    bool WriteRecord() override;
    void DeleteRecord() override;
    void SetLabels() override;
    QString FailureMessage() const override;
    void EditingChanged(bool editing) override;
    void done(int r) override;

private:
    int selectedKey() const;
    int estabEdi() const;
    void estabChanged();
    void fillList();
    void fillChoices();
    void descriptionLeft();
    TKeyedEntry fromFields() const;
    void showEntry(const TKeyedEntry& e);

    TKeyedListTable table_;
    QComboBox* boxSIU_ = nullptr;
    QListWidget* spSkinListBox1_;
    QList<QWidget*> fields_;  // by table_.fields
    QWidget* edDesc_ = nullptr;
    QWidget* edShort_ = nullptr;
    QLabel* lblHeader_;
    QString estabCde_;
    int savedKey_ = -1;      // the entry to select after a save or a refused delete
    int deletedIndex_ = -1;  // the position of the entry deleted
    int selectedSiu_ = -1;
    bool filling_ = false;
};

}  // namespace oxr
