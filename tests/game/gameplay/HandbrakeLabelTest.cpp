// The on-screen handbrake's label on the real playing screen: it must not read as a key that the
// desktop binds to another action (an "H" while the H key is the horn).
#include <gtest/gtest.h>

#include <string>

#include "engine/input/KeyNames.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "framework/input/KeyBindings.h"
#include "framework/localization/Extensions.h"
#include "tests/game/gameplay/PlayingScreenFixture.h"

namespace game {
namespace {

using Dorvek::DesktopAction;
using Dorvek::KeyBindings;

class HandbrakeLabel : public PlayingScreenFixture {};

TEST_F(HandbrakeLabel, NamesTheHandbrakeAndNoKeyOfAnotherAction) {
    Dorvek::GameManager::OpenState("State_Playing", true);
    Frames(3);
    auto* state = Dorvek::GameManager::CurrentState();
    ASSERT_NE(state, nullptr);
    engine::Node* glyph = state->GetNode().Find("Controls/Handbrake/Glyph");
    ASSERT_NE(glyph, nullptr);
    const std::string shown = glyph->GetComponent<engine::Text>()->GetText();
    // The handbrake is Space on the desktop (the "Brake" binding); every other action's keys are
    // someone else's.
    for (std::size_t a = 0; a < KeyBindings::kActions; ++a) {
        const auto action = static_cast<DesktopAction>(a);
        if (action == DesktopAction::Brake) continue;
        for (engine::Key key : KeyBindings::Keys(action))
            EXPECT_NE(shown, engine::KeyName(key)) << "the label reads as " << KeyBindings::Name(action);
    }
    EXPECT_EQ(shown, Dorvek::Localization::Extensions::Persian(
                         Dorvek::Localization::LocalKit::Get("hud_handbrake")));
}

}  // namespace
}  // namespace game
