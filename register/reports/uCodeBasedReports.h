#pragma once
// The printed reports of the register. A report is asked for with a request
// value (the kind of report and its inputs); each procedure reads everything
// its report prints through queries of its own (and the lookups it needs,
// each key read once) and returns the drawing, which only paints: a report
// that cannot be read fails before its first page exists.
#include "ActiveAnimals.h"
#include "TReportCanvas.h"

#include <QDate>
#include <QString>
#include <functional>
#include <variant>

namespace oxr {

class TdmGlobal;

// A report read and ready to be drawn.
struct TReportDraw {
    std::function<void(TReportCanvas&)> paint;
    int rows = 0;  // the data rows read
    explicit operator bool() const { return static_cast<bool>(paint); }
};

// Every text of the reports is in this face; a metric-compatible one stands in for it.
inline const QString kReportFont = QStringLiteral("Arial");

// What the registers window knows of the register it prints.
struct TRegisterDocInput {
    int registerNo = 0;
    QString permitNo;
    QDate movementDate;  // arrival or departure date; the register date of a termination
    int herdEdi = 0;     // the selected herd (its HERD_ID is looked up)
    QString herdId;      // termination header
    QString keeperKey;   // termination: the keeper's name
    QString estabCde;    // termination: the establishment's name
};

// The herd selection window's choice for the summaries.
struct TReportSelection {
    int Convert_SIU = 0;       // the establishment's ESTAB_EDI
    QString Report_Selection;  // its text, printed after "Selection: "
    QDate From_Date, To_Date;  // the period of the register summary
};

// What every page heading prints before the title, read once per report.
struct TReportHeading {
    QString heading;  // Get_Report_Heading()
    QDateTime printed;
};

// --- Requests: one kind per report, with its inputs. The alternative's index
// in TReportRequest is the report's number (ReportToPrint), 1 to 8.

// 1: the animals the active animals window lists for its filters.
struct TActiveAnimalsReport {
    TActiveFilter filter;
    QString estabText, classText, campText;  // "Selection: " estab, class, camp
};
struct TArrivalRegisterReport {  // 2
    TRegisterDocInput doc;
};
struct TDepartureRegisterReport {  // 3
    TRegisterDocInput doc;
};
struct TInventoryRegisterReport {  // 4
    TRegisterDocInput doc;
};
struct TTerminationRegisterReport {  // 5
    TRegisterDocInput doc;
};
// 6: the animals of the chosen establishment by sub-herd and class.
struct TAnimalSummaryReport {
    TReportSelection selection;
};
// 7: the registers of the chosen establishment's herds in the period.
struct TRegisterSummaryReport {
    TReportSelection selection;
};
// 8: the movements of one tag, newest first.
struct TMovementHistoryReport {
    QString tag;
};

using TReportRequest =
    std::variant<std::monostate, TActiveAnimalsReport, TArrivalRegisterReport, TDepartureRegisterReport,
                 TInventoryRegisterReport, TTerminationRegisterReport, TAnimalSummaryReport,
                 TRegisterSummaryReport, TMovementHistoryReport>;

// The report's number, 0 for no report.
int ReportToPrint(const TReportRequest& request);
// The register document of a register of type "A", "D", "I" or "T"; no
// report for another type.
TReportRequest RegisterDocument(const QString& registerType, const TRegisterDocInput& doc);

// The report titles by number (empty for a number that prints nothing).
QString ReportTitle(int ReportToPrint);

// The report procedures, one per kind; ReadReport picks the one of a request.
TReportDraw Active_Animals(TdmGlobal& dm, const TActiveAnimalsReport& r, const TReportHeading& h);
// 2 (arrival), 3 (departure), 4 (inventory): the animals of the register.
TReportDraw Arrival_Departure_Register(TdmGlobal& dm, int ReportToPrint, const TRegisterDocInput& in,
                                       const TReportHeading& h);
TReportDraw Termination_Register(TdmGlobal& dm, const TRegisterDocInput& in, const TReportHeading& h);
TReportDraw Sum_Animals(TdmGlobal& dm, const TReportSelection& sel, const TReportHeading& h);
TReportDraw Register_Summary(TdmGlobal& dm, const TReportSelection& sel, const TReportHeading& h);
TReportDraw Animal_Movement_History(TdmGlobal& dm, const QString& tag, const TReportHeading& h);

// Reads the report of a request (nothing for no report). Throws FbError when
// its rows cannot be read, TReportError when it cannot be drawn.
TReportDraw ReadReport(TdmGlobal& dm, const TReportRequest& request, const TReportHeading& h);

}  // namespace oxr
