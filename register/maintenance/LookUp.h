#pragma once
// "Velmora Lookup": finds the identifier of a Velmora herd or establishment by
// the keeper's and the establishment's name and the establishment type. The
// register window keeps one and shows it again on every lookup, so the type
// shown last (Estab_Desc) stays for the next.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace oxr {

class TdmGlobal;

class TfrmLookup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLookup(TdmGlobal& dm, QWidget* parent = nullptr);

    // Inputs, set before each showing.
    bool Herd_Ind = true;
    QString Estab_Desc;  // the type shown; kept between showings

    // Results: the identifier chosen (empty when the user left without one)
    // and the type text of its row.
    QString Selected_Id;
    QString Selected_Type;

    int exec() override;
    void BitBtn1Click();  // Search
    bool SearchEnabled() const;
    void ChooseType(const QString& text);
    void SetNames(const QString& keeper, const QString& estab);
    QTreeWidget* ResultList() const;  // the list of the current mode
    void ChooseRow(int row);          // double-click on a row

private:
    void typeChanged();
    void updateSearch();
    void done(int r) override;

    TdmGlobal& dm_;
    QLabel* lblKeeper_;
    QLineEdit* spSkinEdit1_;
    QLineEdit* spSkinEdit2_;
    QComboBox* boxEstabType_;
    QPushButton* BitBtn1_;
    QTreeWidget* ListView1_;
    QTreeWidget* ListView2_;
    bool filling_ = false;
};

}  // namespace oxr
