#pragma once
// State_Challenges: the challenges of the remote list, one row each: title and goal, a progress bar
// with its figure, the reward, and a claim button once the goal is reached (a mark once claimed). It
// shows the list kept from the last download at once and the freshly downloaded one when it arrives,
// so a challenge the operators add appears each time the screen opens. The back key returns.

#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class Node;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

struct Challenge;

// One row of the challenges screen.
class UiChallengeRow : public engine::Component {
  public:
    engine::Handle<engine::Text> titleLabel, goalLabel, progressLabel, rewardLabel;
    engine::Handle<engine::RectTransform> fill;
    engine::Handle<engine::Button> claimButton;
    engine::Handle<engine::Node> claimedMark;
    std::string challengeId;

    void Show(const Challenge& challenge);
    // The figure under the bar: "2 of 3", or for a time the best seconds against the target.
    static std::string ProgressText(const Challenge& challenge);
    // The bar's share in [0, 1].
    static float Share(const Challenge& challenge);
    // The reward as "1500 سکه  10 طلا", leaving out what it does not pay.
    static std::string RewardText(const Challenge& challenge);
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

class State_Challenges : public Dorvek::GameState {
  public:
    std::vector<engine::Handle<UiChallengeRow>> rows;
    engine::Handle<engine::Text> statusLabel;

    // Whether the latest download has answered (either way).
    bool Fetched() const { return fetched_; }
    // Shows the list in force on the rows.
    void Refresh();
    // The claim of the row's challenge (its button's click).
    void ClaimRow(std::size_t index);

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    bool fetched_ = false;
    bool claiming_ = false;
};

}  // namespace game
