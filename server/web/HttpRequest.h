#pragma once
// One HTTP/1.1 request as dorvek-web's front end reads it, and the reader itself: bytes in as they
// arrive, a complete request (head and body, chunked bodies joined) out. Every size is bounded before
// it is stored: the request line, each header line, the whole head, the header count and the body. A
// request both chunked and with a length, or with two different lengths, is refused (a proxy in front
// could read it differently).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvek::web {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent
    std::string path;    // the target's path, percent-decoded
    std::string query;   // after '?', as sent
    int versionMinor = 1;
    std::vector<std::pair<std::string, std::string>> headers;
    // The body as sent, chunks joined; still compressed when it came with a Content-Encoding.
    std::string body;
    bool keepAlive = true;
    std::string remoteAddress;

    // The first header of this name (any case); nullptr when there is none.
    const std::string* Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const { return Header(name) != nullptr; }
    // The announced body length (0 when none); chunked bodies have none.
    std::size_t contentLength = 0;
    bool chunked = false;
};

struct HttpLimits {
    std::size_t maxRequestLine = 8192;
    std::size_t maxHeadBytes = 16384;
    std::size_t maxHeaders = 100;
    std::size_t maxBody = 1024 * 1024;
};

class HttpRequestReader {
  public:
    enum class State { Head, Body, Complete, Refused };

    explicit HttpRequestReader(HttpLimits limits) : limits_(limits) {}

    // Appends bytes and reads as far as they go; stops at the end of one request (the bytes after it
    // wait for Next()).
    void Feed(const char* data, std::size_t size);
    State GetState() const { return state_; }
    // Any byte of a request (not only blank lines between requests) has arrived.
    bool Started() const { return started_; }
    // The head is read (Body, Complete, or a body refusal after the head).
    bool HeadRead() const { return headRead_; }
    // When refused: the HTTP status to answer (400, 413, 414 or 431).
    int RefusalStatus() const { return refusal_; }
    HttpRequest& Request() { return request_; }
    // Bytes of the body still to come when it has a length (for draining a refused body).
    std::size_t BodyBytesLeft() const;
    // Starts on the next request with the bytes left over after the complete one.
    void Next();
    // Bytes received and not yet part of a complete request.
    std::size_t Buffered() const { return buffer_.size() - consumed_; }

  private:
    void Advance();
    bool ReadHead();
    bool ReadChunked();
    void Refuse(int status);

    HttpLimits limits_;
    State state_ = State::Head;
    std::string buffer_;
    std::size_t consumed_ = 0;
    HttpRequest request_;
    bool started_ = false;
    bool headRead_ = false;
    int refusal_ = 0;
    // Chunked body: bytes of the current chunk still to read, or reading a size line or trailers.
    enum class Chunk { Size, Data, DataEnd, Trailers };
    Chunk chunk_ = Chunk::Size;
    std::size_t chunkLeft_ = 0;
    std::size_t trailerBytes_ = 0;
};

// "%41" to "A"; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace dorvek::web
