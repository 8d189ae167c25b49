#pragma once
// The real playing screen on a test canvas: the screen stack, the Persian tables and default control
// settings, each test starting from scratch.

#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "game/settings/ControlSettings.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace game {

class PlayingScreenFixture : public dorvek::test::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas_->SetMatchWidthOrHeight(0.5f);
        Dorvek::GameManager::ResetForTests();
        Dorvek::GameManager::SetCanvas(canvas_);
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        ControlSettings::Reset();
    }
    void TearDown() override {
        Dorvek::GameManager::ResetForTests();
        ControlSettings::Reset();
        UiFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

}  // namespace game
