/*
 * Holds the profile as one static Database that the functions here reach through Storage(). Earn
 * and Spend replace a balance and then tell Analytics. The JSON functions serve Serialize and
 * Display one way and Deserialize the other. Deserialize also counts the session, and
 * StartupAction judges the first session by that count, so loading has to come before it.
 */
#include "game/profile/Profile.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/localization/LocalKit.h"
#include "framework/storage/SecurePrefs.h"
#include "game/profile/Analytics.h"

namespace game {

using Dorvek::CryptoInt;
using Dorvek::ResultBool;
using Dorvek::ResultInt;

namespace {

// Built on first use, so code running during static initialization gets a finished Database
// whatever the order of the source files.
Profile::Database& Storage() {
    static Profile::Database data;
    return data;
}

engine::Event<>& FirstSession() {
    static engine::Event<> event;
    return event;
}

// A balance stops at the int range instead of wrapping round to a negative (or tiny) amount.
int Saturate(std::int64_t v) {
    // Clamping happens in 64 bits, before the narrowing: 2,147,483,000 + 1,000 gives
    // 2,147,484,000, which is cut to 2,147,483,647.
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

void Earn(CryptoInt& balance, std::string_view currency, int value, std::string_view place,
          std::string_view item) {
    if (value <= 0) return;
    // One operand is widened first because int addition past the limit is undefined behaviour. The
    // balance is replaced before the event goes out, so a sink that reads the profile sees the new
    // amount.
    balance = CryptoInt(Saturate(static_cast<std::int64_t>(balance.Value()) + value));
    Analytics::Earned(currency, value, place, item);
}

ResultBool& Spend(CryptoInt& balance, std::string_view currency, int value, std::string_view place,
                  std::string_view item) {
    const int current = balance.Value();
    // A balance equal to the price is enough: 50 pays 50 and leaves 0, while 49 returns false and
    // raises no event.
    if (current < value) return ResultBool::Set(false);
    balance = CryptoInt(Saturate(static_cast<std::int64_t>(current) - value));
    Analytics::Spent(currency, value, place, item);
    return ResultBool::Set(true);
}

}  // namespace

void to_json(engine::Json& j, const Profile::Item& item) {
    j = engine::Json::object();
    j["sku"] = item.sku;
    j["time"] = item.time;
}

void from_json(const engine::Json& j, Profile::Item& item) {
    const Profile::Item defaults;
    item.sku = j.value("sku", defaults.sku);
    item.time = j.value("time", defaults.time);
}

void to_json(engine::Json& j, const Profile::Database& data) {
    j = engine::Json::object();
    j["sessions"] = data.sessions;
    j["gems"] = data.gems;
    j["coins"] = data.coins;
    j["keys"] = data.keys;
    j["selectedCar"] = data.selectedCar;
    j["items"] = data.items;
    engine::Json cars = engine::Json::array();
    for (const auto& car : data.cars) {
        // Cars are written by value, and a null pointer is left out instead of becoming a null
        // entry.
        if (car) cars.push_back(*car);
    }
    j["cars"] = std::move(cars);
    j["challenges"] = data.challenges;
}

void from_json(const engine::Json& j, Profile::Database& data) {
    // Missing keys keep their defaults, as for every stored record.
    Profile::Database read;
    if (!j.is_object()) throw std::invalid_argument("a profile must be a JSON object");
    if (j.contains("sessions")) j.at("sessions").get_to(read.sessions);
    if (j.contains("gems")) j.at("gems").get_to(read.gems);
    if (j.contains("coins")) j.at("coins").get_to(read.coins);
    if (j.contains("keys")) j.at("keys").get_to(read.keys);
    if (j.contains("selectedCar")) j.at("selectedCar").get_to(read.selectedCar);
    if (j.contains("items")) j.at("items").get_to(read.items);
    if (j.contains("cars")) {
        for (const auto& car : j.at("cars")) {
            if (car.is_null()) continue;
            // Each loaded car is a new CarModel, so a pointer taken before the load still refers
            // to the old object and not to the one now in the profile.
            read.cars.push_back(std::make_shared<CarModel>(car.get<CarModel>()));
        }
    }
    if (j.contains("challenges")) j.at("challenges").get_to(read.challenges);
    // The only write to `data`, made once nothing more can fail in reading; a bad text therefore
    // leaves it as it was.
    data = std::move(read);
}

Profile::Database& Profile::Data() {
    return Storage();
}
engine::Event<>& Profile::OnFirstSession() {
    return FirstSession();
}

ResultInt& Profile::Gems() {
    return Storage().gems.Result();
}
ResultInt& Profile::Coins() {
    return Storage().coins.Result();
}
ResultInt& Profile::Keys() {
    return Storage().keys.Result();
}
bool Profile::IsFirstSession() {
    // True just for a count of exactly 1: a stored 0 becomes 1 in Deserialize, and a stored 1 is
    // already 2 by the time this is asked.
    return Storage().sessions.Value() == 1;
}

void Profile::EarnGold(int value, std::string_view place, std::string_view item) {
    // Names differ between the layers: the currency "gold" is kept in `gems`, and "money" in
    // `coins`.
    Earn(Storage().gems, "gold", value, place, item);
}
void Profile::EarnMoney(int value, std::string_view place, std::string_view item) {
    Earn(Storage().coins, "money", value, place, item);
}
void Profile::EarnKeys(int value, std::string_view place, std::string_view item) {
    Earn(Storage().keys, "key", value, place, item);
}
ResultBool& Profile::SpendGold(int value, std::string_view place, std::string_view item) {
    return Spend(Storage().gems, "gold", value, place, item);
}
ResultBool& Profile::SpendMoney(int value, std::string_view place, std::string_view item) {
    return Spend(Storage().coins, "money", value, place, item);
}
ResultBool& Profile::SpendKeys(int value, std::string_view place, std::string_view item) {
    return Spend(Storage().keys, "key", value, place, item);
}

std::string Profile::Serialize() {
    engine::Json j = Storage();
    return j.dump();
}

bool Profile::Deserialize(const std::string& json) {
    // The current profile is passed as the fallback for the stored one. A good `json` then
    // replaces the result.
    Storage() = Dorvek::SecurePrefs::GetObject<Database>(StorageKey, Storage());
    engine::Log::Info("[Profile] Loading profile from json...");
    // Shorter texts, such as "{}" or "null", are passed over without an error in the log.
    if (json.size() >= 10) {
        try {
            Database loaded = engine::Json::parse(json).get<Database>();
            // The loaded record replaces the profile whole: a key missing from `json` ends up at
            // its default, not at the value held before.
            Storage() = std::move(loaded);
        } catch (const std::exception& e) {
            engine::Log::Exception("[Profile] Can't load profile from json", e);
        }
    }
    // Counted after either source and also after a failed parse, so a saved count of 4 becomes 5.
    // CryptoInts are replaced, not changed in place.
    Storage().sessions = CryptoInt(Storage().sessions.Value() + 1);
    engine::Log::Info("[Profile] Loaded profile from json");
    return true;
}

void Profile::Reset() {
    engine::Device::Quit();
    engine::Settings::DeleteAll();
    engine::Settings::Save();
    Dorvek::SecurePrefs::ClearData();
    // The copy in memory has to go too, or a later Serialize would bring the deleted profile back.
    Storage() = Database{};
}

void Profile::Display() {
    engine::Json j = Storage();
    engine::Log::Info("[Profile] " + j.dump(4));
}

int Profile::Car::Selected() {
    return Storage().selectedCar.Value();
}

void Profile::Car::SetSelected(int id) {
    // The id is not checked against the owned cars; with one that is not owned, Current returns
    // null.
    Storage().selectedCar = CryptoInt(id);
}

CarModelPtr Profile::Car::Current() {
    const int selected = Selected();
    for (const auto& car : Storage().cars) {
        if (car && static_cast<int>(car->id) == selected) return car;
    }
    return nullptr;
}

ResultBool& Profile::Car::Exist(int id) {
    const auto& cars = Storage().cars;
    return ResultBool::Set(
        std::any_of(cars.begin(), cars.end(), [id](const CarModelPtr& car) { return car && car->id == id; }));
}

bool Profile::Car::Add(CarModelPtr model) {
    if (!model) return false;
    if (Exist(model->id).value) return false;
    // Moving empties `model`, so its id has to be looked up before this.
    Storage().cars.push_back(std::move(model));
    return true;
}

ResultBool& Profile::Items::Exist(std::string_view sku) {
    const auto& items = Storage().items;
    return ResultBool::Set(
        std::any_of(items.begin(), items.end(), [sku](const Item& item) { return item.sku == sku; }));
}

bool Profile::Items::Add(std::string_view sku) {
    if (Exist(sku).value) return false;
    Storage().items.push_back(Item{std::string(sku), 0});
    return true;
}

engine::Task<> Profile::StartupAction() {
    Dorvek::Loader::SetCaption(Dorvek::Localization::LocalKit::Get("loader_profile_init"));
    if (IsFirstSession()) {
        OnFirstSession().Invoke("[Profile]");
        engine::Log::Info("[Profile] Invoked first session");
    }
    // This co_await also makes the function a coroutine; without it the body would have to return
    // a Task itself.
    co_await engine::NextFrame();
}

void Profile::RegisterStartup() {
    Dorvek::Loader::AddAction(100, [] { return StartupAction(); });
}

// Action 50 (the saved game) runs before this one, so `sessions` already counts this start-up.
DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "Profile", [] { Profile::RegisterStartup(); });

void Profile::ResetForTests() {
    Storage() = Database{};
    // The event is a static of its own, so handlers from one test would otherwise still be called
    // in the next.
    OnFirstSession().Clear();
}

}  // namespace game
