// Fuzzes unpacking of texts sent to and received from the server: the Base64 text path and, to reach
// the LZMA decoder without guessing Base64, the packed bytes directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "framework/storage/Utf8.h"
#include "framework/storage/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsoleOutput(false);
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = Dorvek::Utils::DecompressString(input, "fallback");
    if (!Dorvek::Utf8::IsValid(text) && text != input) __builtin_trap();
    std::string error;
    if (auto bytes = Dorvek::Utils::DecompressBytes(input, &error)) {
        if (bytes->size() > Dorvek::Utils::kMaxDecompressedBytes) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // every refusal says why
    }
    return 0;
}
