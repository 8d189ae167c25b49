#pragma once
// What dorvek-web counts for its operator, served in the Prometheus text format on the admin port:
// requests and their latencies per route and status class, the API's saves and score posts, the
// connections and why they were closed, and the requests being answered or waiting for the writer.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "server/common/Metrics.h"
#include "server/web/HttpServer.h"

namespace dorvek::web {

class WebMetrics {
  public:
    WebMetrics();

    // `route`: an API endpoint name or one of the other routes ("connectivity-check", "configs",
    // "league", "admin"); anything else counts as "other", so a client cannot add label values.
    void Request(std::string_view route, int status, double seconds);
    // An API call that was answered: saves and score posts by outcome.
    void ApiCall(std::string_view endpoint, bool ok);

    // The scrape: these counters, the connections' and the store's figures.
    std::string Text(const HttpServerCounters& connections, std::size_t waitingWrites) const;

  private:
    static constexpr std::size_t kClasses = 5;  // 1xx .. 5xx
    struct Route {
        std::string name;
        std::array<metrics::Counter, kClasses> requests;
        std::unique_ptr<metrics::Histogram> seconds;
    };
    Route& Find(std::string_view route);

    std::vector<std::unique_ptr<Route>> routes_;
    metrics::Counter saves_, savesRefused_, scores_, scoresRefused_;
};

}  // namespace dorvek::web
