// Script commands that act as a player's hands: tap and drag with a finger on a UI node, press a key.
// They feed engine::Input through its queue, so the UI and the controls see the same events a touch
// screen or a keyboard would produce, in the same frames.
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "framework/console/ScreenNodes.h"
#include "framework/console/ScriptCommands.h"

namespace Dorvek {
namespace {

// Fingers of scripts stay clear of the ids a touch screen hands out.
int NextFinger() {
    static int next = 900;
    return next++;
}

void QueueTouch(int finger, glm::vec2 position, engine::TouchPhase phase) {
    engine::Input::Queue([=] {
        engine::Touch t;
        t.fingerId = finger;
        t.position = position;
        t.phase = phase;
        engine::Input::SetTouch(t);
    });
}

std::string Point(glm::vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
    return buf;
}

// The node's screen centre, or a failure saying why there is none.
std::optional<glm::vec2> Target(ScriptCall& call, engine::Node*& node) {
    const std::string& path = call.Arg(0);
    engine::UiSystem::Layout();  // rectangles of what opened this frame
    node = ScreenNodes::Find(path);
    if (!node) {
        call.Fail(ScreenNodes::FindAny(path)
                      ? "node \"" + path + "\" is not active (open: " + ScreenNodes::OpenScreens() + ")"
                      : "no node \"" + path + "\" on screen (open: " + ScreenNodes::OpenScreens() + ")");
        return std::nullopt;
    }
    auto centre = ScreenNodes::CentrePixels(*node);
    if (!centre) {
        call.Fail("\"" + path + "\" is not a UI node under a canvas");
        return std::nullopt;
    }
    // A finger lands on whatever is on top; say so when that is something else entirely.
    if (engine::Graphic* g = engine::UiSystem::Raycast(*centre)) {
        engine::Node& hit = g->GetNode();
        if (&hit != node && !hit.IsDescendantOf(node) && !node->IsDescendantOf(&hit)) {
            call.Fail("\"" + path + "\" is covered at " + Point(*centre) + " by " + ScreenNodes::PathOf(hit));
            return std::nullopt;
        }
    }
    return centre;
}

engine::Task<> Tap(ScriptCall& call) {
    engine::Node* node = nullptr;
    auto centre = Target(call, node);
    if (!centre) co_return;
    const int finger = NextFinger();
    QueueTouch(finger, *centre, engine::TouchPhase::Began);
    co_await engine::NextFrame();
    QueueTouch(finger, *centre, engine::TouchPhase::Ended);
    co_await engine::NextFrame();
    co_await engine::NextFrame();  // what the click started has had its frame
}
DORVEK_SCRIPT_COMMAND(Tap, "tap", "NODE_PATH", 1, 1,
                      "presses and releases a finger at the centre of that node's rectangle");

engine::Task<> Drag(ScriptCall& call) {
    engine::Node* node = nullptr;
    auto centre = Target(call, node);
    if (!centre) co_return;
    auto dx = call.Number(1), dy = call.Number(2), seconds = call.Number(3);
    if (!dx || !dy || !seconds) co_return;
    if (*seconds < 0) co_return call.Fail("cannot drag for a negative time");
    const glm::vec2 offset = glm::vec2(float(*dx), float(*dy)) * ScreenNodes::PixelsPerUnit(*node);
    const int finger = NextFinger();
    QueueTouch(finger, *centre, engine::TouchPhase::Began);
    co_await engine::NextFrame();
    const double start = engine::Time::RealtimeSinceStartup();
    while (true) {
        const double t = *seconds > 0 ? (engine::Time::RealtimeSinceStartup() - start) / *seconds : 1.0;
        const float f = t >= 1.0 ? 1.0f : static_cast<float>(t);
        QueueTouch(finger, *centre + offset * f, engine::TouchPhase::Moved);
        co_await engine::NextFrame();
        if (f >= 1.0f) break;
    }
    QueueTouch(finger, *centre + offset, engine::TouchPhase::Ended);
    co_await engine::NextFrame();
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(Drag, "drag", "NODE_PATH DX DY SECONDS", 4, 4,
                      "drags a finger from the node's centre by DX, DY layout units over SECONDS");

engine::Task<> Key(ScriptCall& call) {
    const engine::Key key = engine::KeyFromName(call.Arg(0));
    if (key == engine::Key::Unknown) co_return call.Fail("unknown key \"" + call.Arg(0) + "\"");
    auto seconds = call.Number(1, 0.0);
    if (!seconds) co_return;
    engine::Input::Queue([key] { engine::Input::SetKey(key, true); });
    co_await engine::NextFrame();
    if (*seconds > 0) co_await engine::WaitRealtime(*seconds);
    engine::Input::Queue([key] { engine::Input::SetKey(key, false); });
    co_await engine::NextFrame();
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(Key, "key", "NAME [SECONDS]", 1, 2,
                      "holds a key (Up, W, Space, LeftShift, Escape, ...) for SECONDS (one frame)");

}  // namespace
}  // namespace Dorvek
