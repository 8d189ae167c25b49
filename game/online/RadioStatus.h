#pragma once
// RadioStatus: whether the realtime link is connected (the first child of `networkStatus` while it
// is, the second while not) and the ping, red above 150 ms, green at 70 ms or below, else yellow.

#include <glm/glm.hpp>

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Text;
class Node;
}  // namespace engine

namespace game {

class RadioStatus : public Dorvek::Base {
  public:
    static glm::vec4 PingColor(long long pingMs);
    // One refresh, as the routine does every second.
    void Refresh();

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Run();

    engine::Handle<engine::Node> networkStatus_;
    engine::Handle<engine::Text> networkPing_;
};

}  // namespace game
