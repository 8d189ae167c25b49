// SQLite storage in WAL mode: one connection for writing transactions and a pool of connections for
// reading ones, which WAL lets run beside the writer and each other without locks. SQLite serialises
// writers, so writing calls that arrive together are committed together (group commit): whichever
// caller finds the writer free runs every waiting call's work in one transaction, each in a savepoint
// of its own so a refused call rolls back alone, commits once and wakes the others. One caller alone
// runs its own work at once, with no hand-over to another thread. Each connection keeps its prepared
// statements by SQL text, so a statement is compiled once per connection, not once per call.
//
// synchronous=NORMAL in WAL: a commit is in the operating system's hands when the call returns, so it
// survives the process crashing; only a power loss or kernel crash before the next checkpoint can take
// back the last commits (the database stays consistent).
#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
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
        for (auto& [sql, p] : statements_) sqlite3_finalize(p.stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        // The bind index of the N-th value ("$N" wherever it stands in the text, as PostgreSQL reads it),
        // 0 for a value the text does not use.
        std::vector<int> indexOf;
    };
    // The prepared statement of this text, made on first use.
    Prepared& Statement(std::string_view sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        Prepared p;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &p.stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db_));
        for (int index = 1; index <= sqlite3_bind_parameter_count(p.stmt); ++index) {
            const char* name = sqlite3_bind_parameter_name(p.stmt, index);
            const int n = name != nullptr && name[0] == '$' ? std::atoi(name + 1) : 0;
            if (n <= 0) continue;
            if (p.indexOf.size() < static_cast<std::size_t>(n)) p.indexOf.resize(static_cast<std::size_t>(n), 0);
            p.indexOf[static_cast<std::size_t>(n) - 1] = index;
        }
        return statements_.emplace(std::string(sql), p).first->second;
    }
    // Runs a statement that returns no rows, from the statement cache.
    void Step(std::string_view sql) {
        sqlite3_stmt* stmt = Statement(sql).stmt;
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw DatabaseError(std::string(sql) + ": " + sqlite3_errmsg(db_));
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
    // Looked up by the caller's text without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
};

class SqliteTransaction : public DbTransaction {
  public:
    SqliteTransaction(Connection& connection, std::vector<std::function<void()>>* onCommit)
        : connection_(connection), db_(connection.Handle()), onCommit_(onCommit) {}

    std::vector<DbRow> Query(std::string_view sql, const std::vector<DbValue>& params) override {
        Connection::Prepared& prepared = connection_.Statement(sql);
        sqlite3_stmt* stmt = prepared.stmt;
        // Back to its first step with no values, for the next use, however this one ends.
        struct Resetter {
            sqlite3_stmt* s;
            ~Resetter() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } resetter{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = i < prepared.indexOf.size() ? prepared.indexOf[i] : 0;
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
    void OnCommit(std::function<void()> then) override {
        if (onCommit_ == nullptr) throw DatabaseError("a reading transaction commits nothing");
        onCommit_->push_back(std::move(then));
    }
    bool Writing() const override { return onCommit_ != nullptr; }

  private:
    Connection& connection_;
    sqlite3* db_;
    std::vector<std::function<void()>>* onCommit_;
};

// One caller's writing work, waiting to be committed.
struct PendingWrite {
    const std::function<void(DbTransaction&)>* work;
    std::exception_ptr error;
    std::vector<std::function<void()>> onCommit;
    bool done = false;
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
            for (const std::string& s : SchemaStatements("INTEGER PRIMARY KEY", false)) tx.Query(s);
        });
        for (int i = 0; i < readers; ++i) {
            readers_.push_back(std::make_unique<Connection>(path, SQLITE_OPEN_READONLY));
            idle_.push_back(readers_.back().get());
        }
    }

    void Run(const std::function<void(DbTransaction&)>& work) override {
        PendingWrite mine{&work};
        std::unique_lock lock(queueMutex_);
        queue_.push_back(&mine);
        while (!mine.done) {
            if (writing_) {
                written_.wait(lock);
                continue;
            }
            writing_ = true;
            std::vector<PendingWrite*> batch;
            batch.swap(queue_);
            lock.unlock();
            WriteBatch(batch);
            lock.lock();
            for (PendingWrite* p : batch) p->done = true;
            writing_ = false;
            written_.notify_all();
        }
        if (mine.error) std::rethrow_exception(mine.error);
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
        reader->Step("BEGIN");
        try {
            SqliteTransaction tx(*reader, nullptr);
            work(tx);
            reader->Step("COMMIT");
        } catch (...) {
            sqlite3_exec(reader->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    std::string Kind() const override { return "sqlite"; }
    bool Shared() const override { return false; }

  private:
    // One transaction for the whole batch, a savepoint per call. Runs on the caller that holds the
    // writer, so the commit hooks also run in commit order, before the next batch starts.
    void WriteBatch(const std::vector<PendingWrite*>& batch) {
        Connection& c = *writer_;
        auto failAll = [&](const std::exception_ptr& error) {
            for (PendingWrite* p : batch) {
                if (!p->error) p->error = error;
                p->onCommit.clear();
            }
        };
        try {
            // IMMEDIATE takes the write lock up front, so a read-then-write call cannot deadlock halfway.
            c.Step("BEGIN IMMEDIATE");
        } catch (...) {
            failAll(std::current_exception());
            return;
        }
        for (PendingWrite* p : batch) {
            try {
                c.Step("SAVEPOINT call");
            } catch (...) {
                p->error = std::current_exception();
                continue;
            }
            try {
                SqliteTransaction tx(c, &p->onCommit);
                (*p->work)(tx);
                c.Step("RELEASE call");
            } catch (...) {
                p->error = std::current_exception();
                p->onCommit.clear();
                if (sqlite3_get_autocommit(c.Handle())) {
                    // SQLite rolled the whole transaction back (a full disk, an I/O error): the calls
                    // before this one are lost with it.
                    failAll(std::make_exception_ptr(
                        DatabaseError(std::string("transaction lost: ") + sqlite3_errmsg(c.Handle()))));
                    return;
                }
                sqlite3_exec(c.Handle(), "ROLLBACK TO call; RELEASE call", nullptr, nullptr, nullptr);
            }
        }
        try {
            c.Step("COMMIT");
        } catch (...) {
            sqlite3_exec(c.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            failAll(std::current_exception());
            return;
        }
        for (PendingWrite* p : batch)
            for (auto& then : p->onCommit) {
                try {
                    then();
                } catch (...) {
                    // The call is committed; what follows it must not stop the writer.
                }
            }
    }

    std::unique_ptr<Connection> writer_;
    std::mutex queueMutex_;
    std::condition_variable written_;
    std::vector<PendingWrite*> queue_;
    bool writing_ = false;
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
