/*
 * Settles which device identifier to use by comparing the stored copy with the plain file, and
 * repairs the side that lost it. A failed repair is logged and the identifier is returned all the
 * same.
 */
#include "framework/storage/DeviceIdentity.h"

#include "engine/core/Device.h"
#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "framework/storage/SecurePrefs.h"

namespace Dorvek {

namespace {

// The engine's form: a UUID text of 36 characters.
bool Usable(const std::string& id) {
    // Only the length is tested; an empty or cut-off text fails.
    return id.size() == 36;
}

// Drops the newline that Load writes after the identifier; otherwise an intact file would differ
// from the copy and be rewritten at every start.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

std::string DeviceIdentity::Load() {
    const auto file = engine::Folders::Data() / "device-id";
    const std::string kept = SecurePrefs::GetObject<std::string>(StorageKey, "");
    const std::string plain = Trimmed(engine::Files::Read(file).value_or(""));
    if (Usable(kept)) {
        if (plain != kept) {
            engine::Log::Warning(std::string("[Device] the device-id file is ") +
                                 (plain.empty() ? "missing" : "damaged or replaced") +
                                 "; written back from the secure copy");
            if (!engine::Files::WriteAtomic(file, kept + "\n"))
                engine::Log::Error("[Device] the device-id file cannot be written back");
        }
        return kept;
    }
    // The file's identifier, or a new one when it has none (the engine makes and writes it).
    const std::string id = engine::Device::UniqueIdentifier();
    // If this fails, the next start finds no usable copy and comes here again.
    if (!SecurePrefs::SetObject(StorageKey, id))
        engine::Log::Error("[Device] the secure copy of the device identity cannot be written");
    return id;
}

}  // namespace Dorvek
