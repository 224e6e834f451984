/*
 * Runs the register's start-up checks and repairs in the order Activation calls them: update,
 * contact and keeper, classes, herds, keeper combinations, dairy, unlinked classes, duplicate
 * active rows, then schema upgrades. The active animals are read once and handed to each check
 * that looks at them. A due deep check backs up, merges duplicate animals and mends active flags.
 * It runs inline, or through StartDeepCheck on a TDeepCheckRunner thread with connections of its
 * own, whose result FinishDeepCheck reports on the window's thread. Windows are reached only
 * through Dialogs() and the callbacks in TActivationInput.
 */
#include "uActivation.h"

#include "AnimalStore.h"
#include "BackupRestore.h"
#include "ContactDetails.h"
#include "Dialogs.h"
#include "ExchangeProgress.h"
#include "ProgramEnd.h"
#include "TTransaction.h"
#include "dGlobal.h"
#include "uGlobFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace oxr {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The date on the first line of `path` ("DD/MM/YYYY"); invalid when the file
// is missing or the line is no date.
QDate firstLineDate(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // A missing file, an empty first line or text that does not parse all end as an invalid QDate,
    // which olderThan treats as too old.
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    return QDate::fromString(line, QStringLiteral("dd/MM/yyyy"));
}

// Whole days, so a mark of 30 days ago is not yet too old at any hour today.
bool olderThan(const QDate& d, int days) {
    // An invalid date counts as too old, so a missing or broken marker brings the check. With a
    // limit of 30, a mark 31 days before Date() gives daysTo 31 > 30 and triggers.
    return !d.isValid() || d.daysTo(Date()) > days;
}

// Writes to path.tmp and swaps it in, so the old file is removed only after the new one is fully
// written and closed. Returns false when the temporary file will not open or the rename fails;
// Text mode converts each '\n' where the platform needs it.
bool writeLines(const QString& path, const QStringList& lines) {
    QFile f(path + QStringLiteral(".tmp"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&f);
    for (const QString& l : lines) out << l << '\n';
    out.flush();
    f.close();
    QFile::remove(path);
    return QFile::rename(f.fileName(), path);
}

// Trimmed name from the lookup database. It is empty when the lookup is not connected, the code is
// unknown or the query throws, so a missing name never stops a check.
QString estabName(TdmGlobal& dm, const QString& cde) {
    if (!dm.SQLLookup.Connected()) return {};
    try {
        ResultSet r =
            dm.SQLLookup.Exec(QStringLiteral("SELECT ESTAB_NAME FROM LIT_ESTAB WHERE ESTAB_CDE = :CDE"),
                              {{QStringLiteral("CDE"), cde}});
        return r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed();
    } catch (const FbError&) {
        return {};
    }
}

void programUpdate(const TActivationInput& in) {
    const QString folder = in.programFolder;
    // UPDATED as first parameter means the program was just updated: the manual install steps are
    // shown and the update check is skipped; value(0) gives an empty string when there are no
    // parameters.
    if (in.params.value(0) == QLatin1String("UPDATED")) {
        Dialogs().MessageDlg(
            QStringLiteral(
                "OXR2 should now be successfully updated!\r\n\r\nIf however can happen that the update may "
                "have failed in which case you can either retry the process or you can manualy do the "
                "install as follows:\r\n\r\nCopy the newly downloaded file ") +
                folder + QStringLiteral("/Update/OXR2.EXE to the folder ") + folder + QStringLiteral("/") +
                kCrLf + QStringLiteral("Ensure in the process to overrdide ") + folder +
                QStringLiteral("/oxr2 (Windows will ask you)") + kCrLf + kCrLf +
                QStringLiteral("Please remember to close OXR2 before you try to copy or else it will fail.") +
                kCrLf + QStringLiteral("A backup of the previous program is available at ") + folder +
                QStringLiteral("/oxr2_OLD"),
            MsgType::Information, mbOK);
        return;
    }
    // The check runs when the marker under Update is older than kUpdateCheckDays or unreadable;
    // with no callback nothing happens.
    if (olderThan(firstLineDate(folder + QStringLiteral("/Update/OXR.CHK")), kUpdateCheckDays) &&
        in.CheckProgramUpdates)
        in.CheckProgramUpdates();
}

void contactAndKeeper(const TActivationInput& in) {
    TdmGlobal& dm = in.dm;
    if (!ContactRowExists(dm)) {
        // A blank contact row: ADDR_NO gets 0 because vals is empty only at the first column, and
        // every other column gets a single space, so the row exists before the window asks for the
        // details.
        VariantArray cols, vals;
        for (const char* c : {"ADDR_NO", "NAME", "ADDR_1", "ADDR_2", "ADDR_3", "POST_CDE", "TEL_HOME",
                              "TEL_WRK", "CELL_NO", "FAX_NO", "E_MAIL"}) {
            cols.emplace_back(c);
            vals.emplace_back(vals.empty() ? Variant(0) : Variant(QStringLiteral(" ")));
        }
        dm.INS_REC(QStringLiteral("SYS_ADDR"), Variant(cols), Variant(vals), 0);
        Dialogs().MessageDlg(
            QStringLiteral("You need to update your contact details!\r\nYour name, telephone "
                           "number and e-mail adress are needed for electronic delivery of data."),
            MsgType::Information, mbOK);
        if (in.OpenContactForm) in.OpenContactForm();
    }
    // Checked after the contact row, so a fresh register shows the contact window first and the
    // keeper window second.
    if (dm.SQLMain.Exec(QStringLiteral("SELECT COUNT(*) AS CNT FROM LSKEEP")).rows[0][0].toInt() == 0) {
        Dialogs().MessageDlg(
            QStringLiteral(
                "You need to link/register a Livestock Keeper before OXR can function normal!\r\nYou will "
                "now be presented with the opportunity to link/select a Keeper."),
            MsgType::Information, mbOK);
        if (in.OpenKeeperForm) in.OpenKeeperForm();
    }
}

// The active animals as the start-up checks look at them, read once: after
// years they are a few among many rows, spread over the whole table, so each
// statement over them reads nearly every page of it. The checks in between
// change no tag, class or active flag.
struct TActiveAnimal {
    // Values stay as read, nulls included: keeper is LSKEEP_KEY, estab ESTAB_CDE, sb SB_CDE,
    // subHerd SUB_HERD_NO.
    Variant no, tag, cls, type, keeper, estab, sb, subHerd;
};
using TActiveAnimals = std::vector<TActiveAnimal>;

TActiveAnimals readActiveAnimals(TdmGlobal& dm) {
    // Rows come in the engine's order; the checks that need an order build it themselves.
    const ResultSet r = dm.SQLMain.Exec(
        QStringLiteral("SELECT ANIMAL_NO, TAG_NO, ANIMAL_CLASS, ANIMAL_TYPE, LSKEEP_KEY, ESTAB_CDE, SB_CDE, "
                       "SUB_HERD_NO FROM ANIMAL WHERE ANIMAL_ACTIVE = 'A'"));
    TActiveAnimals out;
    out.reserve(r.rows.size());
    for (const auto& row : r.rows)
        out.push_back({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]});
    return out;
}

// Orders as the engine's GROUP BY and ORDER BY do: none first.
struct TSortKey {
    // Presence compares first, so a null (false) sorts before any value; then the number for
    // numeric values, then the text. A numeric key has empty text and a text key has number 0, so
    // 2 sorts before 10 as numbers.
    bool present;
    QString text;
    qint64 number;
    explicit TSortKey(const Variant& v)
        : present(!v.isNull()),
          text(v.isNumber() ? QString() : v.toString()),
          number(v.isNumber() ? v.toInt() : 0) {}
    bool operator<(const TSortKey& o) const {
        return std::tie(present, number, text) < std::tie(o.present, o.number, o.text);
    }
};

// Classes used by active animals but absent from ANML_CLASS are recreated, one row per missing
// class and type pair.
void missingClasses(TdmGlobal& dm, const TActiveAnimals& active) {
    QSet<qint64> known;
    for (const auto& row : dm.SQLMain.Exec(QStringLiteral("SELECT CLASS_NO FROM ANML_CLASS")).rows)
        known.insert(row[0].toInt());
    // Class and type of the active animals whose class is not there.
    std::map<std::pair<TSortKey, TSortKey>, Variant> missing;
    for (const TActiveAnimal& a : active)
        if (!a.cls.isNull() && !known.contains(a.cls.toInt()))
            missing.emplace(std::pair{TSortKey(a.cls), TSortKey(a.type)}, a.cls);
    // Rows are numbered in key order, Unknown1 then Unknown2. Each takes the animals' class as
    // CLASS_NO, ANML_TYPE 1 and ANML_CLASS 101, so unlinkedClasses, which looks for -1, does not
    // stop on it.
    int n = 0;
    for (const auto& [key, cls] : missing) {
        ++n;
        const QString unknown = QStringLiteral("Unknown") + QString::number(n);
        dm.INS_REC(QStringLiteral("ANML_CLASS"),
                   Variant::List({"CLASS_NO", "ANML_TYPE", "CLASS_DESC", "GEND", "SHORT_DESC", "RPT_GRP",
                                  "ANML_CLASS"}),
                   Variant::List({cls, Variant(1), Variant(unknown), Variant(QStringLiteral("F")),
                                  Variant(unknown), Variant(QStringLiteral("Unknown")), Variant(101)}),
                   0);
    }
    // One warning for all; n is the number of rows inserted.
    if (n > 0)
        Dialogs().MessageDlg(
            QStringLiteral("Oops: ") + QString::number(n) +
                QStringLiteral(" missing Animal Classes have been detected and have been recreated "
                               "as Unknown! Please check and correct them."),
            MsgType::Warning, mbOK);
}

// Active animals on a management herd of another establishment.
void herdsOnOtherEstablishments(const TActivationInput& in, const TActiveAnimals& active) {
    // Herd number to its establishment; herds without one are left out and so never list an
    // animal.
    QHash<qint64, QString> herdEstab;
    for (const auto& row :
         in.dm.SQLMain.Exec(QStringLiteral("SELECT SUB_HERD_NO, ESTAB_CDE FROM SUB_HERD")).rows)
        if (!row[1].isNull()) herdEstab.insert(row[0].toInt(), row[1].toString());
    std::map<std::pair<TSortKey, TSortKey>, std::vector<std::vector<Variant>>> found;
    for (const TActiveAnimal& a : active) {
        if (a.estab.isNull() || a.subHerd.isNull()) continue;
        const auto herd = herdEstab.constFind(a.subHerd.toInt());
        // An animal whose herd number is not in SUB_HERD is not listed. The rest are keyed by
        // establishment, then tag: E1's 100000009 and 100000001 list as 100000001, 100000009, then
        // an E3 block.
        if (herd != herdEstab.constEnd() && *herd != a.estab.toString())
            found[{TSortKey(a.estab), TSortKey(a.tag)}].push_back({a.tag, a.estab, a.sb});
    }
    // The sorted rows flattened into a ResultSet of tag, establishment and stock brand.
    ResultSet r;
    for (auto& [key, rows] : found)
        for (auto& row : rows) r.rows.push_back(std::move(row));
    if (r.rows.empty()) return;
    if (Dialogs().MessageDlg(
            QStringLiteral("Some animals are not linked to valid OXR herds. This may have been "
                           "caused by a previous unstable version of OXR.\r\nDo you want to see a "
                           "list of these animals?"),
            MsgType::Confirmation, mbYesNo) != mrYes)
        return;
    QStringList lines;
    QString estab;
    bool first = true;
    for (const auto& row : r.rows) {
        const QString cde = row[1].toString();
        // Before the first row and at each change of establishment: a blank line, the
        // establishment's name and a column header.
        if (first || cde != estab) {
            lines << QString() << estabName(in.dm, cde) << QStringLiteral("Tag No   SB Code")
                  << QStringLiteral("----------------");
            estab = cde;
            first = false;
        }
        lines << row[0].toString() + QLatin1Char(' ') + row[2].toString();
    }
    const QString file = QStringLiteral("invalid_oxr_herds.txt");
    if (!writeLines(file, lines)) {
        Dialogs().MessageDlg(QStringLiteral("File to Display not found!"), MsgType::Warning, mbOK);
        return;
    }
    // Opened by absolute path, and only once the file was written.
    if (in.OpenFile) in.OpenFile(QFileInfo(file).absoluteFilePath());
    Dialogs().MessageDlg(
        QStringLiteral("Please find these animals in the active animals function and modify them "
                       "to reflect a vailid OXR Herd!\r\nPlease report to Torvane if this problem "
                       "reoccurs after the animals were fixed!"),
        MsgType::Information, mbOK);
}

// Trimmed keeper name from the lookup, empty when not found or the query throws. It does not check
// the connection; its only caller runs after combinationsWithoutVelmoraHerd has.
QString keeperName(TdmGlobal& dm, const Variant& key) {
    try {
        ResultSet r =
            dm.SQLLookup.Exec(QStringLiteral("SELECT FULL_NAME FROM LIT_LSKEEP WHERE LSKEEP_KEY = :KEY"),
                              {{QStringLiteral("KEY"), key}});
        return r.rows.empty() ? QString() : r.rows[0][0].toString().trimmed();
    } catch (const FbError&) {
        return {};
    }
}

// Moves the active animals of one combination to a Velmora herd the user
// chooses. False when the checks must end here.
bool moveToVelmoraHerd(const TActivationInput& in, const std::vector<Variant>& combo) {
    TdmGlobal& dm = in.dm;
    // combo is keeper, establishment, stock brand and the count of its active animals. Every No,
    // cancel or empty lookup returns true, so start-up goes on; only a new establishment without a
    // management herd returns false.
    const QString cnt = combo[3].toString();
    if (Dialogs().MessageDlg(
            QStringLiteral("A total of ") + cnt + QStringLiteral(" animals exist on OXR2 for Keeper ") +
                keeperName(dm, combo[0]) + QStringLiteral(" (") + combo[0].toString() + QStringLiteral(")") +
                QStringLiteral(" on establishment ") + estabName(dm, combo[1].toString()) +
                QStringLiteral(" (") + combo[1].toString() + QStringLiteral(") for stockbrand ") +
                combo[2].toString() + kCrLf +
                QStringLiteral(
                    "No such herd exist on Velmora2. These animals may not be visible within OXR2 and "
                    "cannot be reconciled with Velmora2!") +
                kCrLf + kCrLf + QStringLiteral("Do you want to move these animals to a valid herd?"),
            MsgType::Confirmation, mbYesNo) != mrYes)
        return true;
    if (!in.SelectHerd) return true;
    // Window mode 8 chooses the lookup herd; New_Herd is its HERD_EDI.
    const THerdSelectResult chosen = in.SelectHerd(8, {});
    if (!chosen.ok || chosen.New_Herd < 0) return true;
    // Columns of h: 0 keeper key, 1 herd id, 2 establishment code, 3 establishment EDI, 4 stock
    // brand code, 5 stock brand EDI (null when LIT_SB has no row), 6 keeper EDI, 7 herd EDI.
    ResultSet herd = dm.SQLLookup.Exec(
        QStringLiteral(
            "SELECT LIT_LSKEEP.LSKEEP_KEY, LIT_HERD.HERD_ID, LIT_ESTAB.ESTAB_CDE, LIT_ESTAB.ESTAB_EDI, "
            "LIT_HERD.SB_CDE, LIT_SB.SB_EDI, LIT_LSKEEP.LSKEEP_EDI, LIT_HERD.HERD_EDI FROM LIT_HERD "
            "INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) INNER JOIN "
            "LIT_ESTAB ON (LIT_HERD.ESTAB_CDE = LIT_ESTAB.ESTAB_CDE) LEFT OUTER JOIN LIT_SB ON "
            "(LIT_HERD.SB_CDE = LIT_SB.SB_CDE) WHERE LIT_HERD.HERD_EDI = :HERD"),
        {{QStringLiteral("HERD"), chosen.New_Herd}});
    if (herd.rows.empty()) return true;
    const auto& h = herd.rows[0];
    if (Dialogs().MessageDlg(QStringLiteral("You have selected to move ") + cnt +
                                 QStringLiteral(" animals to Velmora Herd ") + h[1].toString() + kCrLf +
                                 kCrLf + QStringLiteral("THIS PROCESS CANNOT BE REVERSED!") + kCrLf + kCrLf +
                                 QStringLiteral("Do you want to continue now?"),
                             MsgType::Confirmation, mbYesNo) != mrYes)
        return true;
    // The new establishment's management herds, by description, offered to window mode 1 as
    // description and number.
    ResultSet subHerds = dm.SQLMain.Exec(
        QStringLiteral("SELECT SUB_HERD_NO, SUB_HERD_DESC FROM SUB_HERD WHERE ESTAB_CDE = :CDE ORDER BY "
                       "SUB_HERD_DESC "),
        {{QStringLiteral("CDE"), h[2]}});
    if (subHerds.rows.empty()) {
        Dialogs().MessageDlg(QStringLiteral("First please create at least one OXR management Herd for the "
                                            "selected Establishment?"),
                             MsgType::Information, mbOK);
        return false;
    }
    THerdSelectInput rows;
    for (const auto& r : subHerds.rows)
        rows.rows.push_back({r[1].toString(), static_cast<int>(r[0].toInt())});
    const THerdSelectResult sub = in.SelectHerd(1, rows);
    // Without a management herd the animals would lose theirs.
    if (!sub.ok || sub.Selected_Siu < 0) return true;
    if (Dialogs().MessageDlg(
            QStringLiteral("THE UPDATE WILL BE APPLIED IF YOU CONTINUE!\r\n\r\nDo you want to continue now?"),
            MsgType::Confirmation, mbYesNo) != mrYes)
        return true;
    // Stock brand columns are rewritten only when the chosen herd's brand has a LIT_SB row;
    // otherwise the animals keep their SB_CDE and SB_EDI.
    const bool withSb = !h[5].isNull();
    RunInTransaction(dm.SQLMain, [&] {
        std::vector<std::pair<QString, Variant>> p{{QStringLiteral("NKEY"), h[0]},
                                                   {QStringLiteral("KEDI"), h[6]},
                                                   {QStringLiteral("NCDE"), h[2]},
                                                   {QStringLiteral("EEDI"), h[3]},
                                                   {QStringLiteral("SHN"), sub.Selected_Siu},
                                                   {QStringLiteral("KEY"), combo[0]},
                                                   {QStringLiteral("CDE"), combo[1]},
                                                   {QStringLiteral("SB"), combo[2]}};
        if (withSb) {
            p.emplace_back(QStringLiteral("NSB"), h[4]);
            p.emplace_back(QStringLiteral("SEDI"), h[5]);
        }
        // Only active rows of the old keeper, establishment and brand move; inactive rows stay
        // where they were.
        dm.SQLMain.Exec(
            QStringLiteral("update ANIMAL set lskeep_key = :NKEY, lskeep_edi = :KEDI, estab_cde = "
                           ":NCDE, estab_edi = :EEDI, ") +
                (withSb ? QStringLiteral("sb_cde = :NSB, sb_edi = :SEDI, ") : QString()) +
                QStringLiteral("sub_herd_no = :SHN where lskeep_key = :KEY and estab_cde = :CDE and "
                               "sb_cde = :SB and animal_active = 'A' "),
            p);
        return true;
    });
    return true;
}

// False when the checks must end here.
bool combinationsWithoutVelmoraHerd(const TActivationInput& in, const TActiveAnimals& active) {
    // Skipped without the lookup connection, since the herds are looked up there.
    TdmGlobal& dm = in.dm;
    if (!dm.SQLLookup.Connected()) return true;
    // Keeper, establishment and stock brand of the active animals, with their number.
    std::map<std::tuple<TSortKey, TSortKey, TSortKey>, std::vector<Variant>> groups;
    for (const TActiveAnimal& a : active) {
        // Holds keeper, establishment, brand and a running count in slot 3, ordered as the engine
        // would. Two active animals on K1/E2/S1 give {K1, E2, S1, 2}.
        std::vector<Variant>& g = groups[{TSortKey(a.keeper), TSortKey(a.estab), TSortKey(a.sb)}];
        if (g.empty()) g = {a.keeper, a.estab, a.sb, Variant(0)};
        g[3] = Variant(g[3].toInt() + 1);
    }
    for (const auto& [key, c] : groups) {
        // Known when any LIT_HERD row has the same three values.
        const bool known =
            !dm.SQLLookup
                 .Exec(QStringLiteral("SELECT * FROM LIT_HERD WHERE (LIT_HERD.LSKEEP_KEY = :KEY) AND "
                                      "(LIT_HERD.ESTAB_CDE = :CDE) AND (LIT_HERD.SB_CDE = :SB) "),
                       {{QStringLiteral("KEY"), c[0]},
                        {QStringLiteral("CDE"), c[1]},
                        {QStringLiteral("SB"), c[2]}})
                 .rows.empty();
        // A move that ends the checks ends them at once; later combinations are not offered.
        if (!known && !moveToVelmoraHerd(in, c)) return false;
    }
    return true;
}

void dairy(TdmGlobal& dm) {
    // Whether there is one, not how many: the index on PRODTN_TYPE finds the
    // first at once, where a count of a dairy herd's years reads them all.
    if (dm.SQLMain
            .Exec(QStringLiteral("SELECT FIRST 1 1 FROM ANIMAL WHERE ANIMAL_TYPE = 1 AND PRODTN_TYPE = 101"))
            .rows.empty())
        return;
    // Any answer but No leaves the production types.
    if (Dialogs().MessageDlg(QStringLiteral("Do you have DAIRY cattle?"), MsgType::Confirmation, mbYesNo) ==
        mrNo)
        dm.SQLMain.Exec(QStringLiteral(
            "update ANIMAL set PRODTN_TYPE = 102 where ANIMAL_TYPE = 1 AND PRODTN_TYPE = 101"));
}

// False when the program must end.
bool unlinkedClasses(const TActivationInput& in) {
    // Any class still linked to -1 blocks work: after the window the program is told to end, and
    // false stops Activation before the repairs below.
    if (in.dm.SQLMain.Exec(QStringLiteral("SELECT * FROM ANML_CLASS WHERE ANML_CLASS = -1")).rows.empty())
        return true;
    Dialogs().MessageDlg(
        QStringLiteral("You need to update all your Animal Class detail records with valid links "
                       "to Velmora2 Animal Classes!\r\nYou have do do this prior to continue "
                       "working with OXR2!"),
        MsgType::Information, mbOK);
    if (in.OpenAnimalClassForm) in.OpenAnimalClassForm();
    Dialogs().MessageDlg(QStringLiteral("Please restart the Application!"), MsgType::Information, mbOK);
    if (in.Terminate) in.Terminate();
    return false;
}

// Of the active rows of one tag, the newest stays active.
void severalActiveRows(TdmGlobal& dm, const TActiveAnimals& active) {
    // Groups by tag alone, from the snapshot; a null tag is never grouped. Sorted highest first,
    // index 0 stays: rows 3 and 4 of one tag leave 4 active and set 3 to I.
    QHash<QString, std::vector<qint64>> byTag;
    for (const TActiveAnimal& a : active)
        if (!a.tag.isNull()) byTag[a.tag.toString()].push_back(a.no.toInt());
    for (auto& rows : byTag) {
        if (rows.size() <= 1) continue;
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (size_t i = 1; i < rows.size(); ++i)
            dm.UPD_REC(QStringLiteral("ANIMAL"), Variant(QStringLiteral("ANIMAL_ACTIVE")),
                       Variant(QStringLiteral("I")), Variant(QStringLiteral("ANIMAL_NO")), Variant(rows[i]),
                       0);
    }
}

// Due when the deep-check marker is older than kDeepCheckDays or unreadable.
bool deepCheckDue() {
    return olderThan(firstLineDate(QString::fromLatin1(kDataCheckMarker)), kDeepCheckDays);
}

// Older registers hold eight-character replaced tags.
bool tagReplNeedsRebuild(FbDatabase& db) {
    // Character length when recorded, else byte length. Only exactly 8 asks for the rebuild, so
    // once widened to 9 it never runs again.
    ResultSet r = db.Exec(QStringLiteral(
        "SELECT COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) FROM RDB$RELATION_FIELDS RF JOIN "
        "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'TAG_REPL' "
        "AND RF.RDB$FIELD_NAME = 'OLD_TAG'"));
    return !r.rows.empty() && r.rows[0][0].toInt() == 8;
}

void rebuildTagRepl(const TActivationInput& in) {
    FbDatabase& db = in.dm.SQLMain;
    if (!tagReplNeedsRebuild(db)) return;
    // A backup comes first; without one the table is not touched.
    const TBackupResult b = BackupDatabase({db, QStringLiteral("AUTO_BEFORE_DB_STRUCTURE_CHANGE"), in.gbak});
    if (!b.ok) {
        // The column stays as it is, so the next start tries again.
        Dialogs().MessageDlg(
            QStringLiteral("The automatic backup before the change of the database structure failed!\r\n"
                           "The change will be done at the next start."),
            MsgType::Warning, mbOK);
        return;
    }
    // The key is dropped before OLD_TAG changes type and added back after, so the wider column
    // ends under the same primary key. A failing step stops the rest and names its level, 1 to 4.
    const char* steps[] = {"ALTER TABLE TAG_REPL ALTER COLUMN NEW_TAG TYPE VARCHAR(9)",
                           "ALTER TABLE TAG_REPL DROP CONSTRAINT PK_TAG_REPL",
                           "ALTER TABLE TAG_REPL ALTER COLUMN OLD_TAG TYPE VARCHAR(9)",
                           "ALTER TABLE TAG_REPL ADD CONSTRAINT PK_TAG_REPL PRIMARY KEY (OLD_TAG)"};
    for (int k = 0; k < 4; ++k) {
        try {
            db.Exec(QString::fromLatin1(steps[k]));
        } catch (const FbError&) {
            Dialogs().MessageDlg(QStringLiteral("Failure to ammend table TAG_REPL Level ") +
                                     QString::number(k + 1) + QStringLiteral(" - Contact Support!"),
                                 MsgType::Error, mbOK);
            return;
        }
    }
}

void schemaUpgrades(const TActivationInput& in) {
    TdmGlobal& dm = in.dm;
    // Each fails when already in place.
    for (const char* sql :
         {"CREATE INDEX IDX_RFID_TRN ON RFID_TRN(READ_DATE)", "ALTER TABLE ANIMAL ADD DAM_NO INTEGER",
          "CREATE INDEX IDX_ANIMAL1 ON ANIMAL(DAM_NO)"}) {
        try {
            dm.SQLMain.Exec(QString::fromLatin1(sql));
        } catch (const FbError&) {}
    }
    // An FbError from the rebuild outside its steps, such as from its metadata query, is dropped
    // so start-up goes on.
    try {
        rebuildTagRepl(in);
    } catch (const FbError&) {}
    // Needs the lookup connection and is skipped without it.
    if (dm.SQLLookup.Connected()) {
        try {
            dm.SQLLookup.Exec(QStringLiteral("ALTER TABLE LIT_SBAREA ALTER COLUMN AREA_DESC TYPE CHAR(50)"));
        } catch (const FbError&) {}
    }
}

void gauge(IExchangeProgress& p, int i, int max, const QString& text) {
    // Only every tenth index updates the gauge, 0 included: of 25 groups, indexes 0, 10 and 20
    // show.
    if (i % 10 != 0) return;
    p.SetGaugeMaximum(max);
    p.SetGaugeValue(i);
    p.SetGaugeText(text);
    p.SetGaugeVisible(true);
    p.Repaint();
}

}  // namespace

// Merges animal rows sharing tag, keeper, establishment and stock brand into each group's
// lowest-numbered row, largest groups first, stopping at the first single row. Each further row
// moves its history, readings, tag replacements and dam links onto the target in one transaction,
// and is deleted. The target then takes that row's flag, class, breed, herd and dam, so the
// highest-numbered row's values win. The target's movements are then renumbered to follow date
// order. stop is checked before each group.
void CombineDuplicateAnimals(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log,
                             const std::atomic<bool>* stop) {
    FbDatabase& db = dm.SQLMain;
    TAnimalStore store(dm);
    ResultSet groups = db.Exec(QStringLiteral(
        "Select Count(ANIMAL.ANIMAL_NO) AS CNT, ANIMAL.TAG_NO, ANIMAL.LSKEEP_KEY, ANIMAL.ESTAB_CDE, "
        "ANIMAL.SB_CDE "
        "From ANIMAL Group By ANIMAL.TAG_NO, ANIMAL.LSKEEP_KEY, ANIMAL.ESTAB_CDE, ANIMAL.SB_CDE Order By "
        "Count(ANIMAL.ANIMAL_NO) DESC"));
    const int max = static_cast<int>(groups.rows.size());
    const QString text = QStringLiteral("Checking for duplicate animal records...  ");
    for (int g = 0; g < max; ++g) {
        if (stop && *stop) return;
        gauge(progress, g, max, text);
        const auto& grp = groups.rows[g];
        if (grp[0].toInt() <= 1) break;  // ordered by count
        // IS NOT DISTINCT FROM lets null keys match the group's nulls, which plain = would not.
        ResultSet rows = db.Exec(
            QStringLiteral(
                "SELECT ANIMAL_NO, ANIMAL_ACTIVE, ANIMAL_CLASS, ANML_BREED, SUB_HERD_NO, DAM_NO FROM "
                "ANIMAL WHERE TAG_NO IS NOT DISTINCT FROM :TAG AND LSKEEP_KEY IS NOT DISTINCT FROM :K "
                "AND ESTAB_CDE IS NOT DISTINCT FROM :C AND SB_CDE IS NOT DISTINCT FROM :S ORDER BY "
                "ANIMAL_NO"),
            {{QStringLiteral("TAG"), grp[1]},
             {QStringLiteral("K"), grp[2]},
             {QStringLiteral("C"), grp[3]},
             {QStringLiteral("S"), grp[4]}});
        if (rows.rows.size() < 2) continue;
        const Variant target = rows.rows[0][0];
        for (size_t i = 1; i < rows.rows.size(); ++i) {
            const auto& s = rows.rows[i];
            // Per source row the log gets the tag, then "target <- source - flag", then the flag
            // again on commit or "Combine error" with the source number.
            log << grp[1].toString();
            log << target.toString() + QStringLiteral(" <- ") + s[0].toString() + QStringLiteral(" - ") +
                       s[1].toString();
            // One source row at a time: a failure leaves both rows as they were.
            const auto outcome = RunInTransaction(
                db,
                [&] {
                    store.MoveHistory(static_cast<int>(s[0].toInt()), static_cast<int>(target.toInt()));
                    db.Exec(QStringLiteral(
                                "UPDATE RFID_TRN SET RFID_TRN.ANML_NO = :TO WHERE RFID_TRN.ANML_NO = :FROM"),
                            {{QStringLiteral("TO"), target}, {QStringLiteral("FROM"), s[0]}});
                    db.Exec(
                        QStringLiteral(
                            "UPDATE TAG_REPL SET TAG_REPL.ANIMAL_NO = :TO WHERE TAG_REPL.ANIMAL_NO = :FROM"),
                        {{QStringLiteral("TO"), target}, {QStringLiteral("FROM"), s[0]}});
                    // Dams, readings, replacements and history point at the target before the
                    // source row is deleted, so nothing names it afterwards; a null dam is then
                    // written to the target as 0.
                    db.Exec(QStringLiteral("UPDATE ANIMAL SET DAM_NO = :TO WHERE DAM_NO = :FROM"),
                            {{QStringLiteral("TO"), target}, {QStringLiteral("FROM"), s[0]}});
                    db.Exec(QStringLiteral("DELETE FROM ANIMAL WHERE ANIMAL.ANIMAL_NO = :FROM"),
                            {{QStringLiteral("FROM"), s[0]}});
                    db.Exec(QStringLiteral(
                                "UPDATE ANIMAL SET ANIMAL_ACTIVE = :A_ACTIVE, ANIMAL_CLASS = :A_CLASS, "
                                "ANML_BREED = :A_BREED, SUB_HERD_NO = :A_HERD, DAM_NO = :DAM WHERE "
                                "ANIMAL_NO = :ANML"),
                            {{QStringLiteral("A_ACTIVE"), s[1]},
                             {QStringLiteral("A_CLASS"), s[2]},
                             {QStringLiteral("A_BREED"), s[3]},
                             {QStringLiteral("A_HERD"), s[4]},
                             {QStringLiteral("DAM"), s[5].isNull() ? Variant(0) : s[5]},
                             {QStringLiteral("ANML"), target}});
                    return true;
                },
                false);
            // A merge that did not commit leaves both rows, and the group goes on with its next
            // source.
            log << (outcome == TransactionOutcome::Committed
                        ? s[1].toString()
                        : QStringLiteral("Combine error ") + s[0].toString());
        }
        // The movements of the target in date order.
        ResultSet trn =
            db.Exec(QStringLiteral("SELECT TRN_SEQ FROM ANIMAL_TRN WHERE ANIMAL_NO = :ANML AND TRN_TYPE = "
                                   "1 ORDER BY UPD_DATE_TIME"),
                    {{QStringLiteral("ANML"), target}});
        // p is the highest sequence met so far in date order; a movement below it is renumbered to
        // NextHistorySeq's value, which becomes p. Sequences 1, 3, 2 by date keep 1 and 3 and
        // renumber the 2; a failed renumber is logged and the loop goes on.
        if (!trn.rows.empty()) {
            int p = trn.rows[0][0].toInt();
            for (size_t i = 1; i < trn.rows.size(); ++i) {
                const int seq = trn.rows[i][0].toInt();
                if (seq >= p) {
                    p = seq;
                    continue;
                }
                const int next = store.NextHistorySeq(static_cast<int>(target.toInt()));
                try {
                    store.RenumberHistory(static_cast<int>(target.toInt()), seq, next);
                    log << QStringLiteral("Change trn seq ") + QString::number(seq) + QStringLiteral("to ") +
                               QString::number(next);
                } catch (const FbError&) {
                    log << QStringLiteral("Seq error ") + QString::number(next);
                }
                p = next;
            }
        }
        log << QString();
    }
}

int CheckAnimalStatus(TdmGlobal& dm, IExchangeProgress& progress, QStringList& log,
                      const std::atomic<bool>* stop) {
    FbDatabase& db = dm.SQLMain;
    // The pass only reads, holding no lock: behind the window it takes minutes
    // at a large register while the clerk saves. The flags it finds wrong are
    // set at the end in one short transaction, each only while it still is
    // what the pass read; until then they are looked up here, so the pass
    // decides as if each had been set at once.
    struct Change {
        Variant animal;
        QString was, to, logLine;
    };
    std::vector<Change> changes;
    // Read through otherRow, so a flag decided in the first pass counts as set when the second
    // pass looks at the same tag.
    QHash<qint64, QString> pending;  // animal -> its flag once set
    {
        TTransaction reads = TTransaction::ForReads(db);
        TAnimalStore store(dm);
        // Columns used here: 0 the tag, 2 the establishment, 5 the animal number.
        const auto groupsOf = [&](const char* flag) {
            return store.NewestRowOfEachStay(QString::fromLatin1(flag));
        };
        // Another row of the tag on the establishment with the flag.
        const auto otherRow = [&](const Variant& tag, const Variant& cde, const Variant& no,
                                  const QString& flag) {
            const ResultSet rows =
                db.Exec(QStringLiteral("SELECT ANIMAL_NO, ANIMAL_ACTIVE FROM ANIMAL WHERE TAG_NO = :T AND "
                                       "ESTAB_CDE IS NOT DISTINCT FROM :C AND ANIMAL_NO <> :N"),
                        {{QStringLiteral("T"), tag}, {QStringLiteral("C"), cde}, {QStringLiteral("N"), no}});
            for (const auto& r : rows.rows)
                if (pending.value(r[0].toInt(), r[1].toString()) == flag) return true;
            return false;
        };
        const auto setActive = [&](const Variant& no, const char* was, const char* to, const QString& line) {
            changes.push_back({no, QString::fromLatin1(was), QString::fromLatin1(to), line});
            pending.insert(no.toInt(), QString::fromLatin1(to));
        };

        // First pass: an inactive row is activated when no row of its tag on the establishment is
        // active and the newest movement among them, highest animal number first, is an arrival.
        ResultSet inactive = groupsOf("I");
        const int ni = static_cast<int>(inactive.rows.size());
        for (int i = 0; i < ni; ++i) {
            if (stop && *stop) return -1;
            gauge(progress, i, ni, QStringLiteral("Checking data for inactive animals...  "));
            const auto& g = inactive.rows[i];
            if (otherRow(g[0], g[2], g[5], QStringLiteral("A"))) continue;
            ResultSet mv = db.Exec(
                QStringLiteral("SELECT T.REGISTER_TYPE FROM ANIMAL_TRN T JOIN ANIMAL A ON A.ANIMAL_NO "
                               "= T.ANIMAL_NO WHERE A.TAG_NO = :T AND A.ESTAB_CDE IS NOT DISTINCT FROM "
                               ":C AND T.TRN_TYPE = 1 ORDER BY T.ANIMAL_NO DESC, T.TRN_SEQ DESC"),
                {{QStringLiteral("T"), g[0]}, {QStringLiteral("C"), g[2]}});
            // A row with no movement is left alone.
            if (mv.rows.empty() || mv.rows[0][0].toString() != QLatin1String("A")) continue;
            setActive(g[5], "I", "A",
                      QStringLiteral("Activate ") + g[0].toString() + QLatin1Char(' ') + g[5].toString() +
                          QLatin1Char(' ') + g[2].toString() + QLatin1Char(' ') +
                          estabName(dm, g[2].toString()));
        }

        // Second pass: an active row is deactivated when no row of its tag on the establishment is
        // inactive and its own newest movement by sequence is not an arrival; a row without
        // movements stays.
        ResultSet active = groupsOf("A");
        const int na = static_cast<int>(active.rows.size());
        for (int i = 0; i < na; ++i) {
            if (stop && *stop) return -1;
            gauge(progress, i, na, QStringLiteral("Checking data for active animals...  "));
            const auto& g = active.rows[i];
            if (otherRow(g[0], g[2], g[5], QStringLiteral("I"))) continue;
            ResultSet mv =
                db.Exec(QStringLiteral("SELECT REGISTER_TYPE FROM ANIMAL_TRN WHERE ANIMAL_NO = :N AND "
                                       "TRN_TYPE = 1 ORDER BY TRN_SEQ DESC"),
                        {{QStringLiteral("N"), g[5]}});
            if (mv.rows.empty() || mv.rows[0][0].toString() == QLatin1String("A")) continue;
            setActive(g[5], "A", "I",
                      QStringLiteral("Deactivate ") + g[0].toString() + QLatin1Char(' ') + g[5].toString() +
                          QLatin1Char(' ') + g[2].toString() + QLatin1Char(' ') +
                          estabName(dm, g[2].toString()));
        }
    }
    // A stop during the passes writes nothing and returns -1, which DeepCheck turns into 0.
    if (stop && *stop) return -1;
    if (changes.empty()) return 0;

    // One transaction for the changes: a failure leaves every flag as it was.
    TTransaction t(db);
    const bool own = t.Begin(true);
    int changed = 0;
    QStringList lines;
    for (const Change& c : changes) {
        // A flag the clerk changed meanwhile is theirs.
        const ResultSet now = db.Exec(QStringLiteral("SELECT ANIMAL_ACTIVE FROM ANIMAL WHERE ANIMAL_NO = :N"),
                                      {{QStringLiteral("N"), c.animal}});
        // Checked again inside the write transaction, and the UPDATE repeats the condition, so a
        // row deleted or changed since the pass is skipped and not counted.
        if (now.rows.empty() || now.rows[0][0].toString() != c.was) continue;
        db.Exec(
            QStringLiteral(
                "UPDATE ANIMAL SET ANIMAL_ACTIVE = :F WHERE ANIMAL_NO = :N AND ANIMAL_ACTIVE = :WAS"),
            {{QStringLiteral("F"), c.to}, {QStringLiteral("N"), c.animal}, {QStringLiteral("WAS"), c.was}});
        ++changed;
        lines << c.logLine;
    }
    // Commit runs only when Begin returned true; a failed commit logs the error and returns 0 with
    // none of the change lines.
    if (own && !t.Commit()) {
        log << t.LastError();
        return 0;
    }
    // Log lines are added only for the changes written.
    log << lines;
    return changed;
}

void Activation(const TActivationInput& in) {
    // Dates here are always read and written as "dd/MM/yyyy"; nothing
    // process-wide needs setting.
    programUpdate(in);
    contactAndKeeper(in);
    const TActiveAnimals active = readActiveAnimals(in.dm);
    missingClasses(in.dm, active);
    herdsOnOtherEstablishments(in, active);
    // A false from either check ends start-up here; nothing after it runs, the deep check
    // included.
    if (!combinationsWithoutVelmoraHerd(in, active)) return;
    dairy(in.dm);
    if (!unlinkedClasses(in)) return;
    severalActiveRows(in.dm, active);
    const bool deep = deepCheckDue();
    if (deep) QFile::remove(QString::fromLatin1(kDataCheckCfg));
    // Without StartDeepCheck the check runs inline, before the schema upgrades.
    if (deep && !in.StartDeepCheck)
        FinishDeepCheck(DeepCheck(in.dm, in.gbak, in.progress), in.progress, in.OpenFile);
    schemaUpgrades(in);
    // Behind the window only now: the upgrades change tables the check reads.
    if (deep && in.StartDeepCheck) in.StartDeepCheck(DeepCheckInputOf(in.dm, in.gbak));
}

// With no backup nothing is merged or mended; a stop before the backup returns r untouched. An
// FbError out of either pass ends both and goes to statusLog. completed reports only whether a
// stop came, so the marker is written after an error but not after a stop.
TDeepCheckResult DeepCheck(TdmGlobal& dm, const QString& gbak, IExchangeProgress& progress,
                           const std::atomic<bool>* stop) {
    TDeepCheckResult r;
    if (stop && *stop) return r;
    r.backupOk = BackupDatabase({dm.SQLMain, QStringLiteral("AUTO_BEFORE_DATA_CHECK"), gbak}).ok;
    if (!r.backupOk) return r;
    try {
        CombineDuplicateAnimals(dm, progress, r.combineLog, stop);
        r.changed = std::max(0, CheckAnimalStatus(dm, progress, r.statusLog, stop));
    } catch (const FbError& e) {
        r.statusLog << e.message();
    }
    r.completed = !(stop && *stop);
    return r;
}

// Copies only connection settings, so the check can open connections of its own on another thread;
// the lookup database is passed only when connected here.
TDeepCheckInput DeepCheckInputOf(TdmGlobal& dm, const QString& gbak) {
    TDeepCheckInput in;
    in.mainDatabase = dm.SQLMain.database;
    in.mainEmbedded = dm.SQLMain.embeddedOnly;
    in.userName = dm.SQLMain.userName;
    in.password = dm.SQLMain.password;
    if (dm.SQLLookup.Connected()) {
        in.staticDatabase = dm.SQLLookup.database;
        in.staticEmbedded = dm.SQLLookup.embeddedOnly;
    }
    in.gbak = gbak;
    return in;
}

TDeepCheckResult DeepCheck(const TDeepCheckInput& in, IExchangeProgress& progress,
                           const std::atomic<bool>* stop) {
    // A TdmGlobal of its own, opening the lookup only when a name was handed over; the same user
    // and password go to both.
    TdmGlobal dm;
    for (auto [db, name, embedded] : {std::tuple{&dm.SQLMain, in.mainDatabase, in.mainEmbedded},
                                      std::tuple{&dm.SQLLookup, in.staticDatabase, in.staticEmbedded}}) {
        db->database = name;
        db->embeddedOnly = embedded;
        db->userName = in.userName;
        db->password = in.password;
    }
    LeaveOpenAtProgramEnd(dm.SQLMain);  // used on the check's thread
    LeaveOpenAtProgramEnd(dm.SQLLookup);
    try {
        dm.SQLMain.Open();
        if (!in.staticDatabase.isEmpty()) dm.SQLLookup.Open();
    } catch (const FbError&) {
        return {};  // reported as a failed backup: the next start tries again
    }
    return DeepCheck(dm, in.gbak, progress, stop);
}

// Runs on the window's thread. A failed backup warns and writes no marker, so the next start
// retries. A stopped check writes nothing. Otherwise both logs are written, a change count above
// zero is shown with its list, and the marker with today's date comes last.
void FinishDeepCheck(const TDeepCheckResult& r, IExchangeProgress& progress,
                     const std::function<void(const QString&)>& openFile) {
    if (!r.backupOk) {
        Dialogs().MessageDlg(
            QStringLiteral("The automatic backup before the data check failed!\r\nThe data check "
                           "will be done at the next start."),
            MsgType::Warning, mbOK);
        return;
    }
    progress.SetGaugeVisible(false);
    if (!r.completed) return;
    writeLines(QStringLiteral("combine-animals.txt"), r.combineLog);
    writeLines(QStringLiteral("invalid_data_check.txt"), r.statusLog);
    if (r.changed > 0) {
        Dialogs().MessageDlg(QStringLiteral("Inconsistent data found!\r\nThe status of ") +
                                 QString::number(r.changed) + QStringLiteral(" animals have been changed!"),
                             MsgType::Information, mbOK);
        if (openFile) openFile(QFileInfo(QStringLiteral("invalid_data_check.txt")).absoluteFilePath());
    }
    writeLines(QString::fromLatin1(kDataCheckMarker), {Date().toString(QStringLiteral("dd/MM/yyyy"))});
}

namespace {

// The gauge of a pass on another thread, shown by the window's thread: only
// the newest state travels, one queued call at a time, so a pass over a
// million rows does not flood the window's event queue.
class TQueuedProgress : public IExchangeProgress {
public:
    // The log side is dropped below; only the gauge crosses threads.
    TQueuedProgress(IExchangeProgress& target, QObject* context) : target_(target), context_(context) {}
    void SetGaugeVisible(bool v) override {
        set([&] { gauge_.visible = v; });
    }
    bool GaugeVisible() const override {
        std::lock_guard lock(mutex_);
        return gauge_.visible;
    }
    void SetGaugeMaximum(int m) override {
        set([&] { gauge_.maximum = m; });
    }
    void SetGaugeValue(int v) override {
        set([&] { gauge_.value = v; });
    }
    int GaugeValue() const override {
        std::lock_guard lock(mutex_);
        return gauge_.value;
    }
    void SetGaugeText(const QString& t) override {
        set([&] { gauge_.text = t; });
    }
    bool LogVisible() const override { return false; }
    void ShowLog(int, int, int, int) override {}
    void HideLog() override {}
    void AddLogLine(const QString&) override {}
    void ClearLog() override {}
    void RepaintLog() override {}
    void Repaint() override {}  // the window paints itself between the queued calls

    // Called on the window's thread while `alive` still holds this object.
    void Show() {
        Gauge g;
        {
            std::lock_guard lock(mutex_);
            g = gauge_;
            // pending_ clears under the lock before forwarding, so a change made meanwhile posts a
            // fresh call and is not lost.
            pending_ = false;
        }
        // Forwarded outside the lock, so the check's thread never waits on the window's painting.
        target_.SetGaugeMaximum(g.maximum);
        target_.SetGaugeText(g.text);
        target_.SetGaugeValue(g.value);
        target_.SetGaugeVisible(g.visible);
    }
    // Set by TDeepCheckRunner to its shared state before the thread starts; a queued call that
    // finds it expired skips Show, since this object is gone.
    std::weak_ptr<void> alive;

private:
    struct Gauge {
        bool visible = false;
        int maximum = 0, value = 0;
        QString text;
    };
    template <typename F>
    void set(F&& change) {
        // Only the first change since the last Show posts a call; later ones overwrite gauge_, and
        // the posted Show sends the newest values. Values 0, 10 and 20 set before the window runs
        // yield one call showing 20.
        bool post;
        {
            std::lock_guard lock(mutex_);
            change();
            post = !pending_;
            pending_ = true;
        }
        if (!post) return;
        QMetaObject::invokeMethod(
            context_,
            [self = this, alive = alive] {
                if (const auto keep = alive.lock()) self->Show();
            },
            Qt::QueuedConnection);
    }
    IExchangeProgress& target_;
    QObject* context_;
    mutable std::mutex mutex_;
    Gauge gauge_;
    bool pending_ = false;
};

}  // namespace

// Held by a shared_ptr, so queued calls can check through weak pointers whether the runner still
// exists.
struct TDeepCheckRunner::State {
    State(IExchangeProgress& target, QObject* context) : progress(target, context) {}
    // The check's loops read stop; running turns false only on the window's thread when the result
    // arrives.
    std::atomic<bool> stop{false}, running{true};
    TQueuedProgress progress;
    std::unique_ptr<QThread> thread;
};

TDeepCheckRunner::TDeepCheckRunner(const TDeepCheckInput& in, IExchangeProgress& progress, QObject* context,
                                   std::function<void(const TDeepCheckResult&)> done)
    : state_(std::make_shared<State>(progress, context)) {
    // Must precede the thread's start, because each posted gauge call copies alive.
    state_->progress.alive = state_;
    State* state = state_.get();  // outlives the thread: the destructor waits for it
    std::weak_ptr<State> alive = state_;
    // The thread runs the whole check on connections of its own and posts the result to context's
    // thread.
    state_->thread.reset(QThread::create([state, alive, in, context, done = std::move(done)] {
        const TDeepCheckResult r = DeepCheck(in, state->progress, &state->stop);
        QMetaObject::invokeMethod(
            context,
            [alive, r, done] {
                // A runner destroyed meanwhile leaves nothing to notify; a stopped one is marked
                // not running but done is not called.
                const auto s = alive.lock();
                if (!s) return;
                s->running = false;
                if (!s->stop && done) done(r);
            },
            Qt::QueuedConnection);
    }));
    state_->thread->start();
}

TDeepCheckRunner::~TDeepCheckRunner() {
    // stop comes first so the passes and DeepCheck return early; the wait below keeps State alive
    // until the thread has ended.
    state_->stop = true;
    // Ends the wait for gbak too: its backup of a large register takes
    // minutes, and a backup of a program that ends is never kept anyway.
    state_->thread->quit();
    state_->thread->wait();
}

bool TDeepCheckRunner::Running() const {
    // True from construction until the result reaches the window's thread.
    return state_->running;
}

}  // namespace oxr
