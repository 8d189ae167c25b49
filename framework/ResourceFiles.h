#pragma once
// ResourceFiles: the index of every loadable asset with the tags and numbers taken from its file name
// (built from assets/ by tools/resource-index; see docs/architecture.md for the naming scheme).
// Queries by folder; the index never changes at run time.

#include <functional>
#include <string>
#include <vector>

#include "framework/StaticConfig.h"

namespace Dorvek {

class ResourceFiles : public StaticConfig<ResourceFiles> {
  public:
    static constexpr const char* kAssetName = "ResourceFiles";

    struct File {
        std::string path;
        std::string dire;
        std::string name;
        std::vector<std::string> tags;
        std::vector<int> ids;
        int Id() const { return ids.empty() ? -1 : ids[0]; }
    };
    using Match = std::function<bool(const File&)>;

    // Files of folder `dire` ("Game/Cars" and "Game/Cars/" are the same), and with `subfolders` of
    // every folder below it (that comparison ignores letter case); sorted by Id.
    static std::vector<File> FindAll(const std::string& dire, bool subfolders);
    static std::vector<File> FindAll(const std::string& dire, bool subfolders, const Match& match);
    // The first matching file in index order, or nullptr.
    static const File* Find(const std::string& dire, bool subfolders, const Match& match);

    bool justFilesWithId = true;
    std::vector<File> files;
};

DORVEK_RECORD(ResourceFiles::File, path, dire, name, tags, ids)
DORVEK_RECORD(ResourceFiles, justFilesWithId, files)

}  // namespace Dorvek
