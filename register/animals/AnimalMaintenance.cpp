/*
 * Backs the animal maintenance window: adding and modifying one animal, linking its dam, batch
 * changes of breed, class or herd across a selection, and moving selected animals onto a register.
 * Reads go through two reusable queries: main_ on SQLMain for register tables and lookup_ on
 * SQLLookup for literal tables. Each query is reset by use() before it is reused. Every write runs
 * inside a TTransaction on SQLMain that commits only when all steps succeed and rolls back
 * otherwise. BeginModify must run before SaveModify so that state_ holds the shown old values that
 * the history rows compare against. DamFieldExit sets Dam_Number_, which both saves write.
 */
#include "AnimalMaintenance.h"

#include "Dialogs.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QLocale>
#include <algorithm>

namespace oxr {

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// Readies a shared query for new SQL. It closes any open result, rebinds the query only when it
// points at another connection, and replaces the statement text. It returns the same query so
// callers can go on to set parameters and Open.
TSQLQuery& use(TSQLQuery& q, FbDatabase& db, const QStringList& lines) {
    q.Close();
    if (q.Connection() != &db) q.SetConnection(&db);
    q.SQL = lines;
    return q;
}

// A modal warning with only an OK button. Callers show it just before returning a refusal.
void warn(const QString& text) {
    Dialogs().MessageDlg(text, MsgType::Warning, mbOK);
}

// Descriptions go into FROM_DESCR and TO_DESCR as the history lists show them.
QString cut(const QString& s) {
    // Keeps the first 40 characters; shorter text passes unchanged.
    return s.left(40);
}

// The animal windows' date texts ("MM/DD/YYYY").
QString dbDate(const QDateTime& d) {
    return uGlobal::DB_Date(d);
}

// The form's empty birth date.
const QDate kNoDate(1900, 1, 1);
// A date counts only when it is valid and later than kNoDate. Both an invalid date and the form's
// empty date therefore read as "no date".
bool hasDate(const QDate& d) {
    return d.isValid() && d > kNoDate;
}

// A linear search using Variant equality.
bool contains(const std::vector<Variant>& set, const Variant& v) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// The ANIMAL column and history type each batch change works on.
const char* batchColumn(TBatchKind kind) {
    // Each kind maps to one ANIMAL column. The empty-string return after the switch is reached
    // only for a value outside the three kinds.
    switch (kind) {
        case TBatchKind::Breed:
            return "ANML_BREED";
        case TBatchKind::Class:
            return "ANIMAL_CLASS";
        case TBatchKind::Herd:
            return "SUB_HERD_NO";
    }
    return "";
}

}  // namespace

// main_ and lookup_ are named queries bound to dm's two connections. Hold_Birth_Date_ starts as
// Date(), as Activate also sets it.
TAnimalMaintenance::TAnimalMaintenance(TdmGlobal& dm)
    : dm_(dm),
      store_(dm),
      main_(QStringLiteral("MaintenanceMain"), &dm.SQLMain),
      lookup_(QStringLiteral("MaintenanceLookup"), &dm.SQLLookup),
      Hold_Birth_Date_(Date()) {}

// ---------------------------------------------------------------------------
// Reads

Variant TAnimalMaintenance::registerValue(const QString& sql, const QString& param, const Variant& value) {
    // Returns the first column of the first row, or a null Variant when no row is found. The query
    // is closed before returning so main_ is free for the next use().
    TSQLQuery& q = use(main_, dm_.SQLMain, {sql});
    q.SetParam(param, value);
    q.Open();
    const Variant v = q.Eof() ? Variant() : q.Field(0);
    q.Close();
    return v;
}

Variant TAnimalMaintenance::staticValue(const QString& sql, const QString& param, const Variant& value) {
    // The same read as registerValue, but on the lookup connection, which is used for the literal
    // tables.
    TSQLQuery& q = use(lookup_, dm_.SQLLookup, {sql});
    q.SetParam(param, value);
    q.Open();
    const Variant v = q.Eof() ? Variant() : q.Field(0);
    q.Close();
    return v;
}

// A description for a change row or a batch question; "NULL" when the lookup
// finds no row, as the generic record read gives it.
QString TAnimalMaintenance::description(TBatchKind kind, const Variant& value) {
    // The breed comes from LIT_BREED on the lookup connection and is limited to ANML_TYPE = 1.
    // Class and herd descriptions come from register tables on the main connection.
    Variant d;
    switch (kind) {
        case TBatchKind::Breed:
            d = staticValue(QStringLiteral("SELECT BREED_DESC FROM LIT_BREED WHERE ANML_TYPE = 1 AND "
                                           "ANML_BREED = :V"),
                            QStringLiteral("V"), value);
            break;
        case TBatchKind::Class:
            d = registerValue(QStringLiteral("SELECT CLASS_DESC FROM ANML_CLASS WHERE CLASS_NO = :V"),
                              QStringLiteral("V"), value);
            break;
        case TBatchKind::Herd:
            d = registerValue(QStringLiteral("SELECT SUB_HERD_DESC FROM SUB_HERD WHERE SUB_HERD_NO = :V"),
                              QStringLiteral("V"), value);
            break;
    }
    // A null result becomes the text "NULL", whether no row was found or the column itself was
    // null.
    return d.isNull() ? QStringLiteral("NULL") : d.toString();
}

// Any row of the tag, registered tags included, or a tag of a replacement.
bool TAnimalMaintenance::tagUsed(const QString& tag) {
    // Short-circuits, so the replacement table is searched only when ANIMAL has no row for the
    // tag. A tag on either side of a replacement counts as used.
    return dm_.REC_EXIST(QStringLiteral("ANIMAL"), QStringLiteral("TAG_NO"), tag, 0) > 0 ||
           dm_.REC_EXIST(QStringLiteral("TAG_REPL"), QStringLiteral("OLD_TAG"), tag, 0) > 0 ||
           dm_.REC_EXIST(QStringLiteral("TAG_REPL"), QStringLiteral("NEW_TAG"), tag, 0) > 0;
}

// The dam is the animal carrying the tag: its active row when it has one,
// else its latest stay. A registered tag not yet applied is no animal.
int TAnimalMaintenance::damAnimal(const QString& tag) {
    TSQLQuery& q = use(main_, dm_.SQLMain,
                       {QStringLiteral("SELECT ANIMAL_NO, ANIMAL_ACTIVE, ANIMAL_STAT FROM ANIMAL "),
                        QStringLiteral("WHERE TAG_NO = :TAG_NO")});
    q.SetParam(QStringLiteral("TAG_NO"), tag);
    q.Open();
    int best = 0;
    bool bestActive = false;
    for (q.First(); !q.Eof(); q.Next()) {
        // Values are trimmed so that padded status codes still compare equal.
        if (q.FieldByName(QStringLiteral("ANIMAL_STAT")).toString().trimmed() == QLatin1String("T")) continue;
        const int no = static_cast<int>(q.FieldByName(QStringLiteral("ANIMAL_NO")).toInt());
        const bool active =
            q.FieldByName(QStringLiteral("ANIMAL_ACTIVE")).toString().trimmed() == QLatin1String("A");
        // Active rows beat inactive ones; among rows of equal activity the higher ANIMAL_NO wins.
        // For example, rows 12 (inactive), 15 (active) and 20 (inactive) give 15, and rows 12 and
        // 20 both inactive give 20. The result stays 0 when every row is skipped or none exists.
        if (best == 0 || (active && !bestActive) || (active == bestActive && no > best)) {
            best = no;
            bestActive = active;
        }
    }
    q.Close();
    return best;
}

// ---------------------------------------------------------------------------
// Form state

void TAnimalMaintenance::Activate() {
    // Each activation resets the remembered birth date.
    Hold_Birth_Date_ = Date();
}

void TAnimalMaintenance::BeginAdd() {
    // A new entry starts with no old values and no dam link.
    state_ = TModifyState{};
    Dam_Number_ = 0;
}

// Records the shown values. SaveModify uses OldTag to detect a tag change, and modifyWrites writes
// one history row for each changed class, herd, stock brand or keeper, using these old
// descriptions.
void TAnimalMaintenance::BeginModify(const TAnimalDetail& shown) {
    state_.OldTag = shown.tag;
    state_.Old_Class = shown.animalClass;
    state_.Old_Herd = shown.herd;
    state_.Old_Sb = shown.stockBrand;
    state_.Old_Keeper = shown.keeper;
    state_.Class_Descr = shown.classText;
    // A negative herd number gets the marker text as its old description in any herd history row.
    state_.Herd_Descr = state_.Old_Herd < 0 ? QStringLiteral("Invalid - Fix") : shown.herdText;
    state_.Sb_Descr = shown.stockBrandText;
    state_.Keeper_Desc = shown.keeperText;
}

void TAnimalMaintenance::Cancel() {
    // Clears only the old values; Dam_Number_ keeps whatever it held.
    state_ = TModifyState{};
}

// ---------------------------------------------------------------------------
// Field checks

bool TAnimalMaintenance::TagFieldExit(QString& tag) {
    // A tag shorter than 8 characters after trimming is refused. Only on success is the caller's
    // tag replaced by the trimmed text.
    QString t = tag.trimmed();
    if (t.size() < 8) {
        warn(QStringLiteral("Not enough carracters - Incorrect Number!"));
        return false;
    }
    // When the check fails, the caller's tag is left exactly as it was given.
    if (!CheckCheckDigit(dm_, t)) return false;  // it has said why
    tag = t;
    return true;
}

bool TAnimalMaintenance::SaveCheck(const TAnimalDetail& d) {
    // -1 is the value each of the six choices is compared against. A blank tag or any choice still
    // at -1 blocks the save.
    return !d.tag.trimmed().isEmpty() && d.herd != -1 && d.animalClass != -1 && d.breed != -1 &&
           d.keeper != -1 && d.stockBrand != -1 && d.prodType != -1;
}

// The returned pair holds the text for the dam field and a flag that is true on each refusal: own
// tag, failed check digit or unknown dam.
TDamCheck TAnimalMaintenance::DamFieldExit(const QString& damText, const QString& ownTag) {
    QString t = damText.trimmed();
    // Below this, shorter text is left-padded with zeros to 8 characters, so "123" is checked as
    // "00000123".
    if (t.isEmpty()) return {damText, false};  // the link stays as it is
    while (t.size() < 8) t.prepend(QLatin1Char('0'));
    // "0" is how the user removes the link.
    if (t == QLatin1String("00000000")) {
        // After padding, entries such as "0" or "000" all become "00000000". They clear the link
        // and empty the field without a warning.
        Dam_Number_ = 0;
        return {QString(), false};
    }
    // Compared after padding, so an entry of "123" matches an own tag of "00000123".
    if (t == ownTag.trimmed()) {
        Dam_Number_ = 0;
        warn(QStringLiteral("Oops, I cannot be my own Dam!"));
        return {QString(), true};
    }
    // A failed check keeps the padded text in the field and leaves Dam_Number_ as it was.
    if (!CheckCheckDigit(dm_, t)) return {t, true};
    const int dam = damAnimal(t);
    if (dam <= 0) {
        Dam_Number_ = 0;
        warn(QStringLiteral("Dam unknown to OXR, link not possible"));
        return {QString(), true};
    }
    // This is the only path that sets a nonzero dam; both SaveAdd and SaveModify write
    // Dam_Number_.
    Dam_Number_ = dam;
    return {t, false};
}

QList<TStockBrandItem> TAnimalMaintenance::KeeperChosen(int keeperEdi, int estabEdi) {
    QStringList sql;
    // The statement text comes from BuildSQLStatements (Sb_Active). The keeper and establishment
    // numbers are its two parameters.
    BuildSQLStatements(sql, SqlStatement::Sb_Active, 0);
    TSQLQuery& q = use(lookup_, dm_.SQLLookup, sql);
    q.SetParam(QStringLiteral("LSKEEP_EDI"), keeperEdi);
    q.SetParam(QStringLiteral("ESTAB_EDI"), estabEdi);
    q.Open();
    QList<TStockBrandItem> items;
    // Each row yields its trimmed stock brand code paired with the brand's number.
    for (q.First(); !q.Eof(); q.Next())
        items.append({q.FieldByName(QStringLiteral("SB_CDE")).toString().trimmed(),
                      static_cast<int>(q.FieldByName(QStringLiteral("SB_EDI")).toInt())});
    q.Close();
    return items;
}

QString TAnimalMaintenance::StockBrandChosen(const QString& keeperKey, const QString& estabCde,
                                             const QString& sbCde) {
    // All three keys are trimmed before matching. An empty string is returned when no herd
    // matches.
    TSQLQuery& q = use(lookup_, dm_.SQLLookup,
                       {QStringLiteral("SELECT HERD_ID FROM LIT_HERD "),
                        QStringLiteral("WHERE LSKEEP_KEY = :K AND ESTAB_CDE = :E AND SB_CDE = :S")});
    q.SetParam(QStringLiteral("K"), keeperKey.trimmed());
    q.SetParam(QStringLiteral("E"), estabCde.trimmed());
    q.SetParam(QStringLiteral("S"), sbCde.trimmed());
    q.Open();
    const QString id = q.Eof() ? QString() : q.Field(0).toString().trimmed();
    q.Close();
    return id;
}

QDate TAnimalMaintenance::BirthDateEnter(const QDate& shown) const {
    // When the field is entered, an empty or invalid shown date is replaced by the remembered
    // date.
    return hasDate(shown) ? shown : Hold_Birth_Date_;
}

void TAnimalMaintenance::BirthDateExit(const QDate& date) {
    // Only valid dates are remembered, so clearing the field keeps the previous date for the next
    // entry.
    if (date.isValid()) Hold_Birth_Date_ = date;
}

// A numeric tag must pass its check digit before it is saved; other forms
// (an area code and a number) were checked when the field was left.
bool TAnimalMaintenance::tagPassesCheckDigit(QString tag) {
    // Only numeric tags are checked here. A failing check shows its own message, so callers just
    // return.
    return !IsStrANumber(tag) || CheckCheckDigit(dm_, tag);
}

// ---------------------------------------------------------------------------
// Add

TSaveResult TAnimalMaintenance::SaveAdd(const TAnimalDetail& detail) {
    TSaveResult r;
    const QString tag = detail.tag.trimmed();
    // Re-runs the dam check so Dam_Number_ matches the text at save time. Its result is ignored: a
    // refused dam may show a warning, but the save goes on with Dam_Number_ as the check left it.
    if (!detail.dam.trimmed().isEmpty()) DamFieldExit(detail.dam, tag);

    // Refusals keep the entry so the tag can be corrected.
    if (tag.size() < 8) {
        warn(QStringLiteral("Not enough carracters - Incorrect Number!"));
        return r;
    }
    // Any earlier use of the tag blocks its reuse, including the old or new side of a replacement.
    if (tagUsed(tag)) {
        warn(QStringLiteral("Tag ") + tag + QStringLiteral(" was used previously, it cannot be used again!"));
        return r;
    }
    if (!tagPassesCheckDigit(tag)) return r;

    // Checks run in order: length, reuse, check digit, then the transaction. A refusal before
    // Begin returns r with its default outcome.
    TTransaction t(dm_.SQLMain);
    if (!t.Begin()) return r;
    int animalNo = 0;
    bool ok = false;
    try {
        // Database errors are caught, so they roll back just like a false return.
        ok = insertAnimal(detail, tag, animalNo);
    } catch (const FbError&) {
        ok = false;
    }
    // A failed commit also falls through to the rollback. rebuildList tells the caller the list
    // must be rebuilt to show the new animal.
    if (ok && t.Commit()) {
        r.outcome = TSaveOutcome::Saved;
        r.animalNo = animalNo;
        r.rebuildList = true;
        return r;
    }
    // Passes true here, whereas the refusal path in SaveModify passes false.
    t.Rollback(true);
    r.outcome = TSaveOutcome::RolledBack;
    return r;
}

// Builds the new ANIMAL row from the detail and from the herd chosen by herdId. animalNo receives
// the new number, and the return is false when the herd is unknown or the insert yields 0.
bool TAnimalMaintenance::insertAnimal(const TAnimalDetail& detail, const QString& tag, int& animalNo) {
    // The keeper, establishment and stock brand come from the Velmora herd.
    TSQLQuery& h =
        use(lookup_, dm_.SQLLookup,
            {QStringLiteral("SELECT ESTAB_CDE, SB_CDE, LSKEEP_KEY FROM LIT_HERD WHERE HERD_ID = :H")});
    h.SetParam(QStringLiteral("H"), detail.herdId.trimmed());
    h.Open();
    // An unknown herd id makes the insert fail, so SaveAdd rolls back.
    if (h.Eof()) return false;
    const QString estabCde = h.FieldByName(QStringLiteral("ESTAB_CDE")).toString().trimmed();
    const QString sbCde = h.FieldByName(QStringLiteral("SB_CDE")).toString().trimmed();
    const QString keeperKey = h.FieldByName(QStringLiteral("LSKEEP_KEY")).toString().trimmed();
    h.Close();
    // Each code is turned into its number on the lookup connection. A missing code gives -1, which
    // is written as it is.
    auto edi = [&](const char* sql, const QString& code) {
        const Variant v = staticValue(QLatin1String(sql), QStringLiteral("C"), code);
        return v.isNull() ? -1 : static_cast<int>(v.toInt());
    };
    const int estabEdi = edi("SELECT ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :C", estabCde);
    const int sbEdi = edi("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = :C", sbCde);
    const int keeperEdi = edi("SELECT LSKEEP_EDI FROM LIT_LSKEEP WHERE LSKEEP_KEY = :C", keeperKey);

    const QDateTime now = Now();
    // names and values are parallel lists: entry i of one belongs with entry i of the other. An
    // added column must go at the same position in both.
    VariantArray names = {"TAG_NO",      "ESTAB_CDE",   "ESTAB_EDI",     "ANIMAL_STAT", "LSKEEP_KEY",
                          "LSKEEP_EDI",  "SB_CDE",      "SB_EDI",        "TAG_DATE",    "SRC_REF",
                          "ANML_BREED",  "PRODTN_TYPE", "ANIMAL_ACTIVE", "SUB_HERD_NO", "ANIMAL_CLASS",
                          "ANIMAL_TYPE", "TAG_TYPE",    "UPD_DATE_TIME"};
    // TAG_DATE gets the full current date-time. SRC_REF gets the day, abbreviated month and year
    // formatted in the C locale, so the month name does not follow the user's locale. Both
    // ANIMAL_STAT and ANIMAL_ACTIVE start as "A".
    VariantArray values = {tag,
                           estabCde,
                           estabEdi,
                           "A",
                           keeperKey,
                           keeperEdi,
                           sbCde,
                           sbEdi,
                           DB_DateTime(now),
                           QLocale::c().toString(now.date(), QStringLiteral("dd-MMM-yyyy")),
                           detail.breed,
                           detail.prodType,
                           "A",
                           detail.herd,
                           detail.animalClass,
                           1,
                           1,
                           dbDate(now)};
    // What the user typed into the detail group is kept, not dropped.
    auto add = [&](const char* name, const Variant& value) {
        // Appends to both lists at once so they stay aligned.
        names.emplace_back(name);
        values.push_back(value);
    };
    // Optional columns are added only when filled; blank text and an empty birth date are left
    // out.
    if (!detail.vid.trimmed().isEmpty()) add("VID", detail.vid.trimmed());
    if (!detail.remark.trimmed().isEmpty()) add("REMARK", detail.remark.trimmed());
    if (hasDate(detail.birthDate)) add("BIRTH_DATE", uGlobal::DB_Date(detail.birthDate));
    // Only a dam linked through DamFieldExit is written.
    if (Dam_Number_ > 0) add("DAM_NO", Dam_Number_);
    TColumnValues columns;
    // Pairs each column name with its value for the store.
    for (size_t i = 0; i < names.size(); ++i) columns.emplace_back(names[i].toString(), values[i]);
    // InsertAnimal returning 0 is treated as failure.
    animalNo = store_.InsertAnimal(columns);
    return animalNo != 0;
}

// ---------------------------------------------------------------------------
// Modify

TSaveResult TAnimalMaintenance::SaveModify(const TAnimalDetail& detail) {
    TSaveResult r;
    // Reset on every save. It is set only when a tag change passes its checks, and is read by
    // modifyWrites and for rebuildList.
    ChangeTag_ = false;
    const QString tag = detail.tag.trimmed();
    if (!detail.dam.trimmed().isEmpty()) DamFieldExit(detail.dam, tag);
    // Unlike SaveAdd, there is no length or reuse check here; only numeric tags are checked
    // against their check digit.
    if (!tagPassesCheckDigit(tag)) return r;

    TTransaction t(dm_.SQLMain);
    if (!t.Begin()) return r;
    // Set right after Begin, so the caller gets the animal number on every path from here on.
    r.animalNo = detail.animalNo;

    bool ok = true;
    const QString oldTag = state_.OldTag.trimmed();
    try {
        // Without a Modify begun there is no old tag to replace.
        if (!oldTag.isEmpty() && tag != oldTag) {
            // The two replacement checks exclude each other, but the all-zero check below runs in
            // either case, so two warnings can appear.
            if (dm_.REC_EXIST(QStringLiteral("TAG_REPL"), QStringLiteral("OLD_TAG"), oldTag, 0) > 0) {
                warn(QStringLiteral("The old tag: ") + oldTag +
                     QStringLiteral(" was replaced previously. Tag replacement not allowed!"));
                ok = false;
            } else if (dm_.REC_EXIST(QStringLiteral("TAG_REPL"), QStringLiteral("NEW_TAG"), tag, 0) > 0) {
                warn(QStringLiteral("The new tag: ") + tag +
                     QStringLiteral(" was replaced previously. Tag replacement not allowed!"));
                ok = false;
            }
            if (tag == QLatin1String("00000000")) {
                warn(QStringLiteral("Sorry but ") + tag + QStringLiteral(" is not a valid tag!"));
                ok = false;
            }
            // Only now does the save count as a tag change.
            if (ok) ChangeTag_ = true;
        }
        if (!ok) {
            // A refusal rolls back with false, as nothing has been written yet.
            t.Rollback(false);
            r.outcome = TSaveOutcome::Refused;
            return r;
        }
        ok = modifyWrites(detail, tag, r);
    } catch (const FbError&) {
        ok = false;
    }
    // Set before the commit, so a rebuild is still asked for after an accepted tag change whose
    // save later rolled back.
    r.rebuildList = ChangeTag_;
    if (ok && t.Commit()) {
        r.outcome = TSaveOutcome::Saved;
        return r;
    }
    t.Rollback(true);
    r.outcome = TSaveOutcome::RolledBack;
    // The reset flags are cleared because the history rows they report were undone.
    r.resetClass = r.resetHerd = r.resetSb = r.resetKeeper = false;
    return r;
}

// Writes in this order: duplicate active-tag check, the ANIMAL update, the optional birth date,
// the tag replacement, then one history row per changed field. Any false return makes SaveModify
// roll back all of it.
bool TAnimalMaintenance::modifyWrites(const TAnimalDetail& d, const QString& tag, TSaveResult& r) {
    const int animalNo = d.animalNo;
    if (ChangeTag_) {
        // Another active animal already holding the new tag blocks the replacement; the edited
        // animal itself is excluded by ANIMAL_NO.
        TSQLQuery& q =
            use(main_, dm_.SQLMain,
                {QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :TAG_NO AND ANIMAL_NO <> "
                                ":ANIMAL AND ANIMAL_ACTIVE = 'A' ")});
        q.SetParam(QStringLiteral("TAG_NO"), tag);
        q.SetParam(QStringLiteral("ANIMAL"), animalNo);
        q.Open();
        const bool exists = !q.Eof();
        q.Close();
        if (exists) {
            warn(QStringLiteral("Animal or Tag Exist! Tag replacement not allowed!"));
            return false;
        }
    }

    // The stock brand and keeper numbers are turned back into their codes. A missing code is
    // written as null.
    const Variant sbCde = staticValue(QStringLiteral("SELECT SB_CDE FROM LIT_SB WHERE SB_EDI = :V"),
                                      QStringLiteral("V"), d.stockBrand);
    const Variant keeperKey =
        staticValue(QStringLiteral("SELECT LSKEEP_KEY FROM LIT_LSKEEP WHERE LSKEEP_EDI = :V"),
                    QStringLiteral("V"), d.keeper);
    const QString today = dbDate(Now());
    // Unlike insertAnimal, REMARK and VID are written even when blank. DAM_NO takes Dam_Number_,
    // which may be 0.
    if (!dm_.UPD_REC(
            QStringLiteral("ANIMAL"),
            Variant::List({"TAG_NO", "ANIMAL_CLASS", "ANML_BREED", "SUB_HERD_NO", "REMARK", "UPD_DATE_TIME",
                           "VID", "SB_EDI", "SB_CDE", "LSKEEP_EDI", "LSKEEP_KEY", "PRODTN_TYPE", "DAM_NO"}),
            Variant::List({tag, d.animalClass, d.breed, d.herd, d.remark, today, d.vid, d.stockBrand,
                           sbCde.isNull() ? Variant() : Variant(sbCde.toString().trimmed()), d.keeper,
                           keeperKey.isNull() ? Variant() : Variant(keeperKey.toString().trimmed()),
                           d.prodType, Dam_Number_}),
            QStringLiteral("ANIMAL_NO"), animalNo, 0))
        return false;
    // Another workstation removed the animal meanwhile: nothing to modify.
    if (dm_.LastRowsAffected() == 0) return false;
    // A blank birth date leaves the stored one untouched.
    if (hasDate(d.birthDate) &&
        !dm_.UPD_REC(QStringLiteral("ANIMAL"), QStringLiteral("BIRTH_DATE"), uGlobal::DB_Date(d.birthDate),
                     QStringLiteral("ANIMAL_NO"), animalNo, 0))
        return false;

    // The new tag's registered placeholder, if any, goes with the replacement.
    if (ChangeTag_) store_.ReplaceTag(animalNo, state_.OldTag.trimmed(), tag, today);

    // Each changed field adds one history row: type 2 for class, 3 herd, 4 stock brand, 5 keeper.
    // Class and herd look up their new description; stock brand and keeper take the text from the
    // detail.
    if (d.animalClass != state_.Old_Class) {
        if (!insertChange({.animalNo = animalNo,
                           .type = 2,
                           .fromRef = state_.Old_Class,
                           .fromDescr = state_.Class_Descr,
                           .toRef = d.animalClass,
                           .toDescr = description(TBatchKind::Class, d.animalClass),
                           .date = today}))
            return false;
        // Tells the caller that the class history row was written.
        r.resetClass = true;
    }
    if (d.herd != state_.Old_Herd) {
        if (!insertChange({.animalNo = animalNo,
                           .type = 3,
                           .fromRef = state_.Old_Herd,
                           .fromDescr = state_.Herd_Descr,
                           .toRef = d.herd,
                           .toDescr = description(TBatchKind::Herd, d.herd),
                           .date = today}))
            return false;
        // Tells the caller that the herd history row was written.
        r.resetHerd = true;
    }
    if (d.stockBrand != state_.Old_Sb) {
        if (!insertChange({.animalNo = animalNo,
                           .type = 4,
                           .fromRef = state_.Old_Sb,
                           .fromDescr = state_.Sb_Descr,
                           .toRef = d.stockBrand,
                           .toDescr = d.stockBrandText,
                           .date = today}))
            return false;
        // Tells the caller that the stock brand history row was written.
        r.resetSb = true;
    }
    if (d.keeper != state_.Old_Keeper) {
        if (!insertChange({.animalNo = animalNo,
                           .type = 5,
                           .fromRef = state_.Old_Keeper,
                           .fromDescr = state_.Keeper_Desc,
                           .toRef = d.keeper,
                           .toDescr = d.keeperText,
                           .date = today}))
            return false;
        // Tells the caller that the keeper history row was written.
        r.resetKeeper = true;
    }
    return true;
}

// A history row of the animal's own numbering (change rows never share the
// tag's movement numbers).
bool TAnimalMaintenance::insertChange(const Change& c) {
    // The references are stored as text and both descriptions are cut to 40 characters. Only the
    // fields set here are filled, so a change row carries no register.
    TAnimalTrnRow row;
    row.animalNo = c.animalNo;
    row.trnType = c.type;
    row.fromRef = c.fromRef.toString();
    row.toRef = c.toRef.toString();
    row.fromDescr = cut(c.fromDescr);
    row.toDescr = cut(c.toDescr);
    row.updDate = c.date;
    // The store's result decides whether the caller goes on or rolls back.
    return store_.AppendChange(row);
}

// ---------------------------------------------------------------------------
// Batch changes

void TAnimalMaintenance::BatchMenuOpened(TBatchKind kind, const QString& listText) {
    // The trimmed list text is quoted for the messages. Only information dialogs are shown here;
    // nothing is written.
    const QString q = QStringLiteral("\"") + listText.trimmed() + QStringLiteral("\"");
    switch (kind) {
        case TBatchKind::Breed:
            Dialogs().Information(QStringLiteral("You are about to change all the ") + q +
                                  QStringLiteral(" animals in the current selection to another breed"));
            Dialogs().Information(QStringLiteral("Please select the new breed!"));
            break;
        case TBatchKind::Class:
            Dialogs().Information(QStringLiteral("You are about to change all the animals of class ") + q +
                                  QStringLiteral(" in the current selection to another class"));
            Dialogs().Information(QStringLiteral("Please select the new class!"));
            break;
        case TBatchKind::Herd:
            Dialogs().Information(
                QStringLiteral("You are about to change all the animals linked to OXR herd ") + q +
                QStringLiteral(" in the current selection to another OXR herd"));
            Dialogs().Information(QStringLiteral("Please select the new herd!"));
            break;
    }
}

// Steps: confirm; require a shown animal; ask for an action date except for breed; seed the apply
// set with the shown animal's current value; then update each animal whose value is accepted, in
// one transaction.
TBatchResult TAnimalMaintenance::BatchChange(const TBatchInput& in) {
    TBatchResult r;
    // Declining, or having no shown animal, returns r with its default outcome and no changes.
    if (!Dialogs().Confirm(QStringLiteral("Do you want to apply the change?"))) return r;
    if (in.shownAnimal <= 0) return r;
    QDate chosen;
    if (in.kind != TBatchKind::Breed) {
        // Breed needs no date. For class and herd, a missing callback or a cancelled or invalid
        // date ends the batch.
        const std::optional<QDate> d = in.askActionDate ? in.askActionDate() : std::nullopt;
        if (!d || !d->isValid()) return r;  // no date chosen: nothing to record
        chosen = *d;
    }

    // The column name comes from the fixed batchColumn table, never from user text.
    const QString column = QLatin1String(batchColumn(in.kind));
    const QString valueSql =
        QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ANIMAL WHERE ANIMAL_NO = :N");
    const Variant v = in.newValue;
    std::vector<Variant> apply, declined;
    try {
        // The shown animal's current value seeds apply, so animals sharing that value change
        // without being asked.
        apply.push_back(registerValue(valueSql, QStringLiteral("N"), in.shownAnimal));
    } catch (const FbError&) {
        Dialogs().MessageDlg(QStringLiteral("Post Error! Rollback occurred!"), MsgType::Warning, mbOK);
        r.outcome = TBatchOutcome::RolledBack;
        return r;
    }
    // Checked only after the shown value has been read.
    if (!in.fromMenu) {
        warn(QStringLiteral("Not called by Menu Item."));
        r.outcome = TBatchOutcome::Ended;
        return r;
    }
    // If the new value equals the shown animal's value, there is nothing to change and no
    // transaction is begun.
    if (apply.front() == v) {
        switch (in.kind) {
            case TBatchKind::Breed:
                warn(QStringLiteral("Please select a different breed!"));
                break;
            case TBatchKind::Class:
                warn(QStringLiteral("Please select a different class!"));
                break;
            case TBatchKind::Herd:
                warn(QStringLiteral("Please select a different OXR Herd!"));
                break;
        }
        return r;
    }
    TTransaction t(dm_.SQLMain);
    if (!t.Begin()) {
        r.outcome = TBatchOutcome::Ended;
        return r;
    }

    const QString listText = in.listText.trimmed();
    std::vector<std::pair<Variant, QString>> descriptions;
    // Caches one description per value, so each lookup runs once per batch.
    auto descriptionOf = [&](const Variant& b) {
        for (const auto& [value, text] : descriptions)
            if (value == b) return text;
        descriptions.emplace_back(b, description(in.kind, b));
        return descriptions.back().second;
    };

    bool ok = true;
    try {
        for (int animalNo : in.animals) {
            TSQLQuery& q = use(main_, dm_.SQLMain, {valueSql});
            q.SetParam(QStringLiteral("N"), animalNo);
            q.Open();
            if (q.Eof()) continue;  // gone meanwhile
            const Variant b = q.Field(0);
            q.Close();
            // A value not yet accepted, declined or equal to the new value triggers one question;
            // a value whose description equals the list text is accepted silently. For example,
            // with shown class 3, new class 5 and animals of class 3, 4, 5, 4: the 3 changes, the
            // first 4 asks once and the answer also covers the second 4, and the 5 is skipped.
            if (!contains(apply, b) && !(b == v) && !contains(declined, b)) {
                const QString desc = descriptionOf(b);
                if (desc.trimmed() == listText ||
                    Dialogs().Confirm(QStringLiteral("Do you want to apply the change for ") + desc +
                                      QStringLiteral(" as well?")))
                    apply.push_back(b);
                else
                    declined.push_back(b);
            }
            if (!contains(apply, b)) continue;

            // A breed change updates the column only and writes no history row.
            if (in.kind == TBatchKind::Breed) {
                ok = dm_.UPD_REC(QStringLiteral("ANIMAL"), column, v, QStringLiteral("ANIMAL_NO"), animalNo,
                                 0);
            } else {
                // A change never dates before the animal's latest history row;
                // a herd change never in the future.
                const Variant mx = registerValue(
                    QStringLiteral("SELECT MAX(ANIMAL_TRN.UPD_DATE_TIME) AS MX FROM ANIMAL_TRN WHERE "
                                   "ANIMAL_TRN.ANIMAL_NO = :NO "),
                    QStringLiteral("NO"), animalNo);
                // Starts at midnight of the chosen day, is raised to the animal's latest history
                // time, and for herd changes is capped at now. For example, if the latest row is
                // at 14:30 on the chosen day, 14:30 is used.
                ActionDate_ = QDateTime(chosen, QTime(0, 0));
                if (!mx.isNull() && mx.toDateTime() > ActionDate_) ActionDate_ = mx.toDateTime();
                if (in.kind == TBatchKind::Herd && ActionDate_ > Now()) ActionDate_ = Now();
                ok = dm_.UPD_REC(QStringLiteral("ANIMAL"), column, v, QStringLiteral("ANIMAL_NO"), animalNo,
                                 0) &&
                     insertChange({.animalNo = animalNo,
                                   .type = in.kind == TBatchKind::Class ? 2 : 3,
                                   .fromRef = b,
                                   .fromDescr = descriptionOf(b),
                                   .toRef = v,
                                   .toDescr = in.newCaption,
                                   .date = dbDate(ActionDate_)});
            }
            // The first failure stops the loop. changed lists only the animals updated so far.
            if (!ok) break;
            r.changed.append(animalNo);
        }
    } catch (const FbError&) {
        ok = false;
    }
    if (ok && t.Commit()) {
        r.outcome = TBatchOutcome::Committed;
        return r;
    }
    t.Rollback(true);
    // Cleared so the caller sees no changes after a rollback.
    r.changed.clear();
    r.outcome = TBatchOutcome::RolledBack;
    return r;
}

// ---------------------------------------------------------------------------
// Moves onto a register

QString TAnimalMaintenance::RegisterTypeOfItem(const QString& itemName) {
    // Matched by substring, with DEPART tested before TERMINATE. Any other item name means an
    // inventory register.
    if (itemName.contains(QLatin1String("DEPART"))) return QStringLiteral("D");
    if (itemName.contains(QLatin1String("TERMINATE"))) return QStringLiteral("T");
    return QStringLiteral("I");
}

TMoveResult TAnimalMaintenance::MoveToRegister(const TMoveInput& in) {
    TMoveResult r;
    // remaining starts as the whole list and is replaced only after a committed departure or
    // termination.
    r.remaining = in.animals;
    QList<int> selected;
    // Drops out-of-range and duplicate indexes, then sorts so that front() is the lowest selected
    // index.
    for (int i : in.selected)
        if (i >= 0 && i < in.animals.size() && !selected.contains(i)) selected.append(i);
    std::sort(selected.begin(), selected.end());
    r.selectIndex = selected.isEmpty() ? -1 : selected.front();

    bool all = false;
    // With a herd filter and more than one animal listed, asks whether to move the whole list
    // instead of the selection.
    if (in.herdFilterSet && in.animals.size() > 1)
        all = Dialogs().Confirm(QStringLiteral("Move all animals in this selection?"));
    // With no valid selection nothing moves, even if moving all was confirmed.
    if (selected.isEmpty()) return r;
    if (!in.fromMenu) {
        warn(QStringLiteral("Not called by Menu Item."));
        return r;
    }
    TTransaction t(dm_.SQLMain);
    if (!t.Begin()) return r;

    QList<int> moving;
    if (all)
        for (int i = 0; i < in.animals.size(); ++i) moving.append(i);
    else
        moving = selected;
    const QString type = RegisterTypeOfItem(in.itemName);

    MoveStep step = MoveStep::Moved;
    try {
        for (int i : moving) {
            // Stops at the first refusal or failure; the rollback below then undoes the moves
            // already made.
            step = moveOne(in.animals[i], in.registerNo, type);
            if (step != MoveStep::Moved) break;
            r.moved.append(in.animals[i]);
        }
    } catch (const FbError&) {
        step = MoveStep::Failed;
    }
    if (step == MoveStep::Moved && t.Commit()) {
        r.outcome = TMoveOutcome::Moved;
        // An animal on an inventory stays in the herd and on the list.
        if (type != QLatin1String("I")) {
            QList<int> left;
            for (int i = 0; i < in.animals.size(); ++i)
                if (!moving.contains(i)) left.append(in.animals[i]);
            r.remaining = left;
            // Keeps the first selected index when it still lies within the shortened list, else
            // -1. For example, moving indexes 1 and 3 out of 5 animals leaves 3, and index 1 stays
            // selected.
            r.selectIndex = !all && selected.front() < left.size() ? selected.front() : -1;
        }
        return r;
    }
    // A refusal has shown its reason; only a failed write is a post error.
    t.Rollback(step != MoveStep::Refused);
    r.moved.clear();
    // A refusal and a failed write are reported as different outcomes.
    r.outcome = step == MoveStep::Refused ? TMoveOutcome::Refused : TMoveOutcome::RolledBack;
    return r;
}

// Reads the animal's tag and status, then applies the refusals: inventory for status "N", another
// open non-inventory register, or an existing link to this or another inventory register. It then
// appends one movement row and, except for inventory, marks the animal inactive.
TAnimalMaintenance::MoveStep TAnimalMaintenance::moveOne(int animalNo, int registerNo, const QString& type) {
    TSQLQuery& a = use(main_, dm_.SQLMain,
                       {QStringLiteral("SELECT TAG_NO, ANIMAL_STAT FROM ANIMAL WHERE ANIMAL_NO = :N")});
    a.SetParam(QStringLiteral("N"), animalNo);
    a.Open();
    if (a.Eof()) return MoveStep::Failed;  // removed meanwhile
    const QString tag = a.FieldByName(QStringLiteral("TAG_NO")).toString().trimmed();
    const QString stat = a.FieldByName(QStringLiteral("ANIMAL_STAT")).toString().trimmed();
    a.Close();
    const bool inventory = type == QLatin1String("I");
    // Status "N" can never be linked to an inventory register.
    if (inventory && stat == QLatin1String("N")) {
        warn(QStringLiteral(
            "This animal was not tagged on this Establishment. It cannot be linked to an Inventory "
            "Register!"));
        return MoveStep::Refused;
    }

    // The latest movement; change rows have no register and never count.
    // "+ 0" keeps the engine on the animal's key instead of the register index.
    TSQLQuery& q = use(
        main_, dm_.SQLMain,
        {QStringLiteral("SELECT REGISTER.REG_STAT, ANIMAL_TRN.TRN_SEQ, ANIMAL_TRN.REGISTER_TYPE, "
                        "ANIMAL_TRN.ANIMAL_NO, REGISTER.PERMIT_NO, REGISTER.REGISTER_NO "),
         QStringLiteral(
             "FROM ANIMAL_TRN INNER JOIN REGISTER ON (ANIMAL_TRN.REGISTER_NO + 0 = REGISTER.REGISTER_NO) "),
         QStringLiteral("     AND (ANIMAL_TRN.REGISTER_TYPE = REGISTER.REGISTER_TYPE) "),
         QStringLiteral("WHERE (ANIMAL_TRN.ANIMAL_NO = :ANML_NO) "),
         QStringLiteral("ORDER BY ANIMAL_TRN.TRN_SEQ DESC ")});
    q.SetParam(QStringLiteral("ANML_NO"), animalNo);
    q.Open();
    // Only the first row, the one with the highest TRN_SEQ, is read.
    const bool found = !q.Eof();
    QString latestType, latestStat, permit;
    int latestRegister = 0;
    if (found) {
        latestType = q.FieldByName(QStringLiteral("REGISTER_TYPE")).toString().trimmed();
        latestStat = q.FieldByName(QStringLiteral("REG_STAT")).toString().trimmed();
        permit = q.FieldByName(QStringLiteral("PERMIT_NO")).toString();
        latestRegister = static_cast<int>(q.FieldByName(QStringLiteral("REGISTER_NO")).toInt());
    }
    q.Close();
    // Blocks while the latest non-inventory register is open; a latest movement on the target
    // register itself does not block.
    if (found && latestType != QLatin1String("I") && latestStat == QLatin1String("O") &&
        latestRegister != registerNo) {
        warn(QStringLiteral("The Arrival Register linked to Permit Number: ") + permit +
             QStringLiteral(" is still open, close it before commencing!"));
        return MoveStep::Refused;
    }
    // The reference page is the latest register's permit. With no movement it is "Tagged" for
    // status "A", otherwise empty.
    const QString refPage =
        found ? permit : (stat == QLatin1String("A") ? QStringLiteral("Tagged") : QString());

    if (inventory) {
        const QString onThis =
            QStringLiteral("This animal is linked to this Inventory Register, it cannot be linked again!");
        // When the latest movement is already an inventory, the move is refused, with a message
        // that depends on whether it is this register.
        if (found && latestType == QLatin1String("I")) {
            warn(
                latestRegister == registerNo
                    ? onThis
                    : QStringLiteral(
                          "This animal is linked to another Inventory Register, it cannot be linked again!"));
            return MoveStep::Refused;
        }
        // Also refuses when any earlier movement links the animal to this inventory register, even
        // if that movement is not the latest.
        if (dm_.REC_EXIST(QStringLiteral("ANIMAL_TRN"),
                          Variant::List({"ANIMAL_NO", "REGISTER_TYPE", "REGISTER_NO"}),
                          Variant::List({animalNo, "I", registerNo}), 0) > 0) {
            warn(onThis);
            return MoveStep::Refused;
        }
    }

    TAnimalTrnRow row;
    row.animalNo = animalNo;
    // The movement number is drawn per tag; 0 means none could be given, and the move fails.
    row.trnSeq = store_.NextMovementSeq(tag);
    if (row.trnSeq == 0) return MoveStep::Failed;
    row.registerType = type;
    row.registerNo = registerNo;
    row.refPage = refPage;
    row.updDate = dbDate(Now());
    // Termination rows get these fixed death and post-mortem values.
    if (type == QLatin1String("T")) {
        row.death = 98;
        row.postMortum = "Unknown";
        row.remarks = "Unknown";
    }
    store_.AppendHistory(row);
    // Departure and termination set ANIMAL_ACTIVE to "I"; an inventory link leaves the animal
    // active.
    if (!inventory && !dm_.UPD_REC(QStringLiteral("ANIMAL"), QStringLiteral("ANIMAL_ACTIVE"), "I",
                                   QStringLiteral("ANIMAL_NO"), animalNo, 0))
        return MoveStep::Failed;
    return MoveStep::Moved;
}

}  // namespace oxr
