/*
 * Fills the settings screen from the stored values and writes each change back as it happens, so
 * there is no separate apply step. The tab buttons choose which child of the window shows, and the
 * support button turns device and build details into a mailto link. OnStart reads the handles once
 * to subscribe to them, so ReadFields has to link them first; controls that are absent are
 * skipped.
 */
#include "game/menus/State_Settings.h"

#include <cstdio>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Device.h"
#include "engine/core/Settings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framework/Core.h"
#include "framework/GameManager.h"
#include "framework/audio/VolumeLevels.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/ui/UiShowHide.h"
#include "game/account/Config.h"
#include "game/garage/Garage.h"
#include "game/menus/DeveloperAccess.h"
#include "game/menus/MenuPanels.h"
#include "game/settings/QualityLevel.h"
#include "game/settings/VibrationSetting.h"

#ifndef DORVEK_APP_VERSION
// Used when the build defines no version, so the support mail then reports "0".
#define DORVEK_APP_VERSION "0"
#endif

namespace game {

DORVEK_COMPONENT(State_Settings);

namespace {
const char* OperatingSystem() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__linux__)
    return "Linux";
#else
    return "Desktop";
#endif
}

// Works byte by byte, so a UTF-8 letter becomes one escape per byte: 0xD8 0xB3 turns into %D8%B3,
// and a space into %20. The unreserved URL characters pass unchanged, as does '@', which keeps the
// mail address readable.
std::string PercentEncode(const std::string& text) {
    std::string out;
    // Unsigned matters: where char is signed, a byte above 0x7F would reach snprintf as a negative
    // int and print as FFFFFFD8 instead of D8.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == '@') {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminating zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}
}  // namespace

State_Settings::Mail State_Settings::SupportMail() {
    const std::string id = engine::Device::ApplicationIdentifier();
    const std::string version = DORVEK_APP_VERSION;
    // The store the build is distributed through: a setting of the release.
    const std::string store = engine::Settings::GetString("StoreName", "direct");
    Mail mail;
    mail.address = Config::RemoteData().socials.email;
    // With id "x", version "0" and no store set, this reads "Support - x - 0 - direct".
    mail.subject = "Support - " + id + " - " + version + " - " + store;
    // Lines end in CR LF, which PercentEncode turns into the %0D%0A that mailto links use for a
    // line break.
    mail.body = id + " - " + version + "\r\nOS:" + OperatingSystem() +
                "|\r\nModel:" + engine::Device::Model() + "|\r\nDeviceId:" + Dorvek::Core::DeviceId() +
                "|\r\n\r\n" + Dorvek::Localization::LocalKit::Get("support_body") + "\r\n\r\n";
    return mail;
}

// Each part is encoded on its own and the separators are added raw, so an '&' inside the body
// becomes %26 and cannot end the field early.
std::string State_Settings::MailtoUrl(const Mail& mail) {
    return "mailto:" + PercentEncode(mail.address) + "?subject=" + PercentEncode(mail.subject) +
           "&body=" + PercentEncode(mail.body);
}

void State_Settings::ShowTab(int index) {
    engine::Node* w = window.Get();
    if (w == nullptr) return;
    // Recorded only when there is a window, and before any range check: an index with no matching
    // child hides every tab and is still what ShownTab returns.
    shownTab_ = index;
    for (std::size_t i = 0; i < w->ChildCount(); ++i)
        MenuPanels::Show(w->Child(i), static_cast<int>(i) == index);
}

void State_Settings::OnStart() {
    engine::Node* w = window.Get();
    // The window is kept out of the general show and switched on directly, so its tabs can be
    // reset before the first one opens.
    MenuPanels::ShowAllBut(GetNode(), w);
    if (w) w->SetActive(true);
    // Switching all the tabs off first makes ShowTab(0) start from the same state, whichever tab
    // the template left active.
    for (std::size_t i = 0; w && i < w->ChildCount(); ++i) w->Child(i)->SetActive(false);
    Garage::SetCamera("MainMenu");
    ShowTab(0);
    // The order here must follow the order of the window's children, since the array index is
    // passed to ShowTab.
    const engine::Handle<engine::Button>* tabs[] = {&profileButton, &commonTabButton, &qualityTabButton,
                                                    &controlTabButton};
    for (int i = 0; i < 4; ++i)
        if (engine::Button* b = tabs[i]->Get()) Subscribe(b->OnClick(), [this, i] { ShowTab(i); });
    if (auto* b = supportButton.Get())
        Subscribe(b->OnClick(), [] { engine::Device::OpenUrl(MailtoUrl(SupportMail())); });
    if (auto* b = telegramButton.Get())
        Subscribe(b->OnClick(), [] {
            // Read at the click, not when the screen opens, so the link is the one the
            // configuration holds by then. An empty one opens nothing.
            const std::string url = Config::RemoteData().socials.telegram;
            if (!url.empty()) engine::Device::OpenUrl(url);
        });
    auto bind = [this](const engine::Handle<engine::Toggle>& handle, bool on, auto apply) {
        if (engine::Toggle* t = handle.Get()) {
            // The stored value is set silently and before subscribing, so opening the screen does
            // not run apply as if the player had flipped the switch.
            t->SetIsOnWithoutNotify(on);
            Subscribe(t->OnValueChanged(), apply);
        }
    };
    using Dorvek::VolumeLevels;
    bind(musicToggle, VolumeLevels::On(VolumeLevels::Kind::Music),
         [](bool on) { VolumeLevels::SetOn(VolumeLevels::Kind::Music, on); });
    bind(soundToggle, VolumeLevels::On(VolumeLevels::Kind::Sound),
         [](bool on) { VolumeLevels::SetOn(VolumeLevels::Kind::Sound, on); });
    auto level = [this](const engine::Handle<engine::Button>& handle, VolumeLevels::Kind kind) {
        engine::Button* b = handle.Get();
        if (!b) return;
        // Holds a handle to the node, not the button pointer, and looks the label up on each call.
        // If the node or its text is gone, nothing is drawn.
        auto show = [node = engine::HandleOf(&b->GetNode())](float value) {
            engine::Node* n = node.Get();
            engine::Node* label = n ? n->Find("Text") : nullptr;
            if (auto* t = label ? label->GetComponent<engine::Text>() : nullptr)
                // In Persian digits, like every number on the menus.
                t->SetText(
                    Dorvek::Localization::PersianTextUI::ShapeText(VolumeLevels::LevelText(value), true));
        };
        show(VolumeLevels::Level(kind));
        // The click draws the value NextLevel returns, so the label needs no second read of the
        // setting.
        Subscribe(b->OnClick(), [kind, show] { show(VolumeLevels::NextLevel(kind)); });
    };
    level(musicLevel, VolumeLevels::Kind::Music);
    level(soundLevel, VolumeLevels::Kind::Sound);
    bind(vibraToggle, VibrationSetting::On(), [](bool on) { VibrationSetting::Set(on); });
    const engine::Handle<engine::Toggle>* levels[] = {&qualityMedium, &qualityHigh, &qualityUltra};
    for (int i = 0; i < 3; ++i) {
        // Relies on the three quality levels being consecutive from kMedium, in the order of the
        // array: index 2, the ultra toggle, stands for kMedium + 2.
        const int level = QualityLevel::kMedium + i;
        bind(*levels[i], QualityLevel::Get() == level, [level](bool on) {
            // A toggle going off is ignored, so it cannot overwrite the level set by the one going
            // on.
            if (on) QualityLevel::Set(level);
        });
    }
    if (auto* b = withdrawButton.Get()) b->GetNode().SetActive(false);
    if (auto* f = codeInput.Get())
        Subscribe(f->OnValueChanged(), [](const std::string& text) { DeveloperAccess::TryUnlock(text); });
}

void State_Settings::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "window", window);
    LinkRef(f, linker, "profileButton", profileButton);
    LinkRef(f, linker, "commonTabButton", commonTabButton);
    LinkRef(f, linker, "qualityTabButton", qualityTabButton);
    LinkRef(f, linker, "controlTabButton", controlTabButton);
    LinkRef(f, linker, "supportButton", supportButton);
    LinkRef(f, linker, "telegramButton", telegramButton);
    LinkRef(f, linker, "withdrawButton", withdrawButton);
    LinkRef(f, linker, "musicToggle", musicToggle);
    LinkRef(f, linker, "soundToggle", soundToggle);
    LinkRef(f, linker, "musicLevel", musicLevel);
    LinkRef(f, linker, "soundLevel", soundLevel);
    LinkRef(f, linker, "vibraToggle", vibraToggle);
    LinkRef(f, linker, "qualityMedium", qualityMedium);
    LinkRef(f, linker, "qualityHigh", qualityHigh);
    LinkRef(f, linker, "qualityUltra", qualityUltra);
    LinkRef(f, linker, "codeInput", codeInput);
}

}  // namespace game
