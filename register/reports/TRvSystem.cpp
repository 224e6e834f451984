/*
 * TRvSystem reads the requested report once into a drawing and paints that drawing on a canvas.
 * SaveAsPdf prepares the report when needed and writes a 600 dpi PDF through a save file, so a
 * report that fails leaves any earlier file at the path untouched. Every failure, from the
 * database, the report or the file, is kept as text that FailureMessage prefixes.
 */
#include "TRvSystem.h"

#include "FbDatabase.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uVersion.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace oxr {

// Prepare starts from an empty drawing and no error. A read that fails leaves error_ set and the
// drawing empty, so Prepared() is false.
bool TRvSystem::Prepare() {
    draw_ = {};
    error_.clear();
    if (ReportToPrint() == 0) {
        error_ = QStringLiteral("There is no report to print.");
        return false;
    }
    try {
        draw_ = ReadReport(dm_, Request, {Get_Report_Heading(), Now()});
    } catch (const FbError& e) {
        error_ = e.message();
    } catch (const TReportError& e) {
        error_ = e.Text();
    }
    if (!error_.isEmpty()) draw_ = {};
    return Prepared();
}

void TRvSystem::RvSystemPrint(TReportCanvas& canvas) {
    pages_ = 0;
    // This throws the error from the preparation if there was one, otherwise a plain "not
    // prepared" error.
    if (!draw_)
        throw TReportError(error_.isEmpty() ? QStringLiteral("The report was not prepared.") : error_);
    draw_.paint(canvas);
    // Page numbers start at 1, so after painting the current page is the number of pages.
    pages_ = canvas.CurrentPage();
}

bool TRvSystem::SaveAsPdf(const QString& path) {
    if (!Prepared() && !Prepare()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    try {
        QPdfWriter pdf(&file);
        pdf.setTitle(Title());
        pdf.setCreator(Get_Report_Heading());
        pdf.setPageSize(PageSize);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(600);
        TReportCanvas canvas(pdf);
        RvSystemPrint(canvas);
    } catch (const TReportError& e) {
        error_ = e.Text();
        // cancelWriting drops the temporary file without touching the one at the path.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString TRvSystem::FailureMessage() const {
    return QStringLiteral("Report could not be printed!\r\n") + error_;
}

}  // namespace oxr
