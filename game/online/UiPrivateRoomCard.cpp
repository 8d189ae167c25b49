/*
 * Keeps the card in step with PrivateRoom by polling it. OnStart wires the buttons, paints once
 * and starts Watch, which calls Refresh four times a second; Refresh reads the code afresh, so a
 * change of room needs no event. The only state of its own is noteUntil_, written by Copy and read
 * by Refresh.
 */
#include "game/online/UiPrivateRoomCard.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/online/PrivateRoom.h"

namespace game {

DORVEK_COMPONENT(UiPrivateRoomCard);

void UiPrivateRoomCard::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string cardPath = f.value("card", std::string()), note = f.value("copiedNote", std::string()),
                      code = f.value("codeLabel", std::string()), copy = f.value("copyButton", std::string()),
                      leave = f.value("leaveButton", std::string());
    // The paths are captured by value because these locals may be gone when the deferred call
    // runs.
    linker.Defer([=, this, &linker] {
        card = linker.NodeAt(cardPath);
        copiedNote = linker.NodeAt(note);
        codeLabel = linker.ComponentAt<engine::Text>(code);
        copyButton = linker.ComponentAt<engine::Button>(copy);
        leaveButton = linker.ComponentAt<engine::Button>(leave);
    });
}

void UiPrivateRoomCard::OnStart() {
    if (engine::Button* b = copyButton.Get()) Subscribe(b->OnClick(), [this] { Copy(); });
    if (engine::Button* b = leaveButton.Get()) Subscribe(b->OnClick(), [] { PrivateRoom::Leave(); });
    Refresh();
    StartRoutine(Watch());
}

void UiPrivateRoomCard::Copy() {
    if (!PrivateRoom::CopyCode()) {
        engine::Log::Warning("[UiPrivateRoomCard] The room's code could not be copied");
        return;
    }
    // A second copy moves the end on: copies at 10.0 s and 11.5 s keep the note up until 13.5 s.
    noteUntil_ = engine::Time::RealtimeSinceStartup() + kNoteSeconds;
    Refresh();
}

void UiPrivateRoomCard::Refresh() {
    const std::string code = PrivateRoom::Code();
    if (engine::Node* n = card.Get()) n->SetActive(!code.empty());
    if (engine::Text* t = codeLabel.Get(); t != nullptr && !code.empty())
        t->SetText(PrivateRoom::ShownCode(code));
    // noteUntil_ starts at 0, so the note stays hidden until the first copy. It goes at the first
    // poll past its end, up to about 0.25 s late.
    if (engine::Node* n = copiedNote.Get()) n->SetActive(engine::Time::RealtimeSinceStartup() < noteUntil_);
}

engine::Task<> UiPrivateRoomCard::Watch() {
    for (;;) {
        co_await engine::WaitRealtime(0.25);
        Refresh();
    }
}

}  // namespace game
