/*
 * Turns a byte stream, cut at arbitrary points, into one HTTP request at a time. Feed appends to a
 * single buffer and Advance moves the state from Head through Body to Complete, or to Refused at
 * the first broken rule; an index marks how much of the buffer is already used. Running out of
 * bytes is no error: the step returns, and the next Feed resumes it from the stored state. After
 * Complete, the caller must take what it needs from the request and call Next, which clears it and
 * may at once complete another from bytes already waiting.
 */
#include "server/web/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dorvek::web {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal reads as many characters of `b` as `a`
    // has. The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True when the comma-separated header value holds `token` (any case).
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        // Without a comma, substr takes the whole rest and the loop ends after it. "Upgrade,
        // Close" yields "Upgrade", then " Close", which matches "close" once trimmed.
        const std::size_t comma = value.find(',');
        if (SameText(Trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// A chunk-size line (hex digits and extensions) at most.
constexpr std::size_t kMaxChunkLine = 1024;

// The length a line without its end yet has at least: a '\r' at the end may be the start of "\r\n".
// Refusals judge this, so where the bytes of a connection are split never changes the answer.
std::size_t LineSoFar(std::string_view pending) {
    return !pending.empty() && pending.back() == '\r' ? pending.size() - 1 : pending.size();
}

// Returns -1 for anything but a hex digit, so callers must test the sign before combining two
// values.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The pointer refers into `headers` and is no longer valid once the request is cleared by Next().
const std::string* HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (SameText(n, name)) return &v;
    return nullptr;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it is. Decoding
        // happens once: "%2541" becomes "%41", not "A". A '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

void HttpRequestReader::Feed(const char* data, std::size_t size) {
    if (state_ == State::Refused || state_ == State::Complete) {
        // Kept for after Next(); a refused connection reads nothing more.
        if (state_ == State::Complete) buffer_.append(data, size);
        return;
    }
    buffer_.append(data, size);
    Advance();
}

void HttpRequestReader::Advance() {
    // A finished head falls through to the body in the same call, so a request whose head and body
    // arrive together completes without another Feed.
    if (state_ == State::Head && !ReadHead()) return;
    if (state_ != State::Body) return;
    if (request_.chunked) {
        ReadChunked();
        return;
    }
    // With no announced length this is true at once, which completes a request without a body.
    // Bytes beyond the length stay in the buffer for Next().
    if (Buffered() >= request_.contentLength) {
        request_.body.assign(buffer_, consumed_, request_.contentLength);
        consumed_ += request_.contentLength;
        state_ = State::Complete;
    }
}

std::size_t HttpRequestReader::BodyBytesLeft() const {
    if (!headRead_ || request_.chunked) return 0;
    // Once Complete, the body has left the unread part of the buffer, so what Buffered() counts
    // belongs to the next request. For a body refused as too large, a length of 2000000 with 500
    // bytes already behind the head leaves 1999500.
    const std::size_t have = state_ == State::Complete ? request_.contentLength : Buffered();
    return request_.contentLength - std::min(request_.contentLength, have);
}

void HttpRequestReader::Next() {
    // Drops the finished request's bytes but keeps those behind them; the final Advance() reads
    // these, since no further Feed may come to trigger it.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    request_ = HttpRequest{};
    state_ = State::Head;
    started_ = false;
    headRead_ = false;
    refusal_ = 0;
    chunk_ = Chunk::Size;
    chunkLeft_ = 0;
    trailerBytes_ = 0;
    Advance();
}

void HttpRequestReader::Refuse(int status) {
    refusal_ = status;
    state_ = State::Refused;
}

// True means the state is now Body. False means either that more bytes are needed or that the
// request was refused, and only the state tells which. Until the whole head is there nothing but
// blank lines is consumed, so each later call scans it again from its start.
bool HttpRequestReader::ReadHead() {
    // Blank lines before a request are allowed (some clients send one after a body).
    while (Buffered() >= 2 && buffer_.compare(consumed_, 2, "\r\n") == 0) consumed_ += 2;
    // A lone '\r' may be half of a blank line, so it does not yet count as a started request.
    if (Buffered() == 1 && buffer_[consumed_] == '\r') return false;
    if (Buffered() == 0) return false;
    started_ = true;
    const std::string_view pending(buffer_.data() + consumed_, Buffered());
    const std::size_t lineEnd = pending.find("\r\n");
    // With a limit of 8192, 8193 bytes ending in '\r' still pass, because a '\n' may follow and
    // make the line exactly 8192 long.
    if ((lineEnd == std::string_view::npos ? LineSoFar(pending) : lineEnd) > limits_.maxRequestLine) {
        Refuse(414);
        return false;
    }
    const std::size_t headEnd = pending.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        if (pending.size() > limits_.maxHeadBytes) Refuse(431);
        return false;
    }
    if (headEnd + 4 > limits_.maxHeadBytes) {
        Refuse(431);
        return false;
    }
    // Keeps the line end of the last header, so each search for "\r\n" in the header loop
    // succeeds. For "GET / HTTP/1.1\r\n\r\n" both ends are at 14, the head is 16 characters and no
    // header text remains.
    const std::string_view head = pending.substr(0, headEnd + 2);
    // Done before the checks below, so that after a refusal Buffered() counts only bytes behind
    // the head, as BodyBytesLeft() expects.
    consumed_ += headEnd + 4;
    headRead_ = true;

    // Request line: METHOD SP origin-form SP HTTP/1.x
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    // Exactly two spaces must separate three parts. A missing first space is passed on as a
    // missing second one, so one test covers both.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == 0 || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        Refuse(400);
        return false;
    }
    const std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                           version = line.substr(sp2 + 1);
    if (!std::all_of(method.begin(), method.end(), IsTokenChar) || target.empty() || target.front() != '/' ||
        (version != "HTTP/1.1" && version != "HTTP/1.0") ||
        std::any_of(target.begin(), target.end(), [](char c) { return c <= 0x20 || c == 0x7f; })) {
        Refuse(400);
        return false;
    }
    request_.method = method;
    request_.target = target;
    // Split before decoding, so an encoded "%3F" stays part of the path and does not start the
    // query.
    const std::size_t question = target.find('?');
    request_.path = PercentDecode(target.substr(0, question));
    if (question != std::string_view::npos) request_.query = target.substr(question + 1);
    request_.versionMinor = version == "HTTP/1.1" ? 1 : 0;

    // Header lines: name ":" OWS value OWS. Folded lines are obsolete and refused.
    std::string_view rest = head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view h = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const std::size_t colon = h.find(':');
        // A space is no token character, so "Host : a" is refused, and so is a folded line, which
        // begins with a space or tab.
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(colon), IsTokenChar)) {
            Refuse(400);
            return false;
        }
        const std::string_view value = Trim(h.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return (c < 0x20 && c != '\t') || c == 0x7f; })) {
            Refuse(400);
            return false;
        }
        if (request_.headers.size() >= limits_.maxHeaders) {
            Refuse(431);
            return false;
        }
        request_.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
    }

    // The body's framing.
    bool haveLength = false;
    for (const auto& [name, value] : request_.headers) {
        if (SameText(name, "Content-Length")) {
            std::size_t length = 0;
            // from_chars takes no sign for an unsigned type, and the end test refuses leftovers
            // such as "5, 5". Two separate headers both saying 5 pass; 5 and 6 do not.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
                (haveLength && length != request_.contentLength)) {
                Refuse(400);
                return false;
            }
            haveLength = true;
            request_.contentLength = length;
        } else if (SameText(name, "Transfer-Encoding")) {
            // Only chunked is read; any other coding (or chunked twice) is refused.
            if (request_.chunked || !SameText(value, "chunked")) {
                Refuse(400);
                return false;
            }
            request_.chunked = true;
        }
    }
    if ((request_.chunked && (haveLength || request_.versionMinor == 0))) {
        Refuse(400);
        return false;
    }
    // Covers announced lengths only. A chunked body has length 0 here and is measured chunk by
    // chunk in ReadChunked().
    if (request_.contentLength > limits_.maxBody) {
        Refuse(413);
        return false;
    }
    const std::string* connection = request_.Header("Connection");
    // HTTP/1.1 connections stay open unless "close" is named; HTTP/1.0 ones close unless
    // "keep-alive" is named.
    request_.keepAlive = request_.versionMinor == 1 ? !(connection && HasToken(*connection, "close"))
                                                    : connection && HasToken(*connection, "keep-alive");
    state_ = State::Body;
    return true;
}

// Progress lives in the chunk fields, so a return for lack of bytes loses nothing.
// "5\r\nhello\r\n0\r\n\r\n" goes through Size, Data, DataEnd, Size and Trailers, and leaves
// "hello" as the body.
bool HttpRequestReader::ReadChunked() {
    for (;;) {
        // Taken anew on every turn, because each step moves `consumed_` forward.
        const std::string_view pending(buffer_.data() + consumed_, Buffered());
        switch (chunk_) {
            case Chunk::Size: {
                const std::size_t end = pending.find("\r\n");
                if ((end == std::string_view::npos ? LineSoFar(pending) : end) > kMaxChunkLine) {
                    Refuse(400);
                    return false;
                }
                if (end == std::string_view::npos) return false;
                // Hex digits, then any extensions after ';' (ignored).
                std::string_view size = pending.substr(0, end);
                size = Trim(size.substr(0, size.find(';')));
                std::size_t value = 0;
                const auto [p, error] = std::from_chars(size.data(), size.data() + size.size(), value, 16);
                // Tested before the range error: on overflow from_chars still moves past all the
                // digits, so a well-formed but huge size gets 413 rather than 400.
                if (size.empty() || p != size.data() + size.size()) {
                    Refuse(400);
                    return false;
                }
                // Each chunk is checked against the room left, so the subtraction cannot wrap.
                // With a limit of 1048576 and 1048000 bytes joined, 576 remain: size "240" passes,
                // "241" is refused.
                if (error != std::errc() || value > limits_.maxBody - request_.body.size()) {
                    Refuse(413);
                    return false;
                }
                consumed_ += end + 2;
                chunkLeft_ = value;
                chunk_ = value == 0 ? Chunk::Trailers : Chunk::Data;
                break;
            }
            case Chunk::Data: {
                // Takes whatever part of the chunk has arrived; a chunk may be spread over many
                // calls.
                const std::size_t take = std::min(chunkLeft_, pending.size());
                request_.body.append(pending.data(), take);
                consumed_ += take;
                chunkLeft_ -= take;
                if (chunkLeft_ > 0) return false;
                chunk_ = Chunk::DataEnd;
                break;
            }
            case Chunk::DataEnd:
                if (pending.size() < 2) return false;
                if (pending.compare(0, 2, "\r\n") != 0) {
                    Refuse(400);
                    return false;
                }
                consumed_ += 2;
                chunk_ = Chunk::Size;
                break;
            case Chunk::Trailers: {
                // Trailer lines are read and dropped; an empty line ends the request.
                const std::size_t end = pending.find("\r\n");
                if (end == std::string_view::npos) {
                    // The line and its end are at least one byte more than what has come.
                    if (trailerBytes_ + pending.size() + 1 > limits_.maxHeadBytes) Refuse(431);
                    return false;
                }
                // Adds up over all trailer lines, line ends included, so many short ones meet the
                // same bound as one long one.
                trailerBytes_ += end + 2;
                if (trailerBytes_ > limits_.maxHeadBytes) {
                    Refuse(431);
                    return false;
                }
                consumed_ += end + 2;
                // The closing empty line is consumed first, so Next() starts right behind this
                // request.
                if (end == 0) {
                    state_ = State::Complete;
                    return true;
                }
                break;
            }
        }
    }
}

}  // namespace dorvek::web
