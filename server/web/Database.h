#pragma once
// Storage behind the web API: SQLite (one file, WAL) or PostgreSQL, behind one interface and one
// schema. Every statement takes its values as parameters ($1, $2, ... in the SQL text for both
// engines); SQL text is never built from request data.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dorvek::web {

struct ServerSettings;

using DbValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct DbRow {
    std::vector<std::optional<std::string>> cells;
    std::string Text(std::size_t i) const { return i < cells.size() && cells[i] ? *cells[i] : std::string(); }
    std::int64_t Int(std::size_t i) const;
};

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One transaction. Valid only inside Database::Run's callback.
class DbTransaction {
  public:
    virtual ~DbTransaction() = default;
    virtual std::vector<DbRow> Query(std::string_view sql, const std::vector<DbValue>& params = {}) = 0;
    // Rows changed by the last statement.
    virtual std::int64_t Changes() = 0;
    // Runs `then` once this transaction's changes are committed, before any later transaction's
    // changes are seen by other `then`s of this store; dropped when the transaction is rolled back.
    virtual void OnCommit(std::function<void()> then) = 0;
    // False inside Database::Read, where nothing is committed.
    virtual bool Writing() const = 0;
};

class Database {
  public:
    virtual ~Database() = default;
    // Runs `work` as one transaction: committed when it returns, rolled back when it throws (the
    // exception then goes on to the caller). Safe to call from several threads. The store may commit
    // the work of concurrent calls together; each call returns once its own work is committed.
    virtual void Run(const std::function<void(DbTransaction&)>& work) = 0;
    // As Run, for work that only reads: it may run beside writers and other readers on a connection
    // of its own, seeing one consistent snapshot. Writing inside it fails.
    virtual void Read(const std::function<void(DbTransaction&)>& work) { Run(work); }
    virtual std::string Kind() const = 0;
    // True when other processes may write the same data (PostgreSQL): nothing derived from the stored
    // data may then be kept in this process's memory between transactions.
    virtual bool Shared() const = 0;
    // Writing calls waiting for the store's writer now (SQLite's one writer; 0 where writes do not
    // queue in this process).
    virtual std::size_t WaitingWrites() { return 0; }

    // SQLite at `path` (created with the schema when missing) with `readers` reading connections
    // beside the writing one, or PostgreSQL at `url`.
    static std::unique_ptr<Database> OpenSqlite(const std::string& path, int readers = 4);
    static std::unique_ptr<Database> OpenPostgres(const std::string& url, int connections);
    // The store `settings` name: PostgreSQL at its database URL, else its SQLite file in its data
    // folder (the folder made when missing).
    static std::unique_ptr<Database> Open(const ServerSettings& settings, int connections);
};

// The schema; `idColumn` is the one place the two engines spell differently. `keepsScoreCounts`: the
// store keeps the per-score and per-bucket count tables with every post (a shared store, where ranks
// cannot be kept in one process's memory); otherwise those tables are left empty.
std::vector<std::string> SchemaStatements(const std::string& idColumn, bool keepsScoreCounts);

}  // namespace dorvek::web
