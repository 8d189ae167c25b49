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
};

class Database {
  public:
    virtual ~Database() = default;
    // Runs `work` as one transaction: committed when it returns, rolled back when it throws (the
    // exception then goes on to the caller). Safe to call from several threads.
    virtual void Run(const std::function<void(DbTransaction&)>& work) = 0;
    // As Run, for work that only reads: it may run beside writers and other readers on a connection
    // of its own, seeing one consistent snapshot. Writing inside it fails.
    virtual void Read(const std::function<void(DbTransaction&)>& work) { Run(work); }
    virtual std::string Kind() const = 0;

    // SQLite at `path` (created with the schema when missing) with `readers` reading connections
    // beside the writing one, or PostgreSQL at `url`.
    static std::unique_ptr<Database> OpenSqlite(const std::string& path, int readers = 4);
    static std::unique_ptr<Database> OpenPostgres(const std::string& url, int connections);
};

// The schema; `idColumn` is the one place the two engines spell differently.
std::vector<std::string> SchemaStatements(const std::string& idColumn);

}  // namespace dorvek::web
