/*
 * Reads and writes the driving-control choices through the engine's settings store, with no copy
 * held here, so a getter returns what the store holds at that moment. Setters normalise their
 * input, write it and finish in Saved(), which saves and then fires Changed(). Getters check again
 * what they read, because stored text or numbers may be out of range. Layouts are strings under
 * one key per orientation and steering mode.
 */
#include "game/settings/ControlSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace game {

namespace {
// Kept as strings: the driving screen reads these every frame, and a key made from a literal each time
// would allocate.
const std::string kSteering = "Controls.Steering";
const std::string kAuto = "Controls.AutoAccelerate";
const std::string kLeft = "Controls.LeftHanded";
const std::string kScale = "Controls.Scale";

// Runs after the new value is in the store, so a Changed() handler that calls a getter sees the
// new choice.
void Saved() {
    engine::Settings::Save();
    ControlSettings::Changed().Invoke("[ControlSettings]");
}

void Store(const std::string& key, int value) {
    engine::Settings::SetInt(key, value);
    Saved();
}

// Builds for example "Controls.Layout.Portrait.wheel". The names from NameOf() are thus part of
// the stored keys: renaming one would orphan the layouts players saved under it.
std::string LayoutKey(bool portrait, SteeringMode mode) {
    return std::string("Controls.Layout.") + (portrait ? "Portrait." : "Landscape.") +
           ControlSettings::NameOf(mode);
}
}  // namespace

// A function-local static is built on first use, so subscribing during static initialisation works
// too.
engine::Event<>& ControlSettings::Changed() {
    static engine::Event<> changed;
    return changed;
}

const char* ControlSettings::NameOf(SteeringMode mode) {
    switch (mode) {
        case SteeringMode::Wheel:
            return "wheel";
        case SteeringMode::Tilt:
            return "tilt";
        case SteeringMode::Buttons:
            break;
    }
    return "buttons";
}

// The match is exact and case-sensitive: "wheel" gives Wheel, "Wheel" gives nothing.
std::optional<SteeringMode> ControlSettings::ModeFromName(const std::string& name) {
    for (SteeringMode m : kModes)
        if (name == NameOf(m)) return m;
    return std::nullopt;
}

SteeringMode ControlSettings::Steering() {
    const int v = engine::Settings::GetInt(kSteering, 0);
    // The bounds mirror the enum's values 0 to 2 and guard the cast below; a new mode must widen
    // them as well as kModes.
    if (v < 0 || v > 2) {
        engine::Log::Error("[ControlSettings] Unknown steering " + std::to_string(v) +
                           " in the settings; using buttons");
        return SteeringMode::Buttons;
    }
    return static_cast<SteeringMode>(v);
}
void ControlSettings::SetSteering(SteeringMode mode) {
    Store(kSteering, static_cast<int>(mode));
}

bool ControlSettings::AutoAccelerate() {
    return engine::Settings::GetInt(kAuto, 0) != 0;
}
void ControlSettings::SetAutoAccelerate(bool on) {
    Store(kAuto, on ? 1 : 0);
}
bool ControlSettings::LeftHanded() {
    return engine::Settings::GetInt(kLeft, 0) != 0;
}
void ControlSettings::SetLeftHanded(bool on) {
    Store(kLeft, on ? 1 : 0);
}
float ControlSettings::Scale() {
    const float s = engine::Settings::GetFloat(kScale, 1.0f);
    // A NaN would pass through clamp, so a non-finite value falls back to 1 first.
    return std::isfinite(s) ? std::clamp(s, kMinScale, kMaxScale) : 1.0f;
}
void ControlSettings::SetScale(float scale) {
    // Kept to whole steps, so ten presses of + and ten of - come back to the same size.
    const float stepped = std::round(std::clamp(scale, kMinScale, kMaxScale) / kScaleStep) * kScaleStep;
    // A request of 1.23 is 12.3 steps, rounds to 12 and is stored as 1.2.
    engine::Settings::SetFloat(kScale, std::clamp(stepped, kMinScale, kMaxScale));
    Saved();
}

void ControlSettings::StepScale(int steps) {
    SetScale(Scale() + static_cast<float>(steps) * kScaleStep);
}
int ControlSettings::ScalePercent() {
    return static_cast<int>(std::lround(Scale() * 100.0f));
}

ControlSettings::Positions ControlSettings::Layout(bool portrait, SteeringMode mode) {
    // "Name x y;Name x y" with x and y fractions of the screen.
    Positions out;
    const std::string key = LayoutKey(portrait, mode);
    std::stringstream all(engine::Settings::GetString(key));
    std::string entry;
    while (std::getline(all, entry, ';')) {
        if (entry.empty()) continue;
        std::istringstream in(entry);
        std::string name;
        float x = 0.0f, y = 0.0f;
        // One bad entry is logged and skipped while the others still load. A name listed twice
        // keeps its last position.
        if (!(in >> name >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) {
            engine::Log::Error("[ControlSettings] " + key + ": ignoring the unreadable entry \"" + entry +
                               "\"");
            continue;
        }
        out[name] = {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
    }
    return out;
}

void ControlSettings::SetLayout(bool portrait, SteeringMode mode, const Positions& positions) {
    std::string value;
    char buf[48];
    for (const auto& [name, p] : positions) {
        // A space or semicolon inside a name would split the entry when Layout() parses it, so
        // such a control is left out.
        if (name.empty() || name.find_first_of(" ;") != std::string::npos) continue;
        std::snprintf(buf, sizeof buf, " %.4f %.4f;", std::clamp(p.x, 0.0f, 1.0f),
                      std::clamp(p.y, 0.0f, 1.0f));
        value += name + buf;
    }
    // With nothing to store the key goes away, which Layout() reads as every control at its
    // default place.
    if (value.empty())
        engine::Settings::DeleteKey(LayoutKey(portrait, mode));
    else
        engine::Settings::SetString(LayoutKey(portrait, mode), value);
    Saved();
}

void ControlSettings::ResetLayout(bool portrait, SteeringMode mode) {
    engine::Settings::DeleteKey(LayoutKey(portrait, mode));
    Saved();
}

void ControlSettings::Reset() {
    // Keys are deleted directly rather than through the setters, so the whole reset costs one save
    // and one Changed() event.
    for (const std::string* key : {&kSteering, &kAuto, &kLeft, &kScale}) engine::Settings::DeleteKey(*key);
    for (bool portrait : {false, true})
        for (SteeringMode m : kModes) engine::Settings::DeleteKey(LayoutKey(portrait, m));
    Saved();
}

float ControlSettings::Throttle(float pressed, float brake) {
    // The brake hands control back to the pedal: with auto-accelerate on, brake 0.3 and pressed 0
    // give 0, while brake 0 gives 1.
    if (AutoAccelerate() && brake <= 0.0f) return 1.0f;
    return pressed;
}

}  // namespace game
