/*
 * Implements the data module: the constructor attaches each query to a connection and starts a
 * one-second clock that feeds the status-panel callbacks, and Connect picks embedded or
 * client-library access and opens the databases. The generic record operations turn field-name
 * lists into SQL text, bind values by name and run it on the shared SQLQ or USQLQ. A field list is
 * a scalar name, an array of names, or null, and values pair with names by position. Each
 * operation resets its query through useConnection, appends SQL lines, binds, then executes,
 * turning an FbError into a sentinel return, so a call discards whatever SQL and parameters the
 * previous call left on that query.
 */
#include "dGlobal.h"

#include "KeySource.h"

#include "Dialogs.h"
#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <cmath>

namespace oxr {

// Starts null; the destructor clears it only while it still points at the module being destroyed.
TdmGlobal* dmGlobal = nullptr;

TdmGlobal::TdmGlobal(QObject* owner) : QObject(owner) {
    // The queries are named Query1 to Query12 from index plus one, and all start on the register
    // connection.
    for (size_t i = 0; i < Query.size(); ++i)
        Query[i] = std::make_unique<TSQLQuery>(QStringLiteral("Query%1").arg(i + 1), &SQLMain);
    SQLQ.SetConnection(&SQLMain);
    USQLQ.SetConnection(&SQLMain);
    QueryReport.SetConnection(&SQLMain);
    SQLDataSet1.SetConnection(&SQLMain);
    LQuery1.SetConnection(&SQLLookup);
    LQuery2.SetConnection(&SQLLookup);
    LQuery3.SetConnection(&SQLLookup);
    OXR1Query1.SetConnection(&SQLOXR1);
    OXR1Query2.SetConnection(&SQLOXR1);
    // Defaults only; Connect overwrites the database name of each connection it configures.
    SQLMain.database = QStringLiteral("LOCALHOST:OXRKBV");
    SQLLookup.database = QStringLiteral("localhost:STATIC");

    // Each timeout runs Tick, which writes the time and date through whichever panels are set.
    sysTimer.setInterval(1000);
    connect(&sysTimer, &QTimer::timeout, this, &TdmGlobal::Tick);
    sysTimer.start();
}

TdmGlobal::~TdmGlobal() {
    // Another module may have been made the current one since, and that pointer must stay.
    if (dmGlobal == this) dmGlobal = nullptr;
}

void TdmGlobal::Tick() {
    const QDateTime now = QDateTime::currentDateTime();
    if (FTimeDisp) FTimeDisp(now.toString(QStringLiteral("HH:mm:ss")));
    // The C locale keeps the month abbreviation in English whatever the system locale is.
    if (FDateDisp) FDateDisp(QLocale::c().toString(now.date(), QStringLiteral("dd-MMM-yyyy")));
}

bool TdmGlobal::Connect(const QString& ADatabasePath, const QString& BDatabasePath) {
    // Closing both first means a database whose name is empty stays closed instead of keeping an
    // earlier connection.
    SQLMain.Close();
    SQLLookup.Close();

    auto local = [](const QString& name) { return QDir::current().absoluteFilePath(name); };
    // The marker switches both databases to fixed files of the current directory, but whether each
    // is opened still depends on its passed name being non-empty.
    if (QFileInfo::exists(QString::fromLatin1(kEmbeddedMarker))) {
        // Embedded-only installation: the names passed in are not used.
        SQLMain.embeddedOnly = SQLLookup.embeddedOnly = SQLOXR1.embeddedOnly = true;
        SQLMain.database = local(QStringLiteral("OXRKBV.FDB"));
        SQLLookup.database = local(QStringLiteral("STATIC.FDB"));
    } else {
        // A bare relative file name is a local file of the current directory,
        // opened by the embedded engine; anything else goes to the client
        // library unchanged (a server connection string or an absolute path).
        auto configure = [&](FbDatabase& db, const QString& name) {
            // "OXRKBV.FDB" and "sub/x.fdb" are bare and become absolute paths in the current
            // directory; "host:/db/x.fdb" contains a colon and "/db/x.fdb" is absolute, so both
            // pass through unchanged.
            const bool bareFile = !name.contains(QLatin1Char(':')) && QFileInfo(name).isRelative();
            db.embeddedOnly = bareFile;
            db.database = bareFile ? local(name) : name;
        };
        if (!ADatabasePath.isEmpty()) configure(SQLMain, ADatabasePath);
        if (!BDatabasePath.isEmpty()) configure(SQLLookup, BDatabasePath);
    }

    try {
        // An FbError thrown by either Open skips the checks below entirely.
        if (!ADatabasePath.isEmpty()) SQLMain.Open();
        if (!BDatabasePath.isEmpty()) SQLLookup.Open();
    } catch (const FbError& e) {
        // The engine refused a database: its own text, and the start ends as for False.
        SQLMain.Close();
        SQLLookup.Close();
        Dialogs().Error(e.message());
        return false;
    }

    // Only the databases asked for count, and asking for none is a failure.
    bool result;
    if (!ADatabasePath.isEmpty() && !BDatabasePath.isEmpty())
        result = SQLMain.Connected() && SQLLookup.Connected();
    else if (!ADatabasePath.isEmpty())
        result = SQLMain.Connected();
    else if (!BDatabasePath.isEmpty())
        result = SQLLookup.Connected();
    else
        result = false;
    // This warning comes on top of nothing else; the catch above has already returned with its own
    // message.
    if (!result) Dialogs().Warning(QStringLiteral("Databases not connected"));
    return result;
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

// " animal " becomes "ANIMAL", so table names are compared and written upper-case.
QString tableName(const QString& t) {
    return t.trimmed().toUpper();
}

// Value i of a value list: element i of an array, or the scalar itself for i = 0.
Variant valueAt(const Variant& values, int i) {
    // The index is zero-based over the array's elements whatever its low bound; an index out of
    // range gives an empty Variant.
    if (values.isArray()) {
        const auto& a = values.array();
        return i >= 0 && i < static_cast<int>(a.size()) ? a[static_cast<size_t>(i)] : Variant();
    }
    return i == 0 ? values : Variant();
}

QByteArray crlfLines(const QStringList& lines) {
    QByteArray out;
    // Each line is UTF-8 followed by CR LF, including the last one.
    for (const QString& l : lines) out += l.toUtf8() + "\r\n";
    return out;
}

void replaceFile(const QString& name, const QByteArray& data) {
    // QSaveFile writes to a temporary file and commit replaces the target; when opening fails,
    // nothing is written and no error is reported.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(data);
    f.commit();
}

}  // namespace

bool TdmGlobal::ValidParams(const Variant& FieldList, const Variant& Values) {
    // Only a list of two or more names is checked: three names (high bound 2) with two values
    // (high bound 1) fail, while a scalar or one-element list always passes.
    return !(FieldList.isArray() && FieldList.count() > 1 && Values.highBound() != FieldList.highBound());
}

QString TdmGlobal::GenWhereClause(const Variant& FieldList) {
    // ["ID", "!STATE"] gives "WHERE ID = :ID AND STATE <> :STATE ", and the parameter names keep
    // no "!".
    if (FieldList.isArray()) {
        QString s;
        bool first = true;
        for (const Variant& v : FieldList.array()) {
            QString name = v.toString();
            s += first ? QStringLiteral("WHERE ") : QStringLiteral("AND ");
            first = false;
            if (name.startsWith(QLatin1Char('!'))) {
                name.remove(0, 1);
                s += name + QStringLiteral(" <> :") + name + QLatin1Char(' ');
            } else {
                s += name + QStringLiteral(" = :") + name + QLatin1Char(' ');
            }
        }
        return s;
    }
    // Null gives no WHERE clause, so the statement covers every row of the table.
    if (FieldList.isNull()) return {};
    const QString name = FieldList.toString();
    // A scalar name gets no "!" handling and no trailing space.
    return QStringLiteral("WHERE ") + name + QStringLiteral(" = :") + name;
}

QString TdmGlobal::FieldNames(bool Params, const Variant& FieldList) {
    if (!FieldList.isArray())
        return FieldList.isNull() ? QString()
                                  : (Params ? QStringLiteral(":") : QString()) + FieldList.toString();
    // Built in place: the record functions run this for every row they write.
    QString out;
    out.reserve(FieldList.count() * 16);
    bool first = true;
    for (const Variant& v : FieldList.array()) {
        if (!first) out += QLatin1String(", ");
        first = false;
        // With Params, ["A", "B"] gives ":A, :B"; without, "A, B".
        if (Params) out += QLatin1Char(':');
        out += v.toString();
    }
    return out;
}

void TdmGlobal::useConnection(TSQLQuery& q, int DB) {
    q.Close();
    // Any other DB leaves the connection as it was, but the SQL text is cleared in every case.
    if (DB == 0)
        q.SetConnection(&SQLMain);
    else if (DB == 1)
        q.SetConnection(&SQLLookup);
    q.SQL.clear();
}

// Binds name i to value i (a scalar name takes the value list whole). With
// stripNot, names written "!NAME" bind as NAME. An unknown name throws.
void TdmGlobal::bindList(TSQLQuery& q, const Variant& FieldList, const Variant& Values, bool stripNot) {
    // Bound names must match what GenWhereClause wrote, and that writes "!NAME" as the parameter
    // :NAME.
    auto strip = [&](QString n) {
        if (stripNot && n.startsWith(QLatin1Char('!'))) n.remove(0, 1);
        return n;
    };
    if (FieldList.isArray()) {
        int i = 0;
        for (const Variant& name : FieldList.array())
            q.SetParam(strip(name.toString()), valueAt(Values, i++));
    } else if (!FieldList.isNull()) {
        q.SetParam(strip(FieldList.toString()), Values);
    }
}

void TdmGlobal::writeErrorLogs(const TSQLQuery& q, const Variant& Values, bool insert) {
    QStringList lines = q.SQL;
    // A scalar value is logged as a one-element list.
    const VariantArray values = Values.isArray() ? Values.array() : VariantArray{Values};
    for (const Variant& v : values) lines << v.toString();
    // Only the update form ends the listing with "End!".
    if (!insert) lines << QStringLiteral("End!");
    replaceFile(QStringLiteral(" SQL Error Log.txt"), crlfLines(lines));
    if (!insert) return;

    // Second form: the values on one line without a line end; text as
    // " value,", numbers and dates in their whole-number form followed by ",".
    QByteArray out = crlfLines(q.SQL);
    for (const Variant& v : values) {
        if (v.isNumber() || v.isDate()) {
            // Float values are rounded with nearbyint, so 2.6 gives 3; other numbers and dates go
            // through toInt.
            std::int64_t n = v.kind() == Variant::Kind::Float
                                 ? static_cast<std::int64_t>(std::nearbyint(v.toDouble()))
                                 : v.toInt();
            out += QByteArray::number(static_cast<qlonglong>(n)) + ',';
        } else {
            out += ' ' + v.toString().toUtf8() + ',';
        }
    }
    replaceFile(QStringLiteral("SQL Error Log.txt"), out);
}

// ---------------------------------------------------------------------------
// Generic record operations

int TdmGlobal::GEN_KEY(const QString& Table, const QString& Field, const Variant& FieldList,
                       const Variant& Values, int DB) {
    // Mismatched lists give 0, the same value as an engine failure.
    if (!ValidParams(FieldList, Values)) return 0;
    TSQLQuery& q = SQLQ;
    useConnection(q, DB);
    // A key column of the register with a sequence takes its key from there:
    // MAX + 1 would give two writers the same key.
    if (FieldList.isNull() && q.Connection() == &SQLMain) {
        if (const KeySequence* k = FindKeySequence(tableName(Table), Field.trimmed().toUpper())) {
            try {
                return NextKey(SQLMain, *k);
            } catch (const FbError&) {
                return 0;
            }
        }
    }
    q.SQL << QStringLiteral("SELECT MAX(") + Field.trimmed().toUpper() + QStringLiteral(") AS ID FROM ") +
                 tableName(Table) + QLatin1Char(' ')
          << GenWhereClause(FieldList);
    bindList(q, FieldList, Values, false);
    try {
        q.Open();
        const Variant& id = q.FieldByName(QStringLiteral("ID"));
        // MAX over no rows is null, so the first key is 1.
        if (id.isNull()) return 1;
        bool ok = false;
        std::int64_t v = id.toInt(&ok);
        // The largest int would overflow on the increment, so it is reported as a failure.
        if (!ok || v >= 2147483647) return 0;
        return static_cast<int>(v + 1);
    } catch (const FbError&) {
        return 0;
    }
}

bool TdmGlobal::INS_REC(const QString& Table, const Variant& FieldList, const Variant& Values, int DB) {
    // Unlike ValidParams, this check also compares the bounds of a one-element list.
    if (FieldList.isArray() && FieldList.highBound() != Values.highBound()) return false;
    TSQLQuery& q = USQLQ;
    useConnection(q, DB);
    q.SQL << QStringLiteral("INSERT INTO ") + tableName(Table) + QLatin1Char(' ');
    if (FieldList.isArray() && FieldList.count() > 1) {
        q.SQL << QLatin1Char('(') + FieldNames(false, FieldList) + QStringLiteral(") ")
              << QStringLiteral("VALUES (") + FieldNames(true, FieldList) + QLatin1Char(')');
        bindList(q, FieldList, Values, false);
    } else if (!FieldList.isArray() && !FieldList.isNull()) {
        const QString name = FieldList.toString();
        q.SQL << QLatin1Char('(') + name + QStringLiteral(") ")
              << QStringLiteral("VALUES (:") + name + QLatin1Char(')');
        q.SetParam(name, Values);
    }
    try {
        q.ExecSQL();
        return true;
    } catch (const FbError&) {
        // An insert failure writes both log files, the second in the one-line form.
        writeErrorLogs(q, Values, true);
        return false;
    }
}

Variant TdmGlobal::GET_REC(const QString& Table, const Variant& SeekFieldList, const Variant& SeekValues,
                           const Variant& ReturnFieldList, int DB) {
    // Failures come back as text values, "Call Error", "NULL" or "Exe Error", which callers must
    // tell apart from field data.
    if (!ValidParams(SeekFieldList, SeekValues)) return QStringLiteral("Call Error");
    TSQLQuery& q = USQLQ;
    useConnection(q, DB);
    // A one-element list is read as its one name.
    const Variant ret = ReturnFieldList.isArray() && ReturnFieldList.count() == 1 ? ReturnFieldList.array()[0]
                                                                                  : ReturnFieldList;
    if (ret.isArray())
        q.SQL << QStringLiteral("SELECT ") + FieldNames(false, ret) + QLatin1Char(' ');
    else
        q.SQL << QStringLiteral("SELECT ") + ret.toString() + QLatin1Char(' ');
    q.SQL << QStringLiteral("FROM ") + tableName(Table) + QLatin1Char(' ') << GenWhereClause(SeekFieldList);
    bindList(q, SeekFieldList, SeekValues, false);
    try {
        q.Open();
        // Only the first row is read; any further matches are ignored.
        if (q.IsEmpty()) return QStringLiteral("NULL");
        // One column returns its value alone; several return an array with low bound 1, so column
        // k is element k.
        if (q.FieldCount() < 2) return q.Field(0);
        VariantArray row;
        for (int k = 0; k < q.FieldCount(); ++k) row.push_back(q.Field(k));
        Variant r(std::move(row));
        r.setLowBound(1);
        return r;
    } catch (const FbError&) {
        return QStringLiteral("Exe Error");
    }
}

int TdmGlobal::REC_EXIST(const QString& Table, const Variant& FieldList, const Variant& Values, int DB) {
    if (!ValidParams(FieldList, Values)) return -1;
    TSQLQuery& q = SQLQ;
    useConnection(q, DB);
    q.SQL << QStringLiteral("SELECT COUNT(*) AS CNT ")
          << QStringLiteral("FROM ") + tableName(Table) + QLatin1Char(' ') << GenWhereClause(FieldList);
    // The "!" names need stripping here so that "!X" binds to the :X that GenWhereClause wrote.
    bindList(q, FieldList, Values, true);
    try {
        q.Open();
        // -1 means mismatched lists and -2 an engine error, so 0 always means no matching row.
        return static_cast<int>(q.FieldByName(QStringLiteral("CNT")).toInt());
    } catch (const FbError&) {
        return -2;
    }
}

int TdmGlobal::DEL_REC(const QString& Table, const Variant& FieldList, const Variant& Values, int DB) {
    if (!ValidParams(FieldList, Values)) return -1;
    TSQLQuery& q = USQLQ;
    useConnection(q, DB);
    q.SQL << QStringLiteral("DELETE FROM ") + tableName(Table) + QLatin1Char(' ')
          << GenWhereClause(FieldList);
    bindList(q, FieldList, Values, false);
    try {
        q.ExecSQL();
        // Returns 1 even when no row matched the WHERE clause.
        return 1;
    } catch (const FbError&) {
        return -2;
    }
}

bool TdmGlobal::UPD_REC(const QString& Table, const Variant& FieldList, const Variant& Values,
                        const Variant& WhereFieldList, const Variant& WhereValues, int DB) {
    if (!ValidParams(FieldList, Values) || !ValidParams(WhereFieldList, WhereValues)) return false;
    TSQLQuery& q = USQLQ;
    useConnection(q, DB);
    q.SQL << QStringLiteral("UPDATE ") + tableName(Table) + QLatin1Char(' ');
    if (FieldList.isArray() && FieldList.count() > 1) {
        QString set;
        bool first = true;
        for (const Variant& n : FieldList.array()) {
            set += first ? QStringLiteral("SET ") : QStringLiteral(", ");
            first = false;
            // The U prefix keeps SET parameters apart from WHERE parameters on the same column:
            // updating STATUS where STATUS is the old value binds :USTATUS and :STATUS.
            set += n.toString() + QStringLiteral(" = :U") + n.toString() + QLatin1Char(' ');
        }
        q.SQL << set;
    } else if (!FieldList.isArray() && !FieldList.isNull()) {
        q.SQL << QStringLiteral("SET ") + FieldList.toString() + QStringLiteral(" = :U") +
                     FieldList.toString();
    }
    q.SQL << GenWhereClause(WhereFieldList);
    if (FieldList.isArray() && FieldList.count() > 1) {
        int i = 0;
        for (const Variant& n : FieldList.array())
            q.SetParam(QLatin1Char('U') + n.toString(), valueAt(Values, i++));
    } else if (!FieldList.isArray() && !FieldList.isNull()) {
        q.SetParam(QLatin1Char('U') + FieldList.toString(), Values);
    }
    bindList(q, WhereFieldList, WhereValues, false);
    // Reset first so a failed update reads back as 0 rows.
    lastRowsAffected_ = 0;
    try {
        lastRowsAffected_ = q.ExecSQL();
        return true;
    } catch (const FbError&) {
        // The log lists only the SET values, not the WHERE values.
        writeErrorLogs(q, Values, false);
        return false;
    }
}

}  // namespace oxr

namespace oxr {

// Connect shows its own warning or engine text first, and this box follows it whenever Connect
// fails.
bool StartConnection(const TStartOptions& options, TdmGlobal& dm) {
    if (options.multiUser)
        Dialogs().ShowMessage(QStringLiteral("Muti-User Mode ") + options.ParamStr(1) + QLatin1Char(' ') +
                              options.ParamStr(2));
    if (dm.Connect(options.mainDb, options.staticDb)) return true;
    Dialogs().MessageDlg(QStringLiteral("Error in database connection. ") + QLatin1Char('\r') +
                             QStringLiteral(" Application will be terminated"),
                         MsgType::Error, mbOK);
    return false;
}

}  // namespace oxr
