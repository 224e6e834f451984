/*
 * Imports animal registrations from a reader session file or an Excel export. TImport reads the
 * file again in each pass through forEachLine: the first pass decides, per line position, whether
 * a line registers a new animal, updates an active one, only weighs one already met, or is
 * refused. It keeps that choice in lineAnimal_, animals_, AList and GList. Run does all the work
 * inside one transaction: first pass, class tally, error file, validation, confirmation, then
 * inserts, updates and weighings in separate passes. The free functions build herd contexts from
 * reference codes and write animal rows and their change history.
 */
#include "uImportRegistrations.h"

#include "AnimalStore.h"
#include "Dialogs.h"
#include "TSQLQuery.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace oxr {

namespace {

// The first row's column as an int; `none` when there is no row or the value is null, so IntOf(r,
// 0, 0) gives 0 for an empty result.
int IntOf(const ResultSet& r, int col = 0, int none = -1) {
    if (r.rows.empty() || r.rows[0][static_cast<size_t>(col)].isNull()) return none;
    return static_cast<int>(r.rows[0][static_cast<size_t>(col)].toInt());
}
// The first row's column, trimmed; an empty string when the result has no rows.
QString TextOf(const ResultSet& r, int col = 0) {
    return r.rows.empty() ? QString() : r.rows[0][static_cast<size_t>(col)].toString().trimmed();
}

using TLayout = TObservationLayout;

TLayout LayoutOf(const QStringList& f, bool excel, bool kcr) {
    return ObservationLayout(f, excel, kcr);
}

// A negative index, a column the layout lacks, gives an empty field, as does an index past the end
// through QStringList::value.
QString Field(const QStringList& f, int i) {
    return i < 0 ? QString() : f.value(i).trimmed();
}

// 23 characters are the reader's long form, kept whole for CheckCheckDigit;
// anything else is cut to 9 and padded to 8.
QString NormaliseTag(const QString& field, bool cut) {
    // Examples: "12345" becomes "00012345"; "1234567890" is cut to "123456789"; an empty field
    // becomes "00000000", which ZeroTag then refuses. An 8-character tag is left as it is.
    QString tag = field.trimmed();
    if (tag.size() != 23 && cut) tag = tag.left(9);
    if (tag.size() <= 7) tag = tag.rightJustified(8, u'0');
    return tag;
}
// Both lengths NormaliseTag can leave a tag of zeros at, including the padded form of an empty
// field.
bool ZeroTag(const QString& tag) {
    return tag == QLatin1String("00000000") || tag == QLatin1String("000000000");
}

// One line of the file as the import reads it, again in each pass.
struct TLine {
    // Counts from 0 in every pass alike, so it indexes lineAnimal_ and matches
    // TAnimalEntry::record.
    size_t record = 0;  // its place among the file's lines that hold something
    QString raw;
    QStringList f;
    TLayout layout;
    // Points into herds_ or at selected_; std::map nodes do not move on insert, so the pointer
    // stays valid for the whole import.
    const THerdContext* herd = nullptr;
    // Empty in every pass but the first until withEntry puts back what the first pass decided.
    QString tag;  // once checked
};

// An animal the file writes: a new one, registered by its first line, or an
// active one its first line updates. Its later lines only weigh it.
struct TAnimalEntry {
    QString tag;
    // The same herds_/selected_ pointer as its first line's.
    const THerdContext* herd = nullptr;
    QString herdName, className;  // fields 1 and 2 of its first line
    size_t record = 0;            // its first line
    int existingNo = 0;           // the active animal updated; 0 for a new one
    // Stays 0 when neither insertNew nor updateExisting reached it; the weighing pass skips such
    // animals.
    int animalNo = 0;             // once written
};

// The file is read again for each step rather than held: a line's place in
// the file ties it to what the first pass decided for it.
class TImport {
public:
    explicit TImport(const TRegistrationImportInput& in) : in_(in), dm_(in.dm), store_(in.dm) {}
    TRegistrationImportResult Run();

private:
    void forEachLine(const std::function<void(TLine&)>& work);
    void firstPass();
    const THerdContext* lineHerd(const TLine& l);
    bool replaceTag(const QString& oldTag, const QString& newTag, const THerdContext& herd);
    int newEntry(const TLine& l, int existingNo);
    void takeExisting(const TLine& l, int animalNo);
    void takeNew(const TLine& l);
    void writeErrorFile();
    bool validate();
    void insertNew(TLine& l, TAnimalEntry& a);
    void updateExisting(TLine& l, TAnimalEntry& a);
    QDateTime readTime(const TLine& l) const;
    int damOf(const TLine& l);
    int subHerd(const QString& estab, const QString& name);
    int classNo(const QString& name);

    // Held by reference: the input must outlive the TImport.
    const TRegistrationImportInput& in_;
    TdmGlobal& dm_;
    TAnimalStore store_;
    // Set by Run to its local TReaderFile before any pass; forEachLine needs it.
    TReaderFile* file_ = nullptr;
    TRegistrationImportResult res_;
    std::vector<TAnimalEntry> animals_;
    // Indices into animals_, in the order their first lines were met.
    std::vector<int> AList, GList;  // new and existing animals, by their first line
    // Sized to the file's record count by Run before the first pass.
    std::vector<int> lineAnimal_;   // per line: the animal it writes or weighs, -1 none
    // CheckDigitError and PrevOnEstabError hold raw lines for the error file; EList holds
    // validate's messages.
    QStringList CheckDigitError, PrevOnEstabError, EList;
    // Each class name of the taken animals with how many animals carry it.
    std::vector<std::pair<QString, int>> SList;
    // seen_: tags whose first line passed every check; replaced_: the tags ReplaceReaderTag
    // reported, refused if met again.
    QSet<QString> seen_, replaced_;
    std::map<int, int> existing_;  // active animals taken by a line, by ANIMAL_NO
    QHash<QString, int> byTag_;    // the animal a tag's lines write
    THerdContext selected_;
    // Sub-herd numbers by (establishment code, name) and class numbers by name; a miss is cached
    // as -1 too, so each is queried once.
    std::map<std::pair<QString, QString>, int> herdNos_;
    std::map<QString, int> classNos_;
    std::map<QString, THerdContext> herds_;
};

// Each call reopens the file from its start, which keeps record numbers the same across passes. A
// failure throws TransactionFailed, ending the whole import inside RunInTransaction.
void TImport::forEachLine(const std::function<void(TLine&)>& work) {
    if (!file_->Open()) throw TransactionFailed{file_->Error()};
    const bool reader = !in_.ImportFromExcel;
    TReaderRecord r;
    for (size_t k = 0; file_->Next(r); ++k) {
        TLine l;
        l.record = k;
        l.raw = r.text;
        l.f = r.fields;
        // A ten-character tag with a leading "0" loses it.
        const QChar sep = l.raw.contains(u';') ? u';' : u',';
        // Only reader files: a line starting with "0" whose first separator sits at index 9 has a
        // ten-character first field; "0123456789,..." becomes "123456789,..." and is split again.
        if (reader && l.raw.startsWith(u'0') && l.raw.indexOf(sep) == 9) {
            l.raw.remove(0, 1);
            l.f = SplitReaderLine(l.raw);
        }
        l.layout = LayoutOf(l.f, in_.ImportFromExcel, in_.kcr);
        work(l);
    }
    // A read error met during the loop also ends the import, after the lines already handed to
    // work.
    if (file_->Failed()) throw TransactionFailed{file_->Error()};
}

// A file names few herds: each is read once from the reference data, not per
// line (every lookup there is a transaction of its own).
const THerdContext* TImport::lineHerd(const TLine& l) {
    // An Excel file has one herd, chosen by the user, for every line.
    if (in_.ImportFromExcel) return &selected_;
    const QString estab = Field(l.f, l.layout.est), keeper = Field(l.f, l.layout.lsk),
                  brand = Field(l.f, l.layout.sb);
    const QString key = estab + u'|' + keeper + u'|' + brand;
    // Invalid combinations are cached as well, so each such line is warned about without a new
    // lookup.
    auto it = herds_.find(key);
    if (it == herds_.end()) it = herds_.emplace(key, HerdByCodes(dm_, estab, keeper, brand)).first;
    return &it->second;
}

// Decides each line's fate; the checks run in a fixed order and the first that fails refuses the
// line and counts it in res_.refused.
void TImport::firstPass() {
    const bool excel = in_.ImportFromExcel;
    forEachLine([&](TLine& l) {
        const QString oldTag = Field(l.f, l.layout.rpl);
        // Lines marked not to use, without a date (field 3), or, for reader files, with an empty
        // field 4 are skipped without being counted as refused.
        if (Field(l.f, 1) == QLatin1String("*Do not Use*") || Field(l.f, 3).isEmpty() ||
            (!excel && Field(l.f, 4).isEmpty()))
            return;
        // Field 0 is cut to nine characters unless it is the 23-character form.
        QString tag = NormaliseTag(l.f.value(0), true);
        if (ZeroTag(tag) || tag.trimmed().isEmpty()) {
            // An empty or all-zero tag goes to the error file under the check-digit section.
            CheckDigitError << l.raw;
            ++res_.refused;
            return;
        }
        if (!CheckCheckDigit(dm_, tag)) {
            CheckDigitError << l.raw;
            ++res_.refused;
            return;
        }
        l.tag = tag;
        // Puts the normalised tag back into the fields that lineHerd and later checks read.
        l.f[0] = tag;
        l.herd = lineHerd(l);
        if (!l.herd->valid) {
            Dialogs().Warning(QStringLiteral("New Animal: ") + tag + QStringLiteral(" cannot be processed!") +
                              QStringLiteral("\r\r") +
                              QStringLiteral("An invalid combination of Livestock Keeper (") +
                              l.herd->Lskeep_Key + QStringLiteral(") and Stockbrand (") + l.herd->SB_cde +
                              QStringLiteral(") have been selected on the reader for Establishment (") +
                              l.herd->Estab_cde + QStringLiteral(")") + QStringLiteral("\r\r") +
                              QStringLiteral("Find and rectify the record on the reader and try again."));
            ++res_.refused;
            return;
        }
        // A tag met again in this file is one animal: its later lines only weigh it.
        if (seen_.contains(tag)) {
            // Gets -1 when the tag's first line was later refused (a tag registered only, or a
            // declined import as new), since byTag_ then has no entry; such lines are not weighed.
            lineAnimal_[l.record] = byTag_.value(tag, -1);
            return;
        }
        if (replaced_.contains(tag)) {
            Dialogs().Warning(tag +
                              QStringLiteral(" was replaced by another tag in this import - it cannot be "
                                             "registered/updated again!!"));
            ++res_.refused;
            return;
        }
        // Every ANIMAL row of the tag, active or not, decides between new, existing and refused.
        const ResultSet rows = dm_.SQLMain.Exec(
            QStringLiteral(
                "SELECT ANIMAL_ACTIVE, ESTAB_EDI, ANIMAL_STAT, ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T"),
            {{"T", tag}});
        int inactive = 0, active = 0, activeEstab = -1, activeNo = 0;
        bool registeredOnly = false;
        // With several active rows, activeEstab and activeNo come from the last one; any row of
        // status "T" marks the tag registered only.
        for (const auto& r : rows.rows) {
            const QString a = r[0].toString().trimmed();
            if (a == QLatin1String("I")) ++inactive;
            if (a == QLatin1String("A")) {
                ++active;
                activeEstab = r[1].isNull() ? -1 : static_cast<int>(r[1].toInt());
                activeNo = static_cast<int>(r[3].toInt());
            }
            if (r[2].toString().trimmed() == QLatin1String("T")) registeredOnly = true;
        }
        // Only inactive rows: the animal was here before and is refused.
        if (inactive > 0 && active == 0) {
            Dialogs().Warning(tag +
                              QStringLiteral(" was previously active on one of your Establishments - it "
                                             "cannot be registered/updated again!!"));
            PrevOnEstabError << l.raw;
            ++res_.refused;
            return;
        }
        // An active row on another establishment than the line's refuses it; a null establishment
        // leaves activeEstab at -1 and passes.
        if (activeEstab != -1 && activeEstab != l.herd->Estab_Edi) {
            Dialogs().Warning(tag + QStringLiteral(" is currently on another Establishment - it cannot be "
                                                   "registered/updated!!"));
            PrevOnEstabError << l.raw;
            ++res_.refused;
            return;
        }
        // The herd (field 1) and class (field 2) names are needed by validate and the writing
        // passes.
        if (Field(l.f, 1).isEmpty() || Field(l.f, 2).isEmpty()) {
            Dialogs().Warning(
                QStringLiteral("Animal: ") + tag +
                QStringLiteral(" is incomplete - the OXR herd and or OXR Animal class is missing. It "
                               "will be ignored!"));
            ++res_.refused;
            return;
        }
        // Marked seen before the branch below, so refused and accepted first lines alike turn
        // later lines of the tag into weighings only.
        seen_.insert(tag);
        if (active > 0) {
            takeExisting(l, activeNo);
        } else if (registeredOnly) {
            Dialogs().Warning(tag +
                              QStringLiteral(" has been registered as a tag and cannot be imported, please "
                                             "apply the tag manualy!!"));
            ++res_.refused;
        } else if (oldTag.size() >= 8 && !ZeroTag(oldTag)) {
            if (replaceTag(oldTag, tag, *l.herd)) {
                // After the replacement the animal is looked up by its new tag; with no active row
                // the number is 0.
                takeExisting(l, IntOf(dm_.SQLMain.Exec(
                                          QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T AND "
                                                         "ANIMAL_ACTIVE = 'A'"),
                                          {{"T", tag}}),
                                      0, 0));
            } else if (Dialogs().Confirm(
                           QStringLiteral("The attempt to replace tag: ") + oldTag +
                           QStringLiteral(" with tag ") + tag + QStringLiteral(" have failed!") +
                           QStringLiteral("\r\r") + QStringLiteral("You can still import tag: ") + tag +
                           QStringLiteral(
                               " as a new animal. This however will most propably create a duplicated "
                               "animal on OXR!") +
                           QStringLiteral("\r\r") + QStringLiteral("Do you want to import tag: ") + tag +
                           QStringLiteral("?"))) {
                takeNew(l);
            } else {
                ++res_.refused;
            }
        } else {
            takeNew(l);
        }
    });
}

// Replaces the old tag in the establishment of the line's herd; the tag ReplaceReaderTag reports
// through `used` is refused if a later line carries it.
bool TImport::replaceTag(const QString& oldTag, const QString& newTag, const THerdContext& herd) {
    TTagReplacement r;
    r.oldTag = oldTag;
    r.newTag = newTag;
    r.estabColumn = QStringLiteral("ESTAB_EDI");
    r.estab = herd.Estab_Edi;
    r.newTagFirst = true;
    QString used;
    if (!ReplaceReaderTag(dm_, r, &used)) return false;
    replaced_.insert(used);
    return true;
}

// Appends the entry and maps both the tag and the line to it; byTag_.insert overwrites an earlier
// mapping of the tag.
int TImport::newEntry(const TLine& l, int existingNo) {
    TAnimalEntry a;
    a.tag = l.tag;
    a.herd = l.herd;
    a.herdName = Field(l.f, 1);
    a.className = Field(l.f, 2);
    a.record = l.record;
    a.existingNo = existingNo;
    animals_.push_back(a);
    const int at = static_cast<int>(animals_.size() - 1);
    byTag_.insert(l.tag, at);
    lineAnimal_[l.record] = at;
    return at;
}

// An animal is updated by the first line that reaches it, under whichever of
// its tags; a later line (its old tag read before the replacement line, say)
// only weighs it.
void TImport::takeExisting(const TLine& l, int animalNo) {
    // existing_ is keyed by ANIMAL_NO, so two tags of one animal share one entry and GList holds
    // it once.
    const auto it = existing_.find(animalNo);
    if (it != existing_.end()) {
        byTag_.insert(l.tag, it->second);
        lineAnimal_[l.record] = it->second;
        return;
    }
    const int at = newEntry(l, animalNo);
    existing_.emplace(animalNo, at);
    GList.push_back(at);
}

void TImport::takeNew(const TLine& l) {
    AList.push_back(newEntry(l, 0));
}

// The old error file is removed first, so none is left from an earlier import when this one has no
// errors.
void TImport::writeErrorFile() {
    const QString path =
        QDir(QDir(in_.folder).absolutePath()).absoluteFilePath(QStringLiteral("import_errors.txt"));
    QFile::remove(path);
    if (CheckDigitError.isEmpty() && PrevOnEstabError.isEmpty()) return;
    QStringList out;
    if (!CheckDigitError.isEmpty())
        out << QStringLiteral("Tags with check digit errors:") << CheckDigitError << QString();
    if (!PrevOnEstabError.isEmpty())
        out << QStringLiteral("Animal was previously on establishment errors:") << PrevOnEstabError;
    if (!WriteTextFile(path, out)) {
        Dialogs().Warning(QStringLiteral("The error file %1 could not be written!").arg(path));
        return;
    }
    // The optional callback shows the written file.
    if (in_.openFile) in_.openFile(path);
}

// Cached by (establishment, name); a missing sub-herd gives -1, and with duplicate names the
// lowest SUB_HERD_NO wins.
int TImport::subHerd(const QString& estab, const QString& name) {
    const auto key = std::make_pair(estab, name);
    auto it = herdNos_.find(key);
    if (it == herdNos_.end())
        it = herdNos_
                 .emplace(key, IntOf(dm_.SQLMain.Exec(
                                   QStringLiteral("SELECT SUB_HERD_NO FROM SUB_HERD WHERE TRIM(SHORT_DESC) "
                                                  "= :S AND ESTAB_CDE = :E ORDER BY SUB_HERD_NO"),
                                   {{"S", name}, {"E", estab}})))
                 .first;
    return it->second;
}

// Only classes of ANML_TYPE 1; -1 when none matches, the lowest CLASS_NO on duplicates.
int TImport::classNo(const QString& name) {
    auto it = classNos_.find(name);
    if (it == classNos_.end())
        it = classNos_
                 .emplace(name, IntOf(dm_.SQLMain.Exec(
                                    QStringLiteral("SELECT CLASS_NO FROM ANML_CLASS WHERE ANML_TYPE = 1 AND "
                                                   "TRIM(SHORT_DESC) = :S ORDER BY CLASS_NO"),
                                    {{"S", name}})))
                 .first;
    return it->second;
}

// Every line's own keeper, herd and class: a line refers to its own herd.
bool TImport::validate() {
    // Three stages, keepers, herds, classes: each runs only if the earlier ones found nothing, so
    // EList holds the messages of one stage.
    QSet<QString> keepers, herds, classes;
    std::vector<int> all = AList;
    all.insert(all.end(), GList.begin(), GList.end());
    for (int i : all) {
        const TAnimalEntry* l = &animals_[static_cast<size_t>(i)];
        const QString key = l->herd->Lskeep_Key;
        if (!keepers.contains(key)) {
            keepers.insert(key);
            if (dm_.SQLMain
                    .Exec(QStringLiteral("SELECT LSKEEP_KEY FROM LSKEEP WHERE LSKEEP_KEY = :K"), {{"K", key}})
                    .rows.empty())
                EList << QStringLiteral("Livestock Keeper Key ") + key +
                             QStringLiteral(" is not valid on this OXR database!");
        }
    }
    if (!EList.isEmpty()) return false;
    for (int i : all) {
        const TAnimalEntry* l = &animals_[static_cast<size_t>(i)];
        const QString& name = l->herdName;
        // "Not Assigned" needs no sub-herd; each establishment and name pair is checked once.
        if (name == QLatin1String("Not Assigned") || herds.contains(l->herd->Estab_cde + u'|' + name))
            continue;
        herds.insert(l->herd->Estab_cde + u'|' + name);
        if (subHerd(l->herd->Estab_cde, name) < 0)
            EList << QStringLiteral("OXR Herd: ") + name + QStringLiteral(" not found!");
    }
    if (!EList.isEmpty()) return false;
    // Classes come from SList, the names of all taken animals, not from every line.
    for (const auto& [name, count] : SList) {
        if (name == QLatin1String("Not Assigned")) continue;
        if (classNo(name) < 0)
            EList << QStringLiteral("OXR Animal Class: ") + name + QStringLiteral(" not found!");
    }
    return EList.isEmpty();
}

// Date from field 3 and time from the layout's time column, midnight when it has none; an
// unparsable pair gives the current time.
QDateTime TImport::readTime(const TLine& l) const {
    const QString t = l.layout.tor >= 0 ? Field(l.f, l.layout.tor) : QString();
    const QDateTime dt = ReadDateTime(Field(l.f, 3), t.isEmpty() ? QStringLiteral("00:00:00") : t);
    return dt.isValid() ? dt : Now();
}

// The dam's animal number, or -1 for an empty, all-zero, non-numeric or self-referring dam, or one
// unknown here.
int TImport::damOf(const TLine& l) {
    QString dam = Field(l.f, l.layout.dam);
    if (dam.isEmpty()) return -1;
    // Padded like a tag: "1234" becomes "00001234"; longer values are not cut.
    dam = dam.rightJustified(8, u'0');
    if (ZeroTag(dam)) return -1;
    if (dam == l.tag) {
        Dialogs().Warning(QStringLiteral("Invalid Dam captured for: ") + l.tag +
                          QStringLiteral(" - cannot link to itself!"));
        return -1;
    }
    if (!IsStrANumber(dam)) return -1;
    const ResultSet repl =
        dm_.SQLMain.Exec(QStringLiteral("SELECT NEW_TAG FROM TAG_REPL WHERE OLD_TAG = :T"), {{"T", dam}});
    // A replaced tag is followed to its new tag, one step only.
    if (!repl.rows.empty()) dam = TextOf(repl);
    // The "+ 0" orders numerically, so the highest ANIMAL_NO with the tag wins.
    const int no = IntOf(dm_.SQLMain.Exec(
        QStringLiteral("SELECT ANIMAL_NO FROM ANIMAL WHERE TAG_NO = :T ORDER BY ANIMAL_NO + 0 DESC"),
        {{"T", dam}}));
    if (no < 0)
        Dialogs().Warning(QStringLiteral("Invalid Dam captured for: ") + l.tag +
                          QStringLiteral(" - Dam unknown to OXR, link not possible"));
    return no;
}

void TImport::insertNew(TLine& l, TAnimalEntry& a) {
    const QDateTime read = readTime(l);
    const THerdContext& h = *l.herd;
    const int herdNo = subHerd(h.Estab_cde, Field(l.f, 1));
    const int cls = classNo(Field(l.f, 2));
    // The breed comes from the input; the read time also gives TAG_DATE and SRC_REF.
    const int no = InsertReadAnimal(store_, h, TReadAnimal{l.tag, read, in_.breed, 102, herdNo, cls});
    // Throwing rolls back every animal already written in this import.
    if (no == 0) throw TransactionFailed{QStringLiteral("No key for ANIMAL")};
    a.animalNo = no;
    ++res_.inserted;
    const TLayout& y = l.layout;
    // The extended columns are written even when empty: VID and REMARK as empty text, dam and
    // birth date as null.
    if (y.extended) {
        const QDate dob = QDate::fromString(Field(l.f, y.dob), QStringLiteral("dd/MM/yyyy"));
        const int dam = damOf(l);
        dm_.SQLMain.Exec(
            QStringLiteral(
                "UPDATE ANIMAL SET VID = :V, REMARK = :R, DAM_NO = :D, BIRTH_DATE = :B WHERE ANIMAL_NO = :N"),
            {{"V", Field(l.f, y.vid)},
             {"R", Field(l.f, y.rmk)},
             {"D", dam < 0 ? Variant() : Variant(dam)},
             {"B",
              dob.isValid() ? Variant(QLocale::c().toString(dob, QStringLiteral("dd-MMM-yyyy"))) : Variant()},
             {"N", no}});
    }
    // Runs after the extended update, so a KCR identifier replaces the VID written above.
    if (y.kcr && !Field(l.f, y.bry).isEmpty())
        dm_.SQLMain.Exec(QStringLiteral("UPDATE ANIMAL SET VID = :V WHERE ANIMAL_NO = :N"),
                         {{"V", KcrIdentifier(Field(l.f, y.bry), Field(l.f, y.wght))}, {"N", no}});
}

void TImport::updateExisting(TLine& l, TAnimalEntry& e) {
    const THerdContext& h = *l.herd;
    // The class and sub-herd descriptions feed the confirmation questions and history rows; the
    // sub-herd joins only within the line's establishment.
    const ResultSet a = dm_.SQLMain.Exec(
        QStringLiteral(
            "SELECT ANIMAL.ANIMAL_NO, ANIMAL.SUB_HERD_NO, ANIMAL.ANIMAL_CLASS, ANIMAL.SB_EDI, "
            "ANIMAL.SB_CDE, ANIMAL.LSKEEP_EDI, ANIMAL.LSKEEP_KEY, ANML_CLASS.SHORT_DESC, "
            "SUB_HERD.SHORT_DESC FROM ANIMAL LEFT OUTER JOIN ANML_CLASS ON (ANIMAL.ANIMAL_CLASS = "
            "ANML_CLASS.CLASS_NO) LEFT OUTER JOIN SUB_HERD ON (ANIMAL.SUB_HERD_NO = SUB_HERD.SUB_HERD_NO "
            "AND SUB_HERD.ESTAB_CDE = :E) WHERE ANIMAL.ANIMAL_NO = :N AND ANIMAL.ANIMAL_ACTIVE = 'A'"),
        {{"N", e.existingNo}, {"E", h.Estab_cde}});
    // The active row was found in the first pass; losing it since rolls back the import.
    if (a.rows.empty())
        throw TransactionFailed{QStringLiteral("Animal ") + l.tag + QStringLiteral(" is gone.")};
    const auto& r = a.rows[0];
    const int no = static_cast<int>(r[0].toInt());
    const int oldHerd = r[1].isNull() ? -1 : static_cast<int>(r[1].toInt());
    const int oldClass = r[2].isNull() ? -1 : static_cast<int>(r[2].toInt());
    const QString oldClassName = r[7].toString().trimmed(), oldHerdName = r[8].toString().trimmed();
    int herdNo = subHerd(h.Estab_cde, Field(l.f, 1));
    int cls = classNo(Field(l.f, 2));
    // An unchanged or unknown new value keeps the old one: old herd 4 with new -1 stays 4.
    // Otherwise the link option applies, asking per animal for Confirm.
    auto decide = [&](TLinkOption opt, int oldV, int newV, const QString& question) {
        if (newV == oldV || newV < 0) return oldV;
        switch (opt) {
            case TLinkOption::Ignore:
                return oldV;
            case TLinkOption::Apply:
                return newV;
            case TLinkOption::Confirm:
                return Dialogs().Confirm(question) ? newV : oldV;
        }
        return oldV;
    };
    herdNo = decide(in_.HerdLink, oldHerd, herdNo,
                    QStringLiteral("Move animal ") + l.tag + QStringLiteral(" from  ") + oldHerdName +
                        QStringLiteral(" to ") + Field(l.f, 1) + QStringLiteral("?"));
    cls = decide(in_.ClassLink, oldClass, cls,
                 QStringLiteral("Change animal ") + l.tag + QStringLiteral(" from  ") + oldClassName +
                     QStringLiteral(" to ") + Field(l.f, 2) + QStringLiteral("?"));
    // Keeper and brand always become the line's herd's, and TAG_DATE becomes this line's read
    // time.
    dm_.SQLMain.Exec(
        QStringLiteral(
            "UPDATE ANIMAL SET LSKEEP_KEY = :K, LSKEEP_EDI = :KE, SB_CDE = :S, SB_EDI = :SE, TAG_DATE = "
            ":TD, ANIMAL_ACTIVE = 'A', SUB_HERD_NO = :H, ANIMAL_CLASS = :C, UPD_DATE_TIME = :U WHERE "
            "ANIMAL_NO = :N"),
        {{"K", h.Lskeep_Key},
         {"KE", h.LsKeep_edi},
         {"S", h.SB_cde},
         {"SE", h.Sb_Edi},
         {"TD", DB_DateTime(readTime(l))},
         {"H", herdNo < 0 ? Variant() : Variant(herdNo)},
         {"C", cls < 0 ? Variant() : Variant(cls)},
         {"U", DB_Date(Date())},
         {"N", no}});
    e.animalNo = no;
    ++res_.updated;
    const TLayout& y = l.layout;
    // Here the extended VID below is written after the KCR one, so it is the one kept when both
    // are present.
    if (y.kcr && !Field(l.f, y.bry).isEmpty())
        dm_.SQLMain.Exec(QStringLiteral("UPDATE ANIMAL SET VID = :V WHERE ANIMAL_NO = :N"),
                         {{"V", KcrIdentifier(Field(l.f, y.bry), Field(l.f, y.wght))}, {"N", no}});
    if (y.extended) {
        // Unlike insertNew, only non-empty extended fields overwrite the animal.
        auto set = [&](const char* column, const Variant& v) {
            dm_.SQLMain.Exec(
                QStringLiteral("UPDATE ANIMAL SET %1 = :V WHERE ANIMAL_NO = :N").arg(QLatin1String(column)),
                {{"V", v}, {"N", no}});
        };
        if (!Field(l.f, y.vid).isEmpty()) set("VID", Field(l.f, y.vid));
        if (!Field(l.f, y.rmk).isEmpty()) set("REMARK", Field(l.f, y.rmk));
        const QDate dob = QDate::fromString(Field(l.f, y.dob), QStringLiteral("dd/MM/yyyy"));
        if (dob.isValid()) set("BIRTH_DATE", QLocale::c().toString(dob, QStringLiteral("dd-MMM-yyyy")));
        const int dam = damOf(l);
        if (dam >= 0) set("DAM_NO", dam);
    }
    // History types: 2 class, 3 sub-herd, 4 keeper, 5 stock brand, each written only when the
    // value changed.
    if (cls != oldClass)
        WriteImportChange(store_, no, 2, oldClass < 0 ? Variant() : Variant(oldClass), cls, oldClassName,
                          Field(l.f, 2));
    if (herdNo != oldHerd)
        WriteImportChange(store_, no, 3, oldHerd < 0 ? Variant() : Variant(oldHerd), herdNo, oldHerdName,
                          Field(l.f, 1));
    // Compared as text: a null keeper or brand identifier differs from any number and so is
    // recorded as a change.
    if (r[5].toString() != QString::number(h.LsKeep_edi))
        WriteImportChange(store_, no, 4, r[5], h.LsKeep_edi, r[6].toString().trimmed(), h.Lskeep_Key);
    if (r[3].toString() != QString::number(h.Sb_Edi))
        WriteImportChange(store_, no, 5, r[3], h.Sb_Edi, r[4].toString().trimmed(), h.SB_cde);
}

TRegistrationImportResult TImport::Run() {
    const bool excel = in_.ImportFromExcel;
    QString path;
    if (excel) {
        path = in_.file;
        // A missing Excel file ends without a message and with the outcome NotRun.
        if (path.isEmpty() || !QFile::exists(path)) return res_;
        selected_ = HerdByEdi(dm_, in_.herdEdi);
    } else {
        // The reader's file is received into the folder first; a failure ends without a result.
        if (!ReceiveReaderFile(in_.folder, in_.fileOnly, in_.runReader)) return res_;
        path =
            QDir(QDir(in_.folder).absolutePath()).absoluteFilePath(QString::fromLatin1(kReaderReceiveFile));
    }
    // rdx ends every line with the separator and CR LF: anything else was cut.
    TReaderFile file(path, excel ? TReaderLayout{} : TReaderLayout([this](const QStringList& f) {
        // The layout gives the minimum field count a line must have.
        return LayoutOf(f, false, in_.kcr).minFields;
    }));
    // Checked before the transaction opens, so an unreadable file writes nothing.
    if (!file.Check()) {
        Dialogs().Warning(file.Error(QStringLiteral("The file %1 cannot be read!")));
        return res_;
    }
    file_ = &file;
    lineAnimal_.assign(static_cast<size_t>(file.Records()), -1);

    // Returning true commits; every other path returns false, and Run then returns without the
    // summary.
    const TransactionOutcome done = RunInTransaction(
        dm_.SQLMain,
        [&] {
            firstPass();
            // Counts animals per class name, new ones first; a 1002nd distinct name throws and
            // rolls back.
            for (const std::vector<int>* list : {&AList, &GList})
                for (int i : *list) {
                    const QString& cls = animals_[static_cast<size_t>(i)].className;
                    auto it = std::find_if(SList.begin(), SList.end(),
                                           [&](const auto& e) { return e.first == cls; });
                    if (it == SList.end()) {
                        if (SList.size() >= 1001)
                            throw TransactionFailed{QStringLiteral("More than 1001 animal classes.")};
                        SList.emplace_back(cls, 1);
                    } else {
                        ++it->second;
                    }
                }
            if (in_.showClasses) in_.showClasses(SList);
            // Written before validation, so the error file exists even when the import stops
            // below.
            writeErrorFile();
            if (!validate()) {
                QString text = QStringLiteral(
                    "Sorry, the dataset was not created with a compatible version RDX "
                    "application!\r\rThe import cannot continue. Check the following problems:");
                for (const QString& e : EList) text += QStringLiteral("\r\r") + e;
                Dialogs().MessageDlg(text, MsgType::Custom, mbOK);
            } else if (AList.empty() && GList.empty()) {
                Dialogs().MessageDlg(QStringLiteral("Nothing to Import!"), MsgType::Custom, mbOK);
            } else if (!Dialogs().Confirm(
                           QStringLiteral("A total of ") + QString::number(AList.size()) +
                           QStringLiteral(" new tagged and ") + QString::number(GList.size()) +
                           QStringLiteral(" existing animals in ") + QString::number(SList.size()) +
                           QStringLiteral(" classes have been detected!") + QStringLiteral("\r\r") +
                           QStringLiteral("Do you want to continue with the import?"))) {
                res_.outcome = TRegistrationImportResult::Outcome::Cancelled;
            } else {
                // For Excel files only new animals are written: the update and weighing passes
                // below run for reader files only.
                if (excel && !GList.empty())
                    Dialogs().MessageDlg(QStringLiteral("Existing animals will be ignored"), MsgType::Custom,
                                         mbOK);
                // New animals first, then the existing ones, each by its first
                // line; then every line's weighing, a later reading of the same
                // time winning.
                auto firstLineOf = [&](const TLine& l, bool isNew) -> TAnimalEntry* {
                    const int at = lineAnimal_[l.record];
                    if (at < 0) return nullptr;
                    TAnimalEntry& a = animals_[static_cast<size_t>(at)];
                    return a.record == l.record && (a.existingNo == 0) == isNew ? &a : nullptr;
                };
                // This pass's line is freshly read, so the tag and herd the first pass decided are
                // put back.
                auto withEntry = [&](TLine& l, const TAnimalEntry& a) {
                    l.tag = a.tag;
                    l.herd = a.herd;
                    l.f[0] = a.tag;
                };
                forEachLine([&](TLine& l) {
                    if (TAnimalEntry* a = firstLineOf(l, true)) {
                        withEntry(l, *a);
                        insertNew(l, *a);
                    }
                });
                if (!excel) {
                    forEachLine([&](TLine& l) {
                        if (TAnimalEntry* a = firstLineOf(l, false)) {
                            withEntry(l, *a);
                            updateExisting(l, *a);
                        }
                    });
                    // Every line mapped to an animal, its first line included, writes a weighing,
                    // skipped for animals that got no number.
                    forEachLine([&](TLine& l) {
                        const int at = lineAnimal_[l.record];
                        if (at < 0) return;
                        const int animalNo = animals_[static_cast<size_t>(at)].animalNo;
                        if (!animalNo) return;
                        // KCR lines carry no weight or remark, so they are weighed with 0 and no
                        // remark.
                        const bool kcr = l.layout.kcr;
                        const int w = kcr ? 0 : ReadWeight(Field(l.f, l.layout.wght));
                        const QString remark = kcr ? QString() : Field(l.f, l.layout.cmt);
                        if (WriteWeighing(dm_, animalNo, readTime(l), w, remark)) ++res_.weighings;
                    });
                }
                return true;
            }
            return false;
        },
        TransactionRun{RollbackReport::WithReason, true});
    // After a rollback nothing written counts; only the refused lines, all counted in the first
    // pass, are kept.
    if (done == TransactionOutcome::RolledBack) {
        const int refused = res_.refused;
        res_ = {};
        res_.refused = refused;
        res_.outcome = TRegistrationImportResult::Outcome::RolledBack;
        return res_;
    }
    if (done != TransactionOutcome::Committed) return res_;
    res_.outcome = TRegistrationImportResult::Outcome::Committed;
    Dialogs().MessageDlg(QStringLiteral("Import completed") +
                             QStringLiteral("\r\rNew animals inserted: %1\rExisting animals updated: %2\r"
                                            "Weighings written: %3\rLines refused: %4")
                                 .arg(res_.inserted)
                                 .arg(res_.updated)
                                 .arg(res_.weighings)
                                 .arg(res_.refused),
                         MsgType::Custom, mbOK);
    return res_;
}

}  // namespace

// Writes one active animal of the herd with fixed type, tag type and quantity; returns the store's
// key, 0 when there is none.
int InsertReadAnimal(TAnimalStore& store, const THerdContext& h, const TReadAnimal& a) {
    return store.InsertAnimal(
        {{QStringLiteral("TAG_NO"), a.tag},
         {QStringLiteral("ESTAB_CDE"), h.Estab_cde},
         {QStringLiteral("ESTAB_EDI"), h.Estab_Edi},
         {QStringLiteral("ANIMAL_STAT"), QStringLiteral("A")},
         {QStringLiteral("LSKEEP_KEY"), h.Lskeep_Key},
         {QStringLiteral("LSKEEP_EDI"), h.LsKeep_edi},
         {QStringLiteral("SB_CDE"), h.SB_cde},
         {QStringLiteral("SB_EDI"), h.Sb_Edi},
         {QStringLiteral("TAG_DATE"), DB_DateTime(a.read)},
         {QStringLiteral("SRC_REF"), QLocale::c().toString(a.read.date(), QStringLiteral("dd-MMM-yyyy"))},
         {QStringLiteral("ANML_BREED"), a.breed},
         {QStringLiteral("PRODTN_TYPE"), a.prodType},
         {QStringLiteral("ANIMAL_ACTIVE"), QStringLiteral("A")},
         {QStringLiteral("SUB_HERD_NO"), a.subHerd < 0 ? Variant() : Variant(a.subHerd)},
         {QStringLiteral("ANIMAL_CLASS"), a.animalClass < 0 ? Variant() : Variant(a.animalClass)},
         {QStringLiteral("ANIMAL_TYPE"), 1},
         {QStringLiteral("TAG_TYPE"), 1},
         {QStringLiteral("UPD_DATE_TIME"), DB_Date(Date())},
         {QStringLiteral("QTY"), 1}});
}

// One history row for a changed value; throwing rolls back the import when the store cannot append
// it.
void WriteImportChange(TAnimalStore& store, int animalNo, int type, const Variant& from, const Variant& to,
                       const QString& fromDescr, const QString& toDescr) {
    TAnimalTrnRow row;
    row.animalNo = animalNo;
    row.trnType = type;
    row.fromRef = from;
    row.toRef = to;
    row.fromDescr = fromDescr;
    row.toDescr = toDescr;
    row.updDate = DB_Date(Date());
    if (!store.AppendChange(row))
        throw TransactionFailed{QStringLiteral("No history number left for animal %1").arg(animalNo)};
}

// A herd number with no LIT_HERD row gives a default-constructed context; otherwise the context is
// built from its codes.
THerdContext HerdByEdi(TdmGlobal& dm, int herdEdi) {
    THerdContext h;
    const ResultSet r = dm.SQLLookup.Exec(
        QStringLiteral("SELECT HERD_ID, ESTAB_CDE, SB_CDE, LSKEEP_KEY FROM LIT_HERD WHERE HERD_EDI = :E"),
        {{"E", herdEdi}});
    if (r.rows.empty()) return h;
    h = HerdByCodes(dm, TextOf(r, 1), TextOf(r, 3), TextOf(r, 2));
    return h;
}

// Each missing identifier is -1; the context is valid only with a herd row for all three codes and
// every identifier found.
THerdContext HerdByCodes(TdmGlobal& dm, const QString& estab, const QString& keeper, const QString& brand) {
    THerdContext h;
    h.Estab_cde = estab;
    h.Lskeep_Key = keeper;
    h.SB_cde = brand;
    h.Estab_Edi = IntOf(dm.SQLLookup.Exec(
        QStringLiteral("SELECT ESTAB_EDI FROM LIT_ESTAB WHERE ESTAB_CDE = :C"), {{"C", estab}}));
    h.Sb_Edi = IntOf(
        dm.SQLLookup.Exec(QStringLiteral("SELECT SB_EDI FROM LIT_SB WHERE SB_CDE = :C"), {{"C", brand}}));
    h.LsKeep_edi = IntOf(dm.SQLLookup.Exec(
        QStringLiteral("SELECT LSKEEP_EDI FROM LIT_LSKEEP WHERE LSKEEP_KEY = :C"), {{"C", keeper}}));
    const ResultSet herd =
        dm.SQLLookup.Exec(QStringLiteral("SELECT HERD_ID FROM LIT_HERD WHERE ESTAB_CDE = :E AND LSKEEP_KEY = "
                                         ":K AND SB_CDE = :S"),
                          {{"E", estab}, {"K", keeper}, {"S", brand}});
    h.Herd_Id = TextOf(herd);
    // No -1 identifier may reach an animal row.
    h.valid = !herd.rows.empty() && h.Estab_Edi >= 0 && h.Sb_Edi >= 0 && h.LsKeep_edi >= 0;
    return h;
}

// For each linked keeper, statement 31 lists its herds; herds whose HERD_ID is in HERD_EXCLUDE are
// left out, and the list is sorted.
TListEntries2 ImportHerds(TdmGlobal& dm) {
    TListEntries2 out;
    const ResultSet keepers = dm.SQLMain.Exec(QStringLiteral("SELECT * FROM LSKEEP"));
    QSet<QString> excluded;
    for (const auto& r : dm.SQLMain.Exec(QStringLiteral("SELECT * FROM HERD_EXCLUDE")).rows)
        excluded.insert(r[0].toString().trimmed());
    const int ediCol = static_cast<int>(keepers.columns.indexOf(QStringLiteral("LSKEEP_EDI")));
    for (const auto& k : keepers.rows) {
        QStringList sql;
        BuildSQLStatements(sql, 31, static_cast<int>(k[static_cast<size_t>(ediCol)].toInt()));
        TSQLQuery q(QStringLiteral("ImportHerds"), &dm.SQLLookup);
        q.SQL = sql;
        q.Open();
        for (; !q.Eof(); q.Next()) {
            if (excluded.contains(q.FieldByName(QStringLiteral("HERD_ID")).toString().trimmed())) continue;
            out.emplace_back(q.FieldByName(QStringLiteral("FULL_NAME")).toString().trimmed() + u' ' +
                                 q.FieldByName(QStringLiteral("ESTAB_NAME")).toString().trimmed() +
                                 QStringLiteral(" (") +
                                 q.FieldByName(QStringLiteral("SB_CDE")).toString().trimmed() + u')',
                             static_cast<int>(q.FieldByName(QStringLiteral("HERD_EDI")).toInt()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The breeds of statement 8 with argument 1, in the query's order.
TListEntries2 ImportBreeds(TdmGlobal& dm) {
    TListEntries2 out;
    QStringList sql;
    BuildSQLStatements(sql, 8, 1);
    TSQLQuery q(QStringLiteral("ImportBreeds"), &dm.SQLLookup);
    q.SQL = sql;
    q.Open();
    for (; !q.Eof(); q.Next())
        out.emplace_back(q.FieldByName(QStringLiteral("BREED_DESC")).toString().trimmed(),
                         static_cast<int>(q.FieldByName(QStringLiteral("ANML_BREED")).toInt()));
    return out;
}

// Year padded to two digits and number to four: "7" and "42" give "07-0042"; an empty number gives
// "0000". Longer values are not cut.
QString KcrIdentifier(const QString& year, const QString& number) {
    const QString n = number.trimmed().isEmpty() ? QStringLiteral("0") : number.trimmed();
    return year.trimmed().rightJustified(2, u'0') + u'-' + n.rightJustified(4, u'0');
}

// A fresh TImport per call, so no state carries over between imports.
TRegistrationImportResult ImportRegistrations(const TRegistrationImportInput& in) {
    return TImport(in).Run();
}

}  // namespace oxr
