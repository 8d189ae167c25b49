#pragma once
// A temporary assets root with state and popup templates, and a clean engine, for screen-stack tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "framework/GameManager.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/PopupQueue.h"

namespace dorvek::test {

class ScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        root_ = engine::Folders::Cache() / ("screens-" + std::to_string(counter_++));
        std::filesystem::create_directories(root_ / "States");
        saved_ = engine::Assets::Roots();
        engine::Assets::SetRoots({root_});
        for (const char* name :
             {"State_A", "State_B", "State_C", "Popup_P", "Popup_Q", "Popup_R", "Popup_Loading"})
            Template(name);
    }
    void TearDown() override {
        engine::Engine::Reset();
        Dorvek::GameManager::ResetForTests();
        Dorvek::PopupQueue::ResetForTests();
        engine::Assets::SetRoots(saved_);
    }
    // Everything the screen stack and start-up keep, back to a fresh start.
    void ResetWorld() {
        engine::Engine::Reset();
        Dorvek::GameManager::ResetForTests();
        Dorvek::Loader::ResetForTests();
        Dorvek::Loading::ResetForTests();
        Dorvek::PopupQueue::ResetForTests();
    }
    // A template whose root carries the state component of the same name.
    void Template(const std::string& name) {
        std::ofstream(root_ / "States" / (name + ".json"))
            << R"({ "name": ")" << name << R"(", "components": [ { "type": ")" << name
            << R"(", "contents": "Content" } ], "children": [ { "name": "Content", "children": [ { "name": "Full" }, { "name": "Small" } ] } ] })";
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(1.0f / 60.0f);
    }
    std::filesystem::path root_;
    std::vector<std::filesystem::path> saved_;
    static inline int counter_ = 0;
};

}  // namespace dorvek::test
