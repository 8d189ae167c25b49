/*
 * Runs a two-level chat menu from one number, currentCategory_: 0 shows the category titles, any
 * other value that category's lines. UpdateButtons binds the buttons to that number, and the click
 * handlers it installs change the number, bind again or close the panel. The button list is filled
 * by a deferred step of ReadFields, which must have run before OnStart for the first binding to
 * find any buttons.
 */
#include "game/online/UiChatBox.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/UiChatButton.h"
#include "game/online/UiRadioPanel.h"

namespace game {

DORVEK_COMPONENT(UiChatBox);

void UiChatBox::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    UiChatLog::ReadFields(f, linker);
    std::vector<std::string> paths;
    if (f.contains("buttons") && f["buttons"].is_array())
        for (const auto& p : f["buttons"])
            if (p.is_string()) paths.push_back(p.get<std::string>());
    // The paths are copied because this runs after ReadFields has returned. Their order matters: a
    // button's position becomes its category or line number.
    linker.Defer([this, paths, &linker] {
        buttons_.clear();
        for (const auto& p : paths) buttons_.push_back(linker.ComponentAt<UiChatButton>(p));
    });
}

void UiChatBox::OnStart() {
    UpdateButtons();
}

// Deliberately empty: the base version would schedule the entry's removal. The maxCount limit in
// AddChat still applies.
void UiChatBox::OnChatAdded(engine::Node&) {}

void UiChatBox::UpdateButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        UiChatButton* button = buttons_[i].Get();
        if (button == nullptr) continue;
        const auto n = static_cast<std::uint8_t>(i);
        if (i == 0) {
            button->GetNode().SetActive(true);
            if (currentCategory_ == 0) {
                button->SetupAsBack([] { UiRadioPanel::SetIsOpen(false); });
            } else {
                button->SetupAsBack([this] {
                    currentCategory_ = 0;
                    UpdateButtons();
                });
            }
            continue;
        }
        const bool exists = currentCategory_ == 0 ? RadioChatLogic::ChatExist(n, 0)
                                                  : RadioChatLogic::ChatExist(currentCategory_, n);
        button->GetNode().SetActive(exists);
        if (!exists) continue;
        if (currentCategory_ == 0) {
            // The category's title (line 0) opens it.
            button->Setup(n, 0, [this, n] {
                currentCategory_ = n;
                UpdateButtons();
            });
        } else {
            // A chosen line: the buttons keep showing this category until its back button is used.
            button->Setup(currentCategory_, n, [this] {
                // Only the number is reset here. The back button keeps its line-level handler,
                // which binds the titles again when clicked.
                currentCategory_ = 0;
                UiRadioPanel::SetIsOpen(false);
            });
        }
    }
}

}  // namespace game
