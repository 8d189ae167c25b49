#pragma once
// One challenge's progress as the profile keeps it: the measured figure (see Challenges for what each
// kind measures) and whether its reward was taken. Keyed by the challenge's id from the remote list,
// so a challenge that leaves the list keeps its record should it come back.

#include <string>

#include "engine/core/Json.h"

namespace game {

struct ChallengeProgress {
    std::string id;
    int progress = 0;
    bool claimed = false;
    bool operator==(const ChallengeProgress&) const = default;
};

DORVEK_RECORD(ChallengeProgress, id, progress, claimed)

}  // namespace game
