#pragma once
// The report system of the main window: the caller sets the request (which
// report, with its inputs) and runs it; the report reads its own rows. A
// report is read completely before its first page is drawn, so a failure
// while reading leaves no pages at all; a PDF appears under its name only
// when complete.
#include "uCodeBasedReports.h"

#include <QPageSize>

namespace oxr {

class TRvSystem {
public:
    explicit TRvSystem(TdmGlobal& dm) : dm_(dm) {}

    TdmGlobal& DataModule() { return dm_; }

    TReportRequest Request;
    QPageSize PageSize{QPageSize::A4};

    // The report's number, 1 to 8 (0: none).
    int ReportToPrint() const { return oxr::ReportToPrint(Request); }

    // Reads the requested report. False, with the reason in Error(), when it
    // cannot be read or the request names no report.
    bool Prepare();
    bool Prepared() const { return static_cast<bool>(draw_); }
    // The data rows of the prepared report.
    int RowCount() const { return draw_.rows; }
    // Draws the prepared report (the print event). Throws TReportError when the
    // device gives up.
    void RvSystemPrint(TReportCanvas& canvas);
    int PageCount() const { return pages_; }
    QString Title() const { return ReportTitle(ReportToPrint()); }

    // Prepares when needed and writes the report as a PDF file. Any failure
    // leaves an existing file at `path` as it was; the reason is in Error().
    bool SaveAsPdf(const QString& path);
    const QString& Error() const { return error_; }

    // "Report could not be printed" with the reason, as the user sees it.
    QString FailureMessage() const;

private:
    TdmGlobal& dm_;
    TReportDraw draw_;
    int pages_ = 0;
    QString error_;
};

}  // namespace oxr
