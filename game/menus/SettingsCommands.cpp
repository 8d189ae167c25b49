// Script commands for the settings screens: typing into a text field as a player would.
#include "engine/scene/Node.h"
#include "engine/ui/InputField.h"
#include "framework/console/ScreenNodes.h"
#include "framework/console/ScriptCommands.h"

namespace game {
namespace {

engine::Task<> TypeText(Dorvek::ScriptCall& call) {
    engine::Node* node = Dorvek::ScreenNodes::Find(call.Arg(0));
    auto* field = node ? node->GetComponent<engine::InputField>() : nullptr;
    if (field == nullptr) co_return call.Fail("no text field \"" + call.Arg(0) + "\" on screen");
    std::string text = call.Arg(1);
    for (std::size_t i = 2; i < call.Count(); ++i) text += " " + call.Arg(i);
    field->SetText(text);
    co_await engine::NextFrame();
}

}  // namespace

DORVEK_SCRIPT_COMMAND(TypeText, "type", "FIELD_PATH TEXT", 2, 16, "sets a text field's text as if typed");

}  // namespace game
