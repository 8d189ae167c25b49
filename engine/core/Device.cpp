/*
 * Answers questions about the machine and the application from SDL, POSIX calls and a few
 * process-wide variables, and holds the quit flag that the frame loop polls. The device id comes
 * from a file in the data folder, and a new one is generated and written when that file gives none
 * of the right length. The screensaver and browser calls reach SDL only while its video subsystem
 * is running.
 */
#include "engine/core/Device.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::string identifier_ = "ir.dorvek.cargame";
std::string productName_ = "Dorvek";
// Set from signal handlers too (SIGTERM, SIGINT): a lock-free atomic is safe there.
std::atomic<bool> quit_{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::string NewUuid() {
    std::random_device rd;
    // Two draws from the random device fill the high and low halves of a 64-bit seed.
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    std::uniform_int_distribution<int> hex(0, 15);
    const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        int v = hex(gen);
        if (i == 12) v = 4;            // version 4
        // Keeps the two low bits and sets the top one, so the digit is 8, 9, a or b: a drawn 13
        // (1101) becomes 9 (1001).
        if (i == 16) v = 8 | (v & 3);  // variant 10xx
        // Hyphens before these digits group the 32 as 8-4-4-4-12, which makes the 36 characters
        // that UniqueIdentifier checks for.
        if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
        s += digits[v];
    }
    return s;
}
}  // namespace

std::string Device::UniqueIdentifier() {
    auto path = Folders::Data() / kUniqueIdentifierFileName;
    if (auto text = Files::Read(path)) {
        std::string id = *text;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (id.size() == 36) return id;
        Log::Warning("[Device] device-id is malformed; making a new one");
    }
    std::string id = NewUuid();
    Files::WriteAtomic(path, id + "\n");
    return id;
}

std::string Device::ApplicationIdentifier() {
    return identifier_;
}
std::string Device::ProductName() {
    return productName_;
}
void Device::SetApplicationIdentity(const std::string& identifier, const std::string& productName) {
    identifier_ = identifier;
    productName_ = productName;
}

std::string Device::Model() {
    char host[256] = {0};
    // Passing one byte less than the array leaves the last zero in place, so a truncated name is
    // still terminated.
    if (::gethostname(host, sizeof(host) - 1) != 0) return "desktop";
    return std::string("desktop-") + host;
}

int Device::SystemMemoryMb() {
    return SDL_GetSystemRAM();
}

int Device::TimeZoneOffsetMinutes() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds and includes daylight saving time in force now: 12600 gives 210.
    return static_cast<int>(local.tm_gmtoff / 60);
}

void Device::SetNeverSleep(bool never) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (never)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

void Device::Quit() {
    quit_ = true;
}
bool Device::QuitRequested() {
    return quit_;
}
void Device::ClearQuitRequest() {
    quit_ = false;
}

void Device::OpenUrl(const std::string& url) {
    Log::Info("[Device] Open " + url);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_OpenURL(url.c_str());
}

}  // namespace engine
