/*
 * Shows chat lines in every enabled log and limits how many stay. OnEnable and OnDisable maintain
 * a shared list of logs, and ReceivedChat plays one sound and passes the line to each log on it.
 * AddChat creates the entry, fills in its text, calls OnChatAdded, where a subclass can change how
 * long entries live, and then applies maxCount.
 */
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

std::string Fill(std::string format, const std::string& name, const std::string& line) {
    auto replace = [&format](const std::string& token, const std::string& value) {
        // Replaces the first occurrence only; a format that lacks the token is left as it is.
        // "{0}: {1}" with "Sam" and "Hello" becomes "Sam: Hello".
        if (auto at = format.find(token); at != std::string::npos) format.replace(at, token.size(), value);
    };
    replace("{0}", name);
    replace("{1}", line);
    return format;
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
        text->SetText(Fill(format, Dorvek::Localization::Extensions::Persian(playerName),
                           Dorvek::Localization::Extensions::Persian(playerMessage)));
    entry->SetActive(true);
    OnChatAdded(*entry);
    // Past the limit the oldest living entry goes.
    std::vector<engine::Node*> alive;
    // Destroyed children can still be listed under the node. Counting them would push out living
    // entries too early.
    for (const auto& child : content->Children())
        if (!child->IsDestroyed()) alive.push_back(child.get());
    // Removing one is enough because each call adds one: with maxCount 10, the eleventh entry
    // brings the count back to 10.
    if (static_cast<int>(alive.size()) > maxCount) engine::Destroy(alive.front());
}

void UiChatLog::OnChatAdded(engine::Node& entry) {
    // This timed removal works beside the maxCount limit; whichever comes first takes the entry.
    engine::Destroy(&entry, kEntryLifetime);
}

// Returns the text as displayed, with the format filled in and shaping applied, not the raw
// messages. Children without a Text are left out.
std::vector<std::string> UiChatLog::Entries() const {
    std::vector<std::string> out;
    for (const auto& child : Content()->Children()) {
        if (child->IsDestroyed()) continue;
        if (auto* text = child->GetComponent<engine::Text>()) out.push_back(text->GetText());
    }
    return out;
}

}  // namespace game
