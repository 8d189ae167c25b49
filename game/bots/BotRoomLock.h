#pragma once
// One host per room on this machine: a host holds its room's lock file in the bot host's data
// folder ("bots-room-N.lock", an flock the kernel lets go of when the process ends, however it ends)
// for as long as it serves the room, and keeps in it the slots of its seated bots. A second host for
// the same room does not get the lock and leaves the room alone. The next holder reads the slots: a
// host that was killed left bots whose sessions still hold seats, and the slots' stable identities
// (see BotIdentity) let the new host log in as them and take those seats over at once.

#include <filesystem>
#include <vector>

namespace game::bots {

class BotRoomLock {
  public:
    static constexpr int kMaxSlots = 64;

    // Tries to take the lock of `room` in `folder` (created when missing), without waiting.
    BotRoomLock(const std::filesystem::path& folder, int room);
    ~BotRoomLock();
    BotRoomLock(const BotRoomLock&) = delete;
    BotRoomLock& operator=(const BotRoomLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // The slots the last holder recorded as seated (read when the lock was taken).
    const std::vector<int>& Inherited() const { return inherited_; }
    // Records the slots seated now (the whole list, replacing the last one).
    void Record(const std::vector<int>& slots);

    static std::filesystem::path PathOf(const std::filesystem::path& folder, int room);
    // The slots recorded in a room's lock file (any process may read it): torn or foreign text reads
    // as the slots before the damage, never more than kMaxSlots.
    static std::vector<int> ReadSlots(const std::filesystem::path& file);

  private:
    int fd_ = -1;
    std::vector<int> inherited_;
};

}  // namespace game::bots
