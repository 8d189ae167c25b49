#include "server/web/WebServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "server/web/HttpLib.h"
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

// Per request, for the request log: when it started and the reply's msg (nothing else of the reply).
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local std::string requestMsg;
thread_local bool requestStarted = false;

}  // namespace

WebServer::WebServer(ServerSettings settings, WebService::Clock clock) : settings_(std::move(settings)) {
    std::unique_ptr<Database> db;
    if (!settings_.databaseUrl.empty()) {
        db = Database::OpenPostgres(settings_.databaseUrl, settings_.threads);
    } else {
        std::filesystem::create_directories(settings_.dataDir);
        db = Database::OpenSqlite((std::filesystem::path(settings_.dataDir) / settings_.sqliteFile).string());
    }
    ServerLog::Info("[Web] storage: " + db->Kind());
    SeedConfigs();
    service_ = std::make_unique<WebService>(settings_, std::move(db), std::move(clock));
    http_ = std::make_unique<httplib::Server>();
    Route();
}

WebServer::~WebServer() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void WebServer::SeedConfigs() {
    namespace fs = std::filesystem;
    const fs::path folder = settings_.ConfigsFolder();
    std::error_code ec;
    if (fs::exists(folder, ec)) return;
    if (!settings_.configsDir.empty()) {
        ServerLog::Warning("[Web] configs folder " + folder.string() +
                           " is missing: configuration requests get 404");
        return;
    }
    // A first start without a configs folder still lets the game start: an empty model means "all
    // defaults" to it. Operators put their own files here (or point --configs elsewhere).
    fs::create_directories(folder / "1", ec);
    std::ofstream out(folder / "1" / "config.txt");
    out << "{}\n";
    ServerLog::Info("[Web] created " + (folder / "1" / "config.txt").string() +
                    " with the default configuration");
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
    auto api = [this](const httplib::Request& req, httplib::Response& res) {
        std::string endpoint = req.matches[1];
        ApiReply reply = service_->Handle(endpoint, req.get_header_value("token"), req.body);
        res.status = reply.httpStatus;
        res.set_header("Cache-Control", "no-store");
        res.set_content(Envelope(reply.msg, reply.data), "application/json");
        requestMsg = reply.msg;
    };
    const std::string apiPattern = base + R"(([a-z-]+\.php))";
    s.Get(apiPattern, api);
    s.Post(apiPattern, api);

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
              std::ifstream in(file, std::ios::binary);
              if (!in) {
                  res.status = 404;
                  return;
              }
              std::stringstream text;
              text << in.rdbuf();
              res.set_header("Cache-Control", "no-store");
              res.set_content(text.str(), "text/plain; charset=utf-8");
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
    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        requestStarted = true;
        requestMsg.clear();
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
        std::ostringstream line;
        line << "[Request] " << LogSafe(req.remote_addr) << " " << LogSafe(req.method) << " "
             << LogSafe(req.path) << " " << res.status << (msg.empty() ? "" : " " + msg) << " "
             << req.body.size() << "B " << ms << "ms";
        ServerLog::Info(line.str());
    });
}

bool WebServer::Bind() {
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
