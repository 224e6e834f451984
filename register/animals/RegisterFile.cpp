/*
 * Writes and reads the register file. ContactComplete and ContactTelephone pick the sender's
 * details. RegisterFileAnimals gathers each animal of a register with its last weight up to the
 * movement day, and RegisterFileText turns a header and those animals into "H", "D" and "Q" lines.
 * ReadRegisterFile goes through a device line by line and keeps the tags of matching "D" lines in
 * a TRegisterFileTags block. At the first format break it throws the whole result away, keeping
 * only where it broke, and RegisterFileRefusal turns that record into the user's message.
 */
#include "RegisterFile.h"

#include "LineReader.h"
#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

#include <QBuffer>

namespace oxr {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}
}  // namespace

// Blanks count as missing: a name of spaces fails, and the telephone test goes through
// ContactTelephone, which trims as well.
bool ContactComplete(const TContactDetails& c) {
    return !c.name.trimmed().isEmpty() && !c.eMail.trimmed().isEmpty() && !ContactTelephone(c).isEmpty();
}

QString ContactTelephone(const TContactDetails& c) {
    // The first non-blank number wins and comes back trimmed; when all three are blank the result
    // is an empty string.
    for (const QString& t : {c.telWrk, c.cellNo, c.telHome})
        if (!t.trimmed().isEmpty()) return t.trimmed();
    return {};
}

QList<TRegisterFileAnimal> RegisterFileAnimals(TdmGlobal& dm, int registerNo, const QDate& movementDate) {
    QStringList sql;
    // Register_Animals is built as a list of lines and sent below as one statement joined by line
    // breaks.
    BuildSQLStatements(sql, SqlStatement::Register_Animals, registerNo);
    const ResultSet r = dm.SQLMain.Exec(sql.join(QLatin1Char('\n')));
    auto c = [&](const char* n) { return static_cast<size_t>(r.columns.indexOf(QString::fromLatin1(n))); };
    // The whole movement day counts: a weighing during that day is not after it.
    const QDateTime dayEnd(movementDate.addDays(1), QTime(0, 0));
    QList<TRegisterFileAnimal> l;
    for (const auto& row : r.rows) {
        TRegisterFileAnimal a;
        a.tag = row[c("TAG_NO")].toString().trimmed();
        a.animalType = static_cast<int>(row[c("ANIMAL_TYPE")].toInt());
        a.prodType = static_cast<int>(row[c("PRODTN_TYPE")].toInt());
        a.breed = static_cast<int>(row[c("ANML_BREED")].toInt());
        a.anmlClass = static_cast<int>(row[c("ANML_CLASS")].toInt());
        // One weight read per animal: the newest positive weight of any animal row with this tag,
        // read before the start of the next day. For a movement on 2 March, a reading at 18:00 on
        // 2 March counts; one at 00:00 on 3 March does not.
        const ResultSet w = dm.SQLMain.Exec(
            QStringLiteral("SELECT RFID_TRN.WGHT FROM RFID_TRN INNER JOIN ANIMAL ON (ANIMAL.ANIMAL_NO = "
                           "RFID_TRN.ANML_NO) WHERE ANIMAL.TAG_NO = :T AND RFID_TRN.WGHT > 0 AND "
                           "RFID_TRN.READ_DATE < :D ORDER BY RFID_TRN.READ_DATE DESCENDING"),
            {{"T", a.tag}, {"D", dayEnd}});
        // An animal never weighed carries 0 into the file.
        a.weight = w.rows.empty() ? 0 : w.rows[0][0].toDouble();
        l << a;
    }
    return l;
}

QByteArray RegisterFileText(const TRegisterFileHeader& h, const QList<TRegisterFileAnimal>& animals) {
    QStringList lines;
    // The header's fifth field is left empty and the sixth is always 0; dates are written day
    // first.
    lines << QStringList{quoted(QStringLiteral("H")),
                         quoted(h.contact.name.trimmed()),
                         quoted(ContactTelephone(h.contact)),
                         quoted(h.contact.eMail.trimmed()),
                         QString(),
                         QStringLiteral("0"),
                         h.exportDate.toString(QStringLiteral("dd/MM/yyyy")),
                         quoted(h.estabCde)}
                 .join(QLatin1Char(','));
    const QString date = h.movementDate.toString(QStringLiteral("dd/MM/yyyy"));
    for (const TRegisterFileAnimal& a : animals)
        lines << QStringList{quoted(QStringLiteral("D")),
                             quoted(h.permitNo),
                             a.tag,
                             QString::number(a.animalType),
                             QString::number(a.prodType),
                             QString::number(a.breed),
                             QString::number(a.anmlClass),
                             QStringLiteral("1"),
                             date,
                             QString::number(a.weight),
                             QString(),
                             QString()}
                     .join(QLatin1Char(','));
    // The trailer counts every line written before it. A header and three animals give "Q",4 as
    // the fifth line, and ReadRegisterFile checks that count against the trailer's line number
    // minus one.
    lines << quoted(QStringLiteral("Q")) + QLatin1Char(',') + QString::number(lines.size());
    // Every line ends with CR LF, the trailer included.
    return (lines.join(kCrLf) + kCrLf).toUtf8();
}

void TRegisterFileTags::append(const QString& tag) {
    // ends_ holds cumulative byte offsets: appending "AB" then "CDE" gives bytes_ "ABCDE" and
    // ends_ {2, 5}.
    bytes_ += tag.toUtf8();
    ends_.push_back(bytes_.size());
}

QString TRegisterFileTags::operator[](size_t i) const {
    // A tag runs from the end of the one before it (0 for the first) to its own end, so index 1
    // above reads three bytes from offset 2. There is no bounds check: i must be below size().
    const qsizetype from = i == 0 ? 0 : ends_[i - 1];
    return QString::fromUtf8(bytes_.constData() + from, ends_[i] - from);
}

TRegisterFileImport ReadRegisterFile(QIODevice& device, const QString& file, const QString& permit) {
    TRegisterFileImport result;
    result.file = file;
    // Every refusal starts a fresh result, so tags gathered before the break are dropped and check
    // stays BadFormat. Only the file name and the place of the break survive.
    auto refuse = [&](int line, const QString& text, const QString& reason) {
        result = TRegisterFileImport{};
        result.file = file;
        result.line = line;
        result.lineText = text;
        result.reason = reason;
        return result;
    };
    TLineReader reader(device, true);
    QByteArray bytes;
    int last = 0;  // the last non-empty line
    QString lastText;
    int trailer = 0, afterTrailer = 0;  // the latest "Q" line, the first non-empty line after it
    QString afterTrailerText;
    while (reader.Next(bytes)) {
        const int n = reader.LineNo();
        const QString line = QString::fromUtf8(bytes);
        // A line ended by a CR alone refuses the file at once, whatever follows.
        if (reader.LineEnd() == TLineReader::End::Cr)
            return refuse(n, line, QStringLiteral("the line is ended by a CR alone"));
        const QStringList f = SetSourceString(line);
        // The first line is only checked, never counted: it cannot become the last line, the
        // trailer or a source of tags.
        if (n == 1) {
            if (f.value(0) != u"H" && f.size() != 8)
                return refuse(n, line, QStringLiteral("the first line is not the \"H\" header"));
            continue;
        }
        // Blank lines after the first are skipped, but they keep their line numbers, so they still
        // count toward the trailer's total.
        if (line.trimmed().isEmpty()) continue;
        last = n;
        lastText = line;
        // A later "Q" line clears the line recorded after an earlier one, so only lines after the
        // latest trailer count as following it.
        if (f.value(0) == u"Q") {
            trailer = n;
            afterTrailer = 0;
        } else if (trailer && !afterTrailer) {
            afterTrailer = n;
            afterTrailerText = line;
        }
        bool typeOk = false;
        // Only "D" lines of this permit whose fourth field reads as the integer 1 give a tag.
        // Other lines still pass the format checks but import nothing.
        if (f.value(0) == u"D" && f.value(1) == permit && f.value(3).trimmed().toInt(&typeOk) == 1 && typeOk)
            result.tags.append(f.value(2).trimmed());
    }
    if (reader.Failed())
        return refuse(reader.LineNo(), QString(), QStringLiteral("the file could not be read to its end"));
    // A line number still at 0 means the reader gave no line at all.
    if (reader.LineNo() == 0) return refuse(0, QString(), QStringLiteral("the file is empty"));
    // last stays 0 when no line after the first held any text.
    if (last == 0) return refuse(1, QString(), QStringLiteral("the file ends without the \"Q\" trailer"));
    const QStringList f = SetSourceString(lastText);
    // When the last non-empty line is not a trailer but a trailer came earlier, the refusal points
    // at the first line after that trailer rather than at the end.
    if (f.value(0) != u"Q") {
        if (afterTrailer) return refuse(afterTrailer, afterTrailerText, QStringLiteral("a line follows the trailer"));
        return refuse(last, lastText, QStringLiteral("the file ends without the \"Q\" trailer"));
    }
    bool ok = false;
    const int count = f.value(1).trimmed().toInt(&ok);
    if (!ok || count != last - 1)
        return refuse(last, lastText,
                      QStringLiteral("the trailer counts %1 lines, %2 come before it").arg(f.value(1).trimmed()).arg(last - 1));
    result.check = TRegisterFileCheck::Ok;
    return result;
}

TRegisterFileImport ParseRegisterFile(const QByteArray& content, const QString& permit) {
    // QBuffer takes a non-const QByteArray, hence the copy. The file name passed on is empty, so
    // the refusal names no file.
    QByteArray bytes = content;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadRegisterFile(buffer, QString(), permit);
}

QString RegisterFileRefusal(const TRegisterFileImport& r) {
    QString where = r.file;
    if (r.line > 0) where += QStringLiteral(", line %1").arg(r.line);
    where += QStringLiteral(": ") + r.reason;
    // A line of a damaged file may be long or hold no text at all.
    const QString text = r.lineText.left(120);
    // Only the first 120 characters are shown, with "..." when more were cut. A blank line adds no
    // text.
    if (!text.trimmed().isEmpty()) where += QStringLiteral(": ") + text + (r.lineText.size() > 120 ? QStringLiteral("...") : QString());
    return QStringLiteral("The file Format in incorrect!") + kCrLf + QStringLiteral("Nothing will be imported.") +
           kCrLf + where;
}

}  // namespace oxr
