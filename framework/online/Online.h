#pragma once
// Online: the client of the game's web server. Each operation is one request through Http: a request
// record as JSON (or a GET), the session token in the "token" header, the reply envelope {msg, data}
// parsed into the endpoint's record, and the caller called back on the main thread with a success
// flag. Nothing throws to the caller; `Error()` describes the latest failure.

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "framework/online/Http.h"

namespace Dorvek {

class Online {
  public:
    static constexpr int kLargestInt = INT_MAX;

    struct LoginData {
        std::string game_id;
        std::string device_id;
    };
    struct TransferData {
        std::string username;
        std::string password;
    };

    template <typename T>
    struct Response {
        std::string msg;
        T data{};
    };

    struct Message {
        // The localization key describing a transport failure.
        static std::string TranslateHttp(Http::Status status);
    };

    struct Profile {
        struct Data {
            std::string username;
            std::string password;
            std::string nickname;
            std::string status;
            std::string avatar;
        };
        struct Nickname {
            std::string nickname;
        };
        static void Get(std::function<void(bool, Data)> callback);
        static void SetNickname(const std::string& nickname, std::function<void(bool)> callback);
    };

    struct Userdata {
        struct PostData {
            int gems = 0;
            int golds = 0;
            std::string private_data;
            std::string public_data;
        };
        // Sends nothing when both texts are empty: then the callback runs at once, with true only while
        // a token is held.
        static void Set(int gems, int golds, const std::string& privateData, const std::string& publicData,
                        std::function<void(bool)> callback);
        static void GetPrivate(std::function<void(bool, std::string)> callback);
    };

    struct League {
        struct PostName {
            std::string name;
        };
        struct PostScore : PostName {
            int score = 0;
            int value = 0;
            std::string hash;
        };
        struct PostRange : PostName {
            int min_score = 0;
            int max_score = 0;
        };
        struct LeagueInfo {
            std::int64_t start_time = 0;
            int duration = 0;
            int score = 0;
            int rank = 0;
            int end_score = 0;
            int end_rank = 0;
        };
        struct Profile {
            std::string username;
            std::string nickname;
            std::string status;
            std::string avatar;
            int score = 0;
            int rank = 0;
        };
        struct Leaderboard {
            std::vector<Profile> last;
            std::vector<Profile> top100;
            std::vector<Profile> current;
            std::vector<Profile> total;
        };
        // The fixed texts of the score hash and the league score salt: settings shared with the
        // server (dorvek-web has the same defaults). DORVEK_SCORE_HASH_PREFIX, _SEPARATOR, _SEPARATOR2
        // and DORVEK_LEAGUE_SALT override them for a release.
        struct HashTexts {
            std::string prefix = "DvK#lg:";
            std::string separator = "|s|";
            std::string separator2 = "~v";
            std::string salt = "dvk-lg-2024!";
        };
        static const HashTexts& Texts();
        static const std::string& Salt() { return Texts().salt; }
        // Lower-case hex MD5 of the ASCII text prefix + score + separator + value + separator2 + name + salt.
        static std::string ComputeHash(int score, int value, const std::string& name,
                                       const std::string& salt);

        static void GetInfo(const std::string& name, std::function<void(bool, LeagueInfo)> callback);
        static void GetLeaderboard(const std::string& name, int minScore, int maxScore,
                                   std::function<void(bool, Leaderboard)> callback);
        static void SetScore(const std::string& name, int score, int value, const std::string& salt,
                             std::function<void(bool, int)> callback);
        static void SetRewarded(const std::string& name, std::function<void(bool)> callback);
    };

    static void Login(const std::string& gameId, const std::string& deviceId, int efforts,
                      std::function<void(std::optional<std::string>)> callback);
    static void TranserAccount(const std::string& username, const std::string& password,
                               std::function<void(std::optional<std::string>)> callback);

    static const Http::Header& Header() { return header_; }
    static const std::string& Error() { return error_; }
    static std::optional<std::string> Token();
    static void ResetForTests();

    // The generic call: POST `post` (or GET when it is null) to OnlineDomain + uri, parse the envelope.
    template <typename T>
    static void DownloadData(const std::string& uri, std::optional<engine::Json> post,
                             std::function<void(bool, T)> callback, int timeout, int efforts,
                             bool redactBodies = false);

  private:
    static void SetToken(const std::string& token);
    static void Send(const std::string& uri, std::optional<engine::Json> post,
                     std::function<void(std::optional<std::string>, Http::Status)> onText, int timeout,
                     int efforts, bool redactBodies);
    static void SetError(std::string error) { error_ = std::move(error); }

    static inline Http::Header header_;
    static inline std::string error_;
};

DORVEK_RECORD(Online::LoginData, game_id, device_id)
DORVEK_RECORD(Online::TransferData, username, password)
DORVEK_RECORD(Online::Profile::Data, username, password, nickname, status, avatar)
DORVEK_RECORD(Online::Profile::Nickname, nickname)
DORVEK_RECORD(Online::Userdata::PostData, gems, golds, private_data, public_data)
DORVEK_RECORD(Online::League::PostName, name)
DORVEK_RECORD(Online::League::PostScore, name, score, value, hash)
DORVEK_RECORD(Online::League::PostRange, name, min_score, max_score)
DORVEK_RECORD(Online::League::LeagueInfo, start_time, duration, score, rank, end_score, end_rank)
DORVEK_RECORD(Online::League::Profile, username, nickname, status, avatar, score, rank)
DORVEK_RECORD(Online::League::Leaderboard, last, top100, current, total)

template <typename T>
void Online::DownloadData(const std::string& uri, std::optional<engine::Json> post,
                          std::function<void(bool, T)> callback, int timeout, int efforts,
                          bool redactBodies) {
    Send(
        uri, std::move(post),
        [callback = std::move(callback)](std::optional<std::string> text, Http::Status status) {
            auto call = [&](bool ok, T value) {
                if (!callback) return;
                try {
                    callback(ok, std::move(value));
                } catch (...) {
                    engine::Log::CurrentException("[Online] callback failed");
                }
            };
            if (!text) {
                SetError(Message::TranslateHttp(status));
                call(false, T{});
                return;
            }
            Response<T> response;
            engine::Json j = engine::Json::parse(*text, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                call(false, T{});
                return;
            }
            try {
                if (auto m = j.find("msg"); m != j.end() && m->is_string())
                    response.msg = m->template get<std::string>();
                if (auto d = j.find("data"); d != j.end() && !d->is_null())
                    response.data = d->template get<T>();
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("[Online] unreadable reply: ") + e.what());
                call(false, T{});
                return;
            }
            bool ok = response.msg == "ok";
            if (!ok) SetError(response.msg);
            call(ok, std::move(response.data));
        },
        timeout, efforts, redactBodies);
}

}  // namespace Dorvek
