#include "MovementService.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <array>

namespace oxr {

namespace {

// Eight-character tags are stored with their leading zero, so every lookup of
// a tag as typed or read from a file pads it the way an arrival stores it.
QString padTag(const QString& tag) {
    QString t = tag.trimmed();
    if (t.isEmpty()) return t;
    while (t.size() < 8) t.prepend(QLatin1Char('0'));
    return t;
}

QString code(const Variant& v) {
    return v.toString().trimmed();
}

void warn(const QString& text) {
    Dialogs().MessageDlg(text, MsgType::Warning, mbOK);
}

TSQLQuery& use(TSQLQuery& q, FbDatabase& db, const QStringList& lines) {
    q.Close();
    if (q.Connection() != &db) q.SetConnection(&db);
    q.SQL = lines;
    return q;
}

MoveResult outcome(MoveOutcome o) {
    return MoveResult{o, {}};
}
MoveResult written(bool ok, MoveOutcome o) {
    return outcome(ok ? o : MoveOutcome::Failed);
}

// The details an arrival takes over from a departure on the same permit.
const std::array<const char*, 4> kCopiedColumns = {"BIRTH_DATE", "VID", "REMARK", "DAM_NO"};

const QString kOpenArrival = QStringLiteral(
    "The Arrival Register linked to Permit Number: %1 is still open, close it "
    "before commencing!");

}  // namespace

MovementService::MovementService(TdmGlobal& dm)
    : dm_(dm),
      animals_(QStringLiteral("MovementAnimals"), &dm.SQLMain),
      history_(QStringLiteral("MovementHistory"), &dm.SQLMain),
      herds_(QStringLiteral("MovementHerds"), &dm.SQLLookup),
      store_(dm) {}

// ---------------------------------------------------------------------------
// Shared steps

MovementService::Latest MovementService::latestMovement(int animalNo, const Variant* herdId) {
    // A movement joins its register on number and type; change-history rows
    // have no register and never count as the latest movement. "+ 0" keeps the
    // engine off the register's index, which holds every animal of the register.
    QStringList sql{
        QStringLiteral("SELECT ANIMAL_TRN.TRN_SEQ, ANIMAL_TRN.REGISTER_TYPE, REGISTER.PERMIT_NO, "
                       "REGISTER.REG_STAT "),
        QStringLiteral("FROM ANIMAL_TRN "),
        QStringLiteral("INNER JOIN REGISTER ON (REGISTER.REGISTER_NO = ANIMAL_TRN.REGISTER_NO + 0 AND "
                       "REGISTER.REGISTER_TYPE = ANIMAL_TRN.REGISTER_TYPE) ")};
    sql << (herdId
                ? QStringLiteral("WHERE ANIMAL_TRN.ANIMAL_NO = :ANIMAL_NO AND REGISTER.HERD_ID = :HERD_ID ")
                : QStringLiteral("WHERE ANIMAL_TRN.ANIMAL_NO = :ANIMAL_NO "));
    sql << QStringLiteral("ORDER BY ANIMAL_TRN.TRN_SEQ DESC");
    TSQLQuery& q = use(history_, dm_.SQLMain, sql);
    q.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    if (herdId) q.SetParam(QStringLiteral("HERD_ID"), *herdId);  // Null (herd unknown) matches nothing
    q.Open();
    Latest l;
    if (q.Eof()) return l;
    l.found = true;
    l.type = code(q.FieldByName(QStringLiteral("REGISTER_TYPE")));
    l.permit = q.FieldByName(QStringLiteral("PERMIT_NO")).toString();
    l.regStat = code(q.FieldByName(QStringLiteral("REG_STAT")));
    q.Close();
    return l;
}

// The history rule shared by departure and termination: the animal may leave
// after an arrival on a closed register or an inventory, or when it has no
// movement at all. Sets `reference` to where it came from.
bool MovementService::refusedByLatest(int animalNo, const QString& animalStat, const QString& departedText,
                                      const QString& terminatedText, QString& reference) {
    const Latest l = latestMovement(animalNo);
    if (!l.found) {
        reference = animalStat == QLatin1String("A") ? QStringLiteral("Tagged") : QString();
        return false;
    }
    reference = l.permit;
    if (l.type == QLatin1String("A")) {
        if (l.regStat != QLatin1String("O")) return false;
        warn(kOpenArrival.arg(l.permit));
        return true;
    }
    if (l.type == QLatin1String("I")) return false;
    if (l.type == QLatin1String("D"))
        warn(departedText);
    else if (l.type == QLatin1String("T"))
        warn(terminatedText);
    return true;
}

// ---------------------------------------------------------------------------
// Departure

MoveResult MovementService::Validate_Departure(int Register_no, const QString& Tag_No,
                                               const QString& Estab_cde) {
    try {
        return departure(Register_no, Tag_No, Estab_cde);
    } catch (const FbError& e) {
        return MoveResult{MoveOutcome::Failed, e.message()};
    }
}

MoveResult MovementService::departure(int Register_no, const QString& Tag_No, const QString& Estab_cde) {
    const QString tag = padTag(Tag_No);
    // Every row of the tag in one read: the active row on this establishment
    // departs, and the highest movement number over all of them gives the next
    // (the rows of one tag share their numbering).
    TSQLQuery& q = use(animals_, dm_.SQLMain,
                       {QStringLiteral("SELECT ANIMAL.ANIMAL_NO, ANIMAL.ANIMAL_STAT, ANIMAL.ESTAB_CDE, "
                                       "ANIMAL.ANIMAL_ACTIVE, "),
                        QStringLiteral("(SELECT MAX(ANIMAL_TRN.TRN_SEQ) FROM ANIMAL_TRN "
                                       "WHERE ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO) AS MAX_SEQ "),
                        QStringLiteral("FROM ANIMAL WHERE ANIMAL.TAG_NO = :TAG_NO "),
                        // Sorts the tag's few rows; on the bare key the engine walks every animal.
                        QStringLiteral("ORDER BY ANIMAL.ANIMAL_NO + 0")});
    q.SetParam(QStringLiteral("TAG_NO"), tag);
    q.Open();
    int animalNo = 0;
    QString animalStat;
    qint64 highest = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!animalNo && code(q.Field(3)) == QLatin1String("A") &&
            q.Field(2).toString().trimmed() == Estab_cde.trimmed()) {
            animalNo = static_cast<int>(q.Field(0).toInt());
            animalStat = code(q.Field(1));
        }
        if (!q.Field(4).isNull() && q.Field(4).toInt() > highest) highest = q.Field(4).toInt();
    }
    q.Close();
    if (!animalNo) {
        warn(QStringLiteral("Animal ") + Tag_No +
             QStringLiteral(" is not active on this Establishment, it cannot depart!"));
        return outcome(MoveOutcome::Refused);
    }

    Leaving l;
    l.animalNo = animalNo;
    l.animalStat = animalStat;
    l.tag = tag;
    l.Register_no = Register_no;
    l.registerType = QStringLiteral("D");
    l.departedText = QStringLiteral("This annimal was departed from this Herd, it cannot depart again!");
    l.terminatedText = QStringLiteral("This annimal was terminated, it cannot depart!");
    l.allRowsOfTag = true;  // on whatever establishment: the animal is gone
    l.seqRead = true;
    l.nextSeq = TAnimalStore::SeqAfter(highest);
    return leave(l);
}

// The steps a departure and a termination share: the history rule, the next
// movement number, the movement row and the inactive flag.
MoveResult MovementService::leave(const Leaving& l) {
    QString reference;
    if (refusedByLatest(l.animalNo, l.animalStat, l.departedText, l.terminatedText, reference))
        return outcome(MoveOutcome::Refused);

    const int seq = l.seqRead ? l.nextSeq : store_.NextMovementSeq(l.tag);
    if (seq == 0) return outcome(MoveOutcome::Failed);
    TAnimalTrnRow row;
    row.animalNo = l.animalNo;
    row.trnSeq = seq;
    row.registerType = l.registerType;
    row.registerNo = l.Register_no;
    row.refPage = reference;
    row.updDate = DB_Date(Now());
    row.death = l.death;
    row.postMortum = l.postMortum;
    row.remarks = l.remarks;
    store_.AppendHistory(row);
    return deactivate(l);
}

// The animal leaves: the departure ends every stay of its tag, a termination
// this row.
MoveResult MovementService::deactivate(const Leaving& l) {
    if (l.allRowsOfTag) {
        // Every stay of the tag ends: one prepared statement, read through the tag index.
        TSQLQuery& q = use(leaving_, dm_.SQLMain,
                           {QStringLiteral("UPDATE ANIMAL SET ANIMAL_ACTIVE = 'I' WHERE TAG_NO = :TAG_NO")});
        q.SetParam(QStringLiteral("TAG_NO"), l.tag);
        q.ExecSQL();
        return outcome(MoveOutcome::Linked);
    }
    return written(dm_.UPD_REC(QStringLiteral("ANIMAL"), QStringLiteral("ANIMAL_ACTIVE"), "I",
                               QStringLiteral("ANIMAL_NO"), l.animalNo, 0),
                   MoveOutcome::Linked);
}

// A modify that matched no row lost the user's edit: another workstation
// removed what was being changed.
MoveResult MovementService::modified(bool ok, const QString& what) {
    if (!ok) return outcome(MoveOutcome::Failed);
    if (dm_.LastRowsAffected() > 0) return outcome(MoveOutcome::Changed);
    warn(what + QStringLiteral(" is no longer on record; nothing was changed!"));
    return MoveResult{MoveOutcome::Failed, what + QStringLiteral(" is no longer on record")};
}

// ---------------------------------------------------------------------------
// Arrival

MoveResult MovementService::Validate_Arrival(const ArrivalInput& in) {
    try {
        return arrival(in);
    } catch (const FbError& e) {
        return MoveResult{MoveOutcome::Failed, e.message()};
    }
}

// The receiving Velmora herd; its registers carry the animal's history here.
// Null when the static data does not know the herd (it then matches nothing).
Variant MovementService::receivingHerd(const ArrivalInput& in) {
    TSQLQuery& h = use(
        herds_, dm_.SQLLookup,
        {QStringLiteral("SELECT HERD_ID FROM LIT_HERD "),
         QStringLiteral("WHERE ESTAB_CDE = :ESTAB_CDE AND SB_CDE = :SB_CDE AND LSKEEP_KEY = :LSKEEP_KEY")});
    h.SetParam(QStringLiteral("ESTAB_CDE"), in.Estab_cde);
    h.SetParam(QStringLiteral("SB_CDE"), in.sb_cde);
    h.SetParam(QStringLiteral("LSKEEP_KEY"), in.LSKeep_Key);
    h.Open();
    const Variant herdId = h.Eof() ? Variant() : h.Field(0);
    h.Close();
    return herdId;
}

// Everything an arrival decides from, in one read of the tag's rows (by the
// tag's index, in ANIMAL_NO order): which row is active, which earlier stay on
// the establishment is reused, the next movement number and the details a
// departure on the same permit recorded. Nothing the arrival writes before
// its movement changes any of these: it adds or updates one animal row and
// writes no movement.
MovementService::TagRows MovementService::readTagRows(const QString& tag, int estabEdi,
                                                      const QString& permit) {
    // Columns by position: 0 ANIMAL_NO, 1 TAG_NO, 2 ANIMAL_ACTIVE, 3 ESTAB_EDI,
    // 4 MAX_SEQ, 5 DEPARTED, 6.. kCopiedColumns.
    // The departure's register is joined on its number alone ("+ 0" keeps the
    // engine on the movement key instead of walking the register's index);
    // the departure side's permit is what matters.
    TSQLQuery& q = use(
        animals_, dm_.SQLMain,
        {QStringLiteral("SELECT ANIMAL.ANIMAL_NO, ANIMAL.TAG_NO, ANIMAL.ANIMAL_ACTIVE, ANIMAL.ESTAB_EDI, "),
         QStringLiteral("(SELECT MAX(ANIMAL_TRN.TRN_SEQ) FROM ANIMAL_TRN "
                        "WHERE ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO) AS MAX_SEQ, "),
         QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM ANIMAL_TRN "
                        "INNER JOIN REGISTER ON (REGISTER.REGISTER_NO = ANIMAL_TRN.REGISTER_NO + 0) "
                        "WHERE ANIMAL_TRN.ANIMAL_NO = ANIMAL.ANIMAL_NO AND ANIMAL_TRN.REGISTER_TYPE = 'D' "
                        "AND REGISTER.PERMIT_NO = :PERMIT_NO) THEN 1 ELSE 0 END AS DEPARTED, "),
         QStringLiteral("ANIMAL.BIRTH_DATE, ANIMAL.VID, ANIMAL.REMARK, ANIMAL.DAM_NO "),
         QStringLiteral("FROM ANIMAL WHERE ANIMAL.TAG_NO = :TAG_NO "),
         // Sorts the tag's few rows; on the bare key the engine walks every animal.
         QStringLiteral("ORDER BY ANIMAL.ANIMAL_NO + 0")});
    q.SetParam(QStringLiteral("TAG_NO"), tag);
    q.SetParam(QStringLiteral("PERMIT_NO"), permit);
    q.Open();
    TagRows r;
    for (q.First(); !q.Eof(); q.Next()) {
        TagRow row;
        row.animalNo = static_cast<int>(q.Field(0).toInt());
        row.tag = q.Field(1).toString();
        row.active = code(q.Field(2));
        if (row.active == QLatin1String("A") && !r.active) r.active = row;
        if (!q.Field(3).isNull() && q.Field(3).toInt() == estabEdi) r.stay = row;  // the latest wins
        const Variant& seq = q.Field(4);
        if (!seq.isNull() && seq.toInt() > r.highestSeq) r.highestSeq = seq.toInt();
        if (q.Field(5).toInt() == 1 && !r.departed) {
            r.departed = true;
            for (size_t c = 0; c < kCopiedColumns.size(); ++c)
                r.departureDetails[c] = q.Field(6 + static_cast<int>(c));
        }
    }
    q.Close();
    return r;
}

MoveResult MovementService::arrival(const ArrivalInput& in) {
    const QString& Tag_no = in.Tag_no;
    QString tag = Tag_no.trimmed();
    while (tag.size() < 8) tag.prepend(QLatin1Char('0'));
    if (!CheckCheckDigit(dm_, tag)) return outcome(MoveOutcome::Refused);  // it showed its own message

    const QString today = DB_Date(Now());
    // The animal's details as an arrival writes them; a new row adds ANIMAL_NO
    // and TAG_DATE, a reused or modified row keeps both.
    VariantArray names = {"ESTAB_EDI",     "ESTAB_CDE",  "TAG_NO",      "LSKEEP_EDI",  "LSKEEP_KEY",
                          "ANIMAL_CLASS",  "ANML_BREED", "SUB_HERD_NO", "ANIMAL_STAT", "ANIMAL_ACTIVE",
                          "UPD_DATE_TIME", "SRC_REF",    "SB_EDI",      "SB_CDE",      "PRODTN_TYPE",
                          "QTY",           "TAG_TYPE",   "ANIMAL_TYPE"};
    VariantArray values = {in.Estab_edi,
                           in.Estab_cde,
                           tag,
                           in.LsKeep_edi,
                           in.LSKeep_Key,
                           in.Animal_Class,
                           in.Breed_no,
                           in.Sub_herd_no,
                           "N",
                           "A",
                           today,
                           in.permit,
                           in.Sb_edi,
                           in.sb_cde,
                           in.Prodtn_type,
                           1,
                           1,
                           1};

    if (!in.add_mode)
        return modified(dm_.UPD_REC(QStringLiteral("ANIMAL"), Variant(names), Variant(values),
                                    QStringLiteral("ANIMAL_NO"), in.Key, 0),
                        QStringLiteral("Animal ") + Tag_no);

    const TagRows rows = readTagRows(tag, in.Estab_edi, in.permit);

    // A tag active anywhere is never linked again; the follow-up tells the user why.
    if (rows.active) {
        warn(QStringLiteral("Annimal ") + Tag_no +
             QStringLiteral(" : cannot be linked, a tag with the same number exists!!"));
        return arrivalFollowUp(rows.active->animalNo, rows.active->tag, rows.active->active, in.Register_no,
                               in, Tag_no);
    }

    // An earlier stay on this establishment is reused; the latest one when the
    // tag stayed here more than once.
    int animalNo = 0;
    if (rows.stay) {
        animalNo = rows.stay->animalNo;
        const Variant herdId = receivingHerd(in);
        const Latest l = latestMovement(animalNo, &herdId);
        if (l.found && l.type == QLatin1String("A")) {
            // It arrived here and never left, yet is inactive: repair the flag only.
            if (!dm_.UPD_REC(QStringLiteral("ANIMAL"), QStringLiteral("ANIMAL_ACTIVE"), "A",
                             QStringLiteral("ANIMAL_NO"), animalNo, 0))
                return outcome(MoveOutcome::Failed);
            warn(QStringLiteral("Annimal ") + Tag_no +
                 QStringLiteral(" :  Inconsistent status detected and fixed. Animal is now active!"));
            return outcome(MoveOutcome::Repaired);
        }
        if (l.found && l.type != QLatin1String("D")) {
            warn(QStringLiteral("Annimal ") + Tag_no +
                 QStringLiteral(" :  Inconsistent movement history found. Cannot create movement!"));
            return arrivalFollowUp(animalNo, rows.stay->tag, rows.stay->active, in.Register_no, in, Tag_no);
        }
    }

    // When this database also holds the departure on the same permit (another
    // herd of the keeper, or an imported departure register), the animal keeps
    // its birth date, visual identifier, remark and dam: written with the row.
    if (rows.departed) {
        for (size_t c = 0; c < kCopiedColumns.size(); ++c) {
            if (rows.departureDetails[c].isNull()) continue;
            names.emplace_back(kCopiedColumns[c]);
            values.push_back(rows.departureDetails[c]);
        }
    }

    if (rows.stay) {
        if (!dm_.UPD_REC(QStringLiteral("ANIMAL"), Variant(names), Variant(values),
                         QStringLiteral("ANIMAL_NO"), animalNo, 0))
            return outcome(MoveOutcome::Failed);
    } else {
        names.emplace_back("TAG_DATE");
        values.emplace_back(today);
        TColumnValues columns;
        for (size_t i = 0; i < names.size(); ++i) columns.emplace_back(names[i].toString(), values[i]);
        animalNo = store_.InsertAnimal(columns);
        if (animalNo == 0) return outcome(MoveOutcome::Failed);
    }

    // The tag's rows were read with their highest movement number, which the
    // new movement follows. None left is a failed write.
    const int seq = TAnimalStore::SeqAfter(rows.highestSeq);
    if (seq == 0) return outcome(MoveOutcome::Failed);
    TAnimalTrnRow row;
    row.animalNo = animalNo;
    row.trnSeq = seq;
    row.registerType = "A";
    row.registerNo = in.Register_no;
    row.refPage = "";
    row.updDate = today;
    store_.AppendHistory(row);
    return outcome(MoveOutcome::Linked);
}

// Why a tag that may not arrive was refused, told from the row's history in
// the receiving herd. Writes nothing except the active flag the user may ask
// to repair.
MoveResult MovementService::arrivalFollowUp(int animalNo, const QString& rowTag, const QString& rowActive,
                                            int Register_no, const ArrivalInput& in, const QString& Tag_no) {
    TSQLQuery& q = use(history_, dm_.SQLMain,
                       {QStringLiteral("SELECT COUNT(*) AS CNT FROM ANIMAL_TRN "),
                        QStringLiteral("WHERE ANIMAL_NO = :ANIMAL_NO AND REGISTER_NO = :REGISTER_NO")});
    q.SetParam(QStringLiteral("ANIMAL_NO"), animalNo);
    q.SetParam(QStringLiteral("REGISTER_NO"), Register_no);
    q.Open();
    const bool onRegister = q.FieldByName(QStringLiteral("CNT")).toInt() > 0;
    q.Close();
    if (onRegister) {
        warn(QStringLiteral("Annimal ") + Tag_no +
             QStringLiteral(" :  cannot be linked more than once on the same Register!"));
        return outcome(MoveOutcome::Refused);
    }

    const Variant herdId = receivingHerd(in);
    const Latest l = latestMovement(animalNo, &herdId);
    if (!l.found) {
        if (rowActive == QLatin1String("A"))
            warn(QStringLiteral("Animal ") + Tag_no +
                 QStringLiteral(" is active on the Establishment, it cannot arrive!"));
        return outcome(MoveOutcome::Refused);
    }
    if (l.type == QLatin1String("D")) {
        if (l.regStat == QLatin1String("O"))
            warn(QStringLiteral("The Arrival Register: ") + Tag_no +
                 QStringLiteral(" for this animal is still open, close it before commencing!"));
        return outcome(MoveOutcome::Refused);
    }
    if (l.type == QLatin1String("A")) {
        const QString question =
            QStringLiteral("Animal ") + rowTag + QStringLiteral(" ") +
            QStringLiteral(
                " have previously arrived in this Velmora Herd but have never departed, it cannot arrive "
                "again!") +
            QStringLiteral("\r\n") +
            QStringLiteral("This may have been caused by historic data integrity issues!") +
            QStringLiteral("\r\n") +
            QStringLiteral(
                "You may now choose to flag this animal active again. The animal will however not be "
                "linked on this arrival register!") +
            QStringLiteral("\r\n") + QStringLiteral("Do you now want to flag this animal as active?");
        if (Dialogs().MessageDlg(question, MsgType::Confirmation, mbYesNo) != mrYes)
            return outcome(MoveOutcome::Refused);
        return written(dm_.UPD_REC(QStringLiteral("ANIMAL"), QStringLiteral("ANIMAL_ACTIVE"), "A",
                                   QStringLiteral("ANIMAL_NO"), animalNo, 0),
                       MoveOutcome::Repaired);
    }
    if (l.type == QLatin1String("T"))
        warn(QStringLiteral("Animal ") + Tag_no +
             QStringLiteral(" was terminated from this Velmora Herd, it cannot arrive!"));
    return outcome(MoveOutcome::Refused);
}

// ---------------------------------------------------------------------------
// Termination

MoveResult MovementService::Validate_Terminate(const TerminateInput& in) {
    try {
        return terminate(in);
    } catch (const FbError& e) {
        return MoveResult{MoveOutcome::Failed, e.message()};
    }
}

MoveResult MovementService::terminate(const TerminateInput& in) {
    if (in.AppFunc == TerminateInput::Mode::Modify)
        return modified(
            dm_.UPD_REC(QStringLiteral("ANIMAL_TRN"),
                        Variant::List({"UPD_DATE_TIME", "DEATH", "POST_MORTUM", "REMARKS"}),
                        Variant::List({DB_Date(Now()), in.Death, in.Post_Mortum, in.Remarks}),
                        Variant::List({"REGISTER_NO", "ANIMAL_NO"}),
                        Variant::List({in.Register_no, in.Animal_No}), 0),
            QStringLiteral("The termination of animal ") +
                (in.Tag_No.trimmed().isEmpty() ? QString::number(in.Animal_No) : in.Tag_No.trimmed()));
    if (in.AppFunc != TerminateInput::Mode::Add) return outcome(MoveOutcome::Refused);

    const QString tag = padTag(in.Tag_No);
    TSQLQuery& q = use(
        animals_, dm_.SQLMain,
        {QStringLiteral("SELECT ANIMAL_NO, ANIMAL_STAT FROM ANIMAL "),
         QStringLiteral("WHERE TAG_NO = :TAG_NO AND LSKEEP_KEY = :LSKEEP_KEY AND ESTAB_CDE = :ESTAB_CDE "),
         QStringLiteral("AND SB_CDE = :SB_CDE AND ANIMAL_ACTIVE = 'A' "),
         QStringLiteral("ORDER BY ANIMAL_NO + 0")});
    q.SetParam(QStringLiteral("TAG_NO"), tag);
    q.SetParam(QStringLiteral("LSKEEP_KEY"), in.LSKeep_Key);
    q.SetParam(QStringLiteral("ESTAB_CDE"), in.Estab_cde);
    q.SetParam(QStringLiteral("SB_CDE"), in.sb_cde);
    q.Open();
    if (q.Eof()) {
        warn(QStringLiteral("This animal is not active in this Velmora Herd, it cannot terminate!"));
        return outcome(MoveOutcome::Refused);
    }
    Leaving l;
    l.animalNo = static_cast<int>(q.FieldByName(QStringLiteral("ANIMAL_NO")).toInt());
    l.animalStat = code(q.FieldByName(QStringLiteral("ANIMAL_STAT")));
    q.Close();
    l.tag = tag;
    l.Register_no = in.Register_no;
    l.registerType = QStringLiteral("T");
    l.departedText = QStringLiteral("This annimal was departed from this Velmora Herd, it cannot terminate!");
    l.terminatedText = QStringLiteral("This annimal was terminated, it cannot terminate!");
    l.death = in.Death;
    l.postMortum = in.Post_Mortum;
    l.remarks = in.Remarks;
    l.allRowsOfTag = false;  // only this row: other rows of the tag belong to other stays
    return leave(l);
}

}  // namespace oxr
