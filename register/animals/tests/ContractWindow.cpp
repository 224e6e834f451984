/*
 * A record window for tests that lists SUB_HERD descriptions and saves two SUB_HERD rows per save
 * through the data module. The TfrmRecord base drives it through the overridden hooks: RefreshList
 * fills the list widget, the entry and selection hooks map onto the list's rows, ShowSelected and
 * ClearDetail fill or empty the name edit, and WriteRecord does the writes. On success it stores
 * the new key in the main window's selections and logs a line; any failed write returns false
 * before either of these happens.
 */
#include "ContractWindow.h"

#include "IMainWindow.h"
#include "dGlobal.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace oxr::test {

TContractWindow::TContractWindow(TdmGlobal& dm, IMainWindow& mainWindow)
    : TfrmRecord(dm, QStringLiteral("CMP"), &mainWindow) {
    list = new QListWidget(this);
    name = new QLineEdit(this);
    Body()->addWidget(list);
    Body()->addWidget(name);
    SetListWidget(list);
    SetDetailGroup(name);
}

// Rows come in SUB_HERD_NO order, so a list index matches that ordering, not the key itself.
void TContractWindow::RefreshList() {
    list->clear();
    for (const auto& row :
         DataModule()
             .SQLMain.Exec(QStringLiteral("SELECT SUB_HERD_DESC FROM SUB_HERD ORDER BY SUB_HERD_NO"))
             .rows)
        list->addItem(row[0].toString());
}
int TContractWindow::EntryCount() const {
    return list->count();
}
int TContractWindow::SelectedIndex() const {
    return list->currentRow();
}
void TContractWindow::SelectEntry(int index) {
    list->setCurrentRow(index);
}
void TContractWindow::ShowSelected() {
    name->setText(list->currentItem() ? list->currentItem()->text() : QString());
}
void TContractWindow::ClearDetail() {
    name->clear();
}

// Two rows a save: a camp and its twin, so that a failing second write shows
// the first one rolled back.
bool TContractWindow::WriteRecord() {
    TdmGlobal& dm = DataModule();
    const int key =
        dm.GEN_KEY(QStringLiteral("SUB_HERD"), QStringLiteral("SUB_HERD_NO"), Variant(), Variant(), 0);
    // A key of 0 means none was handed out, and nothing is inserted.
    if (key == 0) return false;
    if (!dm.INS_REC(QStringLiteral("SUB_HERD"), Variant::List({"SUB_HERD_NO", "ESTAB_CDE", "SUB_HERD_DESC"}),
                    Variant::List({key, "E1", name->text()}), 0))
        return false;
    // With failSecondRow the twin reuses the first row's key, so the second insert fails after the
    // first has been written. Otherwise the twin takes the next number, for example key 12 gives
    // twin 13.
    const int twin = failSecondRow ? key : key + 1;
    if (!dm.INS_REC(QStringLiteral("SUB_HERD"), Variant::List({"SUB_HERD_NO", "ESTAB_CDE", "SUB_HERD_DESC"}),
                    Variant::List({twin, "E1", name->text() + QStringLiteral(" twin")}), 0))
        return false;
    MainWindow()->Selections().Selected_Siu = key;
    MainWindow()->AddLogLine(QStringLiteral("Saved ") + name->text());
    return true;
}

}  // namespace oxr::test
