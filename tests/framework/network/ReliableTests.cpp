// Reliable delivery: stop-and-wait per target, promotion order, retransmission schedule, ack numbers,
// duplicate suppression and the acknowledgements it sends.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "framework/network/BufferReader.h"
#include "framework/network/Transmitter.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"

using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;
using dorvek::test::FakeSocket;
using dorvek::test::kServer;

namespace {

class ReliableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<FakeSocket>();
        socket = s.get();
        transmitter = std::make_unique<Transmitter>(std::move(s));
        info.token = 0xA0B0C0D0;
        info.id = 0x0102;
        info.room = 4;
        info.index = 1;
        transmitter->Start(
            info, kServer, [this](Error e, std::int8_t sender, BufferReader& r, std::uint8_t n) {
                delivered.push_back({e, sender,
                                     std::vector<std::uint8_t>(r.Bytes().begin() + r.Posision(),
                                                               r.Bytes().begin() + r.Posision() + n)});
            });
    }
    Reliable& reliable() { return *transmitter->GetReliable(); }
    void Send(std::int8_t target, std::uint8_t tag) {
        const std::uint8_t payload[] = {tag};
        reliable().SendReliable(target, payload, 1, 20, 0.5f);
    }
    // The target and ack of every reliable datagram sent since the last call.
    std::vector<std::pair<int, int>> SentReliable() {
        std::vector<std::pair<int, int>> out;
        for (auto& d : socket->TakeAllSent())
            if (d[0] == 41) out.push_back({d[10], d[11]});
        return out;
    }
    void Ack(std::int8_t from, std::uint8_t ack) { socket->Push({42, static_cast<std::uint8_t>(from), ack}); }

    struct Delivery {
        Error error;
        std::int8_t sender;
        std::vector<std::uint8_t> payload;
    };
    FakeSocket* socket = nullptr;
    std::unique_ptr<Transmitter> transmitter;
    ClientInfo info;
    std::vector<Delivery> delivered;
};

using Sent = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(ReliableTest, DatagramLayout) {
    const std::uint8_t payload[] = {0x11, 0x22, 0x33};
    reliable().SendReliable(6, payload, 3, 20, 0.5f);
    ASSERT_EQ(socket->SentCount(), 1);
    EXPECT_EQ(socket->TakeSent().Vec(), (std::vector<std::uint8_t>{41, 0xD0, 0xC0, 0xB0, 0xA0, 0x02, 0x01, 4,
                                                                   0, 1, 6, 1, 3, 0x11, 0x22, 0x33}));
}

TEST_F(ReliableTest, StopAndWaitPerTargetWithPromotionOnTheAckFrame) {
    Send(2, 'a');
    Send(2, 'b');
    Send(2, 'c');
    Send(3, 'd');
    EXPECT_EQ(SentReliable(), (Sent{{2, 1}, {3, 1}}));  // one in flight per target, numbered per target

    transmitter->Update(0.25f);
    EXPECT_EQ(SentReliable(), Sent{});
    // The ack for 'a' arrives: 'b' is promoted in that frame and goes out 0.5 s of frames later.
    Ack(2, 1);
    transmitter->Update(0.25f);
    EXPECT_EQ(SentReliable(), (Sent{{3, 1}}));  // only d's timer fired
    EXPECT_EQ(reliable().SendingMessages().size(), 2u);
    EXPECT_EQ(reliable().ReadyMessages().size(), 1u);
    transmitter->Update(0.25f);
    EXPECT_EQ(SentReliable(), (Sent{{2, 2}}));
    // 'c' waited behind 'b'; promoted in the ack frame, whose 0.5 s fill its first interval.
    Ack(2, 2);
    transmitter->Update(0.5f);
    EXPECT_EQ(SentReliable(), (Sent{{3, 1}, {2, 3}}));
}

TEST_F(ReliableTest, AMessageSentBetweenAnAckAndThePromotionWaitsItsTurn) {
    Send(2, 'a');
    Send(2, 'b');
    SentReliable();
    // The ack is handled while the socket is drained; a handler then sends before Update promotes.
    reliable().ReceivedRelied(dorvek::protocol::ReliedRelay{2, 1});
    Send(2, 'c');
    EXPECT_EQ(SentReliable(), Sent{});
    transmitter->Update(0.5f);
    EXPECT_EQ(SentReliable(), (Sent{{2, 2}}));
}

TEST_F(ReliableTest, RetransmitsEveryIntervalThenGivesUpSilently) {
    Send(2, 'a');
    int transmissions = static_cast<int>(SentReliable().size());
    float t = 0;
    while (t < 10.49f) {
        transmitter->Update(0.5f);
        t += 0.5f;
        transmissions += static_cast<int>(SentReliable().size());
    }
    EXPECT_EQ(transmissions, 21);                       // at 0 s and every 0.5 s up to 10 s
    EXPECT_TRUE(reliable().SendingMessages().empty());  // given up at 10.5 s

    // A promoted message gets 20 transmissions, the first one interval after promotion.
    Send(5, 'x');
    Send(5, 'y');
    SentReliable();
    Ack(5, reliable().AckNumber(5) - 1);
    transmissions = 0;
    for (int i = 0; i < 21; ++i) {
        transmitter->Update(0.5f);
        transmissions += static_cast<int>(SentReliable().size());
    }
    EXPECT_EQ(transmissions, 20);
    EXPECT_TRUE(reliable().SendingMessages().empty());
}

TEST_F(ReliableTest, EveryCopyIsAcknowledgedButDeliveredOnce) {
    const std::vector<std::uint8_t> copy{41, 3, 17, 2, 0xAB, 0xCD};
    for (int i = 0; i < 3; ++i) socket->Push(copy);
    transmitter->Update(0.016f);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].sender, 3);
    EXPECT_EQ(delivered[0].payload, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    const auto acks = socket->TakeAllSent();
    ASSERT_EQ(acks.size(), 3u);
    for (auto& a : acks)
        EXPECT_EQ(a.Vec(),
                  (std::vector<std::uint8_t>{42, 0xD0, 0xC0, 0xB0, 0xA0, 0x02, 0x01, 4, 0, 1, 3, 17}));

    // Once seat 3 changed hands, its newcomer's first message is new even with the same number.
    reliable().ForgetSender(3);
    socket->Push({41, 3, 17, 1, 0x01});
    socket->Push({41, 3, 17, 1, 0x01});  // and its own retransmission is still a copy
    socket->Push({41, 3, 18, 1, 0x02});
    transmitter->Update(0.016f);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1].payload, (std::vector<std::uint8_t>{0x01}));
    EXPECT_EQ(delivered[2].payload, (std::vector<std::uint8_t>{0x02}));

    // Senders outside 0..63 are ignored without an acknowledgement.
    socket->ClearSent();
    socket->Push({41, 64, 1, 0});
    socket->Push({41, 127, 1, 0});
    transmitter->Update(0.016f);
    EXPECT_EQ(socket->SentCount(), 0);
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(ReliableTest, AckNumbersArePerTargetSkipZeroAndWrap) {
    // 255 messages to others between two to player 2 no longer make the second a copy of the first.
    Send(2, 'a');
    for (int i = 0; i < 255; ++i) Send(static_cast<std::int8_t>(3 + i % 8), 0);
    Send(2, 'b');
    EXPECT_EQ(reliable().AckNumber(2), 2);
    EXPECT_EQ(reliable().AckNumber(3), 32);
    Ack(2, 1);
    transmitter->Update(0.5f);  // the second goes out once the first is acknowledged

    // Received end to end: the two messages to one player are both delivered.
    std::vector<std::vector<std::uint8_t>> toTwo;
    for (auto& d : socket->TakeAllSent())
        if (d[0] == 41 && d[10] == 2) toTwo.push_back(d.Vec());
    ASSERT_GE(toTwo.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        std::vector<std::uint8_t> relayed{41, 2};
        relayed.insert(relayed.end(), toTwo[static_cast<std::size_t>(i)].begin() + 11,
                       toTwo[static_cast<std::size_t>(i)].end());
        socket->Push(relayed);
    }
    transmitter->Update(0.016f);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].payload, (std::vector<std::uint8_t>{'a'}));
    EXPECT_EQ(delivered[1].payload, (std::vector<std::uint8_t>{'b'}));
    for (int i = 0; i < 253; ++i) Send(2, 0);
    EXPECT_EQ(reliable().AckNumber(2), 255);
    Send(2, 0);
    EXPECT_EQ(reliable().AckNumber(2), 1);

    // A target outside the seats is refused.
    dorvek::test::LogRecorder log;
    socket->ClearSent();
    Send(-1, 0);
    Send(64, 0);
    EXPECT_EQ(socket->SentCount(), 0);
    EXPECT_EQ(log.CountContaining("No such player index"), 2);
}

TEST_F(ReliableTest, ForgettingASenderDuringItsDeliveryKeepsTheNumberBeingDelivered) {
    // The facade forgets a seat when its first message makes a new player; that message's own
    // retransmissions must still be recognised as copies.
    transmitter->Start(info, kServer, [this](Error e, std::int8_t sender, BufferReader&, std::uint8_t) {
        delivered.push_back({e, sender, {}});
        reliable().ForgetSender(sender);
    });
    socket->Push({41, 6, 9, 0});
    socket->Push({41, 6, 9, 0});
    transmitter->Update(0.016f);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(reliable().AcksCache(6), 9);
    reliable().ForgetAllSenders();
    EXPECT_EQ(reliable().AcksCache(6), -1);
}

TEST_F(ReliableTest, AcknowledgementMustComeFromTheAddressedPlayer) {
    Send(3, 'a');
    Ack(2, 1);  // same number, wrong player
    transmitter->Update(0.016f);
    EXPECT_EQ(reliable().SendingMessages().size(), 1u);
    Ack(3, 2);  // right player, unknown number
    transmitter->Update(0.016f);
    EXPECT_EQ(reliable().SendingMessages().size(), 1u);
    Ack(3, 1);
    transmitter->Update(0.016f);
    EXPECT_TRUE(reliable().SendingMessages().empty());
}

TEST_F(ReliableTest, OversizedPayloadIsLoggedAndNotNumbered) {
    dorvek::test::LogRecorder log;
    std::vector<std::uint8_t> big(236, 0);
    reliable().SendReliable(2, big.data(), 236, 20, 0.5f);
    EXPECT_TRUE(log.Contains("[Network] [Reliable] Data length must be lees that 235 byes"));
    EXPECT_EQ(reliable().AckNumber(2), 0);
    EXPECT_EQ(socket->SentCount(), 0);
    reliable().SendReliable(2, big.data(), 235, 20, 0.5f);
    EXPECT_EQ(socket->SentCount(), 1);
}

TEST_F(ReliableTest, ErrorDatagramsArePassedUp) {
    socket->Push({41, 0xFF});
    socket->Push({42, 0xFD});
    transmitter->Update(0.016f);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].error, Error::Invalid);
    EXPECT_EQ(delivered[1].error, Error::IsFull);
    EXPECT_EQ(delivered[1].sender, 0);
}

TEST_F(ReliableTest, ATargetPastItsBudgetGivesUpItsOwnOldestInsteadOfListingAnObjectTwice) {
    dorvek::test::LogRecorder log;
    for (int i = 0; i < Reliable::kPerTargetBudget + 1; ++i) Send(2, static_cast<std::uint8_t>(i));
    EXPECT_TRUE(log.Contains("Too many messages outstanding for player 2"));
    EXPECT_EQ(reliable().SendingMessages().size() + reliable().ReadyMessages().size(),
              static_cast<std::size_t>(Reliable::kPerTargetBudget));
    // The first waiting message (the second sent) was given up, so the third is promoted next.
    Ack(2, 1);
    transmitter->Update(0.5f);
    ASSERT_EQ(reliable().SendingMessages().size(), 1u);
    EXPECT_EQ(reliable().SendingMessages()[0]->ack, 3);
}

// A peer that keeps introducing itself makes us answer each time (three messages a Welcome); at 60
// Welcomes a second for three seconds, with no acknowledgement, those answers must not push our own
// messages to the other players out of the shared pool.
TEST_F(ReliableTest, AStormForOnePlayerLeavesTheMessagesForOthersAlone) {
    for (std::int8_t t : {2, 3, 4}) {
        Send(t, 'a');
        Send(t, 'b');
    }
    for (int frame = 0; frame < 180; ++frame) {
        for (int k = 0; k < 3; ++k) Send(7, static_cast<std::uint8_t>(k));
        transmitter->Update(1.0f / 60.0f);
    }
    for (std::int8_t t : {2, 3, 4}) {
        int mine = 0;
        for (const auto* list : {&reliable().SendingMessages(), &reliable().ReadyMessages()})
            for (const ReliableMessage* m : *list) mine += m->targetIndex == t ? 1 : 0;
        EXPECT_EQ(mine, 2) << "player " << int(t) << " lost messages to the storm";
    }
    int storm = 0;
    for (const auto* list : {&reliable().SendingMessages(), &reliable().ReadyMessages()})
        for (const ReliableMessage* m : *list) storm += m->targetIndex == 7 ? 1 : 0;
    EXPECT_EQ(storm, Reliable::kPerTargetBudget);
    // And once acknowledged, each player's second message goes out in turn.
    socket->TakeAllSent();
    for (std::int8_t t : {2, 3, 4}) Ack(t, 1);
    transmitter->Update(0.5f);
    transmitter->Update(0.5f);
    std::set<int> seconds;
    for (const auto& [target, ack] : SentReliable())
        if (ack == 2 && target >= 2 && target <= 4) seconds.insert(target);
    EXPECT_EQ(seconds.size(), 3u);
}
