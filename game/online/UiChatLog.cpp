#include "game/online/UiChatLog.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "framework/audio/AudioManager.h"
#include "framework/localization/Extensions.h"
#include "framework/storage/Utf8.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(UiChatLog);

namespace {

// The list holds plain pointers and owns nothing, so a log must leave it in OnDisable before it
// goes away. It is built on first use, so it does not depend on the start-up order of other
// statics.
std::vector<UiChatLog*>& Logs() {
    static std::vector<UiChatLog*> all = [] {
        std::vector<UiChatLog*> v;
        v.reserve(2);
        return v;
    }();
    return all;
}

// The chat line in display order for a renderer that draws left to right: the format's pieces in
// reverse (the first piece, the name, at the right end), each placeholder's value shaped on its own
// so a Latin name or a number keeps its order, the literal separators (": ") mirrored.
std::string RightToLeftLine(const std::string& format, const std::string& name, const std::string& line) {
    std::vector<std::string> pieces;
    std::u32string literal;
    const std::u32string chars = Dorvek::Utf8::Decode(format);
    auto endLiteral = [&] {
        if (literal.empty()) return;
        std::reverse(literal.begin(), literal.end());
        pieces.push_back(Dorvek::Utf8::Encode(literal));
        literal.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == U'{' && i + 2 < chars.size() && chars[i + 2] == U'}' &&
            (chars[i + 1] == U'0' || chars[i + 1] == U'1')) {
            endLiteral();
            pieces.push_back(Dorvek::Localization::Extensions::Persian(chars[i + 1] == U'0' ? name : line));
            i += 2;
            continue;
        }
        literal += chars[i];
    }
    endLiteral();
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it;
    return out;
}

bool Shown(const engine::Node& entry) {
    return !entry.IsDestroyed() && entry.ActiveSelf();
}

}  // namespace

const std::vector<UiChatLog*>& UiChatLog::All() {
    return Logs();
}

void UiChatLog::ReceivedChat(const std::string& playerName, const std::string& playerMessage) {
    const std::string& clip = Factory::Sounds().messageRecieved;
    // A missing or unloadable sound is skipped, and the line is still shown.
    if (!clip.empty()) {
        if (auto sound = engine::AudioClip::Load(clip)) Dorvek::AudioManager::PlaySound(sound, 1.0f);
    }
    // A log may close while it adds (a full box): walk a copy.
    const std::vector<UiChatLog*> logs = Logs();
    for (UiChatLog* log : logs) log->AddChat(playerName, playerMessage);
}

void UiChatLog::OnEnable() {
    // A log registered twice would show each line twice, so it is added only when absent.
    if (std::find(Logs().begin(), Logs().end(), this) == Logs().end()) Logs().push_back(this);
}

void UiChatLog::OnDisable() {
    std::erase(Logs(), this);
}

void UiChatLog::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    // Each current member value serves as the default, so a key left out of the template changes
    // nothing.
    maxCount = f.value("maxCount", maxCount);
    format = f.value("format", format);
    entryTemplate = f.value("entryTemplate", entryTemplate);
    const std::string content = f.value("content", std::string());
    linker.Defer([this, content, &linker] { content_ = linker.NodeAt(content); });
}

engine::Node* UiChatLog::Content() const {
    if (engine::Node* n = content_.Get()) return n;
    // Without a linked content node, entries go directly under the log's own node.
    return &const_cast<UiChatLog*>(this)->GetNode();
}

void UiChatLog::AddChat(const std::string& playerName, const std::string& playerMessage) {
    engine::Node* content = Content();
    auto entry = engine::Instantiate(entryTemplate, content);
    if (!entry) return;
    if (auto* text = entry->GetComponent<engine::Text>())
        text->SetText(RightToLeftLine(format, playerName, playerMessage));
    entry->SetActive(true);
    OnChatAdded(*entry);
    // Past the limit the oldest shown entries go. A destroy waits for the end of the frame, so an entry
    // on its way out is hidden at once and no longer counted: a burst of lines in one frame (a room
    // full of greetings) still leaves only the newest `maxCount` on screen.
    std::vector<engine::Node*> shown;
    for (const auto& child : content->Children())
        if (Shown(*child)) shown.push_back(child.get());
    const auto keep = static_cast<std::size_t>(std::max(maxCount, 0));
    for (std::size_t i = 0; i + keep < shown.size(); ++i) {
        shown[i]->SetActive(false);
        engine::Destroy(shown[i]);
    }
}

void UiChatLog::OnChatAdded(engine::Node& entry) {
    // This timed removal works beside the maxCount limit; whichever comes first takes the entry.
    engine::Destroy(&entry, kEntryLifetime);
}

std::vector<std::string> UiChatLog::Entries() const {
    std::vector<std::string> out;
    for (const auto& child : Content()->Children()) {
        if (!Shown(*child)) continue;
        if (auto* text = child->GetComponent<engine::Text>()) out.push_back(text->GetText());
    }
    return out;
}

}  // namespace game
