// The session layer: request bodies byte for byte, reply handling, the checksum, refusals while not
// logged in, and a steady state that allocates nothing.
#include <gtest/gtest.h>

#include <memory>

#include "framework/network/BufferReader.h"
#include "framework/network/Messenger.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"
#include "tests/support/AllocationScope.h"

using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;
using dorvek::test::FakeSocket;
using dorvek::test::kServer;
using dorvek::test::LoginReply;
using dorvek::test::ServerDatagram;

namespace {

// SetClientClock is given the address of a plain function, which captures nothing, so the time it
// returns has to live outside the fixture. SetUp puts it back to 1000000 before each test.
std::int64_t manualClock = 0;
std::int64_t ManualClock() {
    return manualClock;
}

// Start accepts exactly 32 bytes. Repeating one letter makes the id easy to recognise in a sent
// datagram or in the log.
std::vector<std::uint8_t> Device(char c = 'd') {
    return std::vector<std::uint8_t>(32, static_cast<std::uint8_t>(c));
}

// Drives a real Messenger over a FakeSocket. The usual round is a request, a reply pushed into the
// socket, then Update, which reads the inbox and runs the callbacks.
class MessengerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<FakeSocket>();
        // The raw pointer is taken before the move, because the messenger owns the socket
        // afterwards. It stays valid as long as that messenger does.
        socket = s.get();
        messenger = std::make_unique<Messenger>(std::move(s));
        messenger->SetClientClock(&ManualClock);
        manualClock = 1000000;
    }
    void Start() {
        const auto device = Device();
        // This callback gets what is not a reply to a request. Here only the error is kept; the
        // sender, reader and length are ignored.
        messenger->Start(device, kServer, [this](Error e, std::int8_t, BufferReader&, std::uint8_t) {
            relayedErrors.push_back(e);
        });
    }
    // Leaves the messenger logged in with nothing waiting in the sent queue, so a test sees only
    // its own datagrams. The reply is pushed after Login and takes effect in Update. A room and
    // index of -1 mean logged in but seated nowhere.
    void LogIn(std::uint32_t token = 77, std::int16_t id = 5, std::int16_t room = -1,
               std::int8_t index = -1) {
        Start();
        messenger->Login(nullptr);
        socket->Push(LoginReply(token, id, room, index));
        messenger->Update(0.016f);
        socket->ClearSent();
        ASSERT_TRUE(messenger->Loggedin());
    }
    std::vector<std::uint8_t> OnlySent() {
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one.
        // The empty vector keeps TakeSent from reading a slot nobody filled.
        EXPECT_EQ(socket->SentCount(), 1);
        return socket->SentCount() > 0 ? socket->TakeSent().Vec() : std::vector<std::uint8_t>{};
    }

    FakeSocket* socket = nullptr;
    std::unique_ptr<Messenger> messenger;
    std::vector<Error> relayedErrors;
};

}  // namespace

TEST_F(MessengerTest, StartChecksTheDeviceIdAndKeepsTheFirst) {
    dorvek::test::LogRecorder log;
    // One byte short of the required 32.
    const std::vector<std::uint8_t> shortId(31, 'x');
    messenger->Start(shortId, kServer, nullptr);
    EXPECT_TRUE(log.Contains("[Network] Start: Device id must be 32 bytes"));
    EXPECT_FALSE(messenger->Started());

    Start();
    EXPECT_TRUE(messenger->Started());
    const auto other = Device('z');
    messenger->Start(other, kServer, nullptr);
    EXPECT_TRUE(log.Contains("[Network] Already started!"));
    // The second id is valid in itself, so the first letter still being 'd' shows it was refused
    // for coming second.
    EXPECT_EQ((*messenger->GetClientInfo().device)[0], 'd');
}

TEST_F(MessengerTest, LoginRequestCarriesTheChecksumAndTheReplyIsVerified) {
    Start();
    dorvek::test::LogRecorder log;
    // IsFull is a result this test never expects, so any other value proves that the callback ran.
    Error result = Error::IsFull;
    messenger->Login([&](Error e) { result = e; });
    const auto sent = OnlySent();
    // One type byte, 32 device bytes and a 4 byte checksum make 37. The last device byte is
    // therefore at 32 and the checksum starts at 33, covering the 33 bytes before it.
    ASSERT_EQ(sent.size(), 37u);
    EXPECT_EQ(sent[0], 10);
    EXPECT_EQ(sent[32], 'd');
    BufferReader r;
    r.Reset(sent);
    r.Advance(33);
    EXPECT_EQ(r.ReadUint(),
              dorvek::protocol::ComputeChecksum(sent.data(), 33, dorvek::protocol::kDevelopmentChecksumKey));
    // The device id is a login secret: no byte of it is logged.
    EXPECT_TRUE(log.Contains("[Network] [Messenger] Login"));
    // The id is all 'd', so even two neighbouring bytes of it written as text would match.
    EXPECT_FALSE(log.Contains("dd"));

    // A reply with a wrong checksum leaves everything as it was and reports Invalid.
    socket->Push(LoginReply(77, 5, 2, 3, /*checksumTweak=*/1));
    messenger->Update(0.016f);
    EXPECT_EQ(result, Error::Invalid);
    EXPECT_FALSE(messenger->Loggedin());
    EXPECT_EQ(messenger->Id(), -1);
    EXPECT_EQ(messenger->Room(), -1);
    EXPECT_TRUE(log.Contains("[Network] [Messenger] Login response Id:-1 Room:-1 Index:-1"));

    messenger->Login([&](Error e) { result = e; });
    // In decimal this token is 4294967280, the text searched for in the log below. It also sets
    // the top bit of the field.
    socket->Push(LoginReply(0xFFFFFFF0u, 5, 2, 3));
    messenger->Update(0.016f);
    EXPECT_EQ(result, Error::NoError);
    EXPECT_EQ(messenger->Token(), 0xFFFFFFF0u);
    EXPECT_EQ(messenger->Room(), 2);
    EXPECT_EQ(messenger->Index(), 3);
    // Nor the token: it is the session's credential.
    EXPECT_TRUE(log.Contains("[Network] [Messenger] Login response Id:5 Room:2 Index:3"));
    EXPECT_FALSE(log.Contains("4294967280"));

    // Logged in: answered at once, nothing sent.
    socket->ClearSent();
    // Back to the marker value, because the callback has to run inside Login itself: no Update
    // follows.
    result = Error::IsFull;
    messenger->Login([&](Error e) { result = e; });
    EXPECT_EQ(result, Error::NoError);
    EXPECT_EQ(socket->SentCount(), 0);
}

TEST_F(MessengerTest, RequestsAreRefusedUntilLoggedIn) {
    int calls = 0;
    BufferWriter payload(16);
    payload.AppendByte(1);
    // Runs once before Start and once after it. The payload is small and valid, so a missing login
    // is the only ground for refusing it.
    auto everything = [&] {
        messenger->SendPing([&](Error, std::int64_t) { ++calls; });
        messenger->GetRooms(0, 5, false,
                            [&](Error, std::uint8_t, const std::vector<std::uint8_t>&) { ++calls; });
        messenger->JoinRoom(-1, [&](Error, std::int16_t, std::int8_t) { ++calls; });
        messenger->LeaveRoom([&](Error) { ++calls; });
        messenger->SendUnreliable(Target::All, payload, 0);
        messenger->SendReliable(0, payload);
        messenger->Logout();
    };
    everything();  // not started
    Start();
    everything();  // started, no token
    EXPECT_EQ(socket->SentCount(), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(MessengerTest, RequestLayouts) {
    // The values are chosen so that the little-endian bytes count up: token 1 2 3 4, id 5 6, room
    // 7 8, index 9. A swapped or reversed field then shows at once in the lists below.
    LogIn(0x04030201, 0x0605, 0x0807, 9);
    messenger->SendPing(nullptr);
    // The last eight bytes are the manual clock: 1000000 is 0x0F4240, so 0x40, 0x42, 0x0F and five
    // zeros.
    EXPECT_EQ(OnlySent(),
              (std::vector<std::uint8_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}));
    messenger->GetRooms(0x0102, 50, true, nullptr);
    // After the id comes the bool as 1, then 0x0102 low byte first as 2, 1, then the count 50.
    // Room and index are not sent.
    EXPECT_EQ(OnlySent(), (std::vector<std::uint8_t>{20, 1, 2, 3, 4, 5, 6, 1, 2, 1, 50}));
    messenger->JoinRoom(-1, nullptr);
    // The only room field is the requested one, and -1 as a 16-bit value is 0xFF, 0xFF. The
    // current room 0x0807 does not appear.
    EXPECT_EQ(OnlySent(), (std::vector<std::uint8_t>{30, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF}));
    messenger->LeaveRoom(nullptr);
    EXPECT_EQ(OnlySent(), (std::vector<std::uint8_t>{31, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Stop while logged in sends exactly one Logout, with the checksum of its first 10 bytes.
    socket->ClearSent();
    messenger->Stop();
    const auto logout = OnlySent();
    // Type 1, token 4, id 2, room 2 and index 1 make 10 bytes, and the checksum adds 4.
    ASSERT_EQ(logout.size(), 14u);
    EXPECT_EQ(logout[0], 11);
    BufferReader r;
    r.Reset(logout);
    r.Advance(10);
    EXPECT_EQ(r.ReadUint(), dorvek::protocol::ComputeChecksum(logout.data(), 10,
                                                              dorvek::protocol::kDevelopmentChecksumKey));
    EXPECT_FALSE(messenger->Started());
    EXPECT_EQ(messenger->Token(), 0u);
    EXPECT_EQ(messenger->Index(), -1);
    // Five seconds in one step give any timer that outlived Stop the chance to send again.
    messenger->Update(5.0f);
    EXPECT_EQ(socket->SentCount(), 0);
}

TEST_F(MessengerTest, APayloadOverTheLimitIsRefusedNeverSentCut) {
    LogIn(0x04030201, 0x0605, 0x0807, 9);
    dorvek::test::LogRecorder log;
    // 235 is the longest accepted length and 236 the first refused. 256 is there because its low
    // byte is 0, so in a one-byte length field it would pass for an empty message.
    struct Case {
        int length;
        bool sent;
    };
    // 300 bytes once travelled as 300 mod 256 = 44: a cut message the peer took for a whole one.
    for (const Case c : {Case{235, true}, Case{236, false}, Case{300, false}, Case{256, false}}) {
        BufferWriter payload(512);
        for (int i = 0; i < c.length; ++i) payload.AppendByte(static_cast<std::uint8_t>(i));
        socket->ClearSent();
        messenger->SendUnreliable(Target::Other, payload, 0);
        messenger->SendReliable(2, payload);
        EXPECT_EQ(socket->SentCount(), c.sent ? 2 : 0) << c.length;
        // The length byte follows the 10 byte header and the fields of the type. Type 40 has one
        // byte in between, so it is at 11; type 41 has the target index and the message number, so
        // it is at 12.
        for (auto& d : socket->TakeAllSent()) EXPECT_EQ(d[d[0] == 40 ? 11 : 12], c.length) << c.length;
    }
    // Three of the four cases are refused, once on each path. The texts are matched letter for
    // letter, so a change of wording in the messenger has to be made here too.
    EXPECT_EQ(log.CountContaining("Data length must be less than 235 bytes"), 3);
    EXPECT_EQ(log.CountContaining("[Network] [Reliable] Data length must be lees that 235 byes"), 3);
}

TEST_F(MessengerTest, PingMeasuresTheRoundTripAndStoresClockAndFlag) {
    LogIn();
    std::int64_t ping = -1;
    messenger->SendPing([&](Error, std::int64_t p) { ping = p; });
    // Read before the clock moves, since the reply carries the send time back. The expected round
    // trip is 1000080 - 1000000 = 80.
    const std::int64_t sentAt = manualClock;
    manualClock += 80;
    socket->Push(ServerDatagram(MessageType::Ping, 0, [&](BufferWriter& w) {
        w.AppendLong(sentAt).AppendLong(1767225600).AppendByte(1);
    }));
    messenger->Update(0.016f);
    EXPECT_EQ(ping, 80);
    EXPECT_EQ(messenger->ServerTime(), 1767225600);
    // The last body byte, 1, is the flag, and it reads as Master. The Join reply in the next test
    // carries 0, which reads as Nothing.
    EXPECT_EQ(messenger->GetFlag(), Flag::Master);

    // An error reply has no body: the clock keeps its value.
    messenger->SendPing(nullptr);
    socket->Push(ServerDatagram(MessageType::Ping, -1));
    messenger->Update(0.016f);
    EXPECT_EQ(messenger->ServerTime(), 1767225600);
}

TEST_F(MessengerTest, RoomsJoinAndLeaveReplies) {
    LogIn();
    std::vector<std::uint8_t> rooms;
    messenger->GetRooms(0, 3, false, [&](Error, std::uint8_t n, const std::vector<std::uint8_t>& r) {
        // The body is a count followed by one byte per room. The callback takes n entries and does
        // not rely on the size of the vector.
        rooms.assign(r.begin(), r.begin() + n);
    });
    socket->Push(ServerDatagram(MessageType::Rooms, 0, [](BufferWriter& w) {
        w.AppendByte(3).AppendByte(16).AppendByte(0).AppendByte(5);
    }));
    messenger->Update(0.016f);
    EXPECT_EQ(rooms, (std::vector<std::uint8_t>{16, 0, 5}));

    // These start values differ from the refused result of IsFull and -1, so the checks below fail
    // if the callback never runs.
    std::int16_t joined = 0;
    std::int8_t index = 0;
    Error joinError = Error::NoError;
    messenger->JoinRoom(4, [&](Error e, std::int16_t r, std::int8_t i) {
        joinError = e;
        joined = r;
        index = i;
    });
    // A negative second byte is an error code and no body follows: -1 is Invalid, -2 Expired and
    // -3 IsFull.
    socket->Push(ServerDatagram(MessageType::Join, -3));
    messenger->Update(0.016f);
    EXPECT_EQ(joinError, Error::IsFull);
    EXPECT_EQ(joined, -1);
    EXPECT_EQ(messenger->Room(), -1);

    messenger->JoinRoom(4, [&](Error e, std::int16_t r, std::int8_t i) {
        joinError = e;
        joined = r;
        index = i;
    });
    socket->Push(ServerDatagram(MessageType::Join, 0,
                                [](BufferWriter& w) { w.AppendShort(4).AppendSbyte(2).AppendByte(0); }));
    messenger->Update(0.016f);
    EXPECT_EQ(joinError, Error::NoError);
    EXPECT_EQ(messenger->Room(), 4);
    EXPECT_EQ(messenger->Index(), 2);
    EXPECT_EQ(messenger->GetFlag(), Flag::Nothing);

    // Any Leave reply, an error too, clears room and index.
    Error leaveError = Error::NoError;
    messenger->LeaveRoom([&](Error e) { leaveError = e; });
    socket->Push(ServerDatagram(MessageType::Leave, -1));
    messenger->Update(0.016f);
    EXPECT_EQ(leaveError, Error::Invalid);
    EXPECT_EQ(messenger->Room(), -1);
    EXPECT_EQ(messenger->Index(), -1);
}

TEST_F(MessengerTest, ExpiredClearsTheTokenButKeepsRoomAndIndex) {
    LogIn(77, 5, 3, 1);
    // Unreliable is no reply to a request, so the error has no callback of its own and reaches the
    // one given to Start.
    socket->Push(ServerDatagram(MessageType::Unreliable, -2));
    messenger->Update(0.016f);
    EXPECT_FALSE(messenger->Loggedin());
    EXPECT_EQ(messenger->Room(), 3);
    EXPECT_EQ(messenger->Index(), 1);
    ASSERT_EQ(relayedErrors.size(), 1u);
    EXPECT_EQ(relayedErrors[0], Error::Expired);
}

TEST_F(MessengerTest, SteadyTrafficAllocatesNothing) {
    LogIn(77, 5, 3, 1);
    BufferWriter payload(64);
    payload.AppendVector3({1, 2, 3}, 32.767f).AppendQuaternion({1, 0, 0, 0}, 3276.7f);
    std::int64_t ping = 0;
    int relayed = 0;
    // Starts over to replace the fixture's callback, which pushes into a vector and could
    // allocate, with one that only counts. Stop clears the token, hence the second login.
    messenger->Stop();
    const auto device = Device();
    messenger->Start(device, kServer, [&](Error, std::int8_t, BufferReader& r, std::uint8_t n) {
        r.Advance(n);
        ++relayed;
    });
    messenger->Login(nullptr);
    socket->Push(LoginReply(77, 5, 3, 1));
    messenger->Update(0.016f);

    // One frame of ordinary traffic: both kinds of message out, both kinds in, an acknowledgement,
    // and now and then a ping. Incoming datagrams are stack arrays given to PushRaw, so the test
    // itself allocates nothing.
    auto frame = [&](int i) {
        if (i % 60 == 0) messenger->SendPing([&ping](Error, std::int64_t p) { ping = p; });
        messenger->SendUnreliable(Target::Other, payload, 0);
        messenger->SendReliable(static_cast<std::int8_t>(i % 4), payload);
        const std::uint8_t relayedUnreliable[] = {40, 2, 3, 7, 8, 9};
        socket->PushRaw(relayedUnreliable, 6);
        // The third byte is the message number. i % 255 + 1 runs from 1 to 255 and back to 1, so
        // neighbouring frames differ and none is dropped as a copy.
        const std::uint8_t relayedReliable[] = {41, 2, static_cast<std::uint8_t>(i % 255 + 1), 2, 7, 8};
        socket->PushRaw(relayedReliable, 6);
        // Acknowledges the message just sent, with the number asked from the transmitter, so that
        // target is free again when its turn comes four frames later.
        const std::uint8_t ack[] = {42, static_cast<std::uint8_t>(i % 4),
                                    messenger->GetTransmitter().GetReliable()->AckNumber(i % 4)};
        socket->PushRaw(ack, 3);
        if (i % 60 == 30) {
            // Type, error byte, two 8 byte times and the flag make 19 bytes. Here everything after
            // the type is zero.
            std::uint8_t pingReply[19] = {1, 0};
            socket->PushRaw(pingReply, 19);
        }
        messenger->Update(0.016f);
        socket->ClearSent();
    };
    for (int i = 0; i < 200; ++i) frame(i);  // warm up
    long long allocations;
    {
        dorvek::test::AllocationScope scope;
        for (int i = 200; i < 1200; ++i) frame(i);
        // Read while the scope is still alive and before the EXPECT lines, whose own work must not
        // be counted.
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);
    // The 1200 frames push 2400 relayed messages. Without this check a messenger that dropped them
    // all would also pass with zero allocations.
    EXPECT_GT(relayed, 1900);
}
