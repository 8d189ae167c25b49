// The shop, end to end: the real game executable, headless, against the real web server on loopback.
// A player on a new phone buys a car, raises two levels, paints it and fits a vinyl by tapping the
// screens' buttons; after a restart the purchases are still there, both from the phone's own save and,
// on a phone that has only the same device id, from the server's copy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Folders.h"
#include "engine/core/Json.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::ShellQuote;

// Car 1 costs 6000 money; two levels of speed and of acceleration open customization; then the second
// solid paint (id 22) and the second vinyl texture.
// The room panel shows itself on a first session for a few seconds: the script waits it out.
const char* const kShopScript = R"(wait-for State_Main 40
wait-for Popup_InputName 10
wait 1
type Popup_InputName/Input Shopper
tap Popup_InputName/OkButton
wait-gone Popup_InputName 10
wait 7
profile earn money 60000
tap State_Main/NextButton
wait 1.5
tap State_Main/BuyButton
wait 1.5
tap State_Main/UpgradesButton
wait-for State_Upgrades
wait 1.2
tap State_Upgrades/MaxSpeedButton
tap State_Upgrades/Window/UpgradeButton
tap State_Upgrades/Window/UpgradeButton
tap State_Upgrades/AccelerationButton
tap State_Upgrades/Window/UpgradeButton
tap State_Upgrades/Window/UpgradeButton
key Escape
wait-for State_Main
wait 1.2
tap State_Main/CustomizeButton
wait-for State_Customization
wait 1.2
tap State_Customization/BodyButton
wait-for State_Custom_Body
wait 1.2
tap State_Custom_Body/ColorButton
wait-for State_Custom_BodyColor
wait 1.2
tap State_Custom_BodyColor/Solid/Slot_1
tap State_Custom_BodyColor/UnlockButton
key Escape
wait-for State_Custom_Body
wait 1.2
tap State_Custom_Body/VinylButton
wait-for State_Custom_BodyVinyl
wait 1.2
tap State_Custom_BodyVinyl/NextButton
tap State_Custom_BodyVinyl/UnlockButton
key Escape
wait-for State_Custom_Body
key Escape
wait-for State_Customization
key Escape
wait-for State_Main
wait 3
profile display
quit 0
)";

const char* const kShowScript = "wait-for State_Main 40\nwait 1\nprofile display\nquit 0\n";

class ShopSession : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(web_.Running()) << "dorvek-web did not start"; }

    // Runs the game headless on `data` with `script`; returns its exit code, the log in `log`.
    int Run(const fs::path& data, const std::string& script, std::string& log) {
        fs::create_directories(data);
        const fs::path file = data.parent_path() / (data.filename().string() + ".txt");
        if (std::FILE* f = std::fopen(file.string().c_str(), "w")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        // The game's cache apart from the data folder, which lies inside this test's cache: clearing
        // the game's cache must not take the data with it.
        const fs::path cache = data.parent_path() / (data.filename().string() + "-cache");
        const std::string command = "DORVEK_DATA_DIR=" + ShellQuote(data.string()) +
                                    " DORVEK_CACHE_DIR=" + ShellQuote(cache.string()) +
                                    " DORVEK_ONLINE_DOMAIN=" + web_.BaseUrl() + " timeout 150 " +
                                    ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek") +
                                    " --headless --exec-file " + ShellQuote(file.string()) + " 2>&1";
        log.clear();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0) log.append(buf, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The profile JSON that "profile display" logged last.
    static engine::Json Profile(const std::string& log) {
        const std::size_t at = log.rfind("[Profile] {");
        if (at == std::string::npos) return {};
        const std::size_t begin = log.find('{', at);
        int depth = 0;
        for (std::size_t i = begin; i < log.size(); ++i) {
            depth += log[i] == '{' ? 1 : log[i] == '}' ? -1 : 0;
            if (depth == 0) return engine::Json::parse(log.substr(begin, i - begin + 1), nullptr, false);
        }
        return {};
    }

    // The purchases of the shop script are all in `profile`.
    static void ExpectPurchases(const engine::Json& profile, const std::string& where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(profile.is_object());
        EXPECT_EQ(profile["selectedCar"]["c"], 1);
        const engine::Json* car = nullptr;
        for (const auto& c : profile["cars"])
            if (c["id"] == 1) car = &c;
        ASSERT_NE(car, nullptr) << "car 1 was not bought";
        EXPECT_EQ((*car)["upgrades"]["speed"], 2);
        EXPECT_EQ((*car)["upgrades"]["acceleration"], 2);
        EXPECT_EQ((*car)["customization"]["bodyMaterialId"], 22);
        EXPECT_EQ((*car)["customization"]["vinylId"], 1);
        std::vector<std::string> skus;
        for (const auto& item : profile["items"]) skus.push_back(item["sku"]);
        for (const char* sku : {"body_color_1_22", "vinyl_1_1", "ring_1_0"})
            EXPECT_NE(std::find(skus.begin(), skus.end(), sku), skus.end()) << sku;
        // 2000 granted + 60000 earned - 6000 for the car - the levels, paint and vinyl.
        EXPECT_LT(profile["coins"]["c"].get<int>(), 56000 - 500 - 400);
    }

    dorvek::test::LocalWebServer web_{engine::Folders::Cache() / "shop-web"};
};

TEST_F(ShopSession, PurchasesSurviveARestartLocallyAndOnTheServer) {
    const fs::path phone = engine::Folders::Cache() / "phone";
    std::string log;
    ASSERT_EQ(Run(phone, kShopScript, log), 0) << log;
    ExpectPurchases(Profile(log), "right after buying");

    ASSERT_EQ(Run(phone, kShowScript, log), 0) << log;
    EXPECT_NE(log.find("[Account] Loaded player data."), std::string::npos) << log;
    ExpectPurchases(Profile(log), "restarted on the same phone");

    // A phone without the local save but with the same device id starts from the server's copy.
    const fs::path other = engine::Folders::Cache() / "other-phone";
    fs::create_directories(other);
    fs::copy_file(phone / "device-id", other / "device-id");
    ASSERT_EQ(Run(other, kShowScript, log), 0) << log;
    ExpectPurchases(Profile(log), "from the server's saved data");
}

TEST_F(ShopSession, AProfileResetOrClearedDataLeavesAGameThatStartsAgain) {
    // Both clear every stored file; the next start must log in as the same device and reach the
    // main menu (it waited at "logging in" for good with a new device id).
    for (const char* clear : {"profile reset", "clear data\nquit 0"}) {
        SCOPED_TRACE(clear);
        const fs::path phone = engine::Folders::Cache() / ("reset-" + std::to_string(clear[0]));
        std::string log;
        ASSERT_EQ(Run(phone, std::string("wait-for State_Main 40\nwait 1\n") + clear + "\n", log), 0) << log;
        ASSERT_EQ(Run(phone, kShowScript, log), 0) << log;
        EXPECT_NE(log.find("[Account] Loaded player data."), std::string::npos) << log;
    }
}

}  // namespace

// The same phone plays a league match, sees itself on the leaderboard served by dorvek-web, and
// keeps its nickname and league standing over a restart.
const char* const kLeagueScript = R"(wait-for State_Main 40
wait-for Popup_InputName 10
wait 1
type Popup_InputName/Input Sa-m
tap Popup_InputName/OkButton
expect Popup_Confirm
tap Popup_Confirm/OkButton
wait-gone Popup_Confirm
type Popup_InputName/Input Racer9
tap Popup_InputName/OkButton
wait-gone Popup_InputName 10
state State_Leagues
wait-for State_Leagues
wait 2
expect-not Racer9
tap State_Leagues/PlayButton
wait-for State_Playing 30
wait 3
mission jump Speed
autopilot speed
wait 8
mission jump Distance
wait 2
key Escape
wait-for State_Pause
wait 1
tap State_Pause/Home
wait-for State_Main 20
wait 1
state State_Leagues
wait-for State_Leagues
wait 3
expect Racer9
quit 0
)";
const char* const kLeagueAgainScript = R"(wait-for State_Main 40
wait 2
expect-not Popup_InputName
state State_Leagues
wait-for State_Leagues
wait 3
expect Racer9
state State_Settings
wait-for State_Settings
wait 1.5
expect Racer9
quit 0
)";

TEST_F(ShopSession, LeagueMatchReachesTheLeaderboardAndNicknameSurvivesARestart) {
    const fs::path phone = engine::Folders::Cache() / "league-phone";
    std::string log;
    // A refused nickname (a hyphen) is explained, then an accepted one is taken; the match posts
    // league points and the new standing comes back from dorvek-web.
    ASSERT_EQ(Run(phone, kLeagueScript, log), 0) << log;
    ASSERT_EQ(Run(phone, kLeagueAgainScript, log), 0) << log;
}
