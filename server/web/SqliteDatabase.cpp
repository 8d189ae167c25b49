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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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
            if (p.indexOf.size() < static_cast<std::size_t>(n))
                p.indexOf.resize(static_cast<std::size_t>(n), 0);
            p.indexOf[static_cast<std::size_t>(n) - 1] = index;
        }
        return statements_.emplace(std::string(sql), p).first->second;
    }
    // Pages read through a memory map instead of a read call each, and a larger page cache.
    void Tune() {
        Exec("PRAGMA mmap_size=268435456");
        Exec("PRAGMA cache_size=-16384");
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
    // Woken when done, or when it is first in line and the writer is free.
    std::condition_variable wake;
    // Set by the writer once it no longer touches this entry, which lives on its caller's stack.
    std::atomic<bool> released{false};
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
        writer_->Tune();
        Run([](DbTransaction& tx) {
            for (const std::string& s : SchemaStatements("INTEGER PRIMARY KEY", false)) tx.Query(s);
        });
        for (int i = 0; i < readers; ++i) {
            readers_.push_back(std::make_unique<Connection>(path, SQLITE_OPEN_READONLY));
            readers_.back()->Tune();
            idle_.push_back(readers_.back().get());
        }
        // Checkpoints (copying the log back into the database, with its fsync) run mostly on a thread of
        // their own instead of inside whichever commit crossed the log's size, which stalled every
        // writer waiting behind it for milliseconds (see Logged).
        checkpointer_ = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE);
        // A connection that has not read the database yet does not know it is in WAL mode, and its
        // checkpoints do nothing.
        checkpointer_->Exec("PRAGMA journal_mode=WAL");
        sqlite3_wal_hook(writer_->Handle(), &SqliteDatabase::Logged, this);
        checkpoints_ = std::thread([this] { CheckpointLoop(); });
    }
    ~SqliteDatabase() override {
        {
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointDue_.notify_one();
        checkpoints_.join();
    }

    std::size_t WaitingWrites() override {
        std::lock_guard lock(queueMutex_);
        return queue_.size();
    }

    void Run(const std::function<void(DbTransaction&)>& work) override {
        PendingWrite mine{&work};
        std::unique_lock lock(queueMutex_);
        queue_.push_back(&mine);
        for (;;) {
            if (mine.done || (!writing_ && queue_.front() == &mine)) break;
            if (queue_.front() != &mine) {
                mine.wake.wait(lock);
                continue;
            }
            // First in line while a batch is being written: watch for its end for a while instead of
            // sleeping, so the writer does not stand idle for a wake-up between batches.
            const std::uint64_t written = batches_.load(std::memory_order_relaxed);
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kTakeOverSpin;
            while (batches_.load(std::memory_order_acquire) == written &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            lock.lock();
            if (batches_.load(std::memory_order_relaxed) == written && writing_ && queue_.front() == &mine)
                mine.wake.wait(lock);
        }
        if (!mine.done) {
            // The writer is free and this call is first in line: it writes for everyone waiting.
            writing_ = true;
            std::vector<PendingWrite*> batch;
            batch.swap(queue_);
            lock.unlock();
            WriteBatch(batch);
            lock.lock();
            writing_ = false;
            batches_.fetch_add(1, std::memory_order_release);
            for (PendingWrite* p : batch) p->done = true;
            // The next writer first, then the callers of this batch, outside the lock so that none of
            // them wakes only to wait for it.
            if (!queue_.empty()) queue_.front()->wake.notify_one();
            lock.unlock();
            for (PendingWrite* p : batch) {
                if (p == &mine) continue;
                p->wake.notify_one();
                p->released.store(true, std::memory_order_release);
            }
        } else {
            lock.unlock();
            // The writer may still be about to wake this entry; it must outlive that.
            while (!mine.released.load(std::memory_order_acquire)) std::this_thread::yield();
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
        if (batch.size() == 1) {
            // Alone, the call is the transaction: no savepoint needed to roll it back alone.
            PendingWrite* p = batch.front();
            try {
                SqliteTransaction tx(c, &p->onCommit);
                (*p->work)(tx);
            } catch (...) {
                sqlite3_exec(c.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                failAll(std::current_exception());
                return;
            }
        } else {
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

    // Called by SQLite after each commit on the writer, with the log's length in pages. From
    // kCheckpointPages on, the checkpointer copies the log back beside the writer. Copying beside a
    // writer that goes on committing rarely leaves the log wholly copied at the moment the next write
    // starts, which is when SQLite starts the log over; so past kRestartPages the writer checkpoints
    // itself, as SQLite's own automatic checkpoint does, with little left to copy, and the log starts
    // over from the next commit.
    static int Logged(void* self, sqlite3* handle, const char*, int pages) {
        auto* db = static_cast<SqliteDatabase*>(self);
        if (pages >= kRestartPages) {
            sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            db->copied_ = 0;
            return SQLITE_OK;
        }
        // Fewer pages than were copied: the log started over.
        const int copied = std::min(db->copied_.load(std::memory_order_relaxed), pages);
        // Once per kCheckpointPages new pages, not at every commit: waking the checkpointer is a system
        // call, and each checkpoint an fsync.
        if (pages - copied >= kCheckpointPages && !db->checkpointWanted_.exchange(true)) {
            { std::lock_guard lock(db->checkpointMutex_); }
            db->checkpointDue_.notify_one();
        }
        return SQLITE_OK;
    }
    void CheckpointLoop() {
        std::unique_lock lock(checkpointMutex_);
        for (;;) {
            checkpointDue_.wait(lock, [this] { return checkpointWanted_ || stopping_; });
            if (stopping_) return;
            lock.unlock();
            // PASSIVE: copies what it can without waiting for the writer or the readers.
            int logged = 0, copied = 0;
            sqlite3_wal_checkpoint_v2(checkpointer_->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged,
                                      &copied);
            // Refused (the log being copied by the writer meanwhile): counted as copied, so the writer's own
            // checkpoint, not a wake-up at every commit, takes over.
            copied_ = copied >= 0 ? copied : logged >= 0 ? logged : kRestartPages;
            checkpointWanted_ = false;
            lock.lock();
        }
    }

    // SQLite's own automatic checkpoint size, and four times that.
    static constexpr int kCheckpointPages = 1000;
    static constexpr int kRestartPages = 4000;

    std::unique_ptr<Connection> writer_;
    std::mutex queueMutex_;
    std::vector<PendingWrite*> queue_;
    bool writing_ = false;
    // Batches written so far.
    std::atomic<std::uint64_t> batches_{0};
    static constexpr std::chrono::microseconds kTakeOverSpin{200};
    std::unique_ptr<Connection> checkpointer_;
    std::thread checkpoints_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointDue_;
    std::atomic<bool> checkpointWanted_{false};
    // Pages of the log the last checkpoint copied.
    std::atomic<int> copied_{0};
    bool stopping_ = false;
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
