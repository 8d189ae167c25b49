// The playground heard offline: the real scene and car, the mixer rendering what a player would hear
// frame by frame (no device), and checks made on the samples themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "framework/GameManager.h"
#include "framework/audio/AudioManager.h"
#include "framework/localization/LocalKit.h"
#include "game/account/Account.h"
#include "game/account/TimeManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarAssembly.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/SoccerBall.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/garage/Garage.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

constexpr int kRate = 44100;
constexpr float kDt = 0.02f;

// The fundamental of `x` (mono) by autocorrelation between 20 and 400 Hz: the shortest lag whose
// correlation comes close to the best one, so a harmonic is not taken for the fundamental.
double Fundamental(const std::vector<float>& x) {
    const int minLag = kRate / 400, maxLag = kRate / 20;
    const int n = int(x.size()) - maxLag;
    if (n <= 0) return 0.0;
    std::vector<double> r(std::size_t(maxLag) + 1, 0.0);
    double energy = 0.0;
    for (int i = 0; i < n; ++i) energy += double(x[std::size_t(i)]) * x[std::size_t(i)];
    if (energy <= 0.0) return 0.0;
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += double(x[std::size_t(i)]) * x[std::size_t(i + lag)];
        r[std::size_t(lag)] = s / energy;
        best = std::max(best, r[std::size_t(lag)]);
    }
    for (int lag = minLag + 1; lag < maxLag; ++lag) {
        const double v = r[std::size_t(lag)];
        if (v >= 0.7 * best && v >= r[std::size_t(lag - 1)] && v >= r[std::size_t(lag + 1)]) {
            // A parabola through the peak and its neighbours places it between samples.
            const double a = r[std::size_t(lag - 1)], c = r[std::size_t(lag + 1)];
            const double d = a - 2 * v + c;
            const double shift = d < 0.0 ? 0.5 * (a - c) / d : 0.0;
            return double(kRate) / (double(lag) + shift);
        }
    }
    return 0.0;
}

double Rms(const std::vector<float>& mono, std::size_t from, std::size_t to) {
    double s = 0.0;
    to = std::min(to, mono.size());
    for (std::size_t i = from; i < to; ++i) s += double(mono[i]) * mono[i];
    return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

// How much of `clip` (resampled to the output rate) is in `mono` from `from` on: the best normalised
// correlation over start lags up to `maxLag` samples.
double Presence(const std::vector<float>& mono, std::size_t from, const engine::AudioClip& clip,
                std::size_t maxLag) {
    const auto& s = clip.Samples();
    const double step = double(clip.SampleRate()) / kRate;
    const std::size_t n = std::size_t(double(clip.Frames()) / step) - 1;
    std::vector<double> ref(n);
    double refEnergy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = double(i) * step;
        const std::size_t i0 = std::size_t(p);
        const double t = p - double(i0);
        const int ch = clip.Channels();
        ref[i] = double(s[i0 * ch]) + (double(s[(i0 + 1) * ch]) - double(s[i0 * ch])) * t;
        refEnergy += ref[i] * ref[i];
    }
    double best = 0.0;
    for (std::size_t lag = 0; lag <= maxLag; lag += 4) {
        double dot = 0.0, e = 0.0;
        for (std::size_t i = 0; i < n && from + lag + i < mono.size(); ++i) {
            const double v = mono[from + lag + i];
            dot += v * ref[i];
            e += v * v;
        }
        if (e > 0.0) best = std::max(best, dot / std::sqrt(e * refEnergy));
    }
    return best;
}

// The engine with the mixer's clock handed to the test, the user's volumes at their defaults, a fresh
// profile and the audio manager; and all of it gone again.
void StartListening() {
    engine::Engine::Init();
    engine::AudioDevice::OpenOffline();
    engine::Settings::DeleteAll();
    PlayInfo::ResetForTests();
    Profile::ResetForTests();
    Dorvek::AudioManager::ResetForTests();
    Dorvek::AudioManager::Create();
}
void StopListening() {
    engine::Engine::Reset();
    engine::AudioDevice::Close();
    engine::Settings::DeleteAll();
    Dorvek::AudioManager::ResetForTests();
    Profile::ResetForTests();
    PlayInfo::ResetForTests();
}

class GameAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartListening();
        TimeManager::ResetForTests();
        TimeManager::SetDeviceClockForTests([] { return 0LL; });
        session = std::make_unique<PlaySession>();
        session->SetRoomChannel(std::make_unique<test::FakeRoom>());
        session->SetCarAssembly(std::make_unique<CarAssembly>());
        scene = engine::Instantiate("Scenes/Playground");
        ASSERT_TRUE(scene);
        ASSERT_TRUE(PlayInfo::player);
        PlayInfo::player->carModel->id = 0;  // the starter car, built by the factory as in the game
        session->LoadPlayground();
        car = Playground::LocalCar();
        ASSERT_NE(car, nullptr);
        Run(1.0);
        mono.clear();
        steps.clear();
    }
    void TearDown() override {
        engine::Engine::Reset();
        session.reset();
        StopListening();
        GameMissionLogic::ResetForTests();
        TimeManager::ResetForTests();
    }

    struct StepRecord {
        std::size_t sample;  // where this step's sound begins in `mono`
        float rpm, speedKmh;
        int gear;
    };
    // Steps the game and renders the sound of each step, as the device would hear it.
    void Run(double seconds, float throttle = 0.0f) {
        std::vector<float> block(std::size_t(kDt * kRate) * 2);
        for (double t = 0; t < seconds; t += kDt) {
            car->SetThrottle(throttle);
            engine::Engine::Step(kDt);
            steps.push_back(
                {mono.size(), car->EngineRpm(), car->ForwardSpeedKmh(), car->Powertrain().Gear()});
            engine::AudioDevice::Mix(block.data(), int(block.size() / 2), kRate);
            for (std::size_t i = 0; i < block.size(); i += 2)
                mono.push_back(0.5f * (block[i] + block[i + 1]));
        }
    }
    std::vector<float> Window(std::size_t from, std::size_t length) const {
        return {mono.begin() + std::ptrdiff_t(from),
                mono.begin() + std::ptrdiff_t(std::min(mono.size(), from + length))};
    }

    std::unique_ptr<PlaySession> session;
    std::shared_ptr<engine::Node> scene;
    engine::CarController* car = nullptr;
    std::vector<float> mono;
    std::vector<StepRecord> steps;
};

TEST_F(GameAudioTest, TheEngineRisesWithSpeedAndAWallHitIsHeardAtContact) {
    auto* sound = car->GetNode().GetComponent<engine::CarEngineSound>();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->engineClip, nullptr);
    EXPECT_FALSE(sound->EngineSource()->Spatial()) << "the local car is heard as it is";
    Dorvek::AudioManager::SetMusicVolume(0.0f);  // the engine alone
    // On the long straight, clear of coins, dirt and walls.
    SpawnPoint* straight = SpawnPoint::Find(MissionType::Speed);
    ASSERT_NE(straight, nullptr);
    car->Transport(straight->GetTransform().Position(), straight->GetTransform().Rotation());
    // Idle, then full throttle. The starter car's loop sounds 100 Hz at 3000 rpm: f0 = rpm / 30.
    Run(1.0);
    Run(6.0, 1.0f);
    ASSERT_GT(car->ForwardSpeedKmh(), 50.0f);
    struct Heard {
        double f0, expected;
        float speed;
        int gear;
    };
    std::vector<Heard> heard;
    constexpr std::size_t kWindow = 8192;
    for (std::size_t i = 5; i + 10 < steps.size(); i += 10) {
        // Windows over a gear change (the rpm falls by a third) tell nothing: skip them.
        const std::size_t last = i + kWindow / std::size_t(kDt * kRate);
        if (last >= steps.size() || steps[last].gear != steps[i].gear) continue;
        float lo = steps[i].rpm, hi = steps[i].rpm, sum = 0.0f;
        for (std::size_t k = i; k <= last; ++k) {
            lo = std::min(lo, steps[k].rpm);
            hi = std::max(hi, steps[k].rpm);
            sum += steps[k].rpm;
        }
        const double rpm = sum / float(last - i + 1);
        if (hi - lo > 0.2 * rpm) continue;
        const double f0 = Fundamental(Window(steps[i].sample, kWindow));
        heard.push_back({f0, rpm / 30.0, steps[i].speedKmh, steps[i].gear});
    }
    ASSERT_GT(heard.size(), 10u);
    for (const Heard& h : heard)
        EXPECT_NEAR(h.f0, h.expected, h.expected * 0.12) << "at " << h.speed << " km/h in gear " << h.gear;
    // In each gear the note climbs with the speed (once the shift's drop in rpm is over); the fastest
    // is far above idle. Only steps the pitch finder can tell apart count (its windows read a note to
    // about 1 %): in a high gear two windows 2 km/h apart may differ by less.
    int climbs = 0;
    for (std::size_t i = 1; i < heard.size(); ++i)
        if (heard[i].gear == heard[i - 1].gear && heard[i].speed > heard[i - 1].speed + 2.0f &&
            heard[i].expected > heard[i - 1].expected * 1.03) {
            EXPECT_GT(heard[i].f0, heard[i - 1].f0) << "gear " << heard[i].gear << " at " << heard[i].speed;
            ++climbs;
        }
    EXPECT_GT(climbs, 5);
    EXPECT_GT(std::max_element(heard.begin(), heard.end(), [](auto& a, auto& b) { return a.f0 < b.f0; })->f0,
              2.5 * heard.front().f0);

    // A wall across the road ahead: the crash is heard the moment the car meets it, not before.
    std::size_t contact = 0;
    const engine::EventToken token = car->OnCrash.Add([&](const engine::Collision&) {
        if (contact == 0) contact = mono.size();  // this step's sound starts here
    });
    auto wall = engine::Node::Create("Wall");
    const glm::vec3 ahead = car->GetTransform().Forward();
    wall->GetTransform().SetPosition(car->GetTransform().Position() + ahead * 14.0f + glm::vec3(0, 1.5f, 0));
    wall->GetTransform().SetRotation(car->GetTransform().Rotation());
    wall->AddComponent<engine::BoxCollider>()->size = glm::vec3(30.0f, 4.0f, 1.0f);
    Run(1.5, 1.0f);
    car->OnCrash.Remove(token);
    ASSERT_GT(contact, 0u) << "the car never hit the wall";
    ASSERT_GT(sound->EffectsSource()->PlayCount(), 0u);
    // 10 ms windows: the loudest within 0.3 s of the contact starts at it, several times the engine's
    // usual level before it.
    const std::size_t ms10 = kRate / 100;
    std::size_t loudest = 0;
    double peak = 0.0;
    std::vector<double> before;
    for (std::size_t at = contact - 30 * ms10; at < contact + 30 * ms10; at += ms10) {
        const double r = Rms(mono, at, at + ms10);
        if (at + ms10 <= contact) before.push_back(r);
        if (r > peak) peak = r, loudest = at;
    }
    std::nth_element(before.begin(), before.begin() + std::ptrdiff_t(before.size() / 2), before.end());
    const double usual = before[before.size() / 2];
    EXPECT_GT(peak, 2.5 * usual);
    EXPECT_GE(loudest + ms10, contact) << "nothing as loud before the contact";
    EXPECT_LE(loudest, contact + 3 * ms10) << "the transient is at the contact";
}

TEST_F(GameAudioTest, AGoalPlaysTheGoalSound) {
    engine::Node* ballNode = scene->FindInDescendants("SoccerBall");
    engine::Node* goalNode = scene->FindInDescendants("GoalRed");
    ASSERT_NE(ballNode, nullptr);
    ASSERT_NE(goalNode, nullptr);
    auto* ball = ballNode->GetComponent<SoccerBall>();
    ASSERT_NE(ball->carImpactSound.Get(), nullptr) << "the ball has its sound nodes";
    ASSERT_NE(ball->objectImpactSound.Get(), nullptr);
    auto goal = engine::AudioClip::Load(Factory::Sounds().footballGoal.at(0));
    ASSERT_NE(goal, nullptr);
    Run(0.5);
    EXPECT_LT(Presence(mono, 0, *goal, 4000), 0.2) << "no goal sound before the goal";
    // The player's ball rolls into the goal.
    ball->Owner = PlayInfo::player;
    const std::size_t at = mono.size();
    ballNode->GetComponent<engine::RigidBody>()->MovePosition(goalNode->GetTransform().Position());
    Run(3.5);
    EXPECT_EQ(PlayInfo::player->stats.soccer, 1);
    EXPECT_GT(Presence(mono, at, *goal, std::size_t(0.5 * kRate)), 0.6) << "the goal sound is what plays";
}

// The main menu over the garage, as a player sees it after start-up: the real factory-built car on
// the stand and the main screen.
class MainMenuAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartListening();
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        session = std::make_unique<PlaySession>();
        session->SetCarAssembly(std::make_unique<CarAssembly>());
        garage = engine::Instantiate("Scenes/Garage");
        ASSERT_NE(Garage::instance, nullptr);
        canvas = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvas->AddComponent<engine::Canvas>());
        PurchaseLogic::UnlockCar(Factory::Cars::CreatBaseModel(0));
        Account::SetNickname("Tester", nullptr);
        Garage::instance->Load();
        Dorvek::GameManager::OpenState("State_Main", false);
    }
    void TearDown() override {
        Dorvek::GameManager::ResetForTests();
        garage.reset();
        engine::Engine::Reset();
        session.reset();
        StopListening();
    }
    // Renders `seconds` of what plays, frame by frame; the largest sample and the RMS.
    std::pair<float, double> Listen(double seconds) {
        std::vector<float> block(735 * 2);
        float peak = 0.0f;
        double sum = 0.0;
        std::size_t n = 0;
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            engine::Engine::Step(1.0f / 60);
            engine::AudioDevice::Mix(block.data(), 735, kRate);
            for (float v : block) {
                peak = std::max(peak, std::abs(v));
                sum += double(v) * v;
            }
            n += block.size();
        }
        return {peak, std::sqrt(sum / double(n))};
    }

    std::unique_ptr<PlaySession> session;
    std::shared_ptr<engine::Node> garage, canvas;
};

TEST_F(MainMenuAudioTest, OnlyTheMusicPlaysInTheMainMenu) {
    const auto [peak, rms] = Listen(3.0);
    EXPECT_GT(rms, 0.01) << "the menu music plays";
    EXPECT_LT(peak, 0.95f);
    ASSERT_NE(Dorvek::AudioManager::currentSource().source.Get(), nullptr);
    EXPECT_EQ(Dorvek::AudioManager::currentTag(), "Menu");
    // The car on the stand is a real one, with its sounds, and it is switched off.
    Car* shown = PlayInfo::player ? PlayInfo::player->car.Get() : nullptr;
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetNode().GetComponent<engine::CarEngineSound>(), nullptr);
    // Without the music what is left is digital silence: nothing else sounds.
    for (auto* s : Dorvek::AudioManager::runner()->GetNode().GetComponents<engine::AudioSource>())
        if (s->Music()) s->SetMute(true);
    Listen(0.05);  // the music glides out over one buffer
    const auto [quietPeak, quietRms] = Listen(2.0);
    EXPECT_EQ(quietPeak, 0.0f);
    EXPECT_EQ(quietRms, 0.0);
}

}  // namespace
}  // namespace game
