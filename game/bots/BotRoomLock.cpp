#include "game/bots/BotRoomLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

namespace game::bots {

std::filesystem::path BotRoomLock::PathOf(const std::filesystem::path& folder, int room) {
    return folder / ("bots-room-" + std::to_string(room) + ".lock");
}

std::vector<int> BotRoomLock::ReadSlots(const std::filesystem::path& file) {
    std::vector<int> slots;
    std::ifstream in(file);
    std::string word;
    while (in >> word && static_cast<int>(slots.size()) < kMaxSlots) {
        char* end = nullptr;
        const long slot = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0' || slot < 0 || slot >= kMaxSlots) break;
        slots.push_back(static_cast<int>(slot));
    }
    return slots;
}

BotRoomLock::BotRoomLock(const std::filesystem::path& folder, int room) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = PathOf(folder, room);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine::Log::Error("[Bots] Cannot open the lock of room " + std::to_string(room) + " (" +
                           path.string() + "): " + std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    inherited_ = ReadSlots(path);
}

BotRoomLock::~BotRoomLock() {
    if (fd_ < 0) return;
    // Left with no slots: the next holder has no seats to take over.
    Record({});
    ::close(fd_);
}

void BotRoomLock::Record(const std::vector<int>& slots) {
    if (fd_ < 0) return;
    std::string text;
    for (int slot : slots) text += std::to_string(slot) + "\n";
    // One short write at offset 0 after the truncation: a crash between the two leaves an empty list
    // (the seats then wait out the server's session timeout), never a wrong one.
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        engine::Log::Warning(std::string("[Bots] Cannot record the seated bots: ") + std::strerror(errno));
}

}  // namespace game::bots
