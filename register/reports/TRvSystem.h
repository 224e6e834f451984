#pragma once
// The report system of the main window: the caller fills the query its report
// reads, sets ReportToPrint and the report's inputs, and runs it. A report is
// read completely before its first page is drawn, so a failure while reading
// leaves no pages at all; a PDF appears under its name only when complete.
#include "uCodeBasedReports.h"

#include <QPageSize>

namespace oxr {

class TRvSystem {
public:
    explicit TRvSystem(TdmGlobal& dm) : dm_(dm) {}

    TdmGlobal& DataModule() { return dm_; }

    int ReportToPrint = 0;
    TActiveAnimalsInput ActiveAnimals;  // 1
    TRegisterDocInput RegisterDoc;      // 2 to 5
    TReportSelection Selection;         // 6, 7
    QPageSize PageSize{QPageSize::A4};

    // Reads the selected report from its query (1, 7, 8: Query1; 2 to 5:
    // QueryReport; 6: Query5). False, with the reason in Error(), when it
    // cannot be read or ReportToPrint names no report.
    bool Prepare();
    bool Prepared() const { return static_cast<bool>(draw_); }
    // Draws the prepared report (the print event). Throws TReportError when the
    // device gives up.
    void RvSystemPrint(TReportCanvas& canvas);
    int PageCount() const { return pages_; }
    QString Title() const { return ReportTitle(ReportToPrint); }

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
