/*
 * Derives server time by adding a stored offset to the device clock, and measures the named timers
 * against that sum. A sync replaces only the offset, so running timers shift with it. Offset and
 * timers share one state object, which is loaded at creation and written as a whole.
 */
#include "game/account/TimeManager.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "framework/storage/SecurePrefs.h"

namespace game {

namespace {

TimeManager::Data& State() {
    static TimeManager::Data data;
    return data;
}

std::function<std::int64_t()>& DeviceClock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t DeviceSeconds() {
    if (DeviceClock()) return DeviceClock()();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int ReadStandardOffset() {
    tzset();
    // POSIX `timezone` is seconds west of UTC for standard time, whatever the season now.
    return static_cast<int>(-timezone);
}

// The pointer goes into the vector, so adding or removing a timer can invalidate it.
TimeManager::Timer* Find(TimeManager::Type type) {
    for (auto& t : State().timers)
        if (t.type == type) return &t;
    return nullptr;
}

}  // namespace

// Days are the total, the other parts are remainders: 90061 gives 1 day, 1 hour, 1 minute and 1
// second.
TimeManager::TimeDetails::TimeDetails(std::int64_t t) : time(t) {
    const double d = static_cast<double>(t);
    days = static_cast<int>(std::floor(d / 86400.0));
    hours = static_cast<int>(std::floor(static_cast<double>(t % 86400) / 3600.0));
    minutes = static_cast<int>(std::floor(static_cast<double>(t % 3600) / 60.0));
    seconds = static_cast<int>(t % 60);
}

// Read once per process, so a changed time zone counts from the next start.
int TimeManager::LocalOffset() {
    static const int offset = ReadStandardOffset();
    return offset;
}

std::int64_t TimeManager::ServerSeconds() {
    return DeviceSeconds() + State().deltaTime;
}
// Days since the Unix epoch, changing at UTC midnight rather than local midnight.
int TimeManager::CurrentDay() {
    return static_cast<int>(ServerSeconds() / 86400);
}
// With the device at 1000 and the server at 1030 the offset becomes 30. It stays in memory until
// the next Save.
void TimeManager::SyncTimer(std::int64_t unixTime) {
    State().deltaTime = unixTime - DeviceSeconds();
}
TimeManager::TimeDetails TimeManager::GetNow() {
    return TimeDetails(ServerSeconds() + LocalOffset());
}

void TimeManager::Set(Type type, int duration, std::int64_t startTime) {
    Timer* timer = Find(type);
    if (timer == nullptr) {
        State().timers.push_back(Timer{type, 0, 0});
        timer = &State().timers.back();
    }
    timer->duration = duration;
    timer->startTime = startTime == 0 ? ServerSeconds() : startTime;
    Save();
}

// `duration` matters only when the timer has to be created; an existing one keeps its own length.
int TimeManager::GetRemainSeconds(Type type, int duration) {
    Timer* timer = Find(type);
    if (timer == nullptr) {
        if (duration < 1) return -1;
        Set(type, duration, 0);
        // Set may have added an element, so the timer is looked up again.
        timer = Find(type);
    }
    if (type == Type::LeagueTotal) {
        if (timer->duration <= 0) return -1;
        std::int64_t elapsed = ServerSeconds() - timer->startTime;
        // With a duration of 100 and 250 s elapsed, 50 s of the third period are gone and 50
        // remain. Exactly at a boundary the full 100 is returned, not 0.
        std::int64_t r = elapsed % timer->duration;
        return static_cast<int>(timer->duration - r);
    }
    // An ordinary timer is not removed when it ends; the result goes below zero.
    return static_cast<int>(static_cast<float>(timer->startTime + timer->duration - ServerSeconds()));
}

bool TimeManager::Exist(Type type) {
    return Find(type) != nullptr;
}

// Changes memory only; the next Save writes the removal.
void TimeManager::Remove(Type type) {
    auto& timers = State().timers;
    std::erase_if(timers, [type](const Timer& t) { return t.type == type; });
}

TimeManager::Data& TimeManager::GetData() {
    return State();
}
// Replaces the whole state, including an offset synced earlier.
void TimeManager::Load() {
    State() = Dorvek::SecurePrefs::GetObject<Data>(StorageKey, Data{});
}
void TimeManager::Save() {
    Dorvek::SecurePrefs::SetObject(StorageKey, State());
}

void TimeManager::SetDeviceClockForTests(std::function<std::int64_t()> clock) {
    DeviceClock() = std::move(clock);
}

void TimeManager::ResetForTests() {
    State() = Data{};
    DeviceClock() = nullptr;
}

void TimeManager::OnCreate() {
    Load();
}
void TimeManager::OnApplicationPause(bool paused) {
    // A paused app may be ended by the system without a quit call, so this may be the last chance
    // to store.
    if (paused) Save();
}
void TimeManager::OnApplicationQuit() {
    Save();
}

}  // namespace game
