/*
 * Reads run files of the static data update as a stream of blocks. Run reads one decoded line at a
 * time and collects TABLE=, KEY= and FIELDS= into the current block. At <DATA_BEGIN> it checks the
 * block with CheckRunBlock and hands it to the derived pass's BeginData. Each data line then goes
 * to Row as values from RunFileValues until <DATA_END>. The first message from the check,
 * BeginData or Row stops the whole pass with a line number. Each line is decoded on its own, as
 * ASCII, UTF-8 or Windows-1252.
 */
#include "RunFile.h"

#include "uGlobFunc.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace oxr {

namespace {

const QString kTableBegin = QStringLiteral("<TABLE_BEGIN>");
const QString kDeleteBegin = QStringLiteral("<DELETE_BEGIN>");
const QString kDataBegin = QStringLiteral("<DATA_BEGIN>");
const QString kDataEnd = QStringLiteral("<DATA_END>");

// 0x80 to 0x9F of Windows-1252; 0xA0 to 0xFF are the same as Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Names go into SQL text: a letter, then letters, digits, "_" or "$", at most
// the 31 characters the engine allows.
bool plainIdentifier(const QString& s) {
    // One letter and up to 30 more gives the 31-character limit; the anchors make the whole name
    // match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return re.match(s).hasMatch();
}

QStringList trimmedItems(const QStringList& list) {
    QStringList r;
    r.reserve(list.size());
    for (const QString& n : list) r << n.trimmed();
    return r;
}

}  // namespace

QString FromWindows1252(const QByteArray& bytes) {
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return s;
}

QString DecodeRunFileLine(const QByteArray& bytes) {
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // A line whose bytes are all below 0x80 reads the same in UTF-8 and Windows-1252, so it is
    // taken as it is.
    if (ascii) return QString::fromLatin1(bytes);
    // Stateless, so an error in one line leaves nothing for the next. Any invalid sequence sends
    // the whole line to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}

QStringList RunFileValues(const QString& line) {
    static const QRegularExpression yes(QStringLiteral("\"yes\""), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression no(QStringLiteral("\"no\""), QRegularExpression::CaseInsensitiveOption);
    QString s = line;
    // The swap runs before the split, so "yes" in quotes becomes "Y" wherever it stands; an
    // unquoted yes is only upper-cased to YES.
    s.replace(yes, QStringLiteral("\"Y\""));
    s.replace(no, QStringLiteral("\"N\""));
    QStringList values = SetSourceString(s.trimmed());
    for (QString& v : values) v = v.toUpper();
    return values;
}

QString CheckRunBlock(TRunBlock& b, const QString& path) {
    const QString where = QStringLiteral(" in ") + path;
    if (b.table.isEmpty()) return QStringLiteral("No TABLE= before <DATA_BEGIN>") + where;
    if (b.keys.isEmpty()) return QStringLiteral("No KEY= for table ") + b.table + where;
    if (b.fields.isEmpty()) return QStringLiteral("No FIELDS= for table ") + b.table + where;
    // The checks run in order and the first refusal is returned; the LIT_ prefix is compared in
    // any case.
    if (!plainIdentifier(b.table) || !b.table.toUpper().startsWith(QLatin1String("LIT_")))
        return QStringLiteral("Table name not accepted: ") + b.table + where;
    for (const QString& f : std::as_const(b.fields))
        if (!plainIdentifier(f))
            return QStringLiteral("Column name not accepted: ") + b.table + QLatin1Char('.') + f + where;
    // Cleared so that checking a block again does not collect positions twice. For example,
    // FIELDS=A,B,C with KEY=C,A gives keyPos 2 and 0.
    b.keyPos.clear();
    for (const QString& k : std::as_const(b.keys)) {
        const qsizetype pos = b.fields.indexOf(k);  // exact, case-sensitive, as the file writes it
        if (pos < 0)
            return QStringLiteral("Key column ") + k + QStringLiteral(" is not in FIELDS of table ") +
                   b.table + where;
        b.keyPos.push_back(static_cast<int>(pos));
    }
    return {};
}

bool TRunFilePass::readLine(QString& line) {
    if (file_.atEnd()) return false;
    QByteArray bytes = file_.readLine();
    if (bytes.isEmpty()) return false;  // a read error ends the file as well; Run tells them apart
    // LF and then CR are removed, so CR LF and LF endings both give the bare line.
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    line = DecodeRunFileLine(bytes);
    ++lineNo_;
    return true;
}

QString TRunFilePass::Run() {
    lineNo_ = 0;
    tableBegins_ = 0;
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly))
        return QStringLiteral("File: ") + path_ + QStringLiteral(" not available!");
    int blocks = 0;
    bool inBlock = false;  // between a block's begin and its <DATA_END>
    TRunBlock b;
    QString line;
    QString stop;
    while (stop.isEmpty() && readLine(line)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The values after the first "=", split by the comma rule; only the TABLE=, KEY= and
        // FIELDS= lines use them.
        const QStringList list = SetSourceString((eq < 0 ? line : line.mid(eq + 1)).trimmed());

        // Only <TABLE_BEGIN> lines are counted here; delete blocks still count in blocks below.
        if (line.contains(kTableBegin)) ++tableBegins_;
        if (line.contains(kTableBegin) || line.contains(kDeleteBegin)) {
            // A block names its own table, key and fields: nothing carries
            // over from the block before, where it could land in another table.
            b = TRunBlock();
            b.deleteMode = line.contains(kDeleteBegin);
            ++blocks;
            inBlock = true;
        }
        if (line.contains(QLatin1String("TABLE="))) {
            b.table = list.value(0).trimmed();
            // blocks numbers the blocks from 1; a TABLE= line before any begin marker passes 0.
            TableNamed(blocks);
        }
        if (line.contains(QLatin1String("KEY="))) b.keys = trimmedItems(list);
        if (line.contains(QLatin1String("FIELDS="))) b.fields = trimmedItems(list);
        if (line.contains(kDataBegin)) {
            QString refused = CheckRunBlock(b, path_);
            if (refused.isEmpty()) refused = BeginData(b);
            if (!refused.isEmpty()) {
                stop = refused + QStringLiteral(" (Line: ") + QString::number(lineNo_) + QLatin1Char(')');
                break;
            }
            bool ended = false;
            while (readLine(line)) {
                if (line.contains(kDataEnd)) {
                    ended = true;
                    break;
                }
                stop = Row(b, TRunRow{lineNo_, line, RunFileValues(line)});
                if (!stop.isEmpty()) break;
            }
            // Without <DATA_END>, inBlock stays true; if no message stopped the pass, the end of
            // Run reports the open block.
            if (!ended) break;  // stopped by a row, or the file ends inside the data lines
            inBlock = false;
        }
    }
    // readLine treats a read error as the end of the file, so the error state decides between the
    // two.
    const bool readError = file_.error() != QFileDevice::NoError;
    file_.close();
    if (!stop.isEmpty()) return stop;
    if (readError)
        return QStringLiteral("The update file ") + path_ + QStringLiteral(" could not be read to its end");
    // inBlock is also true for a block that was begun but had no <DATA_BEGIN> before the file
    // ended.
    if (inBlock)
        return QStringLiteral("The update file ") + path_ +
               QStringLiteral(" ends inside a table block, no action will be taken!");
    return {};
}

}  // namespace oxr
