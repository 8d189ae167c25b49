/*
 * Keeps the list of challenges in force, moves the player's progress on them as missions end, and
 * pays their rewards. Stored and downloaded lists both pass through SetList, which drops entries
 * that break the rules. Progress lives in the profile, matched to a challenge by id, so replacing
 * the list loses none of it. Install loads the stored list, then subscribes to mission changes and
 * starts a poll for Speedroad finishes. A claim pays only after the server has answered.
 */
#include "game/gameplay/Challenges.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "framework/Core.h"
#include "framework/LoadPhases.h"
#include "framework/online/Http.h"
#include "framework/online/Online.h"
#include "framework/storage/SecurePrefs.h"
#include "game/account/Account.h"
#include "game/account/Config.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/profile/Profile.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayInfo.h"

namespace game {

namespace {

constexpr int kMaxTarget = 1000000;
constexpr int kMaxReward = 1000000;
// Both text limits count bytes, so a title in a non-Latin script reaches its limit in fewer
// characters.
constexpr std::size_t kMaxTitleBytes = 120;
constexpr std::size_t kMaxGoalBytes = 400;

// Each kind must match a string passed to Update below; one added only here would be listed but
// never progress.
const std::set<std::string>& Kinds() {
    static const std::set<std::string> kinds = {"soccer_goals_match", "drift_points", "coin_points",
                                                "road_checkpoints", "speedroad_seconds"};
    return kinds;
}

std::vector<Challenge>& Current() {
    static std::vector<Challenge> list;
    return list;
}

bool IsId(const std::string& id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Why a listed challenge cannot be shown, or nothing when it can.
std::optional<std::string> Refusal(const Challenge& c) {
    if (!IsId(c.id)) return "its id is not 1 to 32 of a-z, 0-9, _ and -";
    if (Kinds().count(c.kind) == 0) return "this game does not measure \"" + c.kind.substr(0, 40) + "\"";
    if (c.target < 1 || c.target > kMaxTarget) return "its target is outside 1..1000000";
    for (int amount : {c.coins, c.gems, c.keys})
        if (amount < 0 || amount > kMaxReward) return "a reward is outside 0..1000000";
    if (c.title.empty() || c.title.size() > kMaxTitleBytes || c.goal.size() > kMaxGoalBytes)
        return "its title or goal is empty or too long";
    return std::nullopt;
}

// Adds an empty record for an unknown id. Adding may invalidate references returned earlier, so
// finish with one before asking for the next.
ChallengeProgress& Record(const std::string& id) {
    auto& records = Profile::Data().challenges;
    for (auto& r : records)
        if (r.id == id) return r;
    records.push_back(ChallengeProgress{id, 0, false});
    return records.back();
}

// A mission's figure, rounded down and kept within int.
int Whole(float figure) {
    // Written as a negated comparison so that NaN gives 0 too, like zero and negative figures.
    // 12.9 becomes 12.
    if (!(figure > 0.0f)) return 0;
    return static_cast<int>(std::min<double>(figure, std::numeric_limits<int>::max()));
}

int AddCapped(int progress, int amount, int target) {
    // Adds in long long so the sum cannot overflow before the cap applies: 900 plus 250 towards
    // 1000 gives 1000.
    return static_cast<int>(std::min<long long>(static_cast<long long>(progress) + amount, target));
}

std::optional<engine::EventToken>& MissionToken() {
    static std::optional<engine::EventToken> token;
    return token;
}

// The argument is ignored. Current() is taken as the mission just finished, which holds only while
// the event is raised before Current() moves on.
void OnNextMission(const GameMission&) {
    const GameMission* finished = GameMissionLogic::Current();
    if (finished == nullptr || !PlayInfo::player) return;
    if (Challenges::RecordMission(finished->Type, PlayInfo::player->stats)) Account::Save(nullptr, false);
}

// Runs without end on real time, so a finish may be noticed about a quarter of a second late. It
// saves only when a record changed.
engine::Task<> WatchSpeedroad() {
    for (;;) {
        co_await engine::WaitRealtime(0.25);
        if (Challenges::CheckSpeedroadFinish()) Account::Save(nullptr, false);
    }
}

}  // namespace

const std::vector<Challenge>& Challenges::List() {
    return Current();
}

// The pointer leads into the current list and dangles once SetList replaces it; copy the challenge
// to keep it longer, as Claim does.
const Challenge* Challenges::Find(const std::string& id) {
    for (const auto& c : Current())
        if (c.id == id) return &c;
    return nullptr;
}

// An unreadable document returns false and leaves the current list as it was. A bad entry costs
// only itself, and an empty array is valid and clears the list.
bool Challenges::SetList(const std::string& text) {
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("challenges") || !j["challenges"].is_array()) {
        engine::Log::Error("[Challenges] the challenge list is not an object with a \"challenges\" array");
        return false;
    }
    std::vector<Challenge> list;
    std::set<std::string> ids;
    for (const auto& entry : j["challenges"]) {
        Challenge c;
        try {
            from_json(entry, c);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[Challenges] an entry cannot be read: ") + e.what());
            continue;
        }
        if (auto why = Refusal(c)) {
            engine::Log::Warning("[Challenges] left out \"" + c.id.substr(0, 40) + "\": " + *why);
            continue;
        }
        // Runs after Refusal, so a refused entry does not use up its id: a later valid one with
        // the same id is still taken. Among valid duplicates the first wins.
        if (!ids.insert(c.id).second) {
            engine::Log::Warning("[Challenges] left out a second \"" + c.id + "\"");
            continue;
        }
        // Only accepted entries count towards the limit, since refused and repeated ones have
        // already been skipped.
        if (list.size() == MaxChallenges) {
            engine::Log::Warning("[Challenges] only the first " + std::to_string(MaxChallenges) +
                                 " challenges are shown");
            break;
        }
        list.push_back(std::move(c));
    }
    Current() = std::move(list);
    return true;
}

void Challenges::LoadStored() {
    ChallengeList stored = Dorvek::SecurePrefs::GetObject<ChallengeList>(StorageKey, ChallengeList{});
    // Stored by this game, but checked again: the same rules hold for every list in force.
    engine::Json j = stored;
    SetList(j.dump());
}

void Challenges::Download(std::function<void(bool)> done) {
    const std::string address = Dorvek::Core::OnlineDomain() + "configs/" +
                                std::to_string(Config::AssetVersion()) + "/" + FileName + "?" +
                                std::to_string(Dorvek::Http::LocalTicks());
    // The tick count in the address makes requests differ, so a cache keyed by address does not
    // answer with an old list.
    Dorvek::Http::DownloadText(
        address,
        [done = std::move(done)](std::optional<std::string> text) {
            const bool ok = text.has_value() && SetList(*text);
            // Stores Current() rather than the received text, so only accepted entries are kept.
            // On failure both the list in force and the stored one stay.
            if (ok) Dorvek::SecurePrefs::SetObject(StorageKey, ChallengeList{Current()});
            if (!ok) engine::Log::Warning("[Challenges] the challenge list could not be downloaded");
            if (done) done(ok);
        },
        20, 1);
}

// Returns a copy and, unlike Record, adds nothing to the profile for an unknown id.
ChallengeProgress Challenges::Progress(const std::string& id) {
    for (const auto& r : Profile::Data().challenges)
        if (r.id == id) return r;
    return ChallengeProgress{id, 0, false};
}

bool Challenges::IsDone(const Challenge& c) {
    const int p = Progress(c.id).progress;
    // Here less is better and 0 means no finish yet. With a target of 90, a best of 85 is done; 95
    // and 0 are not.
    if (c.kind == "speedroad_seconds") return p > 0 && p <= c.target;
    return p >= c.target;
}

// Passes each unclaimed challenge of the kind, with its old progress, to `next` and stores the
// result. The return value tells callers whether a save is needed, so it is true only when a value
// changed.
bool Challenges::Update(const std::string& kind, const std::function<int(const Challenge&, int)>& next) {
    bool moved = false;
    for (const auto& c : Current()) {
        if (c.kind != kind) continue;
        ChallengeProgress& r = Record(c.id);
        if (r.claimed) continue;
        const int value = next(c, r.progress);
        if (value != r.progress) {
            r.progress = value;
            moved = true;
        }
    }
    return moved;
}

// Goals and checkpoints keep the best single mission, while drift and coin points add up over
// missions. With a target of 3 goals, matches of 2 and then 1 leave progress at 2; with a target
// of 1000 points, drifts of 400 and 250 make 650.
bool Challenges::RecordMission(MissionType finished, const PlayerStats& stats) {
    switch (finished) {
        case MissionType::Soccer:
            return Update("soccer_goals_match", [&](const Challenge& c, int p) {
                return std::max(p, std::min(stats.soccer, c.target));
            });
        case MissionType::Drift:
            return Update("drift_points", [&](const Challenge& c, int p) {
                return AddCapped(p, Whole(stats.drift), c.target);
            });
        case MissionType::Collectible:
            return Update("coin_points", [&](const Challenge& c, int p) {
                return AddCapped(p, std::max(0, stats.collectible), c.target);
            });
        case MissionType::Speedroad:
            return Update("road_checkpoints", [&](const Challenge& c, int p) {
                return std::max(p, std::min(stats.checkpoints, c.target));
            });
        default:
            return false;
    }
}

bool Challenges::CheckSpeedroadFinish() {
    // The Speedroad has no finish event of its own: a player's race is over once the last checkpoint of
    // the road is counted. Once per race.
    static const GameMission* race = nullptr;
    static bool finished = false;
    const GameMission* m = GameMissionLogic::Current();
    if (m != race) {
        race = m;
        finished = false;
    }
    if (finished || m == nullptr || m->Type != MissionType::Speedroad || !PlayInfo::player) return false;
    const auto* road = PlaygroundRoutes::Get().Road(std::string(MissionTypeName(MissionType::Speedroad)));
    if (road == nullptr || road->size() < 2) return false;
    // One less than the road's points is enough: a road of 20 points is finished at a count of 19.
    if (PlayInfo::player->stats.checkpoints < static_cast<int>(road->size()) - 1) return false;
    // Set before recording, so later polls of this race cannot record a longer time, even when
    // this one improves nothing.
    finished = true;
    // Time used is duration minus time left: 180 with 95 left gives 85. At least 1 is passed,
    // because 0 stands for no finish.
    return RecordSpeedroadFinish(std::max(1, m->Duration - GameMissionLogic::RemainedTime()));
}

bool Challenges::RecordSpeedroadFinish(int seconds) {
    if (seconds <= 0) return false;
    return Update("speedroad_seconds",
                  [&](const Challenge&, int p) { return p == 0 ? seconds : std::min(p, seconds); });
}

void Challenges::Claim(const std::string& id, std::function<void(ClaimResult)> done) {
    const Challenge* c = Find(id);
    // Checked before any request: an unknown, unfinished or already claimed challenge gets NotDone
    // at once, within this call.
    if (c == nullptr || !IsDone(*c) || Progress(id).claimed) {
        if (done) done(ClaimResult::NotDone);
        return;
    }
    engine::Json post = {{"id", id}, {"version", std::to_string(Config::AssetVersion())}};
    // The reward is the one the player claimed, even should a download replace the list meanwhile.
    Dorvek::Online::DownloadData<std::string>(
        ClaimEndpoint, post,
        [claimed = *c, done = std::move(done)](bool ok, std::string) {
            ClaimResult result = ClaimResult::Failed;
            if (ok) {
                Profile::EarnMoney(claimed.coins, "challenge", claimed.id);
                Profile::EarnGold(claimed.gems, "challenge", claimed.id);
                Profile::EarnKeys(claimed.keys, "challenge", claimed.id);
                result = ClaimResult::Paid;
            } else if (Dorvek::Online::Error() == "already_rewarded") {
                // The server has already granted this reward, so the record is marked claimed
                // below without paying again. Any other error leaves it unclaimed, and the player
                // can try again.
                result = ClaimResult::AlreadyClaimed;
            }
            if (result != ClaimResult::Failed) {
                Record(claimed.id).claimed = true;
                Account::Save(nullptr, true);
            } else {
                engine::Log::Warning("[Challenges] the claim of " + claimed.id +
                                     " failed: " + Dorvek::Online::Error());
            }
            if (done) done(result);
        },
        45, 1);
}

// The stored token shows that the handler is subscribed, so a second call does not make missions
// count twice.
void Challenges::HookMissions() {
    if (!MissionToken()) MissionToken() = GameMissionLogic::OnNextMission().Add(&OnNextMission);
}

void Challenges::Install() {
    LoadStored();
    HookMissions();
    engine::Tasks::Run(WatchSpeedroad(), "[Challenges] Speedroad watch");
}

// Leaves the profile's records, the race remembered by CheckSpeedroadFinish and a running
// Speedroad watch as they are. The token must be used for removal before it is reset.
void Challenges::ResetForTests() {
    Current().clear();
    if (MissionToken()) GameMissionLogic::OnNextMission().Remove(*MissionToken());
    MissionToken().reset();
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "Challenges", [] { Challenges::Install(); });

}  // namespace game
