/*
 * Checks that objects saved through SecurePrefs come back equal from enciphered files in the Data
 * folder, and that damaged, missing or foreign files give the caller's default. SetUp gives each
 * test a known key and an empty Data folder, since key and files would otherwise carry over from
 * one test to the next. Failures show as a false result or the default value, and several tests
 * use LogCapture to check the message that goes with them. One test kills a writing process to
 * show that a save replaces the file as a whole.
 */
#include "framework/storage/SecurePrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Device.h"
#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "framework/storage/CryptoInt.h"
#include "tests/framework/storage/LogCapture.h"

namespace Dorvek {

struct StoredRecord {
    std::string token;
    std::string recievedData;
    int count = 0;
    CryptoInt gold;
    friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};
// The list gives the JSON names and their order in the file; the first test expects token and then
// recievedData. The names are part of the stored format, spelling included, so renaming a field
// changes what is written and looked for.
DORVEK_RECORD(StoredRecord, token, recievedData, count, gold)

namespace {

const std::string kKey = "an example key of fifty-five bytes for the local cipher";  // 55 bytes

class SecurePrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SecurePrefs::ResetForTests();
        // Must follow the reset, which drops the key: without one nothing can be saved.
        SecurePrefs::SetKey(kKey);
        std::error_code ec;
        // The error_code forms are used, so an entry that can't be listed or removed doesn't throw
        // out of SetUp.
        for (const auto& entry : std::filesystem::directory_iterator(engine::Folders::Data(), ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
    void TearDown() override { SecurePrefs::ResetForTests(); }

    static StoredRecord Sample() {
        // The non-ASCII text makes the record show that multi-byte UTF-8 survives the trip through
        // JSON and the cipher.
        static const StoredRecord sample{"tok-123", "سلام، دنیا", 3, CryptoInt(2000)};
        return sample;
    }
};

TEST_F(SecurePrefsTest, WritesAnEncipheredWrapperAndReadsAnEqualRecordBack) {
    ASSERT_TRUE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    const auto path = SecurePrefs::PathOf("Account.LocalData");
    EXPECT_EQ(path.parent_path(), engine::Folders::Data());
    EXPECT_EQ(path.extension(), ".dorvek");
    const std::string bytes = engine::Files::Read(path).value();
    const std::string plain = engine::Json{{"obj", Sample()}}.dump();
    // The cipher keeps the length: the file has as many bytes as the JSON text, with no header or
    // padding around it.
    EXPECT_EQ(bytes.size(), plain.size());
    EXPECT_NE(bytes, plain);
    EXPECT_EQ(bytes.find("token"), std::string::npos);
    EXPECT_EQ(SecurePrefs::ReadPlainText(path).value(), plain);
    EXPECT_EQ(plain.rfind("{\"obj\":{\"token\":\"tok-123\",\"recievedData\":", 0), 0u);
    const StoredRecord back = SecurePrefs::GetObject("Account.LocalData", StoredRecord{});
    EXPECT_EQ(back, Sample());
    // The record comparison relies on CryptoInt's own operator==, so the plain number is checked
    // as well.
    EXPECT_EQ(back.gold.Value(), 2000);
    // Plain values work the same way.
    ASSERT_TRUE(SecurePrefs::SetObject("Number", 42));
    EXPECT_EQ(SecurePrefs::GetObject("Number", 0), 42);
}

TEST_F(SecurePrefsTest, FileNamesAreStableAndFileSystemSafe) {
    EXPECT_EQ(SecurePrefs::EncryptName("TimerManager.Data"), SecurePrefs::EncryptName("TimerManager.Data"));
    EXPECT_NE(SecurePrefs::EncryptName("Config1"), SecurePrefs::EncryptName("Config2"));
    for (const char* key :
         {"Account.LocalData", "TimerManager.Data", "Config1", "Profile.Data", "a", "?>?>?>", ""}) {
        const std::string name = SecurePrefs::EncryptName(key);
        // These are the Base64 signs a file name must not hold, and the dot, which is left to the
        // extension.
        EXPECT_EQ(name.find_first_of("+/=."), std::string::npos) << name;
        // Folding loses information: an "s" in the name may be a real "s" or a former "+".
        // Decoding therefore gives several candidates; the key must be among them, and each one
        // must lead back to the same name.
        const auto candidates = SecurePrefs::DecryptNameCandidates(name + ".dorvek");
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), key), candidates.end()) << key;
        for (const auto& candidate : candidates) EXPECT_EQ(SecurePrefs::EncryptName(candidate), name);
    }
    // EncryptString keeps the Base64 alphabet; the name folds it.
    SecurePrefs::SetKey(std::string(3, '\0'));
    EXPECT_EQ(SecurePrefs::EncryptString("\xFB\xFF\xBF"), "+/+/");
    // Compared with the line above, "+" has become "s" and "/" has become "g". In the next line
    // the two padding signs of a one-byte name become "n".
    EXPECT_EQ(SecurePrefs::EncryptName("\xFB\xFF\xBF"), "sgsg");
    EXPECT_EQ(SecurePrefs::EncryptName("f"), "Zgnn");
}

TEST_F(SecurePrefsTest, MissingEmptyAndUndecodableFilesGiveTheDefault) {
    // Differs from an empty StoredRecord in token, count and gold, so handing back a fresh record
    // in place of the caller's default would fail. The second part of gold works out as 1 + (5 XOR
    // 1) = 1 + 4 = 5.
    const StoredRecord fallback{"default", "", 1, CryptoInt::FromParts(1, 1 + (5 ^ 1), 5)};
    {
        // The block ends the capture, so the messages checked here belong to this one read.
        dorvek::test::LogCapture log;
        EXPECT_EQ(SecurePrefs::GetObject("Never.Written", fallback), fallback);
        const std::string path = SecurePrefs::PathOf("Never.Written").string();
        EXPECT_TRUE(log.Contains("loading data from " + path));
        EXPECT_TRUE(log.Contains("loading data failed due to file doesn't exist in " + path));
    }
    ASSERT_TRUE(engine::Files::WriteAtomic(SecurePrefs::PathOf("Empty"), ""));
    EXPECT_EQ(SecurePrefs::GetObject("Empty", fallback), fallback);

    ASSERT_TRUE(SecurePrefs::SetObject("Torn", Sample()));
    const auto tornPath = SecurePrefs::PathOf("Torn");
    const std::string whole = engine::Files::Read(tornPath).value();
    // The first half deciphers to JSON that breaks off in the middle, which the reader has to turn
    // into the default and an error line.
    ASSERT_TRUE(engine::Files::WriteAtomic(tornPath, whole.substr(0, whole.size() / 2)));
    {
        dorvek::test::LogCapture log;
        EXPECT_EQ(SecurePrefs::GetObject("Torn", fallback), fallback);
        EXPECT_TRUE(log.Contains("Can't load object: ", engine::LogLevel::Error));
    }
    // Right JSON, wrong shape.
    ASSERT_TRUE(SecurePrefs::SetJson("Shape", engine::Json{{"obj", {{"count", "not a number"}}}}));
    // A single field of the wrong type gives up the whole record; no half-filled one comes back.
    EXPECT_EQ(SecurePrefs::GetObject("Shape", fallback), fallback);
    // Values are looked up under "obj", the wrapper that SetObject writes, so valid JSON without
    // it counts as holding no value.
    ASSERT_TRUE(SecurePrefs::SetJson("NoObj", engine::Json{{"other", 1}}));
    EXPECT_EQ(SecurePrefs::GetObject("NoObj", fallback), fallback);
}

TEST_F(SecurePrefsTest, AFileEncipheredWithAnotherKeyReadsAsTheDefault) {
    ASSERT_TRUE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    const auto path = SecurePrefs::PathOf("Account.LocalData");
    // File names depend on the key too, so the old path has to be taken before this switch.
    SecurePrefs::SetKey(std::string("a different key entirely"));
    // Same path under the other key, so the read really tries the old file.
    std::filesystem::copy_file(path, SecurePrefs::PathOf("Account.LocalData"),
                               std::filesystem::copy_options::overwrite_existing);
    dorvek::test::LogCapture log;
    EXPECT_EQ(SecurePrefs::GetObject("Account.LocalData", StoredRecord{}), StoredRecord{});
    EXPECT_TRUE(log.Contains("Can't load object: ", engine::LogLevel::Error));
}

TEST_F(SecurePrefsTest, WithoutAKeyNothingIsWrittenInTheClear) {
    SecurePrefs::ResetForTests();
    dorvek::test::LogCapture log;
    EXPECT_FALSE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    EXPECT_TRUE(log.Contains("Can't save the file: ", engine::LogLevel::Error));
    // Reading without a key gives the default, just as a missing file does.
    EXPECT_EQ(SecurePrefs::GetObject("Account.LocalData", 7), 7);
    // A provider stands in for an explicit key.
    SecurePrefs::SetKeyProvider([] { return SecurePrefs::Key(kKey.begin(), kKey.end()); });
    EXPECT_TRUE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    // The reset drops the provider as well. The explicit key has the same bytes, so it leads to
    // the same file name and can read what was written with the provider's key.
    SecurePrefs::ResetForTests();
    SecurePrefs::SetKey(kKey);
    EXPECT_EQ(SecurePrefs::GetObject("Account.LocalData", StoredRecord{}), Sample());
}

TEST_F(SecurePrefsTest, AFailedWriteKeepsThePreviousFile) {
    ASSERT_TRUE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    // A record that cannot be serialised (invalid UTF-8) must not disturb the stored one.
    StoredRecord broken = Sample();
    // Neither byte can occur in valid UTF-8. The failure reaches the caller as false and a log
    // line, not as an exception.
    broken.token = "\xFF\xFE";
    dorvek::test::LogCapture log;
    EXPECT_FALSE(SecurePrefs::SetObject("Account.LocalData", broken));
    EXPECT_TRUE(log.Contains("Can't save the file: ", engine::LogLevel::Error));
    EXPECT_EQ(SecurePrefs::GetObject("Account.LocalData", StoredRecord{}), Sample());
}

TEST_F(SecurePrefsTest, AProcessKilledMidWriteLeavesTheOldOrTheNewRecordNeverATornOne) {
    StoredRecord big = Sample();
    // Four megabytes make each save slow enough for a kill to have a good chance of landing inside
    // it.
    big.recievedData = std::string(4 * 1024 * 1024, 'x');
    ASSERT_TRUE(SecurePrefs::SetObject("Account.LocalData", big));
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StoredRecord next = big;
            // The child has no way out of this loop, so it never returns into the test framework;
            // the parent's SIGKILL ends it, and that signal can't be caught to finish a write
            // first.
            for (int i = 0;; ++i) {
                next.count = i;
                SecurePrefs::SetObject("Account.LocalData", next);
            }
        }
        // The delays run from 5 ms to 70 ms in steps of 13, so the kills fall at different points
        // of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 13 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing writes while the parent reads, and no
        // zombie process is left behind.
        waitpid(child, &status, 0);
        const StoredRecord read = SecurePrefs::GetObject("Account.LocalData", StoredRecord{});
        // A torn file would read as the default, with an empty token and no data. The count isn't
        // compared, because it depends on how many saves the child managed.
        EXPECT_EQ(read.token, big.token) << "round " << round;
        EXPECT_EQ(read.recievedData.size(), big.recievedData.size()) << "round " << round;
    }
}

TEST_F(SecurePrefsTest, ClearDataEmptiesBothFoldersButKeepsThePlainSettingsAndTheDeviceIdentity) {
    // The device's identity is not the player's data: with a new one the next start logs in as a
    // stranger to the account the stored token belongs to and waits for good.
    const std::string device = engine::Device::UniqueIdentifier();
    ASSERT_TRUE(SecurePrefs::SetObject("Account.LocalData", Sample()));
    // Two levels deep, to show that whole folder trees go and not just the files at the top.
    std::filesystem::create_directories(engine::Folders::Data() / "sub" / "deeper");
    std::ofstream(engine::Folders::Data() / "sub" / "deeper" / "file.bin") << "x";
    std::ofstream(engine::Folders::Cache() / "cached.txt") << "x";
    std::ofstream(engine::Folders::Data() / "settings.json") << "{}";
    SecurePrefs::ClearData();
    std::vector<std::string> left;
    for (const auto& folder : {engine::Folders::Data(), engine::Folders::Cache()}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename());
    }
    // Directory listings come in no fixed order, so the names from both folders are sorted before
    // the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"device-id", "settings.json"}));
    EXPECT_EQ(SecurePrefs::GetObject("Account.LocalData", 3), 3);
    EXPECT_EQ(engine::Device::UniqueIdentifier(), device);
}

}  // namespace
}  // namespace Dorvek
