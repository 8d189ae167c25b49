/*
 * Adds league scoring to a free drive. While the session runs, a handler on the mission clock
 * turns the local player's rank in an ended competition into points, posts them and adds them to
 * the cached standing. GetLeagueInfo fills that cache, and points are posted only for a league
 * already in it.
 */
#include "game/gameplay/GameLogic_League.h"

#include "engine/core/Log.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/RewardLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

std::map<std::string, LeagueInfo> GameLogic_League::infos;
std::string GameLogic_League::currentLeague;

GameLogic_League::GameLogic_League(std::string leagueName) {
    currentLeague = std::move(leagueName);
}

GameLogic_League::~GameLogic_League() {
    Unsubscribe();
}

void GameLogic_League::OnStart() {
    GameLogic_FreeDrive::OnStart();
    // Drops an earlier subscription first, so a second start cannot post the points of one mission
    // twice.
    Unsubscribe();
    token_ = GameMissionLogic::OnNextMission().Add(&GameLogic_League::OnNextMission);
}

void GameLogic_League::BackToMenu() {
    Unsubscribe();
    infos.clear();
    GameLogic_FreeDrive::BackToMenu();
}

void GameLogic_League::Unsubscribe() {
    if (token_ != 0) GameMissionLogic::OnNextMission().Remove(token_);
    token_ = 0;
}

void GameLogic_League::OnNextMission(const GameMission& /*next*/) {
    const GameMission* finished = GameMissionLogic::Current();
    if (finished == nullptr || !finished->IsCompetitable()) return;
    // Written as a negated comparison, so a score that is not a number is turned away along with
    // zero and negative ones.
    if (!PlayInfo::player || !(PlayInfo::player->stats.score > 0.0f)) return;
    const int rank = PlayInfo::GetPlayerRank();
    const int points = RewardLogic::ComputeRewardsByRank(rank).score;
    if (points <= 0) return;
    auto it = infos.find(currentLeague);
    if (it == infos.end()) return;
    PlaySession* session = PlaySession::Active();
    if (session == nullptr) {
        engine::Log::Error("[League] no play session: the league points are not posted");
        return;
    }
    // The service gets the standing before this mission and the points apart, so the cached score
    // must grow only after this call.
    session->League().SetScore(currentLeague, it->second.score, points, [](bool, int) {});
    // The cached standing moves at once; a failed post is not retried.
    it->second.score += points;
}

void GameLogic_League::GetLeagueInfo(const std::string& name,
                                     std::function<void(bool, const LeagueInfo&)> callback) {
    if (auto it = infos.find(name); it != infos.end()) {
        if (callback) callback(true, it->second);
        return;
    }
    PlaySession* session = PlaySession::Active();
    if (session == nullptr) {
        engine::Log::Error("[League] no play session: cannot request the league " + name);
        if (callback) callback(false, LeagueInfo{});
        return;
    }
    session->ShowLoading(true);
    session->League().GetInfo(name, [name, callback](bool success, const LeagueInfo& info) {
        // The session is looked up again because the one that sent the request may have ended
        // before the answer came.
        PlaySession* current = PlaySession::Active();
        if (success) {
            infos[name] = info;
        } else if (current != nullptr) {
            current->ShowMessage("internet_failed");
        }
        if (callback) callback(success, info);
        // The loading screen goes away only after the callback has run, on success and failure
        // alike.
        if (current != nullptr) current->ShowLoading(false);
    });
}

void GameLogic_League::ResetForTests() {
    infos.clear();
    currentLeague.clear();
}

}  // namespace game
