#pragma once
// Core: the framework's identity. Loaded once from "Configs/Core"; derives the device id, the hash salt
// and the storage cipher key from the device's unique identifier and two built-in texts.
//
// The texts (salt and key), the game key sent at login and the web server's base address are settings:
// the asset carries their development values, and DORVEK_SALT_TEXT, DORVEK_KEY_TEXT, DORVEK_GAME_ID and
// DORVEK_ONLINE_DOMAIN override them for a release. The salt and key texts must never change once a
// release is out: the device id (and so the server account) and the local cipher key come from them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dorvek {

class Core {
  public:
    // The loaded identity (loads it on first use).
    static Core& Instance();
    static const std::string& DeviceId() { return Instance().deviceId; }
    static const std::string& BaseDeviceId() { return Instance().baseDeviceId; }
    static const std::string& Salt() { return Instance().hashsalt; }
    static const std::vector<std::uint8_t>& CryptoKey() { return Instance().cryptoKey; }
    static const std::string& GameName() { return Instance().gameName; }
    static std::string Version() { return "5.4.0"; }
    // Ends in "/". Every web request path is appended to it.
    static const std::string& OnlineDomain() { return Instance().onlineDomain; }
    static const std::string& GameId() { return Instance().gameId; }
    static bool CheckInternetConnection() { return Instance().checkInternetConnection; }
    static void SetCheckInternetConnection(bool check) { Instance().checkInternetConnection = check; }

    // MD5 of the ASCII bytes of `str` followed by `salt`, as 32 upper-case hexadecimal digits.
    static std::string ComputeMD5(std::string_view str, std::string_view salt);
    static std::string Encrypt(std::string_view bytes);
    static std::string Decrypt(std::string_view bytes);
    // The last non-empty "."-separated part of `identifier`, or else `productName` lower-cased with
    // its spaces removed.
    static std::string GetGameName(const std::string& identifier, const std::string& productName);

    // Forgets the loaded identity (tests that change the data folder or the settings).
    static void ResetForTests();

    std::string baseDeviceId;
    std::string deviceId;
    std::string hashsalt;
    std::vector<std::uint8_t> cryptoKey;
    bool checkInternetConnection = true;
    std::string gameName;
    std::string onlineDomain;
    std::string gameId;
    std::string saltText;
    std::string keyText;
};

}  // namespace Dorvek
