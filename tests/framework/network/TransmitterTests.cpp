// The transport: ports, request slots and their resend timing, routing of server datagrams, framing.
#include <gtest/gtest.h>

#include <memory>

#include "framework/network/BufferReader.h"
#include "framework/network/Transmitter.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"

using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;
using dorvek::test::FakeSocket;
using dorvek::test::kServer;
using dorvek::test::ServerDatagram;

namespace {

// One call of the delivery handler, kept so a test can look at it after Update returns. The
// payload is copied out of the reader, so later datagrams can't change what was recorded.
struct Received {
    Error error;
    std::int8_t sender;
    std::vector<std::uint8_t> payload;
};

class TransmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<FakeSocket>();
        // The raw pointer must be taken before the move below. From then on the transmitter owns
        // the socket, and the tests use this pointer to feed datagrams in and read what was sent.
        socket = s.get();
        transmitter = std::make_unique<Transmitter>(std::move(s));
        // These values come back in the header that UnreliableFramingAndDelivery checks byte by
        // byte, so changing one here changes the bytes expected there.
        info.token = 0x01020304;
        info.id = 7;
        info.room = 3;
        info.index = 5;
    }
    // Kept out of SetUp so a test can fill takenPorts before the transport looks for a port.
    void Start() {
        transmitter->Start(
            info, kServer, [this](Error e, std::int8_t sender, BufferReader& r, std::uint8_t n) {
                Received rec{e, sender, {}};
                // The handler gets a reader already standing at the payload and its length n, so
                // the bytes run from the current position for n, not from the start of the
                // datagram.
                rec.payload.assign(r.Bytes().begin() + r.Posision(), r.Bytes().begin() + r.Posision() + n);
                r.Advance(n);
                received.push_back(rec);
            });
    }
    // Sends a request with a resend delay of one second. The byte vector dies when this returns,
    // so the resends checked below depend on the transmitter holding its own copy of the bytes.
    void Request(MessageType type, std::vector<std::uint8_t> bytes, RequestMessage::Callback cb = nullptr) {
        transmitter->SendRequestToServer(type, bytes.data(), static_cast<int>(bytes.size()), 1.0f,
                                         std::move(cb));
    }

    FakeSocket* socket = nullptr;
    std::unique_ptr<Transmitter> transmitter;
    // The transmitter works on this very object, not on a copy: tests change the token after Start
    // and then see it zeroed by a datagram.
    ClientInfo info;
    std::vector<Received> received;
};

}  // namespace

TEST_F(TransmitterTest, OpensFirstFreePortFromTheClientRange) {
    // With the first port of the range occupied, the search has to move on by one, to 31002.
    socket->takenPorts = {31001};
    Start();
    EXPECT_EQ(socket->boundPort, 31002);
    EXPECT_EQ(socket->Port(), 31002);
}

TEST_F(TransmitterTest, WithoutAnyFreePortSendsFailWithTheLogLine) {
    // Occupies every port from 31001 to 34999, so Start ends without a socket port and Port()
    // stays 0.
    for (std::uint32_t p = 31001; p <= 34999; ++p) socket->takenPorts.insert(static_cast<std::uint16_t>(p));
    Start();
    EXPECT_EQ(socket->Port(), 0);
    dorvek::test::LogRecorder log;
    Request(MessageType::Rooms, {20, 1, 2, 3});
    EXPECT_TRUE(log.Contains("Send failed!"));
    EXPECT_EQ(socket->SentCount(), 0);
}

TEST_F(TransmitterTest, RequestIsResentWhenItsDelayIsReachedAndTimerRestartsFromZero) {
    Start();
    Request(MessageType::Rooms, {20, 9});
    ASSERT_EQ(socket->SentCount(), 1);
    EXPECT_EQ(socket->TakeSent().Vec(), (std::vector<std::uint8_t>{20, 9}));
    // The timer reads 0.4, 0.8, 1.2 and fires on the third frame. Had the extra 0.2 been carried
    // over, the next resend would come on the fifth frame (0.2 + 0.4 + 0.4) instead of the sixth.
    const int expected[] = {0, 0, 1, 0, 0, 1};  // 0.4 s frames: 1.2 reaches 1, then a full second again
    for (int frame = 0; frame < 6; ++frame) {
        transmitter->Update(0.4f);
        EXPECT_EQ(socket->SentCount(), expected[frame]) << "frame " << frame;
        socket->ClearSent();
    }
}

TEST_F(TransmitterTest, SecondRequestOfATypeReplacesTheFirstAndGetsTheReply) {
    Start();
    int first = 0, second = 0;
    Request(MessageType::Join, {30, 1}, [&](Error, BufferReader&) { ++first; });
    // A type holds at most one slot, so this Join takes over the first one's. The first callback
    // is dropped without being called, and the single reply goes to the second.
    Request(MessageType::Join, {30, 2}, [&](Error, BufferReader&) { ++second; });
    EXPECT_EQ(transmitter->PendingRequests(), 1);
    socket->Push(dorvek::test::Reply(MessageType::Join));
    transmitter->Update(0.016f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(transmitter->PendingRequests(), 0);
}

TEST_F(TransmitterTest, ANewRequestNeverTakesASlotThatStillWaitsForItsReply) {
    Start();
    // A Join waits unanswered while pings come and go well past the pool's 32 slots.
    int joins = 0, pings = 0;
    Request(MessageType::Join, {30, 1}, [&](Error, BufferReader&) { ++joins; });
    // Each ping is answered before the next is sent, so 96 pings pass through while at most two
    // slots are in use. Handing out slots in plain rotation would run over the Join's slot.
    for (int i = 0; i < 3 * Transmitter::kRequestSlots; ++i) {
        Request(MessageType::Ping, {1}, [&](Error, BufferReader&) { ++pings; });
        socket->Push(dorvek::test::Reply(MessageType::Ping));
        transmitter->Update(0.016f);
    }
    EXPECT_EQ(pings, 3 * Transmitter::kRequestSlots);
    EXPECT_EQ(transmitter->PendingRequests(), 1);
    // The loop covers about 1.5 s of frames, so the sent list holds pings and possibly a repeat of
    // the Join. Clearing it and then advancing a full second leaves exactly one resend to expect.
    socket->ClearSent();
    transmitter->Update(1.0f);
    ASSERT_EQ(socket->SentCount(), 1);  // the Join is still repeated
    EXPECT_EQ(socket->TakeSent().Vec(), (std::vector<std::uint8_t>{30, 1}));
    socket->Push(dorvek::test::Reply(MessageType::Join));
    transmitter->Update(0.016f);
    EXPECT_EQ(joins, 1);
}

TEST_F(TransmitterTest, RepliesAreRoutedByTypeAndLoggedExceptPingAndRooms) {
    Start();
    dorvek::test::LogRecorder log;
    // Each variable starts at a value other than the one expected, so a callback that never ran
    // would fail the checks.
    Error pingError = Error::Invalid, roomsError = Error::NoError;
    std::uint8_t firstByte = 0;
    Request(MessageType::Ping, {1}, [&](Error e, BufferReader&) { pingError = e; });
    std::size_t replySize = 0;
    Request(MessageType::Rooms, {20}, [&](Error e, BufferReader& r) {
        roomsError = e;
        // The reader holds the reply datagram, exactly as long as it was received.
        replySize = r.Bytes().size();
        firstByte = r.Bytes()[2];
    });
    // Pings and room lists are routine (a scout polls twice a second): not at the info level.
    EXPECT_FALSE(log.Contains("Type:Rooms"));
    EXPECT_FALSE(log.Contains("Type:Ping"));
    Request(MessageType::Leave, {31}, nullptr);
    EXPECT_TRUE(log.Contains("[Network] [Transmitter] Send request to server Type:Leave Size:1"));

    socket->Push(dorvek::test::Reply(MessageType::Ping));
    // The second byte of a server datagram is a signed error code: -3 travels as 0xFD and arrives
    // as Error::IsFull. With the type before it and 0x42 after it, the reply is three bytes long
    // and its content begins at index 2.
    socket->Push(ServerDatagram(MessageType::Rooms, -3, [](BufferWriter& w) { w.AppendByte(0x42); }));
    transmitter->Update(0.016f);
    EXPECT_EQ(pingError, Error::NoError);
    EXPECT_EQ(roomsError, Error::IsFull);
    EXPECT_EQ(firstByte, 0x42);
    EXPECT_EQ(replySize, 3u);
    EXPECT_FALSE(log.Contains("Type:Rooms"));
    EXPECT_FALSE(log.Contains("Type:Ping"));

    // A second copy of an answered reply finds no slot: ignored, not logged.
    const auto before = log.lines.size();
    socket->Push(dorvek::test::Reply(MessageType::Rooms));
    transmitter->Update(0.016f);
    EXPECT_EQ(log.lines.size(), before);
}

TEST_F(TransmitterTest, ExpiredInAnyDatagramClearsTheToken) {
    Start();
    // The error byte 0xFE is acted on for replies and relayed messages alike, even though no
    // request is waiting for any of them.
    const std::uint8_t types[] = {0x63, 20, 40, 41, 42};
    for (std::uint8_t type : types) {
        info.token = 99;
        socket->Push({type, 0xFE, 0, 0, 0});
        transmitter->Update(0.016f);
        EXPECT_EQ(info.token, 0u) << "type " << int(type);
    }
    // Type 0 is ignored entirely.
    info.token = 99;
    socket->Push({0, 0xFE});
    transmitter->Update(0.016f);
    EXPECT_EQ(info.token, 99u);
}

TEST_F(TransmitterTest, DatagramsFromAnyOtherEndpointAreDropped) {
    Start();
    socket->Push({40, 2, 1, 0xAA}, Endpoint{0x7F000001u, 36001});
    socket->Push({40, 2, 1, 0xAA}, Endpoint{0x7F000002u, 36000});
    // This one carries the expired code. The token must survive it, so the sender's endpoint has
    // to be checked before the error byte is acted on.
    socket->Push({40, 0xFE}, Endpoint{0x0A000001u, 36000});
    transmitter->Update(0.016f);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(info.token, 0x01020304u);
}

TEST_F(TransmitterTest, UnreliableFramingAndDelivery) {
    Start();
    const std::uint8_t payload[] = {0xAA, 0xBB};
    struct Case {
        Target target;
        std::int8_t other;
        std::uint8_t byte;
    };
    // The player index 9 is passed in every case but shows up only for Target::Player. All and
    // Other have marker bytes of their own, and an unknown target value is written as 0.
    const Case cases[] = {{Target::All, 9, 0xFE},
                          {Target::Other, 9, 0xFF},
                          {Target::Player, 9, 9},
                          {static_cast<Target>(7), 9, 0}};
    for (const Case& c : cases) {
        transmitter->SendMessageUnreliable(c.target, payload, 2, c.other);
        ASSERT_EQ(socket->SentCount(), 1);
        // Numbers are written low byte first: type 40, the token in four bytes, id and room in two
        // each, the sender's index, the target byte, the payload length, then the payload.
        EXPECT_EQ(socket->TakeSent().Vec(),
                  (std::vector<std::uint8_t>{40, 4, 3, 2, 1, 7, 0, 3, 0, 5, c.byte, 2, 0xAA, 0xBB}));
    }
    dorvek::test::LogRecorder log;
    std::vector<std::uint8_t> big(236, 1);
    transmitter->SendMessageUnreliable(Target::All, big.data(), 236, 0);
    EXPECT_EQ(socket->SentCount(), 0);
    EXPECT_EQ(log.lines.size(), 1u);

    socket->Push({40, 6, 3, 1, 2, 3, 0xEE});  // one byte more than its length says: dropped
    socket->Push({40, 6, 3, 1, 2, 3});
    transmitter->Update(0.016f);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].error, Error::NoError);
    EXPECT_EQ(received[0].sender, 6);
    EXPECT_EQ(received[0].payload, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(TransmitterTest, StopForgetsRequestsAndUpdateThenDoesNothing) {
    Start();
    int calls = 0;
    Request(MessageType::Rooms, {20}, [&](Error, BufferReader&) { ++calls; });
    transmitter->Stop();
    EXPECT_FALSE(transmitter->Started());
    EXPECT_EQ(transmitter->PendingRequests(), 0);
    socket->Push(dorvek::test::Reply(MessageType::Rooms));
    socket->ClearSent();
    // Five seconds is well past the one second resend delay and a reply is queued, so a transport
    // still running would show itself by a resend or a callback.
    transmitter->Update(5.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(socket->SentCount(), 0);
    // A later start comes back with a fresh socket and empty slots.
    Start();
    EXPECT_EQ(socket->opens, 2);
    EXPECT_EQ(transmitter->PendingRequests(), 0);
}

TEST_F(TransmitterTest, ACallbackMayReissueItsOwnTypeAndStopTheTransport) {
    Start();
    int calls = 0;
    Request(MessageType::Join, {30}, [&](Error, BufferReader&) {
        ++calls;
        // The new Join is made while the old one's callback is still running. The old slot must
        // therefore be released before the callback is called; releasing it afterwards would wipe
        // out the new request.
        Request(MessageType::Join, {30, 2}, [&](Error, BufferReader&) {
            ++calls;
            transmitter->Stop();
        });
    });
    socket->Push(dorvek::test::Reply(MessageType::Join));
    socket->Push(dorvek::test::Reply(MessageType::Join));
    // The second callback stops the transport in the middle of the drain, so this third reply must
    // find nothing left to call.
    socket->Push(dorvek::test::Reply(MessageType::Join));
    transmitter->Update(0.016f);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(transmitter->Started());
}

TEST_F(TransmitterTest, ADatagramShorterThanItsTypeNeverReadsTheBytesOfAnEarlierOne) {
    namespace protocol = dorvek::protocol;
    Start();
    // Each shorter datagram lands in the receive array over a whole one of its type, so a reader that
    // went past the received length would find a complete message there.
    const std::vector<std::uint8_t> roomsReply = {20, 0, 2, 16, 3};
    const std::vector<std::pair<MessageType, std::vector<std::uint8_t>>> replies = {
        {MessageType::Login, dorvek::test::LoginReply(5, 1, -1, -1)},
        {MessageType::Ping, dorvek::test::Reply(MessageType::Ping)},
        {MessageType::Rooms, roomsReply},
        {MessageType::Join, dorvek::test::Reply(MessageType::Join)},
        {MessageType::Leave, dorvek::test::Reply(MessageType::Leave)},
        {MessageType::Logout, dorvek::test::Reply(MessageType::Logout)},
    };
    for (const auto& [type, full] : replies) {
        // Tries every cut from the type byte alone up to one byte short of the whole reply.
        for (std::size_t n = 1; n < full.size(); ++n) {
            socket->Push(full);  // nothing waits for it: it only fills the array
            transmitter->Update(0.016f);
            int calls = 0;
            Request(type, {static_cast<std::uint8_t>(type)}, [&](Error, BufferReader&) { ++calls; });
            socket->PushRaw(full.data(), static_cast<int>(n));
            transmitter->Update(0.016f);
            EXPECT_EQ(calls, 0) << "type " << int(type) << " cut to " << n;
            // A cut reply must also leave the request waiting. If it used up the slot, the whole
            // reply that follows would have no callback to reach.
            EXPECT_EQ(transmitter->PendingRequests(), 1) << "type " << int(type) << " cut to " << n;
            socket->Push(full);
            transmitter->Update(0.016f);
            EXPECT_EQ(calls, 1) << "type " << int(type) << " cut to " << n;
        }
    }

    // Relayed messages: a cut copy is neither delivered nor acknowledged.
    const std::vector<std::vector<std::uint8_t>> relays = {{40, 2, 3, 7, 8, 9}, {41, 2, 9, 3, 7, 8, 9}};
    for (const auto& full : relays) {
        for (std::size_t n = 1; n < full.size(); ++n) {
            socket->Push(full);
            transmitter->Update(0.016f);
            received.clear();
            // The whole copy just handled may have been delivered, and for type 41 it was
            // acknowledged, so both records are emptied before the cut copy arrives.
            socket->ClearSent();
            socket->PushRaw(full.data(), static_cast<int>(n));
            transmitter->Update(0.016f);
            EXPECT_TRUE(received.empty()) << "type " << int(full[0]) << " cut to " << n;
            // For type 41 this is the telling check. Number 9 from sender 2 has been seen already,
            // so a reader running into the old bytes would deliver nothing, but it would still
            // acknowledge the copy.
            EXPECT_EQ(socket->SentCount(), 0) << "type " << int(full[0]) << " cut to " << n;
        }
    }
    // An acknowledgement cut short releases nothing in flight.
    const std::uint8_t payload[] = {1};
    transmitter->SendMessageReliable(2, payload, 1, 20, 0.5f);
    // Reads back the number just given to the message, since an acknowledgement releases it only
    // if both player and number match.
    const std::uint8_t ack = transmitter->GetReliable()->AckNumber(2);
    const std::vector<std::uint8_t> relied = {42, 2, ack};
    for (std::size_t n = 1; n < relied.size(); ++n) {
        socket->PushRaw(relied.data(), static_cast<int>(n));
        transmitter->Update(0.016f);
        EXPECT_EQ(transmitter->GetReliable()->SendingMessages().size(), 1u) << "relied cut to " << n;
    }
    socket->Push(relied);
    transmitter->Update(0.016f);
    EXPECT_TRUE(transmitter->GetReliable()->SendingMessages().empty());
}
