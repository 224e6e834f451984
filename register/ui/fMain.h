#pragma once
// The register's main window.
#include "uGlobal.h"

#include <QMainWindow>

class QLabel;
class QTableWidget;

namespace oxr {

class TdmGlobal;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const TStartOptions& options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the start failed and the program must end.
    bool Started() const { return started_; }

private:
    void FormCreate(const TStartOptions& options);
    void ShowDatabases();

    bool started_ = false;
    QLabel* status_ = nullptr;
    QTableWidget* tables_ = nullptr;
};

}  // namespace oxr
