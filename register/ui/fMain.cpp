#include "fMain.h"

#include "Schemas.h"
#include "dGlobal.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oxr {

TfrmMain::TfrmMain(const TStartOptions& options, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Herdvane 2"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    status_ = new QLabel(central);
    tables_ = new QTableWidget(0, 3, central);
    tables_->setHorizontalHeaderLabels({QStringLiteral("Database"), QStringLiteral("Table"), QStringLiteral("Rows")});
    tables_->horizontalHeader()->setStretchLastSection(true);
    tables_->verticalHeader()->hide();
    tables_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(status_);
    layout->addWidget(tables_);
    setCentralWidget(central);
    resize(640, 520);
    FormCreate(options);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate(const TStartOptions& options)
{
    dmGlobal = new TdmGlobal(qApp);
    started_ = StartConnection(options, *dmGlobal);
    if (!started_) return;
    ShowDatabases();
}

void TfrmMain::ShowDatabases()
{
    status_->setText(QStringLiteral("Register database: %1\nStatic database: %2")
                         .arg(dmGlobal->SQLMain.database, dmGlobal->SQLLookup.database));
    struct Side { QString label; FbDatabase& db; const QStringList& tables; };
    const Side sides[] = {{QStringLiteral("OXRKBV.FDB"), dmGlobal->SQLMain, RegisterTables()},
                          {QStringLiteral("STATIC.FDB"), dmGlobal->SQLLookup, StaticTables()}};
    for (const Side& s : sides) {
        for (const QString& t : s.tables) {
            QString rows;
            try {
                rows = s.db.Exec(QStringLiteral("SELECT COUNT(*) FROM ") + t).rows.at(0).at(0).toString();
            } catch (const FbError& e) {
                rows = e.message();
            }
            const int r = tables_->rowCount();
            tables_->insertRow(r);
            tables_->setItem(r, 0, new QTableWidgetItem(s.label));
            tables_->setItem(r, 1, new QTableWidgetItem(t));
            tables_->setItem(r, 2, new QTableWidgetItem(rows));
        }
    }
    tables_->resizeColumnsToContents();
}

}  // namespace oxr
