#pragma once
// Where the ghosts live: each checkpoint road's best run of this player in the data folder
// ("ghosts/{Road}.ghost", the record's byte form, written crash-safely so a crash mid-write keeps the
// previous best), and the day's best of everyone on dorvek-web (ghost-set.php on a new personal
// best, ghost-get.php when the road's mission starts).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game/records/MissionType.h"
#include "server/common/GhostRecord.h"

namespace game {

class GhostStore {
  public:
    // Whether `mission` is a checkpoint road (a road with ghosts).
    static bool IsRoad(MissionType mission);
    static std::filesystem::path PathOf(MissionType road);

    // The stored best run of `road`, or nothing: none yet, or a torn or foreign file (logged, left in
    // place for the next good run to replace).
    static std::optional<dorvek::ghost::Record> Load(MissionType road);
    // Keeps `record` as the best run of its road. False (logged) when it could not be written; the
    // previous file is then unchanged.
    static bool Save(const dorvek::ghost::Record& record);
    // Keeps `record` when it beats the stored best (or there is none); true when it did and was saved.
    static bool Offer(const dorvek::ghost::Record& record);

    // Sends a new personal best to dorvek-web; `done` gets whether it was taken and, when it was,
    // whether it is now the day's best. A refusal is logged with the server's reason.
    static void Upload(const dorvek::ghost::Record& record, std::function<void(bool, bool)> done = {});
    // The day's best run of `road` from dorvek-web (nothing when there is none, the server is out of
    // reach or its record does not decode), with its driver's nickname.
    static void Download(MissionType road,
                         std::function<void(std::optional<dorvek::ghost::Record>, std::string)> done);
};

}  // namespace game
