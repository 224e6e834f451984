/*
 * Keeps a statement as lines, its named parameters as slots and its rows behind a cursor. Text()
 * caches the joined lines, and syncNames reparses the names only when that text has changed,
 * carrying bound values over by name. Open and ExecSQL sync, prepare Text() on the connection and
 * pass bind's values, one per marker in marker order. Open keeps the rows, which Field and
 * FieldByName read at row_.
 */
#include "TSQLQuery.h"

namespace oxr {

void TSQLQuery::Close() {
    active_ = false;
    rows_ = {};
    row_ = 0;
}

const QString& TSQLQuery::Text() const {
    if (!(SQL == textLines_) || textCache_.isNull()) {
        textLines_ = SQL;
        textCache_ = SQL.join(QStringLiteral("\r\n"));
        // An empty line list can join to a null string; a non-null empty text keeps the isNull
        // test from rejoining on every call.
        if (textCache_.isNull()) textCache_ = QLatin1String("");
    }
    return textCache_;
}

void TSQLQuery::syncNames() {
    const QString& text = Text();
    if (text == namesFor_) return;
    NamedSql named = TranslateNamedParams(text);
    // Parameters belong to the SQL text: a new text starts with none bound,
    // apart from names it shares with the old one.
    std::vector<Variant> values(static_cast<size_t>(named.names.size()));
    std::vector<bool> bound(values.size(), false);
    // slotOf still reads the old names_ here. With old :A bound to 5 and new text :a, :b, slot 0
    // gets 5 and :b starts unbound.
    for (qsizetype i = 0; i < named.names.size(); ++i) {
        const int old = slotOf(named.names[i]);
        if (old >= 0 && bound_[size_t(old)]) {
            values[size_t(i)] = std::move(values_[size_t(old)]);
            bound[size_t(i)] = true;
        }
    }
    // Markers :x, :y, :x over names x, y give slots 0, 1, 0.
    positionSlots_.clear();
    for (const QString& n : named.positions)
        positionSlots_.push_back(static_cast<int>(named.names.indexOf(n)));
    names_ = std::move(named.names);
    values_ = std::move(values);
    bound_ = std::move(bound);
    namesFor_ = text;
}

int TSQLQuery::slotOf(const QString& name) const {
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].size() == name.size() && names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void TSQLQuery::SetParam(const QString& name, const Variant& value) {
    syncNames();
    const int slot = slotOf(name);
    if (slot < 0) throw FbError(QStringLiteral("Parameter '%1' not found").arg(name));
    values_[size_t(slot)] = value;
    bound_[size_t(slot)] = true;
}

// Does not sync, so it reads the text last synced; an unknown or unbound name gives Null.
Variant TSQLQuery::Param(const QString& name) const {
    const int slot = slotOf(name);
    return slot >= 0 && bound_[size_t(slot)] ? values_[size_t(slot)] : Variant();
}

QStringList TSQLQuery::ParamNames() const {
    return TranslateNamedParams(Text()).names;
}

std::vector<const Variant*> TSQLQuery::bind(FbDatabase::Prepared& p) {
    // The statement was prepared from Text(), whose markers syncNames read.
    const NamedSql& named = connection_->Named(p);
    if (named.positions.size() != static_cast<qsizetype>(positionSlots_.size()))
        throw FbError(QStringLiteral("Parameter count mismatch"));
    std::vector<const Variant*> values;
    values.reserve(positionSlots_.size());
    for (int slot : positionSlots_) {
        if (!bound_[size_t(slot)])
            throw FbError(QStringLiteral("No value for parameter '%1'").arg(names_[slot]));
        // Pointers into values_, valid until a slot changes; Execute uses them at once.
        values.push_back(&values_[size_t(slot)]);
    }
    return values;
}

void TSQLQuery::Open() {
    // Closing first leaves the query inactive if preparing or executing throws.
    Close();
    if (!connection_) throw FbError(QStringLiteral("Query has no connection"));
    syncNames();
    FbDatabase::Prepared& p = connection_->Prepare(Text());
    rows_ = connection_->Execute(p, bind(p));
    active_ = true;
}

int TSQLQuery::ExecSQL() {
    Close();
    if (!connection_) throw FbError(QStringLiteral("Query has no connection"));
    syncNames();
    FbDatabase::Prepared& p = connection_->Prepare(Text());
    int affected = 0;
    connection_->Execute(p, bind(p), &affected);
    return affected;
}

bool TSQLQuery::HasField(const QString& name) const {
    for (const QString& c : rows_.columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const Variant& TSQLQuery::Field(int i) const {
    static const Variant null;
    // Before Open, past the last row or outside the columns, a shared Null comes back instead of a
    // throw.
    if (Eof() || i < 0 || i >= FieldCount()) return null;
    return rows_.rows[row_][static_cast<size_t>(i)];
}

const Variant& TSQLQuery::FieldByName(const QString& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (rows_.columns[i].compare(name, Qt::CaseInsensitive) == 0) return Field(i);
    throw FbError(QStringLiteral("Field '%1' not found").arg(name));
}

}  // namespace oxr
