// dorvek-tool compress TEXT / decompress BASE64: the packed text form used for texts sent to the server.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/storage/Base64.h"
#include "framework/storage/Utf8.h"
#include "framework/storage/Utils.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

// Packs first and encodes second, because the packed bytes are binary and could not be printed as
// a line of text. Decompress undoes the two steps in reverse order.
int Compress(const std::vector<std::string>& args) {
    if (args.size() != 1) return PrintUsage("compress");
    std::string error;
    auto packed = Dorvek::Utils::CompressBytes(args[0], &error);
    if (!packed) {
        std::fprintf(stderr, "dorvek-tool compress: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", Dorvek::Base64::Encode(*packed).c_str());
    return 0;
}

// Runs its stages in order and stops at the first that fails, each with its own message and exit
// code 1. The length floor applies to the packed input, counted in UTF-16 units, so nine ASCII
// characters are turned away before Base64 is tried.
int Decompress(const std::vector<std::string>& args) {
    if (args.size() != 1) return PrintUsage("decompress");
    const std::string& input = args[0];
    // The same checks as Utils::DecompressString, but saying which one failed.
    if (Dorvek::Utf8::Utf16Length(input) < 10) {
        std::fprintf(stderr, "dorvek-tool decompress: shorter than 10 characters\n");
        return 1;
    }
    auto packed = Dorvek::Base64::Decode(input);
    if (!packed) {
        std::fprintf(stderr, "dorvek-tool decompress: not Base64\n");
        return 1;
    }
    std::string error;
    auto bytes = Dorvek::Utils::DecompressBytes(*packed, &error);
    if (!bytes) {
        std::fprintf(stderr, "dorvek-tool decompress: %s\n", error.c_str());
        return 1;
    }
    const std::string text = Dorvek::Utf8::Sanitize(*bytes);
    // Written by length, since %s would stop at the first NUL character inside the text.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("compress", "TEXT   LZMA + Base64 packed form of the text", Compress);
DORVEK_TOOL_COMMAND("decompress",
                    "BASE64   the text of a packed form (exit 1 with the reason if it is not one)",
                    Decompress);

}  // namespace dorvek::tool
