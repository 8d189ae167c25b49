/*
 * Lets a UI test drive the engine one frame at a time with no window. Frame parks a closure of
 * input calls in the platform and then steps the engine by 1/60 s, so the events reach the UI
 * through polling. The mouse helpers build on Frame, so each press, move or release costs one
 * whole frame. SetUp must run first, since Frame and Make use the platform and canvas it creates.
 */
#pragma once
// Headless UI fixture: a platform that only plays scripted input at the start of the next frame (as
// the desktop window would deliver it), a canvas at a chosen screen size, and node builders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace dorvek::test {

class ScriptedInput : public engine::Platform {
  public:
    std::function<void()> next;
    void PollEvents() override {
        // The closure is moved out and the member cleared before the call, so it plays once, and a
        // closure that queues another sets it for the following poll.
        if (auto f = std::move(next)) {
            next = nullptr;
            f();
        }
    }
    void Render() override {}
    void WaitForNextFrame(double, int) override {}
};

class UiFixture : public ::testing::Test {
  public:
  protected:
    void SetUp() override {
        engine::Input::Reset();
        engine::UiSystem::ResetForTests();
        auto p = std::make_unique<ScriptedInput>();
        // The engine takes over the platform, so only this raw pointer is left for Frame; it must
        // not be used after TearDown replaces the platform.
        input_ = p.get();
        engine::Engine::SetPlatform(std::move(p));
        SetScreen({1280, 720});
        canvasNode_ = engine::Node::Create("Canvas");
        canvas_ = canvasNode_->AddComponent<engine::Canvas>();
        canvas_->SetReferenceResolution({1280, 720});
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::Engine::SetPlatform(nullptr);
        engine::UiSystem::ResetForTests();
        engine::Input::Reset();
    }

  public:
    void SetScreen(glm::vec2 size) { engine::Input::SetScreenSize(size); }
    // Runs one frame whose input is `events`.
    void Frame(std::function<void()> events = nullptr) {
        input_->next = std::move(events);
        engine::Engine::Step(1.0f / 60.0f);
    }
    engine::Node* Make(const std::string& name, engine::Node* parent, glm::vec2 amin, glm::vec2 amax,
                       glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
        // A null parent means the canvas. The caller gets a raw pointer, so the node must live on
        // through its parent once this local handle ends.
        auto n = engine::Node::Create(name, parent ? parent : canvasNode_.get());
        auto* rt = n->AddComponent<engine::RectTransform>();
        rt->SetAnchors(amin, amax);
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return n.get();
    }
    void MouseDown(glm::vec2 p) {
        Frame([p] {
            engine::Input::SetMousePosition(p);
            engine::Input::SetMouseButton(0, true);
        });
    }
    void MouseMove(glm::vec2 p) {
        Frame([p] { engine::Input::SetMousePosition(p); });
    }
    void MouseUp(glm::vec2 p) {
        Frame([p] {
            engine::Input::SetMousePosition(p);
            engine::Input::SetMouseButton(0, false);
        });
    }
    void Click(glm::vec2 p) {
        // Press and release fall in separate frames, so the UI gets to see the button held before
        // it goes up.
        MouseDown(p);
        MouseUp(p);
    }

    ScriptedInput* input_ = nullptr;
    std::shared_ptr<engine::Node> canvasNode_;
    engine::Canvas* canvas_ = nullptr;
};

}  // namespace dorvek::test
