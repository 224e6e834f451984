#include "uGlobFunc.h"

#include <limits>

namespace oxr {

// --- Clock -----------------------------------------------------------------

namespace {
NowProvider& nowProvider()
{
    static NowProvider p;
    return p;
}
}  // namespace

QDateTime Now()
{
    const NowProvider& p = nowProvider();
    return p ? p() : QDateTime::currentDateTime();
}

QDate Date() { return Now().date(); }

void SetNowProvider(NowProvider p) { nowProvider() = std::move(p); }

ScopedNow::ScopedNow(const QDateTime& fixed) : previous_(nowProvider())
{
    nowProvider() = [fixed] { return fixed; };
}

ScopedNow::~ScopedNow() { nowProvider() = std::move(previous_); }

// --- Date texts ----------------------------------------------------------------

namespace {
QString monthDayYear(const QDate& d, char sep)
{
    if (!d.isValid()) return {};
    return QString::asprintf("%02d%c%02d%c%04d", d.month(), sep, d.day(), sep, d.year());
}
}  // namespace

QString DB_Date(const QDate& Dat) { return monthDayYear(Dat, '-'); }
QString DB_Date(const QDateTime& Dat) { return monthDayYear(Dat.date(), '-'); }

QString DB_DateTime(const QDateTime& Dat)
{
    if (!Dat.isValid()) return {};
    const QTime t = Dat.time();
    return monthDayYear(Dat.date(), '-') + QString::asprintf(" %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

namespace uGlobal {
QString DB_Date(const QDate& Dat) { return monthDayYear(Dat, '/'); }
QString DB_Date(const QDateTime& Dat) { return monthDayYear(Dat.date(), '/'); }
}  // namespace uGlobal

// --- Field splitting ---------------------------------------------------------------

namespace {
QStringList& splitFields(const QString& s, QChar sep, QStringList& out)
{
    out.clear();
    const qsizetype n = s.size();
    const QChar quote(u'"');
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == quote) {
            ++i;
            // The field ends at the first quote followed by the separator, else
            // at a quote that closes the line, else at the end of the line.
            qsizetype end = -1;
            for (qsizetype j = i; j + 1 < n; ++j)
                if (s[j] == quote && s[j + 1] == sep) { end = j; break; }
            if (end >= 0) {
                out << s.mid(i, end - i);
                i = end + 2;
            } else if (n > i && s[n - 1] == quote) {
                out << s.mid(i, n - 1 - i);
                i = n;
            } else {
                out << s.mid(i);
                i = n;
            }
        } else {
            qsizetype end = s.indexOf(sep, i);
            if (end < 0) end = n;
            out << s.mid(i, end - i);
            i = end + 1;
        }
    }
    return out;
}
}  // namespace

QStringList& SetSourceString(const QString& s, QStringList& StrList) { return splitFields(s, u',', StrList); }
QStringList& SetSourceStringCommaPoint(const QString& s, QStringList& StrList) { return splitFields(s, u';', StrList); }

QStringList SetSourceString(const QString& s)
{
    QStringList l;
    return splitFields(s, u',', l);
}

QStringList SetSourceStringCommaPoint(const QString& s)
{
    QStringList l;
    return splitFields(s, u';', l);
}

QString Quote(const QString& inpStr) { return QLatin1Char('"') + inpStr.trimmed() + QLatin1Char('"'); }

bool IsStrANumber(const QString& S)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && S[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';
    if (i >= n) return false;
    // The magnitude may reach INT_MAX + 1, which only a negative number may have.
    long long v = 0;
    for (; i < n; ++i) {
        const char16_t c = S[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    return negative || v <= std::numeric_limits<int>::max();
}

}  // namespace oxr
