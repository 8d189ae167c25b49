/*
 * Reads whole files and replaces them through a temporary file that is renamed into place. Each
 * temporary's name carries the process id of its writer and a counter, which keeps concurrent
 * writes apart. RemoveInterruptedWrites later parses that same name to tell an abandoned file from
 * one still being written, so the format in WriteAtomic and the parser in TemporaryWriter must
 * change together.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

std::optional<std::string> Files::Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a real read error counts as failure; an empty file yields an empty string.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

namespace {

// The writer's process id of a WriteAtomic temporary ("NAME.tmp{pid}_{n}"), or 0 for any other name.
long TemporaryWriter(const std::string& name) {
    // Searches from the right, so an earlier ".tmp" in the file's own name does no harm. In
    // "save.json.tmp812_3" the match is at 9 and the underscore at 16, leaving the 3 digits of
    // 812.
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos) return 0;
    const std::size_t underscore = name.find('_', at);
    if (underscore == std::string::npos || underscore == at + 4 || underscore + 1 == name.size()) return 0;
    const auto digits = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    // At most 9 digits, so the number fits both stol and the cast to pid_t.
    if (!digits(at + 4, underscore) || !digits(underscore + 1, name.size()) || underscore - at - 4 > 9)
        return 0;
    return std::stol(name.substr(at + 4, underscore - at - 4));
}

}  // namespace

int Files::RemoveInterruptedWrites(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it
        // exists under another user. Zero must be ruled out before the kill call, where it would
        // address the caller's whole process group.
        const long writer = TemporaryWriter(it->path().filename().string());
        // A live writer (this process, or another one writing right now) keeps its file.
        if (writer <= 0 || writer == ::getpid() || ::kill(static_cast<pid_t>(writer), 0) == 0 ||
            errno == EPERM)
            continue;
        // Kept apart from ec, so one file that cannot be deleted does not end the walk.
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    if (removed > 0)
        Log::Info("[Files] Removed " + std::to_string(removed) + " unfinished temporary file(s) in " +
                  folder.string());
    return removed;
}

bool Files::WriteAtomic(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    // Staying in the same folder keeps the rename within one filesystem, where it is atomic.
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("[Files] Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // A write may accept only part of the bytes, so the loop moves on by what was taken. A
        // signal that interrupts it before any byte is a retry, not a failure.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The content must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Saved now because close and unlink may overwrite errno before it is logged.
    int err = errno;
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        Log::Error("[Files] Cannot write " + path.string() + ": " + std::strerror(err));
        return false;
    }
    // The rename itself must reach the disk, or a crash could bring back the old name's content.
    int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // The new content is already in place here, so failing to open the folder does not fail the
    // write.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
