/*
 * Runs HTTP requests side by side on one curl multi handle shared by the process. Start configures
 * an easy handle and registers it with the multi handle and in a map from easy handle to object.
 * Update lets curl work, during which OnHeader and OnBody fill the objects, and passes each
 * completed one to Finish. Finish sorts the outcome into a Failure, then unregisters and frees the
 * easy handle. The map holds plain pointers, so the destructor has to take out a transfer that is
 * still in flight.
 */
#include "engine/net/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    return s.substr(start);
}

// The one multi handle of the process and the transfers it drives, by easy handle.
struct Multi {
    CURLM* handle = nullptr;
    std::unordered_map<CURL*, HttpTransfer*> transfers;

    Multi() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle = curl_multi_init();
    }
    // Left to the process end on purpose: transfers destroyed during static destruction still find it.
};

Multi& TheMulti() {
    static Multi* multi = new Multi();
    return *multi;
}

}  // namespace

// curl keeps pointers to the header list and the error buffer, so both must outlive the easy
// handle.
struct HttpTransfer::Native {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

HttpTransfer::HttpTransfer(HttpTransferOptions options)
    : options_(std::move(options)), native_(std::make_unique<Native>()) {}

// An easy handle has to leave the multi handle before its cleanup, and the header list is freed
// last because the easy handle refers to it. After Finish, easy is null and only the list is left
// to free.
HttpTransfer::~HttpTransfer() {
    if (native_->easy != nullptr) {
        Multi& multi = TheMulti();
        multi.transfers.erase(native_->easy);
        curl_multi_remove_handle(multi.handle, native_->easy);
        curl_easy_cleanup(native_->easy);
    }
    if (native_->headerList != nullptr) curl_slist_free_all(native_->headerList);
}

std::unique_ptr<HttpTransfer> HttpTransfer::Start(HttpTransferOptions options) {
    std::unique_ptr<HttpTransfer> t(new HttpTransfer(std::move(options)));
    Multi& multi = TheMulti();
    CURL* easy = curl_easy_init();
    // done_ is set without a map entry, so Update does not touch this object and the caller learns
    // of the failure by polling IsDone.
    if (easy == nullptr || multi.handle == nullptr) {
        t->done_ = true;
        t->failure_ = Failure::Connection;
        t->errorText_ = "Cannot create an HTTP transfer";
        if (easy != nullptr) curl_easy_cleanup(easy);
        return t;
    }
    t->native_->easy = easy;
    // Refers to the options stored in the transfer, not to the moved-from parameter: curl does not
    // copy the POST body, so its bytes must stay in place until the transfer ends.
    const HttpTransferOptions& o = t->options_;

    curl_easy_setopt(easy, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->native_->errorBuffer);
    // Keeps curl from using signals, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect ends the transfer with a curl error, which Finish reports as Connection.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Only web protocols, also after a redirect: a hostile answer must not steer us to file:// or others.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    if (o.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets a body containing zero bytes go out whole; without it curl would
        // measure the body with strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, o.body.data());
    } else if (o.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, o.method.c_str());
    }

    // Later entries replace earlier ones of the same name, keeping the first one's place.
    HttpHeaders merged;
    for (const auto& entry : o.headers) {
        const auto& [name, value] = entry;
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const auto& e) { return SameName(e.first, entry.first); });
        if (it != merged.end())
            it->second = value;
        else
            merged.emplace_back(name, value);
    }
    for (const auto& [name, value] : merged) {
        // curl takes "Name:" without a value as an order to leave that header out, while "Name;"
        // sends it with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        // Control characters would split the header into several; such an entry is dropped.
        if (line.find_first_of("\r\n") != std::string::npos) {
            Log::Warning("[Http] dropped a request header with a line break: " + name);
            continue;
        }
        t->native_->headerList = curl_slist_append(t->native_->headerList, line.c_str());
    }
    // curl adds "Expect: 100-continue" to larger POSTs, which costs a round trip; "Expect:" drops it.
    t->native_->headerList = curl_slist_append(t->native_->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->native_->headerList);

    // On failure the easy handle stays in native_, so the destructor frees it.
    if (curl_multi_add_handle(multi.handle, easy) != CURLM_OK) {
        t->done_ = true;
        t->failure_ = Failure::Connection;
        t->errorText_ = "Cannot start an HTTP transfer";
        return t;
    }
    multi.transfers[easy] = t.get();
    return t;
}

void HttpTransfer::Update() {
    Multi& multi = TheMulti();
    if (multi.handle == nullptr || multi.transfers.empty()) return;
    int running = 0;
    curl_multi_perform(multi.handle, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = multi.transfers.find(msg->easy_handle);
        if (it == multi.transfers.end()) continue;
        // The result is read before Finish runs, because removing the handle there invalidates
        // msg.
        it->second->Finish(static_cast<int>(msg->data.result));
    }
}

// The handle may be replaced only while the map is empty, since running easy handles are attached
// to the old one.
bool HttpTransfer::CloseIdleConnections() {
    Multi& multi = TheMulti();
    if (!multi.transfers.empty()) return false;
    // The connection cache belongs to the multi handle: a new handle starts with none.
    if (multi.handle != nullptr) curl_multi_cleanup(multi.handle);
    multi.handle = curl_multi_init();
    return true;
}

int HttpTransfer::ActiveCount() {
    Multi& multi = TheMulti();
    return static_cast<int>(multi.transfers.size());
}

void HttpTransfer::Finish(int curlCode) {
    CURL* easy = native_->easy;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode_);
    CURLcode code = static_cast<CURLcode>(curlCode);
    // Tested before the curl code: the abort caused by OnBody arrives as CURLE_WRITE_ERROR, which
    // alone would not tell that the size limit was the reason.
    if (tooLarge_) {
        failure_ = Failure::DataProcessing;
        errorText_ = "Response larger than " + std::to_string(options_.maxResponseBytes) + " bytes";
    } else if (code != CURLE_OK) {
        failure_ = (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING ||
                    code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE)
                       ? Failure::DataProcessing
                       : Failure::Connection;
        errorText_ =
            native_->errorBuffer[0] != '\0' ? std::string(native_->errorBuffer) : curl_easy_strerror(code);
    } else if (responseCode_ < 200 || responseCode_ > 299) {
        // To curl a 404 is a completed transfer, so it is turned into a failure here, with the
        // text "HTTP/1.1 404". The body and headers received stay readable.
        failure_ = Failure::Protocol;
        errorText_ = "HTTP/1.1 " + std::to_string(responseCode_);
    }
    done_ = true;
    Multi& multi = TheMulti();
    multi.transfers.erase(easy);
    curl_multi_remove_handle(multi.handle, easy);
    curl_easy_cleanup(easy);
    native_->easy = nullptr;
}

float HttpTransfer::Progress() const {
    if (done_) return 1.0f;
    if (native_->easy == nullptr) return 0.0f;
    curl_off_t downTotal = 0, downNow = 0, upTotal = 0, upNow = 0;
    curl_easy_getinfo(native_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &downTotal);
    curl_easy_getinfo(native_->easy, CURLINFO_SIZE_DOWNLOAD_T, &downNow);
    curl_easy_getinfo(native_->easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upTotal);
    curl_easy_getinfo(native_->easy, CURLINFO_SIZE_UPLOAD_T, &upNow);
    // curl reports -1 for an unknown length, so that case, like a length of 0, moves on to the
    // upload share. 300 of 1200 bytes gives 0.25.
    if (downTotal > 0)
        return std::clamp(static_cast<float>(downNow) / static_cast<float>(downTotal), 0.0f, 1.0f);
    if (upTotal > 0) return std::clamp(static_cast<float>(upNow) / static_cast<float>(upTotal), 0.0f, 1.0f);
    return 0.0f;
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    std::size_t n = size * count;
    // Tested before appending, so the stored body stays within the limit: with a limit of 100 and
    // 90 bytes stored, 10 more fit and 20 more abort.
    if (t->body_.size() + n > t->options_.maxResponseBytes) {
        t->tooLarge_ = true;
        return 0;  // makes curl abort the transfer with a write error
    }
    t->body_.append(data, n);
    return n;
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    std::size_t n = size * count;
    std::string line(data, n);
    // A status line starts a new answer (after a redirect or a 100 Continue): keep only the last one's.
    if (line.rfind("HTTP/", 0) == 0) {
        t->responseHeaders_.clear();
        return n;
    }
    // Splitting at the first colon lets a value such as a URL keep its own colons. The blank line
    // that ends the headers has none and is skipped.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return n;
    t->responseHeaders_.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    return n;
}

}  // namespace engine
