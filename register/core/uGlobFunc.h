#pragma once
// Small routines shared by every function of the register: tag-number checks,
// field splitting, date texts for SQL parameters, age texts, file-name
// cleaning, list search and the reader drive. None of them keeps state except
// the clock provider and the volume source, which tests replace.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <functional>

namespace oxr {

class TdmGlobal;

// --- Keyed list items ------------------------------------------------------------
// Keys carried by the items of lists and selection boxes next to the text shown
// (as the item's data: QVariant::fromValue(TAcctId(cc, fin))). A plain integer
// key is stored as an int.
class TAcctId {
public:
    int CC = 0;
    int FIN = 0;
    TAcctId() = default;
    TAcctId(int cc, int fin) : CC(cc), FIN(fin) {}
    int CcCode() const { return CC; }
    int FinCode() const { return FIN; }
    bool operator==(const TAcctId&) const = default;
};

class TStrId {
public:
    QString DataStr;
    TStrId() = default;
    explicit TStrId(const QString& dataStr) : DataStr(dataStr) {}
    const QString& DataStrCode() const { return DataStr; }
    bool operator==(const TStrId&) const = default;
};

class TThreeId {
public:
    int No1 = 0;
    int No2 = 0;
    int No3 = 0;
    TThreeId() = default;
    TThreeId(int no1, int no2, int no3) : No1(no1), No2(no2), No3(no3) {}
    int Num1() const { return No1; }
    int Num2() const { return No2; }
    int Num3() const { return No3; }
    bool operator==(const TThreeId&) const = default;
};

class TAnmlId {
public:
    int VAL1 = 0;
    int VAL2 = 0;
    int VAL3 = 0;
    int VAL4 = 0;
    int VAL5 = 0;
    QString VAL6;
    TAnmlId() = default;
    TAnmlId(int v1, int v2, int v3, int v4, int v5, const QString& v6)
        : VAL1(v1), VAL2(v2), VAL3(v3), VAL4(v4), VAL5(v5), VAL6(v6) {}
    int Value1() const { return VAL1; }
    int Value2() const { return VAL2; }
    int Value3() const { return VAL3; }
    int Value4() const { return VAL4; }
    int Value5() const { return VAL5; }
    const QString& Value6() const { return VAL6; }
    bool operator==(const TAnmlId&) const = default;
};

class TDateId {
public:
    int NO = 0;
    QDateTime DAT;
    TDateId() = default;
    TDateId(int no, const QDateTime& dat) : NO(no), DAT(dat) {}
    int NoCode() const { return NO; }
    const QDateTime& DatCode() const { return DAT; }
    bool operator==(const TDateId&) const = default;
};

// --- Clock -----------------------------------------------------------------
// Every date and age routine asks Now() instead of the system clock, so that a
// test can fix the day.
using NowProvider = std::function<QDateTime()>;
QDateTime Now();
QDate Date();                        // Now().date()
void SetNowProvider(NowProvider p);  // empty: the system clock

// Fixes Now() to `fixed` while it lives, then restores the previous provider.
class ScopedNow {
public:
    explicit ScopedNow(const QDateTime& fixed);
    ~ScopedNow();
    ScopedNow(const ScopedNow&) = delete;
    ScopedNow& operator=(const ScopedNow&) = delete;

private:
    NowProvider previous_;
};

// --- Date texts for SQL parameters -------------------------------------------
// Month first and never taken from the locale: the engine reads "MM-DD-YYYY"
// the same way on every machine. An invalid date gives an empty text.
QString DB_Date(const QDate& Dat);          // "MM-DD-YYYY"
QString DB_Date(const QDateTime& Dat);      // date part only
QString DB_DateTime(const QDateTime& Dat);  // "MM-DD-YYYY HH:MM:SS"

namespace uGlobal {
// The animal windows' form of DB_Date: "MM/DD/YYYY".
QString DB_Date(const QDate& Dat);
QString DB_Date(const QDateTime& Dat);
}  // namespace uGlobal

// --- Field splitting -----------------------------------------------------------
// Splits `s` into `StrList` (cleared first) at commas; a field that begins with
// a double quote runs to the next quote followed by a comma, or to a quote that
// ends the line, or to the end of the line when the quote is never closed. A
// separator at the end of the line adds no empty last field; two in a row add
// an empty field. Returns `StrList`.
QStringList& SetSourceString(const QString& s, QStringList& StrList);
// The same with semicolons.
QStringList& SetSourceStringCommaPoint(const QString& s, QStringList& StrList);
QStringList SetSourceString(const QString& s);
QStringList SetSourceStringCommaPoint(const QString& s);

// A double quote, the trimmed text, a double quote (inner quotes left as they are).
QString Quote(const QString& inpStr);

// True when S converts to a 32-bit integer: optional leading blanks, an
// optional sign and decimal digits only.
bool IsStrANumber(const QString& S);

// --- Tag numbers -----------------------------------------------------------------
// Validates a tag number and may rewrite it: a 23-character reader form is
// converted to the register's form and `s` receives the converted text. Every
// rejection is reported by its own warning through Dialogs(); the program's
// "NOCHECKDIGIT" switch accepts anything and leaves `s` alone. Looks up NCA
// area codes in LIT_SBAREA of dm's static database.
bool CheckCheckDigit(TdmGlobal& dm, QString& s);
// The same check without a word to the user: the first of its warnings,
// empty when the tag passes.
QString CheckDigitFault(TdmGlobal& dm, const QString& s);

// Seven digits (n left-padded with zeros) followed by their check digit; an
// empty text for n outside 0..9999999, which has no seven-digit form.
QString GenCheckDigit(int n);

// The trimmed tag without its last character, as an integer: 0 when nothing
// remains, -1 when the rest is not a 32-bit number.
int StripCheckDigit(const QString& s);

// Trims `Dat` in place; `Result` is ="<Dat>" when Dat begins with "0" (so that a
// spreadsheet keeps the leading zero), else Dat.
void Tag_No_Fix_Csv(QString& Dat, QString& Result);

// --- Texts -------------------------------------------------------------------------
// The age of Date2 at Date1 ("%d days", "%d month(s)", "%d year(s), %d month(s)");
// empty when Date2 is not before Date1 or either is invalid. Days are counted
// on the wall-clock difference, so a daylight-saving change moves nothing.
QString DateTimeDiffString(const QDateTime& Date1, const QDateTime& Date2);
QString DateTimeDiffString(const QDateTime& Date1, const QDate& Date2);
QString DateTimeDiffString(const QDate& Date1, const QDate& Date2);

// Characters that may not appear in a file name.
inline constexpr char16_t IllegalCharSet[] = u"\"*+,/;<=>?[\\]^|";
// Every character of IllegalCharSet replaced by an underscore.
QString EscapeIllegalChars(const QString& AString);

// Incremental search: the index of the item equal to SearchStr ignoring case,
// else of the first item starting with it (exact case first, then ignoring
// case), else of the first containing the trimmed SearchStr ignoring case.
// A list of one item gives 0; no match gives -1 (no selection).
int SearchList(const QString& SearchStr, const QStringList& List);

// --- Reader drive -----------------------------------------------------------------
// The DataMars reader shows up as a removable volume labelled "TRACKING1". A
// "drive" here is a mounted volume, named by its mount path.
enum TDriveType : int {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct TVolume {
    QString rootPath;  // mount path
    QString label;     // volume name as the file system has it; empty when unreadable
    int driveType = DRIVE_UNKNOWN;
};

using VolumeSource = std::function<QList<TVolume>()>;
// The mounted, ready volumes of this machine, in mount order.
QList<TVolume> MountedVolumes();
// Replaces the volume list the drive routines read (tests); empty: MountedVolumes.
void SetVolumeSource(VolumeSource source);

// Appends the mount path of every volume of type DriveType to Drives.
void ListDrivesOfType(int DriveType, QStringList& Drives);
// The upper-case label of the volume mounted at DriveChar; empty when unknown.
QString GetVolumeLabel(const QString& DriveChar);
// The mount path of the last removable volume labelled "TRACKING1", or "**".
QString GetReaderDrive();

}  // namespace oxr

Q_DECLARE_METATYPE(oxr::TAcctId)
Q_DECLARE_METATYPE(oxr::TStrId)
Q_DECLARE_METATYPE(oxr::TThreeId)
Q_DECLARE_METATYPE(oxr::TAnmlId)
Q_DECLARE_METATYPE(oxr::TDateId)
