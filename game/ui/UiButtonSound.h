#pragma once
// UiButtonSound: plays the button-click sound whenever the button on its node is clicked; removes
// itself from nodes without a button and from back buttons, which play the back sound.

#include <string>

#include "framework/Base.h"

namespace game {

class UiButtonSound : public Dorvek::Base {
  public:
    // The clips of a click and of the back key. The catalogue that lists the game's sounds installs
    // them as its code loads (plain pointers: set before any static initialiser runs); unset, silent.
    static inline const std::string& (*clickSound)() = nullptr;
    static inline const std::string& (*backSound)() = nullptr;
    // Gives every back button the back sound (done at start-up).
    static void InstallBackSound();
    void OnStart() override;
};

// UiSettingsButton: a button (its "button" field, else the one on its node) that opens the settings
// over whatever screen is up.
class UiSettingsButton : public Dorvek::Base {
  public:
    void OnCreate() override;
    // "button": path.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    std::string buttonPath_;
    bool hasPath_ = false;
};

}  // namespace game
