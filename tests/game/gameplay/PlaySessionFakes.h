#pragma once
// Parts for a test's own play session: each records what it was asked to do.

#include <functional>
#include <string>
#include <vector>

#include "framework/network/BufferWriter.h"
#include "game/session/ICarAssembly.h"
#include "game/session/IGarage.h"
#include "game/session/ILeagueService.h"
#include "game/session/IPlayground.h"
#include "game/session/IRoomChannel.h"
#include "game/session/Player.h"

namespace game::test {

// A room with a fixed id whose sends call `onSend`.
class FakeRoom : public IRoomChannel {
  public:
    int playerId = 0;
    int roomId = 0;
    std::function<void(const Dorvek::Network::BufferWriter&)> onSend;
    int PlayerId() const override { return playerId; }
    int RoomId() const override { return roomId; }
    void SendToOthers(const Dorvek::Network::BufferWriter& message) override {
        if (onSend) onSend(message);
    }
};

// Garage and playground that append "+name", "-name" and "car name" to a shared call list.
class FakeScene : public IGarage, public IPlayground {
  public:
    FakeScene(std::string name, std::vector<std::string>& calls) : name_(std::move(name)), calls_(calls) {}
    void Load() override {
        calls_.push_back("+" + name_);
        loaded_ = true;
    }
    void Unload() override {
        calls_.push_back("-" + name_);
        loaded_ = false;
    }
    void CreateOtherCar(Player&) override { calls_.push_back("car " + name_); }
    bool Loaded() const override { return loaded_; }

  private:
    std::string name_;
    std::vector<std::string>& calls_;
    bool loaded_ = false;
};

// Counts the cars it builds; a player's car id is `carIds` when set, else -1.
class FakeCarAssembly : public ICarAssembly {
  public:
    int built = 0;
    int destroyed = 0;
    int carId = -1;
    bool Create(Player&, engine::Node*) override { return ++built > 0; }
    void Destroy(Player&) override { ++destroyed; }
    void PerformModelToCar(Player&) override {}
    int CarId(const Player&) const override { return carId; }
};

// League records served by `onGetInfo`; every SetScore is recorded.
class FakeLeague : public ILeagueService {
  public:
    struct Post {
        std::string name;
        int score;
        int value;
    };
    std::vector<Post> posts;
    std::function<void(const std::string&, std::function<void(bool, const LeagueInfo&)>)> onGetInfo;
    void GetInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback) override {
        if (onGetInfo) onGetInfo(name, std::move(callback));
    }
    void SetScore(const std::string& name, int score, int value,
                  std::function<void(bool, int)> callback) override {
        posts.push_back({name, score, value});
        if (callback) callback(false, 0);
    }
};

}  // namespace game::test
