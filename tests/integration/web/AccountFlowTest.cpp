// The game's account and league clients against the real web server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/Device.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "framework/Core.h"
#include "framework/GameManager.h"
#include "framework/GameState.h"
#include "framework/Loader.h"
#include "framework/localization/LocalKit.h"
#include "framework/storage/Utils.h"
#include "game/account/Account.h"
#include "game/profile/Profile.h"
#include "game/records/CarModel.h"
#include "server/web/ScoreHash.h"
#include "tests/integration/web/WebFixture.h"

namespace {

using Dorvek::Online;
using game::Account;
using game::Profile;

// Plays the game's static Account, Profile and Online clients against the web server that
// WebFixture runs. A test calls Start, steps until loggedIn is set, calls LoadData, then changes
// Profile and uploads with SaveNow. Answers arrive through callbacks while StepUntil steps the
// engine, so a call followed by no stepping has no result to check yet.
class AccountFlow : public dorvek::test::WebFixture {
  protected:
    void SetUp() override {
        WebFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the clients are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        Account::ResetForTests();
        Profile::ResetForTests();
        // Stands in for the popup: the key is recorded and the close action is held back, so a
        // test decides when, and whether, the player closes it.
        Account::showConfirm = [this](const std::string& key, std::function<void()> onClose) {
            popups.push_back(key);
            closePopup = std::move(onClose);
        };
    }
    void TearDown() override {
        Account::ResetForTests();
        Profile::ResetForTests();
        // The quit request is static engine state, so one left behind by this test would still be
        // set for the next one in the same process.
        engine::Device::ClearQuitRequest();
        WebFixture::TearDown();
    }
    // A start of the game on the current device: stored record, login, saved game into the profile.
    void Start() {
        // Dropping the clients' memory first means that only what the device has stored can carry
        // over from an earlier start.
        Account::ResetForTests();
        Account::showConfirm = [this](const std::string& key, std::function<void()> onClose) {
            popups.push_back(key);
            closePopup = std::move(onClose);
        };
        Profile::ResetForTests();
        Dorvek::Online::ResetForTests();
        // The load hook's read, without registering start-up actions.
        Account::LoadLocalData();
        // Cleared before Login because a test may start the game twice: a true left from the first
        // start would end the second wait at once. Start itself doesn't step, so the caller waits
        // for the flag.
        loggedIn = false;
        Account::Login([this] { loggedIn = true; });
    }
    // Returns true only after the callback has run, by which time the fetched save is already in
    // Profile and can be read on the next line.
    bool LoadData() {
        bool done = false;
        Account::GetData([&](std::string json) {
            Profile::Deserialize(json);
            done = true;
        });
        return StepUntil([&] { return done; });
    }
    // Has three outcomes: true, false, or no value when the callback didn't come within
    // StepUntil's limit. Comparing the result with true therefore fails on a refusal and on
    // silence alike. The final argument asks for the upload; with false, as in the token key test,
    // the save stays on the device.
    std::optional<bool> SaveNow() {
        std::optional<bool> result;
        Account::Save([&](bool ok) { result = ok; }, true);
        StepUntil([&] { return result.has_value(); });
        return result;
    }

    // Keys in the order the popups opened. Start doesn't empty the list, so a test that has
    // already seen a popup clears it before waiting for the next.
    std::vector<std::string> popups;
    // The close action of the latest popup only; a newer popup replaces it.
    std::function<void()> closePopup;
    bool loggedIn = false;
};

TEST_P(AccountFlow, FirstLoginCreatesTheAccountAndTheSaveSurvivesARoundTrip) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    EXPECT_EQ(Account::Username().size(), 8u);
    EXPECT_EQ(Account::Password().size(), 8u);
    ASSERT_TRUE(LoadData());
    EXPECT_TRUE(Account::Local().recievedData);

    Profile::EarnMoney(2000, "t", "t");
    Profile::EarnGold(20, "t", "t");
    auto car = std::make_shared<game::CarModel>();
    Profile::Car::Add(car);
    Profile::Items::Add("body_color_3");
    EXPECT_EQ(SaveNow(), true);
    EXPECT_FALSE(Account::IsProfileModified());
    // Nothing changed: the second save sends nothing and reports true.
    EXPECT_EQ(SaveNow(), true);

    // The server keeps the compressed form.
    std::optional<std::string> stored;
    Online::Userdata::GetPrivate([&](bool ok, std::string text) {
        if (ok) stored = text;
    });
    ASSERT_TRUE(StepUntil([&] { return stored.has_value(); }));
    // The two checks belong together: the stored text must differ from the plain save, and
    // unpacking it must give exactly that save back.
    EXPECT_NE(*stored, Account::Local().privateData);
    EXPECT_EQ(Dorvek::Utils::DecompressString(*stored, ""), Account::Local().privateData);

    // A fresh install on the same device fetches it back.
    std::string before = Profile::Serialize();
    // The device is switched to a name that has stored nothing yet, then the id alone is set back
    // to device-A. The login can thus find the account only by the device id, and the coins can
    // come only from the server.
    UseDevice("device-A-reinstalled");
    Dorvek::Core::Instance().deviceId = "device-A";
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(Profile::Coins().value, 2000);
    EXPECT_EQ(Profile::Items::Exist("body_color_3").value, true);
    EXPECT_TRUE(popups.empty());
}

TEST_P(AccountFlow, ASecondDeviceTakesTheAccountOverAndTheFirstIsTold) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    ASSERT_TRUE(LoadData());
    Profile::EarnMoney(777, "t", "t");
    ASSERT_EQ(SaveNow(), true);
    // Copied now, because the next Start resets Account and logs in as another user.
    const std::string username = Account::Username(), password = Account::Password();

    UseDevice("device-B");
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    EXPECT_NE(Account::Username(), username);

    // Wrong pair first: refused, nothing changes.
    Account::Transfer(username, "wrong-password");
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    EXPECT_EQ(popups.back(), "worng_userpass");
    EXPECT_FALSE(Account::IsTransferring());

    popups.clear();
    Account::Transfer(username, password);
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    EXPECT_EQ(popups.back(), "transferred_need_close");
    ASSERT_TRUE(closePopup);
    closePopup();
    // Cleared right after the popup's close action so that the same process can go on to play
    // device B's next start.
    engine::Device::ClearQuitRequest();

    // Device B's next start: the moved account and its saved game.
    popups.clear();
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    EXPECT_EQ(Account::Username(), username);
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(Profile::Coins().value, 777);
    EXPECT_TRUE(popups.empty());

    // Device A's next start: its stored token no longer matches, so the popup opens and start-up waits.
    UseDevice("device-A");
    Start();
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    EXPECT_EQ(popups.back(), "transferred_need_close");
    // Start set this to false, so it still being false once the popup is open shows that the login
    // callback was held back.
    EXPECT_FALSE(loggedIn);
}

// The operator gives the server a new token key: every token it signed is void, so the game logs in
// again and gets a new token for the same account. That is no transfer: no popup, the same account,
// and the progress not yet uploaded is still there.
TEST_P(AccountFlow, ANewTokenKeyOnTheServerMeansLoggingInAgainNotLosingTheAccount) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    ASSERT_TRUE(LoadData());
    // The 300 coins are uploaded and the 21 are stored on the device only. After the restart the
    // test expects 300 + 21 = 321; a start that took the server's copy over the local one would
    // show 300.
    Profile::EarnMoney(300, "t", "t");
    ASSERT_EQ(SaveNow(), true);
    Profile::EarnMoney(21, "t", "t");
    Account::Save(nullptr, false);  // kept on the device only: not uploaded yet
    const std::string username = Account::Username(), token = Account::Local().token;

    // The port is read before the stop and given to the new server, so the game's address for it
    // stays valid. Idle connections are closed first, so that no later request goes out on one
    // that belonged to the old server. The rest of the settings are kept, and with them the stored
    // accounts; only the token key changes.
    const int port = server->Port();
    engine::HttpTransfer::CloseIdleConnections();
    server->Stop();
    settings.port = port;
    settings.tokenSecret = "a-new-token-key-for-every-device";
    server = std::make_unique<dorvek::web::WebServer>(settings, [this] { return serverNow.load(); });
    ASSERT_TRUE(server->Start());

    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; })) << "popups: " << popups.size();
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(Account::IsTransferring());
    EXPECT_EQ(Account::Username(), username);
    EXPECT_NE(Account::Local().token, token) << "the token signed with the old key is replaced";
    ASSERT_TRUE(LoadData());
    EXPECT_EQ(Profile::Coins().value, 321);
    // And the new token works for the upload that was still owed.
    ASSERT_EQ(SaveNow(), true);
}

// A server that is down, or that takes a request and never answers: start-up says so on the loading
// screen and asks again, and goes on once the server answers.
TEST_P(AccountFlow, FailedStartUpStepsSaySoAndRetry) {
    // No caption counts as an empty text. Captions are compared with the looked-up text, not with
    // a literal, so the check doesn't depend on the language in use.
    const auto caption = [] { return Dorvek::Loader::Caption().value_or(""); };
    const auto text = [](const char* key) { return Dorvek::Localization::LocalKit::Get(key); };
    Dorvek::Loader::ResetForTests();
    const int port = server->Port();
    engine::HttpTransfer::CloseIdleConnections();
    server->Stop();
    Start();
    ASSERT_TRUE(StepUntil([&] { return caption() == text("loader_login_failed"); })) << caption();
    settings.port = port;
    server = std::make_unique<dorvek::web::WebServer>(settings, [this] { return serverNow.load(); });
    ASSERT_TRUE(server->Start());
    // Nothing calls Start again here: the login that completes is the one already running, through
    // its own retry.
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }, 1.0f / 60.0f, 20.0));

    // The saved game from a server that accepts the connection and says nothing.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Zeroed, so the port is 0 and bind lets the kernel pick a free one; getsockname then reads it
    // back for the address given to the game.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    socklen_t len = sizeof sa;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&sa), &len);
    ::setenv("DORVEK_ONLINE_DOMAIN", ("http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/").c_str(),
             1);
    // Carried across the reset of Core, so that the request below still goes out under the same
    // device id.
    const std::string device = Dorvek::Core::DeviceId();
    Dorvek::Core::ResetForTests();
    Dorvek::Core::SetCheckInternetConnection(false);
    Dorvek::Core::Instance().deviceId = device;
    std::vector<int> taken;
    // Takes in every waiting connection and returns the total so far. The descriptors stay open
    // until the end, because closing one would show the client a lost connection instead of
    // silence. A total of 2 means the first request and a repeat.
    const auto accepted = [&] {
        for (int fd; (fd = ::accept4(silent, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) taken.push_back(fd);
        return taken.size();
    };
    bool done = false;
    Account::GetData([&](std::string) { done = true; });
    // Game time runs at a second a step: the 60 s timeout passes within a few real seconds.
    ASSERT_TRUE(StepUntil([&] { return caption() == text("loader_data_failed"); }, 1.0f, 20.0)) << caption();
    EXPECT_FALSE(done);
    EXPECT_TRUE(StepUntil([&] { return accepted() >= 2; }, 1.0f, 20.0)) << "asked again: " << accepted();
    for (int fd : taken) ::close(fd);
    ::close(silent);
}

TEST_P(AccountFlow, LeaguePeriodRollsOverAndTheRewardIsClaimedOnce) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));

    std::optional<int> newScore;
    // The numbers are the score the post starts from and the points it adds: 0 + 17 gives the 17
    // expected below.
    Online::League::SetScore("total", 0, 17, Online::League::Salt(), [&](bool ok, int v) {
        if (ok) newScore = v;
    });
    ASSERT_TRUE(StepUntil([&] { return newScore.has_value(); }));
    EXPECT_EQ(*newScore, 17);

    // A bad hash (a wrong salt) is refused and adds nothing.
    std::optional<bool> refused;
    Online::League::SetScore("total", 17, 19, "not-the-salt", [&](bool ok, int) { refused = ok; });
    ASSERT_TRUE(StepUntil([&] { return refused.has_value(); }));
    EXPECT_FALSE(*refused);
    EXPECT_EQ(Online::Error(), "invalid_hash");

    // A replay of the first post, and a second post in the same mission slot: both outdated, and the
    // stored score stays.
    for (int from : {0, 17}) {
        // Without the reset, the value from the previous post would satisfy the wait at once, and
        // the old answer would be checked again.
        refused.reset();
        Online::League::SetScore("total", from, 3, Online::League::Salt(),
                                 [&](bool ok, int) { refused = ok; });
        ASSERT_TRUE(StepUntil([&] { return refused.has_value(); }));
        EXPECT_FALSE(*refused) << "from " << from;
        EXPECT_EQ(Online::Error(), "score_outdated") << "from " << from;
    }

    // Moves the server's clock one whole period on, so the league ends without waiting. The 17
    // points then have to appear as the ended period's score, with the new one at 0; this also
    // shows that the refused posts added nothing.
    serverNow += settings.leagueDurationSeconds;
    std::optional<Online::League::LeagueInfo> info;
    Online::League::GetInfo("total", [&](bool ok, Online::League::LeagueInfo i) {
        if (ok) info = i;
    });
    ASSERT_TRUE(StepUntil([&] { return info.has_value(); }));
    EXPECT_EQ(info->score, 0);
    EXPECT_EQ(info->end_score, 17);
    EXPECT_EQ(info->end_rank, 1);
    EXPECT_EQ(info->duration, settings.leagueDurationSeconds);
    EXPECT_LE(info->start_time, serverNow.load());

    std::optional<Online::League::Leaderboard> board;
    Online::League::GetLeaderboard("total", 0, 1000, [&](bool ok, Online::League::Leaderboard b) {
        if (ok) board = b;
    });
    ASSERT_TRUE(StepUntil([&] { return board.has_value(); }));
    ASSERT_EQ(board->last.size(), 1u);
    EXPECT_EQ(board->last[0].score, 17);

    std::vector<bool> claims;
    Online::League::SetRewarded("total", [&](bool ok) { claims.push_back(ok); });
    // The first claim must be answered before the second is sent, so that the order of the answers
    // is certain: true, then false.
    ASSERT_TRUE(StepUntil([&] { return claims.size() == 1; }));
    Online::League::SetRewarded("total", [&](bool ok) { claims.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return claims.size() == 2; }));
    EXPECT_EQ(claims, (std::vector<bool>{true, false}));
    EXPECT_EQ(Online::Error(), "already_rewarded");
}

TEST(WebSharedSettings, GameAndServerHashTextsAgree) {
    Dorvek::Online::ResetForTests();
    dorvek::web::ServerSettings s;
    const auto& t = Online::League::Texts();
    EXPECT_EQ(t.prefix, s.scoreHash.prefix);
    EXPECT_EQ(t.separator, s.scoreHash.separator);
    EXPECT_EQ(t.separator2, s.scoreHash.separator2);
    EXPECT_EQ(t.salt, s.scoreHash.salt);
    // The lengths are pinned too, since the comparisons above would still hold if both sides were
    // changed alike.
    EXPECT_EQ(t.prefix.size(), 7u);
    EXPECT_EQ(t.separator.size(), 3u);
    EXPECT_EQ(t.separator2.size(), 2u);
    EXPECT_EQ(t.salt.size(), 12u);
    EXPECT_EQ(Online::League::ComputeHash(12, 5, "total", t.salt),
              dorvek::web::ComputeScoreHash(s.scoreHash, 12, 5, "total"));
}

// Runs each AccountFlow test once per storage, with the value as the end of the test's name. gtest
// accepts only letters, digits and underscores there, so a new value must keep to them.
INSTANTIATE_TEST_SUITE_P(Storage, AccountFlow, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

// A suite of its own, so that these tests can be run on fewer storages than AccountFlow's.
class SaveMoments : public AccountFlow {};

TEST_P(SaveMoments, OpeningAStateUploadsAndPausingOnlyStores) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    ASSERT_TRUE(LoadData());
    auto node = engine::Node::Create("Account");
    node->AddComponent<Account>();
    // Gives the new component a frame before the first event is raised.
    engine::Engine::Step(0.016f);

    auto requestsNow = [&] { return server->RequestCount(); };
    // A popup's opening saves nothing to the server; a state's does, once the profile changed.
    auto popupNode = engine::Node::Create("Popup_Reward");
    auto* popup = popupNode->AddComponent<Dorvek::GameState>();
    auto stateNode = engine::Node::Create("State_Main");
    auto* state = stateNode->AddComponent<Dorvek::GameState>();
    // In this test the two objects differ only in their node's name, so the name is all that tells
    // a popup from a state when they open.
    popupNode->SetName("Popup_Reward");
    stateNode->SetName("State_Main");

    Profile::EarnMoney(321, "t", "t");
    std::uint64_t before = requestsNow();
    Dorvek::GameManager::OnOpenState().Invoke(popup);
    // Steps for a while even though nothing should happen, so that a request sent by mistake has
    // time to reach the server's count.
    StepFor(0.3);
    EXPECT_EQ(requestsNow(), before);
    EXPECT_TRUE(Account::Local().privateDataSnapshot.empty());

    Dorvek::GameManager::OnOpenState().Invoke(state);
    ASSERT_TRUE(StepUntil([&] { return !Account::Local().privateDataSnapshot.empty(); }));
    EXPECT_EQ(Account::Local().privateDataSnapshot, Account::Local().privateData);
    EXPECT_FALSE(Account::IsProfileModified());

    // Pausing stores the change locally and sends nothing.
    Profile::EarnMoney(5, "t", "t");
    before = requestsNow();
    engine::Engine::ApplicationPause(true);
    StepFor(0.3);
    EXPECT_EQ(requestsNow(), before);
    // Read back from storage, not from memory, to show that the pause wrote it. The snapshot
    // equalled the save after the upload above, so the difference now is the 5 coins not yet sent.
    auto stored = Dorvek::SecurePrefs::GetObject<Account::LocalData>(Account::StorageKey, {});
    EXPECT_NE(stored.privateData, stored.privateDataSnapshot);
    EXPECT_EQ(stored.privateData, Account::Local().privateData);
}

INSTANTIATE_TEST_SUITE_P(Storage, SaveMoments, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

class StartupActions : public AccountFlow {};

TEST_P(StartupActions, LoginAndDataActionsFillTheProfileAndCreateTheAccountObject) {
    Dorvek::Loader::ResetForTests();
    Account::LoadLocalData();
    auto login = engine::Tasks::Run(Account::LoginAction(), "login");
    // Checked before any step, so the action must set its caption as soon as it is run, not on a
    // later frame.
    EXPECT_EQ(Dorvek::Loader::Caption().value_or(""),
              Dorvek::Localization::LocalKit::Get("loader_login_start"));
    ASSERT_TRUE(StepUntil([&] { return login->done; }));
    EXPECT_FALSE(Account::Username().empty());

    auto data = engine::Tasks::Run(Account::DataAction(), "data");
    ASSERT_TRUE(StepUntil([&] { return data->done; }));
    EXPECT_TRUE(Account::Local().recievedData);
    EXPECT_EQ(Profile::Data().sessions.Value(), 1) << "the profile was deserialized once";

    // Raised by hand, as no real loading runs here; the persistent Account node is looked for only
    // after this event and one more step.
    Dorvek::Loader::OnLoadCompleted().Invoke();
    engine::Engine::Step(0.016f);
    engine::Node* node = engine::World::FindNode("Account");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->GetComponent<Account>(), nullptr);
    EXPECT_TRUE(node->IsPersistent());
    // TearDown doesn't reset the Loader, so the test does it itself to leave no caption or actions
    // to the next one.
    Dorvek::Loader::ResetForTests();
}

INSTANTIATE_TEST_SUITE_P(Storage, StartupActions, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

}  // namespace
