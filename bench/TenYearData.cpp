/*
 * Builds a register database and a static database shaped like ten years of one farm, plus a facts
 * file that benchmarks read back. Plan decides everything once: each animal's arrival and leaving
 * day, whether it stays active, and the arrival and exit registers it belongs to. The row writers
 * then fill one table each from that plan through Inserter, which batches commits. MakeTenYearData
 * fixes the order: indexes off, rows in, indexes back on, forced writes restored, facts written
 * last. TakeDataArgument, CopyTenYearData and ReadTenYearFacts let a benchmark find a generated
 * folder, copy it and learn its numbers.
 */
#include "TenYearData.h"

#include "FbDatabase.h"
#include "Schemas.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace oxr::bench {

// A reduced shape; fields not set here, dams among them, keep their defaults.
TenYearShape TenYearShape::Small() {
    TenYearShape s;
    s.animals = 50000;
    s.active = 50000;
    s.readings = 500000;
    s.history = 100000;
    s.registers = 2500;
    s.replacements = 5000;
    return s;
}

namespace {

// Written last by MakeTenYearData, and one of the three files CopyTenYearData requires.
const QString kFactsFile = QStringLiteral("TENYEAR.TXT");

// The i-th of `count` shares of `total`, spread so they add up exactly.
long long share(long long total, long long count, long long i) {
    // Each share is the difference of two floor divisions, so the shares telescope to exactly
    // `total`. For example, share(10, 3, i) gives 3, 3 and 4.
    return (i + 1) * total / count - i * total / count;
}
// When total ≤ count this picks exactly `total` evenly spaced indexes. For example, picked(2, 5,
// i) is true only for i = 2 and i = 4.
bool picked(long long total, long long count, long long i) {
    return share(total, count, i) > 0;
}

// One prepared insert; commits every so many rows so no transaction grows
// without end.
class Inserter {
public:
    Inserter(FbDatabase& db, const QString& sql) : db_(db), sql_(sql) {}
    // Rolls back whatever this connection has uncommitted, including rows that other Inserters on
    // the same database added since the last commit.
    ~Inserter() {
        if (db_.InTransaction()) db_.Rollback();  // only when a row failed
    }
    void Done() {
        if (db_.InTransaction()) db_.Commit();
    }
    // The pointers in params_ point into the initializer list, which lives only for this call, so
    // they are rebuilt each time.
    void Row(std::initializer_list<Variant> values) {
        if (!db_.InTransaction()) db_.StartTransaction();
        params_.clear();
        for (const Variant& v : values) params_.push_back(&v);
        db_.Execute(db_.Prepare(sql_), params_);
        // Counts only this inserter's rows, but commits the shared transaction of db_, so rows
        // from other inserters on the same database are committed with them.
        if (++rows_ % 200000 == 0) db_.Commit();
    }
    long long Rows() const { return rows_; }

private:
    FbDatabase& db_;
    QString sql_;
    std::vector<const Variant*> params_;
    long long rows_ = 0;
};

// What happens to each animal, decided once and read by every table.
struct Plan {
    TenYearShape s;
    int days = 0;                                          // first day to the event day
    std::vector<int> arrive;                               // day numbers from the first day, by animal - 1
    std::vector<int> leave;                                // 0 for an active animal
    std::vector<int> arrivalRegister, exitRegister, rank;  // rank: of an active animal, else -1
    std::vector<char> exitType;                            // 'D', 'T' or 0
    struct Reg {
        char type = 'A';
        int lastDay = 0, animals = 0;
    };
    std::vector<Reg> registers;  // by register number - 1
    TenYearFacts facts;

    // Animals are numbered from 1 and stored at index animal - 1. Arrivals rise with the animal
    // number, every step-th animal becomes active until `active` of them are ranked, and the rest
    // leave as departures or terminations. Registers are then laid out as arrival registers first,
    // then departure registers, then termination registers.
    explicit Plan(const TenYearShape& shape) : s(shape) {
        const int n = s.animals;
        days = static_cast<int>(TenYear::FirstDay().daysTo(TenYear::EventDay()));
        arrive.resize(n);
        leave.assign(n, 0);
        rank.assign(n, -1);
        exitType.assign(n, 0);
        arrivalRegister.resize(n);
        exitRegister.assign(n, 0);
        const int step = TenYear::Step(s);
        std::vector<int> departed, terminated;
        for (int i = 1; i <= n; ++i) {
            const int k = i - 1;
            // Arrivals spread linearly over all but the last 60 days. For example, with days =
            // 3650 and n = 50000, index 25000 arrives on day 25000 * 3590 / 50000 = 1795.
            arrive[k] = static_cast<int>(static_cast<long long>(k) * (days - 60) / n);
            // Ranks run 0, 1, 2, … in animal order. With a step of 3, animals 3, 6, 9, … get ranks
            // 0, 1, 2, … until `active` ranks are handed out.
            if (i % step == 0 && i / step <= s.active) {
                rank[k] = i / step - 1;
                continue;
            }
            // A stay of 200 to 1699 days, capped to the day before the event. For example, animal
            // 1 stays 200 + 7919 % 1500 = 619 days.
            leave[k] = std::min(days - 1, arrive[k] + 200 + static_cast<int>((i * 7919LL) % 1500));
            // Every animal numbered …7 that is not active is terminated; the others depart.
            exitType[k] = i % 10 == 7 ? 'T' : 'D';
            (exitType[k] == 'T' ? terminated : departed).push_back(k);
        }
        // Half the registers are arrivals, two fifths departures, and the remainder terminations.
        // For example, 2500 registers give 1250, 1000 and 250.
        const int nA = s.registers / 2, nD = s.registers * 2 / 5, nT = s.registers - nA - nD;
        registers.resize(s.registers);
        for (int k = 0; k < n; ++k) {
            // Consecutive animals fill the arrival registers in blocks of about n / nA each.
            const int r = static_cast<int>(static_cast<long long>(k) * nA / n);
            arrivalRegister[k] = r + 1;
            registers[r].lastDay = std::max(registers[r].lastDay, arrive[k]);
            ++registers[r].animals;
        }
        // Stable sort by leaving day, so the registers filled in order below hold animals that
        // left on later days, with ties keeping animal order.
        auto byDay = [&](std::vector<int>& v) {
            std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return leave[a] < leave[b]; });
        };
        byDay(departed);
        byDay(terminated);
        // Departures: the newest register holds a day's loading of 2,000, one
        // in the middle years a dispersal sale of 50,000, the rest share.
        std::vector<int> sizes(nD, 0);
        const int total = static_cast<int>(departed.size());
        if (nD >= 3 && total > 0) {
            // For example, 400000 departures give a last register of 2000, a big one of 50000, and
            // 348000 shared by the other nD - 2 registers.
            const int last = std::min(2000, total / 10), big = std::min(50000, total / 4);
            sizes[nD - 1] = last;
            sizes[nD / 2] = big;
            const int rest = total - last - big;
            for (int r = 0, j = 0; r < nD; ++r) {
                if (r == nD - 1 || r == nD / 2) continue;
                sizes[r] = static_cast<int>(share(rest, nD - 2, j++));
            }
        } else if (nD > 0) {
            for (int r = 0; r < nD; ++r) sizes[r] = static_cast<int>(share(total, nD, r));
        }
        // Hands out consecutive runs of `animals` to registers first … first + count - 1 according
        // to `counts`, and records each register's latest leaving day.
        auto assign = [&](const std::vector<int>& animals, int first, int count, char type,
                          const std::vector<int>& counts) {
            for (int r = 0, at = 0; r < count; ++r) {
                Reg& reg = registers[first + r - 1];
                reg.type = type;
                for (int j = 0; j < counts[r]; ++j, ++at) {
                    const int k = animals[at];
                    exitRegister[k] = first + r;
                    reg.lastDay = std::max(reg.lastDay, leave[k]);
                    ++reg.animals;
                }
                // An empty register takes the last day of the register before it, so register days
                // never step back; the first one of a group gets day 0.
                if (reg.animals == 0) reg.lastDay = r == 0 ? 0 : registers[first + r - 2].lastDay;
            }
        };
        assign(departed, nA + 1, nD, 'D', sizes);
        std::vector<int> tSizes(nT);
        // Needs the terminations in leaving-day order from byDay, so later registers cover later
        // days.
        for (int r = 0; r < nT; ++r) tSizes[r] = static_cast<int>(share(terminated.size(), nT, r));
        assign(terminated, nA + nD + 1, nT, 'T', tSizes);

        facts.shape = s;
        facts.maxAnimal = n;
        facts.maxRegister = s.registers;
        // With fewer than three departure registers there is no separate big or last register, and
        // these facts keep their defaults.
        if (nD >= 3) {
            facts.bigDeparture = nA + 1 + nD / 2;
            facts.bigDepartureAnimals = registers[facts.bigDeparture - 1].animals;
            facts.lastDeparture = nA + nD;
            facts.lastDepartureAnimals = registers[facts.lastDeparture - 1].animals;
            facts.previousDeparture = nA + nD - 1;
        }
    }
    // Turns a day number from Plan into a date counted from the first day.
    QDate Day(int d) const { return TenYear::FirstDay().addDays(d); }
};

// Indexed by class number - 1; kGenders gives the matching gender.
const char* const kClassNames[] = {"Cow", "Bull", "Heifer", "Ox", "Calf"};
const char* const kGenders[] = {"F", "M", "F", "M", "F"};

// Fixed rows in the register database. Their keys line up with staticRows: keeper K%07d with EDI
// 200000 + k, and excluded herd G%07d.
void fixtureRows(FbDatabase& db) {
    db.StartTransaction();
    db.Exec(QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES ('K1', 1)"));
    // Fifty more keepers served by the installation, one herd of each excluded.
    for (int i = 0; i < 50; ++i) {
        // Every twentieth keeper from 0 to 980, all among the thousand keepers of the static
        // database.
        const int k = i * 20;
        db.Exec(QStringLiteral("INSERT INTO LSKEEP (LSKEEP_KEY, LSKEEP_EDI) VALUES (:K, :E)"),
                {{QStringLiteral("K"), QStringLiteral("K%1").arg(k, 7, 10, QLatin1Char('0'))},
                 {QStringLiteral("E"), 200000 + k}});
        db.Exec(QStringLiteral("INSERT INTO HERD_EXCLUDE (HERD_ID, LSKEEP_KEY) VALUES (:H, :K)"),
                {{QStringLiteral("H"), QStringLiteral("G%1").arg(k, 7, 10, QLatin1Char('0'))},
                 {QStringLiteral("K"), QStringLiteral("K%1").arg(k, 7, 10, QLatin1Char('0'))}});
    }
    // Sub-herd, class, breed and address rows numbered from 1, which animalRows uses for its
    // values.
    for (int h = 1; h <= TenYear::kSubHerds; ++h)
        db.Exec(QStringLiteral("INSERT INTO SUB_HERD (SUB_HERD_NO, ESTAB_CDE, SUB_HERD_DESC, SHORT_DESC) "
                               "VALUES (:N, 'E1', :D, :S)"),
                {{QStringLiteral("N"), h},
                 {QStringLiteral("D"), QStringLiteral("Camp %1").arg(h)},
                 {QStringLiteral("S"), QStringLiteral("C%1").arg(h)}});
    for (int c = 1; c <= TenYear::kClasses; ++c)
        db.Exec(QStringLiteral("INSERT INTO ANML_CLASS (CLASS_NO, ANML_TYPE, CLASS_DESC, SHORT_DESC, GEND, "
                               "RPT_GRP, ANML_CLASS) VALUES (:N, 1, :D, :S, :G, :R, :N)"),
                {{QStringLiteral("N"), c},
                 {QStringLiteral("D"), QString::fromLatin1(kClassNames[c - 1])},
                 {QStringLiteral("S"), QString::fromLatin1(kClassNames[c - 1]).toUpper()},
                 {QStringLiteral("G"), QString::fromLatin1(kGenders[c - 1])},
                 {QStringLiteral("R"), c == 5 ? QStringLiteral("Young") : QStringLiteral("Adult")}});
    db.Exec(
        QStringLiteral("INSERT INTO SYS_ADDR (ADDR_NO, NAME, ADDR_1, TEL_WRK, E_MAIL, OXR_KEY) VALUES "
                       "(0, 'Ten Year Farming', 'Farm road 1', '011 555 0100', 'office@tenyear.example', "
                       "'0A1B2C3D')"));
    db.Commit();
}

// One upload run per week, then one register row per planned register.
void registerRows(FbDatabase& db, const Plan& p) {
    Inserter runs(db,
                  QStringLiteral("INSERT INTO UP_LOAD_RUN (RUN, UPD_DATE, METHOD) VALUES (:R, :D, 'FTP')"));
    // Run w + 1 is dated on the last day of week w. A register's run below, lastDay / 7 + 1, is
    // therefore the week holding its last day; for example, day 20 gives run 3, dated day 20.
    for (int w = 0; w <= p.days / 7; ++w) runs.Row({w + 1, p.Day(w * 7 + 6)});
    Inserter regs(
        db, QStringLiteral("INSERT INTO REGISTER (REGISTER_NO, REGISTER_TYPE, REG_STAT, HERD_ID, HERD_EDI, "
                           "PERMIT_NO, PERMIT_DATE, DEP_DATE, REF_TYPE, REF_HERD_ID, REF_HERD_EDI, "
                           "REF_ESTAB_CDE, REF_ESTAB_EDI, UP_LOAD_RUN, UPD_DATE_TIME) VALUES (:N, :T, 'P', "
                           "'H0000001', 31, :P, :PD, :DD, 'H', :RH, :RHE, :RE, :REE, :U, :UD)"));
    const Variant herdId = QStringLiteral("H0000001");
    for (int r = 0; r < static_cast<int>(p.registers.size()); ++r) {
        const Plan::Reg& reg = p.registers[r];
        // Counterparty herds G0000000 to G0000499 and establishments X000 to X499 exist in
        // staticRows with the same EDI offsets.
        const int other = r % 500;
        const QDate day = p.Day(reg.lastDay);
        // The permit is dated two days before the register's last day, which is also its departure
        // date and update time.
        regs.Row({r + 1, QString(QChar::fromLatin1(reg.type)),
                  QStringLiteral("P%1").arg(r + 1, 6, 10, QLatin1Char('0')), day.addDays(-2), day,
                  QStringLiteral("G%1").arg(other, 7, 10, QLatin1Char('0')), 400000 + other,
                  QStringLiteral("X%1").arg(other, 3, 10, QLatin1Char('0')), 5000 + other,
                  reg.lastDay / 7 + 1, day});
    }
    runs.Done();
    regs.Done();
}

// One ANIMAL row per animal. Active ranks decide the class, breed and sub-herd of active animals;
// the animal number decides them for the rest.
void animalRows(FbDatabase& db, const Plan& p, const std::function<void(const QString&)>& say) {
    Inserter ins(
        db,
        QStringLiteral("INSERT INTO ANIMAL (ANIMAL_NO, TAG_NO, VID, ANIMAL_STAT, ANIMAL_ACTIVE, TAG_TYPE, "
                       "ANIMAL_TYPE, ANIMAL_CLASS, ANML_BREED, PRODTN_TYPE, SUB_HERD_NO, LSKEEP_KEY, "
                       "LSKEEP_EDI, ESTAB_CDE, ESTAB_EDI, SB_CDE, SB_EDI, TAG_DATE, BIRTH_DATE, REMARK, "
                       "SRC_REF, QTY, UPD_DATE_TIME, DAM_NO) VALUES (:N, :T, :V, :ST, :A, 1, 1, :C, :B, 102, "
                       ":H, 'K1', 1, 'E1', 11, 'S1', 21, :TD, :BD, :R, :SR, 1, :U, :DAM)"));
    const Variant born = QStringLiteral("A"), arrived = QStringLiteral("N"), active = QStringLiteral("A"),
                  gone = QStringLiteral("I"), remark = QStringLiteral("weaned early");
    const int dams = p.s.dams;
    for (int i = 1; i <= p.s.animals; ++i) {
        const int k = i - 1, r = p.rank[k];
        const QDate tagged = p.Day(p.arrive[k]);
        int cls, breed, herd, dam = 0;
        if (r >= 0) {
            // The first `dams` active ranks are all class 1; the rest cycle through the classes.
            cls = r < dams ? 1 : r % TenYear::kClasses + 1;
            breed = r % TenYear::kBreeds + 1;
            herd = r % TenYear::kSubHerds + 1;
            // Ranks dams … 3·dams - 1 get two calves per dam: ranks dams and dams + 1 share the
            // dam of rank 0.
            if (r >= dams && r < 3 * dams) dam = TenYear::ActiveAnimal(p.s, (r - dams) / 2);
        } else {
            cls = i % TenYear::kClasses + 1;
            breed = i % TenYear::kBreeds + 1;
            herd = i % TenYear::kSubHerds + 1;
            // Among animals that left, every fifth one past 1000 has the animal 1000 numbers
            // earlier as its dam.
            if (i % 5 == 0 && i > 1000) dam = i - 1000;
        }
        // The update time is the tag date for active animals and the leaving day for the others.
        const QDate left = r >= 0 ? tagged : p.Day(p.leave[k]);
        ins.Row({i, TenYear::Tag(i), QStringLiteral("V%1").arg(i), i % 3 == 1 ? arrived : born,
                 r >= 0 ? active : gone, cls, breed, herd, tagged, tagged.addDays(-(i % 400)),
                 i % 50 == 0 ? remark : Variant(),
                 QStringLiteral("P%1").arg(p.arrivalRegister[k], 6, 10, QLatin1Char('0')), left, dam});
        // Progress every 250000 animals, when a callback was given.
        if (i % 250000 == 0 && say) say(QStringLiteral("  ANIMAL %1").arg(i));
    }
    ins.Done();
}

void historyRows(FbDatabase& db, const Plan& p, const std::function<void(const QString&)>& say) {
    Inserter ins(db, QStringLiteral("INSERT INTO ANIMAL_TRN (ANIMAL_NO, TRN_SEQ, TRN_TYPE, REGISTER_TYPE, "
                                    "REGISTER_NO, REF_PAGE, DEATH, REMARKS, FROM_REF, TO_REF, FROM_DESCR, "
                                    "TO_DESCR, UPD_DATE_TIME) VALUES (:N, :S, :T, :RT, :R, :P, :D, :RM, :F, "
                                    ":TO, :FD, :TD, :U)"));
    // ANIMAL_TRN gets an arrival row per animal, an exit row per animal that left, and
    // class-change rows for `extras` animals. This makes the total equal to `history` whenever
    // that lies between n + inactive and 2n + inactive.
    const long long n = p.s.animals;
    long long inactive = 0;
    for (char t : p.exitType) inactive += t != 0;
    // For example, with history 100000, 50000 animals and none inactive, extras = 50000, so picked
    // chooses every animal.
    const long long extras = std::clamp<long long>(p.s.history - n - inactive, 0, n);
    const Variant a = QStringLiteral("A"), calf = QStringLiteral("CALF");
    for (int i = 1; i <= p.s.animals; ++i) {
        const int k = i - 1;
        int seq = 1;
        const QDate in = p.Day(p.arrive[k]);
        // Sequence 1 is always the arrival row, filed against the animal's arrival register.
        ins.Row({i, seq++, 1, a, p.arrivalRegister[k], QStringLiteral("Page %1").arg(i % 40 + 1), Variant(),
                 Variant(), Variant(), Variant(), Variant(), Variant(), in});
        // A calf becomes the class after its own, upper-cased in TO_REF, 100 days after arrival.
        if (picked(extras, n, k)) {
            const QString to = QString::fromLatin1(kClassNames[(i + 1) % TenYear::kClasses]);
            ins.Row({i, seq++, 2, Variant(), Variant(), Variant(), Variant(), Variant(), calf, to.toUpper(),
                     QStringLiteral("Calf"), to, in.addDays(100)});
        }
        // The exit row takes the next sequence (2 or 3), the register type D or T, and, for a
        // termination, a DEATH value from 1 to 3.
        if (p.exitType[k]) {
            const bool died = p.exitType[k] == 'T';
            ins.Row({i, seq, 1, QString(QChar::fromLatin1(p.exitType[k])), p.exitRegister[k],
                     QStringLiteral("Page %1").arg(i % 40 + 1), died ? Variant(i % 3 + 1) : Variant(),
                     died ? Variant(QStringLiteral("found in camp")) : Variant(), Variant(), Variant(),
                     Variant(), Variant(), p.Day(p.leave[k])});
        }
        if (i % 250000 == 0 && say) say(QStringLiteral("  ANIMAL_TRN of %1 animals").arg(i));
    }
    ins.Done();
}

void readingRows(FbDatabase& db, const Plan& p, const std::function<void(const QString&)>& say) {
    Inserter ins(db, QStringLiteral("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, "
                                    ":W, :R)"));
    // For example, 500000 readings over 50000 active animals and no inactive ones give each active
    // animal share(500000, 50000, r) = 10 readings.
    const long long active = p.s.active, inactive = p.s.animals - p.s.active;
    // Active animals get twenty readings each where the total allows,
    // inactive ones the rest.
    const long long activeTotal =
        inactive == 0 ? p.s.readings : std::min(20LL, p.s.readings / active) * active;
    const long long inactiveTotal = p.s.readings - activeTotal;
    const QDate event = TenYear::EventDay();
    const Variant obs = QStringLiteral("obs");
    long long k0 = 0;
    for (int i = 1; i <= p.s.animals; ++i) {
        const int k = i - 1, r = p.rank[k];
        if (r >= 0) {
            // An active animal's readings are its evenly spread older ones plus four weekly ones
            // at the end; older is 0 when its share is below 4.
            const int count = static_cast<int>(share(activeTotal, active, r));
            const int older = std::max(0, count - 4);
            const QDate from = p.Day(p.arrive[k]);
            // Older readings fall strictly inside the span from arrival to 29 days before the
            // event, at (j + 1) / (older + 1) of the way.
            const int span = static_cast<int>(from.daysTo(event.addDays(-29)));
            for (int j = 0; j < older; ++j)
                ins.Row({i,
                         Variant(from.addDays(static_cast<long long>(j + 1) * span / (older + 1)),
                                 QTime(6, 0).addSecs((i * 37 + j * 1013) % 36000)),
                         150.0 + j * 12.5 + i % 50, Variant()});
            // The last four weeks, a quarter not read on the event day itself.
            for (int week = 0; week < 4; ++week) {
                // Weeks fall 21, 14, 7 and 0 days before the event. Every fourth rank has its last
                // reading moved one day later.
                const int skip = week == 3 && r % 4 == 0 ? 1 : 0;
                ins.Row({i, Variant(event.addDays(7 * (week - 3) + skip), QTime(8, 0).addSecs(r % 36000)),
                         300.0 + week, obs});
            }
        } else {
            // k0 counts inactive animals in animal order, so the shares of inactiveTotal add up
            // exactly.
            const int count = static_cast<int>(share(inactiveTotal, inactive, k0++));
            const int from = p.arrive[k], stay = p.leave[k] - from;
            for (int j = 0; j < count; ++j)
                ins.Row({i,
                         Variant(p.Day(from +
                                       static_cast<int>(static_cast<long long>(j + 1) * stay / (count + 1))),
                                 QTime(6, 0).addSecs((i * 37 + j * 1013) % 36000)),
                         150.0 + j * 12.5 + i % 50, Variant()});
        }
        if (i % 100000 == 0 && say)
            say(QStringLiteral("  RFID_TRN of %1 animals, %2 rows").arg(i).arg(ins.Rows()));
    }
    ins.Done();
}

// Tag replacements for `replacements` evenly picked animals. The old tag is a plain number, the
// new one is the animal's tag, dated 30 days after arrival.
void replacementRows(FbDatabase& db, const Plan& p) {
    Inserter ins(db,
                 QStringLiteral("INSERT INTO TAG_REPL (OLD_TAG, NEW_TAG, ANIMAL_NO, REPL_DATE, UP_LOAD_RUN) "
                                "VALUES (:O, :N, :A, :D, :U)"));
    for (int i = 1; i <= p.s.animals; ++i) {
        const int k = i - 1;
        if (!picked(p.s.replacements, p.s.animals, k)) continue;
        // Arrivals end 60 days before the event, so day + 30 stays within the weeks that
        // registerRows gave runs.
        const int day = p.arrive[k] + 30;
        ins.Row({QString::number(400000000 + i), TenYear::Tag(i), i, p.Day(day), day / 7 + 1});
    }
    ins.Done();
}

// Lookup rows in the static database. Their keys match those used by fixtureRows and registerRows.
void staticRows(FbDatabase& st) {
    Inserter keepers(st, QStringLiteral("INSERT INTO LIT_LSKEEP (LSKEEP_KEY, LSKEEP_EDI, FULL_NAME, SURNAME, "
                                        "ID_NO, LSKEEP_STAT, TEL_NO) VALUES (:K, :E, :F, :S, :I, 'Y', :T)"));
    keepers.Row({QStringLiteral("K1"), 1, QStringLiteral("TEN YEAR FARMING"), QStringLiteral("FARMING"),
                 QStringLiteral("6501015800081"), QStringLiteral("011 555 0100")});
    // Keepers K0000000 to K0000999, one thousand of them.
    for (int k = 0; k < 1000; ++k)
        keepers.Row({QStringLiteral("K%1").arg(k, 7, 10, QLatin1Char('0')), 200000 + k,
                     QStringLiteral("KEEPER %1").arg(k), QStringLiteral("SURNAME %1").arg(k),
                     QString::number(7000000 + k), QStringLiteral("012 %1").arg(k)});
    Inserter estabs(st, QStringLiteral("INSERT INTO LIT_ESTAB (ESTAB_CDE, ESTAB_EDI, ESTAB_NAME, ESTAB_TYPE, "
                                       "DISTRICT_NO, FARM_NO) VALUES (:C, :E, :N, 'FARM', :D, :F)"));
    estabs.Row({QStringLiteral("E1"), 11, QStringLiteral("TEN YEAR FARM"), 1, QStringLiteral("F1")});
    for (int e = 0; e < 500; ++e)
        estabs.Row({QStringLiteral("X%1").arg(e, 3, 10, QLatin1Char('0')), 5000 + e,
                    QStringLiteral("FARM %1").arg(e), e % 20 + 1, QStringLiteral("F%1").arg(e + 2)});
    Inserter brands(st, QStringLiteral("INSERT INTO LIT_SB (SB_CDE, SB_EDI) VALUES (:C, :E)"));
    brands.Row({QStringLiteral("S1"), 21});
    for (int b = 0; b < 900; ++b)
        brands.Row({QStringLiteral("B%1").arg(b, 3, 10, QLatin1Char('0')), 6000 + b});
    Inserter herds(st,
                   QStringLiteral("INSERT INTO LIT_HERD (HERD_ID, HERD_EDI, LSKEEP_KEY, ESTAB_CDE, SB_CDE) "
                                  "VALUES (:H, :E, :K, :C, :S)"));
    herds.Row(
        {QStringLiteral("H0000001"), 31, QStringLiteral("K1"), QStringLiteral("E1"), QStringLiteral("S1")});
    // Herds cycle through the keepers, establishments and brands above, so each herd row refers to
    // rows that exist.
    for (int h = 0; h < 20000; ++h)
        herds.Row({QStringLiteral("G%1").arg(h, 7, 10, QLatin1Char('0')), 400000 + h,
                   QStringLiteral("K%1").arg(h % 1000, 7, 10, QLatin1Char('0')),
                   QStringLiteral("X%1").arg(h % 500, 3, 10, QLatin1Char('0')),
                   QStringLiteral("B%1").arg(h % 900, 3, 10, QLatin1Char('0'))});
    Inserter breeds(
        st, QStringLiteral("INSERT INTO LIT_BREED (ANML_BREED, ANML_TYPE, BREED_DESC) VALUES (:B, 1, :D)"));
    for (int b = 1; b <= TenYear::kBreeds; ++b) breeds.Row({b, QStringLiteral("Breed %1").arg(b)});
    Inserter classes(
        st, QStringLiteral("INSERT INTO LIT_CLASS (ANML_CLASS, ANML_TYPE, CLASS_DESC) VALUES (:C, 1, :D)"));
    for (int c = 1; c <= TenYear::kClasses; ++c) classes.Row({c, QString::fromLatin1(kClassNames[c - 1])});
    Inserter types(st, QStringLiteral("INSERT INTO LIT_PRODTNTYPE (PRODTN_TYPE, ANML_TYPE, PRODTN_TYPE_DESC) "
                                      "VALUES (:P, 1, :D)"));
    types.Row({1, QStringLiteral("Beef")});
    types.Row({101, QStringLiteral("Dairy")});
    types.Row({102, QStringLiteral("Beef")});
    Inserter estabTypes(st, QStringLiteral("INSERT INTO LIT_ESTABTYPE (ESTAB_TYPE, ESTABTYPE_NO, TYPE_DESC, "
                                           "HERD_IND) VALUES (:T, :N, :D, :H)"));
    estabTypes.Row({QStringLiteral("FARM"), 1, QStringLiteral("Farm"), QStringLiteral("Y")});
    estabTypes.Row({QStringLiteral("SALE"), 2, QStringLiteral("Auction"), QStringLiteral("N")});
    estabTypes.Row({QStringLiteral("ABAT"), 3, QStringLiteral("Abattoir"), QStringLiteral("N")});
    Inserter districts(
        st, QStringLiteral("INSERT INTO LIT_DISTRICT (DISTRICT_NO, DISTRICT_NAME) VALUES (:N, :D)"));
    for (int d = 1; d <= 20; ++d) districts.Row({d, QStringLiteral("District %1").arg(d)});
    // All inserters share the one connection, so the first Done commits every pending row and the
    // rest find no transaction.
    for (Inserter* i :
         {&keepers, &estabs, &brands, &herds, &breeds, &classes, &types, &estabTypes, &districts})
        i->Done();
}

// Secondary indexes are built after the rows: one sort each instead of a
// random insert per row.
QStringList plainIndexes(FbDatabase& db) {
    QStringList names;
    for (const auto& row :
         db.Exec(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE "
                                "COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                                "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"))
             .rows)
        names << row[0].toString();
    return names;
}

// Forced writes off while the rows go in (each page write would wait for
// the disk), and on again at the end, as a register's database has them.
void setForcedWrites(const QString& path, bool on) {
    // Must come before the master interface is used.
    FbDatabase::EngineRoot();  // points the client at the program's engine configuration
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    try {
        Firebird::IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        // Attaching with this parameter changes the database's forced-writes setting; the
        // attachment is then dropped straight away.
        dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
        Firebird::IProvider* prov = master->getDispatcher();
        // The path is passed as UTF-8 bytes.
        Firebird::IAttachment* att = prov->attachDatabase(&st, path.toUtf8().constData(),
                                                          dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
        prov->release();
        dpb->dispose();
    } catch (const Firebird::FbException& e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        st.dispose();
        throw FbError(QString::fromUtf8(text));
    }
    st.dispose();
}

// An INI file next to the databases. ReadTenYearFacts reads the same keys back.
void writeFacts(const QString& folder, const TenYearFacts& f) {
    QSettings s(QDir(folder).filePath(kFactsFile), QSettings::IniFormat);
    s.setValue("animals", f.shape.animals);
    s.setValue("active", f.shape.active);
    s.setValue("readings", f.shape.readings);
    s.setValue("history", f.shape.history);
    s.setValue("registers", f.shape.registers);
    s.setValue("replacements", f.shape.replacements);
    s.setValue("dams", f.shape.dams);
    s.setValue("maxAnimal", f.maxAnimal);
    s.setValue("maxRegister", f.maxRegister);
    s.setValue("bigDeparture", f.bigDeparture);
    s.setValue("bigDepartureAnimals", f.bigDepartureAnimals);
    s.setValue("lastDeparture", f.lastDeparture);
    s.setValue("lastDepartureAnimals", f.lastDepartureAnimals);
    s.setValue("previousDeparture", f.previousDeparture);
}

}  // namespace

// Returns false with `error` set for a shape with no or too many active animals, or when the
// engine reports an error. Other exceptions pass through to the caller.
bool MakeTenYearData(const QString& folder, const TenYearShape& shape, QString* error,
                     const std::function<void(const QString&)>& say) {
    const QString reg = QDir(folder).filePath(QStringLiteral("OXRKBV.FDB"));
    const QString stat = QDir(folder).filePath(QStringLiteral("STATIC.FDB"));
    // The Plan and the readings split both rely on at least one active animal.
    if (shape.active <= 0 || shape.active > shape.animals) {
        if (error) *error = QStringLiteral("active animals must be 1 to the number of animals");
        return false;
    }
    QElapsedTimer t;
    t.start();
    auto step = [&](const QString& what) {
        if (say) say(QStringLiteral("%1 s  %2").arg(t.elapsed() / 1000.0, 6, 'f', 1).arg(what));
    };
    try {
        // The plan is built after the databases exist, but before forced writes are switched off
        // and any rows go in.
        QDir().mkpath(folder);
        CreateRegisterDatabase(reg, true);
        CreateStaticDatabase(stat);
        const Plan plan(shape);
        setForcedWrites(reg, false);
        setForcedWrites(stat, false);
        FbDatabase db;
        db.database = reg;
        db.embeddedOnly = true;
        db.Open();
        // Only indexes that no constraint uses are switched off; the others stay active while rows
        // go in.
        const QStringList indexes = plainIndexes(db);
        for (const QString& name : indexes) db.Exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(name));
        fixtureRows(db);
        step(QStringLiteral("REGISTER and UP_LOAD_RUN"));
        registerRows(db, plan);
        step(QStringLiteral("ANIMAL"));
        animalRows(db, plan, say);
        step(QStringLiteral("ANIMAL_TRN"));
        historyRows(db, plan, say);
        step(QStringLiteral("TAG_REPL"));
        replacementRows(db, plan);
        step(QStringLiteral("RFID_TRN"));
        readingRows(db, plan, say);
        step(QStringLiteral("indexes"));
        // Switching the indexes back on builds each of them from the rows already in the table.
        for (const QString& name : indexes) db.Exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
        db.Close();
        step(QStringLiteral("static database"));
        FbDatabase st;
        st.database = stat;
        st.embeddedOnly = true;
        st.Open();
        staticRows(st);
        st.Close();
        // Runs after both connections are closed, each call attaching on its own.
        setForcedWrites(reg, true);
        setForcedWrites(stat, true);
        // Written last, so a folder whose facts file exists went through every step.
        writeFacts(folder, plan.facts);
        step(QStringLiteral("done"));
        return true;
    } catch (const FbError& e) {
        if (error) *error = e.message();
        return false;
    }
}

// Keys missing from the facts file read as 0.
TenYearFacts ReadTenYearFacts(const QString& registerDatabase) {
    QSettings s(QFileInfo(registerDatabase).dir().filePath(kFactsFile), QSettings::IniFormat);
    TenYearFacts f;
    f.shape.animals = s.value("animals").toInt();
    f.shape.active = s.value("active").toInt();
    f.shape.readings = s.value("readings").toLongLong();
    f.shape.history = s.value("history").toInt();
    f.shape.registers = s.value("registers").toInt();
    f.shape.replacements = s.value("replacements").toInt();
    f.shape.dams = s.value("dams").toInt();
    f.maxAnimal = s.value("maxAnimal").toInt();
    f.maxRegister = s.value("maxRegister").toInt();
    f.bigDeparture = s.value("bigDeparture").toInt();
    f.bigDepartureAnimals = s.value("bigDepartureAnimals").toInt();
    f.lastDeparture = s.value("lastDeparture").toInt();
    f.lastDepartureAnimals = s.value("lastDepartureAnimals").toInt();
    f.previousDeparture = s.value("previousDeparture").toInt();
    return f;
}

QString TakeDataArgument(int& argc, char** argv) {
    // Only a "--data" with a value after it counts; the first such pair wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--data") != 0) continue;
        const QString dir = QString::fromLocal8Bit(argv[i + 1]);
        // Shifts the rest of argv down by two, including argv[argc], so the list stays
        // null-terminated. For example, argc 4 with prog --data D x leaves prog x and argc 2.
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        return dir;
    }
    return {};
}

bool CopyTenYearData(const QString& dataFolder, const QString& into) {
    namespace fs = std::filesystem;
    const QDir from(dataFolder), to(into);
    // Stops at the first missing file or copy error. Files copied before it stay, and existing
    // files are overwritten.
    for (const char* name : {"OXRKBV.FDB", "STATIC.FDB", "TENYEAR.TXT"}) {
        const QString src = from.filePath(QLatin1String(name));
        if (!QFileInfo::exists(src)) return false;
        std::error_code ec;
        fs::copy_file(src.toStdString(), to.filePath(QLatin1String(name)).toStdString(),
                      fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace oxr::bench
