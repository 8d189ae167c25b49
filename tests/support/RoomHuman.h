#pragma once
// A human player of a room reduced to its realtime behaviour, for the bot host's tests and benchmark.

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "framework/localization/LocalKit.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "game/online/RoomPayloads.h"
#include "game/records/CarModel.h"
#include "game/session/PlayerMeta.h"

namespace dorvek::test {

// A human player reduced to its realtime behaviour: joins the room the server picks, introduces
// itself like the game (Welcome to each newcomer), shows a parked car, or drives at `position`.
struct RoomHuman {
    // `wanted`: the room to join; -1: the one the server picks.
    explicit RoomHuman(std::uint16_t port, char tag, std::int16_t wanted = -1) {
        // The payload check reads the chat table, which a game loads at start-up.
        if (Dorvek::Localization::LocalKit::Count() == 0)
            Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize> device{};
        device.fill(static_cast<std::uint8_t>(tag));
        messenger.Start(device, engine::UdpAddress::Loopback(port),
                        [this](dorvek::protocol::Error, std::int8_t sender, Dorvek::Network::BufferReader& r,
                               std::uint8_t n) { Received(sender, r, n); });
        messenger.Login([this, wanted](dorvek::protocol::Error e) {
            if (e == dorvek::protocol::Error::NoError)
                messenger.JoinRoom(wanted, [this](dorvek::protocol::Error j, std::int16_t r, std::int8_t) {
                    if (j == dorvek::protocol::Error::NoError) room = r;
                });
        });
    }
    void Received(std::int8_t sender, Dorvek::Network::BufferReader& r, std::uint8_t n) {
        const auto bytes = r.Bytes().subspan(static_cast<std::size_t>(r.Posision()), n);
        std::string why;
        const auto type = game::RoomPayloads::Validate(bytes, game::RoomPayloads::GameChecks(), why);
        if (!type) {
            ++dropped;
            return;
        }
        if (met.insert(sender).second)
            Send(game::RadioMessageType::Welcome, sender);
        else if (*type == game::RadioMessageType::Welcome)
            // A seat we knew has someone new on it (another client took it over): introduced again.
            Send(game::RadioMessageType::Meta, sender);
        Dorvek::Network::BufferReader body;
        body.Reset(bytes);
        body.Advance(1);
        if (*type == game::RadioMessageType::Welcome || *type == game::RadioMessageType::Meta)
            names.insert(game::RoomPayloads::ReadName(body));
        if (*type == game::RadioMessageType::ChatId) ++chats;
        if (*type == game::RadioMessageType::Stats) ++scores;
        if (*type == game::RadioMessageType::InGarage) ++parked;
        if (*type == game::RadioMessageType::InPlaying) {
            const auto m = game::RoomPayloads::ReadInPlaying(body);
            fastestBot = std::max(fastestBot, glm::length(m.velocity) * 3.6f);
            ++motions;
        }
    }
    void Send(game::RadioMessageType type, std::int8_t to) {
        game::PlayerMeta meta;
        meta.name = "Human";
        game::RoomPayloads::WriteMeta(w, type, meta);
        messenger.SendReliable(to, w);
    }
    void Update(double now, float dt) {
        messenger.Update(dt);
        if (room < 0 || now < next) return;
        next = now + (driving ? 1.0 / 15.0 : 1.0);
        if (now >= nextPing) {
            nextPing = now + 1.0;
            messenger.SendPing(nullptr);
        }
        if (driving) {
            game::RoomPayloads::Motion m;
            m.position = position;
            game::RoomPayloads::WriteInPlaying(w, m);
        } else {
            game::CarModel car;
            car.id = 0;
            game::RoomPayloads::WriteCarModel(w, game::RadioMessageType::InGarage, car);
        }
        messenger.SendUnreliable(Dorvek::Network::Target::Other, w, -1);
    }
    void Quit() {
        messenger.Stop();
        room = -1;
    }

    Dorvek::Network::Internal::Messenger messenger;
    Dorvek::Network::BufferWriter w{256};
    int room = -1;
    bool driving = false;
    glm::vec3 position{40.0f, 0.6f, -25.0f};
    double next = 0, nextPing = 0;
    std::set<std::int8_t> met;
    std::set<std::string> names;
    int chats = 0, motions = 0, parked = 0, dropped = 0, scores = 0;
    float fastestBot = 0.0f;
};

}  // namespace dorvek::test
