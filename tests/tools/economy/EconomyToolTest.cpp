// Runs the built dorvek-tool's schedule and cars commands as support staff and designers would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/cars/Factory.h"
#include "game/records/CarsConfig.h"
#include "tests/support/ToolRun.h"

namespace {

using dorvek::test::ToolRun;

// `args` split on spaces, as a shell would split these simple command lines.
ToolRun Tool(const std::string& args) {
    std::vector<std::string> words;
    std::istringstream in(args);
    // Extraction skips runs of whitespace, so an empty `args` gives no words, and a single
    // argument can't contain a space here.
    for (std::string w; in >> w;) words.push_back(w);
    return dorvek::test::RunTool(words);
}

// Splits the tool's output into rows at newlines and cells at tabs. An empty cell between two tabs
// is kept, but getline yields nothing after a trailing tab, so a row whose last cell is empty
// comes out one cell short.
std::vector<std::vector<std::string>> Table(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class EconomyToolTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so an unbuilt tool is reported as
    // such and not as a row of wrong exit codes.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(DORVEK_BINARY_DIR) + "/dorvek-tool"))
            << "build the dorvek-tool target";
    }
};

TEST_F(EconomyToolTest, ScheduleAtCycleEdgesAndRoomShifts) {
    struct Case {
        const char* args;
        const char* out;
    };
    // The edges follow from the time left: Free has 40 left at 0 and 10 left at 30, so it ends at
    // 40; Speedroad has 55 left at 45, so it ends at 100. 1949 is the last unit of Bowling and
    // 1950 reads like 0 again. Room 3 at 30 reads like room 0 at 45, while room -1 at 30 gets no
    // shift.
    const Case cases[] = {
        {"--time 0 --room 0", "Free 40\n"},    {"--time 45 --room 0", "Speedroad 55\n"},
        {"--time 45", "Speedroad 55\n"},       {"--time 1949 --room 0", "Bowling 1\n"},
        {"--time 1950 --room 0", "Free 40\n"}, {"--time 30 --room 3", "Speedroad 55\n"},
        {"--time 30 --room -1", "Free 10\n"},  {"--room 2 --time 1766448000", nullptr},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(std::string("schedule ") + c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args;
        // A null `out` marks a case where only the exit code is checked.
        if (c.out != nullptr) {
            EXPECT_EQ(run.out, c.out) << c.args;
        }
    }
}

TEST_F(EconomyToolTest, ScheduleRejectsBadArguments) {
    // The empty entry runs `schedule` with no flags at all; the last one is a number too large for
    // 64 bits.
    for (const char* args : {"", "--time", "--time soon", "--time 5 --room", "--time 5 --floor 2", "--room 1",
                             "--time 99999999999999999999999"}) {
        const ToolRun run = Tool(std::string("schedule ") + args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_TRUE(run.out.empty()) << args;
    }
}

TEST_F(EconomyToolTest, CarsTableHasEveryCarAndLevel) {
    const ToolRun run = Tool("cars --main-percent 0 --level-percent 0");
    ASSERT_EQ(run.exitCode, 0);
    const auto rows = Table(run.out);
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    // Levels count from 0 up to and including MaxLevel().
    const int levels = game::CarsConfig::MaxLevel() + 1;
    ASSERT_EQ(static_cast<int>(rows.size()), 1 + cars * levels);
    EXPECT_EQ(rows[0][0], "car");
    EXPECT_EQ(rows[0].size(), 15u);
    const game::PriceModel& prices = game::CarsConfig::Instance().priceData;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // Fatal, because the cells below are read by index.
        ASSERT_EQ(rows[r].size(), 15u) << r;
        const int id = std::stoi(rows[r][0]);
        const int level = std::stoi(rows[r][3]);
        EXPECT_EQ(rows[r][1], game::Factory::Cars::GetName(id));
        EXPECT_EQ(std::stoi(rows[r][5]), game::CarsConfig::Values::GetSpeed(id, level)) << r;
        EXPECT_EQ(std::stoi(rows[r][9]), game::CarsConfig::Values::GetNosConsumption(id, level)) << r;
        // Column 11 is the price of the next speed level, growing linearly from the current one;
        // the top level has no next and shows a dash.
        if (level + 1 < levels) {
            EXPECT_EQ(std::stoi(rows[r][11]), prices.speed.x + prices.speed.y * level) << r;
        } else {
            EXPECT_EQ(rows[r][11], "-");
        }
    }
    EXPECT_EQ(rows[1][2], "Free 0");
}

TEST_F(EconomyToolTest, CarsPricesFollowThePercentages) {
    const auto plain = Table(Tool("cars --main-percent 0 --level-percent 0").out);
    const auto raised = Table(Tool("cars --main-percent 300 --level-percent 100").out);
    ASSERT_EQ(plain.size(), raised.size());
    // Rows run car by car with levels ascending, so the index below skips the header, the blocks
    // of cars 0 and 1, and level 0 of car 2.
    const int levels = game::CarsConfig::MaxLevel() + 1;
    // Car 2 at level 1: + 2 * 300 / 100 + (2 * 100 / 100) * 1 = 8 more than the plain price.
    const std::size_t row = 1 + 2 * levels + 1;
    EXPECT_EQ(std::stoi(raised[row][10]) - std::stoi(plain[row][10]), 8);
    // A flag without its value and an unknown flag both end with the usage exit code.
    EXPECT_EQ(Tool("cars --main-percent").exitCode, 2);
    EXPECT_EQ(Tool("cars --speed 4").exitCode, 2);
}

}  // namespace
