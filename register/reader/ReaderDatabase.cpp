/*
 * Builds the lines of the reader's database text, one per animal, for the KCR and the extended
 * programs. Each field goes through V, which applies ReaderValue and then trims. Every line keeps
 * fixed positions, with empty fields where no value is sent. Tags may gain a leading zero through
 * FixTagForNCA. With history, an extended line gets six more fields from HistoryFields: an age and
 * count, then up to five calf or weighing entries built with Age and MonthYear.
 */
#include "ReaderDatabase.h"

#include <QLocale>

#include <cstdio>

#include "ReaderPrograms.h"
#include "uGlobFunc.h"

namespace oxr {

namespace {

// Applied to every field value before it is written.
QString V(const QString& value) {
    return ReaderValue(value).trimmed();
}

// Month names in English whatever the system's language: the reader shows
// them. "MMM yy", or "dd MMM yy" with the day.
QString MonthYear(const QDate& d, bool withDay) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Sixteen bytes hold the longest form, "dd MMM yy", which is nine characters plus the
    // terminator.
    char buf[16];
    // The double modulo keeps yy in 0..99 even for negative years: -5 % 100 = -5, plus 100 gives
    // 95, and 95 % 100 = 95.
    const int yy = ((d.year() % 100) + 100) % 100;
    if (withDay)
        std::snprintf(buf, sizeof buf, "%02d %s %02d", d.day(), kMonths[d.month() - 1], yy);
    else
        std::snprintf(buf, sizeof buf, "%s %02d", kMonths[d.month() - 1], yy);
    return QString::fromLatin1(buf);
}

QString Age(const QDate& birth, const QDate& today) {
    // An unknown birth date still yields a field, "Age: ? ".
    if (!birth.isValid()) return QStringLiteral("Age: ? ");
    QString age = DateTimeDiffString(today, birth);
    // The unit words are shortened to y, m and d. "days" is replaced before "day(s)", and the
    // trailing space separates the age from the count that follows.
    age.replace(QStringLiteral("year(s)"), QStringLiteral("y"))
        .replace(QStringLiteral("month(s)"), QStringLiteral("m"))
        .replace(QStringLiteral("days"), QStringLiteral("d"))
        .replace(QStringLiteral("day(s)"), QStringLiteral("d"));
    return QStringLiteral("Age: ") + age + u' ';
}

}  // namespace

QString FixTagForNCA(const QString& tag, bool nineDigit) {
    const QString t = tag.trimmed();
    // Only an exact 8-character tag is padded: "12345678" becomes "012345678". Other lengths are
    // returned trimmed but otherwise unchanged.
    if (nineDigit && t.size() == 8) return u'0' + t;
    return t;
}

// Returns true at the first tag that is nine or more characters after FixTagForNCA. An empty list
// gives false.
bool AnyNineDigitTag(const QStringList& tags, bool nineDigit) {
    for (const QString& t : tags)
        if (FixTagForNCA(t, nineDigit).size() >= 9) return true;
    return false;
}

QStringList KcrRecordLines(const QList<TKcrAnimal>& animals, const TRecordOptions& o) {
    QStringList out;
    for (const TKcrAnimal& a : animals) {
        // EID, HERD, CLASS, DOR, TOR, WGHT, RPL, BRY, EST, LSK, SB
        QString wght, bry;
        // The VID is split at its first dash: "09-0012" gives WGHT "0012" (at most four characters
        // after the dash) and BRY "09". With no dash, or a dash in first place, both stay empty.
        if (a.vid) {
            const QString vid = V(*a.vid);
            const qsizetype dash = vid.indexOf(u'-');
            if (dash > 0) {
                wght = vid.mid(dash + 1, 4);
                bry = vid.left(dash);
            }
        }
        // Eleven fields. HERD is always "*Do not Use*", and DOR, TOR and RPL are sent empty.
        out << QStringList{V(FixTagForNCA(a.tag, o.nineDigit)),
                           QStringLiteral("*Do not Use*"),
                           V(a.classDesc),
                           {},
                           {},
                           wght,
                           {},
                           bry,
                           V(o.establishment),
                           ReaderKeeperKey(a.lskeepKey),
                           V(a.sbCde)}
                   .join(u';');
    }
    return out;
}

QStringList HistoryFields(const TExtendedAnimal& a, const QDate& today) {
    QStringList f;
    QString first = Age(a.birthDate, today);
    QStringList entries;
    if (!a.calves.isEmpty()) {
        // Calves take precedence over weighings. The count is the full number: seven calves give
        // "7 x Calf", but only five entries follow.
        first += QString::number(a.calves.size()) + QStringLiteral(" x Calf");
        for (const TCalf& c : a.calves) {
            if (entries.size() == 5) break;
            entries << V(c.tag) + u' ' +
                           (c.birthDate.isValid() ? MonthYear(c.birthDate, false)
                                                  : QStringLiteral("??? ??")) +
                           u' ' + V(c.gender);
        }
    } else if (!a.weighings.isEmpty()) {
        first += QString::number(a.weighings.size()) + QStringLiteral(" x Wgh");
        for (const TWeighing& w : a.weighings) {
            if (entries.size() == 5) break;  // the reader has five fields for them
            // A weighing of 0 or less still takes one of the five places, as an empty entry.
            entries << (w.weight > 0 ? MonthYear(w.readDate, true) + u' ' + QString::number(w.weight) +
                                           QStringLiteral("kg")
                                     : QString());
        }
    }
    f << first;
    // Pads to exactly six fields, so every line has the same number of fields whatever the number
    // of entries.
    for (int i = 0; i < 5; ++i) f << (i < entries.size() ? entries[i] : QString());
    return f;
}

QStringList ExtendedRecordLines(const QList<TExtendedAnimal>& animals, const TRecordOptions& o) {
    QStringList out;
    for (const TExtendedAnimal& a : animals) {
        // EID, HERD, CLASS, DOR, TOR, WGHT, VID, SB, DOB, CMT, RMK, OHD, RPL, EST,
        // LSK, DAM, then VAR1 to VAR6 when the program declares them.
        QStringList f{V(FixTagForNCA(a.tag, o.nineDigit)),
                      o.prepInGroups ? V(a.herd) : QStringLiteral("*Do not Use*"),
                      V(a.classDesc),
                      {},
                      {},
                      {},
                      a.vid ? V(*a.vid) : QString(),
                      V(a.sbCde),
                      a.birthDate.isValid() ? a.birthDate.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                      {},
                      V(a.remark),
                      V(a.herd).left(10).toUpper(),
                      {},
                      V(o.establishment),
                      ReaderKeeperKey(a.lskeepKey),
                      V(a.damTag)};
        // Without history, the line ends after DAM, with sixteen fields.
        if (o.history)
            for (const QString& h : HistoryFields(a, o.today)) f << ReaderValue(h);
        out << f.join(u';');
    }
    return out;
}

}  // namespace oxr
