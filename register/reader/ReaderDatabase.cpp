#include "ReaderDatabase.h"

#include <QLocale>

#include "ReaderPrograms.h"
#include "uGlobFunc.h"

namespace oxr {

namespace {

QString V(const QString& value) {
    return ReaderValue(value).trimmed();
}

// Month names in English whatever the system's language: the reader shows them.
QString MonthYear(const QDate& d, const QString& format) {
    return QLocale::c().toString(d, format);
}

QString Age(const QDate& birth, const QDate& today) {
    if (!birth.isValid()) return QStringLiteral("Age: ? ");
    QString age = DateTimeDiffString(today, birth);
    age.replace(QStringLiteral("year(s)"), QStringLiteral("y"))
        .replace(QStringLiteral("month(s)"), QStringLiteral("m"))
        .replace(QStringLiteral("days"), QStringLiteral("d"))
        .replace(QStringLiteral("day(s)"), QStringLiteral("d"));
    return QStringLiteral("Age: ") + age + u' ';
}

}  // namespace

QString FixTagForNCA(const QString& tag, bool nineDigit) {
    const QString t = tag.trimmed();
    if (nineDigit && t.size() == 8) return u'0' + t;
    return t;
}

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
        if (a.vid) {
            const QString vid = V(*a.vid);
            const qsizetype dash = vid.indexOf(u'-');
            if (dash > 0) {
                wght = vid.mid(dash + 1, 4);
                bry = vid.left(dash);
            }
        }
        out << QStringList{V(FixTagForNCA(a.tag, o.nineDigit)),
                           QStringLiteral("*Do not Use*"),
                           V(a.classDesc),
                           {},
                           {},
                           wght,
                           {},
                           bry,
                           V(o.establishment),
                           V(a.lskeepKey),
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
        first += QString::number(a.calves.size()) + QStringLiteral(" x Calf");
        for (const TCalf& c : a.calves)
            entries << V(c.tag) + u' ' +
                           (c.birthDate.isValid() ? MonthYear(c.birthDate, QStringLiteral("MMM yy"))
                                                  : QStringLiteral("??? ??")) +
                           u' ' + V(c.gender);
    } else if (!a.weighings.isEmpty()) {
        first += QString::number(a.weighings.size()) + QStringLiteral(" x Wgh");
        for (const TWeighing& w : a.weighings)
            entries << (w.weight > 0 ? MonthYear(w.readDate, QStringLiteral("dd MMM yy")) + u' ' +
                                           QString::number(w.weight) + QStringLiteral("kg")
                                     : QString());
    }
    f << first;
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
                      V(a.lskeepKey).left(10).toUpper(),
                      V(a.damTag)};
        if (o.history)
            for (const QString& h : HistoryFields(a, o.today)) f << ReaderValue(h);
        out << f.join(u';');
    }
    return out;
}

}  // namespace oxr
