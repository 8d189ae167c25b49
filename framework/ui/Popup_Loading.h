#pragma once
// Popup_Loading: the start-up screen (content 0: the caption and a spinner) and the small waiting
// indicator shown while a server request runs (content 1). It shows Loader::Caption every frame,
// swaps in the update panel while the remote configuration demands an update, stays above every
// other popup, and ignores the back key. Opened and closed through Dorvek::Loading.

#include <functional>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace Dorvek::Localization {
class LocalTextUi;
}  // namespace Dorvek::Localization

namespace Dorvek {

class Popup_Loading : public GameState {
  public:
    void Setup(int contentIndex);
    void Back() override {}

    Localization::LocalTextUi* captionLabel() const;
    engine::Node* contents() const;
    engine::Node* defaultObject() const;
    engine::Node* updateObject() const;
    engine::Button* updateButton() const;

    // Whether the remote configuration requires an update (installed by the remote configuration;
    // none: never).
    static void SetUpdateRequiredQuery(std::function<bool()> query);
    static bool UpdateRequired();

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // "captionLabel", "contents", "defaultObject", "updateObject", "updateButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Handle<Localization::LocalTextUi> caption_;
    engine::Handle<engine::Node> contents_, default_, update_;
    engine::Handle<engine::Button> updateButton_;
    std::uint64_t clickToken_ = 0;
};

}  // namespace Dorvek
