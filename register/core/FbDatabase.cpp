/*
 * Wraps the Firebird client API for the program: it attaches to or creates databases, runs
 * transactions, prepares statements written with `:name` parameters and moves Variant values into
 * and out of the engine's message buffers. A call through Exec goes to Prepare, which looks up or
 * builds a cached Prepared (named parameters turned into `?`, metadata read once into
 * MessageLayout), then to Execute, which plans each value with planParam, may swap in rewritten
 * input metadata, fills the buffer with writeValue and reads rows with readValue. Every engine
 * call runs inside guarded, which turns engine exceptions into FbError with a kind of Conflict,
 * Duplicate or Other. Without a transaction started by StartTransaction, Prepare and Execute each
 * run in a short transaction of their own that they commit or roll back. Open connections are kept
 * in mutex-guarded sets so CloseAll can detach them at program end.
 */
#include "FbDatabase.h"

#include "InstallLayout.h"
#include "ProgramEnd.h"

#include <QFileInfo>
#include <firebird/Interface.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

using namespace Firebird;

namespace oxr {

namespace {

// The client reads its configuration once, at its first use, from the folder
// FIREBIRD names; child processes (gbak, isql-fb) inherit the same setting.
// The engine looks for its message file beside the configuration; the
// installed configuration folder holds none, so it is named apart.
void configureEngine() {
    const QString root = EngineConfigFolder();
    setenv("FIREBIRD", QFile::encodeName(root).constData(), 1);
    // The last argument 0 keeps a FIREBIRD_MSG already set in the environment; the engine home
    // folder is offered only when the configuration folder has no message file.
    if (!QFileInfo::exists(root + QStringLiteral("/firebird.msg")))
        setenv("FIREBIRD_MSG", QFile::encodeName(EngineHomeFolder()).constData(), 0);
}

IMaster* master() {
    // A function-local static is initialised once, so configureEngine sets the environment before
    // the first fb_get_master_interface call and never runs again; every engine use goes through
    // master(), so the client reads its configuration only after FIREBIRD is set.
    static IMaster* m = [] {
        configureEngine();
        return fb_get_master_interface();
    }();
    return m;
}
IUtil* util() {
    return master()->getUtilInterface();
}

// Compared with a field's character set in readValue and set on text overrides in Execute.
constexpr unsigned kCharsetUtf8 = 4;

QString statusText(const IStatus* st) {
    char buf[2048];
    // formatStatus takes a non-const status, hence the cast; the text is built in a fixed
    // 2048-byte buffer.
    util()->formatStatus(buf, sizeof buf, const_cast<IStatus*>(st));
    return QString::fromUtf8(buf);
}

// The kind of the first engine code of the status vector that names one.
FbErrorKind statusKind(const IStatus* st) {
    // The vector is read two slots at a time, type then value, and only isc_arg_gds entries are
    // looked at; a code not listed below is skipped and the search goes on, so a vector holding an
    // unlisted code followed by isc_lock_conflict still gives Conflict.
    const intptr_t* v = const_cast<IStatus*>(st)->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t type = v[0], code = v[1];
        v += 2;
        if (type != isc_arg_gds) continue;
        switch (code) {
            case isc_deadlock:
            case isc_lock_conflict:
            case isc_update_conflict:
            case isc_lock_timeout:
            case isc_concurrent_transaction:
                return FbErrorKind::Conflict;
            case isc_no_dup:
            case isc_unique_key_violation:
                return FbErrorKind::Duplicate;
            default:
                break;
        }
    }
    return FbErrorKind::Other;
}

// Runs `f` with a throwing status wrapper and turns engine errors into FbError.
template <typename F>
auto guarded(F&& f) {
    // Each call gets its own status object; the ThrowStatusWrapper makes any failing engine call
    // inside `f` throw FbException, and `raw` is disposed on the success path and on both error
    // paths.
    IStatus* raw = master()->getStatus();
    ThrowStatusWrapper status(raw);
    // The client opens its shared lock files in a loop that repeats while
    // errno says EINTR, even after a call that worked; an EINTR left by an
    // earlier system call that a signal interrupted (the event loop's poll)
    // makes a detach spin forever.
    errno = 0;
    try {
        // Lets one wrapper serve lambdas that return nothing and lambdas that return a handle or
        // value.
        if constexpr (std::is_void_v<decltype(f(status))>) {
            f(status);
            raw->dispose();
        } else {
            auto r = f(status);
            raw->dispose();
            return r;
        }
    } catch (const FbException& e) {
        // The text and kind are read from the exception's status before `raw` is disposed and the
        // FbError is thrown.
        QString text = statusText(e.getStatus());
        const FbErrorKind kind = statusKind(e.getStatus());
        raw->dispose();
        throw FbError(text, kind);
    } catch (...) {
        raw->dispose();
        throw;
    }
}

// A writer waits for rows another transaction holds, but never longer than
// `lockTimeout` seconds: then the statement fails and the user is told.
std::vector<unsigned char> readCommittedTpb(int lockTimeout) {
    // A timeout of 0 or below becomes 1 second. The TPB asks for read committed with rec_version
    // (the last committed version of a row is read instead of waiting on uncommitted ones) and
    // wait; the timeout follows as a length byte 4 and four bytes low byte first, so 300 gives 4,
    // 0x2C, 0x01, 0, 0.
    const auto t = static_cast<unsigned>(std::max(lockTimeout, 1));
    return {isc_tpb_version3,
            isc_tpb_write,
            isc_tpb_read_committed,
            isc_tpb_rec_version,
            isc_tpb_wait,
            isc_tpb_lock_timeout,
            4,
            static_cast<unsigned char>(t & 0xff),
            static_cast<unsigned char>((t >> 8) & 0xff),
            static_cast<unsigned char>((t >> 16) & 0xff),
            static_cast<unsigned char>((t >> 24) & 0xff)};
}

bool isTextType(unsigned t) {
    return t == SQL_TEXT || t == SQL_VARYING;
}
bool isIntType(unsigned t) {
    return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64;
}
bool isFloatType(unsigned t) {
    return t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT;
}

// The engine counts days from 17 Nov 1858 (Julian day 2400001) and times of
// day in ten-thousandths of a second: plain arithmetic, no call per value.
constexpr qint64 kIscDateJulianDay = 2400001;

ISC_DATE encodeDate(const QDate& d) {
    // The offset from the engine's day zero: 1 Jan 2000 is Julian day 2451545, so it is stored as
    // 51544.
    return static_cast<ISC_DATE>(d.toJulianDay() - kIscDateJulianDay);
}
ISC_TIME encodeTime(const QTime& t) {
    // Milliseconds times ten: 12:00:00 is 43,200,000 ms and goes in as 432,000,000.
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10;
}

QDate decodeDate(ISC_DATE d) {
    return QDate::fromJulianDay(d + kIscDateJulianDay);
}

QTime decodeTime(ISC_TIME t) {
    // Dividing by ten drops what lies below a millisecond: 12,345 units come back as 1,234 ms.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

double pow10(int n) {
    return std::pow(10.0, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Named parameters

NamedSql TranslateNamedParams(const QString& sql) {
    // One pass copies the SQL unchanged except for `:name` tokens outside quotes and comments,
    // which become `?`. `positions` gets one upper-cased name per placeholder in order, repeats
    // included, and `names` each name once in first-seen order: `WHERE A = :id OR B = :Id AND C =
    // ':x'` gives `WHERE A = ? OR B = ? AND C = ':x'`, positions [ID, ID] and names [ID].
    NamedSql out;
    QString text;
    text.reserve(sql.size());
    const int n = static_cast<int>(sql.size());
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    for (int i = 0; i < n;) {
        QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted literal or identifier; a doubled quote stays inside.
            int j = i + 1;
            // A quote with no closing partner runs to the end of the text, so the rest is copied
            // unchanged; `'it''s'` is copied as one literal.
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The comment runs up to the newline, which the next pass copies as an ordinary
            // character; without a newline it runs to the end.
            int j = static_cast<int>(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0) j = n;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = static_cast<int>(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            QString name = sql.mid(i + 1, j - i - 1).toUpper();
            out.positions << name;
            if (!out.names.contains(name)) out.names << name;
            text += QLatin1Char('?');
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    out.text = text.toUtf8().toStdString();
    return out;
}

// ---------------------------------------------------------------------------
// Prepared statements

namespace {

// Where each field of a message lies and what it holds, read once from its
// metadata: a row's worth of interface calls costs more than the copying.
struct MessageLayout {
    // The fields are parallel vectors indexed by field number. Read appends, so each layout is
    // read once from one metadata object; the layout does not release `meta`, whose owner is the
    // Prepared holding it.
    IMessageMetadata* meta = nullptr;
    unsigned length = 0;
    std::vector<unsigned> offsets, nullOffsets, types, lengths, charSets;
    std::vector<int> scales;

    void Read(IMessageMetadata* m, ThrowStatusWrapper& st) {
        meta = m;
        length = m->getMessageLength(&st);
        const unsigned n = m->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            offsets.push_back(m->getOffset(&st, i));
            nullOffsets.push_back(m->getNullOffset(&st, i));
            types.push_back(m->getType(&st, i));
            lengths.push_back(m->getLength(&st, i));
            charSets.push_back(m->getCharSet(&st, i));
            scales.push_back(m->getScale(&st, i));
        }
    }
    unsigned Count() const { return static_cast<unsigned>(offsets.size()); }
};

// Commits a transaction a single statement ran in. One whose commit fails
// (a DDL statement does its work then) is rolled back: left open, it would
// keep every row version it could see alive for the rest of the attachment.
void commitOwn(ITransaction* t) {
    // If the commit fails, the transaction is rolled back and, should that fail too, its handle is
    // released; the bare `throw` rethrows the commit's error, not the rollback's.
    try {
        guarded([&](ThrowStatusWrapper& st) { t->commit(&st); });
    } catch (...) {
        try {
            guarded([&](ThrowStatusWrapper& st) { t->rollback(&st); });
        } catch (...) {
            t->release();
        }
        throw;
    }
}

}  // namespace

// Owns the statement handle, both natural metadata objects and the metadata of every override, all
// given back in the destructor. `inTypes`, `inLengths` and `inScales` are the natural input types
// planParam compares values against. `inBuf` and `outBuf` are reused by each Execute of this
// statement.
struct FbDatabase::Prepared {
    NamedSql named;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    unsigned type = 0;
    std::vector<unsigned> inTypes, inLengths;
    std::vector<int> inScales;
    MessageLayout in, out;
    QStringList outAliases;
    // Input metadata rewritten for values of other types than the natural ones,
    // keyed by a signature of those types, so a loop binding the same kinds
    // builds it once.
    std::unordered_map<std::string, MessageLayout> overrides;
    std::vector<unsigned char> inBuf, outBuf;

    ~Prepared() {
        for (auto& [k, m] : overrides) m.meta->release();
        if (inMeta) inMeta->release();
        if (outMeta) outMeta->release();
        if (stmt) {
            try {
                // A statement that cannot be freed cleanly still has its handle released.
                guarded([&](ThrowStatusWrapper& st) { stmt->free(&st); });
                stmt = nullptr;
            } catch (...) {
                stmt->release();
            }
        }
    }
};

FbDatabase::FbDatabase() = default;

QString FbDatabase::EngineRoot() {
    // Calling master() first makes sure the engine's one-time environment setup has run.
    master();
    return EngineConfigFolder();
}

namespace {

// Attaches to (or creates) a database with the parameters `fill` puts into
// the DPB; the builder and the provider are released on every path.
template <typename Fill>
IAttachment* attach(ThrowStatusWrapper& st, const QString& path, bool create, Fill&& fill) {
    // `held` lives until attach returns, spanning the whole create or attach call. The DPB builder
    // starts empty and `fill` adds every parameter; an error raised while filling or attaching
    // throws through `st`, and the catch gives back the builder and provider before rethrowing.
    const EndingSignalsHeldBack held;
    IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    IProvider* prov = master()->getDispatcher();
    IAttachment* a = nullptr;
    try {
        fill(dpb);
        const QByteArray name = path.toUtf8();
        a = create
                ? prov->createDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                : prov->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (...) {
        dpb->dispose();
        prov->release();
        throw;
    }
    dpb->dispose();
    prov->release();
    return a;
}

// The open connections, for the end of the program. Never destroyed, so an
// exit handler finds it whatever the order of destruction.
std::mutex openMutex;
std::set<FbDatabase*>& openConnections() {
    // Allocated on the heap and never freed, as the comment above says, so no destruction order
    // can remove it from under an exit handler.
    static auto* open = new std::set<FbDatabase*>;
    return *open;
}
// Connections of other threads, which the end of the program leaves open.
std::set<FbDatabase*>& leftOpen() {
    static auto* left = new std::set<FbDatabase*>;
    return *left;
}

}  // namespace

// Moves the connection from the set CloseAll walks to the left-open set; while it is there, a
// later Open does not put it back.
void LeaveOpenAtProgramEnd(FbDatabase& db) {
    std::lock_guard<std::mutex> lock(openMutex);
    leftOpen().insert(&db);
    openConnections().erase(&db);
}

FbDatabase::~FbDatabase() {
    Close();
    std::lock_guard<std::mutex> lock(openMutex);
    // Dropping the entry keeps a later object at the same address from being treated as left open.
    leftOpen().erase(this);
}

void FbDatabase::InstallClientSignalHandlers() {
    // An attachment to a file that cannot exist: nothing is opened or made.
    ThrowStatusWrapper st(master()->getStatus());
    IProvider* prov = master()->getDispatcher();
    try {
        IAttachment* att = prov->attachDatabase(&st, "/nonexistent/oxr2/none.fdb", 0, nullptr);
        if (att) att->detach(&st);
    } catch (const FbException&) {
    }
    prov->release();
    st.dispose();
}

void FbDatabase::CloseAll() {
    // The set is copied under the lock and closed outside it, since Close takes the same
    // non-recursive mutex and would block forever if called while it is held.
    std::set<FbDatabase*> open;
    {
        std::lock_guard<std::mutex> lock(openMutex);
        open = openConnections();
    }
    for (FbDatabase* db : open) db->Close();
}

void FbDatabase::Open() {
    // Closing first detaches any earlier attachment and clears its statement cache; if the new
    // attach then fails, `att_` stays null.
    Close();
    att_ = guarded([&](ThrowStatusWrapper& st) {
        return attach(st, database, false, [&](IXpbBuilder* dpb) {
            dpb->insertString(&st, isc_dpb_user_name, userName.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            // Limits this attachment's providers to the embedded engine, so no server connection
            // is tried.
            if (embeddedOnly) dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        });
    });
    prepareCount = 0;
    std::lock_guard<std::mutex> lock(openMutex);
    if (!leftOpen().count(this)) openConnections().insert(this);
}

void FbDatabase::Close() {
    // A closed object is left alone, so Close may be called any number of times.
    if (!att_) return;
    {
        std::lock_guard<std::mutex> lock(openMutex);
        openConnections().erase(this);
    }
    // An open transaction is rolled back and its errors are swallowed, so closing always goes on
    // to detach.
    if (tra_) {
        try {
            Rollback();
        } catch (...) {}
    }
    // Cached statements belong to the attachment and are freed before it is detached.
    ClearStatementCache();
    try {
        guarded([&](ThrowStatusWrapper& st) { att_->detach(&st); });
    } catch (...) {
        // A failed detach still gives back the handle, and `att_` is cleared either way.
        att_->release();
    }
    att_ = nullptr;
}

// The database is made with dialect 1, UTF8 as its default character set and 8192-byte pages, then
// detached at once; a caller sets `database` and calls Open to use it.
void FbDatabase::CreateDatabase(const QString& path, const QString& user, const QString& password) {
    guarded([&](ThrowStatusWrapper& st) {
        IAttachment* a = attach(st, path, true, [&](IXpbBuilder* dpb) {
            dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
            dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
        });
        a->detach(&st);
    });
}

ITransaction* FbDatabase::startTra(const QStringList& protectedTables) {
    if (!att_) throw FbError(QStringLiteral("Database not connected"));
    auto tpb = readCommittedTpb(lockTimeout);
    // Each table adds lock_write, a length byte, the name's UTF-8 bytes and protected, reserving
    // the table for writing from the start: "PEOPLE" adds lock_write, 6, the six letters,
    // protected.
    for (const QString& table : protectedTables) {
        const QByteArray name = table.toUtf8();
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(static_cast<unsigned char>(name.size()));
        tpb.insert(tpb.end(), name.begin(), name.end());
        tpb.push_back(isc_tpb_protected);
    }
    return guarded([&](ThrowStatusWrapper& st) {
        return att_->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
}

void FbDatabase::StartTransaction(int transactionId, const QStringList& protectedTables) {
    // Only one caller transaction at a time.
    if (tra_) throw FbError(QStringLiteral("Transaction is already active"));
    // `concurrentSeen_` is reset for each transaction and is set already here if starting fails
    // with a conflict, such as a protected table another transaction holds.
    concurrentSeen_ = false;
    try {
        tra_ = startTra(protectedTables);
    } catch (const FbError& e) {
        concurrentSeen_ = e.kind() == FbErrorKind::Conflict;
        throw;
    }
    traId_ = transactionId;
}

void FbDatabase::Commit() {
    if (!tra_) throw FbError(QStringLiteral("No transaction is active"));
    try {
        // If the commit fails, `tra_` stays set, so the caller can still roll back; a conflict is
        // noted in `concurrentSeen_`.
        guarded([&](ThrowStatusWrapper& st) { tra_->commit(&st); });
    } catch (const FbError& e) {
        if (e.kind() == FbErrorKind::Conflict) concurrentSeen_ = true;
        throw;
    }
    tra_ = nullptr;
    traId_ = 0;
}

void FbDatabase::Rollback() {
    if (!tra_) return;
    ITransaction* t = tra_;
    // The fields are cleared before the engine call, so even a failed rollback leaves no active
    // transaction; the handle is then released and the error passed on.
    tra_ = nullptr;
    traId_ = 0;
    try {
        guarded([&](ThrowStatusWrapper& st) { t->rollback(&st); });
    } catch (...) {
        t->release();
        throw;
    }
}

void FbDatabase::ClearStatementCache() {
    cache_.clear();
}

FbDatabase::Prepared& FbDatabase::Prepare(const QString& sql) {
    if (!att_) throw FbError(QStringLiteral("Database not connected"));
    // The cache is keyed by the SQL as the caller wrote it, before named parameters are
    // translated.
    auto it = cache_.find(sql);
    if (it != cache_.end()) return *it->second;
    // When it already holds 1000 statements the whole cache is dropped, not just one entry.
    if (cache_.size() >= 1000) cache_.clear();

    auto p = std::make_unique<Prepared>();
    p->named = TranslateNamedParams(sql);
    // With no caller transaction, preparing runs in a short transaction of its own: committed
    // after a successful prepare, rolled back on failure.
    ITransaction* t = tra_ ? tra_ : startTra();
    try {
        guarded([&](ThrowStatusWrapper& st) {
            // The argument 1 is the SQL dialect, matching the dialect CreateDatabase gives a new
            // database.
            p->stmt =
                att_->prepare(&st, t, 0, p->named.text.c_str(), 1, IStatement::PREPARE_PREFETCH_METADATA);
            p->type = p->stmt->getType(&st);
            p->inMeta = p->stmt->getInputMetadata(&st);
            p->outMeta = p->stmt->getOutputMetadata(&st);
            p->in.Read(p->inMeta, st);
            p->out.Read(p->outMeta, st);
            // The natural input types, lengths and scales are kept apart from `in`, since Execute
            // may switch to an override layout for a call.
            p->inTypes = p->in.types;
            p->inLengths = p->in.lengths;
            p->inScales = p->in.scales;
            for (unsigned c = 0; c < p->out.Count(); ++c)
                p->outAliases << QString::fromUtf8(p->outMeta->getAlias(&st, c));
        });
    } catch (...) {
        if (!tra_) {
            try {
                guarded([&](ThrowStatusWrapper& st) { t->rollback(&st); });
            } catch (...) {}
        }
        throw;
    }
    if (!tra_) commitOwn(t);
    ++prepareCount;
    // The check runs before the statement is cached, so a mismatch destroys it. The counts differ,
    // for example, when the SQL holds a literal `?`: the engine counts a parameter that has no
    // name.
    if (p->named.positions.size() != static_cast<qsizetype>(p->inTypes.size()))
        throw FbError(QStringLiteral("Parameter count mismatch"));
    Prepared& ref = *p;
    cache_.emplace(sql, std::move(p));
    return ref;
}

const NamedSql& FbDatabase::Named(Prepared& stmt) const {
    return stmt.named;
}

namespace {

// Each value is also the character that stands for the binding in an override signature; Natural
// keeps the statement's own parameter type.
enum class Bind : char { Natural = 'n', Text = 'V', Int64 = 'I', Double = 'D', Timestamp = 'T' };

struct ParamPlan {
    Bind bind = Bind::Natural;
    unsigned length = 0;  // for Text overrides
    QByteArray text;      // text form, when the value goes in as text
};

// Lengths grow by doubling from 32 while below `n` and below 32000, so few different lengths
// appear and override signatures repeat: `n` = 40 gives 64, and `n` = 40000 stops the doubling at
// 32768 and returns 40000 itself.
unsigned roundUpLength(qsizetype n) {
    unsigned len = 32;
    while (len < static_cast<unsigned>(n) && len < 32000) len *= 2;
    return len < static_cast<unsigned>(n) ? static_cast<unsigned>(n) : len;
}

// Decides how one value travels to a parameter of the given natural type.
ParamPlan planParam(const Variant& v, unsigned type, unsigned length) {
    ParamPlan p;
    auto asText = [&](const QString& s) {
        p.text = s.toUtf8();
        if (!isTextType(type) || type == SQL_TEXT || p.text.size() > static_cast<qsizetype>(length)) {
            p.bind = Bind::Text;
            p.length = roundUpLength(p.text.size());
        }
    };
    switch (v.kind()) {
        case Variant::Kind::Null:
            break;
        case Variant::Kind::Integer:
            if (isTextType(type))
                asText(v.toString());
            else if (!isIntType(type) && !isFloatType(type) && type != SQL_BOOLEAN)
                p.bind = Bind::Int64;
            break;
        case Variant::Kind::Float:
            if (isTextType(type))
                asText(v.toString());
            else if (!isIntType(type) && !isFloatType(type))
                p.bind = Bind::Double;
            break;
        case Variant::Kind::Text:
            asText(v.toString());
            break;
        case Variant::Kind::Date:
        case Variant::Kind::DateTime:
            if (isTextType(type))
                asText(v.toString());
            else if (type != SQL_TIMESTAMP && type != SQL_TYPE_DATE)
                p.bind = Bind::Timestamp;
            break;
        case Variant::Kind::Array:
            // Bound to no parameter type; it is refused before any message is built.
            throw FbError(QStringLiteral("An array cannot be bound to a parameter"));
    }
    return p;
}

// A date goes in without a detour through a local date and time, whose time
// zone lookup would cost more than the rest of the row.
ISC_TIMESTAMP encodeTimestamp(const Variant& v) {
    return ISC_TIMESTAMP{encodeDate(v.toDate()), encodeTime(v.toTime())};
}

void writeValue(unsigned char* buf, const MessageLayout& layout, unsigned i, const Variant& v,
                const ParamPlan& plan) {
    // The layout is the natural one or an override, so offsets come from whichever was chosen. A
    // null flag of -1 marks the field NULL and 0 marks it set.
    short* nul = reinterpret_cast<short*>(buf + layout.nullOffsets[i]);
    unsigned char* d = buf + layout.offsets[i];
    // An invalid date has no day number: it goes in as no date.
    if (v.isNull() || (v.isDate() && !v.toDate().isValid() && !isTextType(layout.types[i]))) {
        *nul = -1;
        return;
    }
    *nul = 0;
    unsigned type = layout.types[i];
    int scale = layout.scales[i];
    // The parameter's scale is negative for fixed-point columns: with scale -2, 12.345 becomes
    // 1234.5 and std::round makes it 1235, read back as 12.35. Integers at scale 0 skip the
    // double.
    auto scaled = [&](const Variant& x) -> double { return x.toDouble() * pow10(-scale); };
    auto checkRange = [&](double x, double lo, double hi) {
        // Written negated so that NaN also fails.
        if (!(x >= lo && x <= hi))
            throw FbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"));
    };
    switch (type) {
        // Every non-null value reaching a VARYING field passed through asText in planParam, so
        // `plan.text` holds it; the field is a two-byte length followed by the bytes. CHAR has no
        // case here because planParam turns every value for one into a VARYING override.
        case SQL_VARYING: {
            unsigned short len = static_cast<unsigned short>(plan.text.size());
            std::memcpy(d, &len, 2);
            std::memcpy(d + 2, plan.text.constData(), len);
            break;
        }
        case SQL_SHORT: {
            double x = v.kind() == Variant::Kind::Integer && scale == 0 ? static_cast<double>(v.toInt())
                                                                        : std::round(scaled(v));
            checkRange(x, -32768, 32767);
            short s = static_cast<short>(x);
            std::memcpy(d, &s, 2);
            break;
        }
        case SQL_LONG: {
            double x = v.kind() == Variant::Kind::Integer && scale == 0 ? static_cast<double>(v.toInt())
                                                                        : std::round(scaled(v));
            checkRange(x, -2147483648.0, 2147483647.0);
            ISC_LONG l = static_cast<ISC_LONG>(x);
            std::memcpy(d, &l, 4);
            break;
        }
        case SQL_INT64: {
            ISC_INT64 l = (v.kind() == Variant::Kind::Integer && scale == 0)
                              ? v.toInt()
                              : static_cast<ISC_INT64>(std::llround(scaled(v)));
            std::memcpy(d, &l, 8);
            break;
        }
        case SQL_FLOAT: {
            float f = static_cast<float>(v.toDouble());
            std::memcpy(d, &f, 4);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double f = v.toDouble();
            std::memcpy(d, &f, 8);
            break;
        }
        case SQL_BOOLEAN: {
            // Any non-zero integer is written as 1.
            unsigned char b = v.toInt() != 0;
            *d = b;
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts = encodeTimestamp(v);
            std::memcpy(d, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_TIMESTAMP ts = encodeTimestamp(v);
            // Only the day number is written; the time part is dropped.
            std::memcpy(d, &ts.timestamp_date, 4);
            break;
        }
        default:
            throw FbError(QStringLiteral("Unsupported parameter type %1").arg(type));
    }
}

Variant readValue(IAttachment* att, ITransaction* tra, const unsigned char* buf, const MessageLayout& layout,
                  ThrowStatusWrapper& st, unsigned i) {
    // A non-zero null flag gives an empty Variant.
    if (*reinterpret_cast<const short*>(buf + layout.nullOffsets[i])) return {};
    const unsigned char* d = buf + layout.offsets[i];
    unsigned type = layout.types[i];
    int scale = layout.scales[i];
    unsigned length = layout.lengths[i];
    switch (type) {
        case SQL_TEXT: {
            QString s = QString::fromUtf8(reinterpret_cast<const char*>(d), length);
            // With UTF8, a CHAR(n) field is 4n bytes padded with spaces; after decoding, the first
            // n characters are kept: CHAR(3) holding "äb" is 12 bytes, decodes to "äb" and nine
            // spaces, and is cut to "äb ".
            if (layout.charSets[i] == kCharsetUtf8) s.truncate(length / 4);  // CHAR(n) holds 4n bytes
            return s;
        }
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, d, 2);
            return QString::fromUtf8(reinterpret_cast<const char*>(d + 2), len);
        }
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, d, 2);
            // A scaled integer comes back as a double: 1235 at scale -2 gives 12.35.
            return scale ? Variant(x * pow10(scale)) : Variant(static_cast<int>(x));
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, d, 4);
            return scale ? Variant(x * pow10(scale)) : Variant(static_cast<long long>(x));
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, d, 8);
            return scale ? Variant(static_cast<double>(x) * pow10(scale))
                         : Variant(static_cast<long long>(x));
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, 4);
            return static_cast<double>(x);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, 8);
            return x;
        }
        case SQL_BOOLEAN:
            return static_cast<int>(*d != 0);
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, d, sizeof ts);
            // Kind DateTime, its QDateTime made only when a caller asks for one.
            return Variant(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, 4);
            return decodeDate(x);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, 4);
            // A time comes back as text in whole seconds.
            return decodeTime(x).toString(QStringLiteral("HH:mm:ss"));
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            // The blob is read in the same transaction as its row, in 16 KiB pieces;
            // RESULT_SEGMENT means the piece was cut at the buffer size and more follows, and any
            // other result ends the loop. The bytes are decoded as UTF-8 text whatever the blob's
            // subtype.
            IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
            QByteArray data;
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    data.append(chunk, got);
                else
                    break;
            }
            blob->close(&st);
            return QString::fromUtf8(data);
        }
        default:
            throw FbError(QStringLiteral("Unsupported column type %1").arg(type));
    }
}

}  // namespace

// `params` are in placeholder order, one per engine parameter. After a DDL statement the cache is
// cleared, so the Prepared passed in is destroyed before return and must not be used again.
ResultSet FbDatabase::Execute(Prepared& p, const std::vector<const Variant*>& params, int* rowsAffected) {
    if (!att_) throw FbError(QStringLiteral("Database not connected"));
    if (params.size() != p.inTypes.size()) throw FbError(QStringLiteral("Parameter count mismatch"));

    const bool ddl = p.type == isc_info_sql_stmt_ddl;
    if (ddl) {
        // Cached statements hold the metadata a DDL statement may change; drop
        // them all except this one, and this one after it ran.
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.get() == &p)
                ++it;
            else
                it = cache_.erase(it);
        }
    }

    ResultSet result;
    // As in Prepare, a statement run without a caller transaction gets its own.
    ITransaction* t = tra_ ? tra_ : startTra();
    try {
        guarded([&](ThrowStatusWrapper& st) {
            // Input message.
            std::vector<ParamPlan> plans(params.size());
            bool natural = true;
            for (size_t i = 0; i < params.size(); ++i) {
                plans[i] = planParam(*params[i], p.inTypes[i], p.inLengths[i]);
                if (plans[i].bind != Bind::Natural) natural = false;
            }
            const MessageLayout* in = &p.in;
            if (!natural) {
                // One character per parameter, plus the length for a text override: plans Natural,
                // Text of 64 and Int64 give "nV64I", and the metadata built for it is reused for
                // every later call with the same signature.
                std::string signature;
                signature.reserve(plans.size() * 3);
                for (const ParamPlan& plan : plans) {
                    signature += static_cast<char>(plan.bind);
                    if (plan.bind == Bind::Text) signature += std::to_string(plan.length);
                }
                auto it = p.overrides.find(signature);
                if (it == p.overrides.end()) {
                    // The builder starts from the natural metadata, so only overridden fields
                    // change.
                    IMetadataBuilder* b = p.inMeta->getBuilder(&st);
                    for (unsigned i = 0; i < plans.size(); ++i) {
                        switch (plans[i].bind) {
                            case Bind::Natural:
                                continue;
                            case Bind::Text:
                                b->setType(&st, i, SQL_VARYING);
                                b->setLength(&st, i, plans[i].length);
                                b->setCharSet(&st, i, kCharsetUtf8);
                                break;
                            case Bind::Int64:
                                b->setType(&st, i, SQL_INT64);
                                b->setLength(&st, i, 8);
                                break;
                            case Bind::Double:
                                b->setType(&st, i, SQL_DOUBLE);
                                b->setLength(&st, i, 8);
                                break;
                            case Bind::Timestamp:
                                b->setType(&st, i, SQL_TIMESTAMP);
                                b->setLength(&st, i, 8);
                                break;
                        }
                        // Scale and subtype are reset so an overridden field keeps neither; a
                        // NUMERIC parameter sent as a double must not keep its scale.
                        b->setScale(&st, i, 0);
                        b->setSubType(&st, i, 0);
                    }
                    // Once the layout is stored in `overrides`, its metadata is released by
                    // ~Prepared; if reading the layout fails, it is released here.
                    IMessageMetadata* m = b->getMetadata(&st);
                    b->release();
                    MessageLayout layout;
                    try {
                        layout.Read(m, st);
                    } catch (...) {
                        m->release();
                        throw;
                    }
                    it = p.overrides.emplace(signature, std::move(layout)).first;
                }
                in = &it->second;
            }
            // The buffer is zeroed and sized to the chosen layout, whose offsets and length may
            // differ from the natural ones.
            p.inBuf.assign(in->length, 0);
            for (unsigned i = 0; i < params.size(); ++i)
                writeValue(p.inBuf.data(), *in, i, *params[i], plans[i]);

            const unsigned outCount = p.out.Count();
            const bool select =
                p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd;
            if (select) {
                result.columns = p.outAliases;
                p.outBuf.assign(p.out.length, 0);
                // Each fetched row overwrites `outBuf`, so its columns are copied into Variants
                // before the next fetch.
                IResultSet* rs = p.stmt->openCursor(&st, t, in->meta, p.inBuf.data(), p.outMeta, 0);
                try {
                    while (rs->fetchNext(&st, p.outBuf.data()) == IStatus::RESULT_OK) {
                        std::vector<Variant> row;
                        row.reserve(outCount);
                        for (unsigned c = 0; c < outCount; ++c)
                            row.push_back(readValue(att_, t, p.outBuf.data(), p.out, st, c));
                        result.rows.push_back(std::move(row));
                    }
                    // Closing the cursor gives it back on success; on error the handle is released
                    // instead.
                    rs->close(&st);
                } catch (...) {
                    rs->release();
                    throw;
                }
            } else {
                unsigned char* outBuf = nullptr;
                IMessageMetadata* outMeta = nullptr;
                // Output is asked for only when the statement has output columns.
                if (outCount > 0) {  // EXECUTE PROCEDURE and RETURNING give one row
                    p.outBuf.assign(p.out.length, 0);
                    outBuf = p.outBuf.data();
                    outMeta = p.outMeta;
                    result.columns = p.outAliases;
                }
                p.stmt->execute(&st, t, in->meta, p.inBuf.data(), outMeta, outBuf);
                if (outCount > 0) {
                    std::vector<Variant> row;
                    for (unsigned c = 0; c < outCount; ++c)
                        row.push_back(readValue(att_, t, p.outBuf.data(), p.out, st, c));
                    result.rows.push_back(std::move(row));
                }
                // The affected count is given only for statements that are not SELECTs.
                if (rowsAffected) *rowsAffected = static_cast<int>(p.stmt->getAffectedRecords(&st));
            }
        });
    } catch (...) {
        if (tra_) {
            try {
                // Rethrowing inside a nested try lets the current exception's type be checked: in
                // a caller's transaction a conflict is noted in `concurrentSeen_` and the
                // transaction is left for the caller to end.
                throw;
            } catch (const FbError& e) {
                if (e.kind() == FbErrorKind::Conflict) concurrentSeen_ = true;
            } catch (...) {}
        }
        // A transaction of this call's own is rolled back, its handle released if that fails, and
        // the original error passed on.
        if (!tra_) {
            try {
                guarded([&](ThrowStatusWrapper& st) { t->rollback(&st); });
            } catch (...) {
                t->release();
            }
        }
        if (ddl) ClearStatementCache();
        throw;
    }
    if (!tra_) {
        try {
            // For DDL the work is done at commit, so a failure can surface here; commitOwn has
            // already rolled back.
            commitOwn(t);
        } catch (...) {
            if (ddl) ClearStatementCache();
            throw;
        }
    }
    if (ddl) ClearStatementCache();
    return result;
}

// For each placeholder in order, the matching value is found by name regardless of case; if a name
// appears twice in `params`, the last pair wins. A placeholder used twice gets the same value, and
// a missing value throws before anything runs.
ResultSet FbDatabase::Exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params) {
    Prepared& p = Prepare(sql);
    std::vector<const Variant*> values;
    for (const QString& name : p.named.positions) {
        const Variant* v = nullptr;
        for (const auto& [n, val] : params)
            if (n.compare(name, Qt::CaseInsensitive) == 0) v = &val;
        if (!v) throw FbError(QStringLiteral("No value for parameter '%1'").arg(name));
        values.push_back(v);
    }
    return Execute(p, values);
}

}  // namespace oxr
