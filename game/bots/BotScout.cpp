/*
 * Polls the server for the player counts of its rooms and hands them to onCounts_. Update keeps a
 * session going (start, login, ping) and begins the rounds: Poll asks for the public rooms, its
 * reply asks for the private ones, and Report joins both and calls the handler. polling_ holds
 * back the next round until Report, an error or a timeout clears it. Retries and timeouts are
 * checked only inside Update, so it must be called steadily.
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
    // A messenger not yet started logs in at once; kLoginRetry only spaces the attempts that
    // follow.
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
    // Missing private rooms do not hold back the public counts, which then go out alone.
    if (privatePending_ && now - privateAskedAt_ > kPrivateGiveUp) Report(false, 0, {}, {});
    // A lost reply or a session that expired during the poll leaves polling_ set; without this no
    // further poll would be sent.
    if (polling_ && now - pollSentAt_ > kPollGiveUp) polling_ = false;
    if (!polling_ && now >= nextPoll_) Poll();
}

void BotScout::Poll() {
    polling_ = true;
    pollSentAt_ = now_;
    nextPoll_ = now_ + kPollInterval;
    // Kept for the reply, when now_ has moved on: the handler needs to know how old the counts may
    // be.
    const double askedAt = now_;
    messenger_.GetRooms(0, kRoomsAsked, false,
                        [this, askedAt](Error error, std::uint8_t, const std::vector<std::uint8_t>& rooms) {
                            if (error == Error::Expired) return messenger_.Stop();
                            if (error != Error::NoError) {
                                polling_ = false;
                                return;
                            }
                            // Until Report rebuilds wanted_, BotsWanted still answers from the
                            // round before.
                            counts_ = rooms;
                            publicAskedAt_ = askedAt;
                            privatePending_ = true;
                            privateAskedAt_ = now_;
                            messenger_.GetPrivateRooms(
                                [this](Error e, std::int16_t first, const auto& players, const auto& bots) {
                                    // With the flag down, this round has already gone out without
                                    // the private rooms and must not reach the handler twice.
                                    if (!privatePending_) return;
                                    if (e == Error::Expired) return messenger_.Stop();
                                    Report(e == Error::NoError, first, players, bots);
                                });
                        });
}

void BotScout::Report(bool withPrivate, std::int16_t first, const std::vector<std::uint8_t>& players,
                      const std::vector<std::uint8_t>& bots) {
    privatePending_ = false;
    polling_ = false;
    // -1 marks public rooms, for which no wish about bots is known.
    wanted_.assign(counts_.size(), -1);
    // Private rooms are numbered after the public ones; a gap (fewer public rooms asked than the
    // server has) reads as empty rooms nobody fills.
    if (withPrivate && first >= static_cast<std::int16_t>(counts_.size())) {
        // With 50 public counts and `first` at 100, rooms 50 to 99 get 0 players and 0 bots
        // wanted, and players[0] lands at index 100, so the index remains the room number.
        counts_.resize(static_cast<std::size_t>(first), 0);
        wanted_.resize(static_cast<std::size_t>(first), 0);
        for (std::size_t i = 0; i < players.size() && i < bots.size(); ++i) {
            counts_.push_back(players[i]);
            wanted_.push_back(bots[i]);
        }
    }
    // Called last, because the handler may ask BotsWanted about the very rooms it is given.
    onCounts_(counts_, publicAskedAt_);
}

// A room out of range, or any room before the first report, gives -1 just as a public room does.
int BotScout::BotsWanted(int room) const {
    return room >= 0 && room < static_cast<int>(wanted_.size()) ? wanted_[static_cast<std::size_t>(room)]
                                                                : -1;
}

}  // namespace game::bots
