#pragma once
// How a report reaches the user: a print preview with Print and Save as PDF,
// on the default printer's paper (A4 without a printer).
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <memory>

class QPrinter;

namespace oxr {

class TRvSystem;

class TfrmReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    // `rv` must be prepared and outlive the window.
    TfrmReportPreview(TRvSystem& rv, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    void SaveAsPdf();
    // The text of the last failure while drawing, empty when every page was drawn.
    const QString& Failure() const { return failure_; }

private:
    TfrmReportPreview(TRvSystem& rv, std::unique_ptr<QPrinter> printer, QWidget* parent);
    void paint(QPrinter* printer);

    std::unique_ptr<QPrinter> printer_;
    TRvSystem& rv_;
    QString failure_;
};

// The paper of the default printer, or A4 when there is none.
QPageSize DefaultReportPageSize();

// Prepares the report and shows its preview modally; a report that cannot be
// read shows its message instead.
void ShowReportPreview(TRvSystem& rv, QWidget* parent);

}  // namespace oxr
