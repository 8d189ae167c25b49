#pragma once
// TimeManager: a clock that follows the server, and named countdown timers measured on it. The offset
// from the device clock is refreshed every second from the realtime server's time; offset and timers
// are stored ("TimerManager.Data") so a restart keeps the last known offset. The league period
// ("LeagueTotal") repeats: when one period ends the next begins at once with the same length.
//
// Static service plus a component whose only jobs are loading at creation and storing on pause and
// quit. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Json.h"
#include "engine/scene/Component.h"

namespace game {

class TimeManager : public engine::Component {
  public:
    enum class Type : int { Null = 0, LeagueTotal = 10 };

    struct Timer {
        Type type = Type::Null;
        std::int64_t startTime = 0;  // server Unix seconds
        int duration = 0;            // seconds
    };
    struct Data {
        std::int64_t deltaTime = 0;  // server time minus device time, seconds
        std::vector<Timer> timers;   // in creation order, at most one per type
    };
    struct TimeDetails {
        std::int64_t time = 0;
        int days = 0, hours = 0, minutes = 0, seconds = 0;
        TimeDetails() = default;
        // The parts keep the sign of `t` (TimeDetails(-1) is -1 in every part).
        explicit TimeDetails(std::int64_t t);
    };

    static constexpr const char* StorageKey = "TimerManager.Data";

    // The device time zone's standard offset from UTC in seconds (no daylight saving).
    static int LocalOffset();
    static std::int64_t ServerSeconds();
    static int CurrentDay();
    static void SyncTimer(std::int64_t unixTime);
    // The server clock in local wall time.
    static TimeDetails GetNow();
    // Creates or updates the timer of `type`; startTime 0 means now. Stores at once.
    static void Set(Type type, int duration, std::int64_t startTime);
    // Seconds left; -1 when there is no such timer and `duration` is 0 or less (then nothing is
    // created), and -1 for a repeating timer whose duration cannot be counted down (0 or less).
    static int GetRemainSeconds(Type type, int duration);
    static bool Exist(Type type);
    static void Remove(Type type);

    static Data& GetData();
    static void Load();
    static void Save();
    // Device Unix seconds; tests replace the clock. Empty restores the system clock.
    static void SetDeviceClockForTests(std::function<std::int64_t()> clock);
    static void ResetForTests();

    void OnCreate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

DORVEK_RECORD(TimeManager::Timer, type, startTime, duration)
DORVEK_RECORD(TimeManager::Data, deltaTime, timers)

}  // namespace game
