/*
 * Keeps one best run per road on disk and exchanges runs with the web service. A finished run goes
 * through Offer, which loads the stored best, compares the two and saves the new one if it wins;
 * GhostRace uploads only when Offer returns true. Load and Download share the same two steps:
 * decode the bytes, then check that the mission inside is the road that was asked for. Upload and
 * Download report through callbacks rather than return values.
 */
#include "game/gameplay/GhostStore.h"

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "framework/online/Online.h"

namespace game {

namespace {

const char* RoadName(MissionType road) {
    // The length is dropped here, so callers rely on the name being null-terminated and outliving
    // this call.
    return MissionTypeName(road).data();
}

}  // namespace

// This is a range test on the enum's order: a mission declared between Offroad and Bigloop counts
// as a road, and a road declared outside them does not.
bool GhostStore::IsRoad(MissionType mission) {
    return mission >= MissionType::Offroad && mission <= MissionType::Bigloop;
}

std::filesystem::path GhostStore::PathOf(MissionType road) {
    return engine::Folders::Data() / "ghosts" / (std::string(MissionTypeName(road)) + ".ghost");
}

std::optional<dorvek::ghost::Record> GhostStore::Load(MissionType road) {
    const std::filesystem::path path = PathOf(road);
    const std::optional<std::string> bytes = engine::Files::Read(path);
    // Having no file is normal for a road without a stored run, so this is not logged as an error.
    if (!bytes) return std::nullopt;
    std::string error;
    auto record = dorvek::ghost::Decode(*bytes, &error);
    if (!record) {
        engine::Log::Error("[Ghost] " + path.string() + " is not a ghost: " + error);
        return std::nullopt;
    }
    // A file renamed to another road still decodes; without this test its run would be shown, and
    // used as the best to beat, on the wrong road.
    if (record->mission != static_cast<std::uint8_t>(road)) {
        engine::Log::Error("[Ghost] " + path.string() + " holds a run of another road");
        return std::nullopt;
    }
    return record;
}

bool GhostStore::Save(const dorvek::ghost::Record& record) {
    // The road comes from a plain byte in the record, so it is checked before a file name is built
    // from it.
    const auto road = static_cast<MissionType>(record.mission);
    if (!IsRoad(road)) {
        engine::Log::Error("[Ghost] not saved: mission " + std::to_string(record.mission) +
                           " is no checkpoint road");
        return false;
    }
    const std::filesystem::path path = PathOf(road);
    // With an error code create_directories does not throw, and a folder that already exists is no
    // error.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec || !engine::Files::WriteAtomic(path, dorvek::ghost::Encode(record))) {
        engine::Log::Error("[Ghost] the best run of " + std::string(RoadName(road)) + " could not be saved");
        return false;
    }
    return true;
}

bool GhostStore::Offer(const dorvek::ghost::Record& record) {
    // A run that counted no checkpoint, or has fewer than the two samples needed to span any time,
    // is not worth comparing.
    if (record.checkpoints == 0 || record.samples.size() < 2) return false;
    const auto best = Load(static_cast<MissionType>(record.mission));
    if (best && !record.Beats(*best)) return false;
    // A failed save returns false, so the caller does not upload a run that is not stored here.
    if (!Save(record)) return false;
    engine::Log::Info("[Ghost] a new best run of " +
                      std::string(RoadName(static_cast<MissionType>(record.mission))) + ": checkpoint " +
                      std::to_string(record.checkpoints) + " in " + std::to_string(record.DurationMs()) +
                      " ms");
    return true;
}

void GhostStore::Upload(const dorvek::ghost::Record& record, std::function<void(bool, bool)> done) {
    const std::string road = RoadName(static_cast<MissionType>(record.mission));
    // The encoded record is binary, so it is turned into text before it goes into a JSON string.
    engine::Json post = {{"road", road}, {"record", dorvek::ghost::ToText(dorvek::ghost::Encode(record))}};
    Dorvek::Online::DownloadData<engine::Json>(
        "ghost-set.php", std::move(post),
        [road, done = std::move(done)](bool ok, engine::Json data) {
            // The object test has to come before value(), because the answer can also be a plain
            // string, as the log below expects.
            const bool dayBest = ok && data.is_object() && data.value("day_best", false);
            if (!ok)
                engine::Log::Error("[Ghost] the run of " + road +
                                   " was not taken: " + Dorvek::Online::Error() +
                                   (data.is_string() ? " (" + data.get<std::string>() + ")" : std::string()));
            // The callback is empty by default, and calling an empty std::function throws.
            if (done) done(ok, dayBest);
        },
        20, 2);
}

void GhostStore::Download(MissionType road,
                          std::function<void(std::optional<dorvek::ghost::Record>, std::string)> done) {
    const std::string name = RoadName(road);
    Dorvek::Online::DownloadData<engine::Json>(
        "ghost-get.php", engine::Json{{"road", name}},
        [road, name, done = std::move(done)](bool ok, engine::Json data) {
            if (!ok || !data.is_object() || !data.contains("record") || !data["record"].is_string()) {
                if (done) done(std::nullopt, "");
                return;
            }
            const auto bytes = dorvek::ghost::FromText(data["record"].get<std::string>());
            // This message stands when the text cannot be turned into bytes, since Decode is then
            // not run and sets no error of its own.
            std::string error = "not Base64";
            auto record = bytes ? dorvek::ghost::Decode(*bytes, &error) : std::nullopt;
            if (record && record->mission != static_cast<std::uint8_t>(road)) {
                error = "a run of another road";
                record.reset();
            }
            if (!record)
                engine::Log::Error("[Ghost] the day's best run of " + name + " is unusable: " + error);
            const std::string nickname = data.contains("nickname") && data["nickname"].is_string()
                                             ? data["nickname"].get<std::string>()
                                             : "";
            // A rejected record arrives as an empty optional, so the caller hears back in that
            // case too.
            if (done) done(std::move(record), nickname);
        },
        20, 1);
}

}  // namespace game
