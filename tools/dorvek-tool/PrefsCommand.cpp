// dorvek-tool prefs --data DIR ls | get KEY | set KEY JSONFILE
// Lists, deciphers and writes the enciphered storage files of a player's data folder (support cases).
// The cipher key is the game's own (from Configs/Core and the DORVEK_KEY_TEXT / DORVEK_SALT_TEXT
// overrides of a release). `get` prints the stored JSON ({"obj": ...}); `set` takes the same form, so
// a file can be fetched, edited and put back.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Json.h"
#include "framework/Core.h"
#include "framework/storage/SecurePrefs.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

namespace fs = std::filesystem;
using Dorvek::SecurePrefs;

// Core derives its key from settings only, but it also records a device id in the data folder; point
// that at a scratch folder so the player's folder is never touched by merely reading it.
// Its name carries the process id, so a later run can tell the folders of runs that were killed.
class ScratchFolders {
  public:
    ScratchFolders() {
        RemoveAbandoned();
        std::string templ =
            (fs::temp_directory_path() / ("dorvek-tool-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (char* made = ::mkdtemp(templ.data())) {
            root_ = made;
            engine::Folders::Override(root_ / "data", root_ / "cache");
        }
    }
    ~ScratchFolders() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

  private:
    static void RemoveAbandoned() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("dorvek-tool-", 0) != 0 || !entry.is_directory(ec)) continue;
            const std::string rest = name.substr(12);
            const std::size_t dash = rest.find('-');
            if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
                continue;
            const long pid = std::stol(rest.substr(0, dash));
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
            std::error_code removeError;
            fs::remove_all(entry.path(), removeError);
        }
    }
    fs::path root_;
};

fs::path FileOf(const fs::path& data, const std::string& key) {
    return data / (SecurePrefs::EncryptName(key) + ".dorvek");
}

int List(const fs::path& data) {
    std::vector<std::string> known = {"Account.LocalData", "TimerManager.Data", "Profile.Data"};
    for (int version = 0; version <= 100; ++version) known.push_back("Config" + std::to_string(version));
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dorvek") files.push_back(entry.path());
    }
    if (ec) {
        std::fprintf(stderr, "dorvek-tool prefs: cannot list %s: %s\n", data.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string stem = file.stem().string();
        std::string key;
        for (const auto& k : known) {
            if (SecurePrefs::EncryptName(k) == stem) key = k;
        }
        if (key.empty()) {
            // Names fold some characters together, so an unknown key may read several ways.
            for (const auto& candidate : SecurePrefs::DecryptNameCandidates(stem, 8)) {
                key += (key.empty() ? "" : " | ") + candidate;
            }
        }
        if (key.empty()) key = "?";
        std::error_code sizeError;
        const auto size = fs::file_size(file, sizeError);
        std::printf("%s\t%llu\t%s\n", file.filename().c_str(),
                    static_cast<unsigned long long>(sizeError ? 0 : size), key.c_str());
    }
    return 0;
}

int Get(const fs::path& data, const std::string& key) {
    const fs::path file = FileOf(data, key);
    if (!fs::exists(file)) {
        std::fprintf(stderr, "dorvek-tool prefs: no file for \"%s\" (%s)\n", key.c_str(), file.c_str());
        return 1;
    }
    auto text = SecurePrefs::ReadPlainText(file);
    if (!text) {
        std::fprintf(stderr, "dorvek-tool prefs: cannot read %s\n", file.c_str());
        return 1;
    }
    try {
        std::printf("%s\n", engine::Json::parse(*text).dump(2).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvek-tool prefs: %s does not decipher to JSON (wrong key?): %s\n",
                     file.c_str(), e.what());
        return 1;
    }
    return 0;
}

int Set(const fs::path& data, const std::string& key, const std::string& jsonFile) {
    auto text = engine::Files::Read(jsonFile);
    if (!text) {
        std::fprintf(stderr, "dorvek-tool prefs: cannot read %s\n", jsonFile.c_str());
        return 1;
    }
    engine::Json wrapper;
    try {
        wrapper = engine::Json::parse(*text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvek-tool prefs: %s is not JSON: %s\n", jsonFile.c_str(), e.what());
        return 1;
    }
    if (!wrapper.is_object() || !wrapper.contains("obj")) {
        std::fprintf(stderr, "dorvek-tool prefs: %s must hold the stored form {\"obj\": ...}\n",
                     jsonFile.c_str());
        return 1;
    }
    const fs::path file = FileOf(data, key);
    if (!SecurePrefs::WritePlainText(file, wrapper.dump())) {
        std::fprintf(stderr, "dorvek-tool prefs: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", file.filename().c_str());
    return 0;
}

int Prefs(const std::vector<std::string>& args) {
    std::string dataDir;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            dataDir = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (dataDir.empty() || rest.empty()) return PrintUsage("prefs");
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec)) {
        std::fprintf(stderr, "dorvek-tool prefs: %s is not a folder\n", dataDir.c_str());
        return 1;
    }
    ScratchFolders scratch;
    SecurePrefs::SetKey(Dorvek::Core::CryptoKey());
    const fs::path data(dataDir);
    if (rest[0] == "ls" && rest.size() == 1) return List(data);
    if (rest[0] == "get" && rest.size() == 2) return Get(data, rest[1]);
    if (rest[0] == "set" && rest.size() == 3) return Set(data, rest[1], rest[2]);
    return PrintUsage("prefs");
}

}  // namespace

DORVEK_TOOL_COMMAND("prefs",
                    "--data DIR ls | get KEY | set KEY JSONFILE   enciphered storage files of a data folder",
                    Prefs);

}  // namespace dorvek::tool
