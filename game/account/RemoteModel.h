#pragma once
// RemoteModel: the JSON of the remote "config.txt". Every key is optional; a missing one keeps the
// default below, so an empty object is a valid model with all defaults.

#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace game {

struct RemoteModel {
    struct Socials {
        // Support contacts come with the release's remote configuration; until then there are none.
        std::string email;
        std::string telegram;
    };
    struct ServerInfo {
        std::string realtimeAddress = "127.0.0.1:36000";
    };
    struct UpgradesPrice {
        int mainPercent = 200;
        int levelPercent = 50;
        int arcade = 50;
        int drift = 100;
        int simulation = 100;
        int turbo = 500;
        int backfire = 300;
    };
    struct NotificationItem {
        enum class Mode : int { QuitDelay = 0, DailyDelay = 1 };
        Mode mode = Mode::QuitDelay;
        int delaySeconds = 86400;
        std::vector<std::string> texts;
    };

    bool update = false;
    Socials socials;
    ServerInfo serverInfo;
    UpgradesPrice upgrades;
    std::vector<NotificationItem> notifications;
};

DORVEK_RECORD(RemoteModel::Socials, email, telegram)
DORVEK_RECORD(RemoteModel::ServerInfo, realtimeAddress)
DORVEK_RECORD(RemoteModel::UpgradesPrice, mainPercent, levelPercent, arcade, drift, simulation, turbo,
              backfire)
DORVEK_RECORD(RemoteModel::NotificationItem, mode, delaySeconds, texts)
DORVEK_RECORD(RemoteModel, update, socials, serverInfo, upgrades, notifications)

}  // namespace game
