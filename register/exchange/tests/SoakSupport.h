#pragma once
// Several workstations on one register at once: the databases they share
// (one embedded data folder, or the test server), the worker processes that
// each do a day's work through the program's services, and what must hold
// afterwards. Shared by the soak test and the workstation benchmark.
//
// A worker writes one line per task to its log: what it did, the keys it
// got, whether the program reported it saved ("ok"), refused by a rule with
// nothing written ("refused") or failed ("fail"), the rows it wrote, how long
// it took, and the texts the user was shown.
#include <QList>
#include <QString>
#include <QStringList>

namespace oxr::soak {

// The two databases, as the workers open them: file paths for the embedded
// engine, or "localhost/<port>:<path>" through a server.
struct TSite {
    QString registerDb, staticDb;
};

// What the preparation puts in place for every worker.
inline constexpr int kHerdEdi = 4001;  // H0001: keeper K100001 on E1001, brand ARV1
inline const QString kHerdId = QStringLiteral("H0001");
inline const QString kEstab = QStringLiteral("E1001");
inline constexpr int kCamp = 1;              // SUB_HERD "Camp1" on E1001
inline constexpr int kCow = 1, kHeifer = 2;  // ANML_CLASS "Cow" and "Heifer"
inline constexpr int kBreed = 1, kBeef = 1;  // LIT_BREED and LIT_PRODTNTYPE, cattle
inline constexpr int kStaticRun = 3;         // the run every worker applies
inline constexpr int kStaticKeepers = 120;   // new keepers of that run (K2000001 ...)

// Puts new databases at `registerFile` and `staticFile` (on this machine)
// with reference runs 1 and 2 applied, the keeper linked, the camp and the
// classes, and writes the run file every worker applies into `runFolder`.
// The run file's path, or empty with `error` set.
QString PrepareSite(const QString& registerFile, const QString& staticFile, const QString& runFolder,
                    QString* error);

// Tag sequence numbers. Each worker has its own block per round; the shared
// ranges are registered by every worker (the whole of one, and a part of the
// next, so neighbours overlap).
int OwnBase(int worker, int round);
int SharedFirst(int round);
int PartFirst(int worker, int round);

struct TPlan {
    QString workerPath;  // the worker program
    TSite site;
    QString runFile;  // from PrepareSite
    QString folder;   // each worker works in <folder>/w<n>
    int workers = 3;
    int rounds = 1;
    int deadlineSeconds = 30;  // no task starts after this; the run is cut off a little later
};

struct TOp {
    int worker = 0;
    QString kind, outcome, a, b;
    int rows = 0;  // rows the task wrote when it succeeded
    int ms = 0;    // how long it took
    QString reason;
};

// Every worker does this task on the same records: the static run and the
// shared tag ranges. Any other task touches the worker's own records only.
bool OnSharedRecords(const TOp& op);

struct TRun {
    QStringList problems;  // workers that did not start, crashed or overran
    double seconds = 0;    // from the start signal to the end of the last worker
    QList<TOp> ops;
};

// Starts every worker, lets them all begin at one signal (a file they wait
// for), waits for them and reads their logs.
TRun RunWorkers(const TPlan& plan);

struct TVerdict {
    QStringList problems;
    int tasks = 0, succeeded = 0, refused = 0, failed = 0;
    int rows = 0;  // rows of the tasks that succeeded
};

// Every reported success is in the databases, every failure left nothing,
// no key, tag placeholder or static row twice, no task lost to a key another
// workstation took, and every task on the worker's own records saved.
TVerdict Verify(const TSite& site, const QList<TOp>& ops);

// `gfix -v -full` of both databases (nothing may hold them); its complaints,
// empty when clean.
QStringList GfixProblems(const TSite& site);

// A private Firebird server on 127.0.0.1 for as long as the object lives.
class TTestServer {
public:
    TTestServer(const QString& sourceDir, const QString& folder, int port);
    ~TTestServer();
    bool Started() const { return started_; }
    QString Connection(const QString& path) const;

private:
    QString script_, folder_;
    int port_;
    bool started_ = false;
};

}  // namespace oxr::soak
