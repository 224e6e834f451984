#pragma once
// Small routines shared by every function of the register: tag-number checks,
// field splitting, date texts for SQL parameters, age texts, file-name
// cleaning, list search and the reader drive. None of them keeps state except
// the clock provider and the volume source, which tests replace.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace oxr {

// --- Clock -----------------------------------------------------------------
// Every date and age routine asks Now() instead of the system clock, so that a
// test can fix the day.
using NowProvider = std::function<QDateTime()>;
QDateTime Now();
QDate Date();                          // Now().date()
void SetNowProvider(NowProvider p);    // empty: the system clock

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
QString DB_Date(const QDate& Dat);                // "MM-DD-YYYY"
QString DB_Date(const QDateTime& Dat);            // date part only
QString DB_DateTime(const QDateTime& Dat);        // "MM-DD-YYYY HH:MM:SS"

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

}  // namespace oxr
