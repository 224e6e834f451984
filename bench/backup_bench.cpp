// Backup and restore of a register database of realistic size (50,000
// animals with history, 500,000 readings, 5,000 registers), each next to gbak
// alone on the same file, measured in the same run:
// - the program's backup (detach, gbak to a temporary name, rename, reattach)
//   against "gbak -b";
// - the checked restore (gbak -c to a temporary file, open and read every
//   table, swap the files) against "gbak -rep".
// Targets: backup at most 1.2x, restore at most 1.5x. The deep data check's
// time on the same database is printed too. With --data DIR all of it also on
// the ten-year register, one run each.
//   backup_bench [animals] [--data DIR]   (default 50,000; readings 10 and history 2 per animal)
#include "BenchSupport.h"
#include "BackupRestore.h"
#include "ExchangeProgress.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "dGlobal.h"
#include "uActivation.h"
#include "uGlobFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace oxr;

namespace {

constexpr int kRepeats = 2;
constexpr int kReadings = 10;  // per animal
constexpr int kRegisters = 5000;

void build(const QString& path, int animals) {
    CreateRegisterDatabase(path, true);
    FbDatabase db;
    db.database = path;
    db.embeddedOnly = true;
    db.Open();
    const char* types = "ADTI";
    bench::InsertRows(
        db,
        "INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, PERMIT_NO) VALUES (:N, :T, "
        "'P', 'H0001', :P)",
        kRegisters, [&](int i) -> std::vector<Variant> {
            return {i + 1, QString(QChar::fromLatin1(types[i % 4])), QStringLiteral("P%1").arg(i + 1)};
        });
    // Every fifth animal has left: an arrival, then a departure.
    bench::InsertRows(
        db,
        "INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, ESTAB_CDE, ESTAB_EDI, LSKEEP_KEY, LSKEEP_EDI, SB_CDE, "
        "SB_EDI, ANIMAL_ACTIVE, ANIMAL_STAT, TAG_TYPE, ANIMAL_TYPE, TAG_DATE, ANIMAL_CLASS, SUB_HERD_NO, "
        "VID, REMARK) VALUES (:N, :T, 'E1001', 2001, 'K100001', 100001, 'ARV1', 3001, :A, 'A', 1, 1, "
        "'01-02-2020', 1, 1, :V, :R)",
        animals, [&](int i) -> std::vector<Variant> {
            return {i + 1, QString::number(100000000 + i), i % 5 == 4 ? "I" : "A",
                    QStringLiteral("V-%1").arg(i), QStringLiteral("bench animal")};
        });
    bench::InsertRows(
        db,
        "INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, REGISTER_TYPE, REGISTER_NO, REF_PAGE, UPD_DATE_TIME, "
        "TRN_TYPE) VALUES (:N, :S, :T, :R, 'Tagged', '03-01-2021', :Y)",
        animals * 2, [&](int i) -> std::vector<Variant> {
            const int a = i / 2;
            const bool second = i % 2 == 1;
            const bool left = a % 5 == 4;
            // The second row of an animal still here is a class change.
            if (second && !left) return {a + 1, 2, Variant(), Variant(), 2};
            return {a + 1, second ? 2 : 1, second ? "D" : "A",
                    second ? 2 + (a % 1250) * 4 : 1 + (a % 1250) * 4, 1};
        });
    bench::InsertRows(
        db, "INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, :W, 'obs')",
        animals * kReadings, [&](int i) -> std::vector<Variant> {
            const QDateTime when = QDateTime(QDate(2022, 1, 1), QTime(6, 0)).addDays(i % kReadings * 30);
            return {i / kReadings + 1, DB_DateTime(when), 200 + i % 300};
        });
}

double timeOnce(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    if (!work()) {
        bench::Fail("a step failed");
    }
    return t.nsecsElapsed() / 1e6;
}

bool gbak(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("gbak"), args + QStringList{"-USER", "sysdba", "-PASSWORD", "pinecrest"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak: %s\n", p.readAll().constData());
        return false;
    }
    return true;
}

void report(const char* what, double ms, const char* ref, double refMs, double limit) {
    std::printf("%-22s %9.1f ms   %-16s %9.1f ms   ratio %.2f (limit %.1f)\n", what, ms, ref, refMs,
                ms / refMs, limit);
}

struct Figures {
    bench::Measured backup, restore;
    double deep = 0;
    long long combined = 0, changed = 0;
};

// Backups and restores of `live` (the current folder's OXRKBV.FDB), best of
// `repeats`, then the deep check on the restored database.
Figures measure(const QString& live, const QString& folder, int repeats) {
    Figures out;
    QDir().mkpath(QString::fromLatin1(kBackupFolder));
    const QString plain = QDir(folder).filePath("plain.fbk");
    out.backup.ref = bench::BestOf(repeats, [&] {
        QFile::remove(plain);
        return timeOnce([&] { return gbak({"-B", live, plain}); });
    });
    FbDatabase db;
    db.database = live;
    db.embeddedOnly = true;
    db.Open();
    QString backupName;
    out.backup.ms = bench::BestOf(repeats, [&] {
        if (!backupName.isEmpty()) QFile::remove(QString::fromLatin1(kBackupFolder) + "/" + backupName);
        return timeOnce([&] {
            const TBackupResult r = BackupDatabase({db, QStringLiteral("BENCH")});
            backupName = r.fileName;
            if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return r.ok && r.reattached;
        });
    });

    // Restores of the same backup.
    const QString copy = QDir(folder).filePath("COPY.FDB");
    out.restore.ref = bench::BestOf(repeats, [&] {
        return timeOnce([&] { return gbak({"-REP", plain, copy}); });
    });
    QFile::remove(copy);
    QFile::remove(plain);
    out.restore.ms = bench::BestOf(repeats, [&] {
        if (!db.Connected()) db.Open();
        QString kept;
        const double ms = timeOnce([&] {
            const TRestoreResult r = RestoreDatabase({db, backupName});
            kept = r.keptFile;
            if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return r.ok;
        });
        QFile::remove(kept);
        return ms;
    });
    QFile::remove(QString::fromLatin1(kBackupFolder) + "/" + backupName);

    // The deep check on the restored database.
    TdmGlobal dm;
    if (!dm.Connect(live, QString())) {
        bench::Fail("cannot open the restored database");
    }
    TSilentProgress progress;
    QStringList combineLog, statusLog;
    out.deep = timeOnce([&] {
        CombineDuplicateAnimals(dm, progress, combineLog);
        CheckAnimalStatus(dm, progress, statusLog);
        return true;
    });
    out.combined = combineLog.size();
    out.changed = statusLog.size();
    return out;
}

void print(const char* what, const Figures& f) {
    std::printf("%s\n", what);
    report("  program backup", f.backup.ms, "gbak -b", f.backup.ref, 1.2);
    report("  checked restore", f.restore.ms, "gbak -rep", f.restore.ref, 1.5);
    std::printf("  %-20s %9.1f ms   (%lld rows combined, %lld status changes)\n", "deep data check", f.deep,
                f.combined, f.changed);
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString data = bench::TakeDataArgument(argc, argv);
    const int animals = argc > 1 ? std::atoi(argv[1]) : 50000;
    ScopedScriptedDialogs dialogs;
    Figures small;
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        const QString live = dir.filePath("OXRKBV.FDB");
        build(live, animals);
        std::printf("%d animals, %d readings, %d history rows, %d registers; database %lld MB; best of %d\n",
                    animals, animals * kReadings, animals * 2, kRegisters, QFileInfo(live).size() >> 20,
                    kRepeats);
        small = measure(live, dir.path(), kRepeats);
    }
    print("own database", small);
    if (!data.isEmpty()) {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        if (!bench::CopyTenYearData(data, dir.path())) return 1;
        const QString live = dir.filePath("OXRKBV.FDB");
        std::printf("ten years: database %lld MB; one run each\n", QFileInfo(live).size() >> 20);
        const Figures large = measure(live, dir.path(), 1);
        print("ten years", large);
        std::printf("growth: backup %.2f, restore %.2f (limit 1.25); deep check %.1f times\n",
                    large.backup.Ratio() / small.backup.Ratio(),
                    large.restore.Ratio() / small.restore.Ratio(), large.deep / small.deep);
    }
    if (!dialogs.shown.empty())
        std::fprintf(stderr, "messages: %s\n", qPrintable(dialogs.Texts().join('\n')));
    return 0;
}

int main(int argc, char** argv) {
    return bench::Main([&] { return run(argc, argv); });
}
