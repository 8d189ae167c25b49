/*
 * Checks that PopupQueue holds back its commands while a popup is open and releases them in order.
 * Commands are added with a delay, and advancing the engine lets the queue work through them.
 */
#include "framework/PopupQueue.h"

#include "engine/core/Time.h"
#include "tests/framework/ScreenFixture.h"

namespace {

using Dorvek::GameManager;
using Dorvek::PopupQueue;

struct Popup_Q : Dorvek::GameState {};

class PopupQueueTest : public dorvek::test::ScreenFixture {};

TEST_F(PopupQueueTest, QueuedCallsWaitForNoPopupAndCountOnlyUnblockedTime) {
    auto* blocker = GameManager::OpenPopup("Popup_Q");
    ASSERT_NE(blocker, nullptr);
    std::vector<double> ranAt;
    PopupQueue::Add(2.0f, [&] { ranAt.push_back(engine::Time::GameTime()); });
    PopupQueue::Add(0.0f, [&] { ranAt.push_back(engine::Time::GameTime()); });
    // Far longer than the 2 s delay, yet none of this time counts, because the blocker is open
    // throughout.
    engine::Engine::Advance(5.0);
    EXPECT_TRUE(ranAt.empty());
    GameManager::ClosePopup(blocker);
    double closedAt = engine::Time::GameTime();
    engine::Engine::Advance(3.0);
    ASSERT_EQ(ranAt.size(), 2u);
    // The full 2 s start only when the blocker closes.
    EXPECT_NEAR(ranAt[0] - closedAt, 2.0, 0.05);
    EXPECT_NEAR(ranAt[1] - ranAt[0], 1.0 / 60.0, 0.001);  // the next command, one frame later
}

TEST_F(PopupQueueTest, EachQueuedPopupWaitsForThePreviousOneToClose) {
    int opened = 0;
    for (int i = 0; i < 2; ++i)
        PopupQueue::Add(0.0f, [&] {
            ++opened;
            GameManager::OpenPopup("Popup_Q");
        });
    Frames(5);
    // The first command's own popup blocks the second, even though that one has no delay and five
    // frames have passed.
    EXPECT_EQ(opened, 1);
    GameManager::ClosePopup(true);
    Frames(2);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(PopupQueue::Commands().empty());
}

}  // namespace
