#pragma once
// The data module: the two database connections, the pool of queries, the
// generic record operations and the one-second clock of the status panels.
#include "FbDatabase.h"
#include "TSQLQuery.h"
#include "Variant.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace oxr {

class TdmGlobal : public QObject {
    Q_OBJECT
public:
    explicit TdmGlobal(QObject* owner = nullptr);
    ~TdmGlobal() override;

    FbDatabase SQLMain;    // register database
    FbDatabase SQLLookup;  // static database
    FbDatabase SQLOXR1;    // spare; never opened

    TSQLQuery SQLQ{QStringLiteral("SQLQ")};
    TSQLQuery USQLQ{QStringLiteral("USQLQ")};
    std::array<std::unique_ptr<TSQLQuery>, 12> Query;  // Query1 .. Query12 are Query[0] .. Query[11]
    TSQLQuery QueryReport{QStringLiteral("QueryReport")};
    TSQLQuery SQLDataSet1{QStringLiteral("SQLDataSet1")};
    TSQLQuery LQuery1{QStringLiteral("LQuery1")};
    TSQLQuery LQuery2{QStringLiteral("LQuery2")};
    TSQLQuery LQuery3{QStringLiteral("LQuery3")};
    TSQLQuery OXR1Query1{QStringLiteral("OXR1Query1")};
    TSQLQuery OXR1Query2{QStringLiteral("OXR1Query2")};
    TSQLQuery& QueryN(int n) { return *Query.at(static_cast<size_t>(n - 1)); }  // QueryN(1) is Query1

    // Opens the register (A) and static (B) databases; an empty name leaves that
    // one closed. True when every database asked for is open. Shows
    // "Databases not connected" on False, and the engine's own text when the
    // engine refused a database.
    bool Connect(const QString& ADatabasePath, const QString& BDatabasePath);

    // Generic record operations. DB: 0 register database, 1 static database,
    // anything else keeps the query on its previous connection.
    // GEN_KEY: a key column of the register with a sequence (KeySequences,
    // no FieldList) gets a key no other writer gets; any other is
    // MAX(Field) + 1 among the rows FieldList selects. 0 on a failure.
    int GEN_KEY(const QString& Table, const QString& Field, const Variant& FieldList, const Variant& Values,
                int DB);
    bool INS_REC(const QString& Table, const Variant& FieldList, const Variant& Values, int DB);
    Variant GET_REC(const QString& Table, const Variant& SeekFieldList, const Variant& SeekValues,
                    const Variant& ReturnFieldList, int DB);
    int REC_EXIST(const QString& Table, const Variant& FieldList, const Variant& Values, int DB);
    int DEL_REC(const QString& Table, const Variant& FieldList, const Variant& Values, int DB);
    bool UPD_REC(const QString& Table, const Variant& FieldList, const Variant& Values,
                 const Variant& WhereFieldList, const Variant& WhereValues, int DB);
    // Rows the last successful UPD_REC changed (it succeeds with none matched).
    int LastRowsAffected() const { return lastRowsAffected_; }

    static bool ValidParams(const Variant& FieldList, const Variant& Values);
    static QString GenWhereClause(const Variant& FieldList);
    static QString FieldNames(bool Params, const Variant& FieldList);

    // Status panels written by the clock, set by whichever form is open.
    using Panel = std::function<void(const QString&)>;
    void SetTimeDisplay(Panel p) { FTimeDisp = std::move(p); }
    void SetDateDisplay(Panel p) { FDateDisp = std::move(p); }
    void ClearDisplays() {
        FTimeDisp = nullptr;
        FDateDisp = nullptr;
    }
    void Tick();  // what sysTimer does each second

    QTimer sysTimer;

private:
    int lastRowsAffected_ = 0;
    void useConnection(TSQLQuery& q, int DB);
    void bindList(TSQLQuery& q, const Variant& FieldList, const Variant& Values, bool stripNot);
    void writeErrorLogs(const TSQLQuery& q, const Variant& Values, bool insert);

    Panel FTimeDisp, FDateDisp;
};

// The data module of this run (created by the main window).
extern TdmGlobal* dmGlobal;

}  // namespace oxr

namespace oxr {
struct TStartOptions;
// The connection steps of the main window's start: the multi-user notice,
// Connect, and the error box when it failed. False means the program must end.
bool StartConnection(const TStartOptions& options, TdmGlobal& dm);
}  // namespace oxr
