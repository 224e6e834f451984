/*
 * Sends data to the server by FTP: per-herd movement files for pending registers, and a control
 * list of active animals. Both menu commands first pass commonStart, which checks the contact
 * details and the access key, confirms the connection, and looks the key up in the server's access
 * list; when access is refused, a request is uploaded instead. Files are built in memory by
 * TExportFile as comma-separated Latin-1 lines that end with a "Q" line counting the lines before
 * it. They are saved into kExportFolder and put into the server's Import folder. GetAccess,
 * CopyRequest and CopyToFtp share IdFTP1 and the progress gauge, and each one disconnects and
 * hides the gauge before returning.
 */
#include "uUpload.h"

#include "Dialogs.h"
#include "FtpClient.h"
#include "GuidEx.h"
#include "TTransaction.h"
#include "VelmoraServer.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uReplacements.h"
#include "uSQLStateMents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

namespace oxr {

using namespace upload_detail;

namespace {

const QString kIncompleteContact = QStringLiteral(
    "You need to update your contact details!\r\nYour name, telephone number and e-mail adress are needed "
    "for "
    "electronic delivery of data.");
const QString kNoKeeper =
    QStringLiteral("You first need to link one or more Livestock Keepers!\r\nDo this under Setup.");
const QString kNoInternet = QStringLiteral("You must have an active Internet connection to proceed!");
const QString kNoData = QStringLiteral("No data available to export!");
const QString kFtpFailed = QStringLiteral("FTP request failed");
const QString kExportFailed = QStringLiteral("Export have failed!");
const QString kRegistersUploaded = QStringLiteral(
    "Registers have been uploaded to the Velmora System!\r\nPlease check your e-mail for a response!");
const QString kControlUploaded = QStringLiteral(
    "A Control List has been uploaded to the Velmora System!\r\nPlease check your e-mail for a response!");
// Temporary local files in the current directory, removed once read or sent.
const QString kAccessFile = QStringLiteral("access.txt");
const QString kRequestFile = QStringLiteral("req.txt");

QString text(const Variant& v) {
    return v.toString();
}

// The server name of an upload file: its path without the Export folder.
QString serverName(const QString& path) {
    QString s = path;
    s.remove(kExportFolder + QLatin1Char('/'), Qt::CaseInsensitive);
    s.remove(kExportFolder + QLatin1Char('\\'), Qt::CaseInsensitive);
    return s;
}

// The server name with ".OXC" replaced by ".LOCK". CopyToFtp uses it as the local path too, so the
// lock file is written in the current directory.
QString lockName(const QString& path) {
    return serverName(path).replace(QStringLiteral(".OXC"), QStringLiteral(".LOCK"), Qt::CaseInsensitive);
}

// Asks for the contact form while the details are incomplete; false ends the command.
bool completeContact(const TUploadContext& ctx, TContactValues& addr) {
    // Reads twice. The form opens only when openContactForm is set, and the answer rests on the
    // second read.
    addr = ReadContactValues(ctx.dm);
    if (addr.Complete()) return true;
    Dialogs().Information(kIncompleteContact);
    if (ctx.openContactForm) ctx.openContactForm();
    addr = ReadContactValues(ctx.dm);
    return addr.Complete();
}

// Steps every upload command takes first: contact details, linked keepers
// (register export), the access key, the connection, the server's access.
bool commonStart(const TUploadContext& ctx, bool registerExport, TContactValues& addr, QString& key) {
    if (!completeContact(ctx, addr)) return false;
    // A register export needs at least one LSKEEP row.
    if (registerExport && ctx.dm.SQLMain.Exec(QStringLiteral("SELECT * FROM LSKEEP ")).rows.empty()) {
        Dialogs().Information(kNoKeeper);
        return false;
    }
    // A blank key gets a fresh one, stored in the SYS_ADDR row with ADDR_NO 0. If that update does
    // not change exactly one row, the command ends without a message.
    key = addr.OXR_KEY.trimmed();
    if (key.isEmpty()) {
        key = NewAccessKey();
        if (!ctx.dm.UPD_REC(QStringLiteral("SYS_ADDR"), QStringLiteral("OXR_KEY"), key,
                            QStringLiteral("ADDR_NO"), 0, 0) ||
            ctx.dm.LastRowsAffected() != 1)
            return false;
        addr.OXR_KEY = key;
    }
    if (!IsConnectedToInternet()) {
        Dialogs().Warning(kNoInternet);
        return false;
    }
    // When the key is not in the list, a request is uploaded, and the warning says whether that
    // upload worked.
    if (!GetAccess(ctx.progress, ctx.IdFTP1, key)) {
        const bool requested = CopyRequest(ctx.dm, ctx.progress, ctx.IdFTP1, key, addr);
        const QString twoLines = QStringLiteral("\r\n\r\n");
        Dialogs().Warning(QStringLiteral("You are not autorised to use this function!") + twoLines +
                          (requested
                               ? QStringLiteral("A request for autorisation will now be logged on the "
                                                "Velmora Server.") +
                                     twoLines + QStringLiteral("Please check again later!.") + twoLines
                               : QStringLiteral("Your automatic request for autorisation have failed.") +
                                     twoLines + QStringLiteral("Please try again later!.") + twoLines));
        return false;
    }
    // The folder is relative to the current directory. It is checked before any file is made.
    if (!QDir().mkpath(kExportFolder) || !QFileInfo(kExportFolder).isWritable()) {
        Dialogs().Warning(QStringLiteral("The folder ") + QDir(kExportFolder).absolutePath() +
                          QStringLiteral(" cannot be written! Nothing was exported."));
        return false;
    }
    return true;
}

// Returns true on an empty error text; otherwise it shows the path and the error.
bool saveOrTell(const TExportFile& f, const QString& path) {
    const QString error = f.Save(path);
    if (error.isEmpty()) return true;
    Dialogs().Warning(QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ") + error);
    return false;
}

// ---- Register export

enum class HerdOutcome { Skipped, Uploaded, Failed, RunRowFailed };

// The usage text of a termination code: CDETAB table "DEATH" only, since a
// code alone also matches other tables' rows.
class TDeathUsage {
public:
    // One object serves one herd's export, so its cache lasts that long.
    explicit TDeathUsage(TdmGlobal& dm) : q_(QStringLiteral("Query4"), &dm.SQLMain) {
        q_.SQL << QStringLiteral("SELECT CDE_USAGE FROM CDETAB WHERE TAB_NO = 'DEATH' AND CDE_NO = :CDE ");
    }
    QString Of(const Variant& death) {
        if (death.isNull()) return {};
        const int code = static_cast<int>(death.toInt());
        // Known codes, including ones with no row, are answered from the cache, so each code is
        // queried once per object.
        auto it = known_.constFind(code);
        if (it != known_.constEnd()) return *it;
        q_.SetParam(QStringLiteral("CDE"), code);
        q_.Open();
        // A code with no row reads as the generic lookup's "NULL".
        const QString usage = q_.IsEmpty() ? QStringLiteral("NULL") : text(q_.Field(0));
        q_.Close();
        known_.insert(code, usage);
        return usage;
    }

private:
    TSQLQuery q_;
    QHash<int, QString> known_;
};

// Writes one line per animal of the register. Type "T" lines carry seven fields: type, tag, animal
// type, termination usage, two fixed texts and the departure date. Every other type carries nine:
// type, permit, tag, animal type, production type, breed, class, a fixed 1 and the departure date.
// The date is empty when DEP_DATE is null.
void writeAnimalLines(TdmGlobal& dm, TDeathUsage& usage, const TSQLQuery& reg, TExportFile& f) {
    const QString type = text(reg.FieldByName(QStringLiteral("REGISTER_TYPE"))).trimmed();
    const QString permit = text(reg.FieldByName(QStringLiteral("PERMIT_NO")));
    const Variant& dep = reg.FieldByName(QStringLiteral("DEP_DATE"));
    const QString depDate = dep.isNull() ? QString() : Ddmmyyyy(dep.toDate());
    TSQLQuery animals(QStringLiteral("Query3"), &dm.SQLMain);
    BuildSQLStatements(animals.SQL, SqlStatement::Register_Animals,
                       static_cast<int>(reg.FieldByName(QStringLiteral("REGISTER_NO")).toInt()));
    animals.Open();
    for (; !animals.Eof(); animals.Next()) {
        auto field = [&](const char* name) { return text(animals.FieldByName(QString::fromLatin1(name))); };
        if (type == QLatin1String("T"))
            f.Line({Quote(type), Quote(field("TAG_NO")), field("ANIMAL_TYPE"),
                    usage.Of(animals.FieldByName(QStringLiteral("DEATH"))),
                    Quote(QStringLiteral("FROM OXR2")), Quote(QStringLiteral("FROM OXR2")), depDate});
        else
            f.Line({Quote(type), Quote(permit), Quote(field("TAG_NO")), field("ANIMAL_TYPE"),
                    field("PRODTN_TYPE"), field("ANML_BREED"), field("ANML_CLASS"), QStringLiteral("1"),
                    depDate});
    }
}

// One herd's movement file: written, its registers marked and its run row
// made in one transaction that commits only once the server has the file.
HerdOutcome exportHerd(const TUploadContext& ctx, const TContactValues& addr, const QString& key,
                       const QString& herd) {
    // Only registers with status 'P' and no upload run are taken, in type and number order.
    TdmGlobal& dm = ctx.dm;
    TSQLQuery regs(QStringLiteral("Query2"), &dm.SQLMain);
    regs.SQL << QStringLiteral(
        "SELECT * FROM REGISTER WHERE (HERD_ID = :NO) AND (REGISTER.UP_LOAD_RUN IS NULL) "
        "AND (REGISTER.REG_STAT = 'P') ORDER BY REGISTER.REGISTER_TYPE, "
        "REGISTER.REGISTER_NO ");
    regs.SetParam(QStringLiteral("NO"), herd);
    regs.Open();
    // A herd with nothing pending, or met while the connection is already in a transaction, is
    // Skipped rather than Failed, and its registers wait for a later run.
    if (regs.IsEmpty() || dm.SQLMain.InTransaction()) return HerdOutcome::Skipped;

    TTransaction transaction(dm.SQLMain);
    // If the transaction cannot begin, the herd fails before any run row or file is made.
    if (!transaction.Begin(true)) return HerdOutcome::Failed;
    QStringList files;
    try {
        const int run = InsertUploadRun(dm);
        if (run == 0) return HerdOutcome::RunRowFailed;  // rolled back by the transaction object
        // The name carries the new run number. For example, run 57 with key K gives
        // "<stamp>_K57.OXM" in kExportFolder.
        const QString name = ExportFileName(key, QString::number(run) + QStringLiteral(".OXM"));
        TExportFile f;
        f.Line({Quote(QStringLiteral("H")), Quote(addr.NAME), Quote(addr.Phone()), Quote(addr.E_MAIL),
                Quote(key), Ddmmyyyy(Date()), Quote(herd), Quote(QStringLiteral("OXM"))});
        TDeathUsage usage(dm);
        bool postSucc = true;
        // Stops at the first register whose mark does not change exactly one row. The file is then
        // not saved.
        for (; !regs.Eof() && postSucc; regs.Next()) {
            writeAnimalLines(dm, usage, regs, f);
            postSucc = dm.UPD_REC(QStringLiteral("REGISTER"), QStringLiteral("UP_LOAD_RUN"), run,
                                  QStringLiteral("REGISTER_NO"),
                                  regs.FieldByName(QStringLiteral("REGISTER_NO")), 0) &&
                       dm.LastRowsAffected() == 1;
        }
        // The count includes the header. With a header and three animal lines, the fifth line is
        // "Q",4.
        f.Line({Quote(QStringLiteral("Q")), QString::number(f.Lines())});
        // At this point files is still empty, so the failure path deletes nothing.
        if (!postSucc || !saveOrTell(f, name)) return HerdOutcome::Failed;
        files << name;
        // Any failed upload or commit falls through to the rollback, and the local file is
        // removed.
        if (CopyToFtp(ctx.progress, ctx.IdFTP1, files)) {
            SetUploadMethod(dm, run, files);
            if (transaction.Commit()) return HerdOutcome::Uploaded;
        }
    } catch (const std::exception&) {}
    transaction.Rollback();
    DeleteFiles(files);
    return HerdOutcome::Failed;
}

// The active animals in tag order, so the same data gives the same file.
const QStringList& activeAnimalStatement() {
    // Built once. bbrMenuExportControl reads the columns by position: 0 TAG_NO, 1 LSKEEP_KEY, 2
    // ESTAB_CDE, 3 SB_CDE, 4 R_D, 5 PRODTN_TYPE, 6 ANIMAL_TYPE, 7 ANML_BREED, 8 ANML_CLASS, 9 QTY
    // and 10 OLD_TAG. An animal with several old tags yields one row per tag. R_D has no leading
    // zeros, unlike Ddmmyyyy.
    static const QStringList sql = {
        QStringLiteral("SELECT ANIMAL.TAG_NO, ANIMAL.LSKEEP_KEY, ANIMAL.ESTAB_CDE, "),
        QStringLiteral("ANIMAL.SB_CDE, EXTRACT(day FROM ANIMAL.TAG_DATE) ||'/'|| EXTRACT(month FROM "
                       "ANIMAL.TAG_DATE) ||'/'|| EXTRACT(year FROM ANIMAL.TAG_DATE) AS R_D, "),
        QStringLiteral(
            "PRODTN_TYPE, ANIMAL_TYPE, ANML_BREED, ANML_CLASS.ANML_CLASS, ANIMAL.QTY, TAG_REPL.OLD_TAG "),
        QStringLiteral("FROM ANIMAL "),
        QStringLiteral("INNER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = ANML_CLASS.CLASS_NO) "),
        QStringLiteral("LEFT OUTER JOIN TAG_REPL ON (ANIMAL.TAG_NO = TAG_REPL.NEW_TAG) "),
        QStringLiteral("WHERE (ANIMAL.ANIMAL_ACTIVE = 'A') "),
        QStringLiteral("ORDER BY ANIMAL.TAG_NO, TAG_REPL.OLD_TAG ")};
    return sql;
}

}  // namespace

// ---------------------------------------------------------------------------
// Contact values and the key

bool TContactValues::Complete() const {
    // Needs a stored row, a name, an e-mail and at least one of the three phone numbers that is
    // not blank.
    return exists && !NAME.trimmed().isEmpty() && !E_MAIL.trimmed().isEmpty() &&
           !(TEL_HOME.trimmed().isEmpty() && TEL_WRK.trimmed().isEmpty() && CELL_NO.trimmed().isEmpty());
}

// Prefers work, then cell, then home. The chosen value is returned untrimmed.
QString TContactValues::Phone() const {
    if (!TEL_WRK.trimmed().isEmpty()) return TEL_WRK;
    if (!CELL_NO.trimmed().isEmpty()) return CELL_NO;
    return TEL_HOME;
}

// Same order as the SELECT in ReadContactValues. CopyRequest quotes these values into its header.
QStringList TContactValues::Values() const {
    return {NAME, TEL_HOME, TEL_WRK, CELL_NO, E_MAIL, OXR_KEY, ADDR_1, ADDR_2, ADDR_3, POST_CDE, FAX_NO};
}

TContactValues ReadContactValues(TdmGlobal& dm) {
    const ResultSet rs = dm.SQLMain.Exec(
        QStringLiteral("SELECT NAME, TEL_HOME, TEL_WRK, CELL_NO, E_MAIL, OXR_KEY, ADDR_1, ADDR_2, ADDR_3, "
                       "POST_CDE, FAX_NO FROM SYS_ADDR WHERE ADDR_NO = 0"));
    TContactValues c;
    // With no row, exists stays false, so Complete fails.
    if (rs.rows.empty()) return c;
    const auto& r = rs.rows.front();
    c.exists = true;
    // Index i takes column i, so this array and the SELECT must keep the same order.
    QString* fields[] = {&c.NAME,   &c.TEL_HOME, &c.TEL_WRK, &c.CELL_NO,  &c.E_MAIL, &c.OXR_KEY,
                         &c.ADDR_1, &c.ADDR_2,   &c.ADDR_3,  &c.POST_CDE, &c.FAX_NO};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = r.at(i).toString();
    return c;
}

QString NewAccessKey() {
    // Eight characters of the GUID's text, starting at position 1.
    return TGuidEx::ToString(TGuidEx::NewGuid()).mid(1, 8);
}

// ---------------------------------------------------------------------------
// Files

namespace upload_detail {

void TExportFile::Line(const QStringList& fields) {
    // Fields are joined as given. Characters outside Latin-1 become '?'. Lines end in CRLF.
    data_ += fields.join(QLatin1Char(',')).toLatin1();
    data_ += "\r\n";
    ++lines_;
}

QString TExportFile::Save(const QString& path) const {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves no partial file. The result is empty on success.
    if (!f.open(QIODevice::WriteOnly) || f.write(data_) != data_.size() || !f.commit())
        return f.errorString();
    return {};
}

QString Ddmmyyyy(const QDate& d) {
    // The C locale keeps the format independent of the system settings.
    return QLocale::c().toString(d, QStringLiteral("dd/MM/yyyy"));
}

QString ExportFileName(const QString& OXRKEY, const QString& suffix) {
    // The stamp runs to the second. The suffix carries the rest, such as a run number or an
    // extension.
    return kExportFolder + QLatin1Char('/') + QLocale::c().toString(Now(), QStringLiteral("yyyyMMddHHmmss")) +
           QLatin1Char('_') + OXRKEY + suffix;
}

int InsertUploadRun(TdmGlobal& dm) {
    // Zero stands for failure, both when the generator gives a value that is not positive and when
    // the insert fails.
    const int run = dm.GEN_KEY(QStringLiteral("UP_LOAD_RUN"), QStringLiteral("RUN"), Variant(), Variant(), 0);
    if (run <= 0) return 0;
    if (!dm.INS_REC(QStringLiteral("UP_LOAD_RUN"), Variant::List({"RUN", "UPD_DATE"}),
                    Variant::List({run, DB_Date(Date())}), 0))
        return 0;
    return run;
}

bool SetUploadMethod(TdmGlobal& dm, int run, const QStringList& files) {
    QStringList names;
    // Only bare file names are recorded in METHOD.
    for (const QString& f : files) names << QFileInfo(f).fileName();
    return dm.UPD_REC(QStringLiteral("UP_LOAD_RUN"), QStringLiteral("METHOD"),
                      QStringLiteral("FTP copy: ") + names.join(QStringLiteral(", ")), QStringLiteral("RUN"),
                      run, 0);
}

void DeleteFiles(const QStringList& files) {
    for (const QString& f : files) QFile::remove(f);
}

}  // namespace upload_detail

// ---------------------------------------------------------------------------
// FTP

bool GetAccess(IExchangeProgress& progress, TFtpClient& IdFTP1, const QString& OXRKEY) {
    bool result = false;
    try {
        progress.Repaint();
        progress.ShowGauge(10, QStringLiteral("Downloading..."), 0);
        QFile::remove(kAccessFile);
        progress.SetInternalShow(true);
        // Each attempt disconnects and logs in again. If the user declines a retry, no file
        // exists, so the open below fails and the result stays false.
        for (;;) {
            try {
                IdFTP1.Disconnect();
                SetVelmoraAccount(IdFTP1, kUploadUser, kUploadPassword);
                IdFTP1.Connect();
                IdFTP1.Get(QStringLiteral("OXR.EDI"), kAccessFile, true);
                break;
            } catch (const EFtpError& e) {
                if (Dialogs().MessageDlg(FtpFailureMessage(QStringLiteral("FTP request have failed! Do you want to retry?"), e),
                                         MsgType::Confirmation, mbYesNo) != mrYes)
                    break;
            }
        }
        QFile f(kAccessFile);
        if (f.open(QIODevice::ReadOnly)) {
            // The key holds no line break, so a line holds it exactly when the
            // text does. Read in pieces that overlap by the key's length, so a
            // list of any size or content costs a fixed amount of memory.
            const QByteArray needle = OXRKEY.toLatin1();
            QByteArray window;
            while (!needle.isEmpty() && !result && !f.atEnd()) {
                const QByteArray piece = f.read(1 << 16);
                if (piece.isEmpty()) break;
                window += piece;
                result = window.contains(needle);
                // With an 8-character key, the last 7 bytes are kept, so a key split across two 64
                // KiB reads is still found.
                window = window.right(needle.size() - 1);
            }
            f.close();
            f.remove();
        }
    } catch (const std::exception& e) {
        IdFTP1.Disconnect();
        progress.SetGaugeVisible(false);
        QFile::remove(kAccessFile);
        Dialogs().Warning(FtpFailureMessage(kFtpFailed, e));
        return false;
    }
    IdFTP1.Disconnect();
    QFile::remove(kAccessFile);
    progress.SetGaugeVisible(false);
    return result;
}

bool CopyRequest(TdmGlobal& dm, IExchangeProgress& progress, TFtpClient& IdFTP1, const QString& OXRKEY,
                 const TContactValues& Addr) {
    bool result = false;
    try {
        TExportFile f;
        // The header is "H", the key and the eleven contact values. Then come an "L" line per
        // keeper, an "E" line per excluded herd, and the "Q" count.
        QStringList header{Quote(QStringLiteral("H")), Quote(OXRKEY)};
        for (const QString& v : Addr.Values()) header << Quote(v);
        f.Line(header);
        for (const auto& row :
             dm.SQLMain.Exec(QStringLiteral("SELECT LSKEEP_KEY FROM LSKEEP ORDER BY LSKEEP_KEY")).rows)
            f.Line({Quote(QStringLiteral("L")), Quote(row.at(0).toString())});
        for (const auto& row :
             dm.SQLMain.Exec(QStringLiteral("SELECT HERD_ID FROM HERD_EXCLUDE ORDER BY HERD_ID, LSKEEP_KEY"))
                 .rows)
            f.Line({Quote(QStringLiteral("E")), Quote(row.at(0).toString())});
        f.Line({Quote(QStringLiteral("Q")), QString::number(f.Lines())});
        const QString error = f.Save(kRequestFile);
        // A failed save goes through the same warning as an FTP failure.
        if (!error.isEmpty()) throw EFtpError(error);

        progress.Repaint();
        progress.ShowGauge(static_cast<int>(qMax<qint64>(1, QFileInfo(kRequestFile).size())),
                           QStringLiteral("Uploading..."), 0);
        SetVelmoraAccount(IdFTP1, kUploadUser, kUploadPassword);
        IdFTP1.Connect();
        IdFTP1.ChangeDir(QStringLiteral("Import"));
        progress.SetInternalShow(true);
        // Goes into the server's Import folder under a name stamped like an export, ending ".OXQ".
        IdFTP1.Put(kRequestFile, serverName(ExportFileName(OXRKEY, QStringLiteral(".OXQ"))), true);
        result = true;
    } catch (const std::exception& e) {
        Dialogs().Warning(FtpFailureMessage(kFtpFailed, e));
    }
    progress.SetGaugeVisible(false);
    QFile::remove(kRequestFile);
    IdFTP1.Disconnect();
    return result;
}

bool CopyToFtp(IExchangeProgress& progress, TFtpClient& IdFTP1, const QStringList& FilList) {
    bool result = false;
    QString localLock;
    try {
        progress.Repaint();
        progress.ShowGauge(static_cast<int>(FilList.size()), QStringLiteral("Uploading..."), 0);
        SetVelmoraAccount(IdFTP1, kUploadUser, kUploadPassword);
        IdFTP1.Connect();
        progress.SetInternalShow(true);
        IdFTP1.ChangeDir(QStringLiteral("Import"));
        for (const QString& path : FilList) {
            // Control lists are bracketed by a lock file on the server: it is put before the list
            // and deleted after it.
            const bool control = path.contains(QStringLiteral(".OXC"), Qt::CaseInsensitive);
            // The gauge follows the bytes of the file going up.
            const int size = static_cast<int>(qMin<qint64>(QFileInfo(path).size(), INT_MAX));
            progress.SetGaugeMaximum(qMax(size, 1));
            progress.SetGaugeValue(0);
            if (control) {
                localLock = lockName(path);
                QSaveFile lock(localLock);
                if (!lock.open(QIODevice::WriteOnly) ||
                    lock.write("Lock File, please delete me if I am no longer used\r\n") < 0 ||
                    !lock.commit())
                    throw EFtpError(lock.errorString());
                IdFTP1.Put(localLock, localLock, true);
            }
            IdFTP1.Put(path, serverName(path), true);
            if (control) {
                IdFTP1.Delete(localLock);
                QFile::remove(localLock);
                localLock.clear();
            }
            progress.SetGaugeValue(qMax(size, 1));
            progress.Repaint();
        }
        // True only when every file went up. The first failure stops the rest.
        result = true;
    } catch (const std::exception& e) {
        Dialogs().Warning(FtpFailureMessage(kFtpFailed, e));
    }
    // Set between writing the lock and its removal, so an exception in between still removes the
    // local lock.
    if (!localLock.isEmpty()) QFile::remove(localLock);
    progress.SetGaugeVisible(false);
    IdFTP1.Disconnect();
    return result;
}

// ---------------------------------------------------------------------------
// The menu commands

void bbrMenuSections3Items1Click(const TUploadContext& ctx) {
    try {
        TContactValues addr;
        QString key;
        if (!commonStart(ctx, true, addr, key)) return;
        QStringList herds;
        // One export per herd that has pending registers.
        for (const auto& row :
             ctx.dm.SQLMain
                 .Exec(QStringLiteral("SELECT DISTINCT HERD_ID FROM REGISTER WHERE "
                                      "(REGISTER.UP_LOAD_RUN IS NULL) AND (REGISTER.REG_STAT = "
                                      "'P') "))
                 .rows)
            herds << row.at(0).toString();
        if (herds.isEmpty()) {
            Dialogs().Information(kNoData);
            return;
        }
        bool failed = false;
        QString message;
        for (const QString& herd : std::as_const(herds)) {
            // Checked again before each herd, because the previous upload or the contact form may
            // have taken time.
            if (!IsConnectedToInternet()) {
                Dialogs().Warning(kNoInternet);
                return;
            }
            if (!completeContact(ctx, addr)) return;
            const HerdOutcome outcome = exportHerd(ctx, addr, key, herd);
            // Skipped herds leave the message unchanged. If every herd was skipped, nothing is
            // shown.
            if (outcome == HerdOutcome::Uploaded) message = kRegistersUploaded;
            if (outcome == HerdOutcome::Failed || outcome == HerdOutcome::RunRowFailed) failed = true;
            // A failed run row stops the remaining herds; a plain failure moves on to the next
            // one.
            if (outcome == HerdOutcome::RunRowFailed) break;
        }
        // Herds already uploaded stay so; a new run sends what failed.
        if (failed) message = kExportFailed;
        if (!message.isEmpty()) Dialogs().Information(message);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

void bbrMenuExportControl(const TUploadContext& ctx) {
    try {
        TContactValues addr;
        QString key;
        if (!commonStart(ctx, false, addr, key)) return;
        TSQLQuery q(QStringLiteral("Query1"), &ctx.dm.SQLMain);
        q.SQL = activeAnimalStatement();
        q.Open();
        if (q.IsEmpty()) {
            Dialogs().Information(kNoData);
            return;
        }
        const std::vector<TPendingReplacement> pending = BuildRplQuery(ctx.dm);
        // Pending tag replacements are sent instead of the list, and the command ends. The list is
        // made on a later run.
        if (!pending.empty()) {
            SendReplacements(ctx, addr, key, pending);
            return;
        }
        const QString name = ExportFileName(key, QStringLiteral(".OXC"));
        TExportFile f;
        f.Line({Quote(QStringLiteral("H")), Quote(addr.NAME), Quote(addr.Phone()), Quote(addr.E_MAIL),
                Quote(key), Ddmmyyyy(Date()), Quote(QStringLiteral("OXR"))});
        // Each line is "D", five quoted columns, five bare ones, then "Y" when the row has an old
        // tag and "N" when OLD_TAG is null.
        const int cols[] = {0, 4, 1, 2, 3};  // TAG_NO, R_D, LSKEEP_KEY, ESTAB_CDE, SB_CDE: quoted
        const int bare[] = {6, 5, 8, 7, 9};  // ANIMAL_TYPE, PRODTN_TYPE, ANML_CLASS, ANML_BREED, QTY
        QStringList line;
        for (const auto& row : q.Rows().rows) {
            line.clear();
            line << QStringLiteral("\"D\"");
            for (int c : cols) line << Quote(row[static_cast<size_t>(c)].toString());
            for (int c : bare) line << row[static_cast<size_t>(c)].toString();
            line << (row[10].isNull() ? QStringLiteral("\"N\"") : QStringLiteral("\"Y\""));
            f.Line(line);
        }
        q.Close();
        f.Line({Quote(QStringLiteral("Q")), QString::number(f.Lines())});
        if (!saveOrTell(f, name)) return;
        // If the upload fails, the saved file stays in kExportFolder, and the user is told its
        // name.
        if (CopyToFtp(ctx.progress, ctx.IdFTP1, {name}))
            Dialogs().Information(kControlUploaded);
        else
            Dialogs().Information(
                QStringLiteral("The following file has been created:\r\n\r\n") + QStringLiteral("        ") +
                serverName(name) + QStringLiteral("\r\n\r\n") +
                QStringLiteral("Please make sure to make it available to the Velmora System!"));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

}  // namespace oxr
