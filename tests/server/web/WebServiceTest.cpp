/*
 * Runs the game's API against a real SQLite database without a network: the tests call
 * WebService::Handle with an endpoint, a token and a JSON body, and read the ApiReply. Most tests
 * use a fixture that gives them a fresh folder, a fresh database and a clock they move by hand.
 * They log a device in first, since the token from that login is what the other endpoints ask for.
 * The rest check key handling, period arithmetic and Crypto directly.
 */
#include "server/web/WebService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "server/web/Crypto.h"
#include "server/web/ScoreHash.h"
#include "server/web/Secrets.h"
#include "server/web/ServerLog.h"

namespace {

using dorvek::web::ApiReply;
using dorvek::web::Database;
using dorvek::web::Json;
using dorvek::web::ServerSettings;
using dorvek::web::WebService;

// Holds one service over its own folder and database, with small helpers that build the requests.
// Tests move time by adding to `now`; nothing waits.
class WebServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dorvek::web::ServerLog::SetConsole(false);
        // The process id separates test programs running side by side, the counter separates the
        // fixtures within one of them.
        dir = std::filesystem::temp_directory_path() /
              ("dorvek-web-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        // A low iteration count keeps the many logins quick.
        settings.passwordIterations = 10;
        settings.dataDir = dir.string();
        // The clock reads `now` at the moment the service asks, so a change in a test takes effect
        // with the next call. It captures the fixture, which must therefore outlive the service.
        service = std::make_unique<WebService>(settings, Database::OpenSqlite((dir / "db.sqlite3").string()),
                                               [this] { return now.load(); });
    }
    void TearDown() override {
        // The service goes first, so its database is released before the folder is deleted.
        service.reset();
        std::filesystem::remove_all(dir);
        dorvek::web::ServerLog::SetConsole(true);
    }
    ApiReply Call(const std::string& endpoint, const Json& body, const std::string& token = "") {
        return service->Handle(endpoint, token, body.dump());
    }
    std::string Login(const std::string& device) {
        ApiReply r = Call("login.php", {{"game_id", "dorvek-game1"}, {"device_id", device}});
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns a string.
        EXPECT_TRUE(r.Ok()) << r.msg;
        return r.data.get<std::string>();
    }
    Json Profile(const std::string& token) { return Call("profile-get.php", Json::object(), token).data; }
    // `score` is what the device believes it has and `value` the points it adds. An empty hash
    // means the correct one is computed; passing one lets a test send a hash that does not fit.
    ApiReply Score(const std::string& token, int score, int value, std::string hash = "") {
        if (hash.empty()) hash = dorvek::web::ComputeScoreHash(settings.scoreHash, score, value, "total");
        return Call("league-set-score.php",
                    {{"name", "total"}, {"score", score}, {"value", value}, {"hash", hash}}, token);
    }
    Json Info(const std::string& token) {
        return Call("league-get-info.php", {{"name", "total"}}, token).data;
    }

    static inline int counter = 0;
    std::filesystem::path dir;
    ServerSettings settings;
    // One hour after 1704067200, which the tests expect as the start of the running league period.
    // Adding leagueDurationSeconds therefore lands one hour into the next period.
    std::atomic<std::int64_t> now{1704067200 + 3600};
    std::unique_ptr<WebService> service;
};

TEST_F(WebServiceTest, LoginCreatesOnceAndKeepsTheToken) {
    // The device id decides the account: the same id gets the same token back, another id gets a
    // different one.
    std::string first = Login("device-A");
    EXPECT_EQ(Login("device-A"), first);
    EXPECT_NE(Login("device-B"), first);
    Json p = Profile(first);
    EXPECT_EQ(p["username"].get<std::string>().size(), 8u);
    EXPECT_EQ(p["password"].get<std::string>().size(), 8u);
    // Position 1 is right after the opening brace, so username comes first. Were the keys sorted,
    // "password" would stand before it.
    EXPECT_EQ(p.dump().find("\"username\""), 1u) << "keys in the client's record order";
    // The stored password is neither in the clear nor recoverable without the key.
    auto rows = std::vector<dorvek::web::DbRow>{};
    // The rows are carried out of the transaction so that a failed ASSERT below ends the test, not
    // just the lambda.
    service->Db().Run([&](dorvek::web::DbTransaction& tx) {
        rows = tx.Query("SELECT password_hash, password_sealed FROM accounts WHERE username = $1",
                        {p["username"].get<std::string>()});
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0).find(p["password"].get<std::string>()), std::string::npos);
    EXPECT_EQ(rows[0].Text(1).find(p["password"].get<std::string>()), std::string::npos);
}

TEST_F(WebServiceTest, TheTokenKeyIsKeptInAnOwnerOnlyFileNotInTheDatabase) {
    namespace fs = std::filesystem;
    std::string token = Login("device-A");
    const fs::path keyFile = dir / "token.key";
    ASSERT_TRUE(fs::exists(keyFile));
    // Masks out the owner's bits and requires the rest to be zero: mode 0600 passes, 0640 does
    // not.
    EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    // Opens a second handle on the database the fixture's service is still using; the service
    // built below then takes it over.
    auto db = Database::OpenSqlite((dir / "db.sqlite3").string());
    db->Run([&](dorvek::web::DbTransaction& tx) {
        EXPECT_TRUE(tx.Query("SELECT value FROM server_secrets WHERE name = 'token_secret'").empty());
    });
    // A second server with the same data folder accepts the first one's tokens ...
    WebService second(settings, std::move(db), [this] { return now.load(); });
    EXPECT_TRUE(second.Handle("data-get-private.php", token, "").Ok());
    // ... one with a data folder of its own has a key of its own.
    ServerSettings elsewhere = settings;
    // This folder holds no key file, so the service has to make a new key.
    elsewhere.dataDir = (dir / "elsewhere").string();
    WebService other(elsewhere, Database::OpenSqlite((dir / "other.sqlite3").string()),
                     [this] { return now.load(); });
    // Settings() returns the settings in use, including a key the service made or loaded itself.
    // The keys are compared directly because the refusal below could also come from the account
    // being absent in the other database.
    EXPECT_NE(other.Settings().tokenSecret, second.Settings().tokenSecret);
    EXPECT_EQ(other.Handle("data-get-private.php", token, "").msg, "unauthorized");

    // A key an earlier version kept in the database moves to the file, so its tokens stay valid.
    auto legacy = Database::OpenSqlite((dir / "legacy.sqlite3").string());
    // The table is there before any service has used this file, so opening the database is what
    // creates it.
    legacy->Run([&](dorvek::web::DbTransaction& tx) {
        tx.Query(
            "INSERT INTO server_secrets (name, value) VALUES ('token_secret', 'an-old-key-from-the-db')");
    });
    ServerSettings upgraded = settings;
    upgraded.dataDir = (dir / "upgraded").string();
    WebService moved(upgraded, std::move(legacy), [this] { return now.load(); });
    EXPECT_EQ(moved.Settings().tokenSecret, "an-old-key-from-the-db");
    // Opened again by path, since the earlier handle was moved into the service. The row must be
    // gone: the key is moved, not copied.
    auto after = Database::OpenSqlite((dir / "legacy.sqlite3").string());
    after->Run([&](dorvek::web::DbTransaction& tx) {
        EXPECT_TRUE(tx.Query("SELECT value FROM server_secrets WHERE name = 'token_secret'").empty());
    });
}

TEST(WebSecrets, DevelopmentKeysAreReportedAndKeptOffPublicAddresses) {
    ServerSettings s;
    EXPECT_EQ(dorvek::web::DevelopmentSecretWarnings(s).size(), 1u);
    struct Case {
        std::string host;
        bool ownKey, allow, refused;
    };
    // The columns are host, ownKey, allow and refused. Loopback hosts may run on development keys.
    // Any other host here, including a name such as "lan.example", is refused unless the operator
    // allows those keys or sets a passwordKey.
    const Case cases[] = {
        {"127.0.0.1", false, false, false}, {"localhost", false, false, false},
        {"0.0.0.0", false, false, true},    {"lan.example", false, false, true},
        {"0.0.0.0", false, true, false},    {"0.0.0.0", true, false, false},
    };
    for (const Case& c : cases) {
        ServerSettings t;
        t.host = c.host;
        t.allowDevelopmentKeys = c.allow;
        if (c.ownKey) t.passwordKey = "an-operator-chosen-password-key";
        // ListenRefusal returns the reason as text, and an empty text means the server may listen.
        EXPECT_EQ(!dorvek::web::ListenRefusal(t).empty(), c.refused) << c.host;
    }
    std::string error;
    auto parsed = dorvek::web::ParseServerArguments({"--allow-development-keys", "true"}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_TRUE(parsed->allowDevelopmentKeys);
}

TEST_F(WebServiceTest, TokensAreCheckedAndMissingOrForgedOnesRefused) {
    std::string token = Login("device-A");
    std::string forged = token;
    // Swaps the last character for one that is sure to differ: "0" becomes "1", anything else
    // becomes "0".
    forged.back() = forged.back() == '0' ? '1' : '0';
    // Puts another number before the first dot and keeps the rest, which was made for the first
    // account.
    std::string otherAccount = "2" + token.substr(token.find('.'));
    for (const std::string& bad :
         {std::string(), forged, otherAccount, std::string("1.1"), std::string(5000, 'x')}) {
        // All five bad tokens, from empty to 5000 characters, get the same message and null data,
        // so the reply does not tell what was wrong.
        ApiReply r = Call("data-get-private.php", Json::object(), bad);
        EXPECT_EQ(r.msg, "unauthorized") << bad.substr(0, 40);
        EXPECT_TRUE(r.data.is_null());
    }
    // The genuine token still works after the failed tries.
    EXPECT_TRUE(Call("data-get-private.php", Json::object(), token).Ok());
}

TEST_F(WebServiceTest, TransferMovesTheAccountAndRevokesTheOldDevice) {
    std::string a = Login("device-A");
    Json profile = Profile(a);
    ASSERT_TRUE(Call("data-set.php",
                     {{"gems", 3}, {"golds", 4}, {"private_data", "saved-A"}, {"public_data", "pub"}}, a)
                    .Ok());
    std::string b = Login("device-B");

    // Wrong pairs change nothing.
    EXPECT_EQ(Call("transfer.php", {{"username", profile["username"]}, {"password", "wrong"}}, b).msg,
              "wrong_userpass");
    // An unknown username gets the same answer as a wrong password, so the reply does not reveal
    // which names exist.
    EXPECT_EQ(Call("transfer.php", {{"username", "nobody"}, {"password", "x"}}, b).msg, "wrong_userpass");
    EXPECT_EQ(Call("data-get-private.php", Json::object(), a).data, "saved-A");

    // Upper-case input still matches: the profile screen shows "l" as "L".
    std::string upper = profile["password"].get<std::string>();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ApiReply moved = Call("transfer.php", {{"username", profile["username"]}, {"password", upper}}, b);
    ASSERT_TRUE(moved.Ok()) << moved.msg;
    std::string t = moved.data.get<std::string>();
    EXPECT_EQ(Call("data-get-private.php", Json::object(), t).data, "saved-A");
    // Logging in on device-B now leads to the moved account and returns the token the transfer
    // gave.
    EXPECT_EQ(Login("device-B"), t);
    // Tokens `a` and `t` belong to the same account, yet only the newer one is accepted. The token
    // of device-B's former account stops working as well.
    EXPECT_EQ(Call("data-get-private.php", Json::object(), a).msg, "unauthorized");
    EXPECT_EQ(Call("data-get-private.php", Json::object(), b).msg, "unauthorized");
    // The first device starts over with a new account, so its token differs from the one it kept.
    std::string again = Login("device-A");
    EXPECT_NE(again, a);
    // The new account starts with empty private data; "saved-A" went with the transfer.
    EXPECT_EQ(Call("data-get-private.php", Json::object(), again).data, "");
}

TEST_F(WebServiceTest, RepeatedWrongPasswordsLockTheUsername) {
    std::string a = Login("device-A");
    Json profile = Profile(a);
    std::string b = Login("device-B");
    // Uses up exactly the number of failures the settings allow before the lock.
    for (int i = 0; i < settings.transferFailuresBeforeLock; ++i)
        Call("transfer.php", {{"username", profile["username"]}, {"password", "guess"}}, b);
    // While the lock lasts even the right password is refused, and with a message of its own, so
    // the lock is checked ahead of the password.
    EXPECT_EQ(
        Call("transfer.php", {{"username", profile["username"]}, {"password", profile["password"]}}, b).msg,
        "too_many_attempts");
    // One second past the lock time. The same request then succeeds without anything else being
    // reset.
    now += settings.transferLockSeconds + 1;
    EXPECT_TRUE(
        Call("transfer.php", {{"username", profile["username"]}, {"password", profile["password"]}}, b).Ok());
}

TEST_F(WebServiceTest, HostileInputIsRefusedAndChangesNothing) {
    std::string token = Login("device-A");
    ASSERT_TRUE(Call("profile-set-nickname.php", {{"nickname", "Driver 1"}}, token).Ok());
    ASSERT_TRUE(Call("data-set.php",
                     {{"gems", 1}, {"golds", 2}, {"private_data", "keep"}, {"public_data", "pub"}}, token)
                    .Ok());
    // Taken after valid values were stored, so the comparison at the end also notices a refused
    // request that wrote only some of its fields.
    const Json before = Profile(token);

    struct Case {
        const char* endpoint;
        std::string body;
        const char* msg;
    };
    // Bodies that do not parse, nest too deeply or hold the wrong type get "bad_request"; a
    // nickname that parses but breaks the naming rules gets "invalid_nickname". 99999999999 does
    // not fit into 32 bits, and the large upload is one byte over maxDataBytes.
    const Case cases[] = {
        {"profile-set-nickname.php", "{\"nickname\":", "bad_request"},
        {"profile-set-nickname.php", "[1,2,3]", "bad_request"},
        {"profile-set-nickname.php", std::string(100, '[') + std::string(100, ']'), "bad_request"},
        {"profile-set-nickname.php", R"({"nickname":"x'); DROP TABLE accounts;--"})", "invalid_nickname"},
        {"profile-set-nickname.php", R"({"nickname":"ab"})", "invalid_nickname"},
        {"profile-set-nickname.php", R"({"nickname":"bad-name"})", "invalid_nickname"},
        {"profile-set-nickname.php", "{\"nickname\":\"\xD9\x85\xE2\x80\x8C\xD9\x86\xD9\x85\"}",
         "invalid_nickname"},
        {"profile-set-nickname.php", "{\"nickname\":\"abc\xF0\x9F\x98\x80\"}", "invalid_nickname"},
        {"profile-set-nickname.php", "{\"nickname\":\"ab\xC0\xAF\"}", "bad_request"},
        {"profile-set-nickname.php", R"({"nickname":12})", "bad_request"},
        {"profile-set-nickname.php", R"({"nickname":"abc\u0000def"})", "bad_request"},
        {"data-set.php", R"({"gems":-5,"golds":1,"private_data":"x","public_data":"y"})", "bad_request"},
        {"data-set.php", R"({"gems":"many","private_data":"x"})", "bad_request"},
        {"data-set.php", R"({"gems":99999999999,"private_data":"x"})", "bad_request"},
        {"data-set.php", "{\"private_data\":\"" + std::string(settings.maxDataBytes + 1, 'a') + "\"}",
         "too_large"},
        {"league-set-score.php", R"({"name":"total","score":0,"value":5,"hash":"00"})", "invalid_hash"},
        {"league-get-info.php", R"({"name":"total' OR '1'='1"})", "unknown_league"},
        {"no-such.php", "{}", "not_found"},
    };
    // Calls Handle directly, because Call takes a Json value and could not send the malformed
    // bodies.
    for (const Case& c : cases) {
        ApiReply r = service->Handle(c.endpoint, token, c.body);
        EXPECT_EQ(r.msg, c.msg) << c.endpoint << " " << c.body.substr(0, 60);
    }
    EXPECT_EQ(Profile(token), before);
    // Several refused uploads carried other private data, and none of it replaced "keep".
    EXPECT_EQ(Call("data-get-private.php", Json::object(), token).data, "keep");
    EXPECT_EQ(Info(token)["score"], 0);
}

TEST_F(WebServiceTest, NicknamesInPersianAndWithSqlTextAreStoredAsTheyAre) {
    std::string token = Login("device-A");
    const std::string persian =
        "\xD8\xB1\xD8\xA7\xD9\x86\xD9\x86\xD8\xAF\xD9\x87 \xDB\xB1\xDB\xB2";  // "راننده ۱۲"
    ASSERT_TRUE(Call("profile-set-nickname.php", {{"nickname", persian}}, token).Ok());
    EXPECT_EQ(Profile(token)["nickname"], persian);
    // A space between words and a digit are allowed, while quotes, brackets and a leading space in
    // the checks below are not.
    EXPECT_TRUE(dorvek::web::IsValidNickname("Robert Tables 7", 3, 24));
    EXPECT_FALSE(dorvek::web::IsValidNickname("Robert'); DROP", 3, 24));
    EXPECT_FALSE(dorvek::web::IsValidNickname(" lead", 3, 24));
    // Characters are counted, as the game counts them; no setting admits a name longer than the
    // game's limit, which other players would drop.
    std::string cjk22;
    // 22 characters of 3 bytes make 66 bytes. The name passes a maximum of 24 only because
    // characters are counted, not bytes.
    for (int i = 0; i < 22; ++i) cjk22 += "\xE6\x9D\x8E";
    EXPECT_TRUE(dorvek::web::IsValidNickname(cjk22, 3, 24));
    EXPECT_TRUE(dorvek::web::IsValidNickname(std::string(24, 'x'), 3, 100));
    // The setting allows 100 but 25 characters are refused, so 24 is the ceiling whatever the
    // setting says.
    EXPECT_FALSE(dorvek::web::IsValidNickname(std::string(25, 'x'), 3, 100));
}

TEST_F(WebServiceTest, UploadKeepsStoredTextsWhenANewOneIsEmpty) {
    std::string token = Login("device-A");
    ASSERT_TRUE(Call("data-set.php",
                     {{"gems", 1}, {"golds", 2}, {"private_data", "p1"}, {"public_data", "u1"}}, token)
                    .Ok());
    ASSERT_TRUE(
        Call("data-set.php", {{"gems", 5}, {"golds", 6}, {"private_data", ""}, {"public_data", "u2"}}, token)
            .Ok());
    // An empty text in an upload means "leave it as it is", so the second upload did not erase
    // "p1".
    EXPECT_EQ(Call("data-get-private.php", Json::object(), token).data, "p1");
}

TEST_F(WebServiceTest, ScoresAddUpRefuseReplaysAndRankWithTies) {
    std::string a = Login("A"), b = Login("B"), c = Login("C");
    // The reply holds the new total: 0 stored plus 10 posted.
    EXPECT_EQ(Score(a, 0, 10).data, 10);
    EXPECT_EQ(Score(a, 0, 10).msg, "score_outdated") << "the same post again is a replay";
    // An account gets one post per slot of leagueMinPostSeconds, so the clock has to move before A
    // posts again.
    now += settings.leagueMinPostSeconds;  // the next competition's end
    EXPECT_EQ(Score(a, 10, 5).data, 15);
    now += settings.leagueMinPostSeconds;
    // The stored 15 plus the 1 point posted make 16. The 20 named by the device is accepted, but
    // it is not what the point is added to.
    EXPECT_EQ(Score(a, 20, 1).data, 16) << "a device that knows more than the server is believed";
    // Brings B level with A at 16, which sets up the tie checked below.
    EXPECT_EQ(Score(b, 0, 16).data, 16);
    EXPECT_EQ(Score(c, 0, 3).data, 3);
    // C has just used its slot, so these answers also show that the points and the hash are
    // checked before a post is called outdated. Zero points and one point over the maximum are
    // both refused.
    EXPECT_EQ(Score(c, 3, 0).msg, "invalid_score");
    EXPECT_EQ(Score(c, 3, settings.maxLeaguePointsPerPost + 1).msg, "invalid_score");
    // The hash was made for 20 points but the post says 2, so the points cannot be changed after
    // hashing.
    EXPECT_EQ(Score(c, 3, 2, dorvek::web::ComputeScoreHash(settings.scoreHash, 3, 20, "total")).msg,
              "invalid_hash");

    Json info = Info(c);
    EXPECT_EQ(info["score"], 3);
    // A and B share rank 1 with 16, so the next rank is 3, not 2.
    EXPECT_EQ(info["rank"], 3);
    EXPECT_EQ(info["start_time"], 1704067200);
    EXPECT_EQ(info["duration"], 7 * 24 * 3600);
    EXPECT_EQ(Info(b)["rank"], 1);

    // The range from 0 to 15 leaves out both players with 16. C is the only entry left and still
    // has rank 3, so ranks count the whole league and not just the entries returned.
    ApiReply board =
        Call("league-get-leaderboard.php", {{"name", "total"}, {"min_score", 0}, {"max_score", 15}}, a);
    ASSERT_TRUE(board.Ok());
    ASSERT_EQ(board.data["current"].size(), 1u);
    EXPECT_EQ(board.data["current"][0]["rank"], 3);
    // The username stays empty in the entry of another player.
    EXPECT_EQ(board.data["current"][0]["username"], "");
    board = Call("league-get-leaderboard.php", {{"name", "total"}, {"min_score", 0}, {"max_score", 100}}, a);
    ASSERT_EQ(board.data["current"].size(), 3u);
    EXPECT_EQ(board.data["current"][0]["rank"], 1);
    EXPECT_EQ(board.data["current"][1]["rank"], 1);
    EXPECT_EQ(board.data["current"][2]["rank"], 3);
    // No earlier period has any scores yet.
    EXPECT_TRUE(board.data["last"].empty());
}

TEST_F(WebServiceTest, OneScorePostPerAccountPerMissionSlot) {
    std::string a = Login("A"), b = Login("B");
    // A post that names the score after its own points (so the stored score never exceeds it) and is
    // replayed 50 times within its slot counts once.
    ASSERT_EQ(Score(a, 18, 18).data, 18);
    int counted = 0;
    // Ok() adds 1 for each accepted post, so `counted` stays 0 only if all 50 are refused.
    for (int i = 0; i < 50; ++i) counted += Score(a, 18, 18).Ok();
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(Info(a)["score"], 18);
    // Another account's post in the same slot is its own, and the next slot takes the next post.
    EXPECT_EQ(Score(b, 0, 5).data, 5);
    // One second short of the full wait is still refused, and the last second opens the next slot.
    // The post then adds 3 to 18 and gives 21.
    now += settings.leagueMinPostSeconds - 1;
    EXPECT_EQ(Score(a, 18, 3).msg, "score_outdated");
    now += 1;
    EXPECT_EQ(Score(a, 18, 3).data, 21);
}

TEST_F(WebServiceTest, PeriodRollsOverAndTheRewardIsClaimedOnce) {
    std::string a = Login("A"), b = Login("B");
    Score(a, 0, 19);
    Score(b, 0, 7);
    // Nothing can be claimed while the first period is still running.
    EXPECT_EQ(Call("league-set-rewarded.php", {{"name", "total"}}, a).msg, "no_reward");
    // Moves on by exactly one period, so the scores above become those of the last period.
    now += settings.leagueDurationSeconds;

    Json info = Info(a);
    // Score and rank start again at 0 for the new period, while end_score and end_rank carry the
    // result of the one before.
    EXPECT_EQ(info["score"], 0);
    EXPECT_EQ(info["rank"], 0);
    EXPECT_EQ(info["end_score"], 19);
    EXPECT_EQ(info["end_rank"], 1);
    EXPECT_EQ(info["start_time"], 1704067200 + settings.leagueDurationSeconds);
    EXPECT_EQ(Info(b)["end_rank"], 2);

    Json board =
        Call("league-get-leaderboard.php", {{"name", "total"}, {"min_score", 0}, {"max_score", 100}}, a).data;
    // The finished period moves to "last", and "current" is empty until somebody posts again.
    ASSERT_EQ(board["last"].size(), 2u);
    EXPECT_EQ(board["last"][0]["score"], 19);
    EXPECT_TRUE(board["current"].empty());

    EXPECT_TRUE(Call("league-set-rewarded.php", {{"name", "total"}}, a).Ok());
    EXPECT_EQ(Call("league-set-rewarded.php", {{"name", "total"}}, a).msg, "already_rewarded");
    // Once the reward is claimed the end rank reads 0, so the client sees nothing left to claim. B
    // has not claimed and keeps its rank of 2.
    EXPECT_EQ(Info(a)["end_rank"], 0);
    EXPECT_EQ(Info(b)["end_rank"], 2);
}

TEST(WebServicePeriods, FloorDivisionAroundTheEpoch) {
    ServerSettings s;
    s.leagueEpoch = 1000;
    s.leagueDurationSeconds = 100;
    // No database is needed here, since the period functions work from the settings and the given
    // time.
    WebService service(s, nullptr, [] { return 0; });
    // Integer division in C++ rounds toward zero, which would put 999 into period 0: -1 / 100 is
    // 0. Rounding down gives -1. Likewise 899 is 101 before the epoch and belongs to period -2,
    // while 900 is exactly the start of period -1.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{1000, 0}, {1099, 0}, {1100, 1},
                                                           {999, -1}, {900, -1}, {899, -2}};
    for (auto [t, p] : cases) {
        EXPECT_EQ(service.PeriodAt(t), p) << t;
        // A time lies in its period, start included and end excluded. Period -2 starts at 800, and
        // 899 is below 900.
        EXPECT_LE(service.PeriodStart(p), t);
        EXPECT_GT(service.PeriodStart(p) + 100, t);
    }
}

TEST(WebCrypto, SealingAndPasswordsRoundTripAndDetectTampering) {
    using dorvek::web::Crypto;
    std::string sealed = Crypto::Seal("key-one-0123456789", "abc12345");
    EXPECT_EQ(Crypto::Unseal("key-one-0123456789", sealed), std::string("abc12345"));
    // Unsealing with another key gives no value at all, not a garbled text.
    EXPECT_FALSE(Crypto::Unseal("key-two-0123456789", sealed).has_value());
    std::string tampered = sealed;
    // Replaces one character with a different one, whatever it was before.
    tampered[30] = tampered[30] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(Crypto::Unseal("key-one-0123456789", tampered).has_value());
    // Input far too short to be a sealed text is answered with no value as well.
    EXPECT_FALSE(Crypto::Unseal("key-one-0123456789", "zz").has_value());

    std::string hash = Crypto::HashPassword("secret", 10);
    EXPECT_TRUE(Crypto::VerifyPassword("secret", hash));
    // This check is case-sensitive, so accepting upper-case input in a transfer is not its doing.
    EXPECT_FALSE(Crypto::VerifyPassword("secreT", hash));
    // A stored hash with "x" where the iteration count belongs counts as a mismatch and does not
    // throw.
    EXPECT_FALSE(Crypto::VerifyPassword("secret", "pbkdf2$x$00$00"));
    // The well-known MD5 test value for "abc", which also fixes the output as lower-case
    // hexadecimal.
    EXPECT_EQ(Crypto::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
