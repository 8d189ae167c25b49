// Script commands that look at the screen: expect, tree, screenshot.
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "framework/console/SceneTree.h"
#include "framework/console/ScreenNodes.h"
#include "framework/console/ScriptCommands.h"

namespace Dorvek {
namespace {

// Looks once, at the moment it runs, and does not wait; a script that expects something still
// opening needs a wait-for before it. A path match or a text match is enough on its own.
engine::Task<> Expect(ScriptCall& call) {
    const std::string& what = call.Arg(0);
    if (!ScreenNodes::Find(what) && !ScreenNodes::TextVisible(what))
        call.Fail("\"" + what + "\" is not on screen, as an active node or a shown text (open: " +
                  ScreenNodes::OpenScreens() + ")");
    co_return;
}
DORVEK_SCRIPT_COMMAND(Expect, "expect", "TEXT_OR_PATH", 1, 1,
                      "fails unless an active node has that path or a shown text contains it");

// Both lookups must come back empty. The path is tried first, so when a node and a text both
// match, the message names only the node.
engine::Task<> ExpectNot(ScriptCall& call) {
    const std::string& what = call.Arg(0);
    if (engine::Node* node = ScreenNodes::Find(what))
        call.Fail("\"" + what + "\" is on screen as the node " + ScreenNodes::PathOf(*node) +
                  " (open: " + ScreenNodes::OpenScreens() + ")");
    else if (engine::Node* text = ScreenNodes::TextVisible(what))
        call.Fail("\"" + what + "\" is shown by the text " + ScreenNodes::PathOf(*text) +
                  " (open: " + ScreenNodes::OpenScreens() + ")");
    co_return;
}
DORVEK_SCRIPT_COMMAND(ExpectNot, "expect-not", "TEXT_OR_PATH", 1, 1,
                      "fails when an active node has that path or a shown text contains it");

engine::Task<> Tree(ScriptCall& call) {
    std::fputs(SceneTreeText().c_str(), stdout);
    // Flushed at once so the tree is not left in the buffer while later commands run and write
    // elsewhere.
    std::fflush(stdout);
    co_return;
}
DORVEK_SCRIPT_COMMAND(Tree, "tree", "", 0, 0, "prints the scene tree with the UI rectangles");

engine::Task<> Screenshot(ScriptCall& call) {
    // Tested before the wait, so a headless run fails at once with a reason that tells the user
    // what to change.
    if (engine::Engine::Headless()) co_return call.Fail("screenshots need a window (run without --headless)");
    // Saving waits for the end of the frame so that the picture holds a finished frame and not one
    // still being drawn.
    co_await engine::EndOfFrame();
    if (!engine::SaveScreenshot(call.Arg(0))) co_return call.Fail("could not save " + call.Arg(0));
    engine::Log::Info("[Script] Screenshot saved to " + call.Arg(0));
}
DORVEK_SCRIPT_COMMAND(Screenshot, "screenshot", "FILE.png", 1, 1, "saves the frame just drawn as a PNG");

}  // namespace
}  // namespace Dorvek
