#include "uStaticUpdate.h"

#include "Dialogs.h"
#include "FtpClient.h"
#include "VelmoraServer.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>
#include <stdexcept>

namespace oxr {

QString RunFilePath(int run) {
    return kImportFolder + QLatin1Char('/') + QString::number(run) + QStringLiteral(".OXR");
}

// ---------------------------------------------------------------------------
// LIT_CTRL and the status box

TStaticRun ReadStaticRun() {
    TSQLQuery& q = dmGlobal->LQuery1;
    q.Close();
    q.SQL = QStringList{QStringLiteral(
        "SELECT MAX(LIT_CTRL.LAST_UPD_DATE_TIME) AS UPD, MAX(LIT_CTRL.UPD_RUN) AS UPD_RUN FROM LIT_CTRL")};
    q.Open();
    TStaticRun r;
    const Variant& run = q.FieldByName(QStringLiteral("UPD_RUN"));
    const Variant& upd = q.FieldByName(QStringLiteral("UPD"));
    r.run = run.isNull() ? 0 : static_cast<int>(run.toInt());
    if (!upd.isNull()) r.updated = upd.toDateTime();
    q.Close();
    return r;
}

QString StaticStatusText(const QDateTime& updated, int run, const QDateTime& now) {
    // No update yet reads as day zero of the date arithmetic, 30 Dec 1899.
    const QDateTime d = updated.isValid() ? updated : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    const QString date = QLocale::c().toString(d.date(), QStringLiteral("dd MMM yyyy"));
    const QString run_ = QStringLiteral(" (Run: ") + QString::number(run) + QLatin1Char(')');
    // Thirty calendar days on the wall clock, so a daylight-saving change moves nothing.
    if (d.addDays(30) <= now)
        return QStringLiteral("Your Static DataBase is only up to date to: ") + date + run_ +
               QStringLiteral("\r\r") + QStringLiteral("You urgently need to update the static data!");
    return QStringLiteral("Your Static DataBase is up to date to: ") + date + run_;
}

// ---------------------------------------------------------------------------
// Run files

namespace {

const QString kTableBegin = QStringLiteral("<TABLE_BEGIN>");
const QString kDeleteBegin = QStringLiteral("<DELETE_BEGIN>");
const QString kDataBegin = QStringLiteral("<DATA_BEGIN>");
const QString kDataEnd = QStringLiteral("<DATA_END>");

// The lines of a run file: UTF-8 when the file is valid UTF-8, else the
// single-byte form the Velmora server has always written.
bool readLines(const QString& path, QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (utf8.hasError()) text = QString::fromLatin1(data);
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the final line end
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return true;
}

// The run number is the file name up to its first ".".
int runNumberOf(const QString& path, bool* ok) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)).trimmed().toInt(ok);
}

// Table and column names go into SQL text: only plain identifiers pass.
bool plainIdentifier(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(s).hasMatch();
}

enum class ColumnKind { Text, Number, Date };

ColumnKind kindOfFieldType(int type) {
    switch (type) {
        case 12:  // DATE
        case 35:  // TIMESTAMP (a dialect-1 DATE)
            return ColumnKind::Date;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 16:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
            return ColumnKind::Number;
        default:
            return ColumnKind::Text;
    }
}

// Columns of a static table, upper case, as the engine lists them.
using TColumns = QHash<QString, ColumnKind>;

TColumns readColumns(const QString& table) {
    const ResultSet rs = dmGlobal->SQLLookup.Exec(
        QStringLiteral("SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE RF.RDB$RELATION_NAME = :T"),
        {{QStringLiteral("T"), table}});
    TColumns cols;
    for (const auto& row : rs.rows)
        cols.insert(row.at(0).toString().trimmed(), kindOfFieldType(static_cast<int>(row.at(1).toInt())));
    return cols;
}

// Dates in run files are month first: M/D/YYYY with an optional time of day.
bool parseRunDate(const QString& s, QDateTime& out) {
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    const QTime t = m.captured(4).isEmpty()
                        ? QTime(0, 0)
                        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return false;
    out = QDateTime(d, t);
    return true;
}

// A list for the generic operations: one name or value is passed on its own.
Variant listOf(const VariantArray& items) {
    return items.size() == 1 ? items.front() : Variant(items);
}

struct TBlock {
    bool deleteMode = false;
    QString table;
    QStringList keys, fields;
    // Checked at <DATA_BEGIN>:
    std::vector<int> keyPos;        // position in fields of each key column
    std::vector<ColumnKind> kinds;  // of each field
    Variant fieldNames, keyNames;
};

class TRunFile {
public:
    TRunFile(const QString& path, IExchangeProgress& progress) : path_(path), progress_(progress) {}
    bool Apply(const QStringList& lines, int& linesRead);

private:
    QString checkBlock();
    bool applyRow(const QString& line);

    const QString path_;
    IExchangeProgress& progress_;
    QHash<QString, std::shared_ptr<TColumns>> columns_;  // per table, read once per file
    TBlock b_;
};

// Empty when the block may be applied; otherwise the reason it is refused.
QString TRunFile::checkBlock() {
    const QString where = QStringLiteral(" in ") + path_;
    if (b_.table.isEmpty()) return QStringLiteral("No TABLE= before <DATA_BEGIN>") + where;
    if (b_.keys.isEmpty()) return QStringLiteral("No KEY= for table ") + b_.table + where;
    if (b_.fields.isEmpty()) return QStringLiteral("No FIELDS= for table ") + b_.table + where;
    const QString table = b_.table.toUpper();
    if (!plainIdentifier(b_.table) || !table.startsWith(QLatin1String("LIT_")))
        return QStringLiteral("Table name not accepted: ") + b_.table + where;
    std::shared_ptr<TColumns>& cols = columns_[table];
    if (!cols) cols = std::make_shared<TColumns>(readColumns(table));
    if (cols->isEmpty()) return QStringLiteral("Unknown table: ") + b_.table + where;
    b_.kinds.clear();
    VariantArray names;
    for (const QString& f : std::as_const(b_.fields)) {
        const auto it = cols->constFind(f.toUpper());
        if (!plainIdentifier(f) || it == cols->constEnd())
            return QStringLiteral("Unknown column: ") + b_.table + QLatin1Char('.') + f + where;
        b_.kinds.push_back(it.value());
        names.push_back(f);
    }
    b_.keyPos.clear();
    VariantArray keyNames;
    for (const QString& k : std::as_const(b_.keys)) {
        const qsizetype pos = b_.fields.indexOf(k);  // exact, case-sensitive, as the file writes it
        if (pos < 0)
            return QStringLiteral("Key column ") + k + QStringLiteral(" is not in FIELDS of table ") +
                   b_.table + where;
        b_.keyPos.push_back(static_cast<int>(pos));
        keyNames.push_back(k);
    }
    b_.fieldNames = listOf(names);
    b_.keyNames = listOf(keyNames);
    return {};
}

bool TRunFile::applyRow(const QString& line) {
    static const QRegularExpression yes(QStringLiteral("\"yes\""), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression no(QStringLiteral("\"no\""), QRegularExpression::CaseInsensitiveOption);
    QString s = line;
    s.replace(yes, QStringLiteral("\"Y\""));
    s.replace(no, QStringLiteral("\"N\""));
    const QStringList items = SetSourceString(s.trimmed());
    if (items.size() != b_.fields.size()) return false;

    VariantArray values;
    values.reserve(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString v = items[i].toUpper();
        switch (b_.kinds[static_cast<size_t>(i)]) {
            case ColumnKind::Text:
                values.emplace_back(v);
                break;
            case ColumnKind::Number:
                // An empty number is no number; the engine converts the rest.
                if (v.trimmed().isEmpty())
                    values.emplace_back();
                else
                    values.emplace_back(v);
                break;
            case ColumnKind::Date: {
                if (v.trimmed().isEmpty()) {
                    values.emplace_back();
                    break;
                }
                QDateTime d;
                if (!parseRunDate(v.trimmed(), d)) return false;
                values.emplace_back(d);
                break;
            }
        }
    }
    VariantArray keyValues;
    for (int pos : b_.keyPos) keyValues.push_back(values[static_cast<size_t>(pos)]);

    const Variant vals = listOf(values);
    const Variant keyVals = listOf(keyValues);
    TdmGlobal& dm = *dmGlobal;
    const int found = dm.REC_EXIST(b_.table, b_.keyNames, keyVals, 1);
    if (found < 0) return false;  // the lookup itself failed
    if (b_.deleteMode) return found == 0 || dm.DEL_REC(b_.table, b_.fieldNames, vals, 1) == 1;
    if (found < 1) return dm.INS_REC(b_.table, b_.fieldNames, vals, 1);
    return dm.UPD_REC(b_.table, b_.fieldNames, vals, b_.keyNames, keyVals, 1);
}

// Reads the blocks and applies their rows; false at the first row or block
// that cannot be applied (its message already shown).
bool TRunFile::Apply(const QStringList& lines, int& linesRead) {
    int blocks = 0;
    bool inBlock = false;  // between a block's begin and its <DATA_END>
    qsizetype i = 0;
    linesRead = 0;
    auto rowError = [&](const QString& text) {
        Dialogs().MessageDlg(QStringLiteral("Error with line\r\n") + text + QStringLiteral(" :") +
                                 QStringLiteral("Line: ") + QString::number(linesRead),
                             MsgType::Error, mbOK);
    };
    while (i < lines.size()) {
        const QString& line = lines[i++];
        ++linesRead;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringList list = SetSourceString((eq < 0 ? line : line.mid(eq + 1)).trimmed());
        auto names = [&] {
            QStringList r;
            for (const QString& n : list) r << n.trimmed();
            return r;
        };

        if (line.contains(kTableBegin) || line.contains(kDeleteBegin)) {
            // A block names its own table, key and fields: nothing carries
            // over from the block before, where it could land in another table.
            b_ = TBlock();
            b_.deleteMode = line.contains(kDeleteBegin);
            ++blocks;
            inBlock = true;
        }
        if (line.contains(QLatin1String("TABLE="))) {
            b_.table = list.value(0).trimmed();
            progress_.SetGaugeValue(blocks);
        }
        if (line.contains(QLatin1String("KEY="))) b_.keys = names();
        if (line.contains(QLatin1String("FIELDS="))) b_.fields = names();
        if (line.contains(kDataBegin)) {
            const QString refused = checkBlock();
            if (!refused.isEmpty()) {
                Dialogs().MessageDlg(
                    refused + QStringLiteral(" (Line: ") + QString::number(linesRead) + QLatin1Char(')'),
                    MsgType::Error, mbOK);
                return false;
            }
            bool ended = false;
            while (i < lines.size()) {
                const QString& data = lines[i++];
                ++linesRead;
                if (data.contains(kDataEnd)) {
                    ended = true;
                    break;
                }
                bool ok = false;
                try {
                    ok = applyRow(data);
                } catch (const std::exception&) {
                    ok = false;  // a row that raised is a row that failed
                }
                if (!ok) {
                    rowError(data);
                    return false;
                }
            }
            if (!ended) break;  // the file ends inside the data lines
            inBlock = false;
        }
    }
    if (inBlock) {
        Dialogs().MessageDlg(QStringLiteral("The update file ") + path_ +
                                 QStringLiteral(" ends inside a table block, no action will be taken!"),
                             MsgType::Error, mbOK);
        return false;
    }
    return true;
}

}  // namespace

bool StaticImport(const QString& Path, bool CheckVersion, IExchangeProgress& progress) {
    QStringList lines;
    if (!QFileInfo(Path).isFile() || !readLines(Path, lines)) {
        Dialogs().Warning(QStringLiteral("File: ") + Path + QStringLiteral(" not available!"));
        return false;
    }
    TdmGlobal& dm = *dmGlobal;
    try {
        if (CheckVersion) {
            bool ok = false;
            const int run = runNumberOf(Path, &ok);
            if (!ok || run != ReadStaticRun().run + 1) {
                Dialogs().MessageDlg(QStringLiteral("This update file is to old, no action will be taken!"),
                                     MsgType::Error, mbOK);
                return false;
            }
        }
        if (dm.SQLLookup.InTransaction()) return false;
        dm.SQLLookup.StartTransaction(10);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    TransactionGuard guard(dm.SQLLookup);  // whatever happens, no transaction stays open

    const int tables = static_cast<int>(lines.filter(kTableBegin).size());
    progress.ShowGauge(tables, QStringLiteral("Update Static DataBase: ") + Path + QLatin1Char(' '), 1);
    progress.Repaint();

    int linesRead = 0;
    bool success = false;
    try {
        TRunFile file(Path, progress);
        success = file.Apply(lines, linesRead);
    } catch (const std::exception&) {
        success = false;
    }
    progress.SetGaugeVisible(false);

    if (success) {
        try {
            dm.SQLLookup.Commit();
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
            success = false;
        }
    }
    if (!success) {
        try {
            dm.SQLLookup.Rollback();
        } catch (const FbError&) {}
        Dialogs().Warning(QStringLiteral("Post Error! Rollback occurred!"));
        return false;
    }
    progress.AddLogLine(QString::number(linesRead) + QStringLiteral(" Lines processed from file ") + Path);
    progress.RepaintLog();
    return true;
}

// ---------------------------------------------------------------------------
// The menu item

namespace {

// The newest run named by the control file: the number before "||" in a
// fresh download, the (up to ten) characters after it in a kept copy.
bool controlRun(bool downloaded, int& run) {
    QFile f(kControlFile);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString first =
        QString::fromLatin1(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const qsizetype sep = first.indexOf(QLatin1String("||"));
    if (sep < 0) return false;
    bool ok = false;
    run = (downloaded ? first.left(sep) : first.mid(sep + 2, 10)).trimmed().toInt(&ok);
    return ok;
}

}  // namespace

void bbrMenuUpdateVelmoraStatic(IExchangeProgress& progress, TFtpClient& IdFTP1) {
    try {
        QDir().mkpath(kImportFolder);
        const int r = ReadStaticRun().run;
        int newest = 0;
        bool downloaded = false;
        if (IsConnectedToInternet() &&
            Dialogs().MessageDlg(QStringLiteral("Do you want to check for Updates over the Internet?"),
                                 MsgType::Confirmation, mbYesNo) == mrYes) {
            try {
                progress.Repaint();
                progress.ShowGauge(10, QStringLiteral("Downloading..."), 0);
                QFile::remove(kControlFile);
                SetVelmoraAccount(IdFTP1, kStaticUser, kStaticPassword);
                IdFTP1.Connect();
                progress.SetInternalShow(false);
                IdFTP1.Get(QStringLiteral("CONTROL.TXT"), kControlFile, true);
                if (QFile::exists(kControlFile)) {
                    if (!progress.LogVisible()) progress.ShowLog(8, 13, 505, 460);
                    if (!controlRun(true, newest))
                        throw EFtpError(QStringLiteral("CONTROL.TXT holds no run number"));
                    progress.SetGaugeMaximum(qMax(newest - r, 0));
                    progress.SetGaugeValue(0);
                    for (int n = r + 1; n <= newest; ++n) {
                        IdFTP1.Get(QString::number(n) + QStringLiteral(".OXR"), RunFilePath(n), true);
                        progress.AddLogLine(QString::number(n) + QStringLiteral(".OXR Downloaded"));
                        progress.RepaintLog();
                        progress.SetGaugeValue(progress.GaugeValue() + 1);
                    }
                }
                IdFTP1.Disconnect();
                progress.SetGaugeVisible(false);
                downloaded = true;
            } catch (const std::exception&) {
                // Nothing is applied; run files already fetched stay in Import.
                IdFTP1.Disconnect();
                progress.SetGaugeVisible(false);
                progress.HideLog();
                Dialogs().Warning(QStringLiteral("FTP request failed"));
                return;
            }
        }
        if (!downloaded) {
            newest = 0;
            if (!QFile::exists(kControlFile) || !controlRun(false, newest)) {
                newest = 0;
                Dialogs().Warning(QStringLiteral("Control file not available!"));
            }
        }
        for (int n = r + 1; n <= newest; ++n) {
            if (!StaticImport(RunFilePath(n), true, progress)) {
                progress.HideLog();
                break;
            }
        }
        progress.HideLog();
        const TStaticRun last = ReadStaticRun();
        Dialogs().Warning(StaticStatusText(last.updated, last.run, Now()));
    } catch (const FbError& e) {
        progress.SetGaugeVisible(false);
        progress.HideLog();
        Dialogs().Error(e.message());
    }
}

}  // namespace oxr
