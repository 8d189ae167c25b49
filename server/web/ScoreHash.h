#pragma once
// The league score hash, as the game computes it: MD5 (lower-case hex) of the ASCII text
// prefix + score + separator + value + separator2 + league name + salt, where a character outside
// ASCII counts as "?".

#include <cstdint>
#include <string>

#include "server/web/ServerSettings.h"

namespace dorvek::web {

std::string ComputeScoreHash(const ScoreHashTexts& texts, std::int64_t score, std::int64_t value,
                             const std::string& name);

}  // namespace dorvek::web
