// The day's best ghost through the real web server and the game's own client (GhostStore): a run no
// car could drive, a torn record or a huge body is refused with a reason and stored nowhere; a
// plausible run becomes the day's best, a faster one by another player takes its place, a slower one
// changes nothing, and the next day starts without a ghost. The same against the built dorvek-web as
// its own process.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Files.h"
#include "game/gameplay/GhostStore.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/records/MissionType.h"
#include "server/common/GhostRecord.h"
#include "tests/integration/web/WebFixture.h"
#include "tests/support/GhostDrive.h"
#include "tests/support/LocalWebServer.h"

namespace {

using Dorvek::Online;
using game::GhostStore;
using game::MissionType;
namespace ghost = dorvek::ghost;

class GhostRuns : public dorvek::test::WebFixture {
  protected:
    void LogIn(const std::string& device) {
        UseDevice(device);
        bool done = false;
        Online::Login("dorvek", device, 1,
                      [&](std::optional<std::string> token) { done = token.has_value(); });
        ASSERT_TRUE(StepUntil([&] { return done; })) << Online::Error();
    }
    struct Upload {
        bool taken = false, dayBest = false;
        std::string error;
    };
    Upload Send(const ghost::Record& run) {
        std::optional<Upload> result;
        GhostStore::Upload(run, [&](bool taken, bool dayBest) {
            result = Upload{taken, dayBest, Online::Error()};
        });
        EXPECT_TRUE(StepUntil([&] { return result.has_value(); }));
        return result.value_or(Upload{});
    }
    // A raw post of ghost-set.php: the refusal text and its data.
    std::pair<std::string, engine::Json> Post(const engine::Json& body) {
        std::optional<std::pair<std::string, engine::Json>> result;
        Online::DownloadData<engine::Json>(
            "ghost-set.php", body,
            [&](bool ok, engine::Json data) { result.emplace(ok ? "ok" : Online::Error(), data); }, 20, 1);
        EXPECT_TRUE(StepUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<std::string, engine::Json>{});
    }
    struct Best {
        std::optional<ghost::Record> record;
        std::string nickname;
    };
    Best DayBest() {
        std::optional<Best> result;
        GhostStore::Download(MissionType::Speedroad, [&](std::optional<ghost::Record> r, std::string nick) {
            result = Best{std::move(r), std::move(nick)};
        });
        EXPECT_TRUE(StepUntil([&] { return result.has_value(); }));
        return result.value_or(Best{});
    }
    // A run of the real Speedroad at `speed`, as far as checkpoint `upTo`.
    static ghost::Record Speedroad(float speed, std::size_t upTo = 0) {
        const auto* road = game::PlaygroundRoutes::Get().Road("Speedroad");
        std::vector<std::array<float, 3>> points;
        for (const auto& p : *road) points.push_back({p.x, p.y, p.z});
        if (upTo > 0) points.resize(upTo + 1);
        return dorvek::test::DriveThrough(points, speed, static_cast<std::uint8_t>(MissionType::Speedroad));
    }
};

TEST_P(GhostRuns, AnImpossibleRunIsRefusedAndAPlausibleOneBecomesTheDaysBest) {
    ASSERT_NO_FATAL_FAILURE(LogIn("device-A"));
    EXPECT_FALSE(DayBest().record.has_value());

    // Through the walls: straight from the start to the finish, claiming every checkpoint.
    ghost::Record shortcut = Speedroad(40.0f);
    const auto* road = game::PlaygroundRoutes::Get().Road("Speedroad");
    shortcut.samples = dorvek::test::DriveThrough({{road->front().x, road->front().y, road->front().z},
                                                   {road->back().x, road->back().y, road->back().z}},
                                                  40.0f, shortcut.mission)
                           .samples;
    ghost::Record rocket = Speedroad(150.0f);
    for (const ghost::Record* bad : {&shortcut, &rocket}) {
        const Upload refused = Send(*bad);
        EXPECT_FALSE(refused.taken);
        EXPECT_EQ(refused.error, "invalid_ghost");
    }
    EXPECT_FALSE(DayBest().record.has_value()) << "a refused run became the ghost";

    const ghost::Record first = Speedroad(30.0f);
    const Upload taken = Send(first);
    EXPECT_TRUE(taken.taken) << taken.error;
    EXPECT_TRUE(taken.dayBest);
    Best best = DayBest();
    ASSERT_TRUE(best.record.has_value());
    EXPECT_TRUE(ghost::Encode(*best.record) == ghost::Encode(first)) << "the day's best is not the run sent";

    // Another player: a run that got less far does not take the place, a faster whole one does.
    ASSERT_NO_FATAL_FAILURE(LogIn("device-B"));
    const Upload part = Send(Speedroad(45.0f, 10));
    EXPECT_TRUE(part.taken);
    EXPECT_FALSE(part.dayBest);
    const ghost::Record faster = Speedroad(36.0f);
    EXPECT_TRUE(Send(faster).dayBest);
    best = DayBest();
    ASSERT_TRUE(best.record.has_value());
    EXPECT_EQ(best.record->DurationMs(), faster.DurationMs());

    // The first player's slower run again changes nothing.
    ASSERT_NO_FATAL_FAILURE(LogIn("device-A"));
    EXPECT_FALSE(Send(first).dayBest);
    EXPECT_EQ(DayBest().record->DurationMs(), faster.DurationMs());

    serverNow += 86400;
    EXPECT_FALSE(DayBest().record.has_value()) << "yesterday's ghost is today's";
}

TEST_P(GhostRuns, MalformedAndHugeUploadsAreRefusedAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(LogIn("device-A"));
    const std::string good = ghost::ToText(ghost::Encode(Speedroad(30.0f)));
    const std::string torn = ghost::ToText(ghost::Encode(Speedroad(30.0f)).substr(0, 300));
    const struct {
        const char* name;
        engine::Json body;
        const char* msg;
    } cases[] = {
        {"no road", {{"record", good}}, "bad_request"},
        {"an unknown road", {{"road", "Moonroad"}, {"record", good}}, "bad_request"},
        {"a record of another road", {{"road", "Offroad"}, {"record", good}}, "invalid_ghost"},
        {"a record that is not text", {{"road", "Speedroad"}, {"record", 12}}, "bad_request"},
        {"not Base64", {{"road", "Speedroad"}, {"record", "!!!!"}}, "invalid_ghost"},
        {"a torn record", {{"road", "Speedroad"}, {"record", torn}}, "invalid_ghost"},
        {"a record larger than any run",
         {{"road", "Speedroad"}, {"record", std::string(200000, 'A')}},
         "invalid_ghost"},
        // Over the server's body limit: answered 413, a transport failure to the game.
        {"a huge body", {{"road", "Speedroad"}, {"record", std::string(2 << 20, 'A')}}, "server_maintenance"},
    };
    for (const auto& c : cases) {
        const auto [msg, data] = Post(c.body);
        EXPECT_EQ(msg, c.msg) << c.name;
        if (msg == "invalid_ghost")
            EXPECT_TRUE(data.is_string() && !data.get<std::string>().empty()) << c.name;
    }
    EXPECT_FALSE(DayBest().record.has_value());
}

INSTANTIATE_TEST_SUITE_P(Storage, GhostRuns, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// The game's client pointed at the built dorvek-web, started on 127.0.0.1 for the test.
class GhostRunsOnDaemon : public GhostRuns {
  protected:
    void SetUp() override {
        GhostRuns::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        daemon.emplace(root / "daemon");
        ASSERT_TRUE(daemon->Running()) << "dorvek-web did not start";
        Dorvek::Http::ResetForTests();
        ::setenv("DORVEK_ONLINE_DOMAIN", daemon->BaseUrl().c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
    }
    void TearDown() override {
        GhostRuns::TearDown();
        daemon.reset();
    }
    std::optional<dorvek::test::LocalWebServer> daemon;
};

TEST_P(GhostRunsOnDaemon, AnImpossibleRunIsRefusedAndAPlausibleOneBecomesTheDaysBest) {
    ASSERT_NO_FATAL_FAILURE(LogIn("device-A"));
    ghost::Record teleport = Speedroad(30.0f);
    for (std::size_t i = teleport.samples.size() / 2; i < teleport.samples.size(); ++i)
        teleport.samples[i].position[0] += 40.0f;
    const Upload refused = Send(teleport);
    EXPECT_FALSE(refused.taken);
    EXPECT_EQ(refused.error, "invalid_ghost");
    // The daemon logs why, for its operator.
    const auto logged = [this] {
        const auto text = engine::Files::Read(root / "daemon" / "server.log");
        return text && text->find("[Ghost] refused a run of Speedroad") != std::string::npos;
    };
    EXPECT_TRUE(StepUntil(logged, 1.0f / 60.0f, 5.0)) << "no refusal in dorvek-web's log";
    EXPECT_FALSE(DayBest().record.has_value()) << "a refused run became the ghost";

    const ghost::Record run = Speedroad(30.0f);
    const Upload taken = Send(run);
    EXPECT_TRUE(taken.taken) << taken.error;
    EXPECT_TRUE(taken.dayBest);
    const Best best = DayBest();
    ASSERT_TRUE(best.record.has_value());
    EXPECT_TRUE(ghost::Encode(*best.record) == ghost::Encode(run)) << "the day's best is not the run sent";
}

INSTANTIATE_TEST_SUITE_P(Daemon, GhostRunsOnDaemon, ::testing::Values("sqlite"),
                         [](const auto& info) { return info.param; });

}  // namespace
