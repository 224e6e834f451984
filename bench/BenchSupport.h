#pragma once
// What the register benchmarks share: new databases to work on, filling
// tables fast, the best of a few timed runs, and the figure line with its
// reference and ratio; the ten-year databases (--data DIR) and the line that
// sets both sizes side by side.
#include "FbDatabase.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "TenYearData.h"
#include "dGlobal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
    bool Connect() { return dm.Connect("OXRKBV.FDB", "STATIC.FDB"); }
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

inline void Report(const char* what, double ms, double ref, double limit) {
    std::printf("%-44s %9.1f ms  reference %9.1f ms  ratio %.2f (limit %.0f)\n", what, ms, ref, ms / ref,
                limit);
}

}  // namespace oxr::bench
