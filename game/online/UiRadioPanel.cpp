/*
 * Slides the panel towards whichever place the shared isOpen flag asks for. The toggle button, the
 * first-session hint and callers of SetIsOpen just write the flag; OnUpdate reads it each frame
 * and does the moving. Apart from that, ShowRoom rewrites the room label once a second.
 */
#include "game/online/UiRadioPanel.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "framework/network/Radio.h"
#include "framework/ui/LocalText.h"
#include "game/online/UiPrivateRoomCard.h"
#include "game/profile/Profile.h"

namespace game {

DORVEK_COMPONENT(UiRadioPanel);

// The panel, its chat box and the chat line overlay sit on their own canvas over every screen, in
// the garage and in the playground alike, for the life of the game.
DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "UiRadioPanel", [] {
    if (auto panel = engine::Instantiate(std::string(UiRadioPanel::kTemplate)))
        engine::DontDestroyOnLoad(panel.get());
});

namespace {
// One flag for the whole process, not one per panel, so the static functions work without a panel
// at hand.
bool isOpen = false;
}

bool UiRadioPanel::IsOpen() {
    return isOpen;
}

void UiRadioPanel::SetIsOpen(bool open) {
    isOpen = open;
}

void UiRadioPanel::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string room = f.value("roomId", std::string()),
                      toggle = f.value("toggleButton", std::string());
    linker.Defer([=, this, &linker] {
        roomId_ = linker.ComponentAt<engine::Text>(room);
        toggleButton_ = linker.ComponentAt<engine::Button>(toggle);
    });
}

void UiRadioPanel::OnCreate() {
    // The private room's code rides on the panel, so it slides in and out with it.
    engine::Instantiate(std::string(UiPrivateRoomCard::kTemplate), &GetNode());
    // Starting at the hidden place keeps the panel from visibly sliding out of the template's
    // position in the first frames.
    if (auto* rect = rectTransform()) rect->SetAnchoredPosition({kHiddenX, rect->AnchoredPosition().y});
    // Profile raises this event from its start-up action, so the subscription has to be made
    // before that runs.
    Subscribe(Profile::OnFirstSession(), [this] { StartRoutine(Hint()); });
    // A panel created after loading has finished hooks at once, as it may have missed
    // OnLoadCompleted.
    if (Dorvek::Loader::Completed())
        HookToggle();
    else
        Subscribe(Dorvek::Loader::OnLoadCompleted(), [this] { HookToggle(); });
}

void UiRadioPanel::HookToggle() {
    engine::Button* button = toggleButton_.Get();
    // A second subscription would flip isOpen twice per click and so leave it unchanged. A missing
    // button returns before the flag is set, so a later call can still hook it.
    if (button == nullptr || toggleHooked_) return;
    toggleHooked_ = true;
    Subscribe(button->OnClick(), [] { isOpen = !isOpen; });
}

void UiRadioPanel::OnStart() {
    StartRoutine(ShowRoom());
}

void UiRadioPanel::OnUpdate() {
    auto* rect = rectTransform();
    if (rect == nullptr) return;
    // The share of the remaining way covered this frame: at 60 frames a second k is about 0.167,
    // so opening from -400 first moves to about -333. The clamp stops a frame longer than 0.1 s
    // from overshooting the target.
    const float k = std::clamp(10.0f * engine::Time::UnscaledDeltaTime(), 0.0f, 1.0f);
    glm::vec2 p = rect->AnchoredPosition();
    const float target = isOpen ? 0.0f : kHiddenX;
    p.x += (target - p.x) * k;
    // Stretched over the height, less the top bar in portrait.
    const glm::vec2 screen = engine::Input::ScreenSize();
    const float top = screen.y > screen.x ? kPortraitTop : kMargin;
    // Half the difference of the two gaps, for a centred pivot. In portrait y is -85 and the
    // height is 210 less than the screen's: 105 + 85 leaves 190 above, 105 - 85 leaves 20 below.
    p.y = (kMargin - top) * 0.5f;
    rect->SetAnchoredPosition(p);
    rect->SetSizeDelta({rect->SizeDelta().x, -(top + kMargin)});
}

std::string UiRadioPanel::RoomText(int room, bool isPrivate) {
    const std::string number = room < 0 ? std::string("-") : std::to_string(room);
    // Persian runs on the finished text, so the number passes through it together with the words.
    return Dorvek::Localization::Extensions::Persian(Dorvek::Localization::FormatText(
        Dorvek::Localization::LocalKit::Get(isPrivate ? "radio_private_room" : "radio_room"), {number}));
}

engine::Task<> UiRadioPanel::ShowRoom() {
    for (;;) {
        if (engine::Text* text = roomId_.Get())
            text->SetText(
                RoomText(Dorvek::Network::Radio::RoomId(), Dorvek::Network::Radio::InPrivateRoom()));
        co_await engine::WaitRealtime(1.0);
    }
}

engine::Task<> UiRadioPanel::Hint() {
    co_await engine::WaitRealtime(2.0);
    while (Dorvek::GameManager::CurrentPopup() != nullptr) co_await engine::WaitRealtime(0.25);
    isOpen = true;
    // Waits in quarter seconds, 20 passes for the full 5 seconds, so that a popup opening
    // meanwhile is noticed within about one pass.
    for (float shown = 0.0f; shown < kHintSeconds; shown += 0.25f) {
        co_await engine::WaitRealtime(0.25);
        if (Dorvek::GameManager::CurrentPopup() != nullptr) break;
    }
    isOpen = false;
}

}  // namespace game
