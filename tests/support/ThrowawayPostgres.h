#pragma once
// A PostgreSQL server from the Debian package in a temporary folder on 127.0.0.1 and a free port, run as
// "nobody" when we are root (PostgreSQL refuses to run as root), with trust authentication for the
// user "dorvek". For tests (fsync off: a test never survives a crash) and the web benchmark (the
// server's defaults, fsync on, as an operator runs it). Stopped and removed when destroyed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <string>
#include <thread>

#include "tests/support/FreePort.h"

namespace dorvek::test {

class ThrowawayPostgres {
  public:
    // `options`: more "-c name=value" settings for the server.
    explicit ThrowawayPostgres(const std::string& options = "") { Start(options); }
    ~ThrowawayPostgres() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // One per test program, for tests (fsync off).
    static ThrowawayPostgres& ForTests() {
        static ThrowawayPostgres instance("-c fsync=off");
        return instance;
    }

    bool Available() const { return ready_; }
    // True when the failure is only that PostgreSQL is not installed (the one reason to skip).
    bool Missing() const { return missing_; }
    const std::string& Why() const { return why_; }
    // A fresh, empty database.
    std::string NewDatabaseUrl() {
        std::string name = "t" + std::to_string(++counter_);
        pqxx::connection c(Url("postgres"));
        pqxx::nontransaction n(c);
        n.exec("CREATE DATABASE " + name);
        return Url(name);
    }

  private:
    std::string Url(const std::string& db) const {
        return "postgresql://dorvek@127.0.0.1:" + std::to_string(port_) + "/" + db;
    }
    static std::string FindBin() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(e.path() / "bin" / "initdb") &&
                std::filesystem::exists(e.path() / "bin" / "postgres"))
                return (e.path() / "bin").string();
        }
        return "";
    }
    void Start(const std::string& options) {
        const std::string bin = FindBin();
        if (bin.empty()) {
            why_ = "PostgreSQL binaries are not installed (/usr/lib/postgresql/*/bin/initdb)";
            missing_ = true;
            return;
        }
        std::string templ = (std::filesystem::temp_directory_path() / "dorvek-pg-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            why_ = "cannot make a temporary folder";
            return;
        }
        dir_ = templ;
        const std::string asUser = ::geteuid() == 0 ? "runuser -u nobody -- " : "";
        if (::geteuid() == 0 && std::system(("chown nobody " + dir_.string()).c_str()) != 0) {
            why_ = "cannot hand the temporary folder to nobody";
            return;
        }
        const std::string init = asUser + bin + "/initdb -D " + (dir_ / "db").string() +
                                 " -U dorvek --auth=trust -E UTF8 --locale=C.UTF-8 >" +
                                 (dir_ / "initdb.log").string() + " 2>&1";
        if (std::system(init.c_str()) != 0) {
            why_ = "initdb failed, see " + (dir_ / "initdb.log").string();
            return;
        }
        port_ = FreeTcpPort();
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string cmd = "exec " + asUser + bin + "/postgres -D " + (dir_ / "db").string() +
                                    " -p " + std::to_string(port_) + " -k " + dir_.string() +
                                    " -c listen_addresses=127.0.0.1 -c max_connections=100 " + options +
                                    " >" + (dir_ / "postgres.log").string() + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            try {
                pqxx::connection c(Url("postgres"));
                ready_ = true;
                return;
            } catch (...) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        why_ = "PostgreSQL did not start, see " + (dir_ / "postgres.log").string();
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    bool missing_ = false;
    std::string why_;
    int counter_ = 0;
};

}  // namespace dorvek::test
