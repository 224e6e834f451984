#include "RegisterFile.h"

#include "dGlobal.h"
#include "uGlobFunc.h"
#include "uSQLStateMents.h"

namespace oxr {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}
}  // namespace

bool ContactComplete(const TContactDetails& c) {
    return !c.name.trimmed().isEmpty() && !c.eMail.trimmed().isEmpty() && !ContactTelephone(c).isEmpty();
}

QString ContactTelephone(const TContactDetails& c) {
    for (const QString& t : {c.telWrk, c.cellNo, c.telHome})
        if (!t.trimmed().isEmpty()) return t.trimmed();
    return {};
}

QList<TRegisterFileAnimal> RegisterFileAnimals(TdmGlobal& dm, int registerNo, const QDate& movementDate) {
    QStringList sql;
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
        const ResultSet w = dm.SQLMain.Exec(
            QStringLiteral("SELECT RFID_TRN.WGHT FROM RFID_TRN INNER JOIN ANIMAL ON (ANIMAL.ANIMAL_NO = "
                           "RFID_TRN.ANML_NO) WHERE ANIMAL.TAG_NO = :T AND RFID_TRN.WGHT > 0 AND "
                           "RFID_TRN.READ_DATE < :D ORDER BY RFID_TRN.READ_DATE DESCENDING"),
            {{"T", a.tag}, {"D", dayEnd}});
        a.weight = w.rows.empty() ? 0 : w.rows[0][0].toDouble();
        l << a;
    }
    return l;
}

QByteArray RegisterFileText(const TRegisterFileHeader& h, const QList<TRegisterFileAnimal>& animals) {
    QStringList lines;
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
    lines << quoted(QStringLiteral("Q")) + QLatin1Char(',') + QString::number(lines.size());
    return (lines.join(kCrLf) + kCrLf).toUtf8();
}

TRegisterFileImport ParseRegisterFile(const QByteArray& content, const QString& permit) {
    TRegisterFileImport result;
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.size() < 2) return result;
    const QStringList header = SetSourceString(lines.first());
    if (header.value(0) != u"H" && header.size() != 8) return result;
    const QStringList trailer = SetSourceString(lines.last());
    bool ok = false;
    const int count = trailer.value(1).trimmed().toInt(&ok);
    if (trailer.value(0) != u"Q" || !ok || count != lines.size() - 1) return result;
    for (int i = 1; i < lines.size() - 1; ++i) {
        const QStringList f = SetSourceString(lines[i]);
        bool typeOk = false;
        if (f.value(0) == u"D" && f.value(1) == permit && f.value(3).trimmed().toInt(&typeOk) == 1 && typeOk)
            result.tags << f.value(2).trimmed();
    }
    result.check = TRegisterFileCheck::Ok;
    return result;
}

}  // namespace oxr
