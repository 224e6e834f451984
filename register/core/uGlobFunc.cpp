/*
 * Keeps two replaceable hooks in function-local statics, a clock and a volume lister, and builds
 * on them date texts, field splitting, tag-number checking and generation, age texts, file-name
 * cleaning, list search and reader-drive lookup. Now() and Date() read the clock hook and fall
 * back to the system clock when it is empty; the drive routines read the volume hook through
 * volumes() and fall back to MountedVolumes. CheckCheckDigit and CheckDigitFault both run one
 * checker that reports through a callback, and that checker and GenCheckDigit share luhnSum.
 * GetReaderDrive chains ListDrivesOfType and GetVolumeLabel.
 */
#include "uGlobFunc.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <functional>

#include <limits>

namespace oxr {

// --- Clock -----------------------------------------------------------------

namespace {
// Created on first use, so no static-initialisation order matters; an empty function stands for
// the system clock.
NowProvider& nowProvider() {
    static NowProvider p;
    return p;
}
}  // namespace

QDateTime Now() {
    const NowProvider& p = nowProvider();
    return p ? p() : QDateTime::currentDateTime();
}

QDate Date() {
    return Now().date();
}

void SetNowProvider(NowProvider p) {
    nowProvider() = std::move(p);
}

// The current provider is copied before it is replaced, so nested ScopedNow objects unwind
// correctly when destroyed in reverse order, which scoping guarantees.
ScopedNow::ScopedNow(const QDateTime& fixed) : previous_(nowProvider()) {
    nowProvider() = [fixed] { return fixed; };
}

ScopedNow::~ScopedNow() {
    nowProvider() = std::move(previous_);
}

// --- Date texts ----------------------------------------------------------------

namespace {
// Fixed-width printf fields keep the text free of the locale: %02d turns month 3 into 03, and %04d
// pads the year to four places.
QString monthDayYear(const QDate& d, char sep) {
    if (!d.isValid()) return {};
    return QString::asprintf("%02d%c%02d%c%04d", d.month(), sep, d.day(), sep, d.year());
}
}  // namespace

QString DB_Date(const QDate& Dat) {
    return monthDayYear(Dat, '-');
}
QString DB_Date(const QDateTime& Dat) {
    return monthDayYear(Dat.date(), '-');
}

QString DB_DateTime(const QDateTime& Dat) {
    // Validity of the whole date-time is checked first, so an invalid time never prints beside a
    // valid date.
    if (!Dat.isValid()) return {};
    const QTime t = Dat.time();
    return monthDayYear(Dat.date(), '-') +
           QString::asprintf(" %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

namespace uGlobal {
QString DB_Date(const QDate& Dat) {
    return monthDayYear(Dat, '/');
}
QString DB_Date(const QDateTime& Dat) {
    return monthDayYear(Dat.date(), '/');
}
}  // namespace uGlobal

// --- Field splitting ---------------------------------------------------------------

namespace {
// A worked example: a,"b,c",,d takes "a" up to the first comma; the quote then opens a field that
// ends at the quote before the third comma, giving b,c; the comma right after is read as an empty
// plain field; "d" runs to the end.
QStringList& splitFields(const QString& s, QChar sep, QStringList& out) {
    // The list is cleared first, so a reused list never keeps old fields.
    out.clear();
    const qsizetype n = s.size();
    const QChar quote(u'"');
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == quote) {
            // The opening quote is skipped and never becomes part of the field.
            ++i;
            // The field ends at the first quote followed by the separator, else
            // at a quote that closes the line, else at the end of the line.
            qsizetype end = -1;
            // The loop stops at n-2, so the quote-and-separator pair always lies inside the
            // string.
            for (qsizetype j = i; j + 1 < n; ++j)
                if (s[j] == quote && s[j + 1] == sep) {
                    end = j;
                    break;
                }
            if (end >= 0) {
                out << s.mid(i, end - i);
                // Both the closing quote and its separator are skipped.
                i = end + 2;
            } else if (n > i && s[n - 1] == quote) {
                out << s.mid(i, n - 1 - i);
                i = n;
            } else {
                out << s.mid(i);
                i = n;
            }
        } else {
            // In a plain field a quote is an ordinary character; only the separator ends it.
            qsizetype end = s.indexOf(sep, i);
            if (end < 0) end = n;
            out << s.mid(i, end - i);
            // A separator at the very end sets i to n, so the loop ends without adding an empty
            // last field.
            i = end + 1;
        }
    }
    return out;
}
}  // namespace

QStringList& SetSourceString(const QString& s, QStringList& StrList) {
    return splitFields(s, u',', StrList);
}
QStringList& SetSourceStringCommaPoint(const QString& s, QStringList& StrList) {
    return splitFields(s, u';', StrList);
}

QStringList SetSourceString(const QString& s) {
    QStringList l;
    return splitFields(s, u',', l);
}

QStringList SetSourceStringCommaPoint(const QString& s) {
    QStringList l;
    return splitFields(s, u';', l);
}

QString Quote(const QString& inpStr) {
    return QLatin1Char('"') + inpStr.trimmed() + QLatin1Char('"');
}

// A worked example: "2147483648" reaches exactly INT_MAX + 1 and survives the loop, then fails the
// final test because it is not negative; "-2147483648" passes.
bool IsStrANumber(const QString& S) {
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && S[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';
    // Blanks alone, or a lone sign, leave nothing to read and are rejected.
    if (i >= n) return false;
    // The magnitude may reach INT_MAX + 1, which only a negative number may have.
    long long v = 0;
    for (; i < n; ++i) {
        const char16_t c = S[i].unicode();
        // The check uses raw code units, so only ASCII digits count; digits of other scripts are
        // rejected.
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        // Stopping as soon as the magnitude passes INT_MAX + 1 keeps v small, so a long run of
        // digits cannot overflow the long long.
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    return negative || v <= std::numeric_limits<int>::max();
}

// --- Tag numbers ---------------------------------------------------------------------

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool allDigits(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!isDigit(c)) return false;
    return true;
}

// Luhn sum over the first seven digits of a tag (positions 7 down to 1): positions
// 7, 5, 3 and 1 count doubled, and a doubled digit counts by its own digits.
// GenCheckDigit and CheckCheckDigit must agree on this.
int luhnSum(const QString& seven) {
    // A worked example for "1234567", right to left: 7 doubled gives 14, counted as 5; 6; 5
    // doubled gives 10, counted as 1; 4; 3 doubled gives 6; 2; 1 doubled gives 2. The sum is 26.
    // Callers pass at least seven ASCII digits.
    int sum = 0;
    for (int pos = 7; pos >= 1; --pos) {
        int d = seven[pos - 1].unicode() - u'0';
        if (pos % 2 == 1) d *= 2;
        sum += d / 10 + d % 10;
    }
    return sum;
}

// The check itself: every fault goes to `report`, in the order found.
bool checkDigit(TdmGlobal& dm, QString& s, const std::function<void(const QString&)>& warn) {
    // The switch accepts without warnings and leaves s exactly as it came in.
    if (StartOptions().noCheckDigit) return true;
    QString t = s.trimmed();
    bool result = false;

    // Nine-digit Velmora numbers carry no check digit of ours.
    if (t.size() == 9 && allDigits(t)) {
        if (t.toInt() > 100000000) return true;
        warn(t + QStringLiteral(" is not a valid 9 digit tag ID!"));
        return false;
    }

    // NCA number: two-character area code and six digits; both faults are reported.
    if (t.size() == 8 && !allDigits(t)) {
        const QString area = t.left(2);
        const QString number = t.mid(2, 6);
        // When the lookup database is not connected, the area code counts as wrong.
        const bool areaWrong = !(dm.SQLLookup.Connected() &&
                                 dm.REC_EXIST(QStringLiteral("LIT_SBAREA"), Variant::List({"SB_AREA"}),
                                              Variant::List({area}), 1) > 0);
        const bool numberWrong = !allDigits(number);
        if (areaWrong)
            warn(QStringLiteral("Format Incorrect: ") + area +
                 QStringLiteral(" is not a valid NCA Area Code!"));
        if (numberWrong)
            warn(QStringLiteral("Format Incorrect: ") + number +
                 QStringLiteral(" should be numerical only!"));
        return !areaWrong && !numberWrong;
    }

    // Reader form: positions 12-15 "0000" hold a nine-digit number from 15 on;
    // otherwise 12-14 are an area code whose AREA_ID replaces the prefix of the
    // six digits at 18-23.
    if (t.size() == 23) {
        if (t.mid(11, 4) == QStringLiteral("0000")) {
            // Keeps the nine characters from index 14 to the end; these then fail the length check
            // below unless they are shorter.
            t = t.mid(14, 9);
        } else {
            const QString area = t.mid(11, 3);
            // Without a connection the prefix becomes the text NULL, which makes the result ten
            // characters long, so it is rejected as too long below.
            const Variant id = dm.SQLLookup.Connected()
                                   ? dm.GET_REC(QStringLiteral("LIT_SBAREA"), Variant::List({"SB_AREA"}),
                                                Variant::List({area}), Variant::List({"AREA_ID"}), 1)
                                   : Variant(QStringLiteral("NULL"));
            t = id.toString() + t.mid(17, 6);
            result = true;
        }
        // The caller's text receives the converted form even when a later check rejects it.
        s = t;
    }

    if (t.size() > 8) {
        warn(t + QStringLiteral(": To long - Incorrect Number!"));
        return false;
    }
    // The characters at indexes 2 to 7 must be digits; a text shorter than eight also fails here,
    // so only exactly eight characters pass on.
    for (int k = 2; k < 8; ++k) {
        if (k >= t.size() || !isDigit(t[k])) {
            warn(t + QStringLiteral(": Invalid characters - Incorrect Number!"));
            return false;
        }
    }
    // Eight characters whose first two are not both digits skip the Luhn test; they pass only when
    // the reader-form branch set result.
    if (!allDigits(t)) return result;

    // The sum of the seven digits plus the check digit must be a multiple of ten; for 12345674
    // that is 26 + 4 = 30.
    if ((luhnSum(t) + (t[7].unicode() - u'0')) % 10 == 0) return true;
    warn(t + QStringLiteral(": The Check Digit have failed - Incorrect Number!"));
    return false;
}
}  // namespace

bool CheckCheckDigit(TdmGlobal& dm, QString& s) {
    // Every warning the checker raises is shown to the user as its own dialog.
    return checkDigit(dm, s, [](const QString& text) { Dialogs().Warning(text); });
}

QString CheckDigitFault(TdmGlobal& dm, const QString& s) {
    // Works on a copy, so a reader-form conversion never reaches the caller's text.
    QString t = s;
    QString first;
    checkDigit(dm, t, [&first](const QString& text) {
        if (first.isEmpty()) first = text;
    });
    return first;
}

QString GenCheckDigit(int n) {
    if (n < 0 || n > 9999999) return {};
    const QString seven = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
    // For 1234567 the sum is 26, giving (10 - 6) % 10 = 4; the outer % 10 turns a sum that is
    // already a multiple of ten into check digit 0 rather than 10.
    const int c = (10 - luhnSum(seven) % 10) % 10;
    return seven + QChar(u'0' + c);
}

int StripCheckDigit(const QString& s) {
    const QString t = s.trimmed();
    // Empty, blank or one-character input holds no number before its check digit, so 0 is
    // returned.
    if (t.size() <= 1) return 0;
    const QString rest = t.chopped(1);
    if (!IsStrANumber(rest)) return -1;
    const int v = rest.trimmed().toInt();
    // Negative text such as "-12" (rest "-1") passes IsStrANumber but is still rejected as -1.
    return v < 0 ? -1 : v;
}

void Tag_No_Fix_Csv(QString& Dat, QString& Result) {
    Dat = Dat.trimmed();
    // A leading zero is wrapped as a formula text so the spreadsheet keeps it; an empty Dat stays
    // empty.
    Result = Dat.startsWith(QLatin1Char('0')) ? QStringLiteral("=\"") + Dat + QLatin1Char('"') : Dat;
}

// --- Texts -----------------------------------------------------------------------------

QString DateTimeDiffString(const QDateTime& Date1, const QDateTime& Date2) {
    if (!Date1.isValid() || !Date2.isValid()) return {};
    // Wall-clock times compared as if both were UTC: callers pass dates without
    // a zone, and a daylight-saving hour must not cost a day.
    const qint64 ms = QDateTime(Date2.date(), Date2.time(), Qt::UTC)
                          .msecsTo(QDateTime(Date1.date(), Date1.time(), Qt::UTC));
    // A zero or negative span means Date2 is not before Date1, which gives an empty text.
    if (ms <= 0) return {};
    // Truncating division drops a partial day, so 22 hours count as 0 days.
    const qint64 days = ms / 86400000;
    // 30.4375 is the mean month length (365.25 / 12); 40 days give 1.31 months, shown as 1
    // month(s), while 30 days give 0.98 and stay in days.
    const qint64 months = static_cast<qint64>(static_cast<double>(days) / 30.4375);
    const qint64 years = static_cast<qint64>(static_cast<double>(days) / 365.25);
    if (months < 1) return QStringLiteral("%1 days").arg(days);
    // For 400 days, months = 13 and years = 1, giving "1 year(s), 1 month(s)".
    if (months >= 12) return QStringLiteral("%1 year(s), %2 month(s)").arg(years).arg(months - 12 * years);
    return QStringLiteral("%1 month(s)").arg(months);
}

QString DateTimeDiffString(const QDateTime& Date1, const QDate& Date2) {
    return DateTimeDiffString(Date1, QDateTime(Date2, QTime(0, 0)));
}

QString DateTimeDiffString(const QDate& Date1, const QDate& Date2) {
    return DateTimeDiffString(QDateTime(Date1, QTime(0, 0)), QDateTime(Date2, QTime(0, 0)));
}

QString EscapeIllegalChars(const QString& AString) {
    // Each character is tested against the set and replaced in place, so the length never changes.
    const QString illegal = QString::fromUtf16(IllegalCharSet);
    QString r = AString;
    for (QChar& c : r)
        if (illegal.contains(c)) c = u'_';
    return r;
}

int SearchList(const QString& SearchStr, const QStringList& List) {
    // A one-item list is chosen without comparing, before any pass runs.
    if (List.size() == 1) return 0;
    // The passes run in priority order; each scans the whole list before the next, looser pass
    // begins, so an exact match later in the list beats an earlier prefix.
    for (int i = 0; i < List.size(); ++i)
        if (List[i].compare(SearchStr, Qt::CaseInsensitive) == 0) return i;
    for (int i = 0; i < List.size(); ++i)
        if (List[i].startsWith(SearchStr, Qt::CaseSensitive)) return i;
    for (int i = 0; i < List.size(); ++i)
        if (List[i].startsWith(SearchStr, Qt::CaseInsensitive)) return i;
    // Only the containment pass trims the search text; the first three passes use it as typed.
    const QString t = SearchStr.trimmed();
    for (int i = 0; i < List.size(); ++i)
        if (List[i].contains(t, Qt::CaseInsensitive)) return i;
    return -1;
}

// --- Reader drive ---------------------------------------------------------------------

namespace {
VolumeSource& volumeSource() {
    static VolumeSource v;
    return v;
}

QByteArray readSys(const QString& path) {
    QFile f(path);
    // At most 16 bytes are read and trimmed, enough for a sysfs flag without its newline; an
    // unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.read(16).trimmed() : QByteArray();
}

// Removable when the kernel says so for the disk (a partition asks its disk)
// or when the disk hangs on a USB bus.
bool removableBlockDevice(const QString& device) {
    // Canonicalising resolves symlinked device paths to the real node, so fileName yields the
    // kernel's block device name.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty()) return false;
    // The canonical sysfs path runs through the device's bus hierarchy, which the USB test at the
    // end relies on.
    const QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty()) return false;
    if (readSys(sys + QStringLiteral("/removable")) == "1") return true;
    // A partition has no removable flag of its own, so the flag of its parent disk is read.
    if (QFile::exists(sys + QStringLiteral("/partition")) &&
        readSys(sys + QStringLiteral("/../removable")) == "1")
        return true;
    return sys.contains(QStringLiteral("/usb"));
}

int driveTypeOf(const QStorageInfo& v) {
    const QByteArray fs = v.fileSystemType().toLower();
    static const QByteArrayList remote{"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                       "fuse.sshfs", "9p",   "afs",  "ceph"};
    // The file-system type is checked before the device node, so network, optical and memory
    // mounts never reach the sysfs probe.
    if (remote.contains(fs)) return DRIVE_REMOTE;
    if (fs == "iso9660" || fs == "udf") return DRIVE_CDROM;
    if (fs == "tmpfs" || fs == "ramfs") return DRIVE_RAMDISK;
    const QString device = QString::fromLocal8Bit(v.device());
    // A mount without a /dev node, such as a pseudo file system, cannot be classed as fixed or
    // removable.
    if (!device.startsWith(QStringLiteral("/dev/"))) return DRIVE_UNKNOWN;
    return removableBlockDevice(device) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

QList<TVolume> volumes() {
    const VolumeSource& source = volumeSource();
    return source ? source() : MountedVolumes();
}

QString cleanRoot(const QString& path) {
    // cleanPath drops a trailing slash, so "/media/a/" and "/media/a" compare equal; an empty path
    // stays empty and so never matches.
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}
}  // namespace

QList<TVolume> MountedVolumes() {
    QList<TVolume> list;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out, so their labels and types are never
        // read.
        if (!v.isValid() || !v.isReady()) continue;
        list.push_back({v.rootPath(), v.name(), driveTypeOf(v)});
    }
    return list;
}

void SetVolumeSource(VolumeSource source) {
    volumeSource() = std::move(source);
}

void ListDrivesOfType(int DriveType, QStringList& Drives) {
    // Drives is appended to, not cleared, so callers may collect several types into one list.
    for (const TVolume& v : volumes())
        if (v.driveType == DriveType) Drives << v.rootPath;
}

QString GetVolumeLabel(const QString& DriveChar) {
    const QString root = cleanRoot(DriveChar);
    if (root.isEmpty()) return {};
    QString label;
    // A path mounted twice means the later mount; it hides the earlier one.
    for (const TVolume& v : volumes())
        if (cleanRoot(v.rootPath) == root) label = v.label.toUpper();
    return label;
}

QString GetReaderDrive() {
    QString result = QStringLiteral("**");
    QStringList drives;
    ListDrivesOfType(DRIVE_REMOVABLE, drives);
    for (const QString& d : drives)
        if (GetVolumeLabel(d) == QStringLiteral("TRACKING1")) result = d;
    return result;
}

}  // namespace oxr
