/*
 * Builds the databases several worker processes share, runs those workers side by side, and checks
 * what they left. PrepareSite copies a template that PrepareTemplate makes once per process and
 * writes the run file the workers apply. RunWorkers starts every worker, waits for each to print
 * "ready", then creates the start file and collects each worker's ops.log as TOp entries. Verify
 * then opens the databases again and compares every logged task with the rows it should or should
 * not have written, and checks for duplicate keys and a doubly applied static run. GfixProblems
 * runs the engine's validation afterwards; it and Verify need the workers to have ended.
 */
#include "SoakSupport.h"

#include "ExchangeProgress.h"
#include "KeeperLinks.h"
#include "ManagementTables.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "TTransaction.h"
#include "TestSupport.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uStaticUpdate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace oxr::soak {

namespace {

// The run the workers apply: its control row and new keepers only, so two
// updates that both go ahead leave every keeper twice.
QByteArray RunFileText() {
    // The control row's run number here is written out as 3 and must stay equal to kStaticRun:
    // PrepareSite names the file after kStaticRun and Verify counts LIT_CTRL rows with UPD_RUN =
    // kStaticRun.
    QByteArray t =
        "VELMORA LIVESTOCK IDENTIFICATION AND TRACEABILITY SYSTEM\n"
        "STATIC DATA RUN 3 - NEW KEEPERS\n"
        "<TABLE_BEGIN>\nTABLE=LIT_CTRL\nKEY=UPD_RUN\nFIELDS=UPD_RUN,LAST_UPD_DATE_TIME\n<DATA_BEGIN>\n"
        "3,03/23/2026 05:30:00\n<DATA_END>\n"
        "<TABLE_BEGIN>\nTABLE=LIT_LSKEEP\nKEY=LSKEEP_KEY\nFIELDS=LSKEEP_KEY,LSKEEP_EDI,FULL_NAME\n"
        "<DATA_BEGIN>\n";
    // One keeper per i, e.g. i = 1 gives K2000001,200001,"Keeper 1". Verify counts keys starting
    // with "K2" and expects none when no worker applied the run, so these keys must keep a prefix
    // the reference runs do not use.
    for (int i = 1; i <= kStaticKeepers; ++i)
        t += QStringLiteral("K%1,%2,\"Keeper %3\"\n").arg(2000000 + i).arg(200000 + i).arg(i).toLatin1();
    return t + "<DATA_END>\n";
}

// Dialog texts folded into one line, " | " between texts and line ends turned into spaces, so they
// fit into a single problem entry.
QString Texts(const ScriptedDialogs& d) {
    return d.Texts().join(QStringLiteral(" | ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

// Parses one worker's log: each line is seven tab-separated fields. A log that cannot be opened,
// such as one a worker never created, gives an empty list rather than a problem.
QList<TOp> ReadLog(const QString& path, int worker) {
    QList<TOp> ops;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ops;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).chopped(1).split(u'\t');
        if (c.size() < 7) continue;  // a line cut short by a crash
        // Field order follows the worker's log line: kind, outcome, a, b, rows, milliseconds,
        // reason; the worker number comes from the file's folder, not the line.
        ops << TOp{worker, c[0], c[1], c[2], c[3], c[4].toInt(), c[5].toInt(), c[6]};
    }
    return ops;
}

// Renders result rows for a problem message as "x/y, x/y", each cell trimmed.
QString Keys(const ResultSet& r) {
    QStringList s;
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const Variant& v : row) cells << v.toString().trimmed();
        s << cells.join(u'/');
    }
    return s.join(QStringLiteral(", "));
}

// Tags of a sequence range, with their check digit.
QStringList Tags(int first, int last) {
    QStringList t;
    // Inclusive range; first greater than last gives an empty list.
    for (int n = first; n <= last; ++n) t << GenCheckDigit(n);
    return t;
}

}  // namespace

// Worker 2 in round 1 starts at 3000000 + 20000 + 200 = 3020200. A round uses up to base + 154, so
// rounds stay inside the worker's block of 10000 only while there are fewer than 50 of them.
int OwnBase(int worker, int round) {
    return 3000000 + worker * 10000 + round * 200;
}
// Round 0 starts at 3900000; every worker registers the first 20 of these.
int SharedFirst(int round) {
    return 3900000 + round * 1000;
}
// Worker 1 in round 0 starts at 3900110 and worker 2 at 3900120; each registers 20, so 3900120 to
// 3900129 are taken by both.
int PartFirst(int worker, int round) {
    return SharedFirst(round) + 100 + worker * 10;
}

// A tag task is counted as shared when its first number is at least SharedFirst(0), 3900000; own
// blocks lie below that only while the worker number stays under 90.
bool OnSharedRecords(const TOp& op) {
    return op.kind == u"static" || (op.kind == u"tags" && op.a.toInt() >= SharedFirst(0));
}

namespace {

// Prepared once per program in a folder of its own, through the embedded
// engine: making the schema and applying the reference runs take far longer
// than the day's work.
QString PrepareTemplate(const QString& folder) {
    // Returns empty when the template is ready, else the error text. The keys of the camp and the
    // two classes are checked against the constants the workers use without looking them up, and
    // both connections are closed so the files can be copied.
    const QString registerFile = folder + QStringLiteral("/OXRKBV.FDB");
    const QString staticFile = folder + QStringLiteral("/STATIC.FDB");
    try {
        CreateRegisterDatabase(registerFile, true);
        CreateStaticDatabase(staticFile);
    } catch (const FbError& e) {
        return e.message();
    }
    // Catches what the program would show the user, so a failed connect or import can be returned
    // as the reason.
    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
    if (!dm.Connect(registerFile, staticFile)) return Texts(dialogs);
    TSilentProgress progress;
    // Run 1 is applied before run 2; the first that fails stops the preparation.
    for (const char* run : {"/1.OXR", "/2.OXR"})
        if (!StaticImport(dm,
                          test::SourceDir() + QStringLiteral("/testdata/static-demo") + QLatin1String(run),
                          false, progress))
            return QStringLiteral("reference run not applied: ") + Texts(dialogs);
    int camp = 0, cow = 0, heifer = 0;
    const TransactionOutcome o = RunInTransaction(dm.SQLMain, [&] {
        LinkKeeper(dm, QStringLiteral("K100001"), 100001);
        camp = InsertSubHerd(dm, {-1, kEstab, QStringLiteral("Camp one"), QStringLiteral("Camp1")});
        cow = InsertAnimalClass(dm, {-1, QStringLiteral("Cow"), QStringLiteral("F"), QStringLiteral("Cow"),
                                     QStringLiteral("Cows"), 1});
        heifer = InsertAnimalClass(dm, {-1, QStringLiteral("Heifer"), QStringLiteral("F"),
                                        QStringLiteral("Heifer"), QStringLiteral("Young"), 3});
        return true;
    });
    // A commit alone is not enough: if the register handed out other keys, every worker's task on
    // camp or class would point at the wrong rows.
    if (o != TransactionOutcome::Committed || camp != kCamp || cow != kCow || heifer != kHeifer)
        return QStringLiteral("the register could not be prepared: ") + Texts(dialogs);
    dm.SQLMain.Close();
    dm.SQLLookup.Close();
    return {};
}

}  // namespace

QString PrepareSite(const QString& registerFile, const QString& staticFile, const QString& runFolder,
                    QString* error) {
    // Both statics are set on the first call only: every later call in the process reuses the same
    // template, and a failed preparation is remembered and reported by every later call.
    static QTemporaryDir templates;
    static const QString made = PrepareTemplate(templates.path());
    if (!made.isEmpty()) {
        *error = made;
        return {};
    }
    // The target is removed first because QFile::copy does not overwrite an existing file; the
    // owner must be able to write the copy for the workers to open it.
    for (const auto& [from, to] : {std::pair{QStringLiteral("/OXRKBV.FDB"), registerFile},
                                   std::pair{QStringLiteral("/STATIC.FDB"), staticFile}}) {
        QFile::remove(to);
        if (!QFile::copy(templates.path() + from, to) ||
            !QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = QStringLiteral("cannot copy the prepared databases to ") + to;
            return {};
        }
    }
    QDir().mkpath(runFolder);
    // Named after the run, e.g. "3.OXR".
    const QString path = runFolder + QStringLiteral("/%1.OXR").arg(kStaticRun);
    QFile f(path);
    // Truncated, so a run file left by an earlier call is fully replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(RunFileText()) < 0) {
        *error = QStringLiteral("cannot write ") + path;
        return {};
    }
    return path;
}

// The start file is removed first; a leftover one would let workers begin before all of them are
// connected. The arguments follow the worker's usage line in order.
TRun RunWorkers(const TPlan& plan) {
    TRun run;
    const QString barrier = plan.folder + QStringLiteral("/go");
    QFile::remove(barrier);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 1; w <= plan.workers; ++w) {
        const QString dir = plan.folder + QStringLiteral("/w%1").arg(w);
        QDir().mkpath(dir);
        auto p = std::make_unique<QProcess>();
        // Worker stderr goes straight to this process's stderr, while stdout stays readable for
        // "ready".
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(plan.workerPath,
                 {plan.site.registerDb, plan.site.staticDb, dir, QString::number(w), barrier, plan.runFile,
                  QString::number(plan.rounds), QString::number(plan.deadlineSeconds)});
        procs.push_back(std::move(p));
    }
    // Every worker connected before any begins, so they really overlap.
    for (int w = 0; w < plan.workers; ++w) {
        // Up to 30 s per worker, polled every 200 ms, and cut short if the worker has already
        // exited. A worker that never says "ready" is recorded, but the others still start.
        QProcess& p = *procs[static_cast<size_t>(w)];
        QByteArray out;
        QDeadlineTimer wait(30000);
        while (!out.contains("ready") && p.state() != QProcess::NotRunning && !wait.hasExpired())
            if (p.waitForReadyRead(200)) out += p.readAllStandardOutput();
        if (!out.contains("ready")) run.problems << QStringLiteral("worker %1 did not connect").arg(w + 1);
    }
    // Creating the empty file is the signal every worker polls for.
    QFile go(barrier);
    go.open(QIODevice::WriteOnly);
    go.close();
    QElapsedTimer clock;
    clock.start();
    // One cut-off for all workers, counted from the signal: the workers' deadline plus 30 s. Each
    // wait gets what is left but at least 1 s; with a 20 s deadline the cut-off is 50000 ms, and a
    // worker waited on at 49.5 s still gets 1000 ms.
    const int cutOff = (plan.deadlineSeconds + 30) * 1000;
    for (int w = 0; w < plan.workers; ++w) {
        QProcess& p = *procs[static_cast<size_t>(w)];
        const int left = std::max(1000, cutOff - static_cast<int>(clock.elapsed()));
        if (!p.waitForFinished(left)) {
            run.problems << QStringLiteral("worker %1 still running after %2 s: stopped")
                                .arg(w + 1)
                                .arg(clock.elapsed() / 1000);
            // A worker killed here still has its log read; its finished tasks were flushed line by
            // line.
            p.kill();
            p.waitForFinished(5000);
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            run.problems << QStringLiteral("worker %1 ended with %2").arg(w + 1).arg(p.exitCode());
        }
    }
    run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    // Logs are read only after every worker has ended, worker by worker, each in the order its
    // tasks ran.
    for (int w = 1; w <= plan.workers; ++w)
        run.ops += ReadLog(plan.folder + QStringLiteral("/w%1/ops.log").arg(w), w);
    return run;
}

// Uses a fresh connection of its own, so it sees only what the workers committed.
TVerdict Verify(const TSite& site, const QList<TOp>& ops) {
    TVerdict v;
    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
    if (!dm.Connect(site.registerDb, site.staticDb)) {
        v.problems << QStringLiteral("cannot connect to check: ") + Texts(dialogs);
        return v;
    }
    auto main = [&](const QString& sql, const std::vector<std::pair<QString, Variant>>& p = {}) {
        return dm.SQLMain.Exec(sql, p);
    };
    auto count = [&](const QString& sql, const std::vector<std::pair<QString, Variant>>& p = {}) {
        // Takes the first column of the first row as an int.
        return static_cast<int>(main(sql, p).rows.at(0).at(0).toInt());
    };
    try {
        // No key, tag or static row twice: database, table, key columns.
        struct Key {
            // 0 is the register database through SQLMain, 1 the static database through SQLLookup.
            int db;
            const char *table, *columns;
        };
        // Each query groups by the key columns; any group of more than one row is a duplicate,
        // listed up to 300 characters.
        for (const Key& k :
             {Key{0, "ANIMAL", "ANIMAL_NO"}, Key{0, "ANIMAL_TRN", "ANIMAL_NO, TRN_SEQ"},
              Key{0, "REGISTER", "REGISTER_NO"}, Key{0, "SUB_HERD", "SUB_HERD_NO"},
              Key{0, "ANML_CLASS", "CLASS_NO"}, Key{0, "UP_LOAD_RUN", "RUN"},
              Key{1, "LIT_LSKEEP", "LSKEEP_KEY"}, Key{1, "LIT_CTRL", "UPD_RUN"},
              Key{1, "LIT_HERD", "HERD_ID"}, Key{1, "LIT_ESTAB", "ESTAB_CDE"}, Key{1, "LIT_SB", "SB_CDE"}}) {
            const QString columns = QLatin1String(k.columns);
            const ResultSet r = (k.db == 0 ? dm.SQLMain : dm.SQLLookup)
                                    .Exec(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1")
                                              .arg(columns, QLatin1String(k.table)));
            if (!r.rows.empty())
                v.problems << QStringLiteral("%1 keys twice in %2 (%3): %4")
                                  .arg(r.rows.size())
                                  .arg(QLatin1String(k.table), columns, Keys(r).left(300));
        }
        // One row per tag: a registered tag has one placeholder, which its
        // animal takes over.
        const ResultSet tags = main(QStringLiteral(
            "SELECT TAG_NO FROM ANIMAL WHERE TAG_TYPE = 1 GROUP BY TAG_NO HAVING COUNT(*) > 1"));
        // Only TAG_TYPE 1 rows are checked for doubled tags.
        if (!tags.rows.empty())
            v.problems << QStringLiteral("%1 tags with two rows: %2")
                              .arg(tags.rows.size())
                              .arg(Keys(tags).left(300));

        // Tags that a successful registration covers, and how many rows each tag has.
        QSet<QString> registered;
        // A tag is expected once in the database when any worker registered it successfully, even
        // if this task on the same shared range failed.
        for (const TOp& op : ops)
            if (op.kind == u"tags" && op.outcome == u"ok")
                for (const QString& t : Tags(op.a.toInt(), op.b.toInt())) registered.insert(t);
        auto tagRows = [&](const QString& tag) {
            return count(QStringLiteral("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO = :T"), {{"T", tag}});
        };

        bool staticApplied = false;
        // Every log entry counts as a task; an outcome other than "ok" or "refused" is counted as
        // failed.
        for (const TOp& op : ops) {
            ++v.tasks;
            const bool ok = op.outcome == u"ok";
            if (ok) {
                ++v.succeeded;
                v.rows += op.rows;
            } else if (op.outcome == u"refused") {
                ++v.refused;
            } else {
                ++v.failed;
            }
            // Prefix for this task's problems, e.g. "worker 2 tags 3900000 3900019 fail (...)".
            const QString who =
                QStringLiteral("worker %1 %2 %3 %4 (%5)").arg(op.worker).arg(op.kind, op.a, op.b, op.outcome);
            auto wrong = [&](const QString& what) { v.problems << who + QStringLiteral(": ") + what; };
            // A task that made one row: the row found by what the user typed
            // carries the key the task reported when it was saved, and is not
            // there when it was not.
            auto oneRow = [&](const QString& sql, const QString& typed, const QString& key) {
                const ResultSet r = main(sql, {{"V", typed}});
                // Saved means exactly one row whose key equals the reported one, compared as ints;
                // not saved means no row at all.
                if (ok ? r.rows.size() != 1 || r.rows[0][0].toInt() != key.toInt() : !r.rows.empty())
                    wrong(QLatin1String(ok ? "saved" : "not saved") +
                          QStringLiteral(", but the database holds: ") + Keys(r));
            };
            // A key is never a reason to lose work: keys come from a source no
            // two workstations share (a unique index on what the user typed, a
            // tag, may refuse). Work on records no other workstation touches
            // has nothing to conflict with, so it is never lost either.
            if (!ok && op.reason.contains(QLatin1String("PRIMARY or UNIQUE KEY constraint \"PK_")))
                wrong(QStringLiteral("lost to a key collision: ") + op.reason.left(300));
            else if (!ok && !OnSharedRecords(op))
                wrong(QStringLiteral("own work not saved: ") + op.reason.left(300));

            // Whether some worker reported the static run applied; checked once after the loop.
            if (op.kind == u"static") {
                staticApplied = staticApplied || ok;
            } else if (op.kind == u"subherd") {
                // Found by the short description the task typed; op.a holds the key it reported.
                oneRow(QStringLiteral("SELECT SUB_HERD_NO FROM SUB_HERD WHERE SHORT_DESC = :V"), op.b, op.a);
            } else if (op.kind == u"tags") {
                // Stops at the first wrong tag, so a range gives at most one problem.
                for (const QString& t : Tags(op.a.toInt(), op.b.toInt())) {
                    const int n = tagRows(t);
                    if (n != (registered.contains(t) ? 1 : 0)) {
                        wrong(QStringLiteral("tag %1 has %2 rows").arg(t).arg(n));
                        break;
                    }
                }
            } else if (op.kind == u"apply") {
                // The tags go into the statement as quoted literals; all of the range must be
                // active on the establishment when saved, none when not.
                const QStringList tags = Tags(op.a.toInt(), op.b.toInt());
                const int applied = count(QStringLiteral("SELECT COUNT(*) FROM ANIMAL WHERE TAG_NO IN ('") +
                                              tags.join(QStringLiteral("','")) +
                                              QStringLiteral("') AND ANIMAL_STAT = 'A' AND ESTAB_CDE = :E"),
                                          {{"E", kEstab}});
                if (applied != (ok ? static_cast<int>(tags.size()) : 0))
                    wrong(QStringLiteral("%1 of %2 tags applied").arg(applied).arg(tags.size()));
            } else if (op.kind == u"add") {
                // Found by the tag; op.b holds the animal number the save reported.
                oneRow(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :V"), op.a, op.b);
            } else if (op.kind == u"change") {
                // After a saved change the animal has the class in op.b and exactly one type 2
                // movement; after one not saved it keeps another class and has none.
                const int cls = count(QStringLiteral("SELECT ANIMAL_CLASS FROM ANIMAL WHERE ANIMAL_NO = :N"),
                                      {{"N", op.a.toInt()}});
                const int rows = count(QStringLiteral("SELECT COUNT(*) FROM ANIMAL_TRN WHERE ANIMAL_NO = :N "
                                                      "AND TRN_TYPE = 2"),
                                       {{"N", op.a.toInt()}});
                if (ok && (cls != op.b.toInt() || rows != 1))
                    wrong(QStringLiteral("saved, but class %1 and %2 change rows").arg(cls).arg(rows));
                if (!ok && (cls == op.b.toInt() || rows != 0))
                    wrong(QStringLiteral("not saved, but class %1 and %2 change rows").arg(cls).arg(rows));
            } else if (op.kind == u"header") {
                // Found by the permit number; op.a holds the register number, empty when the
                // header was not saved.
                oneRow(QStringLiteral("SELECT REGISTER_NO FROM REGISTER WHERE PERMIT_NO = :V"), op.b, op.a);
            } else if (op.kind == u"arrivals" || op.kind == u"departures") {
                // Movement rows on the register must equal the animals the import reported linked,
                // or none when it was not saved.
                const int moved =
                    count(QStringLiteral("SELECT COUNT(*) FROM ANIMAL_TRN WHERE REGISTER_NO = :R"),
                          {{"R", op.a.toInt()}});
                if (moved != (ok ? op.rows : 0))
                    wrong(QStringLiteral("%1 movements on the register").arg(moved));
                // Only arriving tags are checked for their rows: they are new to this worker,
                // while leaving tags belong to animals it applied earlier.
                if (op.kind == u"arrivals")
                    for (const QString& t : op.b.split(u',', Qt::SkipEmptyParts)) {
                        const int n = tagRows(t);
                        if (n != (ok && op.rows > 0 ? 1 : 0)) {
                            wrong(QStringLiteral("arriving tag %1 has %2 rows").arg(t).arg(n));
                            break;
                        }
                    }
            }
        }

        // The run every worker applied: once when one reported it, else not at all.
        const ResultSet run = dm.SQLLookup.Exec(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM LIT_CTRL WHERE UPD_RUN = :R), (SELECT COUNT(*) FROM "
                           "LIT_LSKEEP WHERE LSKEEP_KEY STARTING WITH 'K2') FROM RDB$DATABASE"),
            {{"R", kStaticRun}});
        // Applied once gives one control row and kStaticKeepers keepers; two updates that both
        // went ahead would give twice as many keepers.
        const int runs = static_cast<int>(run.rows[0][0].toInt());
        const int keepers = static_cast<int>(run.rows[0][1].toInt());
        // The check runs only when some worker tried the static run at all.
        bool staticTried = false;
        for (const TOp& op : ops) staticTried = staticTried || op.kind == u"static";
        if (staticTried &&
            (runs != (staticApplied ? 1 : 0) || keepers != (staticApplied ? kStaticKeepers : 0)))
            v.problems << QStringLiteral(
                              "static run %1 held %2 times with %3 new keepers (%4 reported applied)")
                              .arg(kStaticRun)
                              .arg(runs)
                              .arg(keepers)
                              .arg(staticApplied ? QStringLiteral("it was") : QStringLiteral("none"));
    } catch (const FbError& e) {
        // A database error stops the remaining checks; problems found so far are kept.
        v.problems << QStringLiteral("check failed: ") + e.message();
    }
    // Closed so GfixProblems can validate files no connection holds.
    dm.SQLMain.Close();
    dm.SQLLookup.Close();
    return v;
}

// Validates each database in turn. Any output or a non-zero exit is a complaint, and a check still
// running after 60 s is killed and reported. gfix is started by name, so it must be on the search
// path.
QStringList GfixProblems(const TSite& site) {
    QStringList found;
    for (const QString& db : {site.registerDb, site.staticDb}) {
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"),
                   {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                    QStringLiteral("SYSDBA"), QStringLiteral("-password"), QStringLiteral("pinecrest"), db});
        if (!gfix.waitForFinished(60000)) {
            gfix.kill();
            gfix.waitForFinished();
            found << db + QStringLiteral(": gfix did not end");
            continue;
        }
        // The channels are merged, so this holds both normal and error output.
        const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
        if (gfix.exitCode() != 0 || !out.isEmpty()) found << db + QStringLiteral(": ") + out;
    }
    return found;
}

// Started only when the script exits with 0.
TTestServer::TTestServer(const QString& sourceDir, const QString& folder, int port)
    : script_(sourceDir + QStringLiteral("/scripts/fbserver.sh")), folder_(folder), port_(port) {
    started_ = QProcess::execute(QStringLiteral("bash"),
                                 {script_, QStringLiteral("start"), folder_, QString::number(port_)}) == 0;
}

// Stops the server whether or not its start succeeded.
TTestServer::~TTestServer() {
    QProcess::execute(QStringLiteral("bash"), {script_, QStringLiteral("stop"), folder_});
}

QString TTestServer::Connection(const QString& path) const {
    // Port 41234 and path /tmp/a/OXRKBV.FDB give "localhost/41234:/tmp/a/OXRKBV.FDB".
    return QStringLiteral("localhost/%1:%2").arg(port_).arg(path);
}

}  // namespace oxr::soak
