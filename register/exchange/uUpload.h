#pragma once
// Uploads to the Velmora server (upload account, server folder Import):
// closed registers as one movement file per herd, the control list of the
// active animals, and the authorisation request of an installation the
// server does not know. Every upload file is kept in the local folder Export.
//
//   Export/<time>_<key><run>.OXM   movement file of one herd (also replacements)
//   Export/<time>_<key>.OXC        control list; <time>_<key>.LOCK on the server while it goes up
//   req.txt, access.txt            request and access list, deleted after use
#include "TUploadContext.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace oxr {

inline const QString kExportFolder = QStringLiteral("Export");

// Throws FbError.
TContactValues ReadContactValues(TdmGlobal& dm);

// Eight hexadecimal digits of a new GUID.
QString NewAccessKey();

// "Export closed Arrivals, Departures, Terminations".
void bbrMenuSections3Items1Click(const TUploadContext& ctx);
// "Request Recon , Exp Registrations, Replacements": pending tag replacements
// when there are any, otherwise the control list.
void bbrMenuExportControl(const TUploadContext& ctx);

// True when the server's access list (OXR.EDI) names the key anywhere in a line.
bool GetAccess(IExchangeProgress& progress, TFtpClient& IdFTP1, const QString& OXRKEY);
// Writes req.txt and uploads it as <time>_<key>.OXQ; true when uploaded.
bool CopyRequest(TdmGlobal& dm, IExchangeProgress& progress, TFtpClient& IdFTP1, const QString& OXRKEY,
                 const TContactValues& Addr);
// Uploads the listed files (paths in Export) to the server folder Import,
// appending to a file of the same name; a control list is bracketed by its
// lock file. True only when the server confirmed every file.
bool CopyToFtp(IExchangeProgress& progress, TFtpClient& IdFTP1, const QStringList& FilList);

// Shared by the movement, replacement and control files.
namespace upload_detail {
// CR LF lines of comma-joined fields, in the single-byte text the server reads.
class TExportFile {
public:
    void Line(const QStringList& fields);
    int Lines() const { return lines_; }
    // Writes the file whole or not at all; the error text on failure.
    QString Save(const QString& path) const;

private:
    QByteArray data_;
    int lines_ = 0;
};
QString Ddmmyyyy(const QDate& d);  // "DD/MM/YYYY"
// <folder>/<time>_<key><suffix>, the time of now as YYYYMMDDHHMMSS.
QString ExportFileName(const QString& OXRKEY, const QString& suffix);
// Inserts the run row (RUN, UPD_DATE); 0 when it failed.
int InsertUploadRun(TdmGlobal& dm);
// METHOD of the run: "FTP copy: " and the uploaded names.
bool SetUploadMethod(TdmGlobal& dm, int run, const QStringList& files);
void DeleteFiles(const QStringList& files);
}  // namespace upload_detail

}  // namespace oxr
