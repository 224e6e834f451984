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
        if (textCache_.isNull()) textCache_ = QLatin1String("");
    }
    return textCache_;
}

void TSQLQuery::syncNames() {
    const QString& text = Text();
    if (text == namesFor_) return;
    names_ = TranslateNamedParams(text).names;
    namesFor_ = text;
    // Parameters belong to the SQL text: a new text starts with none bound.
    QHash<QString, Variant> kept;
    for (const QString& n : names_)
        if (params_.contains(n)) kept.insert(n, params_.value(n));
    params_ = std::move(kept);
}

void TSQLQuery::SetParam(const QString& name, const Variant& value) {
    syncNames();
    QString key = name.toUpper();
    if (!names_.contains(key)) throw FbError(QStringLiteral("Parameter '%1' not found").arg(name));
    params_.insert(key, value);
}

Variant TSQLQuery::Param(const QString& name) const {
    return params_.value(name.toUpper());
}

QStringList TSQLQuery::ParamNames() const {
    return TranslateNamedParams(Text()).names;
}

std::vector<const Variant*> TSQLQuery::bind(FbDatabase::Prepared& p) {
    const NamedSql& named = connection_->Named(p);
    std::vector<const Variant*> values;
    values.reserve(static_cast<size_t>(named.positions.size()));
    for (const QString& n : named.positions) {
        auto it = params_.constFind(n);
        if (it == params_.constEnd()) throw FbError(QStringLiteral("No value for parameter '%1'").arg(n));
        values.push_back(&it.value());
    }
    return values;
}

void TSQLQuery::Open() {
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
    if (Eof() || i < 0 || i >= FieldCount()) return null;
    return rows_.rows[row_][static_cast<size_t>(i)];
}

const Variant& TSQLQuery::FieldByName(const QString& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (rows_.columns[i].compare(name, Qt::CaseInsensitive) == 0) return Field(i);
    throw FbError(QStringLiteral("Field '%1' not found").arg(name));
}

}  // namespace oxr
