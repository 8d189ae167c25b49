// dorvek-realtime: the realtime UDP server of the game (login, rooms, relay). See docs/protocol.md.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "server/realtime/Config.h"
#include "server/realtime/Server.h"

namespace {

// The handlers do nothing but set these flags, since little else may be done inside a signal
// handler. Run() polls both and clears countersRequested after printing, so several SIGUSR1 in
// quick succession may yield one line.
std::atomic<bool> stopRequested{false};
std::atomic<bool> countersRequested{false};

void OnStop(int) {
    stopRequested.store(true);
}
void OnCounters(int) {
    countersRequested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace dorvek::realtime;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(Config::Usage().c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    auto config = Config::FromArgs(args, error);
    if (!config) {
        std::fprintf(stderr, "dorvek-realtime: %s\n%s", error.c_str(), Config::Usage().c_str());
        return 2;
    }

    // Installed before the server exists, so a stop signal that arrives while the sockets are
    // being opened stays recorded and ends Run() instead of killing the process.
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnCounters;
    sigaction(SIGUSR1, &sa, nullptr);
    // Without this, writing to a TCP connection whose peer has closed it would end the whole
    // process; ignored, the write fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    Server server(*config);
    if (!server.Open(error)) {
        Server::LogLine("cannot start: " + error);
        return 1;
    }
    Server::LogLine("listening on " + server.LocalAddress().ToString() + " rooms=" +
                    std::to_string(config->rooms) + " max_sessions=" + std::to_string(config->maxSessions) +
                    " threads=" + std::to_string(server.Threads()) +
                    (server.Threads() == 1   ? ""
                     : server.SteersByRoom() ? " relays_by=room"
                                             : " relays_by=handover"));
    // Both callbacks hold a reference to server, which is declared first and so outlives the
    // endpoint on the early return below as well.
    dorvek::admin::AdminEndpoint admin([&server] { return server.Metrics(); },
                                       [&server](std::string& why) { return server.Healthy(why); });
    if (!config->admin.empty()) {
        if (!admin.Open(config->admin, error)) {
            Server::LogLine("cannot start: " + error);
            return 1;
        }
        Server::LogLine("admin endpoint on " + config->admin.substr(0, config->admin.rfind(':')) + ":" +
                        std::to_string(admin.Port()) + " (/metrics, /health)");
    }
    // Returns once every thread has stopped; what was still queued is dropped (counted), not sent late.
    server.Run(stopRequested, &countersRequested);
    // The endpoint goes first because Metrics() may be called only while the server is open. The
    // counters are read after Close(), which keeps what the closed sockets counted.
    admin.Close();
    server.Close();
    Server::LogLine("stopping " + server.CountersText());
    return 0;
}
