#pragma once
// A register kept for ten years by one large keeper, made once into a folder
// and reused by the benchmarks (`--data DIR`): the register and static
// databases, written by prepared statements of their own.
//
// Every animal belongs to keeper K1 (1) on establishment E1 (11) with stock
// brand S1 (21), Velmora herd H0000001 (31); animal i (1..animals) arrived on
// an arrival register, and unless it is one of the active ones (every
// animals/active-th) left on a departure register or, one in ten, a
// termination register. Active animals were read four times in the four
// weeks up to kEventDay, a quarter of them not on that day; every reading is
// a weighing. Tags are 500000000 + i; every replacements/animals-th animal
// got its tag as a replacement of 400000000 + i.
#include <QDate>
#include <QString>
#include <functional>

namespace oxr::bench {

struct TenYearShape {
    int animals = 1000000;
    int active = 50000;
    long long readings = 10000000;
    int history = 2000000;  // ANIMAL_TRN rows: movements and class changes
    int registers = 50000;
    int replacements = 100000;
    int dams = 2000;  // active dams with two active calves each

    // The same keeper with its 50,000 animals and no past: all active, a
    // twentieth of everything else.
    static TenYearShape Small();
};

// The identity of the keeper and the dates every benchmark finds.
struct TenYear {
    static constexpr int kKeeperEdi = 1, kEstabEdi = 11, kBrandEdi = 21, kHerdEdi = 31;
    static constexpr const char* kKeeper = "K1";
    static constexpr const char* kEstab = "E1";
    static constexpr const char* kBrand = "S1";
    static constexpr const char* kHerd = "H0000001";
    static constexpr int kSubHerds = 40, kClasses = 5, kBreeds = 20;
    static QDate FirstDay() { return QDate(2016, 3, 10); }
    static QDate EventDay() { return QDate(2026, 3, 10); }
    // Keys of animals: the active ones are every `step`-th.
    static int Step(const TenYearShape& s) { return s.animals / s.active; }
    static int ActiveAnimal(const TenYearShape& s, int rank) { return (rank + 1) * Step(s); }
    static QString Tag(int animal) { return QString::number(500000000 + animal); }
};

// Facts of a made folder the benchmarks need to find their rows.
struct TenYearFacts {
    TenYearShape shape;
    int maxAnimal = 0, maxRegister = 0;
    int bigDeparture = 0, bigDepartureAnimals = 0;    // the largest departure register
    int lastDeparture = 0, lastDepartureAnimals = 0;  // the newest departure register
    int previousDeparture = 0;                        // the one before it
};

// Writes OXRKBV.FDB and STATIC.FDB into `folder` (which must not hold them).
// `say` hears a line per step. False, with the reason in `error`, on failure.
bool MakeTenYearData(const QString& folder, const TenYearShape& shape, QString* error,
                     const std::function<void(const QString&)>& say = {});

// Reads the facts back from a made register database.
TenYearFacts ReadTenYearFacts(const QString& registerDatabase);

// `--data DIR` among the arguments: DIR, taken out of argc/argv; empty when absent.
QString TakeDataArgument(int& argc, char** argv);

// Copies the two databases of a made folder into `into`, so a benchmark may
// write. False when the folder holds no made data.
bool CopyTenYearData(const QString& dataFolder, const QString& into);

}  // namespace oxr::bench
