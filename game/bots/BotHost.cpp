/*
 * Keeps rooms supplied with bots: the scout's head counts reach Judge, which works out how many
 * humans each room has and adds bots or sends them off. A room must be held through its lock
 * before its bots grow in number, and the slots seated there are recorded so that a later host can
 * take them up again. Each room with bots has one world, shared by them and stepped after them in
 * Update. Update must run regularly: it removes finished bots, writes the records and lets go of
 * rooms nobody uses.
 */
#include "game/bots/BotHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "framework/localization/LocalKit.h"

namespace game::bots {

namespace {

using dorvek::protocol::Error;

}  // namespace

// The scout's callback captures this, so the host must stay at one address while the scout lives.
// The XOR gives the scout a different seed from the one random_ starts with.
BotHost::BotHost(BotHostConfig config)
    : config_(config),
      random_(config.seed),
      scout_(config.server, config.key, config.seed ^ 0x5c0u,
             [this](const std::vector<std::uint8_t>& counts, double askedAt) { Judge(counts, askedAt); }),
      room_(config.room) {
    // The payload check and the greeting need the chat table; the game loads it at start-up, this
    // process has no start-up of its own.
    if (Dorvek::Localization::LocalKit::Count() == 0) Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    TakeOverLeftSeats();
}

// Brings back bots for the slots a last host left on record. It needs the identity key as well as
// the folder, since without the key AddBot draws a random identity and ignores the slot.
void BotHost::TakeOverLeftSeats() {
    if (config_.lockFolder.empty() || config_.identityKey.empty()) return;
    // With the error code, a folder that is missing or can't be opened gives an empty loop instead
    // of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(config_.lockFolder, error)) {
        const std::string name = entry.path().filename().string();
        int room = -1;
        // sscanf returns 1 as soon as the number is read, whether or not ".lock" follows, so the
        // whole path is compared below.
        if (std::sscanf(name.c_str(), "bots-room-%d.lock", &room) != 1 || room < 0) continue;
        if (config_.room >= 0 && room != config_.room) continue;
        if (entry.path() != BotRoomLock::PathOf(config_.lockFolder, room)) continue;  // "bots-room-1x.lock"
        if (!BotRoomLock::ReadSlots(entry.path()).empty()) TakeRoom(room);
    }
}

BotHost::~BotHost() {
    // With zero seconds the wait loop breaks on its first pass, so destruction tells the bots to
    // leave but doesn't wait for them.
    Shutdown(0.0);
}

int BotHost::SeatedBots(int room) const {
    return static_cast<int>(std::count_if(bots_.begin(), bots_.end(), [room](const auto& bot) {
        return bot->Room() == room && bot->GetState() == BotClient::State::Seated;
    }));
}

std::vector<int> BotHost::SeatedSlots(int room) const {
    std::vector<int> slots;
    for (const auto& bot : bots_)
        if (bot->Room() == room && bot->GetState() == BotClient::State::Seated && bot->Identity().slot >= 0)
            slots.push_back(bot->Identity().slot);
    // Sorted because RecordSeats compares whole lists: the same slots in another bot order must
    // not count as a change.
    std::sort(slots.begin(), slots.end());
    return slots;
}

// True means this host may put bots in the room, which includes running with no lock folder at
// all. On the first successful hold it can also add bots itself, so callers that count bots must
// look again afterwards.
bool BotHost::TakeRoom(int room) {
    if (config_.lockFolder.empty() || holds_.count(room) != 0) return true;
    auto lock = std::make_unique<BotRoomLock>(config_.lockFolder, room);
    if (!lock->Held()) {
        // The insert succeeds only the first time, so a room refused at reading after reading is
        // logged once, until it has been taken and refused anew.
        if (servedElsewhere_.insert(room).second)
            engine::Log::Info("[Bots] Room " + std::to_string(room) + " is served by another host");
        return false;
    }
    servedElsewhere_.erase(room);
    const std::vector<int> inherited = lock->Inherited();
    holds_[room] = Hold{std::move(lock), inherited};
    if (config_.identityKey.empty() || inherited.empty()) return true;
    std::string slots;
    for (int slot : inherited) slots += " " + std::to_string(slot);
    engine::Log::Info("[Bots] Room " + std::to_string(room) +
                      ": taking over the seats of the last host's bots (slots" + slots + ")");
    for (int slot : inherited) AddBot(room, slot);
    return true;
}

// Writes to a lock only when the seated slots differ from those last recorded, as this runs on
// every update.
void BotHost::RecordSeats() {
    for (auto& [room, hold] : holds_) {
        if (auto seated = SeatedSlots(room); seated != hold.recorded) {
            hold.recorded = std::move(seated);
            hold.lock->Record(hold.recorded);
        }
    }
}

std::vector<dorvek::admin::Sample> BotHost::Metrics() const {
    std::vector<dorvek::admin::Sample> samples = {
        {"dorvek_bots_rooms", "gauge", "Rooms whose playground this host runs.",
         static_cast<double>(Worlds()), ""},
        {"dorvek_bots_rooms_with_players", "gauge", "Rooms with players at the last reading.",
         static_cast<double>(roomsWithPlayers_), ""},
        {"dorvek_bots_scout_ready", "gauge", "1 while the host's scout is logged in.",
         ScoutReady() ? 1.0 : 0.0, ""},
    };
    double seated = 0;
    for (const auto& [room, world] : worlds_) {
        const auto bots = static_cast<double>(SeatedBots(room));
        seated += bots;
        samples.push_back({"dorvek_bots_room_bots", "gauge", "Bots seated in a room served.", bots,
                           "room=\"" + std::to_string(room) + "\""});
    }
    samples.push_back({"dorvek_bots_bots", "gauge", "Bots seated in every room served.", seated, ""});
    return samples;
}

void BotHost::AddBot(int room, int slot) {
    // Checked before the world is created, so a refused bot leaves no empty playground behind.
    if (BotCount() >= config_.maxBots) {
        engine::Log::Warning("[Bots] At the limit of " + std::to_string(config_.maxBots) + " bots: room " +
                             std::to_string(room) + " stays short");
        return;
    }
    auto& world = worlds_[room];
    if (!world) world = std::make_unique<BotWorld>(room);
    // A name no bot of this host has yet, while the list lasts, so players can tell them apart.
    const auto taken = [this](const std::string& name) {
        return std::any_of(bots_.begin(), bots_.end(),
                           [&](const auto& bot) { return bot->Identity().name == name; });
    };
    BotIdentity who;
    if (!config_.identityKey.empty()) {
        // Looks at the bots of every room, not just this one: with slots 0, 1 and 3 in use, the
        // search below settles on 2.
        const auto used = [this](int s) {
            return std::any_of(bots_.begin(), bots_.end(),
                               [s](const auto& bot) { return bot->Identity().slot == s; });
        };
        if (slot < 0)
            for (slot = 0; used(slot); ++slot) {
            }
        who = MakeSlotIdentity(config_.identityKey, room, slot, taken);
    } else {
        who = MakeBotIdentity(random_);
        // After 40 redraws a name already taken is accepted, so a short list of names can't keep a
        // bot out.
        for (int tries = 0; tries < 40 && taken(who.name); ++tries) who = MakeBotIdentity(random_);
    }
    engine::Log::Info("[Bots] " + who.name + " goes to room " + std::to_string(room));
    bots_.push_back(std::make_unique<BotClient>(std::move(who), config_.skill, config_.server, config_.key,
                                                static_cast<std::int16_t>(room), random_(), *world));
}

// The order matters: finished bots go first, so the record and the search for empty worlds see who
// is left. Seats are recorded before DropEmptyWorlds, which may discard the hold the record is
// written through.
void BotHost::Update(double now, float dt) {
    now_ = now;
    scout_.Update(now, dt);
    for (auto& bot : bots_) bot->Update(now, dt);
    std::erase_if(bots_, [](const auto& bot) { return bot->Finished(); });
    RecordSeats();
    DropEmptyWorlds();
    // Only a new reading: synced every frame from the same reading, the mission clock would stand still
    // between pings.
    const std::int64_t serverTime = scout_.ServerTime();
    const bool newTime = serverTime != syncedServerTime_;
    syncedServerTime_ = serverTime;
    for (auto& [room, world] : worlds_) {
        if (newTime) world->SetServerTime(serverTime);
        world->Step(now, dt);
    }
}

void BotHost::DropEmptyWorlds() {
    for (auto it = worlds_.begin(); it != worlds_.end();) {
        const int room = it->first;
        const bool used =
            humans_.count(room) != 0 ||
            std::any_of(bots_.begin(), bots_.end(), [room](const auto& b) { return b->Room() == room; });
        if (used) {
            ++it;
            continue;
        }
        engine::Log::Info("[Bots] Room " + std::to_string(room) + " has no one left: its playground goes");
        it = worlds_.erase(it);
    }
    // A room is held while its playground runs (one whose bots could not be added holds nothing).
    std::erase_if(holds_, [this](const auto& hold) { return worlds_.count(hold.first) == 0; });
}

bool BotHost::Idle() const {
    // A worker for one room is done once that room has had no human (and no bot of ours) a while.
    return bots_.empty() && now_ - humansSeenAt_ > kIdleAfter;
}

// The counts include our own seated bots. With a count of 5, 2 of them ours, there are 3 humans; a
// fill of 6 then wants 3 bots, so one is added. Should a fourth human come, only 2 are wanted and
// one bot leaves.
void BotHost::Judge(const std::vector<std::uint8_t>& counts, double askedAt) {
    const int fill = std::clamp(config_.fill, 0, kRoomSeats);
    roomsWithPlayers_ =
        static_cast<int>(std::count_if(counts.begin(), counts.end(), [](std::uint8_t n) { return n > 0; }));
    for (int room = 0; room < static_cast<int>(counts.size()); ++room) {
        if (room_ >= 0 && room != room_) continue;
        // A reading asked for before a bot's latest seat change, or at the same moment, may not
        // include it, and bots in transit could be counted either way. Such a room waits for a
        // later reading.
        const bool settled = std::none_of(bots_.begin(), bots_.end(), [&](const auto& bot) {
            return bot->Room() == room && (bot->InTransit() || bot->SeatChangedAt() >= askedAt);
        });
        if (!settled) continue;
        const int seated = SeatedBots(room);
        const int humans = counts[static_cast<std::size_t>(room)] - seated;
        if (humans < 0) continue;  // counted before our latest seat change reached the server
        if (humans == 0 && seated == 0) {
            humans_.erase(room);
            continue;
        }
        humans_[room] = humans;
        if (humans > 0) humansSeenAt_ = now_;
        // A private room gets the bots its creator asked for, as long as there are seats; a public one
        // is filled up to the host's count.
        const int wish = scout_.BotsWanted(room);
        // A wish of 0 is a real answer and means no bots; only a negative one falls back to the
        // fill. Without humans nothing is wanted, so all seated bots leave.
        const int want =
            humans > 0 ? (wish >= 0 ? std::min(wish, kRoomSeats - humans) : std::max(0, fill - humans)) : 0;
        if (want > seated) {
            const std::size_t before = bots_.size();
            if (!TakeRoom(room)) continue;
            // Bots that took over a last host's seats are on their way: the next reading tops up.
            if (bots_.size() != before) continue;
        }
        for (int i = seated; i < want; ++i) AddBot(room);
        int extra = seated - want;
        // Goes from the newest bot back, so the longest-serving ones stay. Leave doesn't remove
        // the bot from the list; Update does so once it has finished.
        for (auto it = bots_.rbegin(); it != bots_.rend() && extra > 0; ++it) {
            BotClient& bot = **it;
            if (bot.Room() != room || bot.GetState() != BotClient::State::Seated) continue;
            engine::Log::Info("[Bots] " + bot.Identity().name + " leaves room " + std::to_string(room) +
                              (humans > 0 ? " to free a seat" : ": no human left"));
            bot.Leave(now_);
            --extra;
        }
    }
}

// Gives the bots up to this many seconds to log out. now_ stands still meanwhile, so the elapsed
// time is added to it to keep the bots' clock running.
void BotHost::Shutdown(double seconds) {
    for (auto& bot : bots_) bot->Leave(now_);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!bots_.empty()) {
        const auto t = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(t - start).count();
        if (elapsed >= seconds) break;
        const float dt = std::chrono::duration<float>(t - last).count();
        last = t;
        for (auto& bot : bots_) bot->Update(now_ + elapsed, dt);
        std::erase_if(bots_, [](const auto& bot) { return bot->Finished(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Whoever did not hear back logs out without waiting (the server frees the seat either way).
    bots_.clear();
    // With no bots left, this writes an empty list for each hold that still had slots on record,
    // so the next host finds no seats to take over. It has to come before the holds are cleared.
    RecordSeats();
    holds_.clear();
    scout_.Stop();
    worlds_.clear();
}

}  // namespace game::bots
