#pragma once
// Http: the game's only HTTP client. A component on the persistent "Internet" node; every request is a
// routine on it, so a request started by a screen completes after that screen has closed. It drives
// engine::HttpTransfer once per frame (no threads) and keeps IsOnline current with a connectivity
// probe for the whole run.
//
// Callback contract: called exactly once per request, on the main thread, with (Done, body) where the
// body is never null (an empty body is ""), or after the last failed attempt with (NetworkError or
// ServerError, null). A callback that throws is logged; the request still ends normally.

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace Dorvek {

class Http : public engine::Component {
  public:
    enum class Status : int { Ready = 0, Downloading = 1, Done = 2, NetworkError = 3, ServerError = 4 };

    // Request headers in the order they are sent (a dictionary that keeps insertion order).
    using Header = std::vector<std::pair<std::string, std::string>>;
    using StatusCallback = std::function<void(Status, std::optional<std::string>)>;
    using TextCallback = std::function<void(std::optional<std::string>)>;
    using ProgressCallback = std::function<void(float)>;

    struct Request {
        Status status = Status::Ready;
        int timeout = 45;  // seconds of game time per attempt; 0 or less: no limit of ours
        int efforts = 1;   // attempts allowed
        std::string url;
        std::optional<std::string> postData;  // set: a POST of this JSON text
        std::optional<Header> header;
        StatusCallback onCompleted;
        ProgressCallback onProgress;
        // Keeps the request body and the reply text out of the log (credentials and tokens travel in
        // them); their sizes are still logged.
        bool redactBodies = false;
        // When set, read instead of `header` at every attempt, so later attempts see entries added
        // meanwhile (the web API client's session token). Must outlive the request.
        const Header* liveHeader = nullptr;
    };

    static void DownloadText(const std::string& url, std::optional<std::string> postdata,
                             std::optional<Header> header, StatusCallback onCompleted,
                             ProgressCallback onProgress, int timeout, int efforts);
    static void DownloadText(const std::string& url, std::optional<std::string> postdata,
                             std::optional<Header> header, TextCallback onCompleted,
                             ProgressCallback onProgress, int timeout, int efforts);
    static void DownloadText(const std::string& url, TextCallback onCompleted, int timeout = 45,
                             int efforts = 1);
    static void DownloadText(const std::string& url, std::optional<std::string> postdata,
                             TextCallback onCompleted, int timeout = 45, int efforts = 1);
    // Runs a request built by the caller (the web API client uses it to set redactBodies).
    static void Send(std::shared_ptr<Request> request);

    // The result of the latest connectivity probe; true before the first one has answered.
    static bool IsOnline() { return isOnline_; }
    // The probe's address: the override when set, else DORVEK_CONNECTIVITY_CHECK from the environment,
    // else the web server's own 204 endpoint under Core::OnlineDomain().
    static std::string ConnectivityCheckAddress();
    static void SetConnectivityCheckAddress(std::string address) {
        connectivityOverride_ = std::move(address);
    }

    // Creates the persistent "Internet" node with the component (once); called at load time.
    static void Initialize();
    static Http* Instance() { return instance_.Get(); }
    // The log text of a header dictionary; the value of "token" is never shown.
    static std::string DumpHeader(const Header& header);
    // Ticks (100 ns since 1 January of year 1) of the local wall clock: the cache-defeating suffix.
    static long long LocalTicks();
    static void ResetForTests();

    void OnStart() override;
    void OnUpdate() override;

  private:
    static engine::Task<> DoDownloadText(std::shared_ptr<Request> request);
    engine::Task<> Probe();

    static inline engine::Handle<Http> instance_;
    static inline bool isOnline_ = true;
    static inline std::string connectivityOverride_;
};

}  // namespace Dorvek
