#pragma once
// One bot for tests, as the bot host makes it: its room's playground (BotWorld, with the players and
// the mission clock started afresh around it), the chat table the payload check reads, a bot identity
// from `seed`, and a BotClient sent to room 0 of the realtime server at 127.0.0.1:`port`.

#include <cstdint>
#include <memory>
#include <random>

#include "framework/localization/LocalKit.h"
#include "game/account/TimeManager.h"
#include "game/bots/BotClient.h"
#include "game/bots/BotWorld.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/session/PlayInfo.h"
#include "server/common/Protocol.h"

namespace dorvek::test {

struct LoneBot {
    LoneBot(std::uint16_t port, std::uint32_t seed) {
        game::PlayInfo::ResetForTests();
        game::GameMissionLogic::ResetForTests();
        game::TimeManager::ResetForTests();
        world = std::make_unique<game::bots::BotWorld>(0);
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        std::mt19937 random(seed);
        identity = game::bots::MakeBotIdentity(random);
        client = std::make_unique<game::bots::BotClient>(identity, game::bots::BotSkill::Normal,
                                                         engine::UdpAddress::Loopback(port),
                                                         protocol::kDevelopmentChecksumKey, 0, seed, *world);
    }
    ~LoneBot() {
        client.reset();
        world.reset();
        game::GameMissionLogic::ResetForTests();
        game::PlayInfo::ResetForTests();
        game::TimeManager::ResetForTests();
    }
    LoneBot(const LoneBot&) = delete;
    LoneBot& operator=(const LoneBot&) = delete;

    std::unique_ptr<game::bots::BotWorld> world;
    game::bots::BotIdentity identity;
    std::unique_ptr<game::bots::BotClient> client;
};

}  // namespace dorvek::test
