#pragma once
// dorvek-web's HTTP side: routes under the base path to the WebService, serves the remote
// configuration files and the connectivity check, and writes the request log (no tokens, no bodies).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/web/ServerSettings.h"
#include "server/web/WebService.h"

#include "server/web/HttpServer.h"
#include "server/web/WebMetrics.h"

namespace dorvek::web {

class WebServer {
  public:
    // Opens the storage named by `settings` (SQLite in dataDir unless databaseUrl is set); throws
    // DatabaseError when it cannot.
    explicit WebServer(ServerSettings settings, WebService::Clock clock = {});
    ~WebServer();

    // Binds settings.host:settings.port (port 0 picks a free one). False, logged, when it cannot.
    bool Bind();
    int Port() const { return port_; }
    std::string BaseUrl() const;
    // Serves until Stop(); Bind() first.
    void Run();
    // Bind() and serve on a thread of its own (tests and benchmarks). False when binding failed.
    bool Start();
    // Makes Run() return; safe from any thread and from a signal-watching thread.
    void Stop();

    WebService& Service() { return *service_; }
    std::uint64_t RequestCount() const { return requests_; }
    std::uint64_t ErrorCount() const { return errors_; }

    // The one path the connectivity probe asks for, under the base path.
    static constexpr const char* ConnectivityPath = "connectivity-check";
    // The public league page (Persian, right to left), under the base path.
    static constexpr const char* LeaguePagePath = "league";

    const HttpServerCounters& Connections() const { return http_->Counters(); }
    // The admin port (metrics and health), once bound; 0 when there is none.
    int AdminPort() const { return admin_ ? admin_->Port() : 0; }

  private:
    HttpResponse Answer(HttpRequest& request, int refusal);
    HttpResponse Route(HttpRequest& request, std::string& msg, std::size_t& bodyBytes);
    HttpResponse AnswerAdmin(HttpRequest& request, int refusal);
    std::string RouteName(const std::string& path) const;
    HttpResponse LeaguePage();
    void LogRequest(const HttpRequest& request, const HttpResponse& response, const std::string& msg,
                    std::size_t bodyBytes, double ms);

    ServerSettings settings_;
    std::unique_ptr<WebService> service_;
    std::unique_ptr<HttpServer> http_;
    WebMetrics metrics_;
    std::unique_ptr<HttpServer> admin_;
    std::thread adminThread_;
    std::mutex pageMutex_;
    std::string page_;
    std::chrono::steady_clock::time_point pageMadeAt_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<std::uint64_t> requests_{0};
    std::atomic<std::uint64_t> errors_{0};
};

}  // namespace dorvek::web
