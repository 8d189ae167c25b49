#pragma once
// The upgrade screen's widgets. UiUpgradeButton: one upgrade kind's button with its level and an
// "affordable" hint. UiUpgradeTab: the detail of one kind (figure now, gain of the next level, price).
// UiUpgradeDriveMode: the three drive modes, bought in gold and switched on or off.

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/records/CarModel.h"

namespace engine {
class Button;
class Node;
}  // namespace engine
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiParticleBurst;
class UiUnlockButton;
class UiUnlockToggle;

enum class UpgradeKind { Acceleration = 0, MaxSpeed = 1, Handling = 2, Brake = 3, Nitro = 4 };

// A kind's level field, figure, price and purchase item.
struct UpgradeRules {
    static std::uint8_t& Level(CarUpgrades& upgrades, UpgradeKind kind);
    static int Value(UpgradeKind kind, int carId, int level);
    static int Price(UpgradeKind kind, int carId, int level);
    static const char* Item(UpgradeKind kind);
};

// Plays one of the factory's upgrade sounds.
void PlayUpgradeSound();

class UiUpgradeButton : public Dorvek::Base {
  public:
    engine::Handle<Dorvek::Localization::LocalTextUi> levelLabel;
    engine::Handle<engine::Node> notificon;
    engine::Handle<engine::Button> button;

    // The label shows "#{level + 1}"; the hint shows when a next level exists and is affordable with the
    // money balance (never without `onPrice`). Replaces the earlier press handler.
    void Setup(int carId, int level, std::function<int(int carId, int level)> onPrice,
               std::function<void()> onClick);
    bool HintShown() const;

    // "levelLabel", "notificon", "button": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::EventToken token_ = 0;
};

class UiUpgradeTab : public Dorvek::Base {
  public:
    engine::Handle<engine::Node> headers;  // one child per kind
    engine::Handle<Dorvek::Localization::LocalTextUi> desc;
    engine::Handle<UiUnlockButton> upgradeButton;
    // The burst played on a purchase, and where its dots fly (canvas units from the burst).
    engine::Handle<UiParticleBurst> particle;
    glm::vec2 particleEdnPoint{0.0f};
    std::string descFormat;
    std::string maxLevelDescFormat;
    engine::Event<> OnUpgraded;

    void Display(UpgradeKind kind);
    void DisplayAcceleration() { Display(UpgradeKind::Acceleration); }
    void DisplayMaxSpeed() { Display(UpgradeKind::MaxSpeed); }
    void DisplayHandling() { Display(UpgradeKind::Handling); }
    void DisplayBrake() { Display(UpgradeKind::Brake); }
    void DisplayNitors() { Display(UpgradeKind::Nitro); }
    UpgradeKind Shown() const { return shown_; }

    // "headers", "desc", "upgradeButton", "particle": paths; "particleEdnPoint": [x, y]; "descKey",
    // "maxLevelDescKey": localization keys.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    UpgradeKind shown_ = UpgradeKind::Acceleration;
};

class UiUpgradeDriveMode : public Dorvek::Base {
  public:
    engine::Handle<UiUnlockToggle> arcadeMode, driftMode, simulationMode;

    void Setup();
    void SetDriveMode(CarOptions mode);

    void OnEnable() override;
    // "arcadeMode", "driftMode", "simulationMode": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
