#pragma once
// UiShowHide: the show/hide movement of a UI panel. A panel rests at its layout pose; it is created in
// its pre-show pose (offset by -direction * 600 units, scaled, faded; not taking touches), moves to
// its resting pose on Show() and away to its hide pose (+direction * 600) on Hide(), each after a delay,
// over one second of real time shaped by a curve. Named presets live in the UiShowHideConfig asset.
// Needs an opacity group (engine::CanvasGroup) on the same node; adds one when absent.

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "framework/Base.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace Dorvek {

// A float curve over 0..1 through key points (linear between keys, clamped outside).
class Curve {
  public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
    };
    Curve() : keys_{{0.0f, 0.0f}, {1.0f, 1.0f}} {}
    explicit Curve(std::vector<Key> keys);
    float Evaluate(float t) const;
    const std::vector<Key>& Keys() const { return keys_; }
    // [[t, v], ...] or a preset name: "linear", "easeOut", "easeIn", "easeInOut", "backOut" (overshoots).
    static Curve FromJson(const engine::Json& j);

  private:
    std::vector<Key> keys_;
};

class UiShowHide : public Base {
  public:
    enum class AutoShow { Off = 0, This = 1, ThisAndChildren = 2 };

    struct Config {
        float delay = 0.0f;
        Curve curve;
        glm::vec3 direction{0.0f};
        glm::vec3 scale{1.0f};
        float alpha = 0.0f;
    };
    struct State {
        float alpha = 1.0f;
        glm::vec3 position{0.0f};
        glm::vec3 scale{1.0f};
    };
    static constexpr float kOffsetUnits = 600.0f;

    void Show();
    // Seconds until the panel may be destroyed (delay + 0.5), 0 when it was not showing.
    float Hide();
    bool Visible() const override;
    void SetVisible(bool visible) override;

    static void ShowAll(engine::Node& parent);
    // Hide() on every enabled UiShowHide on `parent` or below; the longest returned time, 0 if none.
    static float HideAll(engine::Node& parent);
    static void SetVisible(engine::Node& parent, bool visible);
    static const std::vector<UiShowHide*>& All();

    // Editor settings.
    AutoShow autoShow = AutoShow::Off;
    int startConfigId = 0;
    Config startConfig;
    int hideConfigId = 0;
    Config hideConfig;

    // Running state (public for tests and tools, as the editor shows it).
    float timer = 1.0f;
    float delayTime = 0.0f;
    bool isShowing = false;
    State initiate, current, destination;
    bool IsAnimating() const { return timer < 1.0f || static_cast<bool>(showhideFunc_); }

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // "autoShow" (0/1/2 or "Off"/"This"/"ThisAndChildren"), "startConfigId", "hideConfigId",
    // "startConfig"/"hideConfig": { "delay", "curve", "direction", "scale", "alpha" }.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

    // Applies preset `id` to `config` (curve, direction, scale, alpha; its delay stays) and returns the
    // total delay; without such a preset returns config.delay.
    static float GetConfigById(Config& config, int id);

  private:
    State Capture() const;
    void Pose();
    engine::CanvasGroup* Group();
    const Curve* curve_ = nullptr;
    Curve curveStorage_;
    std::function<void()> showhideFunc_;
    std::function<void()> endFunc_;
};

// The presets asset ("Configs/UiShowHideConfig").
class UiShowHideConfig {
  public:
    static constexpr const char* kAssetName = "UiShowHideConfig";
    struct State {
        std::string name;
        float delay = 0.0f;
        Curve curve;
        glm::vec3 direction{0.0f};
        glm::vec3 scale{1.0f};
        float alpha = 0.0f;
        int id = 0;
    };
    std::vector<State> configs;

    // For id <= 0 `defaultState`; else the first preset with that id, or `defaultState`.
    static const State* GetStateById(int id, const State* defaultState);
    // Presets with an id of 0 or less get the next number after the largest id (the editor's rule).
    void AssignMissingIds();
    static UiShowHideConfig* Instance();
    static void SetInstanceForTests(std::unique_ptr<UiShowHideConfig> config);
    static UiShowHideConfig FromJson(const engine::Json& j);
};

}  // namespace Dorvek
