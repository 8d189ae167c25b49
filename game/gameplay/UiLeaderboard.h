#pragma once
// The in-play ranking panel: the running mission's title and time left, then one row per player of the
// session in rank order, each with a reward row showing what that rank would earn now. Every part
// refreshes itself on a timer; nothing calls them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/MissionType.h"

namespace engine {
class HorizontalLayoutGroup;
class Image;
class Text;
}  // namespace engine

namespace game {

class Player;

// A label that is shaped for right-to-left display only when its text changed: the panels refresh twice
// a second, and a refresh that changes nothing must not allocate (shaping builds new strings).
class ShapedLabel {
  public:
    void Set(engine::Text* text, std::string_view source);

  private:
    std::string source_, shaped_;
    const engine::Text* shown_ = nullptr;
};

class UiLeaderboardItem : public engine::Component {
  public:
    engine::Handle<engine::Text> displayName, displayScore;
    ShapedLabel nameLabel, scoreLabel;
    void UpdateVisual(const Player& player);
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

class UiLeaderboard : public engine::Component {
  public:
    static constexpr float RowHeight = 28.0f;
    static constexpr int MaxRows = 9;

    engine::Handle<engine::Text> title, timeLabel;
    ShapedLabel titleText, timeText;
    engine::Handle<engine::Node> timeParent;
    std::vector<engine::Handle<UiLeaderboardItem>> items;

    // The panel's height for `players` players.
    static float PanelHeight(std::size_t players);
    // One refresh (the routine runs it every half second of game time).
    void Refresh();

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    MissionType titleType_ = MissionType::WaitForPlayers;
    std::size_t titlePlayers_ = std::size_t(-1);  // none shown yet
    int titleLanguage_ = -1;
    engine::Task<> Loop();
};

class UiLeaderboardReward : public engine::Component {
  public:
    std::int32_t rank = 0;
    engine::Handle<engine::Image> coinsImage, goldsImage, keysImage, scoreImage;
    engine::Handle<engine::Text> coinsLabel, goldsLabel, keysLabel, scoreLabel;
    ShapedLabel coinsText, goldsText, keysText, scoreText;
    engine::Handle<engine::HorizontalLayoutGroup> layoutGroup;

    // The amounts this row shows now: the rank's rewards when that player scored, else zeros.
    struct Shown {
        int coins = 0, golds = 0, keys = 0, score = 0;
    };
    Shown Compute() const;
    void Refresh(bool firstCycle);

    void OnEnable() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Loop();
    engine::RoutineId routine_ = 0;
};

}  // namespace game
