// dorvek-tool md5 TEXT SALT: the salted hash the game and the server compare.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/storage/CommonEx.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

int Md5(const std::vector<std::string>& args) {
    if (args.size() != 2) return PrintUsage("md5");
    std::printf("%s\n", Dorvek::CommonEx::ComputeMD5(args[0], args[1]).c_str());
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("md5", "TEXT SALT   MD5 of TEXT followed by SALT, upper-case hex", Md5);

}  // namespace dorvek::tool
