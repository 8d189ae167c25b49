// Challenge claims on both stores (PostgreSQL: a real server started for this program): an account
// claims a listed challenge once, a second claim is refused and changes nothing, another account
// still can, and only challenges listed in the configs folder can be claimed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server/web/ChallengeClaims.h"
#include "server/web/Database.h"
#include "server/web/ServerLog.h"
#include "server/web/WebService.h"
#include "tests/support/ThrowawayPostgres.h"

namespace {

namespace fs = std::filesystem;
using dorvek::web::Json;

class ChallengeClaims : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dorvek::web::ServerLog::SetConsole(false);
        dir = fs::temp_directory_path() / ("dorvek-claims-" + GetParam() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "configs" / "1");
        std::ofstream(dir / "configs" / "1" / "challenges.txt")
            << R"({"challenges": [{"id": "hat_trick"}, {"id": "drift_master"}]})";
        settings.dataDir = dir.string();
        settings.configsDir = (dir / "configs").string();
        settings.passwordIterations = 1;
        if (GetParam() == "postgresql") {
            auto& pg = dorvek::test::ThrowawayPostgres::ForTests();
            if (!pg.Available() && pg.Missing()) GTEST_SKIP() << pg.Why();
            ASSERT_TRUE(pg.Available()) << pg.Why();
            settings.databaseUrl = pg.NewDatabaseUrl();
        }
        Open();
    }
    void TearDown() override {
        service.reset();
        fs::remove_all(dir);
        dorvek::web::ServerLog::SetConsole(true);
    }
    void Open() {
        service.reset();
        service =
            std::make_unique<dorvek::web::WebService>(settings, dorvek::web::Database::Open(settings, 4),
                                                      [] { return std::int64_t{1704067200 + 100}; });
    }
    std::string Login(const std::string& device) {
        return service->Handle("login.php", "", Json{{"game_id", "g"}, {"device_id", device}}.dump())
            .data.get<std::string>();
    }
    std::string Claim(const std::string& token, const std::string& body) {
        return service->Handle("challenge-set-rewarded.php", token, body).msg;
    }
    std::string Claim(const std::string& token, const std::string& id, const std::string& version) {
        return Claim(token, Json{{"id", id}, {"version", version}}.dump());
    }
    fs::path dir;
    dorvek::web::ServerSettings settings;
    std::unique_ptr<dorvek::web::WebService> service;
};

TEST_P(ChallengeClaims, OncePerAccountAndChallengeAcrossARestart) {
    const std::string a = Login("a"), b = Login("b");
    EXPECT_EQ(Claim(a, "hat_trick", "1"), "ok");
    EXPECT_EQ(Claim(a, "hat_trick", "1"), "already_rewarded");
    EXPECT_EQ(Claim(a, "drift_master", "1"), "ok") << "each challenge is its own claim";
    EXPECT_EQ(Claim(b, "hat_trick", "1"), "ok") << "each account is its own claim";
    // The record is the store's: a restarted server still refuses.
    Open();
    EXPECT_EQ(Claim(a, "hat_trick", "1"), "already_rewarded");
    EXPECT_EQ(Claim(b, "drift_master", "1"), "ok");
}

TEST_P(ChallengeClaims, RefusesWhatIsNotAListedChallenge) {
    const std::string a = Login("a");
    struct Case {
        const char* body;
        const char* msg;
    };
    for (const Case& c : {
             Case{R"({"id": "no_such", "version": "1"})", "unknown_challenge"},
             Case{R"({"id": "hat_trick", "version": "2"})", "unknown_challenge"},  // no file for it
             Case{R"({"id": "hat_trick", "version": ".."})", "unknown_challenge"},
             Case{R"({"id": "hat_trick", "version": "../1"})", "unknown_challenge"},
             Case{R"({"id": "hat_trick"})", "unknown_challenge"},
             Case{R"({"id": 7, "version": "1"})", "bad_request"},
             Case{R"({"id": "hat_trick", "version": 1})", "bad_request"},
             Case{R"(["hat_trick"])", "bad_request"},
         })
        EXPECT_EQ(Claim(a, c.body), c.msg) << c.body;
    EXPECT_EQ(Claim("1.1.forged", "hat_trick", "1"), "unauthorized");
    // None of the refusals counted as the claim.
    EXPECT_EQ(Claim(a, "hat_trick", "1"), "ok");
    // A list the operators broke claims nothing until it is whole again.
    std::ofstream(dir / "configs" / "1" / "challenges.txt") << R"({"challenges": )";
    EXPECT_EQ(Claim(a, "drift_master", "1"), "unknown_challenge");
}

INSTANTIATE_TEST_SUITE_P(Stores, ChallengeClaims, ::testing::Values("sqlite", "postgresql"));

}  // namespace
