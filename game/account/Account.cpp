/*
 * Keeps the player's account and saved game in step between the device's secure storage and the
 * online service. At load it reads the local record and queues two start-up steps: log in and
 * fetch the profile, then hand the saved game to Profile. Once loading completes, a component is
 * created that saves on state changes, at intervals, on pause and on quit. Saving turns the
 * profile into compact private and public texts, stores them on the device and uploads them only
 * when the private text differs from the last confirmed one. A login or transfer that yields
 * another account blocks saving, and the local progress is reset once the player confirms.
 */
#include "game/account/Account.h"

#include <memory>
#include <span>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "framework/Core.h"
#include "framework/GameManager.h"
#include "framework/GameState.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/localization/LocalKit.h"
#include "framework/storage/SecurePrefs.h"
#include "framework/storage/Utils.h"
#include "game/profile/Profile.h"
#include "game/records/CarModel.h"
#include "game/ui/Popup_Confirm.h"

namespace game {

namespace {

// Long and short forms of sku parts, applied in this order both ways.
const std::pair<const char*, const char*> kSkuForms[] = {
    {"body_", "~"}, {"glass_", "!"}, {"light_", "@"}, {"shadow_", "#"},
    {"rim_", "$"},  {"ring_", "%"},  {"vinyl_", "^"}, {"color_", "&"},
};

// Replaces each occurrence from left to right. The search resumes after the inserted text, so a
// replacement is not scanned again, even if it contains the searched text.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text would match at every position, so the loop could run forever.
    if (from.empty()) return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

std::string Caption(const char* key) {
    return Dorvek::Localization::LocalKit::Get(key);
}

// Shows a message with only an OK button, or hands it to the showConfirm hook if one is set. The
// hook then takes over onClose, and no popup is opened.
void Confirm(const std::string& key, std::function<void()> onClose) {
    if (Account::showConfirm) {
        Account::showConfirm(key, std::move(onClose));
        return;
    }
    // The OK button and the back key both close it; either way `onClose` runs.
    auto* popup = Dorvek::GameManager::OpenPopup<Popup_Confirm>();
    if (popup == nullptr) {
        engine::Log::Error("[Account] the confirm popup cannot open for \"" + key + "\"");
        return;
    }
    popup->SetupByKey(key, true, false, [onClose = std::move(onClose)](bool) {
        // Transfer passes nullptr here, and calling an empty std::function would throw.
        if (onClose) onClose();
    });
}

// A refused or unusable reply is asked again after a second, not at once: a server that keeps refusing
// would otherwise get a new request per round trip for as long as start-up waits.
engine::Task<> RetryLater(std::function<void()> again) {
    co_await engine::WaitRealtime(1.0);
    again();
}

// Starts the delayed attempt and returns at once, so the reply handler that calls it does not wait
// for the second to pass.
void Retry(std::function<void()> again) {
    engine::Tasks::Run(RetryLater(std::move(again)), "[Account] retry");
}

// A failed step of start-up says so on the loading screen, as the configuration download does, and
// is asked again after a second (its own caption back once the next attempt is under way).
void RetryShown(const char* failed, const char* attempt, std::function<void()> again) {
    Dorvek::Loader::SetCaption(Caption(failed));
    // The lambda keeps the raw caption key for a second or more, so callers must pass string
    // literals or other text that lives that long.
    Retry([attempt, again = std::move(again)] {
        Dorvek::Loader::SetCaption(Caption(attempt));
        again();
    });
}

// A session token is "{account}.{generation}.{signature}". A new token for the same account is not a
// transfer: the server's token key changed (every device logs in again) and the account, with the
// progress kept here, is still this device's. Only another account means the account moved away.
bool SameAccount(const std::string& stored, const std::string& fresh) {
    // Compares only the part before the first dot. "17.2.x" and "17.3.y" are the same account,
    // while "17.2.x" and "170.2.x" are not. If either token has no dot, the whole texts must
    // match.
    const auto a = stored.find('.'), b = fresh.find('.');
    if (a == std::string::npos || b == std::string::npos) return stored == fresh;
    return stored.compare(0, a, fresh, 0, b) == 0 && a == b;
}

// Counts of a saved game beyond these are no progress a player made but a broken or forged save:
// refused, never adopted.
constexpr std::int64_t kMostOfACounter = 1'000'000'000;

// Goes through the serialized text, so the caller gets a database of its own and can read it
// without touching the live profile.
Profile::Database CurrentDatabase() {
    Profile::Database db;
    from_json(engine::Json::parse(Profile::Serialize()), db);
    return db;
}

std::vector<int> CarArray(const CarModel& car) {
    std::vector<std::int32_t> a(CarModel::ArraySize, 0);
    car.WriteToArray(std::span<std::int32_t>(a), 0);
    return std::vector<int>(a.begin(), a.end());
}

// This state belongs to the process and not to the component, because login and the first download
// run before the component exists. Callbacks of online requests write to it directly.
Account::LocalData localData_;
bool isTransferring_ = false;
bool isProfileModified_ = false;

}  // namespace

bool Account::IsProfileModified() {
    return isProfileModified_;
}
bool Account::IsTransferring() {
    return isTransferring_;
}
const std::string& Account::Username() {
    return localData_.serverProfie.username;
}
const std::string& Account::Password() {
    return localData_.serverProfie.password;
}
const std::string& Account::Nickname() {
    return localData_.serverProfie.nickname;
}
const Account::LocalData& Account::Local() {
    return localData_;
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::BeforeSplash, "Account", [] { Account::OnInitialize(); });

// Shortens the known parts of a sku for the saved game: "body_color_3" becomes "~color_3" and then
// "~&3". Saved games hold these symbols, so changing a pair in the table would make existing saves
// read back as different skus.
std::string Account::SkuToMinimal(std::string sku) {
    for (const auto& [longForm, shortForm] : kSkuForms) sku = ReplaceAll(std::move(sku), longForm, shortForm);
    return sku;
}

// Undoes SkuToMinimal: "~&3" becomes "body_&3" and then "body_color_3". This holds only while no
// sku contains one of the short symbols itself.
std::string Account::MinimalToSku(std::string text) {
    for (const auto& [longForm, shortForm] : kSkuForms)
        text = ReplaceAll(std::move(text), shortForm, longForm);
    return text;
}

void Account::StoreLocalData() {
    Dorvek::SecurePrefs::SetObject(StorageKey, localData_);
}

void Account::LoadLocalData() {
    localData_ = Dorvek::SecurePrefs::GetObject<LocalData>(StorageKey, LocalData{});
}

// The local record must be loaded before the actions run: Login compares the new token with the
// stored one, and GetData looks there for a saved game first.
void Account::OnInitialize() {
    engine::Log::Info("[Account] loading local data file...");
    LoadLocalData();
    Dorvek::Loader::AddAction(20, [] { return LoginAction(); });
    Dorvek::Loader::AddAction(50, [] { return DataAction(); });
}

engine::Task<> Account::LoginAction() {
    Dorvek::Loader::SetCaption(Caption("loader_login_start"));
    // The flag is shared because both the reply callback and the waiting condition hold it. Failed
    // attempts leave it false and retry, so this step ends only after the token and the profile
    // have both arrived.
    auto done = std::make_shared<bool>(false);
    Login([done] { *done = true; });
    co_await engine::WaitUntil([done] { return *done; });
}

engine::Task<> Account::DataAction() {
    Dorvek::Loader::SetCaption(Caption("loader_profile_start"));
    engine::Log::Info("[Account] Loading player data ...");
    auto done = std::make_shared<bool>(false);
    GetData([done](std::string json) {
        Profile::Deserialize(json);
        *done = true;
    });
    co_await engine::WaitUntil([done] { return *done; });
    engine::Log::Info("[Account] Loaded player data.");
    // The handler has to remove itself, but its token is known only once Add has returned. The
    // shared slot is therefore captured first and filled afterwards. Removal keeps a later load
    // from creating a second Account node.
    auto token = std::make_shared<engine::EventToken>(0);
    *token = Dorvek::Loader::OnLoadCompleted().Add([token] {
        Dorvek::Loader::OnLoadCompleted().Remove(*token);
        auto node = engine::Node::Create("Account");
        node->AddComponent<Account>();
        engine::DontDestroyOnLoad(node.get());
    });
}

void Account::Login(std::function<void()> callback) {
    engine::Log::Info("[Account] try to login ...");
    Dorvek::Online::Login(
        Dorvek::Core::GameId(), Dorvek::Core::DeviceId(), 1, [callback](std::optional<std::string> token) {
            if (!token || token->size() < 5) {
                engine::Log::Warning("[Account] login failed: " + Dorvek::Online::Error());
                RetryShown("loader_login_failed", "loader_login_start", [callback] { Login(callback); });
                return;
            }
            // A stored token of another account means this device's account has changed. The
            // callback is not run on this path, so LoginAction keeps waiting and start-up does not
            // go on with the old account's progress.
            if (localData_.token.size() >= 5 && !SameAccount(localData_.token, *token)) {
                Transferred(*token);
                return;
            }
            // This changes memory only. GetProfile writes the token to storage together with the
            // downloaded profile.
            localData_.token = *token;
            GetProfile(callback);
        });
}

void Account::GetProfile(std::function<void()> callback) {
    Dorvek::Online::Profile::Get([callback](bool ok, Dorvek::Online::Profile::Data data) {
        if (!ok) {
            engine::Log::Warning("[Account] the profile download failed: " + Dorvek::Online::Error());
            RetryShown("loader_profile_failed", "loader_login_start", [callback] { GetProfile(callback); });
            return;
        }
        localData_.serverProfie = std::move(data);
        StoreLocalData();
        if (callback) callback();
    });
}

void Account::GetData(std::function<void(std::string)> onCompleted) {
    // Once a saved game has been received, the copy on the device is used at later starts and the
    // server is not asked again. If that copy cannot be read, the profile gets an empty text.
    if (localData_.recievedData) {
        std::string json;
        try {
            json = ConvertPrivateDateToProfileData(localData_.privateData);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[Account] the stored saved game cannot be read: ") + e.what());
        }
        onCompleted(json);
        return;
    }
    Dorvek::Online::Userdata::GetPrivate([onCompleted](bool ok, std::string text) {
        if (!ok) {
            engine::Log::Warning("[Account] the saved game download failed: " + Dorvek::Online::Error());
            RetryShown("loader_data_failed", "loader_profile_start", [onCompleted] { GetData(onCompleted); });
            return;
        }
        localData_.recievedData = true;
        // A text this short holds no saved game, as for a new account. The received mark is still
        // stored, which lets Save upload from now on.
        if (text.size() < 5) {
            StoreLocalData();
            onCompleted("");
            return;
        }
        std::string plain = Dorvek::Utils::DecompressString(text, text);
        std::string json;
        try {
            json = ConvertPrivateDateToProfileData(plain);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[Account] the saved game from the server cannot be read: ") +
                                 e.what());
            onCompleted("");
            return;
        }
        // Kept before the profile takes it, so a crash in between does not fetch and lose it again.
        localData_.privateData = plain;
        // The snapshot is the private text the server is known to hold. Setting it equal to the
        // download means that the next Save uploads only if its own text differs.
        localData_.privateDataSnapshot = plain;
        StoreLocalData();
        onCompleted(json);
    });
}

// Expands the compact saved game into the JSON that Profile::Deserialize reads. It throws on
// incomplete or out-of-range data, so callers must catch; nothing reaches the live profile before
// the whole text has been converted.
std::string Account::ConvertPrivateDateToProfileData(const std::string& json) {
    MinimalProfile minimal = engine::Json::parse(json).get<MinimalProfile>();
    if (minimal.i.size() < 5) throw std::runtime_error("the counters of the saved game are incomplete");
    // The first four entries are counters and must lie between 0 and 1,000,000,000 inclusive, so
    // -1 and 1,000,000,001 are both refused. The fifth entry is the selected car, not a counter.
    for (std::size_t k = 0; k < 4; ++k)
        if (minimal.i[k] < 0 || minimal.i[k] > kMostOfACounter)
            throw std::runtime_error("a counter of the saved game is impossible (" +
                                     std::to_string(minimal.i[k]) + ")");
    Profile::Database db;
    db.sessions = minimal.i[0];
    db.gems = minimal.i[1];
    db.coins = minimal.i[2];
    db.keys = minimal.i[3];
    db.selectedCar = minimal.i[4];
    for (const auto& c : minimal.ic) {
        // ReadFromArray works on a car's full array, so a shorter list is refused before it is
        // read.
        if (c.i.size() < static_cast<std::size_t>(CarModel::ArraySize))
            throw std::runtime_error("a car of the saved game is incomplete");
        std::vector<std::int32_t> a(c.i.begin(), c.i.end());
        auto car = std::make_shared<CarModel>();
        car->ReadFromArray(std::span<const std::int32_t>(a), 0);
        db.cars.push_back(std::move(car));
    }
    for (const auto& sku : minimal.it) db.items.push_back(Profile::Item{MinimalToSku(sku), 0});
    db.challenges = minimal.ch;
    engine::Json out;
    to_json(out, db);
    return out.dump();
}

std::string Account::ConvertProfileDataToPrivateData() {
    Profile::Database db = CurrentDatabase();
    MinimalProfile m;
    // The positions carry the meaning: sessions, gems, coins, keys, selected car.
    // ConvertPrivateDateToProfileData reads them in the same order, so both must change together.
    m.i = {db.sessions.Value(), db.gems.Value(), db.coins.Value(), db.keys.Value(), db.selectedCar.Value()};
    for (const auto& car : db.cars) m.ic.push_back({CarArray(*car)});
    // Only the sku of an item is saved. The other field of Item is set to 0 when the game is read
    // back.
    for (const auto& item : db.items) m.it.push_back(SkuToMinimal(item.sku));
    m.ch = db.challenges;
    return engine::Json(m).dump();
}

// The public text carries the selected car and the cars, but no counters, items or challenges.
std::string Account::ConvertProfileDataToPublicData() {
    Profile::Database db = CurrentDatabase();
    PublicProfile p;
    p.i = {1, db.selectedCar.Value()};
    for (const auto& car : db.cars) p.ic.push_back({CarArray(*car)});
    return engine::Json(p).dump();
}

void Account::Save(std::function<void(bool)> callback, bool sendToServer) {
    // After a transfer has begun, the profile still holds the old account's progress, which must
    // not be stored or uploaded under the new account.
    if (isTransferring_) return;
    try {
        localData_.privateData = ConvertProfileDataToPrivateData();
        localData_.publicData = ConvertProfileDataToPublicData();
    } catch (const std::exception& e) {
        engine::Log::Exception("[Account] the profile cannot be saved", e);
        if (callback) callback(false);
        return;
    }
    StoreLocalData();
    // Before the server's saved game has been received, an upload could overwrite it with a
    // profile that never contained it, so the save stays on the device.
    if (sendToServer && localData_.recievedData) {
        // Texts are compared, not values, so any difference in the JSON counts as a change.
        isProfileModified_ =
            localData_.privateData.size() >= 5 && localData_.privateData != localData_.privateDataSnapshot;
        Upload(std::move(callback));
        return;
    }
    // False here means that nothing was sent to the server; the device copy has been stored.
    if (callback) callback(false);
}

void Account::Upload(std::function<void(bool)> callback) {
    // With nothing new to send, the server already holds this state, so the callback reports
    // success.
    if (!localData_.recievedData || !isProfileModified_) {
        if (callback) callback(true);
        return;
    }
    Profile::Database db = CurrentDatabase();
    // What is confirmed stored is what was sent, not what the profile holds when the reply comes: a
    // change made while the upload is in flight must still count as not uploaded.
    std::string sent = localData_.privateData;
    Dorvek::Online::Userdata::Set(db.gems.Value(), db.coins.Value(), Dorvek::Utils::CompressString(sent, ""),
                                  Dorvek::Utils::CompressString(localData_.publicData, ""),
                                  [callback, sent](bool ok) {
                                      if (ok && !isTransferring_) {
                                          localData_.privateDataSnapshot = sent;
                                          // Suppose text A was sent and a Save stored B before the
                                          // reply. The snapshot becomes A and the flag stays true,
                                          // so B still counts as not uploaded. Without such a Save
                                          // the flag is cleared.
                                          isProfileModified_ = localData_.privateData != sent;
                                          StoreLocalData();
                                      }
                                      if (callback) callback(ok);
                                  });
}

// The new name is kept on the device at once, without waiting for the reply, and the callback runs
// whether or not the server accepted it. The next GetProfile replaces it with the server's name.
void Account::SetNickname(const std::string& nickname, std::function<void()> callback) {
    Dorvek::Online::Profile::SetNickname(nickname, [callback](bool) {
        if (callback) callback();
    });
    localData_.serverProfie.nickname = nickname;
    StoreLocalData();
}

void Account::Transfer(const std::string& username, const std::string& password) {
    Dorvek::Loading::Show(0);
    Dorvek::Online::TranserAccount(username, password, [](std::optional<std::string> token) {
        if (token && token->size() >= 5) {
            Transferred(*token);
            return;
        }
        Dorvek::Loading::Hide();
        Confirm("worng_userpass", nullptr);
    });
}

void Account::Transferred(const std::string& token) {
    // Set before the popup opens, so that a timed save or an upload reply cannot write the old
    // progress while the player reads the message.
    isTransferring_ = true;
    Confirm("transferred_need_close", [token] {
        localData_ = LocalData{};
        Profile::Reset();
        // Storing the new token makes the next login compare against the new account, so the
        // transfer is not announced again.
        localData_.token = token;
        StoreLocalData();
    });
}

// Clears memory only; what SecurePrefs has stored stays there.
void Account::ResetForTests() {
    localData_ = LocalData{};
    isTransferring_ = false;
    isProfileModified_ = false;
    showConfirm = nullptr;
}

void Account::OnCreate() {
    Subscribe(Dorvek::GameManager::OnOpenState(), [](Dorvek::GameState* state) {
        // Only names containing "State_", such as "State_Main", trigger a save. Save skips the
        // upload when nothing has changed.
        if (state != nullptr && state->Name().find("State_") != std::string::npos) Save(nullptr, true);
    });
}

void Account::OnStart() {
    StartRoutine(SaveEveryInterval());
}

engine::Task<> Account::SaveEveryInterval() {
    for (;;) {
        // The wait comes first, so the first timed save happens one full interval after the
        // component starts.
        co_await engine::WaitRealtime(SaveIntervalSeconds);
        Save(nullptr, true);
    }
}

void Account::OnApplicationPause(bool paused) {
    // Saves to the device only, since a network reply may not arrive once the application is
    // paused. The snapshot is untouched, so the next save that may upload still sees the
    // difference.
    if (paused) Save(nullptr, false);
}

void Account::OnApplicationQuit() {
    Save(nullptr, false);
}

}  // namespace game
