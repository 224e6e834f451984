/*
 * Loads the demo reference data and writes a demo register for a new user. ApplyDemoReferenceData
 * copies the static-update run files into the Import folder and applies, through StaticImport,
 * each run newer than the database's last one. ApplyDemoRegister checks that the register has no
 * keeper and no animal. It then has DemoRegister write a fixed sequence inside one transaction:
 * contact details, keeper links, an excluded herd, management herds, animal classes, registered
 * and applied tags, an arrival, a departure and a termination. A refusal at any step rolls the
 * whole register back. The register step needs the demo herds that the reference data provides.
 */
#include "uDemoData.h"

#include "ContactDetails.h"
#include "ExchangeProgress.h"
#include "KeeperLinks.h"
#include "ManagementTables.h"
#include "MovementService.h"
#include "RegisterData.h"
#include "TTransaction.h"
#include "TagRanges.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uStaticUpdate.h"

#include <QDir>
#include <QFile>

namespace oxr {

namespace {

// A target that already exists counts as copied and is left unchanged. The copy goes to a ".part"
// file first and is renamed afterwards, so a copy that stops halfway never leaves a partial file
// under the final name. A stale ".part" from an earlier attempt is removed first, because
// QFile::copy does not overwrite.
bool copyIfMissing(const QString& from, const QString& to) {
    if (QFile::exists(to)) return true;
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) return false;
    return QFile::rename(part, to);
}

// The demo keeper, her herds and the other parties of the demo reference data.
const QString kKeeper = QStringLiteral("K0100231");
constexpr int kKeeperEdi = 100231;
const QString kSecondKeeper = QStringLiteral("K0100233");
constexpr int kSecondKeeperEdi = 100233;
constexpr int kHomeHerd = 400011;                         // Arvelo Downs (TA01)
constexpr int kSecondHerd = 400031;                       // Marrow Creek (MRW2)
constexpr int kExcludedHerd = 400014;                     // Arvelo Hill, no stock brand
const QString kArrivalFrom = QStringLiteral("H0400061");  // Venn Meadows
const QString kDepartureTo = QStringLiteral("E0300044");  // Saltreach Abattoir
constexpr int kFarm = 1, kAbattoir = 3;                   // LIT_ESTABTYPE.ESTABTYPE_NO
// Beef only: every start asks a register with dairy cattle (101) whether it
// has dairy cattle, which would greet each start of the demo.
constexpr int kBeef = 102;                               // LIT_PRODTNTYPE, cattle
// The breeds and classes below only have to match entries of the demo reference data, because
// write() passes them to the same validation the windows use.
constexpr int kRed = 101, kDun = 103, kCrossbred = 105;  // LIT_BREED, cattle

// Tag sequence numbers: a bought range, partly applied, and the tags of the
// animals that arrive from the neighbour.
constexpr int kFirstTag = 1000001, kLastTag = 1000050;
constexpr int kArrivingTag = 2000101;

// Writes the demo register with the register's own service functions, not with direct SQL, so the
// demo obeys the same rules. Each refusal stores its reason in error and returns false, and the
// caller must then roll back its transaction, because earlier steps have already written.
class DemoRegister {
public:
    explicit DemoRegister(TdmGlobal& dm) : dm_(dm), moves_(dm) {}

    // The steps are ordered by dependency: keepers must be linked before their herds can be read,
    // management herds and classes must exist before tags are applied to them, and the tags must
    // be applied before those animals can depart or die.
    bool write() {
        const QDate today = Date();
        TContactDetails c;
        c.name = QStringLiteral("Tamsin Arvelo");
        c.addr1 = QStringLiteral("PO Box 41");
        c.addr2 = QStringLiteral("Orvane");
        c.postCde = QStringLiteral("4410");
        c.telWrk = QStringLiteral("041 555 0101");
        c.cellNo = QStringLiteral("082 555 0101");
        c.eMail = QStringLiteral("tamsin@arvelo.example");
        WriteContactDetails(dm_, c);

        LinkKeeper(dm_, kKeeper, kKeeperEdi);
        LinkKeeper(dm_, kSecondKeeper, kSecondKeeperEdi);
        if (!ExcludeHerd(dm_, kExcludedHerd))
            return fail(QStringLiteral("the demo herds are not in the static database"));

        const TRegisterHerd home = ReadRegisterHerd(dm_, kHomeHerd);
        const TRegisterHerd second = ReadRegisterHerd(dm_, kSecondHerd);
        // An empty herd id means the herd was not found. A negative stock-brand identifier on the
        // home herd is refused as well, because arrivals copy it into every animal.
        if (home.Herd_Id.isEmpty() || second.Herd_Id.isEmpty() || home.Sb_Edi < 0)
            return fail(QStringLiteral("the demo herds are not in the static database"));
        const int homeCamp = subHerd(home.Estab_cde, "Home camp", "HOME");
        const int riverPaddock = subHerd(home.Estab_cde, "River paddock", "RIVER");
        const int calvingCamp = subHerd(home.Estab_cde, "Calving camp", "CALVING");
        const int creekCamp = subHerd(second.Estab_cde, "Creek camp", "CREEK");

        const int cow = animalClass("Cow", "F", "COW", "Cows", 101);
        const int heifer = animalClass("Heifer", "F", "HEIFER", "Young stock", 103);
        animalClass("Bull", "M", "BULL", "Bulls", 102);
        const int steer = animalClass("Steer", "M", "STEER", "Young stock", 104);
        const int calf = animalClass("Calf", "F", "CALF", "Calves", 105);

        // The whole range is registered first. Only part of it is applied below, so the rest stays
        // as registered, unapplied tags.
        if (RegisterTags(dm_, {kFirstTag, kLastTag}) != TRegisterTags::Registered)
            return fail(QStringLiteral("the demo tags overlap tags of the register"));
        // The offsets from kFirstTag are 0–15 for cows in the home camp, 16–19 for calves in the
        // calving camp and 40–45 for heifers on the second herd. Offsets 20–39 and 46 onwards stay
        // unapplied.
        if (!apply(home, {kFirstTag, kFirstTag + 15}, today.addDays(-120), kBeef, kRed, cow, homeCamp) ||
            !apply(home, {kFirstTag + 16, kFirstTag + 19}, today.addDays(-40), kBeef, kRed, calf,
                   calvingCamp) ||
            !apply(second, {kFirstTag + 40, kFirstTag + 45}, today.addDays(-90), kBeef, kDun, heifer,
                   creekCamp))
            return fail(QStringLiteral("the demo tags could not be applied"));

        // Five steers bought from the neighbour: an open arrival register.
        const int arrival = header(home, "A", true, kArrivalFrom, kFarm, "PA2603117", today.addDays(-30));
        // Five arrivals, with sequence numbers kArrivingTag to kArrivingTag+4, each completed by
        // GenCheckDigit. All five go on the same open register, into the river paddock.
        for (int i = 0; i < 5; ++i) {
            ArrivalInput in;
            in.Prodtn_type = kBeef;
            in.Animal_Class = steer;
            in.Breed_no = kCrossbred;
            in.Sub_herd_no = riverPaddock;
            in.Estab_edi = home.Estab_Edi;
            in.Sb_edi = home.Sb_Edi;
            in.LsKeep_edi = home.LsKeep_edi;
            in.Register_no = arrival;
            in.Tag_no = GenCheckDigit(kArrivingTag + i);
            in.permit = QStringLiteral("PA2603117");
            in.Estab_cde = home.Estab_cde;
            in.LSKeep_Key = home.Lskeep_Key;
            in.sb_cde = home.SB_cde;
            if (!linked(moves_.Validate_Arrival(in)))
                return fail(QStringLiteral("a demo arrival was refused"));
        }

        // Three cows to the abattoir: a closed departure register.
        const int departure =
            header(home, "D", false, kDepartureTo, kAbattoir, "PD2604021", today.addDays(-10));
        // Offsets 13–15 are cows applied in the home camp above, so each one is active on the home
        // establishment, as a departure requires.
        for (int seq = kFirstTag + 13; seq <= kFirstTag + 15; ++seq)
            if (!linked(moves_.Validate_Departure(departure, GenCheckDigit(seq), home.Estab_cde)))
                return fail(QStringLiteral("a demo departure was refused"));
        // The status changes only after all three departures are linked, because they were added
        // while the register was still open.
        SetRegisterStatus(dm_, departure, QStringLiteral("P"));

        // A cow that died: an open termination register.
        TRegisterHeaderInput t;
        t.type = QStringLiteral("T");
        t.herdEdi = home.Herd_Edi;
        t.herdId = home.Herd_Id;
        t.permitDate = t.depDate = today.addDays(-5);
        // The termination header only needs its type, herd and dates, so it is filled in here
        // instead of through header().
        const int termination = SaveRegisterHeader(dm_, t);
        TerminateInput d;
        d.AppFunc = TerminateInput::Mode::Add;
        // Offset 12 is another applied cow and is not among the departures, so it is still active
        // when it dies.
        d.Tag_No = GenCheckDigit(kFirstTag + 12);
        d.LSKeep_Key = home.Lskeep_Key;
        d.Estab_cde = home.Estab_cde;
        d.sb_cde = home.SB_cde;
        d.Register_no = termination;
        d.Death = 1;  // Disease
        d.Post_Mortum = QStringLiteral("Redwater suspected");
        d.Remarks = QStringLiteral("Found in the river paddock");
        if (!linked(moves_.Validate_Terminate(d)))
            return fail(QStringLiteral("the demo termination was refused"));
        return true;
    }

    QString error;

private:
    // The reason is shown to the user as the outcome's error, after the caller has rolled back.
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    // Any outcome that does not link the animal counts as a refusal of that step.
    static bool linked(const MoveResult& r) { return r.IsLinked(); }

    // A first field of -1 leaves the number to the insert, which returns the new management herd's
    // number.
    int subHerd(const QString& estab, const char* desc, const char* shortDesc) {
        return InsertSubHerd(dm_, {-1, estab, QString::fromLatin1(desc), QString::fromLatin1(shortDesc)});
    }
    // The last argument is stored with the class as its Velmora class number. As with subHerd, -1
    // asks the insert for a new class number, which is returned.
    int animalClass(const char* desc, const char* gend, const char* shortDesc, const char* group,
                    int velmora) {
        return InsertAnimalClass(dm_, {-1, QString::fromLatin1(desc), QString::fromLatin1(gend),
                                       QString::fromLatin1(shortDesc), QString::fromLatin1(group), velmora});
    }
    bool apply(const TRegisterHerd& herd, TTagRange range, const QDate& date, int prodType, int breed,
               int cls, int camp) {
        TApplyTagsInput in;
        in.herd = herd;
        in.range = range;
        in.tagDate = date;
        in.Prodtn_type = prodType;
        in.Breed_no = breed;
        in.Animal_Class = cls;
        in.Sub_herd_no = camp;
        return ApplyTags(dm_, in);
    }
    // byHerd and refId set the other party of the move: a herd for the arrival, an establishment
    // of the given type for the departure. The register number that the save returns links the
    // moves to this header.
    int header(const TRegisterHerd& herd, const char* type, bool byHerd, const QString& ref, int estabType,
               const char* permit, const QDate& date) {
        TRegisterHeaderInput in;
        in.type = QString::fromLatin1(type);
        in.herdEdi = herd.Herd_Edi;
        in.herdId = herd.Herd_Id;
        in.byHerd = byHerd;
        in.refId = ref;
        in.estabTypeNo = estabType;
        in.permitNo = QString::fromLatin1(permit);
        in.permitDate = in.depDate = date;
        return SaveRegisterHeader(dm_, in);
    }

    TdmGlobal& dm_;
    MovementService moves_;
};

}  // namespace

// The run count comes from the first line of CONTROL.TXT. Every <n>.OXR from 1 to that count is
// copied, but only runs newer than ReadStaticRun(dm).run are applied, read from the Import copies
// and not from source. Applying stops at the first run that fails, and that run is named in the
// error.
TDemoOutcome ApplyDemoReferenceData(TdmGlobal& dm, const QString& source, IExchangeProgress& progress) {
    TDemoOutcome out;
    QFile control(source + QStringLiteral("/CONTROL.TXT"));
    if (!control.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("No CONTROL.TXT in ") + source;
        return out;
    }
    const QString first = QString::fromLatin1(control.readLine()).trimmed();
    bool ok = false;
    // The number is the text before the first "||". For "7||..." that is 7, so files 1.OXR to
    // 7.OXR are expected.
    const int newest = first.left(first.indexOf(QLatin1String("||"))).trimmed().toInt(&ok);
    // The "||" test is needed because indexOf returns -1 without it and left(-1) gives the whole
    // line, so a line of just "7" would parse as well.
    if (!ok || !first.contains(QLatin1String("||"))) {
        out.error = source + QStringLiteral("/CONTROL.TXT names no run");
        return out;
    }
    QDir().mkpath(kImportFolder);
    bool copied = copyIfMissing(control.fileName(), kControlFile);
    // copyIfMissing comes first in the && so that each file is tried even after an earlier copy
    // failed, and copied still ends up false if any one failed.
    for (int n = 1; n <= newest; ++n)
        copied = copyIfMissing(source + QLatin1Char('/') + QString::number(n) + QStringLiteral(".OXR"),
                               RunFilePath(n)) &&
                 copied;
    try {
        for (int n = ReadStaticRun(dm).run + 1; n <= newest; ++n)
            if (!StaticImport(dm, RunFilePath(n), true, progress)) {
                out.error = QStringLiteral("Run ") + QString::number(n) + QStringLiteral(" was not applied");
                return out;
            }
    } catch (const FbError& e) {
        out.error = e.message();
        return out;
    }
    out.ok = true;
    // A failed copy does not stop the update: the outcome is ok, and the error only reports the
    // copy problem.
    if (!copied) out.error = QStringLiteral("Not every file could be copied into Import");
    return out;
}

TDemoOutcome ApplyDemoRegister(TdmGlobal& dm) {
    TDemoOutcome out;
    try {
        // RDB$DATABASE holds exactly one row in Firebird, so the result has one row with both
        // counts.
        const ResultSet used = dm.SQLMain.Exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM LSKEEP), (SELECT COUNT(*) FROM ANIMAL) FROM RDB$DATABASE"));
        if (used.rows.at(0).at(0).toInt() > 0 || used.rows.at(0).at(1).toInt() > 0) {
            out.error = QStringLiteral("The register is not empty: the demo register was not written");
            return out;
        }
    } catch (const FbError& e) {
        out.error = e.message();
        return out;
    }
    DemoRegister demo(dm);
    TTransaction t(dm.SQLMain);
    // Begin fails when a transaction is already active on SQLMain, and then nothing is written.
    if (!t.Begin(true)) {
        out.error = QStringLiteral("Cannot Post! Transaction exist!");
        return out;
    }
    try {
        // Both a refusal from write() and a database error roll back everything the earlier steps
        // wrote.
        if (!demo.write()) {
            t.Rollback();
            out.error = demo.error;
            return out;
        }
    } catch (const FbError& e) {
        t.Rollback();
        out.error = e.message();
        return out;
    }
    // When the commit fails, the error comes from the transaction. No rollback is done here.
    if (!t.Commit()) {
        out.error = t.LastError();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace oxr
