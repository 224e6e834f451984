#pragma once
// The printed reports of the register. Each procedure reads everything its
// report prints from the query its caller filled (and the lookups it needs,
// each key read once) and returns the drawing, which only paints: a report
// that cannot be read fails before its first page exists.
#include "TReportCanvas.h"

#include <QDate>
#include <QString>
#include <functional>

namespace oxr {

class TdmGlobal;
class TSQLQuery;

using TReportDraw = std::function<void(TReportCanvas&)>;

// Every text of the reports is in this face; a metric-compatible one stands in for it.
inline const QString kReportFont = QStringLiteral("Arial");

// What the active animals window shows next to its list.
struct TActiveAnimalsInput {
    QString estabText, classText, campText;  // "Selection: " estab, class, camp
    bool notObserved = false;                // its observation check is "Animal NOT Observed"
};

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

// The report titles by ReportToPrint (empty for a value that prints nothing).
QString ReportTitle(int ReportToPrint);

// ReportToPrint 1: the rows of `query` (statement Act_Anml as the active animals window left it).
TReportDraw Active_Animals(TdmGlobal& dm, TSQLQuery& query, const TActiveAnimalsInput& in,
                           const TReportHeading& h);
// ReportToPrint 2 (arrival), 3 (departure), 4 (inventory): statement Register_Animals in `query`.
TReportDraw Arrival_Departure_Register(TdmGlobal& dm, TSQLQuery& query, int ReportToPrint,
                                       const TRegisterDocInput& in, const TReportHeading& h);
// ReportToPrint 5.
TReportDraw Termination_Register(TdmGlobal& dm, TSQLQuery& query, const TRegisterDocInput& in,
                                 const TReportHeading& h);
// ReportToPrint 6: `query` holds Sum_Animals variant 1 of the establishment; the
// class summary (variant 2) is read into it afterwards.
TReportDraw Sum_Animals(TdmGlobal& dm, TSQLQuery& query, const TReportSelection& sel,
                        const TReportHeading& h);
// ReportToPrint 7: the registers of the period with their counts.
TReportDraw Register_Summary(TdmGlobal& dm, TSQLQuery& query, const TReportSelection& sel,
                             const TReportHeading& h);
// ReportToPrint 8: the movements of one tag, newest first.
TReportDraw Animal_Movement_History(TdmGlobal& dm, TSQLQuery& query, const TReportHeading& h);

}  // namespace oxr
