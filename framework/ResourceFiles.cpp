/*
 * Answers folder queries by a linear scan of the loaded index. FindAll returns sorted copies,
 * while Find returns a pointer into the index itself; without an index they give an empty list and
 * nullptr.
 */
#include "framework/ResourceFiles.h"

#include <algorithm>
#include <cctype>

namespace Dorvek {
namespace {

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values, which non-ASCII
        // bytes can be.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The folder must already end in a slash: "Game/Cars/" then accepts "game/cars/Red/" but not
// "Game/CarsOld/". Without subfolders the comparison is exact, letter case included.
bool InFolder(const ResourceFiles::File& f, const std::string& folder, bool subfolders) {
    return subfolders ? StartsWithIgnoreCase(f.dire, folder) : f.dire == folder;
}

std::string Folder(std::string dire) {
    // An empty name becomes "/", so it does not act as a prefix of every folder.
    if (dire.empty() || dire.back() != '/') dire += '/';
    return dire;
}

}  // namespace

std::vector<ResourceFiles::File> ResourceFiles::FindAll(const std::string& dire, bool subfolders) {
    return FindAll(dire, subfolders, nullptr);
}

std::vector<ResourceFiles::File> ResourceFiles::FindAll(const std::string& dire, bool subfolders,
                                                        const Match& match) {
    std::vector<File> out;
    ResourceFiles* index = Instance();
    if (!index) return out;
    const std::string folder = Folder(dire);
    for (const File& f : index->files)
        if (InFolder(f, folder, subfolders) && (!match || match(f))) out.push_back(f);
    // Files without a number have Id -1 and so come before those numbered from 0 up; equal Ids
    // keep their index order.
    std::stable_sort(out.begin(), out.end(), [](const File& x, const File& y) { return x.Id() < y.Id(); });
    return out;
}

// The result points into the index's own vector, so it is valid only while that index stays loaded
// and its list unchanged.
const ResourceFiles::File* ResourceFiles::Find(const std::string& dire, bool subfolders, const Match& match) {
    ResourceFiles* index = Instance();
    if (!index) return nullptr;
    const std::string folder = Folder(dire);
    for (const File& f : index->files)
        if (InFolder(f, folder, subfolders) && (!match || match(f))) return &f;
    return nullptr;
}

}  // namespace Dorvek
