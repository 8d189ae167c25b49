// dorvek-tool badwords --list FILE TEXT: whether a name would be refused, and its censored form.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "framework/localization/BadWordsFinder.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

// The exit code is 0 whether or not the text holds a bad word, so a script has to read the first
// printed line for the verdict. Exit 1 means the list could not be read, 2 a usage error.
int BadWords(const std::vector<std::string>& args) {
    std::string listPath;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --list in last place has no value to take and is kept as a text; if --list is
        // repeated, the last path wins.
        if (args[i] == "--list" && i + 1 < args.size()) {
            listPath = args[++i];
        } else {
            texts.push_back(args[i]);
        }
    }
    if (listPath.empty() || texts.size() != 1) return PrintUsage("badwords");
    auto list = engine::Files::Read(listPath);
    if (!list) {
        std::fprintf(stderr, "dorvek-tool badwords: cannot read %s\n", listPath.c_str());
        return 1;
    }
    using Dorvek::Localization::BadWordsFinder;
    // Has to come before the two calls below, which are given the text but no list.
    BadWordsFinder::LoadWordList(*list);
    std::printf("%s\n", BadWordsFinder::HasBadWord(texts[0]) ? "true" : "false");
    std::printf("%s\n", BadWordsFinder::Censore(texts[0], "***").c_str());
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("badwords", "--list FILE TEXT   true/false, then the text censored with ***", BadWords);

}  // namespace dorvek::tool
