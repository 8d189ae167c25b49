/*
 * Keeps the current settings and replaces their remote part with a downloaded model during
 * start-up. Initialize, run by a load hook, registers the update query, the price rules and the
 * start-up action. That action repeats the download until Save accepts the text, then holds
 * start-up while the model asks for an update. Readers go through Current, which picks the loaded
 * instance or a default one.
 */
#include "game/account/Config.h"

#include <memory>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "framework/Core.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/localization/LocalKit.h"
#include "framework/online/Http.h"
#include "game/records/CarsConfig.h"

namespace game {

namespace {

// Stands in while there is no instance; a model downloaded into it lasts only in memory, because
// Save() stores nothing without an instance.
Config& Fallback() {
    static Config config;
    return config;
}

Config& Current() {
    Config* c = Config::Instance();
    return c != nullptr ? *c : Fallback();
}

}  // namespace

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::BeforeFirstScene, "Config", [] { Config::Initialize(); });

RemoteModel& Config::RemoteData() {
    return Current().remoteData;
}
Config::Gameplay& Config::GameplayValues() {
    return Current().gameplay;
}
int Config::AssetVersion() {
    return Current().version;
}

bool Config::DebugMode() {
    return engine::Settings::GetInt(DebugModeKey, 0) > 0;
}

void Config::SetDebugMode(bool on) {
    engine::Settings::SetInt(DebugModeKey, on ? 1 : 0);
    if (enableConsole) enableConsole(on);
}

bool Config::Save(const std::optional<std::string>& json) {
    // The shortest object, "{}", has two characters and passes; it resets every remote value to
    // its default.
    if (!json || json->size() < 2) return false;
    engine::Json j = engine::Json::parse(*json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::Error("[Config] the remote configuration is not a JSON object");
        return false;
    }
    // Filled apart from the current model, so a value of the wrong type, which makes from_json
    // throw, leaves the current one untouched.
    RemoteModel model;
    try {
        from_json(j, model);
    } catch (const std::exception& e) {
        engine::Log::Exception("[Config] the remote configuration cannot be read", e);
        return false;
    }
    RemoteData() = std::move(model);
    Save();
    return true;
}

void Config::Save() {
    if (Instance() != nullptr) SaveData(RemoteData());
}

void Config::OnInitialize() {
    if (setConsoleInfo)
        setConsoleInfo("Ver: " + Dorvek::Core::Version() + "\nId: " + Dorvek::Core::DeviceId());
    // Applies the stored switch again, since enableConsole is otherwise called only when the mode
    // is set.
    if (DebugMode()) SetDebugMode(true);
    remoteData = Dorvek::SecurePrefs::GetObject<RemoteModel>(StorageKey(*this), remoteData);
}

void Config::Initialize() {
    Dorvek::Loading::SetUpdateRequiredQuery([] { return RemoteData().update; });
    // Car and upgrade prices follow the downloaded percentages and base prices.
    CarsConfig::SetPriceRulesSource([] {
        // Read at each call, so prices follow a later download. The values are passed by position:
        // the defaults give 200, 50, 50, 100, 100, 500, 300.
        const RemoteModel::UpgradesPrice& u = RemoteData().upgrades;
        return UpgradePriceRules{u.mainPercent, u.levelPercent, u.arcade,  u.drift,
                                 u.simulation,  u.turbo,        u.backfire};
    });
    Dorvek::Loader::AddAction(10, [] { return StartupAction(); });
}

engine::Task<bool> Config::DownloadSaveConfig() {
    Dorvek::Loader::SetCaption(Dorvek::Localization::LocalKit::Get("loader_config_start"));
    std::string address = Dorvek::Core::OnlineDomain() + "configs/" + std::to_string(AssetVersion()) +
                          "/config.txt?" + std::to_string(Dorvek::Http::LocalTicks());
    // Shared with the callback, so it outlives whichever side ends first. Empty means no answer
    // yet, false a failed attempt.
    auto result = std::make_shared<std::optional<bool>>();
    Dorvek::Http::DownloadText(
        address,
        [result](std::optional<std::string> text) {
            bool ok = Save(text);
            Dorvek::Loader::SetCaption(
                Dorvek::Localization::LocalKit::Get(ok ? "loader_config_succeed" : "loader_config_failed"));
            *result = ok;
        },
        45, 1);
    co_await engine::WaitUntil([result] { return result->has_value(); });
    co_return **result;
}

engine::Task<> Config::StartupAction() {
    for (;;) {
        bool ok = co_await DownloadSaveConfig();
        // A failure waits 5 s and tries again, without a limit on attempts.
        co_await engine::WaitRealtime(ok ? 1.0 : 5.0);
        if (ok) break;
    }
    // The operators demand a newer release: start-up stays here, behind the update content.
    while (RemoteData().update) co_await engine::WaitRealtime(999.999);
}

void Config::ResetForTests() {
    SetInstanceForTests(nullptr);
    // The fallback is a function static, so values from one test would otherwise reach the next.
    Fallback() = Config{};
    setConsoleInfo = nullptr;
    enableConsole = nullptr;
}

}  // namespace game
