/*
 * Answers HTTP requests under the base path by passing API names to the WebService and wrapping
 * its replies in a JSON envelope, or by serving the league page, the connectivity check and
 * configuration files. The constructor opens the storage, builds the service and then the HTTP
 * servers whose callbacks use it; Bind must succeed before Run, and Stop makes Run return. A
 * request enters through Answer, which times Route, turns its exceptions into a 500, and then logs
 * and counts the outcome. An optional second server answers metrics and health checks from the
 * same service and counters.
 */
#include "server/web/WebServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "server/web/BodyDecoding.h"
#include "server/web/ConfigFiles.h"
#include "server/web/LeaguePage.h"
#include "server/web/Secrets.h"
#include "server/web/ServerLog.h"
#include "server/web/WebService.h"

namespace dorvek::web {

namespace {

// Msg and data sit side by side, so a client finds the outcome in the same place whether the call
// worked or not. The JSON library's dump() throws on text that is not valid UTF-8; inside Route
// that ends as a 500 through the catch in Answer.
std::string Envelope(const std::string& msg, const Json& data) {
    Json j;
    j["msg"] = msg;
    j["data"] = data;
    return j.dump();
}

// Without a third argument data is a JSON null, which is what the error replies carry.
HttpResponse JsonReply(int status, const std::string& msg, const Json& data = nullptr) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = Envelope(msg, data);
    return r;
}

// The envelope of an answer that is not the API's own: the msg its status stands for.
HttpResponse ErrorReply(int status) {
    // The exact statuses are tested before the range: 413 and 404 have their own msg, 500 and
    // above share ServerError, and the rest, such as 400 and 415, fall through to BadRequest.
    const std::string msg = status == 413   ? Msg::TooLarge
                            : status == 404 ? Msg::NotFound
                            : status >= 500 ? Msg::ServerError
                                            : Msg::BadRequest;
    return JsonReply(status, msg);
}

// A body over the limit: 413 with the error envelope, and the connection closed, since the rest of
// that body is never read.
HttpResponse RefuseBody() {
    HttpResponse r = JsonReply(413, Msg::TooLarge);
    r.close = true;
    return r;
}

// Request-log text for a value from the client: printable ASCII only, bounded, so a hostile path
// cannot forge log lines.
std::string LogSafe(const std::string& s) {
    // Cuts to 200 bytes first, then replaces one byte at a time, so a newline or a byte of a UTF-8
    // sequence becomes '?'. The test holds whether char is signed or not: a high byte is either
    // negative or above 0x7e.
    std::string out;
    for (char c : s.substr(0, 200)) out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return out;
}

// [a-z-]+ ".php"
bool IsApiName(const std::string& name) {
    constexpr std::string_view suffix = ".php";
    // The size test comes first because the subtraction would wrap for a shorter name; it also
    // refuses a bare ".php", which has no stem.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // Looks at the stem alone: "login.php" passes on "login", while a digit, capital, slash or
    // second dot refuses the name.
    return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

}  // namespace

// Order matters here: the storage must open before the service can own it, and the service must
// exist before the servers whose callbacks reach it. Those callbacks capture this, so the object
// has to stay at one address while they can run.
WebServer::WebServer(ServerSettings settings, WebService::Clock clock) : settings_(std::move(settings)) {
    std::unique_ptr<Database> db = Database::Open(settings_, settings_.threads);
    ServerLog::Info("[Web] storage: " + db->Kind());
    for (const std::string& warning : DevelopmentSecretWarnings(settings_)) ServerLog::Warning(warning);
    SeedAndRepairConfigs(settings_);
    service_ = std::make_unique<WebService>(settings_, std::move(db), std::move(clock));
    HttpServerOptions options;
    options.host = settings_.host;
    options.port = settings_.port;
    options.threads = settings_.threads;
    options.limits.maxBody = settings_.maxBodyBytes;
    options.headerSeconds = settings_.headerSeconds;
    options.bodySeconds = settings_.bodySeconds;
    options.idleSeconds = settings_.idleSeconds;
    // Sending a reply is allowed as long as receiving the headers; there is no setting of its own
    // for it.
    options.writeSeconds = settings_.headerSeconds;
    options.maxConnections = settings_.maxConnections;
    http_ = std::make_unique<HttpServer>(
        options, [this](HttpRequest& request, int refusal) { return Answer(request, refusal); },
        [this](const HttpRequest& request) -> std::optional<HttpResponse> {
            // Only POST bodies are expanded under the counted limit; a chunked or compressed body on any
            // other method is refused before it is read.
            if (request.method != "POST" &&
                (request.HasHeader("Content-Encoding") || request.HasHeader("Transfer-Encoding"))) {
                // The reply is made without going through Answer, so the request is logged on the
                // spot, with zero bytes and zero time because no body was read.
                HttpResponse r = RefuseBody();
                LogRequest(request, r, Msg::TooLarge, 0, 0);
                return r;
            }
            return std::nullopt;
        });
    // A negative port leaves admin_ null, which is why Bind, Run, Stop and AdminPort test the
    // pointer first.
    if (settings_.adminPort >= 0) {
        HttpServerOptions admin;
        admin.host = settings_.adminHost;
        admin.port = settings_.adminPort;
        admin.threads = 1;
        admin.maxConnections = 64;
        admin_ = std::make_unique<HttpServer>(
            admin, [this](HttpRequest& request, int refusal) { return AnswerAdmin(request, refusal); });
    }
}

HttpResponse WebServer::LeaguePage() {
    // Anyone may ask for the page, so it is made at most once every 2 s whatever the request rate.
    const auto now = std::chrono::steady_clock::now();
    // Held while the page is rendered, so requests arriving together wait for one rendering and
    // then reuse it. Their own time was taken before the wait and is not 2 s past pageMadeAt_. If
    // the standings cannot be read, the exception leaves page_ and pageMadeAt_ as they were and
    // the next request tries again.
    std::lock_guard lock(pageMutex_);
    if (page_.empty() || now - pageMadeAt_ > std::chrono::seconds(2)) {
        page_ = RenderLeaguePage(service_->CurrentStandings());
        pageMadeAt_ = now;
    }
    HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.headers.emplace_back("Cache-Control", "no-cache");
    // Inline style only: nothing a nickname could smuggle in would run.
    r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.body = page_;
    return r;
}

// Maps a path to a metrics label from a fixed set, mirroring the order of tests in Route. A
// well-formed but unknown name such as "abc.php" fails IsEndpoint and becomes "other".
std::string WebServer::RouteName(const std::string& path) const {
    const std::string& base = settings_.basePath;
    if (path.compare(0, base.size(), base) != 0) return "other";
    const std::string rest = path.substr(base.size());
    if (IsApiName(rest) && WebService::IsEndpoint(rest)) return rest;
    if (rest == ConnectivityPath) return rest;
    if (rest.rfind("configs/", 0) == 0) return "configs";
    if (rest == LeaguePagePath) return "league";
    return "other";
}

HttpResponse WebServer::AnswerAdmin(HttpRequest& request, int refusal) {
    const auto start = std::chrono::steady_clock::now();
    HttpResponse r;
    // A nonzero refusal is the status the HTTP layer already chose; the path is not looked at and
    // the connection is closed.
    if (refusal != 0) {
        r.status = refusal;
        r.close = true;
    } else if (request.path == "/metrics" && (request.method == "GET" || request.method == "HEAD")) {
        r.contentType = metrics::MetricsText::ContentType;
        r.body = metrics_.Text(http_->Counters(), service_->Db().WaitingWrites());
    } else if (request.path == "/health" && (request.method == "GET" || request.method == "HEAD")) {
        // Healthy when the store answers a read: the one thing every API call needs.
        r.contentType = "text/plain; charset=utf-8";
        try {
            service_->Db().Read([](DbTransaction& tx) { tx.Query("SELECT 1"); });
            r.body = "ok\n";
        } catch (const std::exception& e) {
            r.status = 503;
            r.body = "storage unavailable\n";
            ServerLog::Warning(std::string("[Web] health check: ") + e.what());
        }
    } else {
        r.status = 404;
    }
    r.headers.emplace_back("Cache-Control", "no-store");
    // Counted after the body is built, so a scrape of /metrics does not include itself and shows
    // up in the next one.
    metrics_.Request("admin", r.status,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return r;
}

WebServer::~WebServer() {
    // Run has to return before the members it uses are destroyed. The thread is joinable only
    // after Start; destroying a std::thread that is still joinable would end the process.
    Stop();
    if (thread_.joinable()) thread_.join();
}

// Uses the port found by Bind, so it is meaningful after Bind has succeeded; before that port_ is
// 0.
std::string WebServer::BaseUrl() const {
    return "http://" + settings_.host + ":" + std::to_string(port_) + settings_.basePath;
}

HttpResponse WebServer::Answer(HttpRequest& request, int refusal) {
    const auto start = std::chrono::steady_clock::now();
    std::string msg;
    // Taken now because Route may move the body out of the request; for a decoded POST body Route
    // replaces it with the expanded size.
    std::size_t bodyBytes = request.body.size();
    HttpResponse response;
    if (refusal != 0) {
        response = ErrorReply(refusal);
        response.close = true;
        msg = refusal == 413 ? Msg::TooLarge : "";
    } else {
        try {
            response = Route(request, msg, bodyBytes);
        } catch (const std::exception& e) {
            // The exception's text goes to the log, while the client gets just the general server
            // error.
            ServerLog::Error("[Web] " + LogSafe(request.path) + " failed: " + e.what());
            response = ErrorReply(500);
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LogRequest(request, response, msg, bodyBytes, ms);
    const std::string route = RouteName(request.path);
    metrics_.Request(route, response.status, ms / 1000);
    // Other routes leave msg empty, so a page or a file answered with 200 is not taken for an API
    // call. A call answered 200 with a msg other than Ok is passed on as not ok.
    if (response.status == 200 && !msg.empty()) metrics_.ApiCall(route, msg == Msg::Ok);
    return response;
}

HttpResponse WebServer::Route(HttpRequest& request, std::string& msg, std::size_t& bodyBytes) {
    const std::string& base = settings_.basePath;
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (request.path.compare(0, base.size(), base) != 0 || !(get || post)) return ErrorReply(404);
    // What remains has no leading slash, so the base path has to end with one: with a base of
    // "/x/", the path "/x/league" leaves "league".
    const std::string rest = request.path.substr(base.size());

    // Goes by the form of the name; a name of the right form that is no endpoint gets its 404 from
    // WebService::Handle.
    if (IsApiName(rest)) {
        std::string body;
        if (post) {
            // The bytes that count against the limit are the ones the service would get, however they
            // were sent: after chunking and after decompression, expanded piece by piece.
            const std::string* encoding = request.Header("Content-Encoding");
            switch (DecodeBody(encoding ? *encoding : "", request.body, settings_.maxBodyBytes, body)) {
                case BodyDecodeResult::Ok:
                    break;
                case BodyDecodeResult::TooLarge:
                    msg = Msg::TooLarge;
                    // Expansion stopped at the limit, so the full size is unknown and the log
                    // shows the limit instead.
                    bodyBytes = settings_.maxBodyBytes;
                    return RefuseBody();
                case BodyDecodeResult::Unsupported:
                    return ErrorReply(415);
                case BodyDecodeResult::Malformed:
                    return ErrorReply(400);
            }
            bodyBytes = body.size();
        } else {
            body = std::move(request.body);
        }
        const std::string* token = request.Header("token");
        // A request without a token header passes an empty token, which login.php does not need
        // and the other endpoints answer as unauthorized.
        ApiReply reply = service_->Handle(rest, token ? *token : "", body);
        msg = reply.msg;
        HttpResponse r = JsonReply(reply.httpStatus, reply.msg, reply.data);
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    }
    // POST belongs to the API alone; from here on the routes answer GET and HEAD.
    if (!get) return ErrorReply(404);

    if (rest == LeaguePagePath) return LeaguePage();

    if (rest == ConnectivityPath) {
        HttpResponse r;
        r.status = 204;
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    }

    // The configuration and the challenge list (ChallengeClaims.h) of a version.
    static const std::regex configPattern(R"(configs/([A-Za-z0-9._-]{1,32})/(config|challenges)\.txt)");
    std::smatch match;
    // The whole rest must match, and the version part admits no slash, so it names a single
    // folder. The file name can be just config.txt or challenges.txt.
    if (std::regex_match(rest, match, configPattern)) {
        const std::string version = match[1];
        // The pattern admits dots for "5.4.0"; a name made of dots alone would climb the tree.
        if (version.find_first_not_of('.') == std::string::npos) return ErrorReply(404);
        const std::filesystem::path file =
            std::filesystem::path(settings_.ConfigsFolder()) / version / (match[2].str() + ".txt");
        auto text = ReadConfigFile(file);
        if (!text) return ErrorReply(404);
        HttpResponse r;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Cache-Control", "no-store");
        r.body = std::move(*text);
        return r;
    }
    return ErrorReply(404);
}

void WebServer::LogRequest(const HttpRequest& request, const HttpResponse& response, const std::string& msg,
                           std::size_t bodyBytes, double ms) {
    // The counters are atomic because requests may be logged from several server threads; Run
    // prints their totals at the end.
    ++requests_;
    if (response.status >= 500) ++errors_;
    // Used twice, for the status and then for size and time. Text of variable length goes straight
    // into the string, so the buffer holds numbers alone and 64 bytes are enough.
    char figures[64];
    std::snprintf(figures, sizeof figures, " %d%s", response.status, msg.empty() ? "" : " ");
    std::string line = "[Request] ";
    line.append(LogSafe(request.remoteAddress)).append(" ").append(LogSafe(request.method)).append(" ");
    line.append(LogSafe(request.path)).append(figures).append(msg);
    std::snprintf(figures, sizeof figures, " %zuB %gms", bodyBytes, ms);
    line.append(figures);
    ServerLog::Info(line);
}

bool WebServer::Bind() {
    const std::string refusal = ListenRefusal(settings_);
    if (!refusal.empty()) {
        ServerLog::Error("[Web] " + refusal);
        return false;
    }
    if (!http_->Bind()) {
        ServerLog::Error("[Web] cannot listen on " + settings_.host + ":" + std::to_string(settings_.port));
        return false;
    }
    // Read back from the server because a configured port of 0 means that the system picked one.
    port_ = http_->Port();
    ServerLog::Info("[Web] listening on " + BaseUrl());
    if (admin_) {
        if (!admin_->Bind()) {
            ServerLog::Error("[Web] cannot listen for metrics on " + settings_.adminHost + ":" +
                             std::to_string(settings_.adminPort));
            return false;
        }
        ServerLog::Info("[Web] metrics on http://" + settings_.adminHost + ":" +
                        std::to_string(admin_->Port()) + "/metrics, health on /health");
    }
    return true;
}

void WebServer::Run() {
    // Started before the main server because http_->Run() keeps this thread until the server
    // stops.
    if (admin_) adminThread_ = std::thread([this] { admin_->Run(); });
    http_->Run();
    if (admin_) {
        // The main server may return without Stop() having been called, so the admin server is
        // stopped here too, and its thread joined before Run returns.
        admin_->Stop();
        adminThread_.join();
    }
    ServerLog::Info("[Web] stopped after " + std::to_string(requests_) + " requests (" +
                    std::to_string(errors_) + " server errors)");
}

bool WebServer::Start() {
    if (!Bind()) return false;
    // Polls once a millisecond until the server reports that it is running, so a caller can send
    // requests as soon as Start returns. A second successful Start would assign over a joinable
    // thread and end the process.
    thread_ = std::thread([this] { Run(); });
    while (!http_->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WebServer::Stop() {
    // Joins no thread itself: Run joins the admin thread, and the destructor joins the one made by
    // Start.
    if (http_) http_->Stop();
    if (admin_) admin_->Stop();
}

}  // namespace dorvek::web
