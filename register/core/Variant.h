#pragma once
// Tagged value and list type used wherever the register passes column names
// and values around (the generic record operations, query parameters and rows).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

namespace oxr {

class Variant;
using VariantArray = std::vector<Variant>;

class Variant {
public:
    enum class Kind { Null, Integer, Float, Text, Date, DateTime, Array };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(long v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const QString& v) : v_(v) {}
    Variant(const char* v) : v_(QString::fromUtf8(v)) {}
    Variant(const QDate& v) : v_(v) {}
    // A local date and time is kept as its wall clock (see WallClock).
    Variant(const QDateTime& v);
    // The wall clock of this machine's zone, as a dialect-1 DATE column holds it.
    Variant(const QDate& date, const QTime& time) : v_(WallClock{date, time}) {}
    Variant(VariantArray v) : v_(std::move(v)) {}

    // Array built like a zero-based variant array constructor: {"TAG_NO", "ESTAB_CDE"}.
    static Variant List(std::initializer_list<Variant> items) { return Variant(VariantArray(items)); }
    static Variant Names(const QStringList& names);

    Kind kind() const { return v_.index() == kWallClock ? Kind::DateTime : static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isText() const { return kind() == Kind::Text; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Float; }
    bool isDate() const { return kind() == Kind::Date || kind() == Kind::DateTime; }

    // Array access (an array of n elements has low bound 0 and high bound n-1,
    // except GET_REC results, which carry their own low bound of 1).
    const VariantArray& array() const;
    VariantArray& array();
    int lowBound() const { return isArray() ? low_ : 0; }
    int highBound() const { return isArray() ? low_ + static_cast<int>(array().size()) - 1 : 0; }
    int count() const { return isArray() ? static_cast<int>(array().size()) : 1; }
    const Variant& operator[](int index) const { return array().at(static_cast<size_t>(index - low_)); }
    void setLowBound(int low) { low_ = low; }

    std::int64_t toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    QString toString() const;  // text form; Null gives an empty string
    QDate toDate() const;
    QDateTime toDateTime() const;
    QTime toTime() const;  // the time of day of a date and time; midnight for a date

    bool operator==(const Variant& o) const;
    bool operator==(const QString& s) const { return isText() && std::get<QString>(v_) == s; }
    bool operator==(const char* s) const { return *this == QString::fromUtf8(s); }

    // For test diagnostics.
    QString debugString() const;

private:
    // A local date and time without its QDateTime: making one looks up the
    // zone's offset (a system call or more each time), which a read of a
    // million dates cannot afford; most callers want the date or the text.
    // The QDateTime is made when asked for. Kind DateTime, as a QDateTime.
    struct WallClock {
        QDate date;
        QTime time;
        bool operator==(const WallClock& o) const { return date == o.date && time == o.time; }
    };
    static constexpr std::size_t kWallClock = 7;
    // The first seven alternatives follow Kind; a QDateTime is one of another
    // zone or offset.
    std::variant<std::monostate, std::int64_t, double, QString, QDate, QDateTime, VariantArray, WallClock> v_;
    int low_ = 0;
};

void PrintTo(const Variant& v, std::ostream* os);

}  // namespace oxr
