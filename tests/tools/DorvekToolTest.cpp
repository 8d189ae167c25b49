// Runs the built dorvek-tool as support staff would and checks its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "framework/Core.h"
#include "framework/storage/SecurePrefs.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using dorvek::test::ToolRun;

// Standard output only; standard error goes to `errFile` when given.
ToolRun Tool(const std::vector<std::string>& args, const fs::path& errFile = "/dev/null") {
    return dorvek::test::RunTool(args, errFile.string());
}

// Gives each test a scratch folder named after the process id, so test processes running side by
// side don't share one. Tests within a process take turns, and TearDown removes the folder between
// them.
class DorvekToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Checked first because the shell would otherwise report a missing binary as exit code
        // 127, and each test would fail with a less helpful message.
        ASSERT_TRUE(fs::exists(std::string(DORVEK_BINARY_DIR) + "/dorvek-tool"))
            << "build the dorvek-tool target";
        root_ = fs::temp_directory_path() / ("dorvek-tool-test-" + std::to_string(::getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(DorvekToolTest, ShapePrintsTheDisplayFormOrItsCodePoints) {
    const ToolRun points = Tool({"shape", "ماشین 12", "--codepoints"});
    EXPECT_EQ(points.exitCode, 0);
    // The display form is in visual order, left to right: the digits come first, keep their own
    // order and turn Persian, then the word follows from its last letter to its first. Alef
    // doesn't join to the letter after it, so the sheen that follows takes its initial form,
    // U+FEB7.
    EXPECT_EQ(points.out, "U+06F1 U+06F2 U+0020 U+FEE6 U+FBFF U+FEB7 U+FE8E U+FEE3\n");
    const ToolRun text = Tool({"shape", "سلام"});
    EXPECT_EQ(text.exitCode, 0);
    // Four letters give three code points, because lam and alef merge into the one ligature
    // U+FEFC.
    EXPECT_EQ(text.out, "\uFEE1\uFEFC\uFEB3\n");
    // The flag is also accepted before the text, and a Latin letter passes through unchanged.
    EXPECT_EQ(Tool({"shape", "--codepoints", "a"}).out, "U+0061\n");
    EXPECT_EQ(Tool({"shape"}).exitCode, 2);
}

TEST_F(DorvekToolTest, CompressAndDecompressRoundTripAndExplainFailures) {
    const std::string text = "پروفایل بازیکن: {\"gold\": 20}";
    const ToolRun packed = Tool({"compress", text});
    ASSERT_EQ(packed.exitCode, 0);
    ASSERT_FALSE(packed.out.empty());
    EXPECT_EQ(packed.out.rfind("XQAAQAA", 0), 0u);  // 5D 00 00 40 00 in Base64
    // The tool ends its output with a newline, which is cut off before the text goes back in. The
    // check above that the output isn't empty keeps size() - 1 from wrapping around.
    const ToolRun unpacked = Tool({"decompress", packed.out.substr(0, packed.out.size() - 1)});
    EXPECT_EQ(unpacked.exitCode, 0);
    EXPECT_EQ(unpacked.out, text + "\n");

    const fs::path err = root_ / "err.txt";
    // The reason must go to standard error and leave standard output empty, so a caller that
    // captures the output never takes a message for data.
    const ToolRun bad = Tool({"decompress", "this is not base64!"}, err);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(engine::Files::Read(err).value_or("").find("not Base64"), std::string::npos);
    EXPECT_EQ(Tool({"decompress", "short"}).exitCode, 1);
    // Sixteen characters of the Base64 alphabet are well-formed Base64, so this input gets past
    // the decoding and has to be refused as compressed data.
    EXPECT_EQ(Tool({"decompress", "AAAAAAAAAAAAAAAA"}).exitCode, 1);
}

TEST_F(DorvekToolTest, Md5AndBadWords) {
    // This is the well-known MD5 of "abc": the arguments are joined with nothing between them, and
    // the digest is printed in upper case.
    EXPECT_EQ(Tool({"md5", "ab", "c"}).out, "900150983CD24FB0D6963F7D28E17F72\n");
    const fs::path list = root_ / "words.txt";
    // Mixes both line endings and a blank line: "bad" must match without its carriage return, and
    // the blank line must not act as a word that matches everything.
    std::ofstream(list) << "bad\r\n\r\nugly\n";
    const ToolRun found = Tool({"badwords", "--list", list.string(), "a b.a.d day"});
    EXPECT_EQ(found.exitCode, 0);
    // The dots don't hide the word: all five characters of "b.a.d" give way to three stars.
    // "badge" below stays as it is, since it only begins with a listed word.
    EXPECT_EQ(found.out, "true\na *** day\n");
    EXPECT_EQ(Tool({"badwords", "--list", list.string(), "badge"}).out, "false\nbadge\n");
    // A list that can't be read is a failure of the run, exit code 1; leaving out --list is a
    // usage error, exit code 2.
    EXPECT_EQ(Tool({"badwords", "--list", (root_ / "missing.txt").string(), "x"}).exitCode, 1);
    EXPECT_EQ(Tool({"badwords", "x"}).exitCode, 2);
}

TEST_F(DorvekToolTest, PrefsWritesWhatTheGameReadsAndReadsItBack) {
    const fs::path data = root_ / "data";
    fs::create_directories(data);
    const fs::path input = root_ / "record.json";
    std::ofstream(input) << R"({"obj": {"token": "t-1", "recievedData": "سلام"}})";
    const ToolRun set = Tool({"prefs", "--data", data.string(), "set", "Account.LocalData", input.string()});
    ASSERT_EQ(set.exitCode, 0);

    // The game, with its own key, finds the file under its own name and reads the record.
    Dorvek::SecurePrefs::SetKey(Dorvek::Core::CryptoKey());
    // The tool wrote the file in another process, so finding it here shows that both sides derive
    // the same file name from the record name.
    const fs::path file = data / (Dorvek::SecurePrefs::EncryptName("Account.LocalData") + ".dorvek");
    ASSERT_TRUE(fs::exists(file));
    const auto plain = Dorvek::SecurePrefs::ReadPlainText(file);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(engine::Json::parse(*plain)["obj"]["recievedData"], "سلام");
    // The token must not be readable in the raw bytes of the file.
    EXPECT_EQ(engine::Files::Read(file).value().find("t-1"), std::string::npos);

    const ToolRun ls = Tool({"prefs", "--data", data.string(), "ls"});
    EXPECT_EQ(ls.exitCode, 0);
    EXPECT_NE(ls.out.find(file.filename().string() + "\t"), std::string::npos);
    EXPECT_NE(ls.out.find("\tAccount.LocalData\n"), std::string::npos);

    const ToolRun get = Tool({"prefs", "--data", data.string(), "get", "Account.LocalData"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(engine::Json::parse(get.out), engine::Json::parse(*plain));
    // Reading leaves the player's folder as it was.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);

    EXPECT_EQ(Tool({"prefs", "--data", data.string(), "get", "TimerManager.Data"}).exitCode, 1);
    std::ofstream(root_ / "bad.json") << R"({"notobj": 1})";
    // Valid JSON is not enough: a record without "obj" is refused, as is the torn one below. The
    // file count after them shows that neither left anything in the data folder.
    EXPECT_EQ(Tool({"prefs", "--data", data.string(), "set", "X", (root_ / "bad.json").string()}).exitCode,
              1);
    std::ofstream(root_ / "torn.json") << R"({"obj": {"tok)";
    EXPECT_EQ(Tool({"prefs", "--data", data.string(), "set", "X", (root_ / "torn.json").string()}).exitCode,
              1);
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
    EXPECT_EQ(Tool({"prefs", "--data", (root_ / "nowhere").string(), "ls"}).exitCode, 1);
}

TEST_F(DorvekToolTest, ScratchFoldersAreRemovedEvenAfterARunThatWasKilled) {
    const fs::path data = root_ / "data";
    fs::create_directories(data);
    // A temporary folder of our own: other tests run the tool at the same time and would change the count.
    const fs::path tmp = root_ / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Puts TMPDIR back however the test body ends, since TearDown and later tests run in the same
    // process. The flag had tells a variable that was unset from one that was empty.
    struct RestoreTmp {
        bool had;
        std::string value;
        ~RestoreTmp() { had ? (void)::setenv("TMPDIR", value.c_str(), 1) : (void)::unsetenv("TMPDIR"); }
    } restore{oldTmp != nullptr, savedTmp};
    auto scratch = [] {
        int n = 0;
        // temp_directory_path reads TMPDIR again on each call, and the tool inherits the same
        // variable, so both look in the private folder. In the usual one this fixture's own root_
        // would match the prefix too.
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
            n += e.path().filename().string().rfind("dorvek-tool-", 0) == 0;
        return n;
    };
    const int before = scratch();
    EXPECT_EQ(Tool({"prefs", "--data", data.string(), "ls"}).exitCode, 0);
    EXPECT_EQ(scratch(), before);
    // What a killed run leaves: a scratch folder named after a process that no longer runs.
    const pid_t child = ::fork();
    // _exit leaves at once, without running the test program's exit handlers in the child. The
    // parent then waits for it, because an exited child keeps its process id until it is reaped.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const fs::path left = fs::temp_directory_path() / ("dorvek-tool-" + std::to_string(child) + "-AbCdEf");
    // The subfolder makes the leftover non-empty, so the next run has to remove a whole tree.
    fs::create_directories(left / "data");
    EXPECT_EQ(Tool({"prefs", "--data", data.string(), "ls"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(left));
}

TEST_F(DorvekToolTest, UnknownCommandsAndNoArgumentsPrintUsage) {
    EXPECT_EQ(Tool({}).exitCode, 2);
    EXPECT_EQ(Tool({"frobnicate"}).exitCode, 2);
    const ToolRun help = Tool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"shape", "compress", "decompress", "md5", "prefs", "badwords"}) {
        // The spaces around the name match it as an indented entry of its own; without them
        // "decompress" would also satisfy the search for "compress".
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
}

}  // namespace
