#pragma once
// Popup_Reward: the result of a mission or a league period. The title shows the rank (first, second,
// third or "rank N"), or the league title; each earned amount counts up from 0 to its value over one
// second of game time. A mission reward closes itself after 5 s; a league reward waits for the player.

#include <memory>
#include <string>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class Popup_Reward : public Dorvek::GameState {
  public:
    static constexpr float kAutoCloseSeconds = 5.0f;

    void SetupTitles(int rank);
    void SetupLeagueTitle(const std::string& leagueName, int rank);
    void SetupValues(int coinsValue, int gemsValue, int keysValue, int scoreValue);

    engine::Node* titles() const;
    Dorvek::Localization::LocalTextUi* rankLabel() const;
    Dorvek::Localization::LocalTextUi* LeagueLabel() const;
    engine::Node* coins() const;
    engine::Node* gems() const;
    engine::Node* keys() const;
    engine::Node* score() const;
    engine::Text* coinsLabel() const;
    engine::Text* gemsLabel() const;
    engine::Text* keysLabel() const;
    engine::Text* scoreLabel() const;

    void OnStart() override;
    // "titles", "rankLabel", "LeagueLabel", "coins", "gems", "keys", "score", "coinsLabel", "gemsLabel",
    // "keysLabel", "scoreLabel": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> CountUp(engine::Handle<engine::Text> label, int amount);
    void SetupValue(engine::Node* row, engine::Text* label, int amount);
    engine::Handle<engine::Node> titles_, coins_, gems_, keys_, score_;
    engine::Handle<Dorvek::Localization::LocalTextUi> rankLabel_, leagueLabel_;
    engine::Handle<engine::Text> coinsLabel_, gemsLabel_, keysLabel_, scoreLabel_;
};

}  // namespace game
