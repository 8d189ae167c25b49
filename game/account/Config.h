#pragma once
// Config: the game's tunable settings. `gameplay` comes from the configuration asset "Configs/Config";
// `remoteData` is downloaded from the web server at every start-up (start-up action 10), stored, and
// used from then on. While the downloaded model says `update`, start-up never continues and the
// loading popup shows its update content. Config also keeps the developer-mode switch.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Task.h"
#include "framework/StaticConfig.h"
#include "game/account/RemoteModel.h"

namespace game {

class Config : public Dorvek::StaticConfig<Config, RemoteModel> {
  public:
    static constexpr const char* kAssetName = "Config";
    static constexpr const char* DebugModeKey = "FoundationConfigs.DebugMode";

    struct Gameplay {
        struct Piston {
            float impulsFactor = 1.5f;
            float delay = 0.2f;
        };
        struct Vibration {
            int carCrash = 60;
            int carDrift = 3;
        };
        Piston piston;
        Vibration vibration;
    };

    Gameplay gameplay;
    RemoteModel remoteData;

    // The loaded asset's records; defaults when the asset is missing.
    static RemoteModel& RemoteData();
    static Gameplay& GameplayValues();
    static std::vector<RemoteModel::NotificationItem>& Notifications() { return RemoteData().notifications; }
    static int AssetVersion();

    static bool DebugMode();
    static void SetDebugMode(bool on);
    // The developer console's seams (it belongs to the framework's console): its information text and
    // its switch. Unset, they do nothing.
    static inline std::function<void(const std::string&)> setConsoleInfo;
    static inline std::function<void(bool)> enableConsole;

    // Parses a RemoteModel, makes it current and stores it; false (logged) for null, short or bad text.
    static bool Save(const std::optional<std::string>& json);
    static void Save();

    void OnInitialize() override;
    // Registers the start-up action and the loading popup's update query; once at load time.
    static void Initialize();
    static engine::Task<> StartupAction();
    // One download of "{domain}configs/{version}/config.txt?{ticks}"; true when it gave a model.
    static engine::Task<bool> DownloadSaveConfig();
    static void ResetForTests();
};

DORVEK_RECORD(Config::Gameplay::Piston, impulsFactor, delay)
DORVEK_RECORD(Config::Gameplay::Vibration, carCrash, carDrift)
DORVEK_RECORD(Config::Gameplay, piston, vibration)
DORVEK_RECORD(Config, gameplay)

}  // namespace game
