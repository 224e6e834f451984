/*
 * Turns the registers window's commands into checked work on the database and into the dialogs the
 * user sees. RegisterCommands and RegisterExchange work out from the window's state which commands
 * are enabled and what the exchange button does. The field checks either warn at once or return
 * the problem as text. Saves, deletes, reopening, linking and imports put their writes through
 * run, which wraps them in one SQLMain transaction and maps the work's Step to a TTaskOutcome;
 * questions that need no database are mostly asked before it starts. The movement rules are left
 * to movements_, whose MoveResult decides whether the work may commit.
 */
#include "RegisterService.h"

#include "Dialogs.h"
#include "ManagementTables.h"
#include "RegisterFile.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDateTime>
#include <QFile>

namespace oxr {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Shown when the moved-on check before reopening a register fails.
void postError() {
    Dialogs().MessageDlg(QStringLiteral("Post Error! Rollback occurred!"), MsgType::Error, mbOK);
}

// The arrival refused as the movement rules word it, said once before anything is written.
QString onRegisterMessage(const QString& tag) {
    // ArrivalTagProblem and SaveAnimal both use this text, so the field check and the save word
    // the refusal alike.
    return QStringLiteral("Annimal ") + tag +
           QStringLiteral(" :  cannot be linked more than once on the same Register!");
}

// The number is of movements the rules reported as linked, not of tags offered.
QString importedMessage(int linked) {
    return QStringLiteral("A total of ") + QString::number(linked) +
           QStringLiteral(" animals have been imported!");
}

}  // namespace

// Four lines, one per description: class, breed, management herd, production.
QString AnimalDetailText(const TLinkedAnimal& a) {
    return QStringLiteral("Class: %1\nBreed: %2\nOXR Herd: %3\nProduction: %4")
        .arg(a.classDesc, a.breedDesc, a.subHerdDesc, a.prodDesc);
}

// An open arrival register with movements asks the user (Ask, "Import/Export Register") and one
// without movements imports. A closed arrival register only exports, and only when it has
// movements. A departure register imports while open and empty and exports otherwise. Any other
// type keeps the default command.
TExchangeCommand RegisterExchange(const QString& type, bool hasRegister, bool open, int movements) {
    TExchangeCommand c;
    if (type == u"A") {
        if (open) {
            c.action = movements > 0 ? TExchange::Ask : TExchange::Import;
            c.caption =
                movements > 0 ? QStringLiteral("Import/Export Register") : QStringLiteral("Import Register");
            c.enabled = hasRegister;
        } else {
            c.action = TExchange::Export;
            // When disabled it keeps the default caption, unless the no-register caption below
            // replaces it.
            c.enabled = hasRegister && movements > 0;
            if (c.enabled) c.caption = QStringLiteral("Export Register");
        }
    } else if (type == u"D") {
        const bool import = open && movements == 0;
        c.action = import ? TExchange::Import : TExchange::Export;
        c.enabled = hasRegister;
        c.caption = import ? QStringLiteral("Import Register") : QStringLiteral("Export Register");
    }
    // Without a register the caption is the combined one, whatever the type.
    if (!hasRegister) c.caption = QStringLiteral("Import/Export Register");
    return c;
}

TRegisterCommands RegisterCommands(const TRegisterCommandState& s) {
    TRegisterCommands c;
    if (s.animalView) {
        // In the animal view, adding needs an open register or none at all. Modifying covers
        // arrivals and terminations only, the types SaveAnimal can rewrite.
        c.add = !s.hasRegister || s.open;
        c.modify = s.hasAnimal && s.open && (s.type == u"A" || s.type == u"T");
        c.remove = s.hasAnimal && s.open;
    } else {
        // In the register view a new register can always be added; changing or removing one needs
        // it open.
        c.add = true;
        c.modify = s.open;
        c.remove = s.open;
        c.exchange = RegisterExchange(s.type, s.hasRegister, s.open, s.movements);
    }
    c.openClose = s.registers > 0;
    c.print = s.hasRegister && RegisterReportNumber(s.type) > 0;
    // The Velmora list and the weight export both need at least one register and one animal, and
    // belong to the animal view only.
    const bool lists = s.registers > 0 && s.animals > 0;
    c.velmoraList = s.animalView && lists;
    c.exportWeights = s.animalView && lists;
    c.batchWeights = s.hasRegister;
    return c;
}

ArrivalInput MakeArrivalInput(const TRegisterHerd& herd, int registerNo, const QString& permit,
                              const TArrivalAnimal& animal) {
    // The herd's identifiers are copied as they stand, -1 included when the static data lacks
    // them.
    ArrivalInput in;
    in.Prodtn_type = animal.prodType;
    in.Animal_Class = animal.animalClass;
    in.Breed_no = animal.breed;
    in.Sub_herd_no = animal.subHerd;
    in.Estab_edi = herd.Estab_Edi;
    in.Sb_edi = herd.Sb_Edi;
    in.LsKeep_edi = herd.LsKeep_edi;
    in.Register_no = registerNo;
    in.Tag_no = animal.tag;
    in.permit = permit;
    in.Estab_cde = herd.Estab_cde;
    in.LSKeep_Key = herd.Lskeep_Key;
    in.sb_cde = herd.SB_cde;
    return in;
}

TRegisterService::TRegisterService(TdmGlobal& dm) : dm_(dm), movements_(dm) {}

// One transaction around `work`: Done commits, Stop ends quietly with
// nothing kept, Fail (or an FbError, or a failed commit) rolls back with the
// rollback message.
TTaskOutcome TRegisterService::run(const std::function<Step()>& work) {
    // Stays Fail when work throws before returning, which leads to the rollback message.
    Step step = Step::Fail;
    switch (RunInTransaction(
        dm_.SQLMain,
        [&] {
            step = work();
            // Only Done asks for a commit. Stop and Fail both roll back, and step tells them apart
            // afterwards.
            return step == Step::Done;
        },
        false)) {
        // A refused transaction ends as Stopped, without the rollback message.
        case TransactionOutcome::Refused:
            return TTaskOutcome::Stopped;
        case TransactionOutcome::Committed:
            return TTaskOutcome::Committed;
        case TransactionOutcome::RolledBack:
        case TransactionOutcome::Declined:  // not asked for: a false work is a failure or a Stop
            break;
    }
    if (step == Step::Stop) return TTaskOutcome::Stopped;
    // Reached after a Fail, an FbError or a failed commit.
    ShowRollback(dm_.SQLMain, MsgType::Error);
    return TTaskOutcome::RolledBack;
}

// The management herds of the herd's establishment; none (after `noneMessage`)
// when it has none or they cannot be read.
std::optional<TListEntries> TRegisterService::camps(const TRegisterHerd& herd, const char* noneMessage) {
    TListEntries list;
    try {
        // A read error is shown and then falls through to the empty-list warning, so both dialogs
        // appear.
        list = SubHerdsOf(dm_, herd.Estab_cde);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    if (!list.isEmpty()) return list;
    Dialogs().Warning(QString::fromLatin1(noneMessage));
    return std::nullopt;
}

// --- Field checks --------------------------------------------------------------------------

QString TRegisterService::ReferenceProblem(bool byHerd, const QString& id, const QString& ownHerdId) {
    const QString trimmed = id.trimmed();
    const QString what = byHerd ? QStringLiteral("a herd ID") : QStringLiteral("an establishment code");
    // Checked in order: empty, length, then the database. Only the database step can show a
    // dialog.
    if (trimmed.isEmpty()) return QStringLiteral("Enter the reference: ") + what;
    // Herd IDs and establishment codes have eight characters.
    if (trimmed.size() != 8) return QStringLiteral("The reference takes 8 characters: ") + what;
    try {
        switch (CheckReference(dm_, byHerd, trimmed, ownHerdId)) {
            case TReferenceCheck::Valid:
                return {};
            case TReferenceCheck::SameHerd:
                // The same-herd case both warns at once and returns the text, unlike NotFound,
                // which only returns it.
                Dialogs().Warning(QStringLiteral("From and to Herds must be different!"));
                return QStringLiteral("From and to Herds must be different!");
            case TReferenceCheck::NotFound:
                return (byHerd ? QStringLiteral("No herd has the ID ")
                               : QStringLiteral("No establishment has the code ")) +
                       trimmed;
        }
    } catch (const FbError& e) {
        // A read failure is shown and its message returned, so the field counts as having a
        // problem.
        Dialogs().Error(e.message());
        return e.message();
    }
    // Reached only for a result outside the three listed cases.
    return {};
}

QString TRegisterService::PermitProblem(const QString& permit, const QString& herdId, int excludeRegister) {
    // The permit is trimmed and upper-cased, the form SaveHeader returns.
    const QString p = permit.trimmed().toUpper();
    if (p.isEmpty()) return QStringLiteral("Enter the permit number");
    try {
        if (!CheckPermit(dm_, p, herdId, excludeRegister).Permit_No_Ok)
            return QStringLiteral("This Permit number exist on the system!");
    } catch (const FbError& e) {
        // A read failure becomes the problem text, with no dialog.
        return e.message();
    }
    return {};
}

TPermitField TRegisterService::CheckPermitField(const QString& permit, const QString& herdId,
                                                int excludeRegister, bool leaving) {
    TPermitField f;
    try {
        // When this read fails, f.read stays false and check keeps its defaults.
        f.check = CheckPermit(dm_, permit.trimmed().toUpper(), herdId, excludeRegister);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return f;
    }
    f.read = true;
    if (!f.check.Permit_No_Ok) {
        Dialogs().Warning(QStringLiteral(
            "This Permit number exist on the system! You will not be able to post the record!"));
    } else if (f.check.counterpart >= 0 && leaving) {
        try {
            f.ownType = HerdEstabType(dm_, herdId);
        } catch (const FbError& e) {
            Dialogs().Error(e.message());
        }
    }
    return f;
}

TFieldCheck TRegisterService::ArrivalTagLeft(const QString& tag, const QString& estabCde) {
    QString t = tag.trimmed().toUpper();
    // The check digit is tested on the tag as typed, before padding.
    if (!CheckCheckDigit(dm_, t)) return TFieldCheck::Refused;  // it has said why
    while (t.size() < 8) t.prepend(QLatin1Char('0'));
    // By here the tag has leading zeros up to eight characters: "1234" becomes "00001234".
    try {
        switch (CheckArrivalTag(dm_, t, estabCde)) {
            case TArrivalTagCheck::Terminated:
                Dialogs().Warning(QStringLiteral("This annimal was terminated, it cannot arrive!"));
                return TFieldCheck::Refused;
            case TArrivalTagCheck::ActiveElsewhere:
                Dialogs().Warning(
                    QStringLiteral("This annimal is active in another Establishment, it cannot arrive in!"));
                return TFieldCheck::Refused;
            case TArrivalTagCheck::Ok:
                return TFieldCheck::Ok;
        }
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
    // Unread means the database could not answer, so the tag is neither accepted nor refused.
    return TFieldCheck::Unread;
}

QString TRegisterService::ArrivalTagProblem(const QString& tag, const QString& estabCde, int registerNo) {
    QString t = tag.trimmed().toUpper();
    // These are the same checks as ArrivalTagLeft, but each problem comes back as text with no
    // dialog. It also goes on to whether the tag is already active.
    if (t.isEmpty()) return QStringLiteral("Enter the tag number");
    const QString fault = CheckDigitFault(dm_, t);
    if (!fault.isEmpty()) return fault;
    while (t.size() < 8) t.prepend(QLatin1Char('0'));
    try {
        switch (CheckArrivalTag(dm_, t, estabCde)) {
            case TArrivalTagCheck::Terminated:
                return QStringLiteral("This annimal was terminated, it cannot arrive!");
            case TArrivalTagCheck::ActiveElsewhere:
                return QStringLiteral(
                    "This annimal is active in another Establishment, it cannot arrive in!");
            case TArrivalTagCheck::Ok:
                break;
        }
        // A tag already active on this register gets the shared wording; one active anywhere else
        // is refused as a duplicate tag.
        switch (ActiveTagOf(dm_, t, registerNo)) {
            case TActiveTag::OnRegister:
                return onRegisterMessage(t);
            case TActiveTag::Elsewhere:
                return QStringLiteral("Annimal ") + t +
                       QStringLiteral(" : cannot be linked, a tag with the same number exists!!");
            case TActiveTag::None:
                break;
        }
    } catch (const FbError& e) {
        return e.message();
    }
    return {};
}

TLinkedAnimal TRegisterService::HerdAnimal(const QString& tag, const TRegisterHerd& herd) {
    try {
        // On a read failure the error is shown and an animal with found false comes back.
        return ActiveHerdAnimal(dm_, tag, herd);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return {};
    }
}

TFieldCheck TRegisterService::HerdTagLeft(const QString& tag, const TRegisterHerd& herd) {
    // Herd tags are trimmed only, not upper-cased or padded.
    QString t = tag.trimmed();
    if (!CheckCheckDigit(dm_, t)) return TFieldCheck::Refused;
    try {
        if (ActiveHerdAnimal(dm_, t, herd).found) return TFieldCheck::Ok;
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return TFieldCheck::Unread;
    }
    // Reached when the read worked but the herd has no active animal with this tag.
    Dialogs().Warning(
        QStringLiteral("This is not a valid Animal in this Velmora Herd! Please retype carefully!"));
    return TFieldCheck::Refused;
}

// --- Saves -------------------------------------------------------------------------------

TTaskResult TRegisterService::SaveHeader(const TRegisterHeaderInput& in) {
    TTaskResult r;
    r.outcome = run([&] {
        // A number below 0 means nothing changed, which counts as a failure and rolls back with
        // the message.
        const int no = SaveRegisterHeader(dm_, in);
        if (no < 0) return Step::Fail;
        r.registerNo = no;
        // The permit is returned trimmed and upper-cased.
        r.permitNo = in.permitNo.trimmed().toUpper();
        return Step::Done;
    });
    return r;
}

TTaskResult TRegisterService::SaveAnimal(const TRegisterAnimalInput& in) {
    TTaskResult r;
    r.outcome = run([&] {
        // Without a register there is nothing to link to, so this rolls back with the message.
        if (in.registerNo < 0) return Step::Fail;
        MoveResult m;
        if (in.registerType == u"A") {
            if (in.add) {
                // A tag already on the register is the known refusal: said once, in words.
                QString tag = in.arrival.tag.trimmed().toUpper();
                while (!tag.isEmpty() && tag.size() < 8) tag.prepend(QLatin1Char('0'));
                // This read runs inside the transaction but before any write, so stopping here
                // leaves nothing to undo.
                if (ActiveTagOf(dm_, tag, in.registerNo) == TActiveTag::OnRegister) {
                    Dialogs().Warning(onRegisterMessage(tag));
                    r.moveRefused = true;
                    return Step::Stop;
                }
            }
            ArrivalInput a = MakeArrivalInput(in.herd, in.registerNo, in.permitNo, in.arrival);
            a.add_mode = in.add;
            // A new arrival passes key 0; a changed one passes the animal being rewritten.
            a.Key = in.add ? 0 : in.animalNo;
            m = movements_.Validate_Arrival(a);
        } else if (in.registerType == u"T") {
            TerminateInput t;
            t.AppFunc = in.add ? TerminateInput::Mode::Add : TerminateInput::Mode::Modify;
            t.Tag_No = in.tag.trimmed();
            t.LSKeep_Key = in.herd.Lskeep_Key;
            t.Estab_cde = in.herd.Estab_cde;
            t.sb_cde = in.herd.SB_cde;
            t.Register_no = in.registerNo;
            t.Death = in.death;
            t.Post_Mortum = in.postMortum;
            t.Remarks = in.remarks;
            t.Animal_No = in.animalNo;
            m = movements_.Validate_Terminate(t);
        } else if (in.add) {
            // Departures are only added here. A departure that is not an add leaves m as
            // constructed.
            m = movements_.Validate_Departure(in.registerNo, in.tag.trimmed(), in.herd.Estab_cde);
        }
        r.moveRefused = m.outcome == MoveOutcome::Refused;
        // A refusal has said why; the rollback message is for what nobody foresaw.
        if (r.moveRefused) return Step::Stop;
        // Anything not refused commits only when the movement result allows it.
        return m.MayCommit() ? Step::Done : Step::Fail;
    });
    return r;
}

// --- Deletes -------------------------------------------------------------------------------

TTaskResult TRegisterService::DeleteHeader(int registerNo) {
    TTaskResult r;
    // With no register chosen, nothing is asked or run.
    if (registerNo < 0) return r;
    r.outcome = run([&] {
        // The question is asked inside the transaction; answering No ends it as Stopped.
        if (!Dialogs().Confirm(QStringLiteral("Are you sure you want to delete this register?"), mbNo))
            return Step::Stop;
        // DeleteRegister deletes nothing while a movement refers to the register, so this Stop has
        // nothing to undo.
        if (!DeleteRegister(dm_, registerNo)) {
            Dialogs().Warning(QStringLiteral("Please first remove all animals linked to this register!"));
            return Step::Stop;
        }
        return Step::Done;
    });
    return r;
}

TTaskResult TRegisterService::DeleteAnimal(const TRemoveLinkInput& in) {
    TTaskResult r;
    if (in.animalNo < 0) return r;
    r.outcome = run([&] {
        if (!Dialogs().Confirm(QStringLiteral("Are you sure you want to delete this animal?"), mbNo))
            return Step::Stop;
        // RemoveLink writes nothing on this refusal, so it ends as a Stop with its own warning
        // rather than a rollback.
        if (RemoveLink(dm_, in) == TRemoveLink::MovedOn) {
            Dialogs().Warning(QStringLiteral("Animal %1 has moved on since this register! Its link cannot be "
                                             "removed while a later movement exists.")
                                  .arg(in.tag));
            return Step::Stop;
        }
        return Step::Done;
    });
    return r;
}

// --- Close and reopen ----------------------------------------------------------------------

TTaskResult TRegisterService::OpenClose(const TOpenCloseInput& in) {
    TTaskResult r;
    const int no = in.header.no;
    if (no < 0) return r;
    // A register with status "O" is closed here; any other status goes to the reopening below.
    if (in.header.stat == u"O") {
        // Declining returns before any transaction, leaving the outcome at its default.
        if (!Dialogs().Confirm(QStringLiteral("You have requested to close this Register. Is this correct?")))
            return r;
        r.outcome = run([&] {
            // The status is set before the upload question, so the close and the reset run in one
            // transaction.
            SetRegisterStatus(dm_, no, QStringLiteral("P"));
            bool uploaded = false;
            const QDate sent = UploadRunDate(dm_, no, &uploaded);
            // Only a register sent with an upload run is offered the reset. Clearing the run flags
            // it for uploading again.
            if (uploaded &&
                Dialogs().Confirm(
                    QStringLiteral(
                        "This register was previously closed as it was flagged to be uploaded to the "
                        "Velmora system on ") +
                    LongDate(sent) + kCrLf +
                    QStringLiteral("Changes to this register will necessitate it to be up loaded again!") +
                    kCrLf + QStringLiteral("Do you want to flag it for uploading again?")))
                ClearUploadRun(dm_, no);
            return Step::Done;
        });
        return r;
    }
    QList<TAffectedAnimal> moved;
    try {
        // Read outside a transaction: later movements of the register's tags decide whether the
        // user is warned before reopening.
        moved = MovedOnAnimals(dm_, no);
    } catch (const FbError&) {
        // The failure is reported with the post error message and the outcome RolledBack.
        postError();
        r.outcome = TTaskOutcome::RolledBack;
        return r;
    }
    if (!moved.isEmpty()) {
        if (!Dialogs().Confirm(
                QStringLiteral("You have requested to open this CLOSED register.") + kCrLf +
                    QStringLiteral(
                        "This is not advisable as it can compromise system integrity. A total of ") +
                    QString::number(moved.size()) + QStringLiteral(" animals") + kCrLf +
                    QStringLiteral("on this register have subsequent been added to other registers!") +
                    kCrLf + QStringLiteral("Only do this if you absolutely have to!") + kCrLf +
                    QStringLiteral("Are you 100% sure you want to open this Register?") + kCrLf,
                mbNo))
            return r;
        // The affected animals go to Work/Affected_Animals.TXT under the work folder. If that file
        // cannot be written, the register stays closed.
        const QString path = in.workFolder + QStringLiteral("/Work/Affected_Animals.TXT");
        QString error;
        if (!WriteFileAtomically(path, AffectedAnimalsText(in.header, moved), &error)) {
            Dialogs().Error(error);
            return r;
        }
        // The file is opened only when the window supplied a way to do so; then the user is asked
        // a final time.
        if (in.openDocument) in.openDocument(path);
        if (!Dialogs().Confirm(QStringLiteral("Do you still want to open this register?"), mbNo)) return r;
    }
    // Reached without a question when no animal has moved on.
    r.outcome = run([&] {
        SetRegisterStatus(dm_, no, QStringLiteral("O"));
        return Step::Done;
    });
    return r;
}

// --- Linking and the register file ----------------------------------------------------------

TTaskResult TRegisterService::AutoLink(const TAutoLinkInput& in) {
    TTaskResult r;
    QList<TAutoLinkCandidate> candidates;
    try {
        // Candidates are read before anything is asked. A read failure, or no candidate at all,
        // ends with nothing written.
        candidates = AutoLinkCandidates(dm_, in.counterpart);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return r;
    }
    if (candidates.isEmpty()) return r;
    if (!Dialogs().Confirm(QStringLiteral("A total of ") + QString::number(candidates.size()) +
                           QStringLiteral(" animal(s) can automatically be linked to this register. Do you "
                                          "want to continue?")))
        return r;
    // The offer follows a save: with a transaction open elsewhere it ends quietly.
    if (dm_.SQLMain.InTransaction()) return r;
    r.outcome = run([&] {
        const std::optional<TListEntries> herds =
            camps(in.herd, "First please create at least one OXR Herd?");
        // A missing management herd ends quietly after the warning from camps.
        if (!herds) return Step::Stop;
        // Without a chooser, or when the user cancels, nothing is linked. The one management herd
        // chosen applies to every candidate.
        const std::optional<int> camp = in.choose ? in.choose(1, *herds) : std::nullopt;
        if (!camp) return Step::Stop;
        for (const TAutoLinkCandidate& c : candidates) {
            const MoveResult m = movements_.Validate_Arrival(MakeArrivalInput(
                in.herd, in.registerNo, in.permitNo, {c.tag, c.cls, c.breed, *camp, c.prodType}));
            // A failed write may have left part of that animal behind: nothing stays.
            if (m.outcome == MoveOutcome::Failed) return Step::Fail;
            // Animals the rules refuse are skipped, and the rest still link.
            if (m.IsLinked()) ++r.linked;
        }
        // When none linked, the transaction rolls back with the message.
        return r.linked > 0 ? Step::Done : Step::Fail;
    });
    // The count is shown only after a commit.
    if (r.outcome == TTaskOutcome::Committed) Dialogs().Information(importedMessage(r.linked));
    return r;
}

TTaskResult TRegisterService::ImportFile(const TImportFileInput& in) {
    TTaskResult r;
    // Both extensions are offered, and either one is read as a register file.
    const QString file = Dialogs().OpenFileName(
        QStringLiteral("Open Import File"), in.folder,
        QStringLiteral("OXR Register (*.oxr);;Auction Electronic Data Transfer (*.auc)"));
    if (file.isEmpty()) return r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Dialogs().Error(f.errorString());
        return r;
    }
    const QString& permit = in.permitNo;
    // The whole file is checked before anything is asked. A refusal shows where the format broke.
    const TRegisterFileImport parsed = ReadRegisterFile(f, file, permit);
    if (parsed.check != TRegisterFileCheck::Ok) {
        Dialogs().Warning(RegisterFileRefusal(parsed));
        return r;
    }
    // A well-formed file may still hold no tag for this permit.
    if (parsed.tags.isEmpty()) {
        Dialogs().Warning(QStringLiteral("The file contains ZERO Departure Register records for Permit: ") +
                          permit + kCrLf + QStringLiteral("Nothing will be imported."));
        return r;
    }
    if (!Dialogs().Confirm(QStringLiteral("The file contains ") + QString::number(parsed.tags.size()) +
                           QStringLiteral(" Departure Register records for Permit: ") + permit + kCrLf +
                           QStringLiteral("Do you want to import?")))
        return r;
    const bool arrival = in.registerType == u"A";
    std::optional<int> camp, breed, cls;
    // Arrivals need a management herd, a breed and a class, each chosen once for all tags; a
    // missing chooser or any cancelled choice ends before the transaction. Departures need no
    // choice.
    if (arrival) {
        const std::optional<TListEntries> herds =
            camps(in.herd, "First please create at least one OXR Herd for this Establishment?");
        if (!herds || !in.choose || !(camp = in.choose(1, *herds)) || !(breed = in.choose(2, in.breeds)))
            return r;
        if (in.classes.isEmpty()) {
            Dialogs().Warning(QStringLiteral("First please create at least one Animal Class?"));
            return r;
        }
        if (!(cls = in.choose(3, in.classes))) return r;
    }
    r.outcome = run([&] {
        // The busy state is switched on inside the transaction, around the per-tag writes.
        if (in.busy) in.busy(true);
        for (const QString& tag : parsed.tags) {
            // Animals from a register file are entered with production type 102.
            const MoveResult m = arrival
                                     ? movements_.Validate_Arrival(MakeArrivalInput(
                                           in.herd, in.registerNo, permit, {tag, *cls, *breed, *camp, 102}))
                                     : movements_.Validate_Departure(in.registerNo, tag, in.herd.Estab_cde);
            // As in AutoLink, a failed write rolls everything back, while refused tags are only
            // skipped.
            if (m.outcome == MoveOutcome::Failed) return Step::Fail;
            if (m.IsLinked()) ++r.linked;
        }
        return r.linked > 0 ? Step::Done : Step::Fail;
    });
    if (r.outcome == TTaskOutcome::Committed) Dialogs().Information(importedMessage(r.linked));
    // Stopped can come only from a refused transaction, since this work returns only Done or Fail;
    // busy is switched off on every other outcome.
    if (r.outcome != TTaskOutcome::Stopped && in.busy) in.busy(false);
    return r;
}

void TRegisterService::ExportFile(const TExportFileInput& in) {
    try {
        // The contact details are read and checked first, since the header line needs a name,
        // e-mail and telephone.
        const TContactDetails contact = ReadContactDetails(dm_);
        if (!ContactComplete(contact)) {
            Dialogs().Information(
                QStringLiteral("You need to update your contact details!") + kCrLf +
                QStringLiteral("Your name, telephone number and e-mail adress are needed for "
                               "electronic delivery of data."));
            return;
        }
        const QString file = Dialogs().SaveFileName(QStringLiteral("Export Register"), in.folder,
                                                    QStringLiteral("OXR Register (*.oxr)"));
        if (file.isEmpty()) return;
        TRegisterFileHeader h;
        h.contact = contact;
        // The export date is today. The movement date is the register's departure date, which also
        // bounds the weights read below.
        h.exportDate = Date();
        h.estabCde = in.herd.Estab_cde;
        h.permitNo = in.header.permitNo;
        h.movementDate = in.header.depDate;
        QString error;
        // Only a complete file takes the chosen name.
        if (!WriteFileAtomically(
                file, RegisterFileText(h, RegisterFileAnimals(dm_, in.header.no, in.header.depDate)),
                &error)) {
            Dialogs().Error(error);
            return;
        }
        Dialogs().Information(QStringLiteral("Register is exported."));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

// --- Weights ---------------------------------------------------------------------------------

void TRegisterService::ExportWeights(int registerNo, const QString& folder) {
    if (registerNo < 0) return;
    try {
        // An empty text means no weight was recorded for the register's animals.
        const QByteArray text = WeightExportText(dm_, registerNo);
        if (text.isEmpty()) {
            Dialogs().Information(QStringLiteral("No weights found!"));
            return;
        }
        // SaveCsvAs asks for the file itself and reports the success or the write error.
        SaveCsvAs(text, QStringLiteral("Export Weigh Records"), folder,
                  QStringLiteral("Weight list have been saved!"));
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
    }
}

TTaskResult TRegisterService::BatchWeights(int registerNo, const QDate& movementDate) {
    TTaskResult r;
    if (registerNo < 0) return r;
    int count = 0;
    try {
        // The number of movements on the register is what the entered total is divided by.
        count = MovementCount(dm_, registerNo);
    } catch (const FbError& e) {
        Dialogs().Error(e.message());
        return r;
    }
    if (count == 0) {
        Dialogs().Warning(QStringLiteral("No Animals detected!"));
        return r;
    }
    if (!Dialogs().Confirm(QStringLiteral("You are about to add average weights for ") +
                           QString::number(count) + QStringLiteral(" animals. Do tou want to continue?")))
        return r;
    QString input;
    if (!Dialogs().InputQuery(QStringLiteral("Batch Weight"), QStringLiteral("Enter TOTAL weight"), input))
        return r;
    bool numeric = false;
    // For example, a total of 9000 for 20 animals gives 450.
    const int average = BatchAverage(input, count, &numeric);
    if (!numeric) {
        Dialogs().Warning(input + QStringLiteral("Is not a valid value!"));
        return r;
    }
    // Averages from 50 to 1000 kg pass; anything else asks the user to try again.
    if (average < 50 || average > 1000) {
        Dialogs().Warning(QStringLiteral("An average weight of ") + QString::number(average) +
                          QStringLiteral("kg seems hardly possible. Please try again!"));
        return r;
    }
    if (!Dialogs().Confirm(QStringLiteral("Do you want to create weight records for ") +
                           QString::number(count) + QStringLiteral(" animals to the vaue of ") +
                           QString::number(average) + QStringLiteral("kg?")))
        return r;
    // Weights are dated midnight of the movement day, or of today when the date is not valid.
    const QDate day = movementDate.isValid() ? movementDate : Date();
    // This is called directly rather than through run. The work always returns true, so only a
    // thrown error or a failed commit rolls back.
    switch (RunInTransaction(dm_.SQLMain, [&] {
        WriteBatchWeights(dm_, registerNo, average, QDateTime(day, QTime(0, 0)));
        return true;
    })) {
        case TransactionOutcome::Committed:
            r.outcome = TTaskOutcome::Committed;
            break;
        case TransactionOutcome::RolledBack:
        case TransactionOutcome::Declined:  // the work never declines
            r.outcome = TTaskOutcome::RolledBack;
            break;
        // Refused leaves the outcome at its default.
        case TransactionOutcome::Refused:
            break;
    }
    return r;
}

}  // namespace oxr
