#pragma once
// The register file two keepers exchange: a departure (or arrival) register
// written by one, read into the counterpart register of the same permit by
// the other. Comma-separated lines ended by CR LF: a header "H" line with the
// sender's contact details, one "D" line per animal and a "Q" trailer with the
// number of lines before it.
#include "ContactDetails.h"
#include "IndexIterator.h"

#include <QByteArray>
#include <QIODevice>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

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

// The tags of a file's animals, kept as the bytes of one block: a large file
// names a million of them. Iterates as QStrings.
class TRegisterFileTags {
public:
    using const_iterator = TIndexIterator<TRegisterFileTags, QString>;

    void append(const QString& tag);
    QString operator[](size_t i) const;
    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, ends_.size()}; }

private:
    QByteArray bytes_;              // the tags in UTF-8, one after the other
    std::vector<qsizetype> ends_;  // where each ends in bytes_
};

struct TRegisterFileImport {
    TRegisterFileCheck check = TRegisterFileCheck::BadFormat;
    TRegisterFileTags tags;  // tags of the "D" lines for the permit with animal type 1
    // Where a refused file broke the format: the file's name, the line (from
    // 1; 0 for the file as a whole), that line as read and what is wrong with it.
    QString file;
    int line = 0;
    QString lineText;
    QString reason;
};
// Reads the file a line at a time. A file whose first line is not a header,
// whose last non-empty line is not the "Q" trailer (none at all, or a line
// after it), whose trailer counts other than the lines before it, or with a
// line ended by a CR alone is refused whole. `file` names it in the refusal.
TRegisterFileImport ReadRegisterFile(QIODevice& device, const QString& file, const QString& permit);
// The same for a file's bytes.
TRegisterFileImport ParseRegisterFile(const QByteArray& content, const QString& permit);
// What the user is told of a refused file: "The file Format in incorrect!",
// "Nothing will be imported." and, on a line of its own, the file and the
// line that broke the format.
QString RegisterFileRefusal(const TRegisterFileImport& refused);

}  // namespace oxr
