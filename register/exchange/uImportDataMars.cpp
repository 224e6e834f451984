/*
 * Loads reader session files into readings, lists them for ticking and imports the ticked rows
 * into the register. ReadDataMarsSession converts each national number into a register tag through
 * TConverter and stores the readings in TDataMarsReadings, compactly where the form allows.
 * BuildList turns the readings into rows, optionally one per tag with its latest read time.
 * CheckAnimal judges a row for the chosen action against the ANIMAL rows of its tag, once when it
 * is ticked and again inside the import. ImportDataMars runs TDataMarsImport: prepare refuses the
 * whole import before anything is written, then each row inserts, updates or moves an animal
 * inside one transaction, and a summary is shown only after a commit.
 */
#include "uImportDataMars.h"

#include "AnimalStore.h"
#include "Dialogs.h"
#include "MovementService.h"
#include "TSQLQuery.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <map>

namespace oxr {

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// The SQL text comes from BuildSQLStatements for the statement number and its param, and the named
// parameters are bound afterwards. All rows are read into the result.
ResultSet Statement(FbDatabase& db, int number, int param, const Params& params = {}) {
    TSQLQuery q(QStringLiteral("ImportDataMarsStatement"), &db);
    BuildSQLStatements(q.SQL, number, param);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
    return q.Rows();
}

// Columns are found by name. A missing column gives an empty string, and a value gives its trimmed
// text.
QString Text(const ResultSet& r, const std::vector<Variant>& row, const char* column) {
    const qsizetype i = r.columns.indexOf(QLatin1String(column));
    return i < 0 ? QString() : row[static_cast<size_t>(i)].toString().trimmed();
}
// Both a missing column and a null value give none, -1 unless the caller chooses otherwise.
int Int(const ResultSet& r, const std::vector<Variant>& row, const char* column, int none = -1) {
    const qsizetype i = r.columns.indexOf(QLatin1String(column));
    if (i < 0 || row[static_cast<size_t>(i)].isNull()) return none;
    return static_cast<int>(row[static_cast<size_t>(i)].toInt());
}

// Each row becomes one entry of its text column and its key column. Rows without a key get -1.
TListEntries2 Entries(const ResultSet& r, const char* text, const char* key) {
    TListEntries2 out;
    for (const auto& row : r.rows) out.emplace_back(Text(r, row, text), Int(r, row, key));
    return out;
}

// What a session file's national number is to the register.
struct TConverted {
    bool refused = false;
    QString reason;
    QString tag;  // empty when its check digit failed
};

// One converter serves a whole session file, so the area cache lasts for the file and each area is
// looked up only once.
class TConverter {
public:
    explicit TConverter(TdmGlobal& dm) : dm_(dm) {}
    TConverted Convert(const QString& number);

private:
    QString area(const QString& areaId);

    TdmGlobal& dm_;
    std::map<QString, QString> areas_;
};

// Unknown areas are cached as an empty string as well, so a file full of one unknown area costs a
// single query.
QString TConverter::area(const QString& areaId) {
    auto it = areas_.find(areaId);
    if (it == areas_.end()) {
        const ResultSet r = dm_.SQLLookup.Exec(
            QStringLiteral("SELECT SB_AREA FROM LIT_SBAREA WHERE AREA_ID = :A"), {{"A", areaId.toInt()}});
        it = areas_.emplace(areaId, r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed()).first;
    }
    return it->second;
}

// Characters 4–5 of the number select the case. For "00" the tag is characters 7–14, checked by
// its check digit. For any other area it is the area's SB_AREA followed by characters 9–14: for
// example, an area that maps to two letters gives those letters plus six digits, eight characters
// in all. Area-coded tags get no check-digit test.
TConverted TConverter::Convert(const QString& number) {
    TConverted c;
    if (number.mid(4, 2) != QLatin1String("00")) {
        const QString sbArea = area(number.mid(4, 2));
        c.refused = true;
        if (sbArea.isEmpty()) {
            c.reason = QStringLiteral("area ") + number.mid(4, 2) + QStringLiteral(" is unknown");
            return c;
        }
        // The register's area-coded tags are two letters and six digits.
        c.tag = sbArea + number.mid(9, 6);
        // The size check catches an SB_AREA that is not two characters and a number too short to
        // supply six characters, because mid then returns fewer.
        if (c.tag.size() != 8) {
            c.reason = QStringLiteral("area ") + sbArea + QStringLiteral(" gives no 8-character tag");
            return c;
        }
        c.refused = false;
        return c;
    }
    c.tag = number.mid(7, 8);
    // A bad check digit does not refuse the reading. It is kept with an empty tag, which
    // CheckAnimal later refuses, and the user is warned once here.
    if (!CheckCheckDigit(dm_, c.tag)) {
        Dialogs().Warning(c.tag + QStringLiteral(" is invalid, it will not be loaded"));
        c.tag.clear();
    }
    return c;
}

// The rows of the tag, as the admission check counts them.
struct TTagRows {
    int inactive = 0, active = 0;
    bool registeredOnly = false;   // a row of the tag is a registered, not applied tag
    QString estab, keeper, brand;  // of the active animal
};

// Rows are counted by their ANIMAL_ACTIVE flag. Only the lowest-numbered active row supplies
// estab, keeper and brand, because t.active++ == 0 is true just for the first one. registeredOnly
// is set by any row whose ANIMAL_STAT is "T", active or not.
TTagRows TagRows(TdmGlobal& dm, const QString& tag) {
    TTagRows t;
    const ResultSet r = dm.SQLMain.Exec(
        QStringLiteral("SELECT ANIMAL_ACTIVE, ANIMAL_STAT, ESTAB_CDE, LSKEEP_KEY, SB_CDE FROM ANIMAL "
                       "WHERE TAG_NO = :T ORDER BY ANIMAL_NO + 0"),
        {{"T", tag}});
    for (const auto& row : r.rows) {
        const QString a = row[0].toString().trimmed();
        if (a == QLatin1String("I")) ++t.inactive;
        if (a == QLatin1String("A") && t.active++ == 0) {
            t.estab = row[2].toString().trimmed();
            t.keeper = row[3].toString().trimmed();
            t.brand = row[4].toString().trimmed();
        }
        if (row[1].toString().trimmed() == QLatin1String("T")) t.registeredOnly = true;
    }
    return t;
}

// Gives 0 when there are no rows. Callers use 0 to mean no active animal.
int FirstAnimal(const ResultSet& r) {
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].toInt());
}

// The lowest-numbered active animal with this tag, on any establishment.
int ActiveAnimal(TdmGlobal& dm, const QString& tag) {
    return FirstAnimal(
        dm.SQLMain.Exec(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND ANIMAL_ACTIVE = "
                                       "'A' ORDER BY ANIMAL_NO + 0"),
                        {{"T", tag}}));
}

// As ActiveAnimal, limited to one establishment, so a departure finds the animal on the register's
// own herd only.
int ActiveAnimalOn(TdmGlobal& dm, const QString& tag, const QString& estab) {
    return FirstAnimal(
        dm.SQLMain.Exec(QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND ESTAB_CDE = :E "
                                       "AND ANIMAL_ACTIVE = 'A' ORDER BY ANIMAL_NO + 0"),
                        {{"T", tag}, {"E", estab}}));
}

// Holds the input by reference, so the input must outlive Run(). The counters in res_ grow row by
// row and are reset when the transaction does not commit. ctx_ is shared with CheckAnimal, and
// register_ is used only by arrivals and departures.
class TDataMarsImport {
public:
    explicit TDataMarsImport(const TDataMarsImportInput& in) : in_(in), dm_(in.dm), store_(in.dm) {}
    TDataMarsImportResult Run();

private:
    bool prepare();
    void importRow(const TDataMarsRow& row, MovementService& moves);
    int insertAnimal(const TDataMarsRow& row, const QDateTime& read);
    void updateAnimal(int animalNo);
    QString classDescr(const Variant& cls);
    QString subHerdDescr(const Variant& subHerd);
    void observation(int animalNo, const QDateTime& read);

    const TDataMarsImportInput& in_;
    TdmGlobal& dm_;
    TAnimalStore store_;
    TDataMarsImportResult res_;
    TDataMarsContext ctx_;
    TDataMarsRegister register_;
};

// Used only before the transaction starts, so "Nothing was imported" holds.
void Refuse(const QString& why) {
    Dialogs().Warning(why + QStringLiteral("\r\rNothing was imported."));
}

// Everything that refuses the import as a whole, before anything is written.
bool TDataMarsImport::prepare() {
    const TDataMarsDefaults& d = in_.defaults;
    ctx_.action = in_.action;
    // Both a list-only action and an empty list end without a message, and Run() then returns the
    // empty result.
    if (in_.action == TDataMarsAction::ListOnly || in_.rows.empty()) return false;
    if (in_.action == TDataMarsAction::NewAnimals || in_.action == TDataMarsAction::AllAnimals) {
        // Only the animal actions use ctx_.herd. Arrivals and departures take their herd from the
        // register instead.
        ctx_.herd = HerdByEdi(dm_, d.herdEdi);
        // No -1 identifier may reach an animal row.
        if (!ctx_.herd.valid) {
            Refuse(
                QStringLiteral("The selected Velmora Herd cannot be found in the reference data "
                               "(establishment, keeper or stock brand unknown)."));
            return false;
        }
        return true;
    }
    const bool arrival = in_.action == TDataMarsAction::Arrival;
    const int registerNo = arrival ? d.arrivalRegister : d.departureRegister;
    // The register is read again here, because it may have been closed or changed since the user
    // chose it.
    register_ = ReadDataMarsRegister(dm_, registerNo);
    if (!register_.found || register_.status != QLatin1String("O") ||
        register_.type != QLatin1String(arrival ? "A" : "D")) {
        Refuse(arrival ? QStringLiteral("The selected Arrival Register is not open any more.")
                       : QStringLiteral("The selected Departure Register is not open any more."));
        return false;
    }
    if (!register_.herd.valid) {
        Refuse(QStringLiteral("The Velmora Herd of permit ") + register_.permit +
               QStringLiteral(" cannot be found in the reference data."));
        return false;
    }
    // CheckAnimal's departure test looks up the animal on this herd's establishment.
    ctx_.registerHerd = register_.herd;
    // The arriving animals join a management herd of the register's establishment.
    if (arrival && dm_.SQLMain
                       .Exec(QStringLiteral("SELECT SUB_HERD_NO FROM SUB_HERD WHERE SUB_HERD_NO = :N AND "
                                            "ESTAB_CDE = :E"),
                             {{"N", d.subHerd}, {"E", register_.herd.Estab_cde}})
                       .rows.empty()) {
        Refuse(QStringLiteral("The selected Management Herd is not on the establishment of permit ") +
               register_.permit + QStringLiteral("."));
        return false;
    }
    return true;
}

// The tag is trimmed before it is stored. Every failure is thrown as TransactionFailed, which ends
// the whole import, and a returned key of 0 is treated the same way.
int TDataMarsImport::insertAnimal(const TDataMarsRow& row, const QDateTime& read) {
    const THerdContext& h = ctx_.herd;
    const TDataMarsDefaults& d = in_.defaults;
    const QString tag = row.tag.trimmed();
    int no = 0;
    try {
        no = InsertReadAnimal(store_, h,
                              TReadAnimal{tag, read, d.breed, d.prodType, d.subHerd, d.animalClass});
    } catch (const FbError& e) {
        throw TransactionFailed{QStringLiteral("Problem with posting of tag: ") + tag +
                                 QStringLiteral("\r\r") + e.message()};
    }
    if (no == 0) throw TransactionFailed{QStringLiteral("No key for ANIMAL")};
    ++res_.inserted;
    return no;
}

// Gives an empty string for a null class and for a class number that is not found. The description
// only goes into the change record.
QString TDataMarsImport::classDescr(const Variant& cls) {
    if (cls.isNull()) return {};
    const ResultSet r = dm_.SQLMain.Exec(
        QStringLiteral("SELECT SHORT_DESC FROM ANML_CLASS WHERE CLASS_NO = :C AND ANML_TYPE = 1"),
        {{"C", cls}});
    return r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed();
}

// Looked up on ctx_.herd's establishment, which only the animal actions set. That is the only path
// that calls this.
QString TDataMarsImport::subHerdDescr(const Variant& subHerd) {
    if (subHerd.isNull()) return {};
    const ResultSet r = dm_.SQLMain.Exec(
        QStringLiteral("SELECT SHORT_DESC FROM SUB_HERD WHERE SUB_HERD_NO = :H AND ESTAB_CDE = :E"),
        {{"H", subHerd}, {"E", ctx_.herd.Estab_cde}});
    return r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed();
}

// An animal brought to the defaults. Nothing is written when it already has
// them, so importing the same file again changes nothing.
void TDataMarsImport::updateAnimal(int animalNo) {
    const THerdContext& h = ctx_.herd;
    const TDataMarsDefaults& d = in_.defaults;
    const ResultSet a = dm_.SQLMain.Exec(
        QStringLiteral("SELECT SUB_HERD_NO, ANIMAL_CLASS, SB_EDI, SB_CDE, LSKEEP_EDI, LSKEEP_KEY, "
                       "ANML_BREED, ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = :N"),
        {{"N", animalNo}});
    if (a.rows.empty()) throw TransactionFailed{QStringLiteral("Animal %1 is gone.").arg(animalNo)};
    const auto& r = a.rows[0];
    // Negative defaults are stored as null, so an animal without a class or management herd is not
    // seen as changed on every import.
    const Variant newHerd = d.subHerd < 0 ? Variant() : Variant(d.subHerd);
    const Variant newClass = d.animalClass < 0 ? Variant() : Variant(d.animalClass);
    // The values are compared as text, so a number and a string holding the same digits count as
    // equal.
    auto same = [](const Variant& old, const Variant& now) { return old.toString() == now.toString(); };
    const bool classChanged = !same(r[1], newClass), herdChanged = !same(r[0], newHerd);
    const bool keeperChanged = !same(r[4], h.LsKeep_edi), brandChanged = !same(r[2], h.Sb_Edi);
    // The codes are compared as well as the identifiers, so an animal whose keeper key or brand
    // code differs is updated even when the EDI numbers match.
    if (!classChanged && !herdChanged && !keeperChanged && !brandChanged && same(r[6], d.breed) &&
        r[5].toString().trimmed() == h.Lskeep_Key && r[3].toString().trimmed() == h.SB_cde)
        return;
    // The update also makes the animal active again and stamps today's date. It counts as one
    // update however many fields changed.
    dm_.SQLMain.Exec(
        QStringLiteral("UPDATE ANIMAL SET LSKEEP_KEY = :K, LSKEEP_EDI = :KE, SB_CDE = :S, SB_EDI = :SE, "
                       "ANML_BREED = :B, ANIMAL_ACTIVE = 'A', SUB_HERD_NO = :H, ANIMAL_CLASS = :C, "
                       "UPD_DATE_TIME = :U WHERE ANIMAL_NO = :N"),
        {{"K", h.Lskeep_Key},
         {"KE", h.LsKeep_edi},
         {"S", h.SB_cde},
         {"SE", h.Sb_Edi},
         {"B", d.breed},
         {"H", newHerd},
         {"C", newClass},
         {"U", DB_Date(Date())},
         {"N", animalNo}});
    ++res_.updated;
    // One change record is written for each changed field, with old and new values and their
    // descriptions. A change of breed, or of the codes alone, is written without a record.
    if (classChanged)
        WriteImportChange(store_, animalNo, 2, r[1], newClass, classDescr(r[1]), classDescr(newClass));
    if (herdChanged)
        WriteImportChange(store_, animalNo, 3, r[0], newHerd, subHerdDescr(r[0]), subHerdDescr(newHerd));
    if (keeperChanged)
        WriteImportChange(store_, animalNo, 4, r[4], h.LsKeep_edi, r[5].toString().trimmed(), h.Lskeep_Key);
    if (brandChanged)
        WriteImportChange(store_, animalNo, 5, r[2], h.Sb_Edi, r[3].toString().trimmed(), h.SB_cde);
}

// A reading kept once: an existing row of that animal and time keeps its weight.
void TDataMarsImport::observation(int animalNo, const QDateTime& read) {
    // A reading counts as already present when a row exists for the same animal and exact read
    // time. That row, and any weight in it, is left as it is.
    if (!dm_.SQLMain
             .Exec(QStringLiteral("SELECT ANML_NO FROM RFID_TRN WHERE ANML_NO = :N AND READ_DATE = :D"),
                   {{"N", animalNo}, {"D", DB_DateTime(read)}})
             .rows.empty())
        return;
    dm_.SQLMain.Exec(
        QStringLiteral("INSERT INTO RFID_TRN (ANML_NO, READ_DATE, WGHT, REMARK) VALUES (:N, :D, 0, '')"),
        {{"N", animalNo}, {"D", DB_DateTime(read)}});
    ++res_.observations;
}

// Each row is checked again, silently, inside the transaction. A row with an unreadable time, or
// one the register now refuses, is counted as refused and skipped, and the import goes on with the
// other rows.
void TDataMarsImport::importRow(const TDataMarsRow& row, MovementService& moves) {
    const QDateTime read = DataMarsReadTime(row.readTime);
    // The rows were checked when ticked; the register may have changed since.
    if (!read.isValid() || !CheckAnimal(dm_, ctx_, row.tag, true, true)) {
        ++res_.refused;
        return;
    }
    const QString tag = row.tag.trimmed();
    // A failed move throws and ends the whole import. A move that is merely refused only counts,
    // and later rows still go ahead.
    auto moved = [&](const MoveResult& m) {
        if (m.outcome == MoveOutcome::Failed) throw TransactionFailed{m.error};
        if (m.IsLinked())
            ++res_.linked;
        else
            ++res_.refused;
        return m.IsLinked();
    };
    switch (in_.action) {
        case TDataMarsAction::NewAnimals:
        case TDataMarsAction::AllAnimals: {
            int no = ActiveAnimal(dm_, tag);
            // NewAnimals leaves an existing active animal as it is but still records the reading
            // against it.
            if (!no)
                no = insertAnimal(row, read);
            else if (in_.action == TDataMarsAction::AllAnimals)
                updateAnimal(no);
            observation(no, read);
            break;
        }
        case TDataMarsAction::Arrival: {
            const THerdContext& h = register_.herd;
            ArrivalInput a;
            a.Prodtn_type = in_.defaults.prodType;
            a.Animal_Class = in_.defaults.animalClass;
            a.Breed_no = in_.defaults.breed;
            a.Sub_herd_no = in_.defaults.subHerd;
            a.Estab_edi = h.Estab_Edi;
            a.Sb_edi = h.Sb_Edi;
            a.LsKeep_edi = h.LsKeep_edi;
            a.Register_no = in_.defaults.arrivalRegister;
            a.Tag_no = tag;
            a.permit = register_.permit;
            a.Estab_cde = h.Estab_cde;
            a.LSKeep_Key = h.Lskeep_Key;
            a.sb_cde = h.SB_cde;
            // add_mode is set here and nowhere else in this file, for arrivals that the import
            // adds to the register.
            a.add_mode = true;
            // The animal is looked up after the arrival, because the arrival creates the active
            // row that the reading belongs to.
            if (moved(moves.Validate_Arrival(a))) observation(ActiveAnimal(dm_, tag), read);
            break;
        }
        case TDataMarsAction::Departure: {
            const THerdContext& h = register_.herd;
            // The departure makes the animal inactive: its number is read first.
            const int no = ActiveAnimalOn(dm_, tag, h.Estab_cde);
            // The reading is only written when the number was found before the move and the
            // departure was linked.
            if (moved(moves.Validate_Departure(in_.defaults.departureRegister, tag, h.Estab_cde)) && no)
                observation(no, read);
            break;
        }
        case TDataMarsAction::ListOnly:
            break;
    }
}

// The summary lists inserts, updates and observations for every action, and adds the register
// count for arrivals and departures only.
TDataMarsImportResult TDataMarsImport::Run() {
    if (!prepare()) return res_;
    const TransactionOutcome done = RunInTransaction(
        dm_.SQLMain,
        [&] {
            MovementService moves(dm_);
            for (const TDataMarsRow& row : in_.rows) importRow(row, moves);
            return true;
        },
        TransactionRun{RollbackReport::WithReason});
    // A refused transaction keeps the counts gathered so far. Any other outcome that is not a
    // commit clears them and reports RolledBack.
    if (done == TransactionOutcome::Refused) return res_;
    if (done != TransactionOutcome::Committed) {
        res_ = {};
        res_.outcome = TDataMarsImportResult::Outcome::RolledBack;
        return res_;
    }
    res_.outcome = TDataMarsImportResult::Outcome::Committed;
    QString text = QStringLiteral("Import completed");
    text +=
        QStringLiteral("\r\rNew animals inserted: %1\rExisting animals updated: %2\rObservations written: %3")
            .arg(res_.inserted)
            .arg(res_.updated)
            .arg(res_.observations);
    if (in_.action == TDataMarsAction::Arrival || in_.action == TDataMarsAction::Departure)
        text += QStringLiteral("\rAnimals put on the register: %1").arg(res_.linked);
    text += QStringLiteral("\rReadings refused: %1").arg(res_.refused);
    Dialogs().MessageDlg(text, MsgType::Confirmation, mbOK);
    return res_;
}

}  // namespace

TDataMarsReadings::TDataMarsReadings(std::initializer_list<TDataMarsReading> readings) {
    for (const TDataMarsReading& r : readings) push_back(r);
}

// A reading whose time matches the form and whose tag has at most 8 non-zero Latin-1 characters is
// packed into a number and a fixed character array. Any other reading keeps its strings in other_,
// keyed by its index, and its packed entry stays behind as a marker that operator[] recognises.
void TDataMarsReadings::push_back(const TDataMarsReading& r) {
    Packed p;
    p.line = r.line;
    const QString& t = r.readTime;
    static const QString kForm = QStringLiteral("9999/99/99  99:99:99");
    bool timeFits = t.size() == kForm.size();
    qint64 time = 0;
    // Literal characters must match exactly, and each 9 position needs an ASCII digit. The 14
    // digits are read into one integer, so "1234/56/78  90:12:34" gives 12345678901234. The date
    // itself is never validated.
    for (qsizetype i = 0; timeFits && i < t.size(); ++i) {
        if (kForm[i] != u'9') {
            timeFits = t[i] == kForm[i];
        } else {
            timeFits = t[i].isDigit() && t[i].unicode() < 128;
            time = time * 10 + (t[i].unicode() - u'0');
        }
    }
    const bool tagFits = r.tag.size() <= 8 && std::all_of(r.tag.begin(), r.tag.end(), [](QChar c) {
                             return c.unicode() > 0 && c.unicode() < 256;
                         });
    if (timeFits && tagFits) {
        p.time = time;
        p.tagSize = static_cast<qint8>(r.tag.size());
        for (qsizetype i = 0; i < r.tag.size(); ++i) p.tag[i] = static_cast<char>(r.tag[i].unicode());
    } else {
        other_.insert(packed_.size(), {r.tag, r.readTime});
    }
    packed_.push_back(p);
}

// A packed time is padded to 14 digits with leading zeros and laid out in the form again, so
// 12345678901234 gives back "1234/56/78  90:12:34" exactly. Entries with a negative tag size are
// taken from other_.
TDataMarsReading TDataMarsReadings::operator[](size_t i) const {
    const Packed& p = packed_[i];
    if (p.tagSize < 0) {
        const auto& o = other_[i];
        return {p.line, o.first, o.second};
    }
    const QString d = QStringLiteral("%1").arg(p.time, 14, 10, QLatin1Char('0'));
    return {p.line, QString::fromLatin1(p.tag, p.tagSize),
            d.left(4) + u'/' + d.mid(4, 2) + u'/' + d.mid(6, 2) + QStringLiteral("  ") + d.mid(8, 2) + u':' +
                d.mid(10, 2) + u':' + d.mid(12, 2)};
}

// Foreign records are skipped without a word. A reading whose number converts is kept, even when
// its tag is empty. Every other record is listed with its line, text and reason. An incompatible
// file shows one warning and returns an empty file, dropping everything that was read; otherwise
// the refused lines are shown together in one warning.
TDataMarsFile ReadDataMarsSession(TdmGlobal& dm, QIODevice& device) {
    TDataMarsFile file;
    TConverter converter(dm);
    TSessionFile session(device);
    TSessionRecord r;
    while (session.Next(r)) {
        if (r.kind == TSessionRecord::Kind::Foreign) continue;
        if (r.kind == TSessionRecord::Kind::Reading) {
            const TConverted c = converter.Convert(r.number);
            if (!c.refused) {
                file.readings.push_back({r.line, c.tag, r.readTime});
                continue;
            }
            r.reason = c.reason;
        }
        file.refused << QStringLiteral("Line %1: %2 - %3").arg(r.line).arg(r.text, r.reason);
    }
    file.compatible = session.Compatible();
    if (!file.compatible) {
        Dialogs().Warning(QStringLiteral("This seems not to be a compatible data file!"));
        return TDataMarsFile{};
    }
    if (!file.refused.isEmpty())
        Dialogs().Warning(QStringLiteral("These lines cannot be loaded:\r\r") + file.refused.join(u'\r'));
    return file;
}

// The lines are joined with newlines and encoded as Latin-1 bytes, so the same session reader
// handles text given in memory.
TDataMarsFile ReadDataMarsLines(TdmGlobal& dm, const QStringList& lines) {
    QByteArray bytes = lines.join(u'\n').toLatin1();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadDataMarsSession(dm, buffer);
}

TDataMarsFile ReadDataMarsFile(TdmGlobal& dm, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Dialogs().Warning(QStringLiteral("The file %1 cannot be read!").arg(path));
        return {};
    }
    return ReadDataMarsSession(dm, f);
}

// With duplicates shown, every reading becomes a row in file order, whatever its tag length.
// Otherwise only 8-character tags are listed, one row per tag in the order each tag first appears,
// and the row keeps the latest read time. Times are compared as strings, which orders them
// correctly for this fixed year-first form: a tag read at 10:00:00 and then at 09:00:00 keeps
// 10:00:00.
std::vector<TDataMarsRow> BuildList(const TDataMarsReadings& readings, bool showDuplicates) {
    std::vector<TDataMarsRow> rows;
    if (showDuplicates) {
        for (const TDataMarsReading r : readings) rows.push_back({r.tag, r.readTime});
        return rows;
    }
    std::map<QString, size_t> at;
    for (const TDataMarsReading r : readings) {
        if (r.tag.size() != 8) continue;
        const auto [it, added] = at.emplace(r.tag, rows.size());
        if (added)
            rows.push_back({r.tag, r.readTime});
        else if (r.readTime > rows[it->second].readTime)
            rows[it->second].readTime = r.readTime;
    }
    return rows;
}

// Any length other than 20 characters gives an invalid time, and so does a string that does not
// parse in the form. The import refuses such rows.
QDateTime DataMarsReadTime(const QString& readTime) {
    if (readTime.size() != 20) return {};
    return QDateTime::fromString(readTime, QStringLiteral("yyyy/MM/dd  HH:mm:ss"));
}

// Gives true when the row can be imported for ctx.action. Silent suppresses both the refusal
// warnings and the ownership warnings of AllAnimals. An unticked row and the list-only action give
// false without a message.
bool CheckAnimal(TdmGlobal& dm, const TDataMarsContext& ctx, const QString& tag, bool checked, bool Silent) {
    if (!checked) return false;
    auto refuse = [&](const QString& text) {
        if (!Silent) Dialogs().Warning(text);
        return false;
    };
    if (ctx.action == TDataMarsAction::ListOnly) return false;
    const QString t = tag.trimmed();
    // Nothing can be looked up for a reading whose tag was not loaded.
    if (t.isEmpty()) return refuse(QStringLiteral("This reading has no valid tag - it cannot be imported!"));
    const TTagRows rows = TagRows(dm, t);
    switch (ctx.action) {
        case TDataMarsAction::NewAnimals:
        case TDataMarsAction::AllAnimals:
            // An animal that was here once and is no longer active anywhere is refused, unlike a
            // tag that has no rows at all.
            if (rows.inactive > 0 && rows.active == 0)
                return refuse(t + QStringLiteral(" was previously active on one of your Establishments - it "
                                                 "cannot be registered/updated again!!"));
            if (rows.active > 0 && rows.estab != ctx.herd.Estab_cde)
                return refuse(t + QStringLiteral(" is currently on another Establishment - it cannot be "
                                                 "registered/updated!!"));
            // Checked only when no row is active, because an active animal with the same tag is
            // updated instead.
            if (rows.active == 0 && rows.registeredOnly)
                return refuse(t +
                              QStringLiteral(" has been registered as a tag and cannot be imported, please "
                                             "apply the tag manualy!!"));
            // Only this action changes a known animal's keeper or herd.
            if (rows.active > 0 && !Silent && ctx.action == TDataMarsAction::AllAnimals) {
                if (rows.keeper == ctx.herd.Lskeep_Key && rows.brand != ctx.herd.SB_cde)
                    Dialogs().Warning(t +
                                      QStringLiteral(" is currently in another Velmora Herd - this will be "
                                                     "changed!!"));
                else if (rows.keeper != ctx.herd.Lskeep_Key)
                    Dialogs().Warning(t + QStringLiteral(" is currently belonging to another Keeper - the "
                                                         "ownership will be changed!!"));
            }
            return true;
        case TDataMarsAction::Arrival:
            if (rows.active > 0)
                return refuse(t + QStringLiteral(" is currently active on one of your Establishments - it "
                                                 "cannot be arrive again!!"));
            return true;
        case TDataMarsAction::Departure:
            // The animal must be active on the register's establishment, which prepare stored in
            // ctx.registerHerd.
            if (ActiveAnimalOn(dm, t, ctx.registerHerd.Estab_cde) == 0)
                return refuse(t +
                              QStringLiteral(" is NOT active in the Herd implied by the selected permit - it "
                                             "cannot depart!!"));
            return true;
        case TDataMarsAction::ListOnly:
            break;
    }
    return false;
}

// For each linked keeper, lists the herds from the lookup database that have at least one
// management herd on their establishment, because an import needs one. Each entry is shown as
// name, establishment and stock brand, and keyed by HERD_EDI.
TListEntries2 DataMarsHerds(TdmGlobal& dm) {
    TListEntries2 out;
    QStringList excluded;
    for (const auto& r : dm.SQLMain.Exec(QStringLiteral("SELECT HERD_ID FROM HERD_EXCLUDE")).rows)
        excluded << r[0].toString().trimmed();
    const ResultSet keepers = dm.SQLMain.Exec(QStringLiteral("SELECT * FROM LSKEEP"));
    for (const auto& k : keepers.rows) {
        const ResultSet herds =
            Statement(dm.SQLLookup, SqlStatement::HerdLink, Int(keepers, k, "LSKEEP_EDI"));
        for (const auto& h : herds.rows) {
            const QString herdId = Text(herds, h, "HERD_ID");
            // A herd is skipped when any excluded id begins with its id. An empty herd id
            // therefore matches every exclusion.
            if (std::any_of(excluded.begin(), excluded.end(),
                            [&](const QString& e) { return e.startsWith(herdId); }))
                continue;
            if (dm.SQLMain
                    .Exec(QStringLiteral("SELECT SUB_HERD_NO FROM SUB_HERD WHERE ESTAB_CDE = :E"),
                          {{"E", Text(herds, h, "ESTAB_CDE")}})
                    .rows.empty())
                continue;
            out.emplace_back(Text(herds, h, "FULL_NAME") + u' ' + Text(herds, h, "ESTAB_NAME") +
                                 QStringLiteral(" (") + Text(herds, h, "SB_CDE") + u')',
                             Int(herds, h, "HERD_EDI"));
        }
    }
    // Sorted with the entries' own ordering, so herds of different keepers are mixed together.
    std::sort(out.begin(), out.end());
    return out;
}

TListEntries2 DataMarsProdTypes(TdmGlobal& dm) {
    return Entries(Statement(dm.SQLLookup, SqlStatement::ProdType_, 1), "PRODTN_TYPE_DESC", "PRODTN_TYPE");
}

TListEntries2 DataMarsSubHerds(TdmGlobal& dm, const QString& estab) {
    return Entries(Statement(dm.SQLMain, SqlStatement::SubHerds, 0, {{"ID", estab}}), "SUB_HERD_DESC",
                   "SUB_HERD_NO");
}

TListEntries2 DataMarsClasses(TdmGlobal& dm) {
    return Entries(Statement(dm.SQLMain, SqlStatement::Anml_Class, 1), "CLASS_DESC", "CLASS_NO");
}

// For each linked keeper's herds, lists the open arrival and departure registers as "permit :
// dd/MM/yyyy : herd name". The departure date is left blank when it is not a valid date. Each
// entry goes to departures or arrivals according to the register type and is keyed by REGISTER_NO.
TDataMarsRegisters DataMarsRegisters(TdmGlobal& dm) {
    TDataMarsRegisters out;
    const ResultSet keepers = dm.SQLMain.Exec(QStringLiteral("SELECT * FROM LSKEEP"));
    for (const auto& k : keepers.rows) {
        const ResultSet herds =
            Statement(dm.SQLLookup, SqlStatement::HerdLink, Int(keepers, k, "LSKEEP_EDI"));
        for (const auto& h : herds.rows) {
            const QString name = Text(herds, h, "FULL_NAME") + u' ' + Text(herds, h, "ESTAB_NAME") +
                                 QStringLiteral(" (") + Text(herds, h, "SB_CDE") + u')';
            const ResultSet regs = dm.SQLMain.Exec(
                QStringLiteral(
                    "SELECT REGISTER_TYPE, REGISTER_NO, PERMIT_NO, DEP_DATE, HERD_ID FROM REGISTER "
                    "WHERE REG_STAT = 'O' AND (REGISTER_TYPE = 'D' OR REGISTER_TYPE = 'A') AND "
                    "HERD_ID = :HERD_ID ORDER BY REGISTER_TYPE, PERMIT_NO "),
                {{"HERD_ID", Text(herds, h, "HERD_ID")}});
            for (const auto& r : regs.rows) {
                const QDate dep = r[3].toDate();
                const QString text =
                    r[2].toString().trimmed() + QStringLiteral(" : ") +
                    (dep.isValid() ? dep.toString(QStringLiteral("dd/MM/yyyy")) : QString()) +
                    QStringLiteral(" : ") + name;
                (r[0].toString().trimmed() == QLatin1String("D") ? out.departures : out.arrivals)
                    .emplace_back(text, static_cast<int>(r[1].toInt()));
            }
        }
    }
    return out;
}

TDataMarsRegister ReadDataMarsRegister(TdmGlobal& dm, int registerNo) {
    TDataMarsRegister reg;
    const ResultSet r = dm.SQLMain.Exec(
        QStringLiteral(
            "SELECT REGISTER_TYPE, REG_STAT, PERMIT_NO, HERD_ID FROM REGISTER WHERE REGISTER_NO = :N"),
        {{"N", registerNo}});
    // An unknown register is returned with found false. A register whose herd is missing from
    // LIT_HERD is found but keeps the herd as default-constructed, which prepare refuses through
    // herd.valid.
    if (r.rows.empty()) return reg;
    reg.found = true;
    reg.type = r.rows[0][0].toString().trimmed();
    reg.status = r.rows[0][1].toString().trimmed();
    reg.permit = r.rows[0][2].toString().trimmed();
    const ResultSet herd =
        dm.SQLLookup.Exec(QStringLiteral("SELECT HERD_EDI FROM LIT_HERD WHERE HERD_ID = :H"),
                          {{"H", r.rows[0][3].toString().trimmed()}});
    if (herd.rows.empty()) return reg;
    reg.herdEdi = static_cast<int>(herd.rows[0][0].toInt());
    reg.herd = HerdByEdi(dm, reg.herdEdi);
    return reg;
}

// Every call builds a new import, so no counts, cache or context carry over between imports.
TDataMarsImportResult ImportDataMars(const TDataMarsImportInput& in) {
    return TDataMarsImport(in).Run();
}

}  // namespace oxr
