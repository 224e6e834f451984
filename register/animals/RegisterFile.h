#pragma once
// The register file two keepers exchange: a departure (or arrival) register
// written by one, read into the counterpart register of the same permit by
// the other. Comma-separated lines ended by CR LF: a header "H" line with the
// sender's contact details, one "D" line per animal and a "Q" trailer with the
// number of lines before it.
#include "ContactDetails.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace oxr {

class TdmGlobal;

// Name, e-mail and one telephone number are needed (blanks do not count).
bool ContactComplete(const TContactDetails& c);
// TEL_WRK, else CELL_NO, else TEL_HOME.
QString ContactTelephone(const TContactDetails& c);

struct TRegisterFileAnimal {
    QString tag;
    int animalType = 0, prodType = 0, breed = 0, anmlClass = 0;
    double weight = 0;
};
// The animals of a register in tag order, each with its latest weight
// recorded on or before the movement day (0 when none).
QList<TRegisterFileAnimal> RegisterFileAnimals(TdmGlobal& dm, int registerNo, const QDate& movementDate);

struct TRegisterFileHeader {
    TContactDetails contact;
    QDate exportDate;
    QString estabCde;
    QString permitNo;
    QDate movementDate;
};
QByteArray RegisterFileText(const TRegisterFileHeader& h, const QList<TRegisterFileAnimal>& animals);

enum class TRegisterFileCheck { Ok, BadFormat };
struct TRegisterFileImport {
    TRegisterFileCheck check = TRegisterFileCheck::BadFormat;
    QStringList tags;  // tags of the "D" lines for the permit with animal type 1
};
// A file whose header is not a header, whose last non-empty line is not the
// "Q" trailer, or whose trailer count is wrong, is refused whole.
TRegisterFileImport ParseRegisterFile(const QByteArray& content, const QString& permit);

}  // namespace oxr
