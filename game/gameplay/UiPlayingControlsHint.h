#pragma once
// The first time a player drives, a card over the playing screen says what each control does. It
// shows once per installation: pressing its button puts it away and records that in the settings
// (kSeenKey), so it never comes back.

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Button;
}

namespace game {

class UiPlayingControlsHint : public engine::Component {
  public:
    static constexpr const char* kSeenKey = "hint_controls_seen";

    engine::Handle<engine::Node> card;
    engine::Handle<engine::Button> okButton;

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
