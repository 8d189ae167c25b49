/*
 * Runs HTTP requests as coroutines that are resumed once per frame on one persistent node. Send
 * creates that node if needed and starts a routine that builds the transfer, polls it until it is
 * done or too old, and either reports the result or tries again. OnUpdate moves the transfers
 * forward, so the polling loops depend on the component being updated. Beside the requests, a
 * probe routine started by OnStart keeps the shared online flag current. Callbacks run inside
 * these routines, so whatever they throw is caught and logged there.
 */
#include "framework/online/Http.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpTransfer.h"
#include "engine/scene/Node.h"
#include "framework/Core.h"
#include "framework/LoadPhases.h"

namespace Dorvek {

namespace {

constexpr const char* kConnectivityPath = "connectivity-check";

// Ignores case, so "Token" and "TOKEN" are redacted like "token". The casts matter because
// std::tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns early on an empty callback, since calling an empty std::function throws. The catch keeps
// a caller's exception from leaving the request routine.
void Complete(Http::Request& request, Http::Status status, std::optional<std::string> text) {
    if (!request.onCompleted) return;
    try {
        request.onCompleted(status, std::move(text));
    } catch (...) {
        engine::Log::CurrentException("[Http] completion callback of " + request.url + " failed");
    }
}

// The body as text: one leading UTF-8 byte-order mark removed.
std::string BodyText(const std::string& body) {
    // The size test makes the three index reads valid. Without the casts, a signed char holding
    // 0xEF would compare as -17 and the mark would never match.
    if (body.size() >= 3 && static_cast<unsigned char>(body[0]) == 0xEF &&
        static_cast<unsigned char>(body[1]) == 0xBB && static_cast<unsigned char>(body[2]) == 0xBF)
        return body.substr(3);
    return body;
}

}  // namespace

// Creating the node at load time starts the connectivity probe even if no request is ever sent.
DORVEK_LOAD_HOOK(LoadPhase::AfterFirstScene, "Http", [] { Http::Initialize(); });

std::string Http::DumpHeader(const Header& header) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : header) {
        if (!first) out += ", ";
        first = false;
        out += "\"" + name + "\": \"" + (SameName(name, "token") ? std::string("<redacted>") : value) + "\"";
    }
    return out + "}";
}

// Nanoseconds divided by 100 give ticks, and the zone offset is added in the same unit: 60 minutes
// become 60 * 60 * 10,000,000 = 36,000,000,000 ticks.
long long Http::LocalTicks() {
    using namespace std::chrono;
    constexpr long long kUnixEpochTicks = 621355968000000000LL;
    long long unix100ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    long long offset = static_cast<long long>(engine::Device::TimeZoneOffsetMinutes()) * 60LL * 10000000LL;
    return kUnixEpochTicks + unix100ns + offset;
}

std::string Http::ConnectivityCheckAddress() {
    if (!connectivityOverride_.empty()) return connectivityOverride_;
    // A variable that is set but empty counts as unset. The default below joins domain and path
    // with no separator, so the domain must end in a slash.
    if (const char* env = std::getenv("DORVEK_CONNECTIVITY_CHECK"); env != nullptr && *env != '\0')
        return env;
    return Core::OnlineDomain() + kConnectivityPath;
}

void Http::Initialize() {
    // Makes repeated calls harmless: both the load hook and Send may get here first.
    if (instance_) return;
    // A desktop reports reachability whenever it has an interface up; the probe refines it at once.
    isOnline_ = true;
    auto node = engine::Node::Create("Internet");
    Http* http = node->AddComponent<Http>();
    instance_ = engine::HandleOf(http);
    engine::DontDestroyOnLoad(node.get());
}

void Http::ResetForTests() {
    if (Http* http = instance_.Get()) engine::Destroy(&http->GetNode());
    instance_.Reset();
    isOnline_ = true;
    connectivityOverride_.clear();
}

void Http::OnStart() {
    StartRoutine(Probe());
}

// Transfers move forward here, before the frame's routines look at them.
void Http::OnUpdate() {
    engine::HttpTransfer::Update();
}

// The routine takes the shared pointer by value, so the request lives until the routine ends even
// if the caller drops its own copy.
void Http::Send(std::shared_ptr<Request> request) {
    if (!instance_) Initialize();
    instance_->StartRoutine(DoDownloadText(std::move(request)));
}

void Http::DownloadText(const std::string& url, std::optional<std::string> postdata,
                        std::optional<Header> header, StatusCallback onCompleted, ProgressCallback onProgress,
                        int timeout, int efforts) {
    auto r = std::make_shared<Request>();
    r->url = url;
    r->postData = std::move(postdata);
    r->header = std::move(header);
    r->onCompleted = std::move(onCompleted);
    r->onProgress = std::move(onProgress);
    r->timeout = timeout;
    r->efforts = efforts;
    Send(std::move(r));
}

void Http::DownloadText(const std::string& url, std::optional<std::string> postdata,
                        std::optional<Header> header, TextCallback onCompleted, ProgressCallback onProgress,
                        int timeout, int efforts) {
    // Stays empty when the caller gave no callback. Wrapping an empty function would yield a
    // non-empty adapter, which Complete would call and which would then throw.
    StatusCallback adapter;
    if (onCompleted)
        adapter = [cb = std::move(onCompleted)](Status, std::optional<std::string> text) {
            cb(std::move(text));
        };
    DownloadText(url, std::move(postdata), std::move(header), std::move(adapter), std::move(onProgress),
                 timeout, efforts);
}

void Http::DownloadText(const std::string& url, TextCallback onCompleted, int timeout, int efforts) {
    DownloadText(url, std::nullopt, std::nullopt, std::move(onCompleted), ProgressCallback{}, timeout,
                 efforts);
}

// Without postdata this is a GET, because the method is chosen by whether the optional holds a
// value.
void Http::DownloadText(const std::string& url, std::optional<std::string> postdata, TextCallback onCompleted,
                        int timeout, int efforts) {
    DownloadText(url, std::move(postdata), std::nullopt, std::move(onCompleted), ProgressCallback{}, timeout,
                 efforts);
}

// Each pass of the loop is one attempt with its own transfer and its own clock. With efforts = 3
// the count drops to 2 before the first attempt; failures at 2 and 1 wait a second and go round
// again, and a failure at 0 is reported. Every failure is retried alike, including a status code
// outside 200 to 299.
engine::Task<> Http::DoDownloadText(std::shared_ptr<Request> request) {
    Request& r = *request;
    while (r.efforts > 0) {
        --r.efforts;
        engine::HttpTransferOptions options;
        options.url = r.url;
        // An empty but present postData still makes a POST.
        options.method = r.postData ? "POST" : "GET";
        options.headers = {{"Accept", "*/*"}, {"Cache-Control", "no-cache, no-store, must-revalidate"}};
        if (r.postData) {
            options.body = *r.postData;
            options.headers.emplace_back("Content-Type", "application/json");
        }
        // Chosen anew at each attempt, with liveHeader taking precedence. The entries are appended
        // after the defaults above, so a caller's "Accept" is added beside the default one and
        // does not replace it.
        const Header* header = r.liveHeader ? r.liveHeader : (r.header ? &*r.header : nullptr);
        if (header)
            for (const auto& entry : *header) options.headers.push_back(entry);

        // Built before the options are moved into the transfer; after that the method has to be
        // read back from the transfer.
        std::string line = options.method + " " + r.url;
        if (header) line += "\nHeader: " + DumpHeader(*header);
        if (r.postData)
            line += "\nPostData:" + (r.redactBodies
                                         ? "<redacted " + std::to_string(r.postData->size()) + " bytes>"
                                         : *r.postData);
        engine::Log::Debug(line + "\n");

        const double start = engine::Time::GameTime();
        r.status = Status::Downloading;
        std::unique_ptr<engine::HttpTransfer> transfer = engine::HttpTransfer::Start(std::move(options));
        while (!transfer->IsDone()) {
            // Called only while the transfer is still running, so a listener may never see a final
            // value and should rely on completion. If it throws, the transfer goes on and it is
            // called again next frame.
            if (r.onProgress) {
                try {
                    r.onProgress(transfer->Progress());
                } catch (...) {
                    engine::Log::CurrentException("[Http] progress callback of " + r.url + " failed");
                }
            }
            if (r.timeout > 0 && engine::Time::GameTime() - start > r.timeout) break;
            co_await engine::NextFrame();
        }

        // The loop also ends by time-out, so this tells the two exits apart; an unfinished
        // transfer counts as a network error below.
        const bool finished = transfer->IsDone();
        std::string error = finished ? transfer->ErrorText() : std::string("Request timeout");
        // The text is a copy and outlives the transfer, whereas `method` below refers into the
        // transfer and must not be used after the reset.
        std::string text = BodyText(transfer->Body());
        const std::string& method = transfer->Options().method;
        engine::Log::Debug("Downloaded " + std::to_string(transfer->DownloadedBytes()) + " Bytes from " +
                           method + " " + r.url +
                           "\nResponseCode: " + std::to_string(transfer->ResponseCode()) +
                           "\nHeader: " + DumpHeader(transfer->ResponseHeaders()) +
                           "\nError: " + (error.empty() ? std::string("No error") : error) + "\n" +
                           (r.redactBodies ? "<redacted>" : text) + "\n");

        const long code = transfer->ResponseCode();
        // A success code alone is not enough, because it may be known before the transfer has
        // finished or failed.
        if (finished && transfer->FailureKind() == engine::HttpTransfer::Failure::None && code >= 200 &&
            code <= 299) {
            r.efforts = 0;
            r.status = Status::Done;
            // The transfer is released before the callback runs, so a callback that starts another
            // request does not overlap with this one.
            transfer.reset();
            Complete(r, Status::Done, std::move(text));
            co_return;
        }
        // ServerError needs a finished transfer with a protocol failure; a time-out or any other
        // failure becomes NetworkError.
        r.status = finished && transfer->FailureKind() == engine::HttpTransfer::Failure::Protocol
                       ? Status::ServerError
                       : Status::NetworkError;
        // Releasing the transfer aborts it when it was still running at the time-out.
        transfer.reset();
        if (r.efforts > 0) {
            co_await engine::WaitSeconds(1.0);
            continue;
        }
        Complete(r, r.status, std::nullopt);
        co_return;
    }
}

// Endless loop that asks Core before each round. Once the check is switched off the routine ends
// for good, and IsOnline keeps its last value.
engine::Task<> Http::Probe() {
    for (;;) {
        if (!Core::CheckInternetConnection()) co_return;
        engine::HttpTransferOptions options;
        // The changing tick count makes each address new to a cache, so an old stored answer
        // cannot pass for a live connection.
        options.url = ConnectivityCheckAddress() + "?" + std::to_string(LocalTicks());
        options.maxResponseBytes = 64 * 1024;
        auto transfer = engine::HttpTransfer::Start(std::move(options));
        const double start = engine::Time::GameTime();
        while (!transfer->IsDone() && engine::Time::GameTime() - start <= 5.0) co_await engine::NextFrame();
        const long code = transfer->ResponseCode();
        // IsDone is tested first: after five seconds without an end the round counts as offline,
        // whatever code was read above.
        bool online = transfer->IsDone() && transfer->FailureKind() == engine::HttpTransfer::Failure::None &&
                      code >= 200 && code <= 299;
        transfer.reset();
        if (online != isOnline_) engine::Log::Info(online ? "[Http] online" : "[Http] offline");
        isOnline_ = online;
        // Offline rounds follow each other faster, so a returning connection is noticed soon. A
        // probe that hangs takes about 5 + 1 = 6 seconds per round.
        co_await engine::WaitRealtime(online ? 5.0 : 1.0);
    }
}

}  // namespace Dorvek
