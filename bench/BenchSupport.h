#pragma once
// What the register benchmarks share: new databases to work on, filling
// tables fast, the best of a few timed runs, and the figure line with its
// reference and ratio; the peak memory of a run next to idle; the ten-year
// databases (--data DIR) and the line that sets both sizes side by side.
#include "FbDatabase.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "TenYearData.h"
#include "dGlobal.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <vector>

namespace oxr::bench {

// A check of a benchmark that failed: thrown, so that the folders the
// benchmark made (copies of the ten-year data among them) are removed on the
// way out, then reported by Main.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Failure(text);
}

// Runs a benchmark's body; a failure or an engine error ends it with its
// text and status 1.
inline int Main(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// New, empty register and static databases in a folder of their own, which
// becomes the current folder, and the program's data module for them.
struct FreshDatabases {
    QTemporaryDir dir;
    TdmGlobal dm;
    ScopedScriptedDialogs dialogs;

    FreshDatabases() {
        QDir::setCurrent(dir.path());
        CreateRegisterDatabase(dir.filePath("OXRKBV.FDB"));
        CreateStaticDatabase(dir.filePath("STATIC.FDB"));
        dmGlobal = &dm;
    }
    ~FreshDatabases() { dmGlobal = nullptr; }
    bool Connect() { return dm.Connect("OXRKBV.FDB", "STATIC.FDB"); }
};

// A copy of the ten-year databases of `data` in a folder of its own, which
// becomes the current folder, and the program's data module for them.
struct TenYearDatabases {
    QTemporaryDir dir;
    TdmGlobal dm;
    ScopedScriptedDialogs dialogs;
    TenYearFacts facts;

    explicit TenYearDatabases(const QString& data) {
        QDir::setCurrent(dir.path());
        if (!CopyTenYearData(data, dir.path()))
            Fail("%s holds no ten-year data (make it with tenyear_data)", qPrintable(data));
        facts = ReadTenYearFacts(dir.filePath("OXRKBV.FDB"));
        dmGlobal = &dm;
    }
    ~TenYearDatabases() { dmGlobal = nullptr; }
    // With the indexes the program's first start adds to a register made by
    // an older generator.
    bool Connect() {
        if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) return false;
        UpgradeRegisterDatabase(dm.SQLMain);
        return true;
    }
};

// A figure and its reference, measured in the same run.
struct Measured {
    double ms = 0, ref = 0;
    double Ratio() const { return ref > 0 ? ms / ref : 0; }
};

// The figure on the benchmark's own database and, when measured, on the ten
// years, with the growth of the ratio (at most a quarter).
// A limit of 0: none.
inline void ReportSizes(const char* what, const Measured& small, const Measured* large, double limit) {
    std::printf("%-40s %9.1f ms ref %9.1f ms ratio %5.2f", what, small.ms, small.ref, small.Ratio());
    if (limit > 0) std::printf(" (limit %.0f)", limit);
    if (large)
        std::printf(" | ten years %9.1f ms ref %9.1f ms ratio %5.2f | growth %.2f (limit 1.25)", large->ms,
                    large->ref, large->Ratio(), small.Ratio() > 0 ? large->Ratio() / small.Ratio() : 0);
    std::printf("\n");
    std::fflush(stdout);
}

// `rows` rows through one prepared statement in one transaction.
inline void InsertRows(FbDatabase& db, const QString& sql, int rows,
                       const std::function<std::vector<Variant>(int)>& row) {
    db.StartTransaction();
    auto& p = db.Prepare(sql);
    for (int i = 0; i < rows; ++i) {
        const std::vector<Variant> v = row(i);
        std::vector<const Variant*> params;
        for (const Variant& x : v) params.push_back(&x);
        db.Execute(p, params);
    }
    db.Commit();
}

// The fastest of `repeats` runs of `work`, in milliseconds.
inline double BestMs(int repeats, const std::function<void()>& work) {
    double ms = 1e18;
    QElapsedTimer t;
    for (int i = 0; i < repeats; ++i) {
        t.start();
        work();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// The smallest of `repeats` figures `run` measures itself, in milliseconds.
inline double BestOf(int repeats, const std::function<double()>& run) {
    double ms = 1e18;
    for (int i = 0; i < repeats; ++i) ms = std::min(ms, run());
    return ms;
}

// Resident memory of this process in KiB: now ("VmRSS:") or at its peak
// ("VmHWM:", which ResetPeakMemory sets back to now).
inline qint64 MemoryKiB(const char* which) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(which))
            return line.mid(static_cast<int>(std::strlen(which)) + 1).trimmed().split(' ')[0].toLongLong();
    return -1;
}
inline bool ResetPeakMemory() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Runs `work` and prints the peak resident memory it took above the
// resident memory before it (the process idle with its databases open).
inline void ReportMemory(const char* what, const std::function<void()>& work) {
    malloc_trim(0);  // what earlier runs freed goes back, so idle is idle
    const qint64 idle = MemoryKiB("VmRSS:");
    const bool reset = ResetPeakMemory();
    QElapsedTimer t;
    t.start();
    work();
    const double secs = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const qint64 peak = MemoryKiB("VmHWM:");
    std::printf("%-44s idle %7.1f MB  peak %7.1f MB%s  above idle %6.1f MB (target < 64 MB)  %.0f s\n", what,
                idle / 1024.0, peak / 1024.0, reset ? "" : " (of the whole process)", (peak - idle) / 1024.0,
                secs);
}

// Dialogs that answer every question with Yes and keep nothing: a run that
// shows a million warnings holds none of them.
class QuietDialogs : public IDialogs {
public:
    QuietDialogs() : previous_(InstalledDialogs()) { SetDialogs(this); }
    ~QuietDialogs() override { SetDialogs(previous_); }
    int MessageDlg(const QString&, MsgType, unsigned buttons, unsigned) override {
        ++shown;
        return buttons & mbYes ? mrYes : mrOk;
    }
    void ShowMessage(const QString&) override { ++shown; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString Directory(const QString&, const QString&) override { return {}; }
    long shown = 0;

private:
    IDialogs* previous_;
};

// Writes `megabytes` MB of lines, `line(i)` for i from 0, a block at a time so
// that the writing holds little memory; the number of lines written.
inline qint64 WriteLines(const QString& path, qint64 megabytes, const std::function<QByteArray(qint64)>& line,
                         const QByteArray& head = {}, const std::function<QByteArray(qint64)>& tail = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    QByteArray chunk = head;
    qint64 n = 0;
    while (f.size() + chunk.size() < megabytes * 1024 * 1024) {
        chunk += line(n++);
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    if (tail) chunk += tail(n);
    f.write(chunk);
    return n;
}

inline void Report(const char* what, double ms, double ref, double limit) {
    std::printf("%-44s %9.1f ms  reference %9.1f ms  ratio %.2f (limit %.0f)\n", what, ms, ref, ms / ref,
                limit);
}

}  // namespace oxr::bench
