// SQLite storage in WAL mode: one connection for writing transactions behind a mutex (SQLite
// serialises writers anyway) and a pool of connections for reading ones, which WAL lets run beside
// the writer and each other without locks. Each connection keeps its prepared statements by SQL text,
// so a statement is compiled once per connection, not once per call.
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/web/Database.h"

namespace dorvek::web {

namespace {

// One connection and its statement cache.
class Connection {
  public:
    Connection(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Connection() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    // The prepared statement of this text, made on first use.
    sqlite3_stmt* Statement(std::string_view sql) {
        auto it = statements_.find(std::string(sql));
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db_));
        statements_.emplace(std::string(sql), stmt);
        return stmt;
    }
    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw DatabaseError(std::string(sql) + ": " + text);
        }
    }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteTransaction : public DbTransaction {
  public:
    explicit SqliteTransaction(Connection& connection) : connection_(connection), db_(connection.Handle()) {}

    std::vector<DbRow> Query(std::string_view sql, const std::vector<DbValue>& params) override {
        sqlite3_stmt* stmt = connection_.Statement(sql);
        // Back to its first step with no values, for the next use, however this one ends.
        struct Resetter {
            sqlite3_stmt* s;
            ~Resetter() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } resetter{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) {
            // "$N" names the N-th value wherever it stands in the text, as PostgreSQL reads it.
            std::string name = "$" + std::to_string(i + 1);
            int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;
            const DbValue& v = params[i];
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v)) {
                rc = sqlite3_bind_null(stmt, index);
            } else if (auto* n = std::get_if<std::int64_t>(&v)) {
                rc = sqlite3_bind_int64(stmt, index, *n);
            } else {
                const std::string& s = std::get<std::string>(v);
                rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if (rc != SQLITE_OK) throw DatabaseError(std::string("bind: ") + sqlite3_errmsg(db_));
        }
        std::vector<DbRow> rows;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_));
            DbRow row;
            int n = sqlite3_column_count(stmt);
            row.cells.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.cells.emplace_back(std::nullopt);
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.cells.emplace_back(
                        std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    std::int64_t Changes() override { return sqlite3_changes64(db_); }

  private:
    Connection& connection_;
    sqlite3* db_;
};

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(const std::string& path, int readers) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        writer_ = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        writer_->Exec("PRAGMA journal_mode=WAL");
        writer_->Exec("PRAGMA synchronous=NORMAL");
        writer_->Exec("PRAGMA foreign_keys=ON");
        Run([](DbTransaction& tx) {
            for (const std::string& s : SchemaStatements("INTEGER PRIMARY KEY")) tx.Query(s);
        });
        for (int i = 0; i < readers; ++i) {
            readers_.push_back(std::make_unique<Connection>(path, SQLITE_OPEN_READONLY));
            idle_.push_back(readers_.back().get());
        }
    }

    void Run(const std::function<void(DbTransaction&)>& work) override {
        std::lock_guard lock(writeMutex_);
        // IMMEDIATE takes the write lock up front, so a read-then-write call cannot deadlock halfway.
        InTransaction(*writer_, "BEGIN IMMEDIATE", work);
    }

    void Read(const std::function<void(DbTransaction&)>& work) override {
        if (readers_.empty()) {
            Run(work);
            return;
        }
        Connection* reader = nullptr;
        {
            std::unique_lock lock(readMutex_);
            readable_.wait(lock, [this] { return !idle_.empty(); });
            reader = idle_.back();
            idle_.pop_back();
        }
        struct GiveBack {
            SqliteDatabase& db;
            Connection* c;
            ~GiveBack() {
                {
                    std::lock_guard lock(db.readMutex_);
                    db.idle_.push_back(c);
                }
                db.readable_.notify_one();
            }
        } giveBack{*this, reader};
        // A deferred transaction on a read-only connection: one consistent snapshot, no lock taken.
        InTransaction(*reader, "BEGIN", work);
    }
    std::string Kind() const override { return "sqlite"; }

  private:
    static void InTransaction(Connection& c, const char* begin,
                              const std::function<void(DbTransaction&)>& work) {
        c.Exec(begin);
        try {
            SqliteTransaction tx(c);
            work(tx);
            c.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::unique_ptr<Connection> writer_;
    std::mutex writeMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idle_;
    std::mutex readMutex_;
    std::condition_variable readable_;
};

}  // namespace

std::unique_ptr<Database> Database::OpenSqlite(const std::string& path, int readers) {
    return std::make_unique<SqliteDatabase>(path, readers);
}

}  // namespace dorvek::web
