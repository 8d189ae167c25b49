// The device's identifier survives damage to either of its copies: the account it names is never
// orphaned because one file was torn, lost or replaced.
#include "framework/storage/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "framework/storage/SecurePrefs.h"

namespace Dorvek {
namespace {

const std::string kOld = "0a1b2c3d-0000-4000-8000-00000000abcd";
const std::string kOther = "99999999-1111-4111-8111-999999999999";

class DeviceIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SecurePrefs::ResetForTests();
        SecurePrefs::SetKey(std::string_view("device-identity-test-key-0123456789"));
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(engine::Folders::Data(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    void TearDown() override { SecurePrefs::ResetForTests(); }
    static std::filesystem::path File() { return engine::Folders::Data() / "device-id"; }
};

TEST_F(DeviceIdentityTest, EitherCopyBringsTheOtherBack) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // the device-id file's bytes; nothing: no file
        std::optional<std::string> copy;  // the secure copy; nothing: none
        bool damagedCopy;                 // the copy's store file overwritten with junk
        const std::string* expected;      // nullptr: a new identifier
    };
    const Case cases[] = {
        {"first start: a new identifier in both", std::nullopt, std::nullopt, false, nullptr},
        {"an earlier release's file: kept and copied", kOld + "\n", std::nullopt, false, &kOld},
        {"both agree", kOld + "\n", kOld, false, &kOld},
        {"the file lost", std::nullopt, kOld, false, &kOld},
        {"the file torn", std::string("0a1b2c3d-00"), kOld, false, &kOld},
        {"the file emptied", std::string(), kOld, false, &kOld},
        {"the file replaced: the copy wins", kOther + "\n", kOld, false, &kOld},
        {"the copy damaged: the file's kept and copied again", kOld + "\n", std::nullopt, true, &kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.file) ASSERT_TRUE(engine::Files::WriteAtomic(File(), *c.file));
        if (c.copy) ASSERT_TRUE(SecurePrefs::SetObject(DeviceIdentity::StorageKey, *c.copy));
        if (c.damagedCopy)
            ASSERT_TRUE(
                engine::Files::WriteAtomic(SecurePrefs::PathOf(DeviceIdentity::StorageKey), "junk bytes"));

        const std::string id = DeviceIdentity::Load();
        ASSERT_EQ(id.size(), 36u);
        if (c.expected != nullptr) EXPECT_EQ(id, *c.expected);
        // Both copies hold it now, and the next start reads the same.
        EXPECT_EQ(engine::Files::Read(File()).value_or(""), id + "\n");
        EXPECT_EQ(SecurePrefs::GetObject<std::string>(DeviceIdentity::StorageKey, ""), id);
        EXPECT_EQ(DeviceIdentity::Load(), id);
    }
}

}  // namespace
}  // namespace Dorvek
