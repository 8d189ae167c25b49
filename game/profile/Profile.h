#pragma once
// The player's profile: three currencies, the session count, the selected car, the unlocked items and
// the owned cars. It exists in memory only; the account turns it into its saved forms and hands the
// saved data back to Deserialize at start-up. Every change of a currency raises an analytics event.
//
// Balances live in CryptoInts and are never changed in place: each change makes a new one. Queries
// and spends return the shared ResultInt/ResultBool: read `.value` at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "engine/core/Task.h"
#include "framework/storage/CryptoInt.h"
#include "framework/storage/Result.h"
#include "game/records/CarModel.h"
#include "game/records/ChallengeProgress.h"

namespace game {

class Profile {
  public:
    struct Item {
        std::string sku;
        std::int64_t time = 0;
        bool operator==(const Item&) const = default;
    };

    struct Database {
        Dorvek::CryptoInt sessions;
        Dorvek::CryptoInt gems;
        Dorvek::CryptoInt coins;
        Dorvek::CryptoInt keys;
        Dorvek::CryptoInt selectedCar;
        std::vector<Item> items;                    // in the order they were unlocked
        std::vector<CarModelPtr> cars;              // in the order they were acquired; never null
        std::vector<ChallengeProgress> challenges;  // in the order they were first measured
    };

    // The secure-storage key Deserialize reads first (nothing in the game writes it).
    static constexpr std::string_view StorageKey = "Profile.Data";

    static Database& Data();
    // Raised once, on the first session's start-up action (the grant of Game, the radio tutorial).
    static engine::Event<>& OnFirstSession();

    static Dorvek::ResultInt& Gems();
    static Dorvek::ResultInt& Coins();
    static Dorvek::ResultInt& Keys();
    static bool IsFirstSession();

    // Amounts of 0 or less change nothing and raise no event.
    static void EarnGold(int value, std::string_view place, std::string_view item);
    static void EarnMoney(int value, std::string_view place, std::string_view item);
    static void EarnKeys(int value, std::string_view place, std::string_view item);
    // True when spent; false (nothing changed) when the balance is less than `value`.
    static Dorvek::ResultBool& SpendGold(int value, std::string_view place, std::string_view item);
    static Dorvek::ResultBool& SpendMoney(int value, std::string_view place, std::string_view item);
    static Dorvek::ResultBool& SpendKeys(int value, std::string_view place, std::string_view item);

    static std::string Serialize();
    // Loads `json` (when at least 10 characters and valid) over the profile, then counts a session.
    // A bad text is logged and leaves the previous profile. Always returns true.
    static bool Deserialize(const std::string& json);
    // Quits the application, deletes every setting and stored file, and empties the profile.
    static void Reset();
    // Writes the indented JSON of the profile to the log.
    static void Display();

    struct Car {
        static int Selected();
        static void SetSelected(int id);
        // The first owned car whose id is Selected(), or null.
        static CarModelPtr Current();
        static Dorvek::ResultBool& Exist(int id);
        // Keeps `model` itself (not a copy); false when a car with its id is already owned.
        static bool Add(CarModelPtr model);
    };

    struct Items {
        static Dorvek::ResultBool& Exist(std::string_view sku);
        // False when it exists; otherwise appends {sku, time 0}.
        static bool Add(std::string_view sku);
    };

    // Start-up action 100: raises OnFirstSession on the first session, then yields one frame.
    static engine::Task<> StartupAction();
    // Registers StartupAction with the loader.
    static void RegisterStartup();

    static void ResetForTests();
};

void to_json(engine::Json& j, const Profile::Item& item);
void from_json(const engine::Json& j, Profile::Item& item);
void to_json(engine::Json& j, const Profile::Database& data);
void from_json(const engine::Json& j, Profile::Database& data);

}  // namespace game
