#pragma once
// The web API's logic, free of HTTP: each endpoint takes the request's token and JSON body and gives
// the reply envelope {msg, data}. Every call is one database transaction, and a refused call changes
// nothing (its transaction is rolled back). Safe to call from several threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/web/Database.h"
#include "server/web/LeagueRanks.h"
#include "server/web/ServerSettings.h"

namespace dorvek::web {

using Json = nlohmann::ordered_json;

}  // namespace dorvek::web

// Reply texts of refused calls ("msg" of the envelope); "ok" on success.
namespace dorvek::web::Msg {
inline constexpr const char* Ok = "ok";
inline constexpr const char* BadRequest = "bad_request";
inline constexpr const char* Unauthorized = "unauthorized";
inline constexpr const char* WrongUserPass = "wrong_userpass";
inline constexpr const char* Locked = "too_many_attempts";
inline constexpr const char* InvalidNickname = "invalid_nickname";
inline constexpr const char* InvalidHash = "invalid_hash";
inline constexpr const char* InvalidScore = "invalid_score";
inline constexpr const char* ScoreOutdated = "score_outdated";
inline constexpr const char* UnknownLeague = "unknown_league";
inline constexpr const char* AlreadyRewarded = "already_rewarded";
inline constexpr const char* NoReward = "no_reward";
inline constexpr const char* UnknownChallenge = "unknown_challenge";
inline constexpr const char* TooLarge = "too_large";
inline constexpr const char* NotFound = "not_found";
inline constexpr const char* ServerError = "server_error";
}  // namespace dorvek::web::Msg

namespace dorvek::web {

struct ApiReply {
    std::string msg = Msg::Ok;
    Json data = nullptr;
    // 200 for every answer of the API, refusals included (the game reads their msg); 500 when the
    // storage failed, so the game reports maintenance instead of a refusal.
    int httpStatus = 200;
    bool Ok() const { return msg == Msg::Ok; }
};

// One league's running period as its leaderboard shows it: the best players with their ranks.
struct LeagueStanding {
    std::string nickname;
    std::int64_t score = 0, rank = 0;
};
struct LeagueStandings {
    std::string league;
    std::int64_t now = 0, periodEnd = 0;  // Unix seconds
    std::vector<LeagueStanding> rows;
};

class WebService {
  public:
    using Clock = std::function<std::int64_t()>;

    // `clock` gives Unix seconds; empty means the system clock.
    WebService(ServerSettings settings, std::unique_ptr<Database> database, Clock clock = {});

    // Endpoint names as the game sends them ("login.php", ...). Unknown names give NotFound.
    ApiReply Handle(const std::string& endpoint, const std::string& token, const std::string& body);
    static bool IsEndpoint(const std::string& endpoint);
    static const std::vector<std::string>& Endpoints();

    void SetClock(Clock clock);
    std::int64_t Now() const;
    const ServerSettings& Settings() const { return settings_; }
    Database& Db() { return *database_; }

    // League period arithmetic (floor division, so times before the epoch work too).
    std::int64_t PeriodAt(std::int64_t unixSeconds) const;
    std::int64_t PeriodStart(std::int64_t period) const;

    // Creates an account bound to (gameId, deviceId) for each device, in one transaction: seeding for
    // tools and benchmarks. Returns their tokens, in the same order.
    std::vector<std::string> CreateAccountsForDevices(const std::string& gameId,
                                                      const std::vector<std::string>& deviceIds);

    // Every configured league's running period: its best `leaderboard-list` players (ranked as the
    // game's leaderboard ranks them) and when it ends. Throws DatabaseError when the store fails.
    std::vector<LeagueStandings> CurrentStandings();

  private:
    struct Call {
        DbTransaction& tx;
        std::int64_t account = 0;
        const Json& body;
    };
    ApiReply Login(DbTransaction& tx, const Json& body);
    // A transfer's credentials, checked before its transaction: the password hash is slow by design,
    // and inside the transaction it would hold up every write committed with it.
    struct TransferPost {
        std::string refusal;
        std::string username, verifiedHash;
    };
    TransferPost CheckTransfer(const Json& body);
    ApiReply Transfer(Call& c, const TransferPost& post);
    ApiReply ProfileGet(Call& c);
    ApiReply SetNickname(Call& c);
    ApiReply DataSet(Call& c);
    ApiReply DataGetPrivate(Call& c);
    ApiReply LeagueGetInfo(Call& c);
    ApiReply LeagueGetLeaderboard(Call& c);
    // The rows of `period` with a score in [low, high], best first, at most `limit`, with their ranks.
    Json Board(DbTransaction& tx, const std::string& name, std::int64_t period, std::int64_t low,
               std::int64_t high, std::int64_t limit);
    // A score post read and checked before its transaction: a refusal, or what to add.
    struct ScorePost {
        std::string refusal;
        std::string name;
        std::int64_t score = 0, value = 0;
    };
    ScorePost ReadScorePost(const Json& body) const;
    ApiReply LeagueSetScore(Call& c, const ScorePost& post);
    ApiReply LeagueSetRewarded(Call& c);
    // A challenge claim read and checked against the listed challenges before its transaction.
    struct ChallengeClaimPost {
        std::string refusal;
        std::string id;
    };
    ChallengeClaimPost ReadChallengeClaim(const Json& body) const;
    ApiReply ChallengeSetRewarded(Call& c, const ChallengeClaimPost& post);

    std::int64_t CreateAccount(DbTransaction& tx, const std::string& gameId, const std::string& deviceId);
    std::string MakeToken(std::int64_t account, std::int64_t generation) const;
    struct TokenClaim {
        std::int64_t account = 0, generation = 0;
    };
    // The account and generation a token names, when its signature holds (no storage needed).
    std::optional<TokenClaim> SignedClaim(const std::string& token) const;
    // The claim's account when the generation is still the account's.
    static std::optional<std::int64_t> Authenticate(DbTransaction& tx,
                                                    const std::optional<TokenClaim>& claim);
    bool KnownLeague(const std::string& name) const;
    bool TransferLocked(const std::string& username);
    void NoteTransferFailure(const std::string& username);

    ServerSettings settings_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<LeagueRanks> ranks_;
    mutable std::mutex clockMutex_;
    Clock clock_;
    std::mutex lockMutex_;
    struct Failures {
        int count = 0;
        std::int64_t lockedUntil = 0;
    };
    std::map<std::string, Failures> transferFailures_;
};

// The server's nickname rule: length in code points within [min, max] (max no more than the game's
// protocol::kMaxNicknameLength); only letters, digits (any
// script) and spaces; no control or format characters, no leading or trailing space. Valid UTF-8 only.
bool IsValidNickname(const std::string& nickname, int minLength, int maxLength);

}  // namespace dorvek::web
