// Fuzzes reading a stored object from a file of random bytes (a torn, edited or foreign file): the
// default must come back or a record, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "framework/storage/CryptoInt.h"
#include "framework/storage/SecurePrefs.h"

namespace {

struct FuzzRecord {
    std::string token;
    int count = 0;
    float ratio = 0;
    bool flag = false;
    std::vector<int> ids;
    Dorvek::CryptoInt gold;
    std::vector<std::string> names;
};
DORVEK_RECORD(FuzzRecord, token, count, ratio, flag, ids, gold, names)

const std::string kKey = "fuzz key of some length, like the real one";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleOutput(false);
    // A fixed folder beside the run (fuzz/run works in the build folder), emptied at every start:
    // libFuzzer ends without running exit handlers, so a temporary folder would be left behind.
    const std::filesystem::path scratch = std::filesystem::current_path() / "GetObject-folders";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    engine::Folders::Override(scratch / "data", scratch / "cache");
    Dorvek::SecurePrefs::SetKey(kKey);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const auto path = Dorvek::SecurePrefs::PathOf("Fuzz.Record");
    // Half the inputs are enciphered first, so the JSON parser sees the fuzzer's text as it is.
    const bool plain = size > 0 && (data[0] & 1);
    if (plain) {
        Dorvek::SecurePrefs::WritePlainText(path, bytes.substr(1));
    } else {
        engine::Files::WriteAtomic(path, bytes);
    }
    FuzzRecord fallback;
    fallback.token = "default";
    const FuzzRecord read = Dorvek::SecurePrefs::GetObject("Fuzz.Record", fallback);
    (void)read.gold.Value();
    (void)Dorvek::SecurePrefs::GetObject("Fuzz.Record", 0);
    (void)Dorvek::SecurePrefs::GetObject("Fuzz.Record", engine::Json());
    return 0;
}
