#include "server/web/ServerLog.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace dorvek::web {

namespace {

// Lines are appended to a buffer and written by a thread of their own: a request never waits for the
// terminal or the disk. The writer, woken by the first line, gathers for kGather before it writes, so
// a busy server makes one write (and one wake-up) per batch of lines, not one per line, and every line
// is out within a few milliseconds. Lines still buffered when the process is killed are lost (at most
// those few milliseconds); those of a clean exit are written.
class LogWriter {
  public:
    static LogWriter& Get() {
        static LogWriter writer;
        return writer;
    }
    ~LogWriter() {
        {
            std::lock_guard lock(bufferMutex_);
            stopping_ = true;
        }
        pending_.notify_one();
        if (thread_.joinable()) thread_.join();
        Drain();
        std::lock_guard lock(outputMutex_);
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

    void Append(const char* level, std::string_view line) {
        char stamp[40];
        Stamp(stamp, sizeof stamp);
        std::unique_lock lock(bufferMutex_);
        buffer_.append(stamp).append(" ").append(level).append(" ").append(line).push_back('\n');
        if (stopping_) {
            // Past the writer thread's end (a line from another static's destructor): written at once.
            lock.unlock();
            Drain();
            return;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        if (idle_) pending_.notify_one();
    }

    // Writes every buffered line; then applies `change` to the outputs, if any.
    template <typename Change>
    void Drain(Change change) {
        std::lock_guard out(outputMutex_);
        WriteBuffered();
        change();
    }
    void Drain() {
        Drain([] {});
    }

    std::FILE* file_ = nullptr;
    bool console_ = true;

  private:
    static void Stamp(char* out, std::size_t size) {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    }

    void Loop() {
        // Signals are for the server's own waiting thread; this one may start before main blocks them.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (;;) {
            bool stopping = false;
            {
                std::unique_lock lock(bufferMutex_);
                idle_ = true;
                pending_.wait(lock, [this] { return !buffer_.empty() || stopping_; });
                idle_ = false;
                stopping = stopping_;
                if (stopping && buffer_.empty()) return;
            }
            // Lines logged meanwhile join this write, and their threads skip the wake-up call.
            if (!stopping) std::this_thread::sleep_for(kGather);
            Drain();
        }
    }

    // Holding outputMutex_.
    void WriteBuffered() {
        {
            std::lock_guard lock(bufferMutex_);
            writing_.swap(buffer_);
        }
        if (writing_.empty()) return;
        if (console_) std::fwrite(writing_.data(), 1, writing_.size(), stderr);
        if (file_ != nullptr) {
            std::fwrite(writing_.data(), 1, writing_.size(), file_);
            std::fflush(file_);
            fileBytes_ += writing_.size();
            if (maxBytes_ > 0 && fileBytes_ >= maxBytes_) Rotate();
        }
        writing_.clear();
    }

    // Holding outputMutex_: FILE.(keep-1) becomes FILE.keep (the oldest goes), ..., FILE becomes FILE.1,
    // and a new FILE is opened. Renames never lose a line: each batch is written whole before.
    void Rotate() {
        std::fclose(file_);
        file_ = nullptr;
        if (keep_ == 0) {
            std::remove(path_.c_str());
        } else {
            for (int i = keep_ - 1; i >= 1; --i)
                std::rename((path_ + "." + std::to_string(i)).c_str(),
                            (path_ + "." + std::to_string(i + 1)).c_str());
            std::rename(path_.c_str(), (path_ + ".1").c_str());
        }
        file_ = std::fopen(path_.c_str(), "a");
        fileBytes_ = 0;
    }

  public:
    // Set with the file, under outputMutex_.
    std::string path_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t maxBytes_ = 0;
    int keep_ = 0;

  private:
    static constexpr std::chrono::milliseconds kGather{2};

    std::mutex bufferMutex_;
    std::condition_variable pending_;
    std::string buffer_;
    bool idle_ = false;
    bool stopping_ = false;
    std::thread thread_;
    std::mutex outputMutex_;
    std::string writing_;
};

}  // namespace

void ServerLog::Info(std::string_view line) {
    LogWriter::Get().Append("INFO", line);
}
void ServerLog::Warning(std::string_view line) {
    LogWriter::Get().Append("WARN", line);
}
void ServerLog::Error(std::string_view line) {
    LogWriter::Get().Append("ERROR", line);
}

void ServerLog::Flush() {
    LogWriter::Get().Drain();
}

bool ServerLog::SetFile(const std::string& path, std::uint64_t maxBytes, int keep) {
    LogWriter& w = LogWriter::Get();
    bool opened = true;
    w.Drain([&] {
        if (w.file_ != nullptr) std::fclose(w.file_);
        w.file_ = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
        opened = path.empty() || w.file_ != nullptr;
        w.path_ = path;
        w.maxBytes_ = maxBytes;
        w.keep_ = keep;
        w.fileBytes_ = 0;
        if (w.file_ != nullptr) {
            std::fseek(w.file_, 0, SEEK_END);
            w.fileBytes_ = static_cast<std::uint64_t>(std::max(0L, std::ftell(w.file_)));
        }
    });
    return opened;
}

void ServerLog::SetConsole(bool enabled) {
    LogWriter& w = LogWriter::Get();
    w.Drain([&] { w.console_ = enabled; });
}

}  // namespace dorvek::web
