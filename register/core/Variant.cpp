/*
 * Implements Variant over a std::variant whose index equals the Kind for all but the trailing
 * WallClock. A local QDateTime is stored as a WallClock and is rebuilt as a QDateTime only by
 * toDateTime or by a comparison that needs it. Failed conversions return zero or an empty value
 * and report through ok where it is passed.
 */
#include "Variant.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace oxr {

Variant::Variant(const QDateTime& v) {
    // An invalid value, or one in UTC or another zone or offset, stays a QDateTime.
    if (v.isValid() && v.timeSpec() == Qt::LocalTime)
        v_ = WallClock{v.date(), v.time()};
    else
        v_ = v;
}

bool Variant::operator==(const Variant& o) const {
    // The low bound counts: equal elements with bounds 0 and 1 differ.
    if (low_ != o.low_) return false;
    // Same alternatives compare by value, arrays element by element. Across alternatives only a
    // wall clock and a QDateTime can match, so Integer 1 and Float 1.0 differ, as do a Date and a
    // DateTime at midnight.
    if (v_.index() == o.v_.index()) return v_ == o.v_;
    // A wall clock and a QDateTime of another zone meet at their instant.
    return kind() == Kind::DateTime && o.kind() == Kind::DateTime && toDateTime() == o.toDateTime();
}

Variant Variant::Names(const QStringList& names) {
    VariantArray a;
    a.reserve(static_cast<size_t>(names.size()));
    for (const QString& n : names) a.emplace_back(n);
    return Variant(std::move(a));
}

const VariantArray& Variant::array() const {
    if (!isArray()) throw std::logic_error("Variant is not an array");
    return std::get<VariantArray>(v_);
}

VariantArray& Variant::array() {
    if (!isArray()) throw std::logic_error("Variant is not an array");
    return std::get<VariantArray>(v_);
}

std::int64_t Variant::toInt(bool* ok) const {
    bool good = true;
    std::int64_t r = 0;
    switch (kind()) {
        case Kind::Integer:
            r = std::get<std::int64_t>(v_);
            break;
        case Kind::Float: {
            double d = std::get<double>(v_);
            // llround takes halves away from zero (2.5 gives 3, -2.5 gives -3). The bound keeps
            // the result inside std::int64_t, and NaN or infinity fails.
            if (std::isfinite(d) && std::fabs(d) < 9.2e18)
                r = static_cast<std::int64_t>(std::llround(d));
            else
                good = false;
            break;
        }
        case Kind::Text:
            // ' 42 ' gives 42; '4.2' fails.
            r = std::get<QString>(v_).trimmed().toLongLong(&good);
            break;
        case Kind::Date:
        case Kind::DateTime:
            // Whole-number form of a date: days since 30 Dec 1899, the day count stored files use.
            r = QDate(1899, 12, 30).daysTo(toDate());
            break;
        default:
            good = false;
    }
    if (ok) *ok = good;
    return good ? r : 0;
}

double Variant::toDouble(bool* ok) const {
    bool good = true;
    double r = 0;
    switch (kind()) {
        case Kind::Integer:
            r = static_cast<double>(std::get<std::int64_t>(v_));
            break;
        case Kind::Float:
            r = std::get<double>(v_);
            break;
        case Kind::Text:
            r = std::get<QString>(v_).trimmed().toDouble(&good);
            break;
        // Dates are not numbers here, unlike in toInt.
        default:
            good = false;
    }
    if (ok) *ok = good;
    return good ? r : 0;
}

QString Variant::toString() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return QString::number(std::get<std::int64_t>(v_));
        case Kind::Float:
            // Fifteen significant digits, so 0.1 prints as 0.1.
            return QString::number(std::get<double>(v_), 'g', 15);
        case Kind::Text:
            return std::get<QString>(v_);
        case Kind::Date:
            return std::get<QDate>(v_).toString(QStringLiteral("MM/dd/yyyy"));
        case Kind::DateTime: {
            const QTime t = toTime();
            const QString day = toDate().toString(QStringLiteral("MM/dd/yyyy"));
            // Exactly midnight prints as the date alone, the same as a Date.
            return t == QTime(0, 0) ? day : day + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
        }
        case Kind::Array: {
            QStringList parts;
            for (const Variant& v : array()) parts << v.toString();
            return parts.join(QStringLiteral(", "));
        }
    }
    return {};
}

QDate Variant::toDate() const {
    if (const auto* w = std::get_if<WallClock>(&v_)) return w->date;
    if (const auto* d = std::get_if<QDate>(&v_)) return *d;
    if (const auto* dt = std::get_if<QDateTime>(&v_)) return dt->date();
    return {};
}

QTime Variant::toTime() const {
    if (const auto* w = std::get_if<WallClock>(&v_)) return w->time;
    if (std::holds_alternative<QDate>(v_)) return QTime(0, 0);
    if (const auto* dt = std::get_if<QDateTime>(&v_)) return dt->time();
    return {};
}

QDateTime Variant::toDateTime() const {
    // The only place the wall clock pays for a local QDateTime and its zone lookup.
    if (const auto* w = std::get_if<WallClock>(&v_)) return QDateTime(w->date, w->time);
    if (const auto* dt = std::get_if<QDateTime>(&v_)) return *dt;
    if (const auto* d = std::get_if<QDate>(&v_)) return QDateTime(*d, QTime(0, 0));
    return {};
}

QString Variant::debugString() const {
    switch (kind()) {
        case Kind::Null:
            return QStringLiteral("Null");
        case Kind::Text:
            return QLatin1Char('"') + toString() + QLatin1Char('"');
        case Kind::Array: {
            QStringList parts;
            for (const Variant& v : array()) parts << v.debugString();
            // The low bound comes first and texts are quoted: List({1, "x"}) gives [0: 1, "x"].
            return QStringLiteral("[%1: ").arg(low_) + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        default:
            return toString();
    }
}

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.debugString().toStdString();
}

}  // namespace oxr
