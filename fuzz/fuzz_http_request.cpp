// Fuzzes dorvek-web's request reader: the input is the bytes of a connection, fed in pieces whose
// sizes the first byte chooses, so a boundary can fall anywhere. The same bytes fed whole and in
// pieces give the same requests; no request holds more than the limits allow; a refusal ends it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/web/HttpRequest.h"

namespace {

struct Outcome {
    std::vector<std::string> requests;  // method, path and body of each complete request
    int refusal = 0;
};

Outcome Read(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    dorvek::web::HttpLimits limits;
    limits.maxRequestLine = 256;
    limits.maxHeadBytes = 1024;
    limits.maxHeaders = 16;
    limits.maxBody = 4096;
    dorvek::web::HttpRequestReader reader(limits);
    Outcome out;
    for (std::size_t at = 0; at < size && out.refusal == 0;) {
        const std::size_t n = std::min(piece, size - at);
        reader.Feed(reinterpret_cast<const char*>(data + at), n);
        at += n;
        for (;;) {
            const auto state = reader.GetState();
            if (state == dorvek::web::HttpRequestReader::State::Refused) {
                out.refusal = reader.RefusalStatus();
                break;
            }
            if (state != dorvek::web::HttpRequestReader::State::Complete) break;
            const dorvek::web::HttpRequest& r = reader.Request();
            if (r.body.size() > limits.maxBody || r.headers.size() > limits.maxHeaders) std::abort();
            out.requests.push_back(r.method + " " + r.path + "\n" + r.body);
            reader.Next();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const Outcome whole = Read(data + 1, size - 1, size);
    const Outcome pieces = Read(data + 1, size - 1, piece);
    if (whole.requests != pieces.requests || whole.refusal != pieces.refusal) std::abort();
    return 0;
}
