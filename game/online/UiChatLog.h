#pragma once
// UiChatLog: a list of chat lines on screen, each "{name}: {line}" by the log's `format`, read right to
// left (the name at the right end). Every enabled
// log shows every line (ReceivedChat plays the message sound once and adds the line to all of them).
// Entries are instantiated from `entryTemplate` (a template path) under `content`; a plain log drops an
// entry after 5 seconds, and past `maxCount` entries the oldest goes.

#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Node;
}

namespace game {

class UiChatLog : public Dorvek::Base {
  public:
    static constexpr float kEntryLifetime = 5.0f;

    // Shows a line in every enabled chat log, with the message sound.
    static void ReceivedChat(const std::string& playerName, const std::string& playerMessage);
    // Every enabled chat log.
    static const std::vector<UiChatLog*>& All();

    virtual void AddChat(const std::string& playerName, const std::string& playerMessage);
    // The entries shown, oldest first.
    std::vector<std::string> Entries() const;

    int maxCount = 10;
    std::string format = "{0}: {1}";
    std::string entryTemplate = "UI/ChatEntry";

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    virtual void OnChatAdded(engine::Node& entry);
    engine::Node* Content() const;

    engine::Handle<engine::Node> content_;
};

}  // namespace game
