/*
 * Checks the game's start-up wiring: the first-session gifts, the start-up action it registers,
 * and the word list that the main scene brings in.
 */
#include "game/Game.h"

#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "framework/GameManager.h"
#include "framework/Loader.h"
#include "framework/localization/BadWordsFinder.h"
#include "game/profile/Profile.h"

namespace {

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::Loader::ResetForTests();
        game::Profile::ResetForTests();
    }
};

TEST_F(GameTest, TheFirstSessionGrantsGoldMoneyAndCarZeroOnce) {
    game::Profile::Reset();
    // Gifts are compared with the balance just before, so a starting amount in a fresh profile
    // does not matter.
    int goldBefore = game::Profile::Gems().value;
    int moneyBefore = game::Profile::Coins().value;
    game::Game::GrantFirstSession();
    EXPECT_EQ(game::Profile::Gems().value, goldBefore + 20);
    EXPECT_EQ(game::Profile::Coins().value, moneyBefore + 2000);
    EXPECT_TRUE(game::Profile::Car::Exist(0).value);
    EXPECT_EQ(game::Profile::Car::Selected(), 0);
}

TEST_F(GameTest, InitialisationRegistersTheLastStartupAction) {
    game::Game::OnInitialize();
    bool found = false;
    // Searches by order value because other actions may be registered as well.
    for (auto& a : Dorvek::Loader::Actions()) found = found || a.order == 5000;
    EXPECT_TRUE(found);
}

TEST_F(GameTest, TheGameSceneLoadsTheShippedBadWordsList) {
    using Dorvek::Localization::BadWordsFinder;
    // Emptied first, so the count below can only come from instantiating the scene.
    BadWordsFinder::ResetForTests();
    auto scene = engine::Instantiate("Scenes/Main");
    ASSERT_NE(scene, nullptr);
    EXPECT_GT(BadWordsFinder::Count(), 10u);
    EXPECT_TRUE(BadWordsFinder::HasBadWord("sh_i_t"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("Sara"));
    // The fixture does not reset the word list or the game manager, so this test does it.
    BadWordsFinder::ResetForTests();
    Dorvek::GameManager::ResetForTests();
}

}  // namespace
