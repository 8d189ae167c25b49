#pragma once
// Stands in for the playground in the play session until the first session starts: the playground is
// a big scene (the whole map, its colliders and models), so the game builds it only when a player first
// drives, not at every start. On that first Load it instantiates the playground scene, which plugs
// itself into the session in its place, and hands the Load on.

#include <string>

#include "engine/scene/Component.h"
#include "game/session/IPlayground.h"

namespace game {

class PlaygroundLoader : public engine::Component, public IPlayground {
  public:
    std::string scene = "Scenes/Playground";

    void Load() override;
    void Unload() override {}
    void CreateOtherCar(Player& player) override;
    // Never: the first Load puts the built playground in the session in the loader's place.
    bool Loaded() const override { return false; }

    void OnCreate() override;
    void OnDestroy() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    // The playground, built on first use; nullptr (logged) when its scene cannot be loaded.
    IPlayground* Build();
};

}  // namespace game
