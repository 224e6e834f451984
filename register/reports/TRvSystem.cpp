#include "TRvSystem.h"

#include "FbDatabase.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uVersion.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace oxr {

bool TRvSystem::Prepare() {
    draw_ = nullptr;
    error_.clear();
    const TReportHeading h{Get_Report_Heading(), Now()};
    try {
        switch (ReportToPrint) {
            case 1:
                draw_ = Active_Animals(dm_, dm_.QueryN(1), ActiveAnimals, h);
                break;
            case 2:
            case 3:
            case 4:
                draw_ = Arrival_Departure_Register(dm_, dm_.QueryReport, ReportToPrint, RegisterDoc, h);
                break;
            case 5:
                draw_ = Termination_Register(dm_, dm_.QueryReport, RegisterDoc, h);
                break;
            case 6:
                draw_ = Sum_Animals(dm_, dm_.QueryN(5), Selection, h);
                break;
            case 7:
                draw_ = Register_Summary(dm_, dm_.QueryN(1), Selection, h);
                break;
            case 8:
                draw_ = Animal_Movement_History(dm_, dm_.QueryN(1), h);
                break;
            default:
                error_ = QStringLiteral("There is no report %1.").arg(ReportToPrint);
                return false;
        }
    } catch (const FbError& e) {
        error_ = e.message();
    } catch (const TReportError& e) {
        error_ = e.Text();
    }
    if (!error_.isEmpty()) draw_ = nullptr;
    return Prepared();
}

void TRvSystem::RvSystemPrint(TReportCanvas& canvas) {
    pages_ = 0;
    if (!draw_)
        throw TReportError(error_.isEmpty() ? QStringLiteral("The report was not prepared.") : error_);
    draw_(canvas);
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
