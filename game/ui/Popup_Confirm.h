#pragma once
// Popup_Confirm: a message with OK and/or cancel that reports the answer. Every setup call returns the
// popup so calls chain: GameManager::OpenPopup<Popup_Confirm>()->SetupByKey("config_exit", true, true, cb).
// The answer callback runs after the popup has started closing; the back key answers false. It shows
// above every popup open when it starts, the loading screen included.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class Popup_Confirm : public Dorvek::GameState {
  public:
    using Callback = std::function<void(bool)>;

    Popup_Confirm* Setup(bool displayOkButton, bool displayCancelButton, Callback callback);
    Popup_Confirm* Setup(const std::string& desc, bool displayOkButton, bool displayCancelButton,
                         Callback callback);
    Popup_Confirm* SetupByKey(const std::string& stringKey, bool displayOkButton, bool displayCancelButton,
                              Callback callback);
    // With `args` (also an empty list) the text is a composite format ("{0}", "{1}", ...).
    Popup_Confirm* SetText(const std::string& desc,
                           std::optional<std::vector<std::string>> args = std::nullopt);
    Popup_Confirm* SetTextByKey(const std::string& key,
                                std::optional<std::vector<std::string>> args = std::nullopt);
    Popup_Confirm* SetCharacter(int index);
    void Close(bool isok);
    void Back() override;

    Dorvek::Localization::LocalTextUi* descLabel() const;
    engine::Button* okButton() const;
    engine::Button* cancelButton() const;
    engine::Node* characters() const;

    void OnStart() override;
    void OnDestroy() override;
    // "descLabel", "okButton", "cancelButton", "characters": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    Callback callbackFunc_;
    engine::Handle<Dorvek::Localization::LocalTextUi> desc_;
    engine::Handle<engine::Button> ok_, cancel_;
    engine::Handle<engine::Node> characters_;
    std::uint64_t okToken_ = 0, cancelToken_ = 0;
    bool closed_ = false;
};

}  // namespace game
