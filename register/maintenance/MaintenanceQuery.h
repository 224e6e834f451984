#pragma once
// Local queries of the maintenance functions: each call site owns its query
// object, so nothing a caller holds in a pooled query is clobbered.
#include "TSQLQuery.h"

#include <utility>
#include <vector>

namespace oxr {

using TQueryParams = std::vector<std::pair<QString, Variant>>;

inline void OpenQuery(TSQLQuery& q, FbDatabase& db, const QStringList& sql, const TQueryParams& params = {}) {
    q.Close();
    q.SetConnection(&db);
    q.SQL = sql;
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
}

// Rows affected.
inline int ExecQuery(FbDatabase& db, const QString& sql, const TQueryParams& params = {}) {
    TSQLQuery q(QString(), &db);
    q.SQL = QStringList{sql};
    for (const auto& [name, value] : params) q.SetParam(name, value);
    return q.ExecSQL();
}

}  // namespace oxr
