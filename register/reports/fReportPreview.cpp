/*
 * Shows a prepared TRvSystem in a print preview dialog. The preview prints on a full-page,
 * high-resolution printer sized to the report's paper. Each paintRequested from the dialog draws
 * the report afresh onto a TReportCanvas over the printer it is given. A TReportError while
 * drawing is kept in Failure(). If the printer is a native job or writes to a file, that output is
 * aborted, and the message is shown once the paint has returned. A toolbar action saves the report
 * through TRvSystem::SaveAsPdf. ShowReportPreview sets the paper, prepares the report when needed
 * and runs the dialog modally.
 */
#include "fReportPreview.h"

#include "Dialogs.h"
#include "TRvSystem.h"

#include <QAction>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QToolBar>

namespace oxr {

// A4 is used both when there is no default printer and when the default printer reports an invalid
// page size.
QPageSize DefaultReportPageSize() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || !info.defaultPageSize().isValid()) return QPageSize(QPageSize::A4);
    return info.defaultPageSize();
}

namespace {
// Full page with zero margins puts the canvas origin at the paper's corner, so the report's own
// measurements are not shifted by printer margins.
std::unique_ptr<QPrinter> MakePrinter(const QPageSize& size) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Reports measure from the paper's corner.
    p->setFullPage(true);
    p->setPageSize(size);
    p->setPageMargins(QMarginsF(0, 0, 0, 0));
    return p;
}
}  // namespace

TfrmReportPreview::TfrmReportPreview(TRvSystem& rv, QWidget* parent)
    : TfrmReportPreview(rv, MakePrinter(rv.PageSize), parent) {}

// The raw printer pointer is handed to the base dialog before printer_ takes ownership of it.
TfrmReportPreview::TfrmReportPreview(TRvSystem& rv, std::unique_ptr<QPrinter> printer, QWidget* parent)
    : QPrintPreviewDialog(printer.get(), parent), printer_(std::move(printer)), rv_(rv) {
    setWindowTitle(rv.Title());
    connect(this, &QPrintPreviewDialog::paintRequested, this, &TfrmReportPreview::paint);
    // If the dialog has no toolbar, the Save as PDF action is simply not added.
    if (auto* bar = findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("Save as PDF"));
        pdf->setObjectName(QStringLiteral("actSaveAsPdf"));
        connect(pdf, &QAction::triggered, this, &TfrmReportPreview::SaveAsPdf);
    }
}

TfrmReportPreview::~TfrmReportPreview() = default;

// failure_ is cleared on every paint request, so Failure() describes only the most recent drawing.
void TfrmReportPreview::paint(QPrinter* printer) {
    failure_.clear();
    try {
        TReportCanvas canvas(*printer);
        rv_.RvSystemPrint(canvas);
    } catch (const TReportError& e) {
        failure_ = e.Text();
        // A print job that failed halfway is not sent.
        if (printer->outputFormat() == QPrinter::NativeFormat || !printer->outputFileName().isEmpty())
            printer->abort();
        // After the painter of this request is gone.
        QTimer::singleShot(0, this, [text = failure_] {
            // The lambda captures its own copy of the text, so a later paint that clears failure_
            // does not empty the message.
            Dialogs().Error(QStringLiteral("Report could not be printed!\r\n") + text);
        });
    }
}

// An empty path means the file dialog was cancelled, and nothing is written.
void TfrmReportPreview::SaveAsPdf() {
    const QString path =
        Dialogs().SaveFileName(QStringLiteral("Save as PDF"), QString(), QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    if (!rv_.SaveAsPdf(path)) Dialogs().Error(rv_.FailureMessage());
}

void ShowReportPreview(TRvSystem& rv, QWidget* parent) {
    rv.PageSize = DefaultReportPageSize();
    // Preparing is skipped when the report was already read. The page size is set first because
    // the dialog's printer is built from rv.PageSize.
    if (!rv.Prepared() && !rv.Prepare()) {
        Dialogs().Error(rv.FailureMessage());
        return;
    }
    TfrmReportPreview preview(rv, parent);
    preview.exec();
}

}  // namespace oxr
