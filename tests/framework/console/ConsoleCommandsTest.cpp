// The console's command line: registration by marker, lower-casing, parameter conversion and the
// answers for lines it cannot run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "framework/console/ConsoleCommands.h"

namespace {

using Dorvek::ConsoleCommands;
using Dorvek::ConsoleOutcome;

// The commands are free functions with no access to a fixture, so they report through this shared
// list, which SetUp empties.
std::vector<std::string> calls;

void Display() {
    calls.push_back("display");
}
// Space and name are given in mixed and upper case to show that registration lower-cases them.
DORVEK_CONSOLE_COMMAND(Display, "ProFile", "DISPLAY", ": Display all profile data");

void Notif(int delayInSeconds) {
    calls.push_back("notif " + std::to_string(delayInSeconds));
}
// The text after the help names the parameter; its type comes from the function's signature.
DORVEK_CONSOLE_COMMAND(Notif, "testgame", "notif", "(delayInSeconds) : Test local notification system",
                       "delayInSeconds");

void Mixed(bool on, float scale, std::string word) {
    // std::to_string prints a float with six decimals, so 2.5 appears as "2.500000" in the
    // expected calls.
    calls.push_back(std::string(on ? "true " : "false ") + std::to_string(scale) + " " + word);
}
DORVEK_CONSOLE_COMMAND(Mixed, "test", "", "", "on", "scale", "word");

// A type that no typed word converts to. Odd takes one so that a line with the right number of
// parameters still fails, on the type alone.
struct Vec {
    int x = 0;
};
void Odd(Vec v) {
    calls.push_back("odd");
}
DORVEK_CONSOLE_COMMAND(Odd, "test", "odd", "");

class ConsoleCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        // The callback captures this fixture, so TearDown has to unsubscribe it before the object
        // is destroyed.
        token_ =
            engine::Log::Subscribe([this](engine::LogLevel, const std::string& m) { log_.push_back(m); });
    }
    void TearDown() override { engine::Log::Unsubscribe(token_); }
    // Compares whole messages, not parts of them, so line breaks and punctuation have to match
    // too.
    bool Logged(const std::string& text) const {
        for (const auto& l : log_)
            if (l == text) return true;
        return false;
    }
    std::vector<std::string> log_;
    std::uint64_t token_ = 0;
};

TEST_F(ConsoleCommandsTest, MarkerStoresLowerCaseAndGeneratesHelp) {
    const auto* display = ConsoleCommands::Find("profile", "display");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->space, "profile");
    EXPECT_EQ(display->help, ": Display all profile data");
    // An empty name takes the function's own, lower-cased; an empty help lists the parameters.
    const auto* mixed = ConsoleCommands::Find("test", "mixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->help, "on:bool scale:float word:string");
}

TEST_F(ConsoleCommandsTest, TypedCommandsRunWhateverTheirCase) {
    EXPECT_EQ(ConsoleCommands::Run("PROFILE DISPLAY"), ConsoleOutcome::Ran);
    EXPECT_EQ(ConsoleCommands::Run("profile display"), ConsoleOutcome::Ran);
    EXPECT_EQ(calls, (std::vector<std::string>{"display", "display"}));
    // The log keeps the line as it was typed; only the lookup ignores case.
    EXPECT_TRUE(Logged("Execute: PROFILE DISPLAY"));
}

// Conversion is lenient while the count is strict. "TRUE" reads as true and "yes" as false, and a
// word that is no number becomes 0. "true  1" splits into "true", "" and "1", which makes three
// parameters, so it runs with a scale of 0. A missing or extra word gives Mismatched and runs
// nothing.
TEST_F(ConsoleCommandsTest, ParametersConvertByType) {
    struct Case {
        std::string line;
        ConsoleOutcome outcome;
        std::string call;  // empty: nothing ran
        std::string logged;
    } cases[] = {
        {"testgame notif 12", ConsoleOutcome::Ran, "notif 12", ""},
        // A word that is not a number runs with 0.
        {"testgame notif soon", ConsoleOutcome::Ran, "notif 0", ""},
        {"testgame notif", ConsoleOutcome::Mismatched, "",
         "Mismatched parameters!\ntestgame notif (delayInSeconds) : Test local notification system"},
        {"testgame notif 1 2", ConsoleOutcome::Mismatched, "", ""},
        {"test mixed TRUE 2.5 hello", ConsoleOutcome::Ran, "true 2.500000 hello", ""},
        {"test mixed yes x hello", ConsoleOutcome::Ran, "false 0.000000 hello", ""},
        // Split on single spaces: a double space is an empty parameter.
        {"test mixed true  1", ConsoleOutcome::Ran, "true 0.000000 1", ""},
        {"test odd 1", ConsoleOutcome::NotATypeValue, "", "Not a type value!"},
        {"profile", ConsoleOutcome::NothingToExecute, "", "Nothing to execute!"},
        {"profile nothing", ConsoleOutcome::NotFound, "", "Command not found!"},
    };
    for (const Case& c : cases) {
        // Both lists are emptied for each row, or a message or call left by an earlier row could
        // satisfy this one.
        calls.clear();
        log_.clear();
        EXPECT_EQ(ConsoleCommands::Run(c.line), c.outcome) << c.line;
        // An empty call text stands for no call at all, not for one call with an empty text.
        EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.line;
        // Rows with an empty logged text leave the messages unchecked.
        if (!c.logged.empty()) EXPECT_TRUE(Logged(c.logged)) << c.line;
    }
}

TEST_F(ConsoleCommandsTest, HelpListsEveryCommand) {
    EXPECT_EQ(ConsoleCommands::Run("Help"), ConsoleOutcome::Help);
    ASSERT_FALSE(log_.empty());
    // The whole list is expected in a single message, the last one logged.
    const std::string& text = log_.back();
    // Position 0 limits the search to the start of the text, so the heading has to come first.
    EXPECT_EQ(text.rfind("List of commands:\n", 0), 0u);
    // Each line joins space, name and help with single spaces. The colon is part of this command's
    // own help text, and the generated help below has none in front.
    EXPECT_NE(text.find("profile display : Display all profile data\n"), std::string::npos);
    EXPECT_NE(text.find("test mixed on:bool scale:float word:string\n"), std::string::npos);
}

}  // namespace
