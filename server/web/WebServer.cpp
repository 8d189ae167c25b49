#include "server/web/WebServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "server/web/ConfigFiles.h"
#include "server/web/HttpLib.h"
#include "server/web/Secrets.h"
#include "server/web/ServerLog.h"

namespace dorvek::web {

namespace {

std::string Envelope(const std::string& msg, const Json& data) {
    Json j;
    j["msg"] = msg;
    j["data"] = data;
    return j.dump();
}

std::string RegexEscape(const std::string& s) {
    static const std::string special = R"(\^$.|?*+()[]{}/)";
    std::string out;
    for (char c : s) {
        if (special.find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Request-log text for a value from the client: printable ASCII only, bounded, so a hostile path
// cannot forge log lines.
std::string LogSafe(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 200)) out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return out;
}

// A body over the limit: 413 with the error envelope, and the connection closed, since the rest of
// that body is never read.
void RefuseBody(httplib::Response& res) {
    res.status = 413;
    res.set_header("Connection", "close");
    res.set_content(Envelope(Msg::TooLarge, nullptr), "application/json");
}

// Per request, for the request log: when it started and the reply's msg (nothing else of the reply).
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local std::string requestMsg;
// The body's size as read: a POST body is read by the API's handler, not into the request.
thread_local std::size_t requestBytes = 0;
thread_local bool requestStarted = false;

}  // namespace

WebServer::WebServer(ServerSettings settings, WebService::Clock clock) : settings_(std::move(settings)) {
    std::unique_ptr<Database> db = Database::Open(settings_, settings_.threads);
    ServerLog::Info("[Web] storage: " + db->Kind());
    for (const std::string& warning : DevelopmentSecretWarnings(settings_)) ServerLog::Warning(warning);
    SeedAndRepairConfigs(settings_);
    service_ = std::make_unique<WebService>(settings_, std::move(db), std::move(clock));
    http_ = std::make_unique<httplib::Server>();
    Route();
}

WebServer::~WebServer() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

std::string WebServer::BaseUrl() const {
    return "http://" + settings_.host + ":" + std::to_string(port_) + settings_.basePath;
}

void WebServer::Route() {
    httplib::Server& s = *http_;
    const int threads = settings_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.set_payload_max_length(settings_.maxBodyBytes);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    s.set_keep_alive_max_count(1000);
    // Replies go out as headers then body; without this Nagle holds the body for the client's delayed ACK.
    s.set_tcp_nodelay(true);

    const std::string base = RegexEscape(settings_.basePath);
    auto answer = [this](const httplib::Request& req, httplib::Response& res, const std::string& body) {
        std::string endpoint = req.matches[1];
        ApiReply reply = service_->Handle(endpoint, req.get_header_value("token"), body);
        res.status = reply.httpStatus;
        res.set_header("Cache-Control", "no-store");
        res.set_content(Envelope(reply.msg, reply.data), "application/json");
        requestMsg = reply.msg;
    };
    const std::string apiPattern = base + R"(([a-z-]+\.php))";
    s.Get(apiPattern,
          [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, req.body); });
    // A POST body is read here, piece by piece as it arrives, after any chunking and decompression:
    // whatever way it is sent, the bytes that count against the limit are the ones the service would get.
    const std::size_t limit = settings_.maxBodyBytes;
    s.Post(apiPattern, [answer, limit](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
        std::string body;
        const bool whole = reader([&](const char* data, std::size_t length) {
            if (length > limit - std::min(limit, body.size())) return false;
            body.append(data, length);
            return true;
        });
        requestBytes = body.size();
        if (!whole) {
            RefuseBody(res);
            requestMsg = Msg::TooLarge;
            return;
        }
        answer(req, res, body);
    });

    s.Get(base + ConnectivityPath, [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Cache-Control", "no-store");
    });

    s.Get(base + R"(configs/([A-Za-z0-9._-]{1,32})/config\.txt)",
          [this](const httplib::Request& req, httplib::Response& res) {
              std::string version = req.matches[1];
              // The pattern admits dots for "5.4.0"; a name made of dots alone would climb the tree.
              if (version.find_first_not_of('.') == std::string::npos) {
                  res.status = 404;
                  return;
              }
              std::filesystem::path file =
                  std::filesystem::path(settings_.ConfigsFolder()) / version / "config.txt";
              auto text = ReadConfigFile(file);
              if (!text) {
                  res.status = 404;
                  return;
              }
              res.set_header("Cache-Control", "no-store");
              res.set_content(*text, "text/plain; charset=utf-8");
          });

    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::string msg = res.status == 413   ? Msg::TooLarge
                          : res.status == 404 ? Msg::NotFound
                                              : Msg::BadRequest;
        if (res.status >= 500) msg = Msg::ServerError;
        res.set_content(Envelope(msg, nullptr), "application/json");
    });
    s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            ServerLog::Error("[Web] " + LogSafe(req.path) + " failed: " + e.what());
        } catch (...) {
            ServerLog::Error("[Web] " + LogSafe(req.path) + " failed");
        }
        res.status = 500;
        res.set_content(Envelope(Msg::ServerError, nullptr), "application/json");
    });
    // The pre-routing handler and the logger run on the worker thread that serves the request.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        requestStart = std::chrono::steady_clock::now();
        requestStarted = true;
        requestMsg.clear();
        requestBytes = 0;
        // Only POST bodies are read under the counted limit above; a chunked or compressed body on any
        // other method would be read whole by the HTTP layer, so it is refused before a byte is read.
        if (req.method != "POST" &&
            (req.has_header("Content-Encoding") || req.has_header("Transfer-Encoding"))) {
            RefuseBody(res);
            requestMsg = Msg::TooLarge;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        ++requests_;
        if (res.status >= 500) ++errors_;
        // A request refused before routing (a body over the limit) never started the clock.
        double ms =
            requestStarted
                ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
                      .count()
                : 0.0;
        std::string msg = std::move(requestMsg);
        requestMsg.clear();
        requestStarted = false;
        char figures[64];
        std::snprintf(figures, sizeof figures, " %d%s", res.status, msg.empty() ? "" : " ");
        std::string line = "[Request] ";
        line.append(LogSafe(req.remote_addr)).append(" ").append(LogSafe(req.method)).append(" ");
        line.append(LogSafe(req.path)).append(figures).append(msg);
        std::snprintf(figures, sizeof figures, " %zuB %gms", std::max(req.body.size(), requestBytes), ms);
        line.append(figures);
        ServerLog::Info(line);
    });
}

bool WebServer::Bind() {
    const std::string refusal = ListenRefusal(settings_);
    if (!refusal.empty()) {
        ServerLog::Error("[Web] " + refusal);
        return false;
    }
    if (settings_.port == 0) {
        port_ = http_->bind_to_any_port(settings_.host);
        if (port_ <= 0) {
            ServerLog::Error("[Web] cannot listen on " + settings_.host);
            return false;
        }
    } else {
        if (!http_->bind_to_port(settings_.host, settings_.port)) {
            ServerLog::Error("[Web] cannot listen on " + settings_.host + ":" +
                             std::to_string(settings_.port));
            return false;
        }
        port_ = settings_.port;
    }
    ServerLog::Info("[Web] listening on " + BaseUrl());
    return true;
}

void WebServer::Run() {
    http_->listen_after_bind();
    ServerLog::Info("[Web] stopped after " + std::to_string(requests_) + " requests (" +
                    std::to_string(errors_) + " server errors)");
}

bool WebServer::Start() {
    if (!Bind()) return false;
    thread_ = std::thread([this] { Run(); });
    while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WebServer::Stop() {
    if (http_) http_->stop();
}

}  // namespace dorvek::web
