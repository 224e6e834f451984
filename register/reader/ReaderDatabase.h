#pragma once
// The database text "RDX.$$$" loaded with the observation program: one line
// per animal, its fields in the order of the program's TABLE, separated by
// ";". Every line carries exactly the TABLE's fields, so the reader manager
// puts each value in its column.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace oxr {

// With nineDigit an 8-character tag gets a leading "0"; otherwise the tag is
// written as stored.
QString FixTagForNCA(const QString& tag, bool nineDigit);

// An animal of the KCR push.
struct TKcrAnimal {
    QString tag;
    QString classDesc;           // ANML_CLASS.SHORT_DESC
    std::optional<QString> vid;  // "09-0012": WGHT 0012, BRY 09
    QString lskeepKey;
    QString sbCde;
};

struct TCalf {
    QDate birthDate;  // invalid when unknown
    QString tag;
    QString gender;  // ANML_CLASS.GEND
};

struct TWeighing {
    QDate readDate;
    double weight = 0;
};

// An animal of the extended program.
struct TExtendedAnimal {
    QString tag;
    QString herd;  // SUB_HERD.SHORT_DESC
    QString classDesc;
    std::optional<QString> vid;
    QString sbCde;
    QDate birthDate;  // invalid when null
    QString remark;
    QString lskeepKey;
    QString damTag;              // empty without a dam
    QList<TCalf> calves;         // newest first
    QList<TWeighing> weighings;  // newest first, weights above 0
};

struct TRecordOptions {
    bool nineDigit = false;
    QString establishment;      // ESTAB_CDE
    bool prepInGroups = false;  // the herd's name instead of "*Do not Use*" (extended)
    bool history = false;       // `Weights` or `Dams`: the VAR1 to VAR6 fields
    QDate today;                // for the age
};

// Lines of "RDX.$$$" without line ends.
QStringList KcrRecordLines(const QList<TKcrAnimal>& animals, const TRecordOptions& options);
QStringList ExtendedRecordLines(const QList<TExtendedAnimal>& animals, const TRecordOptions& options);

// The six history fields: the age and the number of calves (or weighings),
// then the five latest of them.
QStringList HistoryFields(const TExtendedAnimal& animal, const QDate& today);

// True when a tag written (after FixTagForNCA) has 9 or more characters.
bool AnyNineDigitTag(const QStringList& tags, bool nineDigit);

}  // namespace oxr
