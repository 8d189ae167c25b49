/*
 * Parses and prints endpoint text, accepting exactly four decimal parts, a colon and a port, with
 * nothing before, between or after them.
 */
#include "server/realtime/Address.h"

#include <charconv>

namespace dorvek::realtime {

std::optional<Address> Address::Parse(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    std::string_view portText = text.substr(colon + 1);
    std::uint32_t ip = 0;
    const char* p = host.data();
    const char* end = host.data() + host.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        unsigned v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // The length limit refuses padded parts: 0001 has the value 1 but takes four digits.
        if (ec != std::errc() || v > 255 || next - p > 3) return std::nullopt;
        ip = (ip << 8) | v;
        p = next;
    }
    if (p != end || portText.empty() || portText.size() > 5) return std::nullopt;
    unsigned port = 0;
    auto [next, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first character it cannot use, so the end check is what refuses 80x.
    if (ec != std::errc() || next != portText.data() + portText.size() || port > 65535) return std::nullopt;
    return Address{ip, static_cast<std::uint16_t>(port)};
}

std::string Address::ToString() const {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255) + ":" + std::to_string(port);
}

}  // namespace dorvek::realtime
