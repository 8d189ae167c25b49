#pragma once
// Challenge rewards: the challenges are listed in the remote configuration folder beside config.txt
// ("{configs}/{version}/challenges.txt", the file the game shows), and an account claims each
// challenge's reward once. The claim itself is WebService::ChallengeSetRewarded (in ChallengeClaims.cpp);
// this is the part that needs no storage.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace dorvek::web {

// A configuration version as a path part: letters, digits, '.', '_', '-', 1 to 32 of them, not dots alone.
bool IsConfigVersion(const std::string& version);

// The ids of the challenges listed for `version` in the configs folder; nothing when the file is
// missing, empty or not a {"challenges": [...]} object.
std::optional<std::set<std::string>> ListedChallengeIds(const std::filesystem::path& configsFolder,
                                                        const std::string& version);

}  // namespace dorvek::web
