#pragma once
// PayloadEvent: the per-message event of a NetPlayer. Like engine::Event (each handler called
// separately; one that throws is logged and the rest still run; adding or removing from inside a call
// is allowed) but invoking it allocates nothing, because it runs once per received datagram.
// Handlers added during a call are first called by the next one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Dorvek::Network {

class PayloadEvent {
  public:
    using Handler = std::function<void(const std::uint8_t* bytes, std::uint8_t size)>;
    using Token = std::uint64_t;

    Token Add(Handler handler);
    void Remove(Token token);
    void Clear();
    std::size_t Count() const;
    void Invoke(const std::uint8_t* bytes, std::uint8_t size);

  private:
    struct Entry {
        Token token;
        Handler handler;
        bool alive;
    };
    void Compact();

    // Entries stay where they are while a call runs, even when an Add grows the vector.
    std::vector<std::unique_ptr<Entry>> entries_;
    Token nextToken_ = 1;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace Dorvek::Network
