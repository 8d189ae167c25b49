/*
 * Asks the player a question and passes the answer to a callback once. The Setup variants store
 * the callback, choose which buttons show and wire both to Close(), true for OK and false for
 * cancel; the back key joins the same path. Text given by key is looked up first and then takes
 * the plain-text route. Widgets are held as handles filled by ReadFields(), so the methods test
 * each one before use and a popup without some of them still works.
 */
#include "game/ui/Popup_Confirm.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"

namespace game {

DORVEK_COMPONENT(Popup_Confirm);

Dorvek::Localization::LocalTextUi* Popup_Confirm::descLabel() const {
    return desc_.Get();
}
engine::Button* Popup_Confirm::okButton() const {
    return ok_.Get();
}
engine::Button* Popup_Confirm::cancelButton() const {
    return cancel_.Get();
}
engine::Node* Popup_Confirm::characters() const {
    return characters_.Get();
}

Popup_Confirm* Popup_Confirm::Setup(bool displayOk, bool displayCancel, Callback callback) {
    callbackFunc_ = std::move(callback);
    if (engine::Button* ok = okButton()) {
        ok->GetNode().SetActive(displayOk);
        // Setup may be called again on the same popup. Dropping the earlier subscription first
        // keeps one click from running the handler twice.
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
    // The empty list, unlike no list, sends the text through FormatText, so braces in it are read
    // as format syntax.
    return SetText(desc, std::vector<std::string>{});
}

Popup_Confirm* Popup_Confirm::SetupByKey(const std::string& key, bool displayOk, bool displayCancel,
                                         Callback callback) {
    return Setup(Dorvek::Localization::LocalKit::Get(key), displayOk, displayCancel, std::move(callback));
}

Popup_Confirm* Popup_Confirm::SetText(const std::string& desc, std::optional<std::vector<std::string>> args) {
    const std::string text = args ? Dorvek::Localization::FormatText(desc, *args) : desc;
    if (auto* label = descLabel()) {
        // The label now shows explicit text, so the key it had before no longer describes it.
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
    // The index picks one child and hides its siblings; an index outside the children, such as -1,
    // hides them all.
    if (engine::Node* c = characters())
        for (std::size_t i = 0; i < c->ChildCount(); ++i) c->Child(i)->SetActive(int(i) == index);
    return this;
}

void Popup_Confirm::Close(bool isok) {
    // A second answer (a double tap while the popup hides) is ignored.
    if (closed_) return;
    // Set before anything else runs, so a Close() reached from the calls below returns at once.
    // Nothing resets it: one popup instance gives one answer.
    closed_ = true;
    Dorvek::GameManager::Back(this);
    // Calling a copy keeps the function alive while it runs, even if the answer replaces
    // callbackFunc_ or destroys the popup. No member is touched afterwards. An empty callback is
    // skipped.
    if (auto cb = callbackFunc_) cb(isok);
}

void Popup_Confirm::Back() {
    Close(false);
}

void Popup_Confirm::OnStart() {
    // A question must be answerable: it lies above every popup opened before it, the loading screen
    // too (which draws on a canvas of its own, high up), or nobody can press it.
    if (auto* canvas = GetNode().GetComponent<engine::Canvas>()) {
        // Starts from the popup's own order and can only rise: with 10 of its own and others at 5
        // and 40 it ends at 41. Skipping itself in the loop avoids a needless raise by one.
        int order = canvas->SortingOrder();
        for (const auto& handle : Dorvek::GameManager::Popups())
            if (Dorvek::GameState* popup = handle.Get(); popup != nullptr && popup != this)
                if (auto* below = popup->GetNode().GetComponent<engine::Canvas>())
                    order = std::max(order, below->SortingOrder() + 1);
        canvas->SetSortingOrder(order);
    }
    Dorvek::UiShowHide::ShowAll(GetNode());
}

void Popup_Confirm::OnDestroy() {
    // The click handlers capture this, so they must go before the popup does, in case a button
    // outlives it.
    if (auto* ok = okButton(); ok && okToken_) ok->OnClick().Remove(okToken_);
    if (auto* cancel = cancelButton(); cancel && cancelToken_) cancel->OnClick().Remove(cancelToken_);
}

void Popup_Confirm::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string desc = f.value("descLabel", std::string()), ok = f.value("okButton", std::string()),
                      cancel = f.value("cancelButton", std::string()),
                      chars = f.value("characters", std::string());
    // Lookups wait until the linker runs its deferred work. The paths are captured by copy because
    // the locals are gone by then; the linker is captured by reference and must still exist. A
    // target that isn't found leaves its handle empty.
    linker.Defer([=, this, &linker] {
        if (auto* d = linker.FindComponent<Dorvek::Localization::LocalTextUi>(desc))
            desc_ = engine::HandleOf(d);
        if (auto* b = linker.FindComponent<engine::Button>(ok)) ok_ = engine::HandleOf(b);
        if (auto* b = linker.FindComponent<engine::Button>(cancel)) cancel_ = engine::HandleOf(b);
        if (!chars.empty())
            if (auto* n = linker.FindNode(chars)) characters_ = engine::HandleOf(n);
    });
}

}  // namespace game
