#include "framework/Core.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "framework/storage/DeviceIdentity.h"
#include "framework/storage/Md5.h"
#include "framework/storage/SecurePrefs.h"
#include "framework/storage/StorageCipher.h"

namespace Dorvek {
namespace {

// Development values; a release sets its own through the environment (see Core.h).
constexpr const char* kSaltText = "Dv7#pQ2!xL9z";
constexpr const char* kKeyText = "Dorvek-Local-Store-K3y!";
constexpr const char* kGameId = "dorvek-game1";
constexpr const char* kOnlineDomain = "http://127.0.0.1:8080/";

std::unique_ptr<Core> instance_;

// An environment variable set to an empty string counts as unset, and an asset value that is not a
// string is passed over, so both fall through to the next source.
std::string Setting(const char* env, const engine::Json& asset, const char* key, const char* fallback) {
    if (const char* v = std::getenv(env); v != nullptr && *v != '\0') return v;
    if (asset.is_object() && asset.contains(key) && asset[key].is_string())
        return asset[key].get<std::string>();
    return fallback;
}

}  // namespace

Core& Core::Instance() {
    if (instance_) return *instance_;
    auto core = std::make_unique<Core>();
    engine::Json asset = engine::Assets::ReadJson("Configs/Core").value_or(engine::Json::object());
    core->saltText = Setting("DORVEK_SALT_TEXT", asset, "saltText", kSaltText);
    core->keyText = Setting("DORVEK_KEY_TEXT", asset, "keyText", kKeyText);
    core->gameId = Setting("DORVEK_GAME_ID", asset, "gameId", kGameId);
    core->onlineDomain = Setting("DORVEK_ONLINE_DOMAIN", asset, "onlineDomain", kOnlineDomain);
    if (core->onlineDomain.empty() || core->onlineDomain.back() != '/') core->onlineDomain += '/';
    if (asset.is_object() && asset.contains("checkInternetConnection") &&
        asset["checkInternetConnection"].is_boolean())
        core->checkInternetConnection = asset["checkInternetConnection"].get<bool>();

    core->hashsalt = ComputeMD5(core->saltText, core->saltText);
    core->cryptoKey.assign(core->keyText.begin(), core->keyText.end());
    core->cryptoKey.insert(core->cryptoKey.end(), core->hashsalt.begin(), core->hashsalt.end());
    core->gameName = GetGameName(engine::Device::ApplicationIdentifier(), engine::Device::ProductName());
    instance_ = std::move(core);
    // Stored files are enciphered with this key from now on, whoever asks first.
    SecurePrefs::SetKeyProvider([] { return Core::Instance().cryptoKey; });
    // After the key: the identifier is kept recoverable in the enciphered store as well.
    instance_->baseDeviceId = DeviceIdentity::Load();
    instance_->deviceId = ComputeMD5(instance_->baseDeviceId, instance_->saltText);
    return *instance_;
}

std::string Core::ComputeMD5(std::string_view str, std::string_view salt) {
    return Dorvek::ComputeMD5(str, salt);
}

std::string Core::Encrypt(std::string_view bytes) {
    return StorageCipher::Encrypt(bytes, CryptoKey());
}
std::string Core::Decrypt(std::string_view bytes) {
    return StorageCipher::Decrypt(bytes, CryptoKey());
}

std::string Core::GetGameName(const std::string& identifier, const std::string& productName) {
    std::string last;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        std::size_t dot = identifier.find('.', start);
        std::string part =
            identifier.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Empty parts are skipped, so "com.studio.racer" and "com.studio.racer." both give
        // "racer".
        if (!part.empty()) last = part;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!last.empty()) return last;
    std::string name;
    for (char c : productName)
        if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// References handed out earlier by Instance() or the accessors dangle after this; the next call
// loads afresh.
void Core::ResetForTests() {
    instance_.reset();
}

}  // namespace Dorvek
