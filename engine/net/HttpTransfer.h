#pragma once
// engine::HttpTransfer: one HTTP request on libcurl's multi interface. Nothing here blocks and no
// thread is started: HttpTransfer::Update() moves every transfer in flight a step forward and must be
// called once per frame on the main thread (the framework's Http component does it). This is the only
// place in the code base that includes curl.
//
// Ownership: the caller owns the transfer (unique_ptr). Destroying it while it is in flight aborts the
// transfer and releases its connection; nothing calls back into the caller, who polls IsDone().

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpTransferOptions {
    // "GET" or "POST"; a POST sends `body` as is.
    std::string method = "GET";
    std::string url;
    std::string body;
    // Sent in this order. A later entry with the name of an earlier one (case-insensitive) replaces it.
    HttpHeaders headers;
    // A reply larger than this fails as a data-processing error instead of filling memory.
    std::size_t maxResponseBytes = 64u * 1024u * 1024u;
};

class HttpTransfer {
  public:
    // How a finished transfer failed. Protocol: the server answered with a status outside 200..299.
    enum class Failure { None, Connection, DataProcessing, Protocol };

    // Starts the transfer; the first bytes move on the next Update(). Never null: a transfer that
    // cannot even be set up is returned already done with a Connection failure.
    static std::unique_ptr<HttpTransfer> Start(HttpTransferOptions options);

    // Drives all transfers in flight without blocking. Main thread, once per frame.
    static void Update();
    // Transfers started and not yet finished or destroyed.
    static int ActiveCount();
    // Closes the kept-alive connections when no transfer is in flight (shutdown, tests); false when
    // transfers are still running, which then keep their connections.
    static bool CloseIdleConnections();

    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    const HttpTransferOptions& Options() const { return options_; }
    bool IsDone() const { return done_; }
    // 0..1: the download share when the size is known, else the upload share; 1 once done.
    float Progress() const;
    // The HTTP status code of the last answer, 0 when there was none.
    long ResponseCode() const { return responseCode_; }
    Failure FailureKind() const { return failure_; }
    // Empty while in flight or when nothing went wrong.
    const std::string& ErrorText() const { return errorText_; }
    // Raw bytes of the reply body, as received.
    const std::string& Body() const { return body_; }
    std::size_t DownloadedBytes() const { return body_.size(); }
    // Response headers of the final answer, in arrival order, names as sent.
    const HttpHeaders& ResponseHeaders() const { return responseHeaders_; }

  private:
    struct Native;
    explicit HttpTransfer(HttpTransferOptions options);
    void Finish(int curlCode);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    HttpTransferOptions options_;
    std::unique_ptr<Native> native_;
    bool done_ = false;
    bool tooLarge_ = false;
    long responseCode_ = 0;
    Failure failure_ = Failure::None;
    std::string errorText_;
    std::string body_;
    HttpHeaders responseHeaders_;
};

}  // namespace engine
