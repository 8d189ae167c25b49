/*
 * Turns each call on the game's web server into a record, its JSON text and one Http request, and
 * hands the reply back through a callback. The public calls pick the endpoint, time limit and
 * number of attempts, then go through DownloadData, which uses Send below and parses the reply.
 * They share one header list: a successful login or transfer stores the token there, and later
 * requests carry it. Score posts also carry a hash built from texts that the environment can
 * override.
 */
#include "framework/online/Online.h"

#include <cstdlib>

#include "framework/Core.h"
#include "framework/storage/Md5.h"

namespace Dorvek {

namespace {

Online::League::HashTexts LoadTexts() {
    Online::League::HashTexts t;
    // A variable that is unset or set to an empty text leaves the default from HashTexts in place,
    // so a text can be replaced this way but not blanked.
    auto env = [](const char* name, std::string& out) {
        if (const char* v = std::getenv(name); v != nullptr && *v != '\0') out = v;
    };
    env("DORVEK_SCORE_HASH_PREFIX", t.prefix);
    env("DORVEK_SCORE_HASH_SEPARATOR", t.separator);
    env("DORVEK_SCORE_HASH_SEPARATOR2", t.separator2);
    env("DORVEK_LEAGUE_SALT", t.salt);
    return t;
}

// The environment is read at the first use, not at load time; a variable changed later has no
// effect until ResetForTests loads the texts again. It assigns into the same object, so references
// from Texts() stay valid but show the new contents.
Online::League::HashTexts& TextsSlot() {
    static Online::League::HashTexts texts = LoadTexts();
    return texts;
}

template <typename R>
engine::Json ToJson(const R& record) {
    engine::Json j = record;
    return j;
}

}  // namespace

std::string Online::Message::TranslateHttp(Http::Status status) {
    switch (status) {
        case Http::Status::NetworkError:
            return "net_inaccessable";
        case Http::Status::ServerError:
            return "server_maintenance";
        // Reached only for a status that is not a failure; DownloadData asks for a key only when
        // no text arrived.
        default:
            return "unknown";
    }
}

std::optional<std::string> Online::Token() {
    for (const auto& [name, value] : header_)
        if (name == "token") return value;
    return std::nullopt;
}

// Overwrites an existing entry in place, so the list holds at most one "token" and keeps its
// sending order however often the player logs in.
void Online::SetToken(const std::string& token) {
    for (auto& [name, value] : header_) {
        if (name == "token") {
            value = token;
            return;
        }
    }
    header_.emplace_back("token", token);
}

void Online::ResetForTests() {
    header_.clear();
    error_.clear();
    TextsSlot() = LoadTexts();
}

void Online::Send(const std::string& uri, std::optional<engine::Json> post,
                  std::function<void(std::optional<std::string>, Http::Status)> onText, int timeout,
                  int efforts, bool redactBodies) {
    auto r = std::make_shared<Http::Request>();
    // The two parts are joined as they are, so the domain has to bring whatever must stand before
    // a name such as "login.php".
    r->url = Core::OnlineDomain() + uri;
    if (post) r->postData = post->dump();
    // Read at each attempt: a login that completes while this request waits for a retry gives the
    // later attempts the token.
    r->header = header_;
    // Http reads this pointer in place of the copy above. It may outlive the request because
    // header_ is a static member.
    r->liveHeader = &header_;
    r->timeout = timeout;
    r->efforts = efforts;
    r->redactBodies = redactBodies;
    r->onCompleted = [onText = std::move(onText)](Http::Status status, std::optional<std::string> text) {
        onText(std::move(text), status);
    };
    Http::Send(std::move(r));
}

void Online::Login(const std::string& gameId, const std::string& deviceId, int efforts,
                   std::function<void(std::optional<std::string>)> callback) {
    LoginData data{gameId, deviceId};
    DownloadData<std::string>(
        "login.php", ToJson(data),
        [callback = std::move(callback)](bool ok, std::string token) {
            // The token is stored before the callback runs, so a request started from inside the
            // callback already carries it. A failed login leaves the token held before untouched.
            if (ok) SetToken(token);
            if (callback) callback(ok ? std::optional<std::string>(token) : std::nullopt);
        },
        45, efforts, true);
}

void Online::TranserAccount(const std::string& username, const std::string& password,
                            std::function<void(std::optional<std::string>)> callback) {
    TransferData data{username, password};
    DownloadData<std::string>(
        "transfer.php", ToJson(data),
        [callback = std::move(callback)](bool ok, std::string token) {
            if (ok) SetToken(token);
            if (callback) callback(ok ? std::optional<std::string>(token) : std::nullopt);
        },
        45, 1, true);
}

void Online::Profile::Get(std::function<void(bool, Data)> callback) {
    // One attempt: the account retries, telling the player while it does.
    DownloadData<Data>("profile-get.php", std::nullopt, std::move(callback), 45, 1, true);
}

void Online::Profile::SetNickname(const std::string& nickname, std::function<void(bool)> callback) {
    DownloadData<std::string>(
        "profile-set-nickname.php", ToJson(Nickname{nickname}),
        [callback = std::move(callback)](bool ok, std::string) {
            // DownloadData skips an empty callback, but this wrapper is never empty, so it has to
            // test the inner one itself. The reply's text is dropped; only the success flag
            // counts.
            if (callback) callback(ok);
        },
        45, 1);
}

void Online::Userdata::Set(int gems, int golds, const std::string& privateData, const std::string& publicData,
                           std::function<void(bool)> callback) {
    if (privateData.empty() && publicData.empty()) {
        // This runs before Set returns, and gems and golds are not sent either.
        if (callback) callback(Token().has_value());
        return;
    }
    PostData data{gems, golds, privateData, publicData};
    // A time limit of 0 means none from Http, so a slow upload is not cut off; it gets up to three
    // attempts.
    DownloadData<std::string>(
        "data-set.php", ToJson(data),
        [callback = std::move(callback)](bool ok, std::string) {
            if (callback) callback(ok);
        },
        0, 3);
}

void Online::Userdata::GetPrivate(std::function<void(bool, std::string)> callback) {
    // A saved game is at most a few hundred KiB: a reply that has not come within 60 s is not coming
    // (the account asks again, telling the player).
    DownloadData<std::string>("data-get-private.php", std::nullopt, std::move(callback), 60, 1);
}

const Online::League::HashTexts& Online::League::Texts() {
    return TextsSlot();
}

std::string Online::League::ComputeHash(int score, int value, const std::string& name,
                                        const std::string& salt) {
    // With score 120, value 3 and name "w1" the text is prefix, "120", separator, "3", separator2,
    // "w1"; the salt goes to ComputeMD5 separately. The separators keep score 12 with value 3
    // apart from score 1 with value 23.
    const HashTexts& t = Texts();
    std::string text =
        t.prefix + std::to_string(score) + t.separator + std::to_string(value) + t.separator2 + name;
    std::string hex = ComputeMD5(text, salt);
    // Only the digits A to F change, as 'B' to 'b'; the hash is sent in lower case.
    for (char& c : hex)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return hex;
}

void Online::League::GetInfo(const std::string& name, std::function<void(bool, LeagueInfo)> callback) {
    DownloadData<LeagueInfo>("league-get-info.php", ToJson(PostName{name}), std::move(callback), 45, 1);
}

void Online::League::GetLeaderboard(const std::string& name, int minScore, int maxScore,
                                    std::function<void(bool, Leaderboard)> callback) {
    PostRange range;
    range.name = name;
    range.min_score = minScore;
    range.max_score = maxScore;
    DownloadData<Leaderboard>("league-get-leaderboard.php", ToJson(range), std::move(callback), 45, 1);
}

void Online::League::SetScore(const std::string& name, int score, int value, const std::string& salt,
                              std::function<void(bool, int)> callback) {
    PostScore post;
    post.name = name;
    post.score = score;
    post.value = value;
    // The hash must cover exactly the values posted, so any change to score, value or name belongs
    // above this line.
    post.hash = ComputeHash(score, value, name, salt);
    // Send makes the JSON text once, so all five possible attempts post the same score and hash.
    DownloadData<int>("league-set-score.php", ToJson(post), std::move(callback), 0, 5);
}

void Online::League::SetRewarded(const std::string& name, std::function<void(bool)> callback) {
    DownloadData<std::string>(
        "league-set-rewarded.php", ToJson(PostName{name}),
        [callback = std::move(callback)](bool ok, std::string) {
            if (callback) callback(ok);
        },
        45, 1);
}

}  // namespace Dorvek
