#pragma once
// Run files of the static data update, read as a stream: one line is held at
// a time, whatever the size of the file.
//
// A run file is made of table blocks:
//   <TABLE_BEGIN> or <DELETE_BEGIN>   a block that inserts or updates, or deletes
//   TABLE=name                        its table
//   KEY=k1,k2,...                     the columns that find a row
//   FIELDS=f1,f2,...                  the columns of the data lines, in order
//   <DATA_BEGIN> ... <DATA_END>       one row per line
// Every other line is ignored. The markers are found anywhere in a line.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace oxr {

// The bytes as Windows-1252, the single-byte code page run files are written
// in when they are not UTF-8. The five bytes the code page leaves undefined
// become the control characters of the same number, as Windows reads them.
QString FromWindows1252(const QByteArray& bytes);

// One line of a run file as text: UTF-8 when its bytes are valid UTF-8, else
// Windows-1252. Decided line by line, so a stray byte spoils no other line.
QString DecodeRunFileLine(const QByteArray& bytes);

// The values of a data line: quoted yes and no (any case) become Y and N, the
// line is split by the comma rule and every value is upper case.
QStringList RunFileValues(const QString& line);

struct TRunBlock {
    bool deleteMode = false;
    QString table;            // as the file writes it
    QStringList keys;         // trimmed
    QStringList fields;       // trimmed
    std::vector<int> keyPos;  // position in fields of each key, set by CheckRunBlock
};

// Empty when the block at <DATA_BEGIN> may be applied; otherwise why it is
// refused. Table and column names go into SQL text, so only plain identifiers
// pass, and the table must be a static (LIT_) table. Sets keyPos.
QString CheckRunBlock(TRunBlock& block, const QString& path);

// One data line of a block.
struct TRunRow {
    int line = 0;        // in the file, from 1
    QString text;        // as read, without its line end
    QStringList values;  // RunFileValues of the text
};

// One reading of a run file from its start. A pass derived from this decides
// what the blocks and rows do; the reading, the block rules and the line count
// are the same for every pass.
class TRunFilePass {
public:
    explicit TRunFilePass(QString path) : path_(std::move(path)) {}
    virtual ~TRunFilePass() = default;

    // Reads the whole file. Empty when every block was read to its end;
    // otherwise the message that stopped the pass.
    QString Run();

    const QString& Path() const { return path_; }
    int LinesRead() const { return lineNo_; }  // 1-based number of the current line while running
    int TableBegins() const { return tableBegins_; }

protected:
    // At a block's <DATA_BEGIN>, after CheckRunBlock passed. A text stops the pass.
    virtual QString BeginData(const TRunBlock& block) = 0;
    // One data line of the block. A text stops the pass.
    virtual QString Row(const TRunBlock& block, const TRunRow& row) = 0;
    // A TABLE= line of the `blocks`-th block.
    virtual void TableNamed(int blocks) { (void)blocks; }

private:
    bool readLine(QString& line);

    const QString path_;
    QFile file_;
    int lineNo_ = 0;
    int tableBegins_ = 0;
};

}  // namespace oxr
