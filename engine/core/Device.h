#pragma once
// Facts about the device and the application, and the few requests the game makes of the platform.

#include <functional>
#include <string>

namespace engine {

class Device {
  public:
    // Desktop: a random UUID made on first use and kept as "device-id" in the data folder. Like a
    // phone's hardware id it outlives the game's data: clearing that keeps the file.
    static std::string UniqueIdentifier();
    static constexpr const char* kUniqueIdentifierFileName = "device-id";
    // Reverse-domain application identifier and the product name shown to players.
    static std::string ApplicationIdentifier();
    static std::string ProductName();
    static void SetApplicationIdentity(const std::string& identifier, const std::string& productName);
    static std::string Model();
    static int SystemMemoryMb();
    // Minutes east of UTC.
    static int TimeZoneOffsetMinutes();
    // Keep the screen on (mobile); a no-op on desktop beyond disabling the screensaver.
    static void SetNeverSleep(bool never);
    // Ends the frame loop after the current frame.
    // Asks the frame loop to end after the current frame; safe to call from a signal handler.
    static void Quit();
    static bool QuitRequested();
    static void ClearQuitRequest();
    // Opens a store page or a web page in the system's browser; logged only in headless mode.
    static void OpenUrl(const std::string& url);
};

}  // namespace engine
