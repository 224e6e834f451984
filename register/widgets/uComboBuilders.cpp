#include "uComboBuilders.h"

#include "Dialogs.h"
#include "dGlobal.h"
#include "uSQLStateMents.h"

#include <QComboBox>
#include <QListWidget>
#include <QSet>

namespace oxr {

namespace {

// Runs `sql` on `q` over `db` with the given parameters.
void open(TSQLQuery& q, FbDatabase& db, const QStringList& sql,
          const std::vector<std::pair<QString, Variant>>& params = {}) {
    q.Close();
    q.SetConnection(&db);
    q.SQL = sql;
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
}

QStringList column(TSQLQuery& q, const QString& name) {
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(name).toString();
    return values;
}

// A value is "found" in a column when some entry of the column begins with it;
// every list of herds and keepers of the register matches this way.
bool found(const QStringList& columnValues, const QString& value) {
    for (const QString& c : columnValues)
        if (c.startsWith(value)) return true;
    return false;
}

struct Linked {
    QStringList keeperKeys;
    QList<int> keeperEdis;
    QStringList excludedHerds;
};

Linked readLinked(TdmGlobal& dm) {
    Linked l;
    TSQLQuery q;
    open(q, dm.SQLMain, {QStringLiteral("SELECT * FROM LSKEEP")});
    for (q.First(); !q.Eof(); q.Next()) {
        l.keeperKeys << q.FieldByName(QStringLiteral("LSKEEP_KEY")).toString();
        l.keeperEdis << static_cast<int>(q.FieldByName(QStringLiteral("LSKEEP_EDI")).toInt());
    }
    open(q, dm.SQLMain, {QStringLiteral("SELECT * FROM HERD_EXCLUDE")});
    l.excludedHerds = column(q, QStringLiteral("HERD_ID"));
    q.Close();
    return l;
}

void failed(const FbError& e) {
    Dialogs().Error(e.message());
}

template <typename Box>
void fill(Box* box, const TBoxItems& items, bool selectFirst);

template <>
void fill(QComboBox* box, const TBoxItems& items, bool selectFirst) {
    box->clear();
    for (const TBoxItem& i : items) box->addItem(i.text, i.key);
    box->setCurrentIndex(selectFirst && box->count() > 0 ? 0 : -1);
}

template <>
void fill(QListWidget* box, const TBoxItems& items, bool selectFirst) {
    box->clear();
    for (const TBoxItem& i : items) {
        auto* item = new QListWidgetItem(i.text, box);
        item->setData(Qt::UserRole, i.key);
    }
    box->setCurrentRow(selectFirst && box->count() > 0 ? 0 : -1);
}

}  // namespace

bool EstabComboItems(TdmGlobal& dm, TBoxItems& items) {
    items.clear();
    try {
        const Linked l = readLinked(dm);
        QSet<int> added;
        TSQLQuery estabs, herds;
        for (int k = 0; k < l.keeperKeys.size(); ++k) {
            QStringList sql;
            open(estabs, dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::EstabLink, l.keeperEdis[k], 0));
            for (estabs.First(); !estabs.Eof(); estabs.Next()) {
                const int edi = static_cast<int>(estabs.FieldByName(QStringLiteral("ESTAB_EDI")).toInt());
                if (added.contains(edi)) continue;
                bool qualifies = l.excludedHerds.isEmpty();
                if (!qualifies) {
                    open(herds, dm.SQLLookup,
                         {QStringLiteral(
                              "SELECT DISTINCT HERD_ID FROM LIT_HERD "
                              "INNER JOIN LIT_LSKEEP ON (LIT_HERD.LSKEEP_KEY = LIT_LSKEEP.LSKEEP_KEY) "),
                          QStringLiteral("WHERE (LIT_LSKEEP.LSKEEP_KEY = :KEEP_KEY) AND LIT_HERD.ESTAB_CDE = "
                                         ":ESTAB_CDE ")},
                         {{QStringLiteral("KEEP_KEY"), l.keeperKeys[k]},
                          {QStringLiteral("ESTAB_CDE"), estabs.FieldByName(QStringLiteral("ESTAB_CDE"))}});
                    for (const QString& herd : column(herds, QStringLiteral("HERD_ID")))
                        if (!found(l.excludedHerds, herd)) qualifies = true;
                    herds.Close();
                }
                if (!qualifies) continue;
                added.insert(edi);
                items.push_back({estabs.FieldByName(QStringLiteral("ESTAB_NAME")).toString().trimmed(), edi});
            }
            estabs.Close();
        }
        return true;
    } catch (const FbError& e) {
        failed(e);
        return false;
    }
}

bool KeeperForEstabComboItems(TdmGlobal& dm, const QString& Estab_Cde, TBoxItems& items) {
    items.clear();
    try {
        const Linked l = readLinked(dm);
        TSQLQuery q;
        QStringList sql;
        open(q, dm.SQLLookup, BuildSQLStatements(sql, SqlStatement::Keeper_For_Estab, 0, 0),
             {{QStringLiteral("ESTAB_CDE"), Estab_Cde}});
        QSet<QString> added;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString key = q.FieldByName(QStringLiteral("LSKEEP_KEY")).toString();
            if (added.contains(key)) continue;
            if (!found(l.keeperKeys, key)) continue;
            if (found(l.excludedHerds, q.FieldByName(QStringLiteral("HERD_ID")).toString())) continue;
            added.insert(key);
            items.push_back({q.FieldByName(QStringLiteral("FULL_NAME")).toString().trimmed(),
                             static_cast<int>(q.FieldByName(QStringLiteral("LSKEEP_EDI")).toInt())});
        }
        q.Close();
        return true;
    } catch (const FbError& e) {
        failed(e);
        return false;
    }
}

bool ComboItems(TdmGlobal& dm, const TComboQuery& c, TBoxItems& items) {
    items.clear();
    TSQLQuery q;
    try {
        open(q, c.DB == 1 ? dm.SQLLookup : dm.SQLMain, c.QStrings);
        // A wrong field name is an error even when there are no rows to show it.
        for (const QString& name : {c.Displ_Field, c.Key_Field, c.Second_Key})
            if (!name.isEmpty() && !q.HasField(name))
                throw FbError(QStringLiteral("Field '%1' not found").arg(name));
        for (q.First(); !q.Eof(); q.Next()) {
            const QString text = q.FieldByName(c.Displ_Field).toString();
            const int key = static_cast<int>(q.FieldByName(c.Key_Field).toInt());
            if (c.Second_Key.isEmpty())
                items.push_back({text, key});
            else
                items.push_back({text, QVariant::fromValue(TAcctId(
                                           key, static_cast<int>(q.FieldByName(c.Second_Key).toInt())))});
        }
        return true;
    } catch (const FbError& e) {
        failed(e);
        return false;
    }
}

bool BuildEstabComboBox(TdmGlobal& dm, QComboBox* Box) {
    TBoxItems items;
    const bool ok = EstabComboItems(dm, items);
    fill(Box, items, true);
    return ok;
}

bool BuildEstabComboBox(TdmGlobal& dm, QListWidget* Box) {
    TBoxItems items;
    const bool ok = EstabComboItems(dm, items);
    fill(Box, items, true);
    return ok;
}

bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QComboBox* Box) {
    TBoxItems items;
    const bool ok = KeeperForEstabComboItems(dm, Estab_Cde, items);
    fill(Box, items, false);
    return ok;
}

bool BuildKeeperForEstabComboBox(TdmGlobal& dm, const QString& Estab_Cde, QListWidget* Box) {
    TBoxItems items;
    const bool ok = KeeperForEstabComboItems(dm, Estab_Cde, items);
    fill(Box, items, false);
    return ok;
}

bool BuildComboBox(TdmGlobal& dm, QComboBox* Box, const TComboQuery& q) {
    TBoxItems items;
    const bool ok = ComboItems(dm, q, items);
    fill(Box, items, true);
    return ok;
}

bool BuildComboBox(TdmGlobal& dm, QListWidget* Box, const TComboQuery& q) {
    TBoxItems items;
    const bool ok = ComboItems(dm, q, items);
    fill(Box, items, true);
    return ok;
}

}  // namespace oxr
