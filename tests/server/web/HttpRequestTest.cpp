// The request reader: what it reads from a connection's bytes, what it refuses and with which status,
// and that pipelined requests come out one after another.
#include "server/web/HttpRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "server/web/BodyDecoding.h"

namespace {

using dorvek::web::HttpRequestReader;
using State = HttpRequestReader::State;

// The limits are small so that a short literal can pass each of them. maxBody 16, for instance, is
// passed by a length of 17.
dorvek::web::HttpLimits Limits() {
    dorvek::web::HttpLimits l;
    l.maxRequestLine = 64;
    l.maxHeadBytes = 256;
    l.maxHeaders = 4;
    l.maxBody = 16;
    return l;
}

TEST(HttpRequestReader, RefusesWhatItCannotReadSafelyWithTheRightStatus) {
    // `status` is the HTTP code expected of the refusal, and `name` is printed on failure, because
    // all rows share the same two checks.
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // The first two rows send "GET /" plus 80 letters, 85 bytes against a limit of 64, so 414 is
    // due even while no line end has come. Five headers pass the limit of 4. Both 413 rows stop at
    // the declared size, before a body byte arrives: Content-Length 17, and chunk size 11, which
    // is hexadecimal for 17, against 16.
    const Case cases[] = {
        {"request line too long", "GET /" + std::string(80, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"request line too long, still coming", "GET /" + std::string(80, 'a'), 414},
        {"head too large", "GET / HTTP/1.1\r\nA: " + std::string(300, 'a'), 431},
        {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n", 431},
        {"body over the limit by its length", "POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", 413},
        {"chunked body over the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", 413},
        {"chunked and a length", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
         400},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
        {"a length that is not a number", "POST / HTTP/1.1\r\nContent-Length: 3x\r\n\r\n", 400},
        {"a coding other than chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400},
        {"chunked on HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"a folded header line", "GET / HTTP/1.1\r\nA: 1\r\n continued\r\n\r\n", 400},
        {"a header without a colon", "GET / HTTP/1.1\r\nA\r\n\r\n", 400},
        {"a control character in a value", "GET / HTTP/1.1\r\nA: x\x01y\r\n\r\n", 400},
        {"not origin-form", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
        {"another protocol", "GET / HTTP/2.0\r\n\r\n", 400},
        {"a bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"a chunk without its end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY", 400},
    };
    for (const Case& c : cases) {
        // A new reader for each row keeps one refusal from reaching the next.
        HttpRequestReader reader(Limits());
        reader.Feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(reader.GetState(), State::Refused) << c.name;
        EXPECT_EQ(reader.RefusalStatus(), c.status) << c.name;
    }
}

TEST(HttpRequestReader, ReadsPipelinedRequestsInOrderWhateverTheSplit) {
    // Three requests back to back. The first follows a stray line end that must be skipped. The
    // second has a chunk extension, two chunks and a trailer, all of which must be consumed for
    // the third to start at its own "GET".
    const std::string bytes =
        "\r\nPOST /api/login.php?x=1 HTTP/1.1\r\nHost: h\r\ncontent-length: 2\r\n\r\n{}"
        "GET /configs/%2E%2E/config.txt HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        "3;ext\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: x\r\n\r\n"
        "GET / HTTP/1.0\r\n\r\n";
    // The bytes arrive whole, one at a time and in sevens, so the cuts also fall inside line ends,
    // chunk sizes and escapes.
    for (std::size_t piece : {bytes.size(), std::size_t(1), std::size_t(7)}) {
        SCOPED_TRACE(piece);
        HttpRequestReader reader(Limits());
        std::vector<dorvek::web::HttpRequest> got;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            reader.Feed(part.data(), part.size());
            // One Feed can complete several requests; with the whole text it completes all three.
            // The loop therefore goes on until the reader needs more bytes, and keeps each request
            // before Next() moves on to the bytes already buffered.
            while (reader.GetState() == State::Complete) {
                got.push_back(reader.Request());
                reader.Next();
            }
        }
        // This has to stop the test on a mismatch, since the checks below index got[0] to got[2].
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].method, "POST");
        EXPECT_EQ(got[0].path, "/api/login.php");
        EXPECT_EQ(got[0].query, "x=1");
        EXPECT_EQ(got[0].body, "{}");
        // It was sent as "content-length", so the lookup ignores case.
        ASSERT_NE(got[0].Header("CONTENT-LENGTH"), nullptr);
        EXPECT_TRUE(got[0].keepAlive);
        EXPECT_EQ(got[1].path, "/configs/../config.txt");  // decoded: the router must judge it
        EXPECT_EQ(got[1].body, "abcde");
        // "Connection: close" overrides the HTTP/1.1 default. The reader still parses the request
        // behind it, so acting on keepAlive is left to the caller.
        EXPECT_FALSE(got[1].keepAlive);
        EXPECT_EQ(got[2].versionMinor, 0);
        EXPECT_FALSE(got[2].keepAlive);  // HTTP/1.0 closes unless asked
        // A leftover byte would be taken as the start of another request.
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(HttpRequestReader, PercentDecodingKeepsWhatIsNotAnEscape) {
    // %41 becomes "A" and %2f, in lower-case hexadecimal, becomes "/". %zz has no hexadecimal
    // digits and %4 is cut short, so both stay as they were sent.
    EXPECT_EQ(dorvek::web::PercentDecode("a%41%2f%zz%4"), "aA/%zz%4");
}

TEST(BodyDecoding, IdentityAndUnknownCodingsAndDamagedStreams) {
    std::string out;
    using R = dorvek::web::BodyDecodeResult;
    // An empty coding name is treated like identity, and the limit is inclusive: 3 bytes fit into
    // 3, while the 4 bytes of the identity case below do not.
    EXPECT_EQ(dorvek::web::DecodeBody("", "abc", 3, out), R::Ok);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(dorvek::web::DecodeBody("identity", "abcd", 3, out), R::TooLarge);
    EXPECT_EQ(dorvek::web::DecodeBody("compress", "abc", 100, out), R::Unsupported);
    EXPECT_EQ(dorvek::web::DecodeBody("gzip", "not gzip at all", 100, out), R::Malformed);
    EXPECT_EQ(dorvek::web::DecodeBody("br", "\xff\xff\xff", 100, out), R::Malformed);
    // gzip of "hello", cut off before its end.
    const std::string gzip(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00"
        "\x00",
        25);
    // The coding name is matched without regard to case.
    EXPECT_EQ(dorvek::web::DecodeBody("GZip", gzip, 100, out), R::Ok);
    EXPECT_EQ(out, "hello");
    // "hello" is 5 bytes, one more than the limit of 4.
    EXPECT_EQ(dorvek::web::DecodeBody("gzip", gzip, 4, out), R::TooLarge);
    // With 15 of the 25 bytes the stream has no end, and that is an error, not a shorter body.
    EXPECT_EQ(dorvek::web::DecodeBody("gzip", gzip.substr(0, 15), 100, out), R::Malformed);
}

}  // namespace
