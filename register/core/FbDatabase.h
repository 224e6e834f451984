#pragma once
// Thin layer over the Firebird client interface: one attachment, its
// read-committed transaction and a cache of prepared statements.
// Every statement is prepared in SQL dialect 1.
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IMessageMetadata;
}  // namespace Firebird

namespace oxr {

// What an engine error says about other transactions.
enum class FbErrorKind {
    Other,
    // Another transaction holds the rows: an update conflict, a deadlock, a
    // lock wait that timed out.
    Conflict,
    // A unique key or index refused a value another transaction wrote.
    Duplicate,
};

class FbError : public std::runtime_error {
public:
    explicit FbError(const QString& msg, FbErrorKind kind = FbErrorKind::Other)
        : std::runtime_error(msg.toStdString()), message_(msg), kind_(kind) {}
    const QString& message() const { return message_; }
    FbErrorKind kind() const { return kind_; }
    // A conflict or a duplicate: what another workstation writing the same
    // rows at the same time causes.
    bool IsConcurrent() const { return kind_ != FbErrorKind::Other; }

private:
    QString message_;
    FbErrorKind kind_;
};

// SQL text with its named parameters (":NAME") replaced by positional markers.
struct NamedSql {
    std::string text;       // what is sent to the engine (UTF-8, "?" for each parameter)
    QStringList positions;  // parameter name (upper case) of each marker, in order
    QStringList names;      // distinct names, in order of first appearance
};
// A colon inside a quoted literal, a quoted identifier or a comment is not a parameter.
NamedSql TranslateNamedParams(const QString& sql);

struct ResultSet {
    QStringList columns;  // column alias names, as the engine returns them
    std::vector<std::vector<Variant>> rows;
};

class FbDatabase {
public:
    struct Prepared;

    FbDatabase();
    ~FbDatabase();
    FbDatabase(const FbDatabase&) = delete;
    FbDatabase& operator=(const FbDatabase&) = delete;

    // Connection parameters (set before Open).
    QString database;  // file path or server connection string, passed unchanged
    QString userName = QStringLiteral("sysdba");
    QString password = QStringLiteral("pinecrest");
    bool embeddedOnly = false;  // force the embedded engine (local file, no server)

    void Open();  // throws FbError
    void Close();
    // Rolls back and closes every open connection of the process (its end).
    static void CloseAll();
    // The client puts its own SIGTERM and SIGINT handlers in place at its
    // first attachment, once; a signal in that moment runs the engine's own
    // shutdown under the attaching thread. Call before the program's handlers
    // go in, with only the calling thread running: the client's handlers are
    // in place then, and the program's replace them for good.
    static void InstallClientSignalHandlers();
    bool Connected() const { return att_ != nullptr; }

    // The engine configuration folder of this process (FIREBIRD). The embedded
    // engine runs as SuperClassic, so other processes that use the same lock
    // folder and mode (a second oxr2, gbak, isql-fb started from here) can
    // open the same database files.
    static QString EngineRoot();

    // Creates a new, empty dialect-1 database with UTF8 as its character set.
    static void CreateDatabase(const QString& path, const QString& user = QStringLiteral("sysdba"),
                               const QString& password = QStringLiteral("pinecrest"));

    // Seconds a statement waits for rows another transaction holds before it
    // fails with an FbErrorKind::Conflict (for transactions started after).
    int lockTimeout = 5;

    // Explicit transaction (read committed, record version, wait up to
    // lockTimeout). Outside one, each statement runs in a transaction of its
    // own that commits at once. `protectedTables` are reserved for this
    // transaction's writes: another transaction reserving one of them waits
    // at its start (up to its lockTimeout) until this one ends.
    void StartTransaction(int transactionId = 10, const QStringList& protectedTables = {});
    bool InTransaction() const { return tra_ != nullptr; }
    // A statement or the commit of the transaction last started failed
    // because another transaction held the rows (FbErrorKind::Conflict), also
    // when its caller kept the error to itself. A duplicate is not counted:
    // the engine does not say whether the row it met is another
    // workstation's new one or an old one.
    bool ConcurrentWriteSeen() const { return concurrentSeen_; }
    // The caller dealt with such a failure (it wrote the row another way).
    void ConcurrentWriteHandled() { concurrentSeen_ = false; }
    int TransactionId() const { return traId_; }
    void Commit();
    void Rollback();

    // Runs a statement; `params` holds one value per positional marker.
    // Returns the rows of a SELECT (all of them), or an empty set.
    ResultSet Execute(Prepared& stmt, const std::vector<const Variant*>& params, int* rowsAffected = nullptr);
    Prepared& Prepare(const QString& sql);  // cached by SQL text
    const NamedSql& Named(Prepared& stmt) const;

    // Convenience: run SQL with named parameters.
    ResultSet Exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {});

    void ClearStatementCache();
    size_t CachedStatements() const { return cache_.size(); }
    int prepareCount = 0;  // statements prepared since open (for tests and benchmarks)

private:
    Firebird::ITransaction* startTra(const QStringList& protectedTables = {});
    Firebird::IAttachment* att_ = nullptr;
    Firebird::ITransaction* tra_ = nullptr;
    int traId_ = 0;
    bool concurrentSeen_ = false;
    std::unordered_map<QString, std::unique_ptr<Prepared>> cache_;
};

}  // namespace oxr
