/*
 * Decides whether an account may take a challenge's reward and records that it did.
 * ReadChallengeClaim checks the request against the challenge file of the version it names,
 * without touching the database, and leaves any objection in the post's refusal.
 * ChallengeSetRewarded returns that refusal or tries to insert the claim, and the table's key
 * settles whether it is the first. It stores the claim only; no gems or golds are credited here.
 */
#include "server/web/ChallengeClaims.h"

#include <algorithm>

#include "server/web/ConfigFiles.h"
#include "server/web/WebService.h"

namespace dorvek::web {

bool IsConfigVersion(const std::string& v) {
    if (v.empty() || v.size() > 32) return false;
    const bool allowed = std::all_of(v.begin(), v.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
    // Dots alone would climb the folder tree.
    return allowed && v.find_first_not_of('.') != std::string::npos;
}

// The version comes from the request, so it is checked before it becomes part of a path. A file
// with an empty challenges array gives an empty set, not nothing; entries without a text id are
// skipped and repeated ids collapse.
std::optional<std::set<std::string>> ListedChallengeIds(const std::filesystem::path& configsFolder,
                                                        const std::string& version) {
    if (!IsConfigVersion(version)) return std::nullopt;
    auto text = ReadConfigFile(configsFolder / version / "challenges.txt");
    if (!text) return std::nullopt;
    // The last argument turns parse exceptions off, so broken JSON comes back as a discarded value
    // for the next test.
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("challenges") || !j["challenges"].is_array())
        return std::nullopt;
    std::set<std::string> ids;
    for (const auto& entry : j["challenges"])
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string())
            ids.insert(entry["id"].get<std::string>());
    return ids;
}

WebService::ChallengeClaimPost WebService::ReadChallengeClaim(const Json& body) const {
    ChallengeClaimPost post;
    // An absent or null field counts as readable and leaves the text empty; another type or an
    // embedded NUL is a BadRequest. A missing version thus passes here, fails IsConfigVersion and
    // ends as UnknownChallenge.
    auto text = [&](const char* key, std::string& out) {
        auto it = body.find(key);
        if (it == body.end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return out.find('\0') == std::string::npos;
    };
    std::string version;
    if (!text("id", post.id) || !text("version", version)) {
        post.refusal = Msg::BadRequest;
        return post;
    }
    // Only a listed challenge can be claimed: the table holds at most one row per account and listed id.
    const auto listed = ListedChallengeIds(settings_.ConfigsFolder(), version);
    if (!listed || listed->count(post.id) == 0) post.refusal = Msg::UnknownChallenge;
    return post;
}

ApiReply WebService::ChallengeSetRewarded(Call& c, const ChallengeClaimPost& post) {
    ApiReply r;
    if (!post.refusal.empty()) {
        r.msg = post.refusal;
        return r;
    }
    // One statement decides: the key (account, challenge) admits one row, and a second claim inserts none.
    auto rows = c.tx.Query(
        "INSERT INTO challenge_claims (account_id, challenge, claimed_at) VALUES ($1, $2, $3)"
        " ON CONFLICT (account_id, challenge) DO NOTHING RETURNING account_id",
        {c.account, post.id, Now()});
    // RETURNING yields a row only when the insert happened, so of two simultaneous claims one
    // succeeds and the other lands here.
    if (rows.empty()) {
        r.msg = Msg::AlreadyRewarded;
        return r;
    }
    r.data = "";
    return r;
}

}  // namespace dorvek::web
