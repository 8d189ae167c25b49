/*
 * Runs one bot's connection to its room as a state machine that moves forward on Update and on the
 * messenger's callbacks. Login, join and leave are requests whose answers change the state, and a
 * timeout ends a wait that gets none. Once the bot is seated, Update sends its payloads on
 * separate timers, while received payloads pass through the inbox into a table of seats and on to
 * the shared world. The car and its brain belong to that world, so they are taken after the join
 * and handed back on every way out. Callbacks read the time from now_, which Update sets first.
 */
#include "game/bots/BotClient.h"

#include <cmath>

#include "engine/core/Log.h"
#include "game/online/RoomPayloads.h"
#include "game/records/PlayerStats.h"
#include "game/session/Player.h"
#include "game/session/PlayerMeta.h"

namespace game::bots {

namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::Target;
using dorvek::protocol::Error;

// A timer restarts from the frame that sent, so this rate is an upper limit: with 50 ms frames a
// send at 0 ms is followed by one at 100 ms, which is 10 a second.
constexpr double kMotionInterval = 1.0 / 15.0;
constexpr double kModelInterval = 2.0;
constexpr double kParkedInterval = 1.0;
constexpr double kPingInterval = 1.0;
// As often as the mission clock sends a player's score.
constexpr double kStatsInterval = 0.5;

}  // namespace

const char* BotStateName(BotClient::State state) {
    switch (state) {
        case BotClient::State::Starting:
            return "starting";
        case BotClient::State::LoggingIn:
            return "logging in";
        case BotClient::State::Joining:
            return "joining";
        case BotClient::State::Seated:
            return "seated";
        case BotClient::State::Leaving:
            return "leaving";
        case BotClient::State::Done:
            return "done";
        case BotClient::State::Failed:
            return "failed";
    }
    return "?";
}

// Only stores what the bot needs; the link is started by the first Update. The inbox label reads
// identity_ and not the parameter, which has been moved from by then; this works because identity_
// is declared before inbox_.
BotClient::BotClient(BotIdentity identity, BotSkill skill, const Dorvek::Network::Internal::Endpoint& server,
                     dorvek::protocol::ChecksumKey key, std::int16_t room, std::uint32_t seed,
                     BotWorld& world)
    : identity_(std::move(identity)),
      server_(server),
      room_(room),
      skill_(skill),
      seed_(seed),
      world_(world),
      inbox_("[Bots] " + identity_.name) {
    meta_.name = identity_.name;
    messenger_.SetChecksumKey(key);
}

// The world holds the car beyond this object's life, so it has to be handed back here. The
// messenger's callbacks capture this, hence the stop before the members go.
BotClient::~BotClient() {
    ReturnCar();
    messenger_.Stop();
}

// Call it only once joined, since the world is given the seat index the messenger holds. A second
// call keeps the car already taken.
void BotClient::TakeCar() {
    if (brain_ == nullptr) brain_ = world_.AddBot(identity_, skill_, messenger_.Index(), seed_);
}

// The world owns the brain. Clearing the pointer makes repeated calls harmless, as when the
// destructor follows Fail or Leave.
void BotClient::ReturnCar() {
    if (brain_ != nullptr) world_.RemoveBot(brain_);
    brain_ = nullptr;
}

// The first reason wins: later failures return early, and a bot that is Done can't become Failed.
void BotClient::Fail(const std::string& why) {
    if (Finished()) return;
    engine::Log::Warning("[Bots] " + identity_.name + " (room " + std::to_string(room_) +
                         ") gives up: " + why);
    messenger_.Stop();
    ReturnCar();
    state_ = State::Failed;
}

void BotClient::Leave(double now) {
    if (Finished() || state_ == State::Leaving) return;
    if (state_ != State::Seated) {
        messenger_.Stop();
        state_ = State::Done;
        return;
    }
    state_ = State::Leaving;
    stateSince_ = now;
    ReturnCar();
    // The error is ignored, because a refused leave ends the bot just the same. The answer may
    // come in a later Update, so the time is now_ and not the argument of Leave.
    messenger_.LeaveRoom([this](Error) {
        seatChangedAt_ = now_;
        messenger_.Stop();
        state_ = State::Done;
    });
}

void BotClient::Update(double now, float dt) {
    now_ = now;
    if (Finished()) return;
    messenger_.Update(dt);
    // Callbacks run by the messenger's update may have ended the bot, so the state is checked
    // again before anything is sent.
    if (Finished()) return;

    switch (state_) {
        case State::Starting: {
            messenger_.Start(identity_.device, server_,
                             [this](Error error, std::int8_t sender, BufferReader& buffer,
                                    std::uint8_t size) { OnReceived(error, sender, buffer, size); });
            if (!messenger_.Started()) return Fail("the link did not start");
            state_ = State::LoggingIn;
            stateSince_ = now;
            messenger_.Login([this](Error error) {
                if (error != Error::NoError)
                    return Fail(std::string("login: ") + dorvek::protocol::ErrorName(error));
                state_ = State::Joining;
                // Each request gets its own time limit: a login sent at 10 s and answered at 17 s
                // leaves the join until 25 s.
                stateSince_ = now_;
                messenger_.JoinRoom(room_, [this](Error e, std::int16_t room, std::int8_t seat) {
                    if (e != Error::NoError)
                        return Fail(std::string("join: ") + dorvek::protocol::ErrorName(e));
                    if (room != room_) {
                        // The server seated us elsewhere: that room has no player who asked for us.
                        state_ = State::Seated;
                        // Leave asks the server to give up the seat only from Seated; from Joining
                        // it would just stop the link. No car has been taken yet.
                        return Leave(now_);
                    }
                    // Seat numbers mean something only within one room, so all per-seat memory is
                    // cleared before Seated lets the first payload through.
                    messenger_.ForgetAllSenders();
                    seats_ = {};
                    handshake_.ForgetAll();
                    state_ = State::Seated;
                    seatChangedAt_ = now_;
                    TakeCar();
                    engine::Log::Info("[Bots] " + identity_.name + " sits in room " + std::to_string(room) +
                                      " at seat " + std::to_string(seat));
                });
            });
            return;
        }
        case State::LoggingIn:
        case State::Joining:
        case State::Leaving:
            if (now - stateSince_ > kRequestTimeout) {
                // An unanswered leave still counts as Done, as the bot was going anyway; an
                // unanswered login or join is a failure.
                if (state_ == State::Leaving) {
                    messenger_.Stop();
                    state_ = State::Done;
                    return;
                }
                Fail("the server did not answer");
            }
            return;
        case State::Seated:
            break;
        default:
            return;
    }

    if (now >= nextPing_) {
        nextPing_ = now + kPingInterval;
        messenger_.SendPing([this](Error error, std::int64_t) {
            if (error != Error::NoError) Fail(std::string("ping: ") + dorvek::protocol::ErrorName(error));
        });
    }
    ForgetSilentSeats();
    if (now >= nextStats_) {
        nextStats_ = now + kStatsInterval;
        if (brain_ != nullptr) {
            RoomPayloads::WriteStats(writer_, brain_->GetPlayer()->stats);
            messenger_.SendUnreliable(Target::Other, writer_, -1);
        }
    }
    // Playing and parked payloads exclude each other, but their timers stand still meanwhile, so
    // after a longer spell in one mode the first payload of the other goes out at once.
    if (brain_ != nullptr && world_.Playing()) {
        if (now >= nextMotion_) {
            nextMotion_ = now + kMotionInterval;
            if (RoomPayloads::WriteInPlaying(writer_, brain_->Motion()))
                messenger_.SendUnreliable(Target::Other, writer_, -1);
        }
        if (now >= nextModel_) {
            nextModel_ = now + kModelInterval;
            RoomPayloads::WriteCarModel(writer_, RadioMessageType::CarModel, identity_.car);
            messenger_.SendUnreliable(Target::Other, writer_, -1);
        }
    } else if (now >= nextParked_) {
        // No human drives: our car waits in its garage slot, which also lets the room meet us.
        nextParked_ = now + kParkedInterval;
        RoomPayloads::WriteCarModel(writer_, RadioMessageType::InGarage, identity_.car);
        messenger_.SendUnreliable(Target::Other, writer_, -1);
    }
}

// A seat last heard at 10 s is kept at 16 s and dropped just after. World, table, handshake and
// messenger all forget it together, so the next payload from that seat counts as a first meeting.
// The human flag must be read before the entry is reset.
void BotClient::ForgetSilentSeats() {
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        SeatInfo& seat = seats_[i];
        if (seat.known && now_ - seat.lastHeard > kSeatSilence) {
            if (seat.human) world_.ForgetHuman(static_cast<int>(i));
            seat = SeatInfo{};
            handshake_.Forget(static_cast<int>(i));
            messenger_.ForgetSender(static_cast<int>(i));
        }
    }
}

void BotClient::OnReceived(Error error, std::int8_t sender, BufferReader& buffer, std::uint8_t size) {
    if (error != Error::NoError)
        return Fail(std::string("server error ") + dorvek::protocol::ErrorName(error));
    // Late ones while we join or leave belong to no room we sit in.
    if (state_ != State::Seated) return;
    const auto bytes = buffer.Bytes();
    // Clamping the start keeps the unsigned subtraction below from wrapping. With 40 bytes,
    // position 12 and size 50, the payload is the 28 bytes left.
    const std::size_t start =
        std::min<std::size_t>(static_cast<std::size_t>(buffer.Posision()), bytes.size());
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - start);
    Handle(sender, bytes.subspan(start, n));
    buffer.Advance(static_cast<int>(n));
}

void BotClient::SendReliable(std::int8_t seat, const Dorvek::Network::BufferWriter& payload) {
    messenger_.SendReliable(seat, payload);
}

void BotClient::ForgetSender(int seat) {
    messenger_.ForgetSender(seat);
}

// Returns a reference, so the stats used while there is no car are a member and not a temporary.
const PlayerStats& BotClient::OurStats() const {
    return brain_ != nullptr ? brain_->GetPlayer()->stats : noStats_;
}

bool BotClient::Welcomed(int seat) const {
    return seat >= 0 && seat < static_cast<int>(seats_.size()) &&
           seats_[static_cast<std::size_t>(seat)].welcomed;
}

// A name learnt from Meta alone isn't enough; the seat must have sent a Welcome too.
bool BotClient::SeesHuman(int seat) const {
    return Welcomed(seat) && seats_[static_cast<std::size_t>(seat)].human;
}

void BotClient::Handle(std::int8_t sender, std::span<const std::uint8_t> payload) {
    // A refused payload neither refreshes lastHeard nor introduces its sender, so a seat that
    // sends nothing acceptable still falls silent.
    const auto type = inbox_.Accept(sender, messenger_.Index(), payload);
    if (!type) return;
    SeatInfo& seat = seats_[static_cast<std::size_t>(sender)];
    seat.lastHeard = now_;
    if (!seat.known) {
        // We meet a player on their first payload, as the game does.
        seat.known = true;
        handshake_.Meet(sender);
    }
    Dorvek::Network::BufferReader& body = inbox_.Body();
    switch (*type) {
        case RadioMessageType::Welcome:
            // A paced Welcome stops here with the seat's flags unchanged, though it has already
            // counted as a sign of life.
            if (handshake_.Welcomed(sender, now_) == RoomHandshake::Welcome::Paced) break;
            seat.welcomed = true;
            seat.human = !IsBotName(RoomPayloads::ReadName(body));
            break;
        case RadioMessageType::Meta:
            seat.human = !IsBotName(RoomPayloads::ReadName(body));
            break;
        case RadioMessageType::InPlaying:
            // Human stays false until a Welcome or Meta brings a name that isn't a bot's, so
            // motion before that is ignored and bots' cars never reach the world as human ones.
            if (seat.human) {
                const RoomPayloads::Motion m = RoomPayloads::ReadInPlaying(body);
                world_.SeeHumanCar(sender, m.position, m.rotation, m.velocity, now_);
            }
            break;
        case RadioMessageType::Stats:
            if (seat.human) {
                PlayerStats stats;
                stats.ReadFromBuffer(body);
                world_.SeeHumanMission(sender, stats.mission, now_);
            }
            break;
        default:
            break;
    }
}

}  // namespace game::bots
