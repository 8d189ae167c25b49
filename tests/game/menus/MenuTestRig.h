/*
 * Gives menu tests a complete play session to act on and logs of what the menus caused. MenuTest
 * sets up the static game state, hands a RecordingAssembly to the session and loads the garage,
 * and a test then opens a screen with Open, presses buttons with Tap and lets time pass with Run.
 * Looks, upgrades, built car ids and confirm texts land in vectors owned by the fixture, which the
 * assembly and the car parts reach by reference or pointer, so those vectors must outlive the
 * session and the scene.
 */
#pragma once
// A headless garage with the menus over it: a play session whose car assembly builds an empty node
// per car and records every look it is asked to show, the garage scene, the screen stack on a
// canvas, a profile that owns car 0, and the economy's popups recorded instead of opened.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "game/account/Account.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/cars/ICarCustomization.h"
#include "game/garage/Garage.h"
#include "game/profile/Analytics.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/profile/ResourceCounters.h"
#include "game/session/ICarAssembly.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game::test {

// A car part that records every look the car is given.
class LookRecorder : public engine::Component, public ICarCustomization {
  public:
    // Not owned. While it is null, looks are dropped, which covers calls made before Create has
    // set it.
    std::vector<CarCustomization>* looks = nullptr;
    void SetCostumization(const CarCustomization& c) override {
        if (looks) looks->push_back(c);
    }
};

// Looks arrive by two routes: PerformModelToCar adds the model's look, and a LookRecorder on the
// car adds whatever is applied to it directly. Only the first route also logs upgrades, so the two
// logs do not match index by index.
class RecordingAssembly : public ICarAssembly {
  public:
    struct Built {
        std::shared_ptr<engine::Node> node;
        int id = -1;
    };
    std::vector<CarCustomization>& looks;
    std::vector<CarUpgrades>& upgrades;
    std::vector<int>& builtIds;
    std::map<const Player*, Built> cars;

    RecordingAssembly(std::vector<CarCustomization>& l, std::vector<CarUpgrades>& u, std::vector<int>& b)
        : looks(l), upgrades(u), builtIds(b) {}
    // An earlier car of the same player is removed first, so a player has at most one. Each build
    // is logged, even of the same id, which lets tests notice needless rebuilds.
    bool Create(Player& player, engine::Node* parent) override {
        Destroy(player);
        auto node = engine::Node::Create("Car_" + std::to_string(player.carModel->id));
        if (parent) node->SetParent(parent, false);
        auto* car = node->AddComponent<Car>();
        car->SetId(player.carModel->id);
        node->AddComponent<LookRecorder>()->looks = &looks;
        player.car = engine::HandleOf(car);
        cars[&player] = {node, player.carModel->id};
        builtIds.push_back(player.carModel->id);
        return true;
    }
    // The node is destroyed before its map entry goes, since that entry's shared pointer is what
    // the call uses. The player's handle is cleared too, and a player without a car is left alone.
    void Destroy(Player& player) override {
        auto it = cars.find(&player);
        if (it == cars.end()) return;
        engine::Destroy(it->second.node.get());
        cars.erase(it);
        player.car = {};
    }
    void PerformModelToCar(Player& player) override {
        looks.push_back(player.carModel->customization);
        upgrades.push_back(player.carModel->upgrades);
    }
    // Gives the id the car was built with, not the model's present one, or -1 when the player has
    // no car.
    int CarId(const Player& player) const override {
        auto it = cars.find(&player);
        return it == cars.end() ? -1 : it->second.id;
    }
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::GameManager::ResetForTests();
        Profile::ResetForTests();
        Analytics::ResetForTests();
        EconomyPopups::ResetForTests();
        ResourceCounters::ResetForTests();
        // Only the text is kept and the request is never answered, so a purchase that waits for a
        // confirm stays unconfirmed.
        EconomyPopups::openConfirm = [this](const ConfirmRequest& r) { confirms.push_back(r.text); };
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        session_ = std::make_unique<PlaySession>();
        auto assembly = std::make_unique<RecordingAssembly>(looks, upgradeLog, builtIds);
        // Taken before the move, because the session owns the assembly afterwards. The pointer is
        // valid only while session_ lives.
        assembly_ = assembly.get();
        session_->SetCarAssembly(std::move(assembly));
        garage_ = engine::Instantiate("Scenes/Garage");
        ASSERT_NE(Garage::instance, nullptr);
        canvasNode_ = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvasNode_->AddComponent<engine::Canvas>());
        // Ownership, 2000 money and 20 gold are in place before Load, so the garage starts from
        // this profile.
        PurchaseLogic::UnlockCar(Factory::Cars::CreatBaseModel(0));
        Profile::EarnMoney(2000, "test", "0");
        Profile::EarnGold(20, "test", "0");
        // A player who has a nickname, so the main menu does not ask for one over the screen.
        Account::SetNickname("Tester", nullptr);
        Garage::instance->Load();
        Run(0.5);
    }
    // The garage and the engine's scene go while the session still exists, then the session, and
    // the profile statics last.
    void TearDown() override {
        Dorvek::GameManager::ResetForTests();
        garage_.reset();
        engine::Engine::Reset();
        session_.reset();
        EconomyPopups::ResetForTests();
        ResourceCounters::ResetForTests();
        Analytics::ResetForTests();
        Profile::ResetForTests();
        PlayInfo::ResetForTests();
    }
    static void Run(double seconds) { engine::Engine::Advance(seconds, 1.0f / 60); }
    // Finds the state by the registered name of T, so that name must also be the state's name. The
    // result is null if the opened state is not a T.
    template <typename T>
    T* Open() {
        auto* s =
            dynamic_cast<T*>(Dorvek::GameManager::OpenState(engine::ComponentRegistry::NameOf<T>(), false));
        Run(1.2);  // shown: its panels take touches
        return s;
    }
    // A null button fails the test but returns only from Tap, so the test's next lines still run.
    static void Tap(engine::Button* b) {
        ASSERT_NE(b, nullptr);
        engine::UiSystem::Layout();
        engine::UiSystem::Tap(b->GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
    }
    // Points at the player's own model, so a change made through it is seen by the menus.
    static CarModelPtr Car() { return PlayInfo::player->carModel; }

    std::vector<std::string> confirms;
    std::vector<CarCustomization> looks;
    std::vector<CarUpgrades> upgradeLog;
    std::vector<int> builtIds;
    std::unique_ptr<PlaySession> session_;
    RecordingAssembly* assembly_ = nullptr;
    std::shared_ptr<engine::Node> garage_;
    std::shared_ptr<engine::Node> canvasNode_;
};

}  // namespace game::test
