#pragma once
// A pooled query in the manner the register's functions use them: replace the
// SQL lines, bind parameters by name, open or execute, read the rows.
#include "FbDatabase.h"

#include <vector>

namespace oxr {

class TSQLQuery {
public:
    explicit TSQLQuery(QString name = {}, FbDatabase* connection = nullptr)
        : name_(std::move(name)), connection_(connection) {}

    const QString& Name() const { return name_; }
    void SetConnection(FbDatabase* c) {
        Close();
        connection_ = c;
    }
    FbDatabase* Connection() const { return connection_; }

    QStringList SQL;  // the lines of the statement; joined with line ends when run

    void Close();  // drops the rows; parameters stay until the SQL text changes
    void ClearParams() { bound_.assign(bound_.size(), false); }
    // Binds a value to every occurrence of :name. An unknown name throws FbError.
    void SetParam(const QString& name, const Variant& value);
    Variant Param(const QString& name) const;
    QStringList ParamNames() const;

    void Open();    // SELECT: reads every row; throws FbError
    int ExecSQL();  // other statements; returns the rows affected; throws FbError

    bool Active() const { return active_; }
    bool Eof() const { return !active_ || row_ >= rows_.rows.size(); }
    bool IsEmpty() const { return rows_.rows.empty(); }
    void First() { row_ = 0; }
    void Next() {
        if (row_ < rows_.rows.size()) ++row_;
    }
    int RecordCount() const { return static_cast<int>(rows_.rows.size()); }
    int FieldCount() const { return static_cast<int>(rows_.columns.size()); }
    QString FieldName(int i) const { return rows_.columns.value(i); }
    bool HasField(const QString& name) const;
    const Variant& Field(int i) const;
    const Variant& FieldByName(const QString& name) const;  // throws FbError for an unknown column
    const ResultSet& Rows() const { return rows_; }

    // The SQL lines as one text (kept while the lines stay the same, since a
    // loop binding many parameters asks for it for every one of them).
    const QString& Text() const;

private:
    std::vector<const Variant*> bind(FbDatabase::Prepared& p);
    void syncNames();
    int slotOf(const QString& name) const;  // index into names_, or -1

    QString name_;
    FbDatabase* connection_;
    // One slot per distinct parameter name of the text: a loop that binds and
    // runs the same statement row after row neither hashes nor allocates.
    std::vector<Variant> values_;
    std::vector<bool> bound_;
    std::vector<int> positionSlots_;  // slot of each marker, in order
    mutable QStringList textLines_;   // SQL lines that textCache_ was joined from
    mutable QString textCache_;
    QString namesFor_;  // SQL text the parameter names were read from
    QStringList names_;
    ResultSet rows_;
    size_t row_ = 0;
    bool active_ = false;
};

}  // namespace oxr
