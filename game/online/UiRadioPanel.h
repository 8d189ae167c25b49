#pragma once
// UiRadioPanel: the side panel with the room number and the chat box. It slides in from the left
// edge while IsOpen and out again (an exponential approach on unscaled time, so it moves while the
// game is paused); the toggle button flips IsOpen once loading has finished. In the player's first
// session it opens by itself for a while as a hint, but never over a popup (the nickname popup of
// that very session): it waits until none is open and closes when one opens. In portrait the
// panel hangs below the menus' top bar (kPortraitTop), so neither it nor its hint covers the
// currency chips there.

#include <string>

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class UiRadioPanel : public Dorvek::Base {
  public:
    static constexpr float kHiddenX = -400.0f;
    static constexpr float kHintSeconds = 5.0f;
    // Canvas units kept free above the panel in portrait: the top bar's two rows (back button and
    // title, then the chips) end about 170 below the top.
    static constexpr float kPortraitTop = 190.0f;
    static constexpr float kMargin = 20.0f;  // above and below the panel otherwise
    static constexpr const char* kTemplate = "UI/RadioPanel";

    // The room label's text for room `room` (-1: none yet), a private room named as one.
    static std::string RoomText(int room, bool isPrivate = false);
    static bool IsOpen();
    static void SetIsOpen(bool open);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> ShowRoom();
    engine::Task<> Hint();
    void HookToggle();

    engine::Handle<engine::Text> roomId_;
    engine::Handle<engine::Button> toggleButton_;
    bool toggleHooked_ = false;
};

}  // namespace game
