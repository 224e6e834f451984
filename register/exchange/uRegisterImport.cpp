/*
 * Imports departure and arrival readings from the reader file into the open registers of their
 * permits. Gather checks that open permits exist, receives the file and asks the user to confirm.
 * On the way, Prepare sorts each record to a resolved permit or to the error list, recording a
 * per-record permit index in TPrepared. RunImport then runs the work in a single transaction.
 * ForEachReading re-reads the file and uses that index to hand over only the kept readings.
 * Departures go permit by permit in two passes: tag replacement and animal lookup, then validation
 * and weighing. Arrivals take one pass over all permits. Refusals end up sorted in errors.txt.
 */
#include "uRegisterImport.h"

#include "Dialogs.h"
#include "MovementService.h"
#include "TSQLQuery.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <map>

namespace oxr {

namespace {

namespace dep = DepartureField;
namespace arr = ArrivalField;

// Returns the trimmed text of one column of the first row, or an empty string when the query found
// nothing.
QString Text(const ResultSet& r, int col = 0) {
    return r.rows.empty() ? QString() : r.rows[0][static_cast<size_t>(col)].toString().trimmed();
}

// An open register of the import's type and the Velmora herd it belongs to.
struct TPermitContext {
    int Register_no = 0;
    QString Estab_cde, LSKeep_Key, sb_cde;
    // The three EDI codes are filled only when ResolvePermit is asked for them, which is on
    // arrivals; on departures they stay 0.
    int Estab_edi = 0, Sb_edi = 0, LsKeep_edi = 0;
};

// NotOpen means no open register of this type has the permit; NoHerd means the register's herd,
// its establishment code or one of its EDI codes could not be found.
enum class PermitState { Open, NotOpen, NoHerd };

PermitState ResolvePermit(TdmGlobal& dm, const QString& permit, const QString& type, bool withEdi,
                          TPermitContext& ctx) {
    // When a permit has several open registers of the type, the lowest REGISTER_NO is used.
    const ResultSet reg =
        dm.SQLMain.Exec(QStringLiteral("SELECT REGISTER_NO, HERD_ID FROM REGISTER WHERE PERMIT_NO = :P "
                                       "AND REGISTER_TYPE = :T AND REG_STAT = 'O' ORDER BY REGISTER_NO"),
                        {{"P", permit}, {"T", type}});
    if (reg.rows.empty()) return PermitState::NotOpen;
    ctx.Register_no = static_cast<int>(reg.rows[0][0].toInt());
    const ResultSet herd = dm.SQLLookup.Exec(
        QStringLiteral("SELECT ESTAB_CDE, LSKEEP_KEY, SB_CDE FROM LIT_HERD WHERE HERD_ID = :H"),
        {{"H", reg.rows[0][1].toString().trimmed()}});
    if (herd.rows.empty()) return PermitState::NoHerd;
    ctx.Estab_cde = Text(herd, 0);
    ctx.LSKeep_Key = Text(herd, 1);
    ctx.sb_cde = Text(herd, 2);
    // A herd row with a blank establishment code counts as no herd, since every later lookup of
    // the import goes through that code.
    if (ctx.Estab_cde.isEmpty()) return PermitState::NoHerd;
    if (!withEdi) return PermitState::Open;
    const ResultSet e = dm.SQLLookup.Exec(
        QStringLiteral("SELECT ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :C"), {{"C", ctx.Estab_cde}});
    const ResultSet s =
        dm.SQLLookup.Exec(QStringLiteral("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = :C"), {{"C", ctx.sb_cde}});
    const ResultSet k = dm.SQLLookup.Exec(
        QStringLiteral("SELECT LSKEEP_EDI FROM LIT_LSKEEP WHERE LSKEEP_KEY = :C"), {{"C", ctx.LSKeep_Key}});
    // A missing row in any of the three EDI lookups makes the whole permit unusable; ctx is then
    // partly filled, but Prepare only keeps the contexts of Open permits.
    if (e.rows.empty() || s.rows.empty() || k.rows.empty()) return PermitState::NoHerd;
    ctx.Estab_edi = static_cast<int>(e.rows[0][0].toInt());
    ctx.Sb_edi = static_cast<int>(s.rows[0][0].toInt());
    ctx.LsKeep_edi = static_cast<int>(k.rows[0][0].toInt());
    return PermitState::Open;
}

// One reading of the file with what the import made of it.
struct TReading {
    QStringList f;
    QString tag;
    QDateTime read;
    // Points into TPrepared::permits; it is set only by ForEachReading and stays valid as long as
    // that map is not changed.
    TPermitContext* permit = nullptr;
};

// The readings are not kept: each pass over them reads the file again and
// finds, by its place in the file, what the sorting made of each line.
struct TPrepared {
    // Holds Open permits only; the map keeps its elements in place, so the pointers handed out in
    // TReading stay valid while the passes run.
    std::map<QString, TPermitContext> permits;
    QStringList permitOrder;         // first seen
    // Indexed by the record's position in the file, so it must have exactly one entry per record,
    // refused ones included.
    std::vector<int> permitOf;       // per record of the file: its permit in permitOrder, -1 left out
    int kept = 0;
    QStringList errors;
};

TReading ReadingOf(const TReaderRecord& r, bool departure) {
    TReading t;
    t.f = r.fields;
    t.tag = NormaliseReaderTag(r.fields[departure ? dep::Eid : arr::Eid]);
    t.read = departure ? ReadDateTime(r.fields[dep::Dor], r.fields[dep::Tor])
                       : ReadDateTime(r.fields[arr::Dor], r.fields[arr::Tor]);
    return t;
}

// Sorts the readings out: those of an open register whose herd resolves, with
// a tag and a readable time, are kept; the others are listed.
bool Prepare(TdmGlobal& dm, TReaderFile& file, bool departure, TPrepared& p) {
    const QString type = departure ? QStringLiteral("D") : QStringLiteral("A");
    const QString kind = departure ? QStringLiteral("Departure") : QStringLiteral("Arrival");
    // Caches each distinct permit text, refused ones too, so ResolvePermit and its lookups run at
    // most once per permit.
    std::map<QString, PermitState> states;
    if (!file.Open()) return false;
    p.permitOf.reserve(static_cast<size_t>(file.Records()));
    TReaderRecord record;
    while (file.Next(record)) {
        // The slot is pushed before any refusal, so that a record refused later still keeps its
        // position for ForEachReading.
        p.permitOf.push_back(-1);
        const QStringList& f = record.fields;
        const TReading r = ReadingOf(record, departure);
        const QString permit = f[0].trimmed();
        // A missing tag is reported with the whole record text, since no tag is available to start
        // the line; the permit is not even looked up.
        if (r.tag.isEmpty()) {
            p.errors << record.text + QStringLiteral(" -> No tag was read, the reading cannot be imported!");
            continue;
        }
        auto st = states.find(permit);
        if (st == states.end()) {
            TPermitContext ctx;
            // Arrivals (!departure) need the EDI codes for ArrivalInput; departures do not.
            st = states.emplace(permit, ResolvePermit(dm, permit, type, !departure, ctx)).first;
            if (st->second == PermitState::Open) p.permits.emplace(permit, ctx);
        }
        if (st->second == PermitState::NotOpen) {
            p.errors << r.tag + QStringLiteral(" -> Permit ") + permit + QStringLiteral(" is not an open ") +
                            kind + QStringLiteral(" Register!");
            continue;
        }
        if (st->second == PermitState::NoHerd) {
            p.errors << r.tag + QStringLiteral(" -> Permit ") + permit + QStringLiteral(" not availabe");
            continue;
        }
        if (!r.read.isValid()) {
            p.errors << r.tag + QStringLiteral(" -> Invalid date or time of read: ") +
                            (departure ? f[dep::Dor] + u' ' + f[dep::Tor] : f[arr::Dor] + u' ' + f[arr::Tor]);
            continue;
        }
        if (!p.permitOrder.contains(permit)) p.permitOrder << permit;
        // permitOrder keeps the order of first appearance; departures process permits in that
        // order.
        p.permitOf.back() = static_cast<int>(p.permitOrder.indexOf(permit));
        ++p.kept;
    }
    // Records already read are still counted, but a read failure makes the caller show
    // file.Error() and stop.
    return !file.Failed();
}

// Reads the file again and hands over each kept reading, of `permit` only
// when it is given; a file that changed meanwhile rolls the import back.
void ForEachReading(TReaderFile& file, TPrepared& p, bool departure, const QString* permit,
                    const std::function<void(TReading&)>& work) {
    // Throwing TransactionFailed inside RunImport's work rolls back everything written so far in
    // the transaction.
    if (!file.Open()) throw TransactionFailed{file.Error()};
    const int only = permit ? static_cast<int>(p.permitOrder.indexOf(*permit)) : -1;
    TReaderRecord record;
    for (size_t k = 0; file.Next(record); ++k) {
        const int of = p.permitOf[k];
        // Skips records that Prepare refused and, when a permit is given, every reading of the
        // other permits.
        if (of < 0 || (permit && of != only)) continue;
        TReading r = ReadingOf(record, departure);
        r.permit = &p.permits.at(p.permitOrder[of]);
        work(r);
    }
    if (file.Failed()) throw TransactionFailed{file.Error()};
}

int ActiveAnimal(TdmGlobal& dm, const QString& tag) {
    const ResultSet r = dm.SQLMain.Exec(
        QStringLiteral(
            "SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND ANIMAL_ACTIVE = 'A' ORDER BY ANIMAL_NO + 0"),
        {{"T", tag}});
    // Returns the lowest active ANIMAL_NO for the tag on any establishment, or 0 when none.
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].toInt());
}

// Why a departing tag is not active on the register's establishment.
QString NotActiveReason(TdmGlobal& dm, const QString& tag) {
    // Goes by the newest row of the tag (highest ANIMAL_NO): no row means never registered, a
    // non-'A' row means departed, otherwise it names the establishment of that row.
    const ResultSet r = dm.SQLMain.Exec(
        QStringLiteral(
            "SELECT ANIMAL_ACTIVE, ESTAB_EDI FROM ANIMAL WHERE TAG_NO = :T ORDER BY ANIMAL_NO + 0 DESC"),
        {{"T", tag}});
    if (r.rows.empty())
        return tag +
               QStringLiteral(" -> Animal does not exist at all, make sure to register or arrive it first!");
    if (r.rows[0][0].toString().trimmed() != QLatin1String("A"))
        return tag + QStringLiteral(" -> Animal is no langer active, it cannot depart!");
    const ResultSet e = dm.SQLLookup.Exec(
        QStringLiteral("SELECT ESTAB_NAME FROM LIT_ESTAB WHERE ESTAB_EDI = :E"), {{"E", r.rows[0][1]}});
    // The name is empty when the establishment's EDI code has no LIT_ESTAB row.
    return tag + QStringLiteral(" -> Animal is resident on ") + Text(e);
}

// The departure reading's old tag replaced by the tag read, on the register's
// establishment. Refusals are shown; a failed write throws.
bool Replace_Tag(TdmGlobal& dm, const QString& oldTag, const QString& newTag, const QString& Estab_cde) {
    TTagReplacement r;
    r.oldTag = oldTag;
    r.newTag = newTag;
    // Registers match the establishment by ESTAB_CDE and check the old tag before the new one
    // (newTagFirst stays false).
    r.estabColumn = QStringLiteral("ESTAB_CDE");
    r.estab = Estab_cde;
    return ReplaceReaderTag(dm, r);
}

// The reading's replacement was recorded by an earlier import of the same
// readings: nothing to replace, and nothing to complain about.
bool ReplacementRecorded(TdmGlobal& dm, const QString& oldTag, const QString& newTag) {
    // Uses the same trimming, cutting and zero padding as ReplaceReaderTag, so " 1234" is looked
    // up as "00001234", the form stored in OLD_TAG.
    QString old = oldTag.trimmed().left(9);
    if (old.size() < 8) old = old.rightJustified(8, u'0');
    return !dm.SQLMain
                .Exec(QStringLiteral("SELECT ANIMAL_NO FROM TAG_REPL WHERE OLD_TAG = :O AND NEW_TAG = :N"),
                      {{"O", old}, {"N", newTag}})
                .rows.empty();
}

// Counts one MoveResult; a Failed outcome throws, which rolls back the whole import rather than
// counting it.
void Count(TRegisterImportResult& r, const MoveResult& m) {
    switch (m.outcome) {
        case MoveOutcome::Linked:
            ++r.linked;
            break;
        case MoveOutcome::Changed:
            ++r.changed;
            break;
        case MoveOutcome::Repaired:
            ++r.repaired;
            break;
        case MoveOutcome::Refused:
            ++r.refused;
            break;
        case MoveOutcome::Failed:
            throw TransactionFailed{m.error};
    }
}

QString Summary(const TRegisterImportResult& r) {
    // Uses lone "\r" line breaks like the other messages; the changed, repaired and replaced lines
    // appear only when their count is not zero.
    QString s =
        QStringLiteral("\r\rAnimals put on registers: %1\rWeighings written: %2\rReadings refused: %3")
            .arg(r.linked)
            .arg(r.weighings)
            .arg(r.refused);
    if (r.changed) s += QStringLiteral("\rAnimals already on the register updated: %1").arg(r.changed);
    if (r.repaired) s += QStringLiteral("\rAnimals repaired, not put on a register: %1").arg(r.repaired);
    if (r.replaced) s += QStringLiteral("\rTags replaced: %1").arg(r.replaced);
    return s;
}

// Takes errors by value so that sorting leaves the caller's list untouched; most lines start with
// the tag, so sorting groups each tag's lines together.
void ReportErrors(const TRegisterImportInput& in, QStringList errors) {
    if (errors.isEmpty()) return;
    errors.sort();
    const QString path = QDir(QDir(in.folder).absolutePath()).absoluteFilePath(QStringLiteral("errors.txt"));
    // If the file cannot be written, only a warning is shown and the user is not offered to open
    // anything.
    if (!WriteTextFile(path, errors)) {
        Dialogs().Warning(QStringLiteral("The error file %1 could not be written!").arg(path));
        return;
    }
    if (Dialogs().Confirm(QStringLiteral("A total of ") + QString::number(errors.size()) +
                          QStringLiteral(" animals are not active on this Establishment!") +
                          QStringLiteral("\r\r") + QStringLiteral("The error file is: ") + path +
                          QStringLiteral("\r\r") +
                          QStringLiteral("All animals with errors will be ignored!") +
                          QStringLiteral("\r\r") + QStringLiteral("Do you want to open the error file?")) &&
        in.openFile)
        in.openFile(path);
}

bool OpenPermitsExist(TdmGlobal& dm, const char* type) {
    const ResultSet r =
        dm.SQLMain.Exec(QStringLiteral("SELECT REGISTER.PERMIT_NO FROM   REGISTER WHERE  REGISTER.REG_STAT = "
                                       "'O' AND REGISTER.REGISTER_TYPE = :T ORDER BY PERMIT_NO "),
                        {{"T", QString::fromLatin1(type)}});
    if (r.rows.empty()) Dialogs().Warning(QStringLiteral("No open permits found!"));
    return !r.rows.empty();
}

// Receive, read, sort out and ask; the readings kept, or nullopt to stop.
std::optional<TPrepared> Gather(const TRegisterImportInput& in, TReaderFile& file, bool departure,
                                TRegisterImportResult& res) {
    // Checked before receiving, so the reader is never run when no register of this type is open.
    if (!OpenPermitsExist(in.dm, departure ? "D" : "A")) return std::nullopt;
    if (!ReceiveReaderFile(in.folder, in.fileOnly, in.runReader)) return std::nullopt;
    TPrepared p;
    if (!file.Check() || !Prepare(in.dm, file, departure, p)) {
        Dialogs().Warning(file.Error());
        return std::nullopt;
    }
    // Starts the refused count with Prepare's refusals; the import passes add their own to it.
    res.refused = static_cast<int>(p.errors.size());
    if (p.kept == 0) {
        Dialogs().Warning(QStringLiteral(
            "None of the permits retrieved from the RDX are available\r\rNothing will be imported!"));
        // When nothing is kept, the refusals are still returned and written out, but the outcome
        // is left at its default.
        res.errors = p.errors;
        ReportErrors(in, p.errors);
        return std::nullopt;
    }
    if (!Dialogs().Confirm(QStringLiteral("A total of ") + QString::number(p.kept) +
                           QStringLiteral(" tags linked to available permits have been detected!") +
                           QStringLiteral("\r\r") +
                           QStringLiteral("Do you want to continue with the import?"))) {
        res.outcome = TRegisterImportResult::Outcome::Cancelled;
        return std::nullopt;
    }
    return p;
}

// The reader file of the folder, checked for the layout of the import.
TReaderFile ReaderFileOf(const TRegisterImportInput& in, bool departure) {
    return TReaderFile(
        QDir(QDir(in.folder).absolutePath()).absoluteFilePath(QString::fromLatin1(kReaderReceiveFile)),
        [departure](const QStringList&) { return departure ? dep::Count : arr::Count; });
}

// Runs work in the one transaction of the file; reports the rollback with the
// engine's text, or commits and lists the refusals.
bool RunImport(const TRegisterImportInput& in, TRegisterImportResult& res,
               const std::function<void()>& work) {
    switch (RunInTransaction(
        in.dm.SQLMain,
        [&] {
            work();
            // The work returns true unconditionally, so the transaction commits unless something
            // inside throws.
            return true;
        },
        TransactionRun{RollbackReport::WithReason})) {
        case TransactionOutcome::Committed:
            res.outcome = TRegisterImportResult::Outcome::Committed;
            return true;
        case TransactionOutcome::RolledBack: {
            // After a rollback, every count is cleared except refused, which keeps its value at
            // the moment of rollback, including the refusals added by the passes.
            const int refusedBefore = res.refused;
            res = {};
            res.refused = refusedBefore;
            break;
        }
        case TransactionOutcome::Refused:
        // These outcomes leave the counts as they stand but still report RolledBack.
        case TransactionOutcome::Declined:
            break;
    }
    res.outcome = TRegisterImportResult::Outcome::RolledBack;
    return false;
}

}  // namespace

TRegisterImportResult bbrMenuIportNewRegisters(const TRegisterImportInput& in) {
    TRegisterImportResult res;
    TReaderFile file = ReaderFileOf(in, true);
    // Departures: each permit in order of first appearance, with a first pass that replaces tags
    // and settles each tag's animal, and a second pass that validates each reading and writes its
    // weighing.
    std::optional<TPrepared> p = Gather(in, file, true, res);
    if (!p) return res;
    // Copied so that the passes can append; on a rollback this list is dropped and no error file
    // is written.
    QStringList errors = p->errors;
    const bool ok = RunImport(in, res, [&] {
        MovementService moves(in.dm);
        for (const QString& permit : p->permitOrder) {
            const TPermitContext& ctx = p->permits.at(permit);
            QSet<QString> notActive;
            // The active animals of the establishment in one read (the lowest
            // row of a tag), kept up to date through this permit's replacements,
            // instead of one look-up per reading.
            const QString activeSql = QStringLiteral(
                "SELECT TAG_NO, ANIMAL_NO FROM ANIMAL WHERE ESTAB_CDE = :ESTAB AND ANIMAL_ACTIVE = 'A'");
            QHash<QString, int> activeOf;
            for (const auto& row : in.dm.SQLMain.Exec(activeSql, {{"ESTAB", ctx.Estab_cde}}).rows) {
                const QString tag = row[0].toString();
                const int no = static_cast<int>(row[1].toInt());
                auto it = activeOf.find(tag);
                // Keeps the lowest ANIMAL_NO per tag: rows (T1,7) and (T1,3) leave T1 mapped to 3.
                if (it == activeOf.end())
                    activeOf.insert(tag, no);
                else if (no < *it)
                    *it = no;
            }
            // Each tag's active animal before this permit's departures make it inactive.
            QHash<QString, int> animalOf;
            ForEachReading(file, *p, true, &permit, [&](TReading& reading) {
                const TReading* r = &reading;
                const QString old = r->f[dep::Rpl].trimmed();
                // An import of the same readings a second time finds the replacement in TAG_REPL
                // and skips it, instead of failing and showing an error.
                if (!old.isEmpty() && !ReplacementRecorded(in.dm, old, r->tag)) {
                    if (Replace_Tag(in.dm, old, r->tag, ctx.Estab_cde)) {
                        ++res.replaced;
                        // After a replacement the old tag no longer names an active animal, and
                        // the new tag's animal is re-read, limited to this establishment.
                        activeOf.remove(old);
                        const ResultSet now = in.dm.SQLMain.Exec(
                            QStringLiteral(
                                "SELECT ANIMAL_NO FROM ANIMAL WHERE  TAG_NO = :TAG_NO AND ESTAB_CDE = "
                                ":ESTAB AND ANIMAL_ACTIVE = 'A' ORDER BY ANIMAL_NO + 0"),
                            {{"TAG_NO", r->tag}, {"ESTAB", ctx.Estab_cde}});
                        if (now.rows.empty())
                            activeOf.remove(r->tag);
                        else
                            activeOf.insert(r->tag, static_cast<int>(now.rows[0][0].toInt()));
                    } else {
                        // The failed replacement does not stop the reading: it goes on under the
                        // tag read and may then be refused as not active.
                        Dialogs().Error(QStringLiteral("Tag ") + r->tag +
                                        QStringLiteral(" not replaced with ") + old);
                    }
                }
                // Settles each tag once per permit, so a tag read several times yields a single
                // error line and a single refusal.
                if (animalOf.contains(r->tag) || notActive.contains(r->tag)) return;
                const auto found = activeOf.constFind(r->tag);
                if (found == activeOf.cend()) {
                    notActive.insert(r->tag);
                    errors << NotActiveReason(in.dm, r->tag);
                    ++res.refused;
                } else {
                    animalOf.insert(r->tag, *found);
                }
            });
            ForEachReading(file, *p, true, &permit, [&](TReading& reading) {
                const TReading* r = &reading;
                // Unlike the first pass, every reading of an accepted tag reaches
                // Validate_Departure, and each reading is counted.
                if (notActive.contains(r->tag)) return;
                const int animalNo = animalOf.value(r->tag);
                const MoveResult m = moves.Validate_Departure(ctx.Register_no, r->tag, ctx.Estab_cde);
                Count(res, m);
                // A weighing is written only when the departure linked the animal; the animal
                // number comes from the first pass, since the departure may have made it inactive.
                if (!m.IsLinked()) return;
                if (animalNo && WriteWeighing(in.dm, animalNo, r->read, ReadWeight(r->f[dep::Wght]),
                                              r->f.value(dep::Cmt).trimmed()))
                    ++res.weighings;
            });
        }
    });
    // After a rollback the function returns without the error file or the summary; RunImport has
    // already set the outcome.
    if (!ok) return res;
    res.errors = errors;
    ReportErrors(in, errors);
    Dialogs().Warning(QStringLiteral("Import completed. Please make sure to check the register!") +
                      Summary(res));
    return res;
}

TRegisterImportResult bbrMenuIportArrivalRegisters(const TRegisterImportInput& in) {
    TRegisterImportResult res;
    TReaderFile file = ReaderFileOf(in, false);
    std::optional<TPrepared> p = Gather(in, file, false, res);
    if (!p) return res;
    // The breed is asked once, after the readings are confirmed; without a chooser, or when none
    // is chosen, the import is cancelled before any write.
    std::optional<int> breed = in.chooseBreed ? in.chooseBreed() : std::nullopt;
    if (!breed) {
        res.outcome = TRegisterImportResult::Outcome::Cancelled;
        return res;
    }
    QStringList errors = p->errors;
    const bool ok = RunImport(in, res, [&] {
        MovementService moves(in.dm);
        ForEachReading(file, *p, false, nullptr, [&](TReading& r) {
            const TPermitContext& ctx = *r.permit;
            const QString herdName = r.f[arr::Herd].trimmed();
            const QString className = r.f[arr::Class].trimmed();
            // Both the sub herd (within the permit's establishment) and the class are matched on
            // their trimmed short description against the trimmed field.
            const ResultSet herd = in.dm.SQLMain.Exec(
                QStringLiteral(
                    "SELECT SUB_HERD_NO FROM SUB_HERD WHERE TRIM(SHORT_DESC) = :S AND ESTAB_CDE = :E"),
                {{"S", herdName}, {"E", ctx.Estab_cde}});
            const ResultSet cls = in.dm.SQLMain.Exec(
                QStringLiteral(
                    "SELECT CLASS_NO FROM ANML_CLASS WHERE ANML_TYPE = 1 AND TRIM(SHORT_DESC) = :S"),
                {{"S", className}});
            if (herd.rows.empty() || cls.rows.empty()) {
                // A missing herd is reported first; the class is named only when the herd was
                // found.
                errors << r.tag +
                              (herd.rows.empty() ? QStringLiteral(" -> OXR Herd: ") + herdName
                                                 : QStringLiteral(" -> OXR Animal Class: ") + className) +
                              QStringLiteral(" not found!");
                ++res.refused;
                return;
            }
            // Looks for an animal with this tag already on this register; its number makes
            // Validate_Arrival update it, while 0 makes it add one (add_mode).
            const ResultSet key = in.dm.SQLMain.Exec(
                QStringLiteral("SELECT ANIMAL.ANIMAL_NO FROM ANIMAL INNER JOIN ANIMAL_TRN ON "
                               "(ANIMAL.ANIMAL_NO = ANIMAL_TRN.ANIMAL_NO) WHERE TAG_NO = :ANIMAL_NO  AND "
                               "REGISTER_NO = :REGISTER_NO "),
                {{"ANIMAL_NO", r.tag}, {"REGISTER_NO", ctx.Register_no}});
            ArrivalInput a;
            a.Key = key.rows.empty() ? 0 : static_cast<int>(key.rows[0][0].toInt());
            a.Prodtn_type = 102;
            a.Animal_Class = static_cast<int>(cls.rows[0][0].toInt());
            a.Breed_no = *breed;
            a.Sub_herd_no = static_cast<int>(herd.rows[0][0].toInt());
            a.Estab_edi = ctx.Estab_edi;
            a.Sb_edi = ctx.Sb_edi;
            a.LsKeep_edi = ctx.LsKeep_edi;
            a.Register_no = ctx.Register_no;
            a.Tag_no = r.tag;
            a.permit = r.f[arr::Permit].trimmed();
            a.Estab_cde = ctx.Estab_cde;
            a.LSKeep_Key = ctx.LSKeep_Key;
            a.sb_cde = ctx.sb_cde;
            a.add_mode = a.Key == 0;
            const MoveResult m = moves.Validate_Arrival(a);
            Count(res, m);
            // A weighing follows only a Linked or Changed arrival; repaired and refused readings
            // get none.
            if (m.outcome != MoveOutcome::Linked && m.outcome != MoveOutcome::Changed) return;
            // The animal is looked up after the arrival, as the lowest active row of the tag on
            // any establishment.
            const int animalNo = ActiveAnimal(in.dm, r.tag);
            if (animalNo && WriteWeighing(in.dm, animalNo, r.read, ReadWeight(r.f[arr::Wght]),
                                          r.f.value(arr::Cmt).trimmed()))
                ++res.weighings;
        });
    });
    if (!ok) return res;
    res.errors = errors;
    ReportErrors(in, errors);
    // Arrivals end with a plain message dialog where departures use a warning.
    Dialogs().MessageDlg(QStringLiteral("Import completed!") + Summary(res), MsgType::Custom, mbOK);
    return res;
}

}  // namespace oxr
