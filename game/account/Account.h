#pragma once
// Account: binds the device to an account on the web server and keeps the saved game there. At
// start-up it logs in with the device identity (action 20), fetches the profile, and the first time on
// a device the saved game (action 50); afterwards it stores the profile locally and uploads it when it
// has changed: whenever a "State_" screen opens, every 300 s of real time, on the settings screen's
// save button; on pause and quit it only stores locally. It also moves an account from another device
// here (transfer) and changes the nickname.
//
// A static service for the operations plus a component (the persistent "Account" node created when
// start-up has finished) for the timed, screen, pause and quit saves. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "framework/online/Online.h"
#include "game/records/ChallengeProgress.h"

namespace game {

class Account : public engine::Component {
  public:
    struct LocalData {
        std::string token;
        bool recievedData = false;
        Dorvek::Online::Profile::Data serverProfie;
        std::string publicData;
        std::string privateData;
        std::string privateDataSnapshot;
    };

    struct MinimalProfile {
        struct MinimalCarModel {
            std::vector<int> i;
        };
        std::vector<int> i;  // sessions, gems, coins, keys, selectedCar
        std::vector<MinimalCarModel> ic;
        std::vector<std::string> it;  // item skus, shortened
        std::vector<ChallengeProgress> ch;
    };
    struct PublicProfile {
        struct MinimalCarModel {
            std::vector<int> i;
        };
        std::vector<int> i;  // 1, selectedCar
        std::vector<MinimalCarModel> ic;
    };

    static constexpr const char* StorageKey = "Account.LocalData";
    static constexpr double SaveIntervalSeconds = 300.0;

    // Load hook: reads the stored record and registers start-up actions 20 and 50.
    static void OnInitialize();
    static engine::Task<> LoginAction();
    static engine::Task<> DataAction();

    static void Login(std::function<void()> callback);
    static void GetProfile(std::function<void()> callback);
    static void GetData(std::function<void(std::string)> onCompleted);
    static void Save(std::function<void(bool)> callback, bool sendToServer);
    static void SetNickname(const std::string& nickname, std::function<void()> callback);
    static void Transfer(const std::string& username, const std::string& password);
    static void Transferred(const std::string& token);

    static std::string ConvertProfileDataToPrivateData();
    static std::string ConvertProfileDataToPublicData();
    static std::string ConvertPrivateDateToProfileData(const std::string& json);
    static std::string SkuToMinimal(std::string sku);
    static std::string MinimalToSku(std::string text);

    static bool IsProfileModified();
    static bool IsTransferring();
    static const std::string& Username();
    static const std::string& Password();
    static const std::string& Nickname();
    static const LocalData& Local();
    static void StoreLocalData();
    // Replaces the record with the stored one (the defaults when nothing readable is stored).
    static void LoadLocalData();

    // The confirm popup with a text key and only its OK button; `onClose` runs when it closes by its
    // button or the back key. Unset, Popup_Confirm opens; tests and tools replace it.
    static inline std::function<void(const std::string& key, std::function<void()> onClose)> showConfirm;

    static void ResetForTests();

    void OnCreate() override;
    void OnStart() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  private:
    engine::Task<> SaveEveryInterval();
    static void Upload(std::function<void(bool)> callback);
};

DORVEK_RECORD(Account::LocalData, token, recievedData, serverProfie, publicData, privateData,
              privateDataSnapshot)
DORVEK_RECORD(Account::MinimalProfile::MinimalCarModel, i)
DORVEK_RECORD(Account::MinimalProfile, i, ic, it, ch)
DORVEK_RECORD(Account::PublicProfile::MinimalCarModel, i)
DORVEK_RECORD(Account::PublicProfile, i, ic)

}  // namespace game
