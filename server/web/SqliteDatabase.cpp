// SQLite storage: one connection behind a mutex (SQLite serialises writers anyway), WAL so readers of
// the file from outside (backups, the support tool) never block the server.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "server/web/Database.h"

namespace dorvek::web {

namespace {

class SqliteTransaction : public DbTransaction {
  public:
    explicit SqliteTransaction(sqlite3* db) : db_(db) {}

    std::vector<DbRow> Query(std::string_view sql, const std::vector<DbValue>& params) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db_));
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } finalizer{stmt};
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
    sqlite3* db_;
};

class SqliteDatabase : public Database {
  public:
    explicit SqliteDatabase(const std::string& path) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        Run([](DbTransaction& tx) {
            for (const std::string& s : SchemaStatements("INTEGER PRIMARY KEY")) tx.Query(s);
        });
    }
    ~SqliteDatabase() override { sqlite3_close(db_); }

    void Run(const std::function<void(DbTransaction&)>& work) override {
        std::lock_guard lock(mutex_);
        // IMMEDIATE takes the write lock up front, so a read-then-write call cannot deadlock halfway.
        Exec("BEGIN IMMEDIATE");
        try {
            SqliteTransaction tx(db_);
            work(tx);
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    std::string Kind() const override { return "sqlite"; }

  private:
    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw DatabaseError(std::string(sql) + ": " + text);
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> Database::OpenSqlite(const std::string& path) {
    return std::make_unique<SqliteDatabase>(path);
}

}  // namespace dorvek::web
