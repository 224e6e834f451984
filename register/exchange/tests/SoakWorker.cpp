// oxr2-soakworker <register db> <static db> <folder> <worker> <start file> <run file> <rounds> <seconds>
// One workstation of the soak test: connects and upgrades the register
// database as the program's start does, prints "ready", waits for the start
// file, then does <rounds> days of work through the program's services (tag
// ranges, applying tags, adding and changing animals, an arrival and a
// departure register each with a reader import, a static update) and logs
// every task to <folder>/ops.log. No task starts after <seconds>; it ends 3
// when that cut a day short.
#include "AnimalMaintenance.h"
#include "ExchangeProgress.h"
#include "ManagementTables.h"
#include "RegisterService.h"
#include "Schemas.h"
#include "ScriptedDialogs.h"
#include "SoakSupport.h"
#include "TTransaction.h"
#include "TagRanges.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uRegisterImport.h"
#include "uStaticUpdate.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

using namespace oxr;
using namespace oxr::soak;

namespace {

// Runs the program's services as one workstation and logs each call as a task. Every task shares
// the one connection set and the scripted dialogs, and Open must succeed before the first task
// writes to the log.
class Worker {
public:
    Worker(TdmGlobal& dm, ScriptedDialogs& dialogs, int no, const QString& folder)
        : dm_(dm), dialogs_(dialogs), no_(no), folder_(folder), log_(folder + QStringLiteral("/ops.log")) {}

    // Truncated, so a rerun in the same folder starts a new log; false makes main end with 1.
    bool Open() { return log_.open(QIODevice::WriteOnly | QIODevice::Truncate); }

    // Rows are the run's keepers plus its control row. The import reports only success or failure,
    // so a run it turns down is logged as "fail".
    void Static(const QString& runFile) {
        task("static", [&](Entry& e) {
            TSilentProgress progress;
            e.a = QString::number(kStaticRun);
            e.rows = kStaticKeepers + 1;
            return StaticImport(dm_, runFile, true, progress) ? Ok : Fail;
        });
    }

    void SubHerd(int round) {
        task("subherd", [&](Entry& e) {
            // Unique per worker and round, e.g. worker 2 in round 0 gives "S2R0"; Verify finds the
            // row by it.
            e.b = QStringLiteral("S%1R%2").arg(no_).arg(round);
            int key = 0;
            const TransactionOutcome o = RunInTransaction(
                dm_.SQLMain,
                [&] {
                    key = InsertSubHerd(dm_, {-1, kEstab, QStringLiteral("Soak camp ") + e.b, e.b});
                    return key > 0;
                },
                TransactionRun{RollbackReport::WithReason});
            e.a = QString::number(key);
            e.rows = 1;
            return o == TransactionOutcome::Committed ? Ok : Fail;
        });
    }

    // Inclusive range: 3020000 with 30 logs 3020000 to 3020029. A declined transaction is logged
    // as "refused", anything else not committed as "fail".
    void Tags(int first, int count) {
        task("tags", [&](Entry& e) {
            e.a = QString::number(first);
            e.b = QString::number(first + count - 1);
            e.rows = count;
            const TransactionOutcome o = RunInTransaction(
                dm_.SQLMain,
                [&] {
                    return RegisterTags(dm_, {first, first + count - 1}) == TRegisterTags::Registered;
                },
                TransactionRun{RollbackReport::WithReason, true});
            return o == TransactionOutcome::Committed  ? Ok
                   : o == TransactionOutcome::Declined ? Refused
                                                       : Fail;
        });
    }

    void Apply(int first, int count) {
        task("apply", [&](Entry& e) {
            e.a = QString::number(first);
            e.b = QString::number(first + count - 1);
            e.rows = count;
            TApplyTagsInput in;
            // The herd is read from the register each time, by its EDI number.
            in.herd = ReadRegisterHerd(dm_, kHerdEdi);
            in.range = {first, first + count - 1};
            in.tagDate = QDate::currentDate();
            in.Prodtn_type = kBeef;
            in.Breed_no = kBreed;
            in.Animal_Class = kCow;
            in.Sub_herd_no = kCamp;
            const TransactionOutcome o = RunInTransaction(
                dm_.SQLMain, [&] { return ApplyTags(dm_, in); }, TransactionRun{RollbackReport::WithReason});
            return o == TransactionOutcome::Committed ? Ok : Fail;
        });
    }

    // Returns the animals saved, as the window shows them.
    QList<TAnimalDetail> AddAnimals(int first, int count) {
        QList<TAnimalDetail> saved;
        // Each animal is its own task with its own log line. Only animals that were saved are
        // returned, with the number the save gave them, so later changes start from what the
        // window would show.
        for (int i = 0; i < count; ++i)
            task("add", [&](Entry& e) {
                TAnimalDetail d;
                d.tag = GenCheckDigit(first + i);
                d.herd = kCamp;
                d.herdText = QStringLiteral("Camp one");
                d.animalClass = kCow;
                d.classText = QStringLiteral("Cow");
                d.breed = kBreed;
                d.prodType = kBeef;
                d.keeper = 100001;
                d.keeperText = QStringLiteral("Arvelo, Tamsin");
                d.stockBrand = 3001;
                d.stockBrandText = QStringLiteral("ARV1");
                d.herdId = kHerdId;
                d.birthDate = QDate::currentDate().addYears(-1);
                e.a = d.tag;
                e.rows = 1;
                TAnimalMaintenance m(dm_);
                m.BeginAdd();
                const TSaveResult r = m.SaveAdd(d);
                // Logged even when not saved, so Verify can check that no animal holds the tag.
                e.b = QString::number(r.animalNo);
                if (r.outcome != TSaveOutcome::Saved)
                    return r.outcome == TSaveOutcome::RolledBack ? Fail : Refused;
                d.animalNo = r.animalNo;
                saved << d;
                return Ok;
            });
        return saved;
    }

    void ChangeClass(const TAnimalDetail& shown) {
        task("change", [&](Entry& e) {
            e.a = QString::number(shown.animalNo);
            e.b = QString::number(kHeifer);
            // The animal row and its change movement.
            e.rows = 2;
            TAnimalMaintenance m(dm_);
            m.BeginModify(shown);
            TAnimalDetail d = shown;
            d.animalClass = kHeifer;
            d.classText = QStringLiteral("Heifer");
            const TSaveOutcome o = m.SaveModify(d).outcome;
            return o == TSaveOutcome::Saved ? Ok : o == TSaveOutcome::RolledBack ? Fail : Refused;
        });
    }

    // A register of `type` and, when it was saved, the reader's file of `tags` imported onto it.
    void RegisterWithImport(const QString& type, const QString& permit, const QStringList& tags) {
        // Stays -1 unless the header was committed; then the import is skipped and no arrivals or
        // departures task is logged.
        int registerNo = -1;
        task("header", [&](Entry& e) {
            e.b = permit;
            e.rows = 1;
            TRegisterHeaderInput in;
            in.type = type;
            in.herdEdi = kHerdEdi;
            in.herdId = kHerdId;
            in.byHerd = type == u"A";
            in.refId = type == u"A" ? QStringLiteral("H0002") : QStringLiteral("E1004");
            in.permitNo = permit;
            in.permitDate = in.depDate = QDate::currentDate();
            const TTaskResult r = TRegisterService(dm_).SaveHeader(in);
            if (r.outcome != TTaskOutcome::Committed) return Fail;
            registerNo = r.registerNo;
            e.a = QString::number(registerNo);
            return Ok;
        });
        if (registerNo < 0) return;

        QByteArray file;
        const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        for (int i = 0; i < tags.size(); ++i) {
            // One line per tag, a minute apart: i = 3 gives "08:03:00" and the number 303. Arrival
            // lines also carry the class and the camp.
            const QString time = QStringLiteral("08:%1:00").arg(i, 2, 10, QLatin1Char('0'));
            file += (type == u"A" ? QStringLiteral("%1;%2;Cow;Camp1;%3;%4;%5;;;\r\n")
                                  : QStringLiteral("%1;%2;%3;%4;%5;;;\r\n"))
                        .arg(permit, tags[i], day, time)
                        .arg(300 + i)
                        .toLatin1();
        }
        // The same file name in the worker's folder for every register, replaced each time; the
        // import is pointed at this folder.
        QFile f(folder_ + QStringLiteral("/RDX.$$$$"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size()) {
            std::fprintf(stderr, "cannot write the reader file\n");
            return;
        }
        f.close();
        task(type == u"A" ? "arrivals" : "departures", [&](Entry& e) {
            e.a = QString::number(registerNo);
            e.b = tags.join(u',');
            // Queued answers: yes to going ahead, no to opening errors.txt.
            dialogs_.answers = {mrYes, mrNo};  // go ahead; do not open errors.txt
            TRegisterImportInput in{dm_, folder_, true, {}, [] { return std::optional<int>(kBreed); }, {}};
            const TRegisterImportResult r =
                type == u"A" ? bbrMenuIportArrivalRegisters(in) : bbrMenuIportNewRegisters(in);
            // The animals the import linked; Verify expects that many movement rows on the
            // register.
            e.rows = r.linked;
            switch (r.outcome) {
                case TRegisterImportResult::Outcome::Committed:
                    return Ok;
                case TRegisterImportResult::Outcome::RolledBack:
                    return Fail;
                default:
                    return Refused;
            }
        });
    }

private:
    enum Outcome { Ok, Refused, Fail };
    struct Entry {
        QString a, b;
        int rows = 0;
    };

    // Runs one task and logs it: its kind, keys, outcome, the rows it wrote
    // and the texts the user was shown.
    template <class Work>
    void task(const char* kind, Work work) {
        // Dialogs are cleared so the reason holds only this task's texts. A thrown database error
        // leaves the outcome at Fail, and an open transaction is rolled back so the next task does
        // not start inside it. Other exceptions are not caught.
        Entry e;
        dialogs_.Clear();
        Outcome o = Fail;
        QString thrown;
        QElapsedTimer clock;
        clock.start();
        try {
            o = work(e);
        } catch (const FbError& err) {
            thrown = err.message();
            if (dm_.SQLMain.InTransaction()) dm_.SQLMain.Rollback();
        }
        QStringList texts = dialogs_.Texts();
        if (!thrown.isEmpty()) texts << thrown;
        QString reason = texts.join(QStringLiteral(" | "));
        // Tabs and line ends are replaced because ReadLog splits one line per task on tabs and
        // needs exactly the seven fields.
        reason.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
        // Indexed by Outcome, whose order Ok, Refused, Fail these words must follow.
        const char* words[] = {"ok", "refused", "fail"};
        log_.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                       .arg(QLatin1String(kind), QLatin1String(words[o]), e.a, e.b)
                       .arg(e.rows)
                       .arg(clock.elapsed())
                       .arg(reason)
                       .toUtf8());
        // Flushed after every task, so a worker killed later still leaves the tasks it finished.
        log_.flush();
    }

    TdmGlobal& dm_;
    ScriptedDialogs& dialogs_;
    int no_;
    QString folder_;
    QFile log_;
};

}  // namespace

// Ends 2 on wrong arguments or a folder it cannot enter, 1 when it cannot connect or open its log,
// 4 when the start file never appears, 3 when the deadline cut rounds short, and 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 9) {
        std::fprintf(
            stderr,
            "usage: oxr2-soakworker <register db> <static db> <folder> <worker> <start file> <run file> "
            "<rounds> <seconds>\n");
        return 2;
    }
    const QString folder = args[3];
    const int no = args[4].toInt();
    const int rounds = args[7].toInt();
    // Counted from the worker's own start, before it connects and upgrades, not from the start
    // signal.
    QDeadlineTimer deadline(static_cast<qint64>(args[8].toInt()) * 1000);
    if (!QDir::setCurrent(folder)) return 2;

    ScopedScriptedDialogs dialogs;
    TdmGlobal dm;
    // The global connection set is pointed at this one before any service runs.
    dmGlobal = &dm;
    if (!dm.Connect(args[1], args[2])) {
        std::fprintf(stderr, "%s\n", qPrintable(dialogs.Texts().join(QLatin1Char('\n'))));
        return 1;
    }
    // What the program's start does to the register database it opens (all
    // workers at once, as several workstations starting together).
    try {
        // A failed upgrade is printed but the worker still does its work.
        UpgradeRegisterDatabase(dm.SQLMain);
    } catch (const FbError& e) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.message()));
    }
    Worker w(dm, dialogs, no, folder);
    if (!w.Open()) return 1;
    // Flushed at once, so RunWorkers reads "ready" through the pipe without waiting for a buffer
    // to fill.
    std::printf("ready\n");
    std::fflush(stdout);
    // Everyone begins at once; a start that never comes ends the worker too.
    QDeadlineTimer startWait(60000);
    // Polled every 5 ms for at most 60 s.
    while (!QFile::exists(args[5])) {
        if (startWait.hasExpired()) return 4;
        QThread::msleep(5);
    }

    for (int round = 0; round < rounds; ++round) {
        // Checked only between rounds; a round once begun runs to its end.
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "worker %d: out of time after %d of %d rounds\n", no, round, rounds);
            return 3;
        }
        const int base = OwnBase(no, round);
        // Only in round 0, and every worker tries the same run.
        if (round == 0) w.Static(args[6]);  // one run, which only the first may apply
        w.SubHerd(round);
        // Own tags base to base + 29, the first 10 of which are then applied and later leave; the
        // added animals take base + 100 to base + 105 and the arriving tags base + 150 to base +
        // 154.
        w.Tags(base, 30);
        w.Tags(SharedFirst(round), 20);
        w.Tags(PartFirst(no, round), 20);
        w.Apply(base, 10);
        const QList<TAnimalDetail> added = w.AddAnimals(base + 100, 6);
        // At most three, and only among the animals that were saved.
        for (int i = 0; i < added.size() && i < 3; ++i) w.ChangeClass(added[i]);
        QStringList arriving, leaving;
        for (int i = 0; i < 5; ++i) {
            arriving << GenCheckDigit(base + 150 + i);
            leaving << GenCheckDigit(base + i);
        }
        // Permit numbers are unique per worker and round, e.g. "SA1R0" and "SD1R0".
        w.RegisterWithImport(QStringLiteral("A"), QStringLiteral("SA%1R%2").arg(no).arg(round), arriving);
        w.RegisterWithImport(QStringLiteral("D"), QStringLiteral("SD%1R%2").arg(no).arg(round), leaving);
    }
    dm.SQLMain.Close();
    dm.SQLLookup.Close();
    return 0;
}
