// dorvek-web: the game's web API server. Runs in the foreground, logs to standard error, stops cleanly
// on SIGTERM or SIGINT (in-flight requests finish, the database is closed).
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/web/ServerLog.h"
#include "server/web/ServerSettings.h"
#include "server/web/WebServer.h"

int main(int argc, char** argv) {
    using namespace dorvek::web;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(ServerUsage().c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    auto settings = ParseServerArguments(args, error);
    if (!settings) {
        std::fprintf(stderr, "dorvek-web: %s\n%s", error.c_str(), ServerUsage().c_str());
        return 2;
    }
    if (!settings->logFile.empty() &&
        !ServerLog::SetFile(settings->logFile, settings->logMaxBytes, settings->logKeep)) {
        std::fprintf(stderr, "dorvek-web: cannot open log file %s\n", settings->logFile.c_str());
        return 2;
    }

    // Signals go to one waiting thread, not to whichever worker happens to run: blocked here before
    // any thread starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // glibc hands the free top of each thread's heap back to the kernel once it passes a threshold that
    // starts at 128 KiB and only grows after a large block is freed. The request threads' heaps cross it
    // thousands of times a second under load, and each return is a madvise whose TLB flush interrupts
    // every core running this process, the one writer included: it cost a quarter of the concurrent
    // score posts on a small database (a large one frees a large block early, which raised the
    // threshold by chance). Fixed thresholds keep up to 64 MiB of freed memory per heap for reuse.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);

    // Every connection is a descriptor; the soft limit (often 1024) would refuse connections long
    // before max-connections.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        WebServer server(*settings);
        if (!server.Bind()) return 1;
        std::thread watcher([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            ServerLog::Info(std::string("[Web] ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                            ": shutting down");
            server.Stop();
        });
        server.Run();
        // Run() also returns if listening fails; wake the watcher so it can be joined.
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    } catch (const std::exception& e) {
        ServerLog::Error(std::string("[Web] ") + e.what());
        return 1;
    }
    return 0;
}
