/*
 * Asks the player a question and reports the answer once through a callback. ReadFields finds the
 * label, buttons and characters; the Setup variants then set the text, choose the visible buttons
 * and store the callback. Both buttons and Back lead to Close, which leaves the popup before it
 * calls back. The widgets are held weakly, so each use goes through a getter that may return
 * nullptr.
 */
#include "game/menus/Popup_Confirm.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"

namespace game {

DORVEK_COMPONENT(Popup_Confirm);

namespace {
// The cast is unchecked, so T must be the type ReadFields stored in that pointer. The result does
// not keep the component alive: use it at once and do not store it.
template <typename T>
T* LockAs(const std::weak_ptr<engine::Component>& w) {
    auto c = w.lock();
    return c && !c->IsDestroyed() ? static_cast<T*>(c.get()) : nullptr;
}
}  // namespace

Dorvek::Localization::LocalTextUi* Popup_Confirm::descLabel() const {
    return LockAs<Dorvek::Localization::LocalTextUi>(desc_);
}
engine::Button* Popup_Confirm::okButton() const {
    return LockAs<engine::Button>(ok_);
}
engine::Button* Popup_Confirm::cancelButton() const {
    return LockAs<engine::Button>(cancel_);
}
engine::Node* Popup_Confirm::characters() const {
    auto n = characters_.lock();
    return n && !n->IsDestroyed() ? n.get() : nullptr;
}

Popup_Confirm* Popup_Confirm::Setup(bool displayOk, bool displayCancel, Callback callback) {
    callbackFunc_ = std::move(callback);
    if (engine::Button* ok = okButton()) {
        ok->GetNode().SetActive(displayOk);
        // Setup may run again on the same popup; removing the earlier handler first keeps one
        // handler per button.
        if (okToken_) ok->OnClick().Remove(okToken_);
        okToken_ = ok->OnClick().Add([this] { Close(true); });
    }
    if (engine::Button* cancel = cancelButton()) {
        cancel->GetNode().SetActive(displayCancel);
        if (cancelToken_) cancel->OnClick().Remove(cancelToken_);
        cancelToken_ = cancel->OnClick().Add([this] { Close(false); });
    }
    return this;
}

Popup_Confirm* Popup_Confirm::Setup(const std::string& desc, bool displayOk, bool displayCancel,
                                    Callback callback) {
    Setup(displayOk, displayCancel, std::move(callback));
    // An empty argument list is not the same as none: the text still goes through FormatText,
    // whereas std::nullopt would show it untouched.
    return SetText(desc, std::vector<std::string>{});
}

Popup_Confirm* Popup_Confirm::SetupByKey(const std::string& key, bool displayOk, bool displayCancel,
                                         Callback callback) {
    return Setup(Dorvek::Localization::LocalKit::Get(key), displayOk, displayCancel, std::move(callback));
}

Popup_Confirm* Popup_Confirm::SetText(const std::string& desc, std::optional<std::vector<std::string>> args) {
    const std::string text = args ? Dorvek::Localization::FormatText(desc, *args) : desc;
    if (auto* label = descLabel()) {
        // The key is dropped because the label now holds a given text and no longer the string of
        // that key.
        label->stringKey.clear();
        label->SetText(text);
    }
    return this;
}

Popup_Confirm* Popup_Confirm::SetTextByKey(const std::string& key,
                                           std::optional<std::vector<std::string>> args) {
    return SetText(Dorvek::Localization::LocalKit::Get(key), std::move(args));
}

Popup_Confirm* Popup_Confirm::SetCharacter(int index) {
    if (engine::Node* c = characters())
        for (std::size_t i = 0; i < c->ChildCount(); ++i) c->Child(i)->SetActive(int(i) == index);
    return this;
}

void Popup_Confirm::Close(bool isok) {
    // A second answer (a double tap while the popup hides) is ignored.
    if (closed_) return;
    // Set before anything else runs, so a Close reached again from Back or from the callback
    // returns at once. Setup does not reset it, so one popup gives one answer.
    closed_ = true;
    // The popup is left first, so a callback that opens another screen or popup does so after this
    // one has been told to go.
    Dorvek::GameManager::Back(this);
    // Calls a copy, which stays valid even if the callback sets up this popup again and replaces
    // the stored function.
    if (auto cb = callbackFunc_) cb(isok);
}

void Popup_Confirm::Back() {
    // Leaving without choosing counts as a refusal, and the callback gets false.
    Close(false);
}

void Popup_Confirm::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
}

void Popup_Confirm::OnDestroy() {
    // The click handlers capture this, so they must not outlive the popup on a button that is
    // still there.
    if (auto* ok = okButton(); ok && okToken_) ok->OnClick().Remove(okToken_);
    if (auto* cancel = cancelButton(); cancel && cancelToken_) cancel->OnClick().Remove(cancelToken_);
}

void Popup_Confirm::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string desc = f.value("descLabel", std::string()), ok = f.value("okButton", std::string()),
                      cancel = f.value("cancelButton", std::string()),
                      chars = f.value("characters", std::string());
    // The paths are copied into the closure because it runs after ReadFields may have returned.
    // The linker is held by reference and has to live until then.
    linker.Defer([=, this, &linker] {
        if (auto* d = linker.FindComponent<Dorvek::Localization::LocalTextUi>(desc))
            desc_ = d->shared_from_this();
        if (auto* b = linker.FindComponent<engine::Button>(ok)) ok_ = b->shared_from_this();
        if (auto* b = linker.FindComponent<engine::Button>(cancel)) cancel_ = b->shared_from_this();
        if (!chars.empty())
            if (auto* n = linker.FindNode(chars)) characters_ = n->shared_from_this();
    });
}

}  // namespace game
