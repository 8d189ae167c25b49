/*
 * Counts the web server's traffic and renders the totals as Prometheus-style metrics text. The
 * constructor fixes the list of routes, Request and ApiCall add to the counters as calls are
 * answered, and Text reads them without resetting anything, so counters keep growing between
 * reads. Connection figures and the write queue's length are not kept here: the caller passes them
 * to Text.
 */
#include "server/web/WebMetrics.h"

#include "server/web/WebService.h"

namespace dorvek::web {

namespace {

// Beside the API's endpoints; the last, "other", takes every path no route knows.
const char* const kOtherRoutes[] = {"connectivity-check", "configs", "league", "admin", "other"};

}  // namespace

WebMetrics::WebMetrics() {
    std::vector<std::string> names = WebService::Endpoints();
    // These go after the endpoints so that "other" ends up as the last entry of routes_, which
    // Find relies on for its fallback.
    names.insert(names.end(), std::begin(kOtherRoutes), std::end(kOtherRoutes));
    for (const std::string& name : names) {
        auto route = std::make_unique<Route>();
        route->name = name;
        route->seconds = std::make_unique<metrics::Histogram>(metrics::Histogram::LatencySeconds());
        routes_.push_back(std::move(route));
    }
}

// Compares names exactly, one after another, and the first match wins. An unknown route is counted
// under the last entry, so made-up paths cannot add new label values.
WebMetrics::Route& WebMetrics::Find(std::string_view route) {
    for (auto& r : routes_)
        if (r->name == route) return *r;
    return *routes_.back();
}

void WebMetrics::Request(std::string_view route, int status, double seconds) {
    Route& r = Find(route);
    // The hundreds digit, counted from zero: 204 gives 2 - 1 = 1 and 404 gives 3. A status below
    // 100 gives -1 and is left out of the class counters, yet its duration is still observed
    // below.
    const int group = status / 100 - 1;
    if (group >= 0 && group < static_cast<int>(kClasses)) r.requests[static_cast<std::size_t>(group)].Add();
    r.seconds->Observe(seconds);
}

// Counts outcomes for two endpoints only; other names change nothing. It does not touch the route
// counters, which Request keeps.
void WebMetrics::ApiCall(std::string_view endpoint, bool ok) {
    if (endpoint == "data-set.php") (ok ? saves_ : savesRefused_).Add();
    if (endpoint == "league-set-score.php") (ok ? scores_ : scoresRefused_).Add();
}

std::string WebMetrics::Text(const HttpServerCounters& c, std::size_t waitingWrites) const {
    using Type = metrics::MetricsText::Type;
    metrics::MetricsText out;
    out.Family("dorvek_web_requests_total", Type::Counter, "Requests answered, by route and status class.");
    // Classes a route has never answered with are left out, so a series first appears with its
    // first request. The label undoes the shift made in Request: index 1 is written as "2xx".
    for (const auto& r : routes_)
        for (std::size_t k = 0; k < kClasses; ++k)
            if (r->requests[k].Value() > 0)
                out.Sample("dorvek_web_requests_total", r->requests[k].Value(),
                           {{"route", r->name}, {"code", std::to_string(k + 1) + "xx"}});
    out.Family("dorvek_web_request_duration_seconds", Type::Histogram,
               "Time from a request's last byte to its reply, by route.");
    for (const auto& r : routes_) {
        // One snapshot serves both the emptiness test and the output, so the two agree even if
        // requests are observed meanwhile.
        const metrics::Histogram::Snapshot h = r->seconds->Read();
        if (h.count > 0) out.HistogramSamples("dorvek_web_request_duration_seconds", h, {{"route", r->name}});
    }
    out.Family("dorvek_web_saves_total", Type::Counter, "Saved games stored (data-set.php), by outcome.");
    // Unlike the route series, both outcomes are written even at zero.
    out.Sample("dorvek_web_saves_total", saves_.Value(), {{"result", "ok"}});
    out.Sample("dorvek_web_saves_total", savesRefused_.Value(), {{"result", "refused"}});
    out.Family("dorvek_web_scores_total", Type::Counter, "League score posts, by outcome.");
    out.Sample("dorvek_web_scores_total", scores_.Value(), {{"result", "ok"}});
    out.Sample("dorvek_web_scores_total", scoresRefused_.Value(), {{"result", "refused"}});
    out.Family("dorvek_web_connections", Type::Gauge, "Open client connections.");
    // Each connection counter is loaded separately, so the figures in one text may come from
    // slightly different moments.
    out.Sample("dorvek_web_connections", c.open.load());
    out.WriteCounter("dorvek_web_connections_accepted_total", "Client connections accepted.",
                     c.accepted.load());
    out.Family("dorvek_web_connections_closed_total", Type::Counter,
               "Connections the server closed before the client did, by reason.");
    out.Sample("dorvek_web_connections_closed_total", c.headerTimeouts.load(),
               {{"reason", "header_timeout"}});
    out.Sample("dorvek_web_connections_closed_total", c.bodyTimeouts.load(), {{"reason", "body_timeout"}});
    out.Sample("dorvek_web_connections_closed_total", c.writeTimeouts.load(), {{"reason", "write_timeout"}});
    out.Sample("dorvek_web_connections_closed_total", c.idleTimeouts.load(), {{"reason", "idle_timeout"}});
    out.Sample("dorvek_web_connections_closed_total", c.evictedIdle.load(), {{"reason", "evicted_idle"}});
    out.Sample("dorvek_web_connections_closed_total", c.refusedFull.load(), {{"reason", "full"}});
    out.Family("dorvek_web_requests_in_progress", Type::Gauge, "Requests being answered now.");
    out.Sample("dorvek_web_requests_in_progress", c.inHandler.load());
    out.Family("dorvek_web_write_queue", Type::Gauge,
               "Writing calls waiting for the store's one writer (SQLite; 0 on PostgreSQL).");
    out.Sample("dorvek_web_write_queue", static_cast<std::uint64_t>(waitingWrites));
    return out.Take();
}

}  // namespace dorvek::web
