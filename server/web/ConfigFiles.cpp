/*
 * Seeds, repairs and reads the configuration files served to the game. At start
 * SeedAndRepairConfigs either only inspects an operator's folder or makes sure the default folder
 * holds a usable file, which it writes through WriteFileAtomic. Reading treats an empty file like
 * a missing one, and the same test decides at start whether the default file needs repair.
 * Failures come back as false or nothing, and the start-up code turns them into log lines.
 */
#include "server/web/ConfigFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "server/web/ServerLog.h"
#include "server/web/ServerSettings.h"

namespace dorvek::web {

namespace fs = std::filesystem;

namespace {

// Appended to the whole name, so config.txt is written as config.txt.seeding beside it. Being in
// the same folder keeps the rename within one file system, and being fixed lets the next start
// find a leftover.
constexpr const char* kTemporarySuffix = ".seeding";

// write may take only part of the text, so this goes on from `done` until all of it is out; a call
// interrupted by a signal is simply repeated.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the caller renames the file. Otherwise a crash could keep
    // the new name with no contents behind it.
    return ::fsync(fd) == 0;
}

// Empty files of an operator's folder, reported once at start: they are served as missing.
void ReportEmptyFiles(const fs::path& folder) {
    // A folder that cannot be opened sets ec and yields no entries, so nothing is reported.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path file = entry.path() / "config.txt";
        std::error_code sizeError;
        if (fs::is_regular_file(file, sizeError) && fs::file_size(file, sizeError) == 0 && !sizeError)
            ServerLog::Warning("[Web] " + file.string() +
                               " is empty: it is served as missing until it is filled");
    }
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, const std::string& text) {
    const fs::path temporary = fs::path(path).concat(kTemporarySuffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text);
    ::close(fd);
    // Until the rename succeeds `path` is untouched, so either failure only needs the temporary
    // removed.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename reaches the disk with the folder.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> ReadConfigFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Inserting an empty buffer sets the fail bit on `text`, not on `in`, so emptiness is judged
    // by the contents and bad() covers read errors.
    if (in.bad() || text.str().empty()) return std::nullopt;
    return text.str();
}

void SeedAndRepairConfigs(const ServerSettings& settings) {
    const fs::path folder = settings.ConfigsFolder();
    std::error_code ec;
    if (!settings.configsDir.empty()) {
        if (!fs::exists(folder, ec))
            ServerLog::Warning("[Web] configs folder " + folder.string() +
                               " is missing: configuration requests get 404");
        else
            ReportEmptyFiles(folder);
        return;
    }
    // The default folder is ours: a first start without one still lets the game start (an empty model
    // means "all defaults" to it), and a start after a write was cut off finds the file whole again.
    const fs::path file = folder / "1" / "config.txt";
    fs::create_directories(file.parent_path(), ec);
    // A leftover is removed even when the configuration itself is fine, as no write would then
    // replace it.
    fs::remove(fs::path(file).concat(kTemporarySuffix), ec);
    // Noted before the write, because afterwards the log could not tell a created file from a
    // repaired one.
    const bool missing = !fs::exists(file, ec);
    if (!missing && ReadConfigFile(file)) {
        ReportEmptyFiles(folder);
        return;
    }
    // Three bytes, so the next start finds the file not empty and leaves it alone.
    if (!WriteFileAtomic(file, "{}\n")) {
        ServerLog::Error("[Web] cannot write " + file.string() + ": configuration requests get 404");
        return;
    }
    ServerLog::Info("[Web] " + std::string(missing ? "created " : "repaired the empty ") + file.string() +
                    " with the default configuration");
    ReportEmptyFiles(folder);
}

}  // namespace dorvek::web
