#pragma once
// The nitro gauge: a filled image showing how much nitro the local car has left.

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class UiNitrosPresenter : public engine::Component {
  public:
    engine::Handle<engine::Image> image;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// The build label: the game's version and the account's user name.
class UiInfo : public engine::Component {
  public:
    engine::Handle<engine::Text> label;
    static std::string Caption();
    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Loop();
};

}  // namespace game
