/*
 * Connects the loading popup to state kept elsewhere: each frame OnUpdate copies the caption from
 * Loader to the label and picks one of two panels by the flag from Loading. ReadFields defers the
 * path lookups to the linker and stores the results in handles. The other methods read these
 * through the accessors and skip an object that is null, so a template may leave parts out.
 */
#include "framework/ui/Popup_Loading.h"

#include "engine/assets/Template.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"

namespace Dorvek {

DORVEK_COMPONENT(Popup_Loading);

// The flag has one home, Loading, which also needs it to keep the popup up.
void Popup_Loading::SetUpdateRequiredQuery(std::function<bool()> query) {
    Loading::SetUpdateRequiredQuery(std::move(query));
}

bool Popup_Loading::UpdateRequired() {
    return Loading::UpdateRequired();
}

Localization::LocalTextUi* Popup_Loading::captionLabel() const {
    return caption_.Get();
}
engine::Node* Popup_Loading::contents() const {
    return contents_.Get();
}
engine::Node* Popup_Loading::defaultObject() const {
    return default_.Get();
}
engine::Node* Popup_Loading::updateObject() const {
    return update_.Get();
}
engine::Button* Popup_Loading::updateButton() const {
    return updateButton_.Get();
}

// An index that matches no child, such as -1, hides them all. With two children, Setup(1) turns
// child 0 off and child 1 on.
void Popup_Loading::Setup(int contentIndex) {
    engine::Node* c = contents();
    if (!c) return;
    for (std::size_t i = 0; i < c->ChildCount(); ++i) c->Child(i)->SetActive(int(i) == contentIndex);
}

void Popup_Loading::OnStart() {
    if (engine::Button* b = updateButton()) {
        clickToken_ = b->OnClick().Add([] {
            engine::Device::OpenUrl("market://details?id=" + engine::Device::ApplicationIdentifier());
            engine::Device::Quit();
        });
    }
    // Panels at or below this node start their show movement; those already showing ignore the
    // call.
    UiShowHide::ShowAll(GetNode());
}

void Popup_Loading::OnDestroy() {
    if (engine::Button* b = updateButton(); b && clickToken_) b->OnClick().Remove(clickToken_);
}

void Popup_Loading::OnUpdate() {
    if (auto* label = captionLabel()) label->SetText(Loader::Caption().value_or(std::string()));
    // Read once, so both panels follow the same answer within a frame.
    const bool update = UpdateRequired();
    if (engine::Node* u = updateObject(); u && u->ActiveSelf() != update) u->SetActive(update);
    // This panel wants the opposite state, so being equal to the flag means it must change.
    if (engine::Node* d = defaultObject(); d && d->ActiveSelf() == update) d->SetActive(!update);
}

void Popup_Loading::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    auto path = [&](const char* key) { return f.value(key, std::string()); };
    std::string caption = path("captionLabel"), contents = path("contents"), def = path("defaultObject"),
                update = path("updateObject"), button = path("updateButton");
    // The paths are captured by value because these locals are gone once a deferred call runs
    // later; the linker is captured by reference and must still exist then.
    linker.Defer([=, this, &linker] {
        if (auto* c = linker.FindComponent<Localization::LocalTextUi>(caption))
            caption_ = engine::HandleOf(c);
        if (!contents.empty()) contents_ = engine::HandleOf(linker.FindNode(contents));
        if (!def.empty()) default_ = engine::HandleOf(linker.FindNode(def));
        if (!update.empty()) update_ = engine::HandleOf(linker.FindNode(update));
        if (auto* b = button.empty() ? nullptr : linker.FindComponent<engine::Button>(button))
            updateButton_ = engine::HandleOf(b);
    });
}

}  // namespace Dorvek
