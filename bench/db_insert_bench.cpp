// Inserts rows of ten columns into ANIMAL in one transaction five ways and
// prints rows per second, each against the bare Firebird OO API doing the same
// insert in the same run (one prepared statement, one message buffer; for
// the keys from GEN_KEY also against the bare insert reading each key with
// GEN_KEY's statement):
// a statement prepared once through the data layer, INS_REC in a loop, INS_REC
// with each key from GEN_KEY (the key's sequence), and a statement prepared
// anew for every row. Every way starts from a new, empty
// database (an insert into pages freed by a delete is slower, which would
// favour whichever way ran first) and the best of two runs counts, since the
// machine may be shared. Then GEN_KEY on ANIMAL with 10 and with 200,000 rows.
//   db_insert_bench [rows] [bare|layer|ins|inskey|naive|genkey]   (one part only, for profiling)
#include "Schemas.h"
#include "dGlobal.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace oxr;

namespace {

const QStringList kColumns = {"ANIMAL_NO", "TAG_NO",      "VID",       "ANIMAL_STAT", "ANIMAL_ACTIVE",
                              "TAG_TYPE",  "ANIMAL_TYPE", "ESTAB_CDE", "TAG_DATE",    "QTY"};

Variant rowValues(int i, int key) {
    return Variant::List({key, QString::number(100000000 + i), QStringLiteral("V%1").arg(i), "A", "A", 1, 1,
                          "E100", QDate(2024, 1, 1).addDays(i % 365), 1});
}
Variant rowValues(int i) {
    return rowValues(i, i);
}

// The same insert straight through the OO API: its own attachment, one
// prepared statement, one message buffer whose fields are written in place.
class BareInsert {
public:
    // With `keySql`, each row's key is the first column of that one-row select.
    BareInsert(const QString& path, const std::string& sql, const std::string& keySql = {})
        : master_(Firebird::fb_get_master_interface()), st_(master_->getStatus()) {
        Firebird::IUtil* util = master_->getUtilInterface();
        Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&st_, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st_, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st_, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st_, isc_dpb_config, "Providers=Engine12");
        Firebird::IProvider* prov = master_->getDispatcher();
        att_ = prov->attachDatabase(&st_, path.toUtf8().constData(), dpb->getBufferLength(&st_),
                                    dpb->getBuffer(&st_));
        prov->release();
        dpb->dispose();
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
        Firebird::ITransaction* t = att_->startTransaction(&st_, sizeof tpb, tpb);
        stmt_ = att_->prepare(&st_, t, 0, sql.c_str(), 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        if (!keySql.empty()) {
            key_ = att_->prepare(&st_, t, 0, keySql.c_str(), 1, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            keyMeta_ = key_->getOutputMetadata(&st_);
            keyBuf_.assign(keyMeta_->getMessageLength(&st_), 0);
            keyOffset_ = keyMeta_->getOffset(&st_, 0);
        }
        t->commit(&st_);
        meta_ = stmt_->getInputMetadata(&st_);
        buf_.assign(meta_->getMessageLength(&st_), 0);
        for (unsigned i = 0; i < meta_->getCount(&st_); ++i) off_.push_back(meta_->getOffset(&st_, i));
        util_ = util;
    }
    ~BareInsert() {
        if (key_) {
            keyMeta_->release();
            key_->free(&st_);
        }
        meta_->release();
        stmt_->free(&st_);
        att_->detach(&st_);
        st_.dispose();
    }
    void Begin() {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_wait};
        tra_ = att_->startTransaction(&st_, sizeof tpb, tpb);
    }
    void Commit() { tra_->commit(&st_); }
    void Insert(int i) {
        char tag[16], vid[16];
        const int tagLen = std::snprintf(tag, sizeof tag, "%d", 100000000 + i);
        const int vidLen = std::snprintf(vid, sizeof vid, "V%d", i);
        const QDate d = QDate(2024, 1, 1).addDays(i % 365);
        ISC_TIMESTAMP ts{util_->encodeDate(d.year(), d.month(), d.day()), 0};
        integer(0, key_ ? nextKey() : i);
        text(1, tag, tagLen);
        text(2, vid, vidLen);
        text(3, "A", 1);
        text(4, "A", 1);
        integer(5, 1);
        integer(6, 1);
        text(7, "E100", 4);
        std::memcpy(&buf_[off_[8]], &ts, sizeof ts);
        integer(9, 1);
        stmt_->execute(&st_, tra_, meta_, buf_.data(), nullptr, nullptr);
    }

private:
    ISC_LONG nextKey() {
        Firebird::IResultSet* rs = key_->openCursor(&st_, tra_, nullptr, nullptr, keyMeta_, 0);
        rs->fetchNext(&st_, keyBuf_.data());
        rs->close(&st_);
        ISC_LONG v;
        std::memcpy(&v, &keyBuf_[keyOffset_], 4);
        return v;
    }
    void integer(int f, ISC_LONG v) { std::memcpy(&buf_[off_[f]], &v, 4); }
    void text(int f, const char* s, int n) {
        const unsigned short len = static_cast<unsigned short>(n);
        std::memcpy(&buf_[off_[f]], &len, 2);
        std::memcpy(&buf_[off_[f] + 2], s, len);
    }

    Firebird::IMaster* master_;
    Firebird::ThrowStatusWrapper st_;
    Firebird::IUtil* util_ = nullptr;
    Firebird::IAttachment* att_ = nullptr;
    Firebird::ITransaction* tra_ = nullptr;
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IMessageMetadata* meta_ = nullptr;
    std::vector<unsigned char> buf_;
    std::vector<unsigned> off_;  // null indicators stay 0: every field has a value
    Firebird::IStatement* key_ = nullptr;
    Firebird::IMessageMetadata* keyMeta_ = nullptr;
    std::vector<unsigned char> keyBuf_;
    unsigned keyOffset_ = 0;
};

// Puts a new, empty register database in place and connects `dm` to it.
void freshDatabase(TdmGlobal& dm) {
    dm.SQLMain.Close();
    dm.SQLLookup.Close();
    QFile::remove(QStringLiteral("OXRKBV.FDB"));
    QFile::copy(QStringLiteral("EMPTY.FDB"), QStringLiteral("OXRKBV.FDB"));
    if (!dm.Connect("OXRKBV.FDB", "STATIC.FDB")) std::exit(1);
}

double report(const char* label, int rows, double secs, double reference) {
    const double rate = rows / secs;
    std::printf("%-28s %8d rows  %7.2f s  %9.0f rows/s", label, rows, secs, rate);
    if (reference > 0) std::printf("   %.2f of bare", rate / reference);
    std::printf("\n");
    return rate;
}

constexpr int kRuns = 2;

double timed(TdmGlobal& dm, int rows, const char* label, double reference,
             const std::function<bool(int)>& insert) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        freshDatabase(dm);
        dm.SQLMain.StartTransaction();
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= rows; ++i)
            if (!insert(i)) {
                std::fprintf(stderr, "%s: insert %d failed\n", label, i);
                return 0;
            }
        dm.SQLMain.Commit();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return report(label, rows, best, reference);
}

double bareInserts(const QString& path, const std::string& sql, int first, int rows,
                   const std::string& keySql = {}) {
    BareInsert bare(path, sql, keySql);
    QElapsedTimer t;
    t.start();
    bare.Begin();
    for (int i = first; i < first + rows; ++i) bare.Insert(i);
    bare.Commit();
    return t.nsecsElapsed() / 1e9;
}

// Seconds per GEN_KEY call over all of ANIMAL: the best of three batches of
// 200 calls (the first batch also reads the pages into this attachment's cache).
// Each call hands out a new key, from `expected` on.
double genKeyCall(TdmGlobal& dm, int expected) {
    double best = 1e300;
    for (int batch = 0; batch < 3; ++batch) {
        const int calls = 200;
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < calls; ++c)
            if (dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0) != expected++) {
                std::fprintf(stderr, "GEN_KEY gave the wrong key\n");
                return 0;
            }
        best = std::min(best, t.nsecsElapsed() / 1e9 / calls);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto want = [&](const char* w) { return only.isEmpty() || only == QLatin1String(w); };
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    CreateRegisterDatabase(dir.filePath("EMPTY.FDB"));
    CreateStaticDatabase(dir.filePath("STATIC.FDB"));
    TdmGlobal dm;
    const QString path = dir.filePath("OXRKBV.FDB");

    const QString sql =
        "INSERT INTO ANIMAL (" + kColumns.join(", ") + ") VALUES (:" + kColumns.join(", :") + ")";
    const std::string bareSql = TranslateNamedParams(sql).text;
    const Variant names = Variant::Names(kColumns);

    double reference = 0;
    if (want("bare") || only.isEmpty()) {
        double best = 1e300;
        for (int run = 0; run < kRuns; ++run) {
            freshDatabase(dm);
            best = std::min(best, bareInserts(path, bareSql, 1, rows));
        }
        reference = report("bare Firebird OO API", rows, best, 0);
    }
    // The same bare insert with each key read from the key's sequence by the
    // statement GEN_KEY runs: the reference for INS_REC with GEN_KEY.
    double keyedReference = 0;
    if (want("inskey")) {
        const std::string keySql =
            "SELECT GEN_ID(SEQ_ANIMAL_NO, 1), (SELECT MAX(ANIMAL_NO) FROM ANIMAL) FROM RDB$DATABASE";
        double best = 1e300;
        for (int run = 0; run < kRuns; ++run) {
            freshDatabase(dm);
            best = std::min(best, bareInserts(path, bareSql, 1, rows, keySql));
        }
        keyedReference = report("bare, key from the sequence", rows, best, reference);
    }
    if (want("layer"))
        timed(dm, rows, "layer prepared statement", reference, [&](int i) {
            FbDatabase::Prepared& p = dm.SQLMain.Prepare(sql);
            Variant v = rowValues(i);
            std::vector<const Variant*> params;
            for (int c = 0; c < kColumns.size(); ++c) params.push_back(&v[c]);
            dm.SQLMain.Execute(p, params);
            return true;
        });
    if (want("ins"))
        timed(dm, rows, "INS_REC loop", reference,
              [&](int i) { return dm.INS_REC("ANIMAL", names, rowValues(i), 0); });
    if (want("inskey")) {
        // The key from the key's sequence, as every new row of the program gets it.
        const double rate = timed(dm, rows, "INS_REC, key from GEN_KEY", reference, [&](int i) {
            const int key = dm.GEN_KEY("ANIMAL", "ANIMAL_NO", Variant(), Variant(), 0);
            return key == i && dm.INS_REC("ANIMAL", names, rowValues(i, key), 0);
        });
        if (keyedReference > 0)
            std::printf("%-28s %.2f of the bare insert with its key from the sequence\n", "", rate / keyedReference);
    }
    if (want("naive"))
        timed(dm, rows, "prepared per row", reference, [&](int i) {
            dm.SQLMain.ClearStatementCache();
            TSQLQuery& q = dm.QueryN(1);
            q.SQL = QStringList{sql};
            Variant v = rowValues(i);
            for (int c = 0; c < kColumns.size(); ++c) q.SetParam(kColumns[c], v[c]);
            q.ExecSQL();
            return true;
        });
    if (want("genkey")) {
        // The reference is the same call on a table of 10 rows.
        freshDatabase(dm);
        bareInserts(path, bareSql, 1, 10);
        const double small = genKeyCall(dm, 11);
        bareInserts(path, bareSql, 11, 200000 - 10);
        const double large = genKeyCall(dm, 200001);
        std::printf("GEN_KEY on 10 rows       %9.3f ms a call\n", small * 1e3);
        std::printf("GEN_KEY on 200,000 rows  %9.3f ms a call   %.2f times the 10-row call\n", large * 1e3,
                    large / small);
    }
    return 0;
}
