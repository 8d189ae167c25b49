#pragma once
// An IPv4 UDP endpoint of the realtime server; `ip` in host byte order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek::realtime {

struct Address {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool operator==(const Address&) const = default;

    // "a.b.c.d:port" (dotted-decimal literal, port 0..65535; 0 asks for any free port when binding).
    static std::optional<Address> Parse(std::string_view text);
    std::string ToString() const;
};

}  // namespace dorvek::realtime
