/*
 * Carries out the game's API calls against the database: accounts and device logins, transfers,
 * profiles, saves, and league scores, boards and rewards. Handle is the way in: it parses the
 * body, verifies the token's signature and does the costly checks first, then runs the endpoint's
 * method in one transaction in which the token's generation is compared with the stored one. A
 * refused reply is kept while its transaction is rolled back by an exception. League methods
 * derive the period from the clock and take ranks from ranks_, which must hear of each accepted
 * score. The clock and the table of failed transfers are shared between threads, each under its
 * own mutex.
 */
#include "server/web/WebService.h"

#include <locale.h>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cwctype>
#include <limits>

#include "server/common/Protocol.h"
#include "server/web/Crypto.h"
#include "server/web/GhostRuns.h"
#include "server/web/ScoreHash.h"
#include "server/web/Secrets.h"
#include "server/web/ServerLog.h"

namespace dorvek::web {

namespace {

// Thrown inside a transaction to roll a refused call back; carries nothing, the reply is kept aside.
struct Refused {};

// A body field of the wrong type (or out of range) refuses the call as a bad request.
struct BadField {};

// 32 characters, without l, o, 0 and 1, which are easily confused. They must stay lower case:
// CheckTransfer lowers what the player types before verifying, so a password with a capital could
// not be matched.
constexpr const char* kPasswordAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";

// Returns a reference into body, or to one shared null when the key is absent, so a missing key
// and an explicit null look the same to the readers. The body must outlive the reference.
const Json& Field(const Json& body, const char* key) {
    static const Json missing;
    auto it = body.find(key);
    return it == body.end() ? missing : *it;
}

// A missing key reads as the record's default, as the game's own reader does.
std::string ReadString(const Json& body, const char* key) {
    const Json& v = Field(body, key);
    if (v.is_null()) return "";
    if (!v.is_string()) throw BadField{};
    std::string s = v.get<std::string>();
    // No stored text of the API holds a NUL, and PostgreSQL could not keep one.
    if (s.find('\0') != std::string::npos) throw BadField{};
    return s;
}

// Accepts JSON integers within the range of a 32-bit int and returns them widened, so sums with
// stored scores have room. A number written as 1.0 is a float to the parser and is refused.
std::int64_t ReadInt(const Json& body, const char* key) {
    const Json& v = Field(body, key);
    if (v.is_null()) return 0;
    if (!v.is_number_integer()) throw BadField{};
    // Tested before the conversion to a signed type: 18446744073709551615 would turn into -1 there
    // and pass the range check below.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw BadField{};
    std::int64_t n = v.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) throw BadField{};
    return n;
}

// Requires at least one byte and excludes the space as well as control characters and bytes above
// 0x7e.
bool PrintableAscii(const std::string& s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Touches just A to Z, whatever the locale, so bytes of UTF-8 sequences pass through unchanged.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Nesting deeper than this is refused before parsing: no record of the API is deeper than 2.
bool NestingWithin(const std::string& text, int limit) {
    // Counts open brackets in one pass without recursion: [{}] reaches 2. It does not check that
    // brackets pair up; that is left to the parser.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// Decodes UTF-8 strictly (no overlongs, no surrogates); false on any malformed sequence.
bool DecodeUtf8(const std::string& s, std::u32string& out) {
    for (std::size_t i = 0; i < s.size();) {
        // The lead byte tells how many continuation bytes follow, and each of those adds six bits.
        // For D8 A7 the lead gives 0x18, and 0x18 << 6 | 0x27 is U+0627.
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the string. A two-byte lead at the very end
        // has i + 1 == size and is refused before anything is read past it.
        if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point that needs each length, indexed by the number of extra bytes. C0 80
        // decodes to 0, which is below 0x80, so this overlong form is refused.
        static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

locale_t Utf8Locale() {
    // Made once on first use and kept for the life of the process. It is zero when the system has
    // no such locale; IsValidNickname then refuses names with letters outside ASCII.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

Json ProfileRow(const DbRow& row, std::int64_t rank) {
    Json p;
    // Usernames are half of an account's transfer credentials; boards never show them.
    p["username"] = "";
    // Reads columns by position: nickname, status, avatar, score. The SELECT in Board must keep
    // that order.
    p["nickname"] = row.Text(0);
    p["status"] = row.Text(1);
    p["avatar"] = row.Text(2);
    p["score"] = row.Int(3);
    p["rank"] = rank;
    return p;
}

}  // namespace

bool IsValidNickname(const std::string& nickname, int minLength, int maxLength) {
    // Players drop names longer than the game's limit, so no setting may admit one.
    maxLength = std::min(maxLength, dorvek::protocol::kMaxNicknameLength);
    std::u32string cps;
    if (!DecodeUtf8(nickname, cps)) return false;
    // Length is counted in code points rather than bytes, so four Persian letters, eight bytes in
    // UTF-8, count as 4.
    if (static_cast<int>(cps.size()) < minLength || static_cast<int>(cps.size()) > maxLength) return false;
    // A space is allowed between other characters, but not at either end.
    if (cps.front() == U' ' || cps.back() == U' ') return false;
    locale_t loc = Utf8Locale();
    for (char32_t cp : cps) {
        if (cp == U' ') continue;
        if (cp >= U'0' && cp <= U'9') continue;
        if (cp < 0x80) {
            if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z')) continue;
            return false;
        }
        // Other scripts' letters and digits (Persian among them) by the C library's Unicode tables.
        if (loc == static_cast<locale_t>(0)) return false;
        wint_t w = static_cast<wint_t>(cp);
        // Both classes are asked because a script's digits need not count as letters. A character
        // in neither class, such as a symbol, refuses the whole name.
        if (!iswalpha_l(w, loc) && !iswdigit_l(w, loc)) return false;
    }
    return true;
}

WebService::WebService(ServerSettings settings, std::unique_ptr<Database> database, Clock clock)
    : settings_(std::move(settings)), database_(std::move(database)), clock_(std::move(clock)) {
    // A service without storage (period arithmetic) signs nothing.
    if (database_) {
        // Replaces the configured secret with the key to sign with, before any token can be made
        // or checked through MakeToken. With a null database ranks_ is not set up either, so the
        // clock and period methods are what can be used.
        settings_.tokenSecret = LoadTokenKey(settings_, database_.get());
        // Counts in one process's memory would miss what other processes write to a shared store.
        ranks_ = database_->Shared() ? LeagueRanks::InTables() : LeagueRanks::InMemory(*database_);
    }
}

void WebService::SetClock(Clock clock) {
    std::lock_guard lock(clockMutex_);
    clock_ = std::move(clock);
}

std::int64_t WebService::Now() const {
    // The clock is called while the mutex is held, so a custom clock must not call Now or SetClock
    // itself.
    std::lock_guard lock(clockMutex_);
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rounds down on both sides of the epoch, where plain division would round towards zero and give
// the periods around the epoch the same number. With a duration of 100, t = -1 and t = -100 both
// give -1, t = -101 gives -2, and t = 0 gives 0. The duration must be positive.
std::int64_t WebService::PeriodAt(std::int64_t unixSeconds) const {
    std::int64_t d = settings_.leagueDurationSeconds;
    std::int64_t t = unixSeconds - settings_.leagueEpoch;
    return t >= 0 ? t / d : -((-t + d - 1) / d);
}

// The inverse of PeriodAt: a period runs from this second up to, but not including,
// PeriodStart(period + 1).
std::int64_t WebService::PeriodStart(std::int64_t period) const {
    return settings_.leagueEpoch + period * settings_.leagueDurationSeconds;
}

// A name added here also needs its branch in Handle, because the last else there runs
// LeagueSetRewarded for whatever is left. If the call only reads, it belongs in the reads
// condition as well.
const std::vector<std::string>& WebService::Endpoints() {
    static const std::vector<std::string> names = {"login.php",
                                                   "transfer.php",
                                                   "profile-get.php",
                                                   "profile-set-nickname.php",
                                                   "data-set.php",
                                                   "data-get-private.php",
                                                   "league-get-info.php",
                                                   "league-get-leaderboard.php",
                                                   "league-set-score.php",
                                                   "league-set-rewarded.php",
                                                   "challenge-set-rewarded.php",
                                                   "ghost-set.php",
                                                   "ghost-get.php"};
    return names;
}

// An exact, case-sensitive match. WebServer uses it too, to keep unknown names out of the metrics
// labels.
bool WebService::IsEndpoint(const std::string& e) {
    const std::vector<std::string>& names = Endpoints();
    return std::find(names.begin(), names.end(), e) != names.end();
}

// Refusals are reported through reply.msg, and the HTTP status is changed just for an unknown
// endpoint and a server error. The method itself turns exceptions from the call into replies.
ApiReply WebService::Handle(const std::string& endpoint, const std::string& token, const std::string& body) {
    ApiReply reply;
    if (!IsEndpoint(endpoint)) {
        reply.msg = Msg::NotFound;
        reply.httpStatus = 404;
        return reply;
    }
    Json request = Json::object();
    // These two calls take nothing but the token, so whatever body comes with them is ignored,
    // even if it is not JSON.
    const bool readsBody = endpoint != "profile-get.php" && endpoint != "data-get-private.php";
    if (readsBody) {
        if (!NestingWithin(body, 8)) {
            reply.msg = Msg::BadRequest;
            return reply;
        }
        // With exceptions switched off the parser returns a discarded value on bad input. A valid
        // text that is not an object, such as [1], is refused as well, since the readers look up
        // keys.
        request = Json::parse(body, nullptr, false);
        if (request.is_discarded() || !request.is_object()) {
            reply.msg = Msg::BadRequest;
            reply.data = nullptr;
            return reply;
        }
    }
    // Calls that only read run beside the writers on a reading connection.
    const bool reads = endpoint == "profile-get.php" || endpoint == "data-get-private.php" ||
                       endpoint == "league-get-info.php" || endpoint == "league-get-leaderboard.php" ||
                       endpoint == "ghost-get.php";
    try {
        // What needs no storage is done before the transaction: the token's signature, a score post's
        // checks. Their refusals still come after the authentication, as they always did.
        const std::optional<TokenClaim> claim = endpoint == "login.php" ? std::nullopt : SignedClaim(token);
        // Read just when the token's signature held. A fault in the post is stored in its refusal
        // instead of being thrown, so a token that Authenticate rejects is still answered as
        // unauthorized first.
        const ScorePost post =
            endpoint == "league-set-score.php" && claim ? ReadScorePost(request) : ScorePost{};
        // Verifying a password is slow by design, so it happens before the writing transaction
        // begins. Without a validly signed token it is skipped, and no failed attempt is noted.
        const TransferPost transfer =
            endpoint == "transfer.php" && claim ? CheckTransfer(request) : TransferPost{};
        const ChallengeClaimPost challengeClaim = endpoint == "challenge-set-rewarded.php" && claim
                                                      ? ReadChallengeClaim(request)
                                                      : ChallengeClaimPost{};
        auto work = [&](DbTransaction& tx) {
            if (endpoint == "login.php") {
                reply = Login(tx, request);
            } else {
                // The generation is compared in the same transaction as the call's own work, so
                // both see the same account.
                auto account = Authenticate(tx, claim);
                if (!account) {
                    reply.msg = Msg::Unauthorized;
                } else {
                    // Holds references to the transaction, the account and the request, so it must
                    // not be kept beyond this run of the lambda.
                    Call c{tx, *account, request};
                    if (endpoint == "transfer.php")
                        reply = Transfer(c, transfer);
                    else if (endpoint == "profile-get.php")
                        reply = ProfileGet(c);
                    else if (endpoint == "profile-set-nickname.php")
                        reply = SetNickname(c);
                    else if (endpoint == "data-set.php")
                        reply = DataSet(c);
                    else if (endpoint == "data-get-private.php")
                        reply = DataGetPrivate(c);
                    else if (endpoint == "league-get-info.php")
                        reply = LeagueGetInfo(c);
                    else if (endpoint == "league-get-leaderboard.php")
                        reply = LeagueGetLeaderboard(c);
                    else if (endpoint == "league-set-score.php")
                        reply = LeagueSetScore(c, post);
                    else if (endpoint == "challenge-set-rewarded.php")
                        reply = ChallengeSetRewarded(c, challengeClaim);
                    else if (endpoint == "ghost-set.php")
                        reply = GhostRuns::Set(tx, *account, request, Now());
                    else if (endpoint == "ghost-get.php")
                        reply = GhostRuns::Get(tx, request, Now());
                    else
                        reply = LeagueSetRewarded(c);
                }
            }
            // Leaves the transaction by exception so that nothing a refused call wrote is kept.
            // The empty catch below then returns reply as it stands, including data set beside a
            // refusal, such as the stored score in LeagueSetScore.
            if (!reply.Ok()) throw Refused{};
        };
        // An endpoint that writes must not be listed in reads, or its statements would go to a
        // connection meant for reading.
        if (reads)
            database_->Read(work);
        else
            database_->Run(work);
    } catch (const Refused&) {
    } catch (const BadField&) {
        // Starts from a fresh reply so that nothing half filled goes out with the refusal.
        reply = ApiReply{};
        reply.msg = Msg::BadRequest;
    } catch (const std::exception& e) {
        ServerLog::Error(std::string("[Web] ") + endpoint + " failed: " + e.what());
        reply = ApiReply{};
        reply.msg = Msg::ServerError;
        reply.httpStatus = 500;
    }
    return reply;
}

// The form is account.generation.signature, for example "7.2." followed by 40 hex digits. Nothing
// random or dated goes in, so the same account and generation give the same token, and it stays
// good until the generation changes. Changing the signed text or the cut at 40 would invalidate
// the tokens already handed out.
std::string WebService::MakeToken(std::int64_t account, std::int64_t generation) const {
    std::string id = std::to_string(account) + "." + std::to_string(generation);
    return id + "." + Crypto::HmacSha256Hex(settings_.tokenSecret, "token:" + id).substr(0, 40);
}

std::optional<WebService::TokenClaim> WebService::SignedClaim(const std::string& token) const {
    if (token.empty() || token.size() > 128) return std::nullopt;
    std::size_t a = token.find('.');
    // Searching on from a missing first dot would wrap to the start of the string, so npos is
    // carried over and one test covers both dots.
    std::size_t b = a == std::string::npos ? a : token.find('.', a + 1);
    if (b == std::string::npos) return std::nullopt;
    std::string ids = token.substr(0, a), gens = token.substr(a + 1, b - a - 1);
    auto digits = [](const std::string& s) {
        // Eighteen digits always fit a signed 64-bit integer, so std::stoll cannot throw below.
        return !s.empty() && s.size() <= 18 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(ids) || !digits(gens)) return std::nullopt;
    TokenClaim claim{std::stoll(ids), std::stoll(gens)};
    // The whole token is rebuilt and compared, not just its signature. That also refuses another
    // spelling of the same numbers: "07.1." is rebuilt as "7.1." and differs.
    if (!Crypto::ConstantTimeEquals(MakeToken(claim.account, claim.generation), token)) return std::nullopt;
    return claim;
}

// The signature shows that a token was issued here; this shows that it is still current. Transfer
// raises token_generation, after which tokens with the older number fail here, as do those of an
// account that no longer exists.
std::optional<std::int64_t> WebService::Authenticate(DbTransaction& tx,
                                                     const std::optional<TokenClaim>& claim) {
    if (!claim) return std::nullopt;
    auto rows = tx.Query("SELECT token_generation FROM accounts WHERE id = $1", {claim->account});
    if (rows.empty() || rows[0].Int(0) != claim->generation) return std::nullopt;
    return claim->account;
}

std::int64_t WebService::CreateAccount(DbTransaction& tx, const std::string& gameId,
                                       const std::string& deviceId) {
    std::string username;
    // Repeats until a name is free. The first ten tries draw from the ten million names of seven
    // digits; after that ten digits are used, so a crowded range cannot hold the loop up for long.
    for (int attempt = 0;; ++attempt) {
        username = "p" + Crypto::RandomText(attempt < 10 ? 7 : 10, "0123456789");
        if (tx.Query("SELECT 1 FROM accounts WHERE username = $1", {username}).empty()) break;
    }
    std::string password = Crypto::RandomText(8, kPasswordAlphabet);
    std::int64_t now = Now();
    // The password is stored twice: a hash that CheckTransfer verifies, and a sealed copy that
    // ProfileGet opens to show it to its owner. The insert sets no token_generation while the
    // callers sign the first token with 1, so the column has to start at 1.
    auto rows = tx.Query(
        "INSERT INTO accounts (username, password_hash, password_sealed, created_at, updated_at) "
        "VALUES ($1, $2, $3, $4, $4) RETURNING id",
        {username, Crypto::HashPassword(password, settings_.passwordIterations),
         Crypto::Seal(settings_.passwordKey, password), now});
    std::int64_t id = rows.at(0).Int(0);
    // Binds the device in the same transaction, so an account is not left without the device it
    // was made for.
    tx.Query("INSERT INTO devices (game_id, device_id, account_id, bound_at) VALUES ($1, $2, $3, $4)",
             {gameId, deviceId, id, now});
    ServerLog::Info("[Web] account " + std::to_string(id) + " created");
    return id;
}

std::vector<std::string> WebService::CreateAccountsForDevices(const std::string& gameId,
                                                              const std::vector<std::string>& deviceIds) {
    std::vector<std::string> tokens;
    database_->Run([&](DbTransaction& tx) {
        // Cleared inside the transaction body: if the body is run again, the list starts empty
        // instead of holding tokens of accounts that were rolled back. The result follows the
        // order of deviceIds.
        tokens.clear();
        for (const std::string& deviceId : deviceIds)
            tokens.push_back(MakeToken(CreateAccount(tx, gameId, deviceId), 1));
    });
    return tokens;
}

ApiReply WebService::Login(DbTransaction& tx, const Json& body) {
    ApiReply r;
    std::string gameId = ReadString(body, "game_id"), deviceId = ReadString(body, "device_id");
    // Login runs without a token, so the two ids are all that identifies the caller; empty,
    // overlong or unprintable ones are refused before they are looked up or stored.
    if (!PrintableAscii(gameId, 64) || !PrintableAscii(deviceId, 128)) {
        r.msg = Msg::BadRequest;
        return r;
    }
    auto rows = tx.Query(
        "SELECT a.id, a.token_generation FROM devices d JOIN accounts a ON a.id = d.account_id "
        "WHERE d.game_id = $1 AND d.device_id = $2",
        {gameId, deviceId});
    if (rows.empty()) {
        // First sight of this game and device: an account is made on the spot. Later logins take
        // the other branch and get a token for the same account, with whatever generation it has
        // reached.
        r.data = MakeToken(CreateAccount(tx, gameId, deviceId), 1);
    } else {
        r.data = MakeToken(rows[0].Int(0), rows[0].Int(1));
    }
    return r;
}

bool WebService::TransferLocked(const std::string& username) {
    std::lock_guard lock(lockMutex_);
    auto it = transferFailures_.find(username);
    // The lock ends by itself once the clock reaches lockedUntil. Now() takes the clock's mutex
    // while this one is held, so code holding the clock's mutex must not ask for this one.
    return it != transferFailures_.end() && it->second.lockedUntil > Now();
}

void WebService::NoteTransferFailure(const std::string& username) {
    std::lock_guard lock(lockMutex_);
    // Bounded: an attacker cycling usernames cannot grow the table without end.
    if (transferFailures_.size() > 100000) transferFailures_.clear();
    Failures& f = transferFailures_[username];
    // With a limit of 5, the fifth failure sets the lock and puts the count back to 0, so after
    // the lock has passed it takes five more to lock again. The table lives in this process's
    // memory and is empty after a restart.
    if (++f.count >= settings_.transferFailuresBeforeLock) {
        f.count = 0;
        f.lockedUntil = Now() + settings_.transferLockSeconds;
        ServerLog::Warning("[Web] transfer locked after repeated wrong passwords");
    }
}

WebService::TransferPost WebService::CheckTransfer(const Json& body) {
    TransferPost post;
    std::string password;
    try {
        // Generated credentials are lower case; the profile screen shows "l" as "L", so case is not kept.
        post.username = LowerAscii(ReadString(body, "username"));
        password = LowerAscii(ReadString(body, "password"));
    } catch (const BadField&) {
        // Caught here instead of in Handle so that the refusal waits in the post until the caller
        // is authenticated.
        post.refusal = Msg::BadRequest;
        return post;
    }
    // No generated credential is this long, so the answer is the ordinary wrong-credentials one,
    // given without a lookup, a hash or a noted failure.
    if (post.username.size() > 64 || password.size() > 64) {
        post.refusal = Msg::WrongUserPass;
        return post;
    }
    // Asked before the lookup and the hash, so attempts on a locked name stay cheap, and even the
    // right password is refused while the lock lasts.
    if (TransferLocked(post.username)) {
        post.refusal = Msg::Locked;
        return post;
    }
    database_->Read([&](DbTransaction& tx) {
        auto rows = tx.Query("SELECT password_hash FROM accounts WHERE username = $1", {post.username});
        if (!rows.empty()) post.verifiedHash = rows[0].Text(0);
    });
    // An unknown username leaves verifiedHash empty and gets the same msg as a wrong password, and
    // both count as failures for that name.
    if (post.verifiedHash.empty() || !Crypto::VerifyPassword(password, post.verifiedHash)) {
        NoteTransferFailure(post.username);
        post.refusal = Msg::WrongUserPass;
    }
    return post;
}

ApiReply WebService::Transfer(Call& c, const TransferPost& post) {
    ApiReply r;
    if (!post.refusal.empty()) {
        r.msg = post.refusal;
        return r;
    }
    auto rows = c.tx.Query("SELECT id, password_hash, token_generation FROM accounts WHERE username = $1",
                           {post.username});
    // The hash checked before the transaction must still be the account's.
    if (rows.empty() || rows[0].Text(1) != post.verifiedHash) {
        r.msg = Msg::WrongUserPass;
        return r;
    }
    std::int64_t target = rows[0].Int(0);
    // The account is already this device's, so its present token is returned and no generation
    // changes.
    if (target == c.account) {
        r.data = MakeToken(target, rows[0].Int(2));
        return r;
    }
    std::int64_t now = Now();
    // New generations revoke the old device's token for the moved account and this device's token for
    // the account it leaves behind.
    c.tx.Query(
        "UPDATE accounts SET token_generation = token_generation + 1, updated_at = $2 WHERE id = $1 OR id = "
        "$3",
        {target, now, c.account});
    // Must come before the next statement: once this device's rows point to the target, deleting
    // by the target's id would remove them too.
    c.tx.Query("DELETE FROM devices WHERE account_id = $1", {target});
    // If account 4 takes over account 9, the devices of 4 now log in to 9. Account 4 keeps its row
    // but has no device, so it can be reached again through its own username and password.
    c.tx.Query("UPDATE devices SET account_id = $1, bound_at = $2 WHERE account_id = $3",
               {target, now, c.account});
    // Read after the update, because the new token has to carry the raised generation or
    // Authenticate would refuse it at once.
    auto gen = c.tx.Query("SELECT token_generation FROM accounts WHERE id = $1", {target});
    r.data = MakeToken(target, gen.at(0).Int(0));
    ServerLog::Info("[Web] account " + std::to_string(target) + " moved to the device of account " +
                    std::to_string(c.account));
    return r;
}

ApiReply WebService::ProfileGet(Call& c) {
    ApiReply r;
    auto rows =
        c.tx.Query("SELECT username, password_sealed, nickname, status, avatar FROM accounts WHERE id = $1",
                   {c.account});
    if (rows.empty()) {
        r.msg = Msg::Unauthorized;
        return r;
    }
    // A sealed text that does not open is logged and sent as an empty password; the call still
    // succeeds, so the player gets the rest of the profile.
    auto password = Crypto::Unseal(settings_.passwordKey, rows[0].Text(1));
    if (!password) ServerLog::Warning("[Web] a stored password does not open with the current password key");
    r.data = Json{{"username", rows[0].Text(0)},
                  {"password", password.value_or("")},
                  {"nickname", rows[0].Text(2)},
                  {"status", rows[0].Text(3)},
                  {"avatar", rows[0].Text(4)}};
    return r;
}

ApiReply WebService::SetNickname(Call& c) {
    ApiReply r;
    std::string nickname = ReadString(c.body, "nickname");
    // The limits come from the settings, but IsValidNickname lowers the maximum to the game's own.
    // On success the reply repeats the name as stored.
    if (!IsValidNickname(nickname, settings_.nicknameMinLength, settings_.nicknameMaxLength)) {
        r.msg = Msg::InvalidNickname;
        return r;
    }
    c.tx.Query("UPDATE accounts SET nickname = $1, updated_at = $2 WHERE id = $3",
               {nickname, Now(), c.account});
    r.data = nickname;
    return r;
}

ApiReply WebService::DataSet(Call& c) {
    ApiReply r;
    // A missing amount reads as 0 and is stored as 0; unlike the two texts below, there is no
    // keeping of the old value.
    std::int64_t gems = ReadInt(c.body, "gems"), golds = ReadInt(c.body, "golds");
    std::string privateData = ReadString(c.body, "private_data");
    std::string publicData = ReadString(c.body, "public_data");
    if (gems < 0 || golds < 0) {
        r.msg = Msg::BadRequest;
        return r;
    }
    // Each text is measured on its own, in bytes, so a save may hold up to twice the limit in
    // total.
    if (privateData.size() > settings_.maxDataBytes || publicData.size() > settings_.maxDataBytes) {
        r.msg = Msg::TooLarge;
        return r;
    }
    // An empty text keeps what is stored: a save is never replaced by nothing.
    c.tx.Query(
        "UPDATE accounts SET gems = $1, golds = $2,"
        " private_data = CASE WHEN $3 = '' THEN private_data ELSE $3 END,"
        " public_data = CASE WHEN $4 = '' THEN public_data ELSE $4 END, updated_at = $5 WHERE id = $6",
        {gems, golds, privateData, publicData, Now(), c.account});
    r.data = "";
    return r;
}

ApiReply WebService::DataGetPrivate(Call& c) {
    ApiReply r;
    auto rows = c.tx.Query("SELECT private_data FROM accounts WHERE id = $1", {c.account});
    // An account without a row yields an empty text rather than an error.
    r.data = rows.empty() ? std::string() : rows[0].Text(0);
    return r;
}

bool WebService::KnownLeague(const std::string& name) const {
    return std::find(settings_.leagues.begin(), settings_.leagues.end(), name) != settings_.leagues.end();
}

ApiReply WebService::LeagueGetInfo(Call& c) {
    ApiReply r;
    std::string name = ReadString(c.body, "name");
    if (!KnownLeague(name)) {
        r.msg = Msg::UnknownLeague;
        return r;
    }
    std::int64_t period = PeriodAt(Now());
    // One more than the number of players with a higher score, so equal scores share a rank: 50,
    // 40, 40, 30 get 1, 2, 2, 4.
    auto rankIn = [&](std::int64_t p, std::int64_t score) {
        return ranks_->PlayersAbove(c.tx, name, p, score) + 1;
    };
    // Zeros stand for nothing to report: no score yet in this period, or no earlier result waiting
    // for its reward.
    std::int64_t score = 0, rank = 0, endScore = 0, endRank = 0;
    auto now =
        c.tx.Query("SELECT score FROM league_scores WHERE league = $1 AND period = $2 AND account_id = $3",
                   {name, period, c.account});
    if (!now.empty()) {
        score = now[0].Int(0);
        rank = rankIn(period, score);
    }
    // Finds the latest earlier period in which the player scored, which may lie several periods
    // back. LeagueSetRewarded picks its row in the same way, so the result shown here is the one
    // it marks.
    auto last = c.tx.Query(
        "SELECT period, score, rewarded FROM league_scores WHERE league = $1 AND account_id = $2 AND period "
        "< $3 "
        "ORDER BY period DESC LIMIT 1",
        {name, c.account, period});
    // Once the reward is marked as taken, end_score and end_rank stay 0.
    if (!last.empty() && last[0].Int(2) == 0) {
        endScore = last[0].Int(1);
        endRank = rankIn(last[0].Int(0), endScore);
    }
    r.data = Json{{"start_time", PeriodStart(period)},
                  {"duration", settings_.leagueDurationSeconds},
                  {"score", score},
                  {"rank", rank},
                  {"end_score", endScore},
                  {"end_rank", endRank}};
    return r;
}

ApiReply WebService::LeagueGetLeaderboard(Call& c) {
    ApiReply r;
    std::string name = ReadString(c.body, "name");
    // A bound left out of the body reads as 0, so a client that wants the whole current list has
    // to send both.
    std::int64_t minScore = ReadInt(c.body, "min_score"), maxScore = ReadInt(c.body, "max_score");
    if (!KnownLeague(name)) {
        r.msg = Msg::UnknownLeague;
        return r;
    }
    const std::int64_t period = PeriodAt(Now());
    auto board = [&](std::int64_t p, std::int64_t low, std::int64_t high, std::int64_t limit) {
        return Board(c.tx, name, p, low, high, limit);
    };
    constexpr std::int64_t kAll = std::numeric_limits<int>::max();
    // The list of the period just ended spans the full int range, while the current one keeps to
    // the bounds asked for. The keys top100 and total are sent as empty arrays.
    r.data = Json{
        {"last", board(period - 1, std::numeric_limits<int>::min(), kAll, settings_.leaderboardLastCount)},
        {"top100", Json::array()},
        {"current", board(period, minScore, maxScore, settings_.leaderboardListCount)},
        {"total", Json::array()}};
    return r;
}

Json WebService::Board(DbTransaction& tx, const std::string& name, std::int64_t period, std::int64_t low,
                       std::int64_t high, std::int64_t limit) {
    // Ranks without a count per row: rows are read best first, so a row's rank is 1 + the scores of the
    // period above the list's top bound + the rows of the list before the first one with its score.
    Json list = Json::array();
    // An empty range or limit is answered without touching the database.
    if (high < low || limit <= 0) return list;
    // Counted above the list's top bound rather than above its first row, because the rows
    // themselves account for the rest. With 2 players above and rows of 90, 80, 80, 70 the ranks
    // are 3, 4, 4, 6.
    const std::int64_t above = ranks_->PlayersAbove(tx, name, period, high);
    auto rows = tx.Query(
        "SELECT a.nickname, a.status, a.avatar, s.score FROM league_scores s JOIN accounts a ON a.id = "
        "s.account_id"
        " WHERE s.league = $1 AND s.period = $2 AND s.score >= $3 AND s.score <= $4"
        " ORDER BY s.score DESC, s.updated_at ASC, s.account_id ASC LIMIT $5",
        {name, period, low, high, limit});
    // Starts at a value no score takes, so the first row always sets its rank.
    std::int64_t rank = 0, previous = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Int(3) != previous) {
            rank = above + static_cast<std::int64_t>(i) + 1;
            previous = rows[i].Int(3);
        }
        list.push_back(ProfileRow(rows[i], rank));
    }
    return list;
}

std::vector<LeagueStandings> WebService::CurrentStandings() {
    // Read once, so the leagues on one page share the same moment and the same period even if a
    // period ends meanwhile.
    const std::int64_t now = Now();
    const std::int64_t period = PeriodAt(now);
    std::vector<LeagueStandings> all;
    database_->Read([&](DbTransaction& tx) {
        // Emptied at the start of the body, so running it again would not list a league twice.
        all.clear();
        for (const std::string& name : settings_.leagues) {
            LeagueStandings league;
            league.league = name;
            league.now = now;
            league.periodEnd = PeriodStart(period + 1);
            // Goes through Board so that the public page ranks ties exactly as the API does, then
            // keeps just the nickname, score and rank.
            for (const Json& row :
                 Board(tx, name, period, 0, std::numeric_limits<int>::max(), settings_.leaderboardListCount))
                league.rows.push_back({row["nickname"].get<std::string>(), row["score"].get<std::int64_t>(),
                                       row["rank"].get<std::int64_t>()});
            all.push_back(std::move(league));
        }
    });
    return all;
}

WebService::ScorePost WebService::ReadScorePost(const Json& body) const {
    ScorePost post;
    try {
        post.name = ReadString(body, "name");
        post.score = ReadInt(body, "score");
        post.value = ReadInt(body, "value");
        // Lowered before the comparison, so a hash sent in capital hex digits is accepted too.
        const std::string hash = LowerAscii(ReadString(body, "hash"));
        // The first failed check decides the msg: the league's name, then the hash, then the
        // range. The value must lie between 1 and the limit per post, and its lower bound is what
        // keeps stored scores at 1 or more.
        if (!KnownLeague(post.name))
            post.refusal = Msg::UnknownLeague;
        else if (!Crypto::ConstantTimeEquals(
                     ComputeScoreHash(settings_.scoreHash, post.score, post.value, post.name), hash))
            post.refusal = Msg::InvalidHash;
        else if (post.value < 1 || post.value > settings_.maxLeaguePointsPerPost || post.score < 0)
            post.refusal = Msg::InvalidScore;
    } catch (const BadField&) {
        post.refusal = Msg::BadRequest;
    }
    return post;
}

ApiReply WebService::LeagueSetScore(Call& c, const ScorePost& post) {
    ApiReply r;
    if (!post.refusal.empty()) {
        r.msg = post.refusal;
        return r;
    }
    const std::string& name = post.name;
    // Taken once, so the period and the stored time of the post agree even at the edge of a
    // period.
    const std::int64_t now = Now();
    const std::int64_t period = PeriodAt(now);
    // The game posts the score it last knew. One below the stored score is a replay (or a retry of a post
    // that already counted): adding it again would count the same points twice. So is a second post in
    // one mission slot, whatever score it names: the game posts once per competition. Checked by the
    // update itself, so an accepted post is one statement. Posts store scores of at least 1, so a new
    // score equal to the value is a first post and any other was `updated - value` before (a stored 0,
    // which no post writes, would read as a first post: harmless, as no rank counts players at 0).
    auto rows = c.tx.Query(
        "INSERT INTO league_scores (league, period, account_id, score, updated_at) VALUES ($1, $2, $3, $4, "
        "$5) "
        "ON CONFLICT (league, period, account_id) DO UPDATE SET score = league_scores.score + excluded.score,"
        " updated_at = excluded.updated_at"
        " WHERE league_scores.score <= $6 AND $5 - league_scores.updated_at >= $7 RETURNING score",
        {name, period, c.account, post.value, now, post.score, settings_.leagueMinPostSeconds});
    // No row came back, so the condition of the update failed. The player's row therefore exists,
    // and at(0) below finds it. With 120 stored, a post of score 120 and value 10 makes 130; the
    // same post sent again fails because 130 is above 120, and is answered with 130.
    if (rows.empty()) {
        r.msg = Msg::ScoreOutdated;
        r.data =
            c.tx.Query(
                    "SELECT score FROM league_scores WHERE league = $1 AND period = $2 AND account_id = $3",
                    {name, period, c.account})
                .at(0)
                .Int(0);
        return r;
    }
    const std::int64_t updated = rows.at(0).Int(0);
    // Tells the rank counts the old and new score; an accepted post left out here could make later
    // ranks wrong. With value 10, an updated score of 130 means that 120 was stored before, while
    // an updated score of 10 means that there was none.
    ranks_->Moved(c.tx, name, period,
                  updated == post.value ? std::nullopt : std::optional<std::int64_t>(updated - post.value),
                  updated);
    r.data = updated;
    return r;
}

ApiReply WebService::LeagueSetRewarded(Call& c) {
    ApiReply r;
    std::string name = ReadString(c.body, "name");
    if (!KnownLeague(name)) {
        r.msg = Msg::UnknownLeague;
        return r;
    }
    std::int64_t period = PeriodAt(Now());
    // Chooses the latest earlier period with a score, as LeagueGetInfo does. If the current period
    // is 12 and the player last scored in 9, the row of 9 is meant; older rows cannot be claimed.
    auto last = c.tx.Query(
        "SELECT period, rewarded FROM league_scores WHERE league = $1 AND account_id = $2 AND period < $3 "
        "ORDER BY period DESC LIMIT 1",
        {name, c.account, period});
    if (last.empty()) {
        r.msg = Msg::NoReward;
        return r;
    }
    // A repeated claim is refused, so a reward is confirmed once for each period.
    if (last[0].Int(1) != 0) {
        r.msg = Msg::AlreadyRewarded;
        return r;
    }
    // Uses the period of the row found, not the one before the current, because the two differ for
    // a player who skipped a period.
    c.tx.Query("UPDATE league_scores SET rewarded = 1 WHERE league = $1 AND period = $2 AND account_id = $3",
               {name, last[0].Int(0), c.account});
    r.data = "";
    return r;
}

}  // namespace dorvek::web
