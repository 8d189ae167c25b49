/*
 * Keeps one realtime session logged in and turns its room polls into player counts for the owner's
 * handler. Update drives it all in a fixed order: the messenger runs first, then login, ping and
 * poll as their due times pass. Replies come back through callbacks that change the same state. An
 * expired session is only stopped there, and the next Update starts a new one.
 */
#include "game/bots/BotScout.h"

#include "engine/core/Log.h"
#include "game/bots/BotIdentity.h"

namespace game::bots {

namespace {

using dorvek::protocol::Error;

constexpr double kPollGiveUp = 3.0;
constexpr double kPingInterval = 1.0;
constexpr double kLoginRetry = 2.0;

}  // namespace

BotScout::BotScout(const Dorvek::Network::Internal::Endpoint& server, dorvek::protocol::ChecksumKey key,
                   std::uint32_t seed, CountsHandler onCounts)
    : server_(server), random_(seed), onCounts_(std::move(onCounts)) {
    messenger_.SetChecksumKey(key);
}

BotScout::~BotScout() {
    messenger_.Stop();
}

void BotScout::Update(double now, float dt) {
    now_ = now;
    messenger_.Update(dt);
    // A stopped messenger starts and logs in at once, whatever nextLogin_ says. One that is
    // started but not logged in tries again every kLoginRetry seconds. Each start draws a new
    // identity from random_.
    if (!messenger_.Started() || (!messenger_.Loggedin() && now >= nextLogin_)) {
        if (!messenger_.Started()) {
            const BotIdentity scout = MakeBotIdentity(random_);
            messenger_.Start(scout.device, server_, [this](Error error, std::int8_t, auto&, std::uint8_t) {
                // The scout sits in no room; only a lost session reaches it here.
                if (error == Error::Expired) messenger_.Stop();
            });
        }
        nextLogin_ = now + kLoginRetry;
        messenger_.Login([](Error error) {
            if (error != Error::NoError)
                engine::Log::Warning(std::string("[Bots] The scout's login failed: ") +
                                     dorvek::protocol::ErrorName(error));
        });
    }
    if (!messenger_.Loggedin()) return;
    if (now >= nextPing_) {
        nextPing_ = now + kPingInterval;
        messenger_.SendPing([this](Error error, std::int64_t) {
            if (error == Error::Expired) messenger_.Stop();
        });
    }
    // Without this, one reply that never comes would end polling for good. A poll sent at 10.0 is
    // given up once now passes 13.0, and since nextPoll_ was 10.5 the next one leaves in the same
    // Update.
    if (polling_ && now - pollSentAt_ > kPollGiveUp) polling_ = false;
    if (!polling_ && now >= nextPoll_) Poll();
}

void BotScout::Poll() {
    polling_ = true;
    pollSentAt_ = now_;
    nextPoll_ = now_ + kPollInterval;
    // Copied because now_ moves on before the reply arrives; the handler is told when the question
    // was asked.
    const double askedAt = now_;
    messenger_.GetRooms(0, kRoomsAsked, false,
                        [this, askedAt](Error error, std::uint8_t, const std::vector<std::uint8_t>& rooms) {
                            // Cleared before the error checks, so a failed poll does not hold up
                            // the next. The handler is not called on an error, so a failure never
                            // looks like empty rooms.
                            polling_ = false;
                            if (error == Error::Expired) return messenger_.Stop();
                            if (error != Error::NoError) return;
                            onCounts_(rooms, askedAt);
                        });
}

}  // namespace game::bots
