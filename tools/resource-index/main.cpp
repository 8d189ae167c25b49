// resource-index: scans the loadable-assets folder and writes the resource index, the list of every
// asset file with the tags and numbers taken from its name.
//
// Naming scheme: a file's name without extension is split on "_"; each part that is a whole decimal
// number (an optional "-" then digits) becomes a number in `ids`, every other part a text in `tags`,
// both in order. "Game/Cars/M_Pars_0_1200.json" gives tags ["M", "Pars"] and ids [0, 1200].
// Files whose name has no number are indexed too (their Id reads -1) unless --just-files-with-id.
// Hidden files, compressed texture copies (".ktx") and the index itself are skipped. The output is sorted by
// path, so it is reproducible.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() - i > 9) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int Usage() {
    std::cerr << "usage: resource-index --assets DIR --output FILE [--just-files-with-id]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path assets, output;
    bool justWithId = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc)
            assets = argv[++i];
        else if (a == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (a == "--just-files-with-id")
            justWithId = true;
        else
            return Usage();
    }
    if (assets.empty() || output.empty()) return Usage();
    std::error_code ec;
    if (!fs::is_directory(assets, ec)) {
        std::cerr << "resource-index: " << assets << " is not a folder\n";
        return 1;
    }

    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(assets, ec); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file()) continue;
        fs::path rel = fs::relative(it->path(), assets);
        bool hidden = false;
        for (auto& part : rel)
            if (!part.empty() && part.string()[0] == '.') hidden = true;
        if (hidden) continue;
        if (rel.generic_string() == "Configs/ResourceFiles.json") continue;
        // "X.png.ktx" is the compressed copy of "X.png" the texture loader takes on phones, not an
        // asset of its own (a vinyl must not be listed twice).
        if (rel.extension() == ".ktx") continue;
        files.push_back(rel);
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });

    Json list = Json::array();
    for (auto& rel : files) {
        std::string name = rel.stem().string();
        std::string dire = rel.parent_path().generic_string();
        if (!dire.empty()) dire += "/";
        Json tags = Json::array(), ids = Json::array();
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t end = name.find('_', start);
            std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty()) {
                if (IsNumber(part))
                    ids.push_back(std::stoi(part));
                else
                    tags.push_back(part);
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (justWithId && ids.empty()) continue;
        Json f;
        f["path"] = dire + name;
        f["dire"] = dire;
        f["name"] = name;
        f["tags"] = tags;
        f["ids"] = ids;
        list.push_back(f);
    }

    Json index;
    index["version"] = 1;
    index["justFilesWithId"] = justWithId;
    index["files"] = list;
    fs::create_directories(output.parent_path(), ec);
    std::string text = index.dump(1);
    // Rewrite only on change, so builds that touch nothing keep the file's time stamp.
    {
        std::ifstream in(output, std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return 0;
    }
    fs::path tmp = output;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::cerr << "resource-index: cannot write " << tmp << "\n";
            return 1;
        }
    }
    fs::rename(tmp, output, ec);
    if (ec) {
        std::cerr << "resource-index: cannot write " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
