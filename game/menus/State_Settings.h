#pragma once
// State_Settings: four tabs (profile, common, quality, controls). Common holds music and sound (each a
// switch with a level) and vibration and the support and channel buttons; quality the three quality levels;
// the code field takes the developer access code. The profile tab is SettingsProfileTab, the controls tab
// SettingsControlsTab.

#include <string>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class InputField;
class Node;
class Toggle;
}  // namespace engine

namespace game {

class State_Settings : public Dorvek::GameState {
  public:
    engine::Handle<engine::Node> window;  // its children are the tabs, in order
    engine::Handle<engine::Button> profileButton, commonTabButton, qualityTabButton, controlTabButton;
    engine::Handle<engine::Button> supportButton, telegramButton, withdrawButton;
    engine::Handle<engine::Toggle> musicToggle, soundToggle, vibraToggle;
    // Step the music's and the sounds' levels (Dorvek::VolumeLevels); each shows its level.
    engine::Handle<engine::Button> musicLevel, soundLevel;
    engine::Handle<engine::Toggle> qualityMedium, qualityHigh, qualityUltra;
    engine::Handle<engine::InputField> codeInput;

    struct Mail {
        std::string address, subject, body;
    };
    // The support e-mail: the game's identity, version, store, system, model and device id.
    static Mail SupportMail();
    static std::string MailtoUrl(const Mail& mail);

    void ShowTab(int index);
    int ShownTab() const { return shownTab_; }

    void OnStart() override;
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    int shownTab_ = -1;
};

}  // namespace game
