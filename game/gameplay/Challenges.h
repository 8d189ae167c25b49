#pragma once
// Challenges: goals from the remote list "configs/{version}/challenges.txt" that dorvek-web serves, so
// operators add or change them by editing that file, without a game update. Progress is measured from
// the local player's mission statistics as each mission of the schedule ends, kept in the profile
// (Profile::Data().challenges) and saved with it; a reward is paid once: the web server records the
// claim per account and refuses a second one, and only then does the game pay.
//
// The last list downloaded is kept in secure storage, so progress counts offline and after a restart.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "game/records/ChallengeProgress.h"
#include "game/records/MissionType.h"

namespace game {

class PlayerStats;

struct Challenge {
    // What a kind measures, and how a mission's figure adds to the progress:
    //  "soccer_goals_match"    goals in one football match (the best match counts)
    //  "drift_points"          drift points over drift competitions (summed)
    //  "coin_points"           coin points over collecting competitions (summed)
    //  "road_checkpoints"      checkpoints passed in one Speedroad race (the best race counts)
    //  "speedroad_seconds"     seconds to the Speedroad's last checkpoint (the fastest counts; done
    //                          at `target` seconds or less)
    std::string id;
    std::string kind;
    std::string title;  // Persian, as shown
    std::string goal;   // Persian, as shown
    int target = 0;
    int coins = 0;
    int gems = 0;
    int keys = 0;
};

struct ChallengeList {
    std::vector<Challenge> challenges;
};

DORVEK_RECORD(Challenge, id, kind, title, goal, target, coins, gems, keys)
DORVEK_RECORD(ChallengeList, challenges)

class Challenges {
  public:
    static constexpr const char* FileName = "challenges.txt";
    static constexpr const char* StorageKey = "Challenges.List";
    static constexpr const char* ClaimEndpoint = "challenge-set-rewarded.php";
    // The screen has rows for this many; a longer list keeps its first ones.
    static constexpr std::size_t MaxChallenges = 6;

    enum class ClaimResult { Paid, AlreadyClaimed, NotDone, Failed };

    // The list in force (empty until one was downloaded or stored).
    static const std::vector<Challenge>& List();
    static const Challenge* Find(const std::string& id);
    // Reads a downloaded text: entries with a bad id, an unknown kind, a target outside 1..1000000,
    // negative or huge rewards, overlong texts or a repeated id are left out (logged). False (logged,
    // the list unchanged) when the text is not a challenge list at all.
    static bool SetList(const std::string& text);
    // The list kept from the last download.
    static void LoadStored();
    // Downloads "{domain}configs/{version}/challenges.txt?{ticks}"; on success makes it the list and
    // stores it. `done` gets whether it did.
    static void Download(std::function<void(bool)> done);

    // The profile's record of `id` (a zero record when it has none).
    static ChallengeProgress Progress(const std::string& id);
    static bool IsDone(const Challenge& challenge);
    // Adds the figures of a mission that ended (the local player's statistics of that mission) to every
    // challenge of the list not yet claimed. True when some progress moved.
    static bool RecordMission(MissionType finished, const PlayerStats& stats);
    // The local player reached the Speedroad's last checkpoint `seconds` into the race.
    static bool RecordSpeedroadFinish(int seconds);
    // One look at the running Speedroad race (a few times a second while the game runs): records the
    // local player's finish once per race, when its checkpoints reach the road's last one.
    static bool CheckSpeedroadFinish();

    // Claims a done challenge's reward: asks the web server, and when it accepts pays the reward into
    // the profile (place "challenge", item the id), marks it claimed and saves the profile. A claim the
    // server already recorded (another device, a reinstall) is marked claimed and pays nothing.
    static void Claim(const std::string& id, std::function<void(ClaimResult)> done);

    // The load hook's work: the stored list, HookMissions and the Speedroad watch.
    static void Install();
    // Records every mission of the schedule that ends (GameMissionLogic::OnNextMission) for the local
    // player, saving the profile locally when progress moved. Once; ResetForTests undoes it.
    static void HookMissions();
    static void ResetForTests();

  private:
    static bool Update(const std::string& kind, const std::function<int(const Challenge&, int)>& next);
};

}  // namespace game
