/*
 * Keeps two indexes in step with the room table: packed code to room, and host to its number of
 * open rooms. Open adds to both and Close takes away, so a code resolves only while its room is
 * open. Find and Open check no budget themselves; the Allow calls do, and must come first.
 */
#include "server/realtime/PrivateRooms.h"

namespace dorvek::realtime {

namespace {
constexpr int kBuckets = 4096;
std::uint64_t BlockKey(const Address& a) {
    return a.ip & 0xFFFFFF00u;
}
}  // namespace

PrivateRooms::PrivateRooms(const Config& config, int first)
    : first_(first),
      perHostLimit_(static_cast<int>(config.privateRoomsPerHost)),
      rooms_(static_cast<std::size_t>(config.privateRooms)),
      hostReserves_(kBuckets, config.reservesHostPerSecond, config.reservesHostBurst),
      hostGuesses_(kBuckets, config.codeGuessesHostPerSecond, config.codeGuessesHostBurst),
      blockGuesses_(kBuckets, config.codeGuessesBlockPerSecond, config.codeGuessesBlockBurst),
      allGuesses_(1, config.codeGuessesPerSecond, config.codeGuessesBurst) {
    byCode_.reserve(rooms_.size());
}

std::uint64_t PrivateRooms::Key(const protocol::PrivateCode& code) {
    std::uint64_t key = 0;
    // Packs one byte per character, first character highest: "AB" gives 0x4142. Codes of up to
    // eight characters therefore never share a key.
    for (const char c : code) key = (key << 8) | static_cast<std::uint8_t>(c);
    return key;
}

bool PrivateRooms::AllowReserve(const Address& from, double now) {
    const auto held = perHost_.find(from.ip);
    // Checked before the token is taken, so a host already at its limit spends none of its rate.
    if (held != perHost_.end() && held->second >= perHostLimit_) return false;
    return hostReserves_.Take(from.ip, now);
}

bool PrivateRooms::AllowGuess(const Address& from, double now) {
    // The narrowest budget first, so a refused host spends nothing of its block's or the server's.
    return hostGuesses_.Take(from.ip, now) && blockGuesses_.Take(BlockKey(from), now) &&
           allGuesses_.Take(0, now);
}

int PrivateRooms::Find(const protocol::PrivateCode& code) const {
    const auto it = byCode_.find(Key(code));
    return it == byCode_.end() ? -1 : it->second;
}

void PrivateRooms::Close(int room) {
    if (!IsOpen(room)) return;
    Entry& e = At(room);
    byCode_.erase(Key(e.code));
    // Dropping the entry at zero keeps the map to hosts that have a room open.
    if (auto held = perHost_.find(e.host); held != perHost_.end() && --held->second <= 0)
        perHost_.erase(held);
    e.open = false;
    e.creator = -1;
    e.bots = 0;
    --open_;
}

}  // namespace dorvek::realtime
