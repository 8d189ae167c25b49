#pragma once
// The device's unique identifier, kept where damage to one copy does not lose it. The game's account
// is bound to it (its salted hash is the login's device id), so a new identifier means a new,
// empty account and the old one orphaned. The identifier lives in the plain "device-id" file of the
// data folder and, as a copy, in the enciphered store (SecurePrefs, written crash-safely and
// independent of the identifier: its key comes from the build's texts). At start the copy wins: a
// missing, torn or replaced file is written back from it. Without a copy (the first start, or a
// release before the copy) the file's identifier, or a new one, is copied there.

#include <string>
#include <string_view>

namespace Dorvek {

class DeviceIdentity {
  public:
    // The store key of the copy.
    static constexpr std::string_view StorageKey = "Device.Identity";

    // The identifier to use, repairing whichever copy is missing or differs. SecurePrefs must have
    // its key.
    static std::string Load();
};

}  // namespace Dorvek
