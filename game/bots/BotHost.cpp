#include "game/bots/BotHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "framework/localization/LocalKit.h"

namespace game::bots {

namespace {

using dorvek::protocol::Error;

}  // namespace

BotHost::BotHost(BotHostConfig config)
    : config_(config),
      random_(config.seed),
      scout_(config.server, config.key, config.seed ^ 0x5c0u,
             [this](const std::vector<std::uint8_t>& counts, double askedAt) { Judge(counts, askedAt); }),
      room_(config.room) {
    // The payload check and the greeting need the chat table; the game loads it at start-up, this
    // process has no start-up of its own.
    if (Dorvek::Localization::LocalKit::Count() == 0) Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    if (config_.identityKey.empty() || room_ < 0 || config_.adopt.empty()) return;
    std::string slots;
    for (int slot : config_.adopt) slots += " " + std::to_string(slot);
    engine::Log::Info("[Bots] Room " + std::to_string(room_) +
                      ": taking over the seats of the last worker's bots (slots" + slots + ")");
    for (int slot : config_.adopt) AddBot(room_, slot);
}

BotHost::~BotHost() {
    Shutdown(0.0);
}

int BotHost::SeatedBots(int room) const {
    return static_cast<int>(std::count_if(bots_.begin(), bots_.end(), [room](const auto& bot) {
        return bot->Room() == room && bot->GetState() == BotClient::State::Seated;
    }));
}

std::vector<int> BotHost::SeatedSlots() const {
    std::vector<int> slots;
    for (const auto& bot : bots_)
        if (bot->GetState() == BotClient::State::Seated && bot->Identity().slot >= 0)
            slots.push_back(bot->Identity().slot);
    std::sort(slots.begin(), slots.end());
    return slots;
}

void BotHost::AddBot(int room, int slot) {
    if (BotCount() >= config_.maxBots) {
        engine::Log::Warning("[Bots] At the limit of " + std::to_string(config_.maxBots) + " bots: room " +
                             std::to_string(room) + " stays short");
        return;
    }
    if (!world_) world_ = std::make_unique<BotWorld>(room);
    // A name no bot of this host has yet, while the list lasts, so players can tell them apart.
    const auto taken = [this](const std::string& name) {
        return std::any_of(bots_.begin(), bots_.end(),
                           [&](const auto& bot) { return bot->Identity().name == name; });
    };
    BotIdentity who;
    if (!config_.identityKey.empty()) {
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
        for (int tries = 0; tries < 40 && taken(who.name); ++tries) who = MakeBotIdentity(random_);
    }
    engine::Log::Info("[Bots] " + who.name + " goes to room " + std::to_string(room));
    bots_.push_back(std::make_unique<BotClient>(std::move(who), config_.skill, config_.server, config_.key,
                                                static_cast<std::int16_t>(room), random_(), *world_));
}

void BotHost::Update(double now, float dt) {
    now_ = now;
    scout_.Update(now, dt);
    for (auto& bot : bots_) bot->Update(now, dt);
    std::erase_if(bots_, [](const auto& bot) { return bot->Finished(); });
    if (world_) {
        // Only a new reading: synced every frame from the same reading, the mission clock would stand
        // still between pings.
        if (const std::int64_t serverTime = scout_.ServerTime(); serverTime != syncedServerTime_) {
            syncedServerTime_ = serverTime;
            world_->SetServerTime(serverTime);
        }
        world_->Step(now, dt);
    }
}

bool BotHost::Idle() const {
    // A worker for one room is done once that room has had no human (and no bot of ours) a while.
    return bots_.empty() && now_ - humansSeenAt_ > kIdleAfter;
}

void BotHost::Judge(const std::vector<std::uint8_t>& counts, double askedAt) {
    const int fill = std::clamp(config_.fill, 0, kRoomSeats);
    for (int room = 0; room < static_cast<int>(counts.size()); ++room) {
        if (room_ >= 0 && room != room_) continue;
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
        if (room_ < 0 && humans > 0) {
            room_ = room;
            engine::Log::Info("[Bots] This host serves room " + std::to_string(room));
        }
        if (room != room_) continue;
        // A private room gets the bots its creator asked for, as long as there are seats; a public one
        // is filled up to the host's count.
        const int wish = scout_.BotsWanted(room);
        const int want =
            humans > 0 ? (wish >= 0 ? std::min(wish, kRoomSeats - humans) : std::max(0, fill - humans)) : 0;
        for (int i = seated; i < want; ++i) AddBot(room);
        int extra = seated - want;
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
    scout_.Stop();
    if (world_) world_.reset();
}

}  // namespace game::bots
