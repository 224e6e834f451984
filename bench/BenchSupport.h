#pragma once
// What the register benchmarks share: new databases to work on, filling
// tables fast, the best of a few timed runs, and the figure line with its
// reference and ratio.
#include "FbDatabase.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "dGlobal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace oxr::bench {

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
