#pragma once
// The ghosts of one checkpoint road: sits on the road's node (its first checkpoint puts it there).
// When the road's mission starts it shows the player's best run of the road and the day's best of
// everyone (downloaded) as ghosts waiting at the start; when the player's car passes the first
// checkpoint the run starts: the ghosts drive off and the car's pose is recorded 15 times a second.
// Each checkpoint that counts moves the run's end; the last checkpoint, or the mission's end, finishes
// it, and a run that beats the stored best replaces it and goes to dorvek-web. A run the car leaves
// (the player left the playground) or jumps out of (the reset button) is not kept.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/gameplay/GhostCar.h"
#include "game/records/MissionType.h"

namespace game {

class GhostRace : public engine::Component {
  public:
    MissionType road = MissionType::Speedroad;

    // Puts a race for `mission` on `roadNode` unless one is there (nothing for other missions).
    static void Attach(engine::Node& roadNode, MissionType mission);
    // The hook of the checkpoints: the local car's count reached checkpoint `number` of `mission`.
    static void Passed(MissionType mission, std::int32_t number);
    // The race of `mission`, or nullptr.
    static GhostRace* Of(MissionType mission);

    // The road's mission started (ghosts shown) or ended (the run finished, ghosts gone).
    void Begin();
    void End();
    bool Running() const { return running_; }
    const dorvek::ghost::Record& Run() const { return run_; }
    std::vector<GhostCar*> Ghosts() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    void OnPassed(std::int32_t number);
    void Sample();
    void Finish();
    // Ends the run without keeping it (logged).
    void Abandon(const char* why);
    void Show(const dorvek::ghost::Record& record);
    void ClearGhosts();

    bool shown_ = false;
    bool running_ = false;
    double clock_ = 0.0;
    dorvek::ghost::Record run_;
    std::size_t endSample_ = 0;  // samples up to here make the run (the one after the last counted gate)
    std::int32_t lastNumber_ = 0;
    std::vector<engine::Handle<GhostCar>> ghosts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
