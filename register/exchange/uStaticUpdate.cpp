#include "uStaticUpdate.h"

#include "Dialogs.h"
#include "FtpClient.h"
#include "RunFile.h"
#include "TTransaction.h"
#include "VelmoraServer.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace oxr {

QString RunFilePath(int run) {
    return kImportFolder + QLatin1Char('/') + QString::number(run) + QStringLiteral(".OXR");
}

// ---------------------------------------------------------------------------
// LIT_CTRL and the status box

TStaticRun ReadStaticRun(TdmGlobal& dm) {
    TSQLQuery q(QStringLiteral("LQuery1"), &dm.SQLLookup);
    q.SQL = QStringList{QStringLiteral(
        "SELECT MAX(LIT_CTRL.LAST_UPD_DATE_TIME) AS UPD, MAX(LIT_CTRL.UPD_RUN) AS UPD_RUN FROM LIT_CTRL")};
    q.Open();
    TStaticRun r;
    const Variant& run = q.FieldByName(QStringLiteral("UPD_RUN"));
    const Variant& upd = q.FieldByName(QStringLiteral("UPD"));
    r.run = run.isNull() ? 0 : static_cast<int>(run.toInt());
    if (!upd.isNull()) r.updated = upd.toDateTime();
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

// The run number is the file name up to its first ".".
int runNumberOf(const QString& path, bool* ok) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)).trimmed().toInt(ok);
}

QString incomplete(const QString& path, const QString& why) {
    return QStringLiteral("The update file ") + path + QStringLiteral(" is incomplete: ") + why +
           QStringLiteral(", no action will be taken!");
}

// ---- What the static database holds

enum class ColumnKind { Text, Number, Date };

struct TColumnInfo {
    int type = 37;  // RDB$FIELD_TYPE
    int chars = 0;  // declared length of a text column, in characters
    int bytesPerChar = 1;
    bool notNull = false;
    bool Text() const { return type == 14 || type == 37 || type == 40; }  // CHAR, VARCHAR, CSTRING
    int KeyBytes() const { return Text() ? chars * bytesPerChar : 8; }
    ColumnKind Kind() const {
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
};

struct TIndexInfo {
    QString name;
    QStringList segments;
    bool unique = false;
    QString constraint;  // the PRIMARY KEY or UNIQUE constraint that owns the index
};

struct TTableInfo {
    bool exists = false;
    QHash<QString, TColumnInfo> columns;  // by upper-case name
    std::vector<TIndexInfo> indexes;
};

TTableInfo readTable(FbDatabase& db, const QString& table) {
    TTableInfo t;
    const ResultSet cols =
        db.Exec(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                               "F.RDB$FIELD_LENGTH, RF.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = :T"),
                {{QStringLiteral("T"), table}});
    for (const auto& row : cols.rows) {
        TColumnInfo c;
        c.type = static_cast<int>(row.at(1).toInt());
        const int chars = row.at(2).isNull() ? 0 : static_cast<int>(row.at(2).toInt());
        const int bytes = static_cast<int>(row.at(3).toInt());
        c.chars = chars > 0 ? chars : bytes;
        c.bytesPerChar = chars > 0 ? qMax(1, bytes / chars) : 1;
        c.notNull = !row.at(4).isNull() && row.at(4).toInt() != 0;
        t.columns.insert(row.at(0).toString(), c);
    }
    t.exists = !t.columns.isEmpty();
    const ResultSet ixs = db.Exec(
        QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), I.RDB$UNIQUE_FLAG, TRIM(RC.RDB$CONSTRAINT_NAME), "
                       "TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                       "LEFT JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                       "LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "WHERE I.RDB$RELATION_NAME = :T ORDER BY 1, S.RDB$FIELD_POSITION"),
        {{QStringLiteral("T"), table}});
    for (const auto& row : ixs.rows) {
        const QString name = row.at(0).toString();
        if (t.indexes.empty() || t.indexes.back().name != name) {
            TIndexInfo ix;
            ix.name = name;
            ix.unique = !row.at(1).isNull() && row.at(1).toInt() != 0;
            ix.constraint = row.at(2).isNull() ? QString() : row.at(2).toString();
            t.indexes.push_back(ix);
        }
        if (!row.at(3).isNull()) t.indexes.back().segments << row.at(3).toString();
    }
    return t;
}

// ---- First pass: what the file needs of the database

// A table as a run file uses it.
struct TTableUse {
    QString name;                 // upper case
    QStringList columns;          // upper case, in order of first appearance
    QHash<QString, int> longest;  // characters of the longest value of each column
    QList<QStringList> keys;      // the blocks' key columns, upper case
};

QStringList upper(const QStringList& names) {
    QStringList r;
    for (const QString& n : names) r << n.toUpper();
    return r;
}

// Reads the whole file without touching the database: refuses what no pass
// could apply, and gathers the tables, columns and value lengths the file
// needs and the runs its LIT_CTRL rows name.
class TScanPass : public TRunFilePass {
public:
    // `run`: the run the file is named for (-1 when its name is no number).
    TScanPass(const QString& path, int run) : TRunFilePass(path), run_(run) {}

    const std::vector<TTableUse>& Tables() const { return tables_; }
    bool NamesARun() const { return namesARun_; }
    const QString& OtherRun() const { return otherRun_; }  // the first other run a LIT_CTRL row names

protected:
    QString BeginData(const TRunBlock& b) override {
        const QString table = b.table.toUpper();
        auto it =
            std::find_if(tables_.begin(), tables_.end(), [&](const TTableUse& u) { return u.name == table; });
        if (it == tables_.end()) {
            tables_.push_back(TTableUse{table, {}, {}, {}});
            it = tables_.end() - 1;
        }
        current_ = &*it;
        fields_ = upper(b.fields);
        for (const QString& f : std::as_const(fields_))
            if (!current_->columns.contains(f)) current_->columns << f;
        const QStringList keys = upper(b.keys);
        if (!current_->keys.contains(keys)) current_->keys << keys;
        ctrlPos_ = table == QLatin1String("LIT_CTRL") && !b.deleteMode
                       ? static_cast<int>(fields_.indexOf(QStringLiteral("UPD_RUN")))
                       : -1;
        return {};
    }

    QString Row(const TRunBlock&, const TRunRow& row) override {
        const QStringList& values = row.values;
        if (values.size() != fields_.size()) return {};  // the applying pass reports the line
        for (qsizetype i = 0; i < values.size(); ++i) {
            int& longest = current_->longest[fields_[i]];
            longest = qMax(longest, static_cast<int>(values[i].size()));
        }
        if (ctrlPos_ >= 0) {
            namesARun_ = true;
            const QString named = values[ctrlPos_].trimmed();
            bool ok = false;
            if (otherRun_.isEmpty() && (named.toInt(&ok) != run_ || !ok)) otherRun_ = named;
        }
        return {};
    }

private:
    std::vector<TTableUse> tables_;
    TTableUse* current_ = nullptr;  // the table of the block being read
    QStringList fields_;            // its fields, upper case
    int ctrlPos_ = -1;              // position of UPD_RUN in a LIT_CTRL block
    const int run_;
    bool namesARun_ = false;
    QString otherRun_;
};

// ---- Fitting the database to the file

// Brings the static tables to what a run file needs: its further tables and
// columns (as text), text columns wide enough for its longest values, no
// unique index that could refuse a row the update's key lookup lets through,
// and an index for each block's key. The statements run in one transaction
// before the rows', so a table gets at most one new format per run (the
// engine allows a table 255).
class TSchemaFit {
public:
    explicit TSchemaFit(FbDatabase& db) : db_(db) {
        pageSize_ = static_cast<int>(
            db_.Exec(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).rows.at(0).at(0).toInt());
        const ResultSet cs = db_.Exec(
            QStringLiteral("SELECT C.RDB$BYTES_PER_CHARACTER FROM RDB$DATABASE D JOIN RDB$CHARACTER_SETS C "
                           "ON C.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME"));
        if (!cs.rows.empty() && !cs.rows[0][0].isNull())
            bytesPerChar_ = qMax(1, static_cast<int>(cs.rows[0][0].toInt()));
        for (const auto& row : db_.Exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES")).rows)
            indexNames_.insert(row.at(0).toString());
    }

    // The statements, in order, into `ddl`. Empty when they could be made,
    // otherwise why the file is refused.
    QString Plan(const std::vector<TTableUse>& tables, const QString& path, QStringList& ddl) {
        QStringList drops, tableChanges, indexCreates;
        for (const TTableUse& use : tables) {
            TTableInfo t = readTable(db_, use.name);
            QStringList clauses;  // of CREATE TABLE or ALTER TABLE
            for (const QString& c : use.columns) {
                const int need = use.longest.value(c);
                auto it = t.columns.find(c);
                if (it == t.columns.end()) {
                    TColumnInfo added;
                    added.bytesPerChar = bytesPerChar_;
                    if (!widen(added, need)) return tooLong(use.name, c, path, added);
                    t.columns.insert(c, added);
                    clauses << (t.exists ? QStringLiteral("ADD ") : QString()) + c + QLatin1Char(' ') +
                                   typeText(added);
                } else if (it->Text() && need > it->chars) {
                    if (!widen(*it, need)) return tooLong(use.name, c, path, *it);
                    clauses << QStringLiteral("ALTER COLUMN ") + c + QStringLiteral(" TYPE ") + typeText(*it);
                }
            }
            // A unique index becomes a plain one on the same columns.
            std::vector<QStringList> indexes;  // columns of the indexes the table keeps or gets
            for (const TIndexInfo& ix : t.indexes) {
                if (ix.segments.isEmpty()) continue;  // an expression index
                if (ix.unique) {
                    drops << (ix.constraint.isEmpty()
                                  ? QStringLiteral("DROP INDEX ") + ix.name
                                  : QStringLiteral("ALTER TABLE ") + use.name +
                                        QStringLiteral(" DROP CONSTRAINT ") + ix.constraint);
                    for (const QString& s : ix.segments) {
                        TColumnInfo& col = t.columns[s];
                        if (!col.notNull) continue;
                        col.notNull = false;
                        clauses << QStringLiteral("ALTER COLUMN ") + s + QStringLiteral(" DROP NOT NULL");
                    }
                    if (fits(t, ix.segments)) {
                        indexCreates << createIndex(use.name, ix.segments);
                        indexes.push_back(ix.segments);
                    }
                } else if (fits(t, ix.segments)) {
                    indexes.push_back(ix.segments);
                } else {
                    drops << QStringLiteral("DROP INDEX ") + ix.name;  // a widened column outgrew it
                }
            }
            // The key lookup of every block finds its rows through an index.
            for (const QStringList& keys : use.keys) {
                const bool served = std::any_of(indexes.begin(), indexes.end(), [&](const QStringList& s) {
                    return s.first() == keys.first();
                });
                if (served || !fits(t, keys)) continue;
                indexCreates << createIndex(use.name, keys);
                indexes.push_back(keys);
            }
            if (!t.exists)
                tableChanges << QStringLiteral("CREATE TABLE ") + use.name + QStringLiteral(" (") +
                                    clauses.join(QStringLiteral(", ")) + QLatin1Char(')');
            else if (!clauses.isEmpty())
                tableChanges << QStringLiteral("ALTER TABLE ") + use.name + QLatin1Char(' ') +
                                    clauses.join(QStringLiteral(", "));
        }
        // Constraints go first: a column loses NOT NULL only once no key holds it.
        ddl = drops + tableChanges + indexCreates;
        return {};
    }

private:
    // A text column's longest value is limited by the engine's 32765 bytes.
    int maxChars(const TColumnInfo& c) const { return 32765 / c.bytesPerChar; }

    // Room for `need` characters, with some to spare so that the next longer
    // value seldom needs another change.
    bool widen(TColumnInfo& c, int need) const {
        if (need > maxChars(c)) return false;
        c.chars = qMin(maxChars(c), qMax(10, (need + 9) / 10 * 10));
        return true;
    }

    static QString typeText(const TColumnInfo& c) {
        return (c.type == 14 ? QStringLiteral("CHAR(") : QStringLiteral("VARCHAR(")) +
               QString::number(c.chars) + QLatin1Char(')');
    }

    QString tooLong(const QString& table, const QString& column, const QString& path,
                    const TColumnInfo& c) const {
        return QStringLiteral("A value of ") + table + QLatin1Char('.') + column + QStringLiteral(" in ") +
               path + QStringLiteral(" is longer than the ") + QString::number(maxChars(c)) +
               QStringLiteral(" characters a column can hold, no action will be taken!");
    }

    // Whether an index on `segments` stays within the engine's key size (a
    // quarter of the page). Segments of a compound key take 5 bytes for each 4.
    bool fits(const TTableInfo& t, const QStringList& segments) const {
        int bytes = 0;
        for (const QString& s : segments) {
            const int b = t.columns.value(s).KeyBytes();
            bytes += segments.size() == 1 ? b : (b + 3) / 4 * 5;
        }
        return bytes <= pageSize_ / 4 - 12;
    }

    QString createIndex(const QString& table, const QStringList& segments) {
        QString name;
        for (int n = 1; name.isEmpty() || indexNames_.contains(name); ++n) {
            name = QStringLiteral("IDX_") + table + QLatin1Char('_') + QString::number(n);
            if (name.size() > 31) name = QStringLiteral("IDX_LIT_") + QString::number(n);
        }
        indexNames_.insert(name);
        return QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + table + QLatin1Char('(') +
               segments.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    FbDatabase& db_;
    int pageSize_ = 8192;
    int bytesPerChar_ = 1;
    QSet<QString> indexNames_;  // of the whole database, and those planned
};

// ---- Second pass: the rows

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

// Applies the rows with the generic record operations, inside the caller's
// transaction.
class TDataPass : public TRunFilePass {
public:
    TDataPass(TdmGlobal& dm, const QString& path, IExchangeProgress& progress)
        : TRunFilePass(path), dm_(dm), progress_(progress) {}

protected:
    QString BeginData(const TRunBlock& b) override {
        const QString table = b.table.toUpper();
        auto it = columns_.find(table);
        if (it == columns_.end()) it = columns_.insert(table, readTable(dm_.SQLLookup, table).columns);
        if (it->isEmpty())
            return QStringLiteral("Unknown table: ") + b.table + QStringLiteral(" in ") + Path();
        kinds_.clear();
        VariantArray names;
        for (const QString& f : b.fields) {
            const auto c = it->constFind(f.toUpper());
            if (c == it->constEnd())
                return QStringLiteral("Unknown column: ") + b.table + QLatin1Char('.') + f +
                       QStringLiteral(" in ") + Path();
            kinds_.push_back(c->Kind());
            names.push_back(f);
        }
        VariantArray keyNames;
        for (const QString& k : b.keys) keyNames.push_back(k);
        fieldNames_ = listOf(names);
        keyNames_ = listOf(keyNames);
        return {};
    }

    QString Row(const TRunBlock& b, const TRunRow& row) override {
        bool ok = false;
        try {
            ok = applyRow(b, row.values);
        } catch (const std::exception&) {
            ok = false;  // a row that raised is a row that failed
        }
        if (ok) return {};
        return QStringLiteral("Error with line\r\n") + row.text + QStringLiteral(" :") +
               QStringLiteral("Line: ") + QString::number(row.line);
    }

    void TableNamed(int blocks) override { progress_.SetGaugeValue(blocks); }

private:
    bool applyRow(const TRunBlock& b, const QStringList& items) {
        if (items.size() != b.fields.size()) return false;
        VariantArray values;
        values.reserve(static_cast<size_t>(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString& v = items[i];
            switch (kinds_[static_cast<size_t>(i)]) {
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
        for (int pos : b.keyPos) keyValues.push_back(values[static_cast<size_t>(pos)]);

        const Variant vals = listOf(values);
        const Variant keyVals = listOf(keyValues);
        const int found = dm_.REC_EXIST(b.table, keyNames_, keyVals, 1);
        if (found < 0) return false;  // the lookup itself failed
        if (b.deleteMode) return found == 0 || dm_.DEL_REC(b.table, fieldNames_, vals, 1) == 1;
        if (found < 1) return dm_.INS_REC(b.table, fieldNames_, vals, 1);
        return dm_.UPD_REC(b.table, fieldNames_, vals, keyNames_, keyVals, 1);
    }

    TdmGlobal& dm_;
    IExchangeProgress& progress_;
    QHash<QString, QHash<QString, TColumnInfo>> columns_;  // per table, read once per file
    std::vector<ColumnKind> kinds_;                        // of each field of the block
    Variant fieldNames_, keyNames_;
};

// Adds and widens what the file needs, in a transaction of its own. False
// when the file is refused (its message shown) or the database would not change.
bool fitSchema(TdmGlobal& dm, const QString& path, const std::vector<TTableUse>& tables) {
    QStringList ddl;
    QString failed;
    try {
        TSchemaFit fit(dm.SQLLookup);
        const QString refused = fit.Plan(tables, path, ddl);
        if (!refused.isEmpty()) {
            Dialogs().MessageDlg(refused, MsgType::Error, mbOK);
            return false;
        }
    } catch (const FbError& e) {
        failed = e.message();
    }
    if (failed.isEmpty() && ddl.isEmpty()) return true;
    if (failed.isEmpty()) {
        TTransaction transaction(dm.SQLLookup);
        if (!transaction.Begin(true)) {
            failed = transaction.LastError();
            if (failed.isEmpty()) return false;  // a transaction is open: nothing is applied, no message
        } else {
            try {
                for (const QString& statement : std::as_const(ddl)) dm.SQLLookup.Exec(statement);
                if (!transaction.Commit()) failed = transaction.LastError();
            } catch (const FbError& e) {
                failed = e.message();
            }
        }
    }
    if (failed.isEmpty()) return true;
    Dialogs().MessageDlg(QStringLiteral("The static database could not take the tables and columns of ") +
                             path + QStringLiteral(", no action will be taken!\r\n") + failed,
                         MsgType::Error, mbOK);
    return false;
}

}  // namespace

bool StaticImport(TdmGlobal& dm, const QString& Path, bool CheckVersion, IExchangeProgress& progress) {
    if (!QFileInfo(Path).isFile()) {
        Dialogs().Warning(QStringLiteral("File: ") + Path + QStringLiteral(" not available!"));
        return false;
    }
    bool named = false;
    const int run = runNumberOf(Path, &named);
    try {
        if (CheckVersion && (!named || run != ReadStaticRun(dm).run + 1)) {
            Dialogs().MessageDlg(QStringLiteral("This update file is to old, no action will be taken!"),
                                 MsgType::Error, mbOK);
            return false;
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    if (dm.SQLLookup.InTransaction()) return false;

    // The whole file is read once before anything is written: what cannot be
    // applied, and a file that does not carry its own run's LIT_CTRL row (a
    // cut-short download, or a run named like another), changes nothing.
    TScanPass scan(Path, named ? run : -1);
    QString refused = scan.Run();
    if (refused.isEmpty()) {
        if (scan.LinesRead() == 0)
            refused = incomplete(Path, QStringLiteral("it is empty"));
        else if (!scan.NamesARun())
            refused = incomplete(Path, QStringLiteral("it has no LIT_CTRL row"));
        else if (!scan.OtherRun().isEmpty())
            refused = incomplete(Path, QStringLiteral("its LIT_CTRL row names run ") + scan.OtherRun());
    }
    if (!refused.isEmpty()) {
        Dialogs().MessageDlg(refused, MsgType::Error, mbOK);
        return false;
    }
    if (!fitSchema(dm, Path, scan.Tables())) return false;

    // One static update at a time, whichever workstation starts it: the data
    // transaction reserves LIT_CTRL, so a second one waits at its start until
    // the first ends (up to the lock timeout), then finds the run applied.
    // The static tables have no unique keys: two at once would both insert.
    TTransaction transaction(dm.SQLLookup);
    transaction.Reserve({QStringLiteral("LIT_CTRL")});
    if (!transaction.Begin(true)) {
        if (dm.SQLLookup.ConcurrentWriteSeen())
            ShowConcurrentWrite();
        else if (!transaction.LastError().isEmpty())
            Dialogs().Error(transaction.LastError());
        return false;
    }
    try {
        if (CheckVersion && ReadStaticRun(dm).run >= run) return true;  // applied meanwhile
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return false;
    }
    progress.ShowGauge(scan.TableBegins(),
                       QStringLiteral("Update Static DataBase: ") + Path + QLatin1Char(' '), 1);
    progress.Repaint();

    TDataPass data(dm, Path, progress);
    QString failed;
    try {
        failed = data.Run();
    } catch (const std::exception& e) {
        failed = QString::fromUtf8(e.what());
    }
    progress.SetGaugeVisible(false);
    if (failed.isEmpty() && !transaction.Commit()) failed = transaction.LastError();
    if (!failed.isEmpty()) {
        Dialogs().MessageDlg(failed, MsgType::Error, mbOK);
        transaction.Rollback(true);
        return false;
    }
    progress.AddLogLine(QString::number(data.LinesRead()) + QStringLiteral(" Lines processed from file ") +
                        Path);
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

void bbrMenuUpdateVelmoraStatic(TdmGlobal& dm, IExchangeProgress& progress, TFtpClient& IdFTP1) {
    progress.ClearLog();  // the log shows this update only
    try {
        QDir().mkpath(kImportFolder);
        const int r = ReadStaticRun(dm).run;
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
            // Another workstation may have applied runs in the meantime.
            if (n <= ReadStaticRun(dm).run) continue;
            if (!StaticImport(dm, RunFilePath(n), true, progress)) {
                progress.HideLog();
                break;
            }
        }
        progress.HideLog();
        const TStaticRun last = ReadStaticRun(dm);
        Dialogs().Warning(StaticStatusText(last.updated, last.run, Now()));
    } catch (const FbError& e) {
        progress.SetGaugeVisible(false);
        progress.HideLog();
        Dialogs().Error(e.message());
    }
}

}  // namespace oxr
