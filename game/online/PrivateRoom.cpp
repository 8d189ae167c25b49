/*
 * Makes, joins and leaves private rooms through Radio and turns each outcome into a Result that
 * the interface can put into words. Create and Join first refuse what can be settled locally,
 * calling `done` before they return, and otherwise answer from Radio's callback. Callers must
 * therefore be ready for either timing. FromError translates network errors and MessageKey turns a
 * Result into a localization key.
 */
#include "game/online/PrivateRoom.h"

#include <algorithm>

#include "engine/core/Clipboard.h"
#include "engine/core/Log.h"
#include "framework/network/Radio.h"
#include "server/common/PrivateCode.h"

namespace game {

namespace {

using Dorvek::Network::Error;
using Dorvek::Network::Radio;

// The same error means different things for the two requests. IsFull is NoFreeRoom when reserving
// but Full when joining, and Invalid points to a wrong code only when joining.
PrivateRoom::Result FromError(Error error, bool reserving) {
    switch (error) {
        case Error::NoError:
            return PrivateRoom::Result::Ok;
        case Error::Invalid:
            return reserving ? PrivateRoom::Result::Failed : PrivateRoom::Result::NoSuchRoom;
        case Error::IsFull:
            return reserving ? PrivateRoom::Result::NoFreeRoom : PrivateRoom::Result::Full;
        case Error::TooMany:
            return PrivateRoom::Result::TooMany;
        default:
            return PrivateRoom::Result::Failed;
    }
}

}  // namespace

// Ok gives an empty string, which callers can test for "no message". Failed shares the last return
// with any value the switch does not list.
const char* PrivateRoom::MessageKey(Result result) {
    switch (result) {
        case Result::Ok:
            return "";
        case Result::Offline:
            return "private_offline";
        case Result::Length:
            return "private_code_length";
        case Result::Character:
            return "private_code_character";
        case Result::NoSuchRoom:
            return "private_wrong_code";
        case Result::Full:
            return "private_room_full";
        case Result::NoFreeRoom:
            return "private_no_room";
        case Result::TooMany:
            return "private_too_many";
        case Result::Failed:
            break;
    }
    return "private_failed";
}

void PrivateRoom::Create(int bots, Done done) {
    if (!Radio::IsConnected()) {
        if (done) done(Result::Offline);
        return;
    }
    // Clamped before the cast to eight bits, which would otherwise wrap: 300 would turn into 44
    // and -1 into 255.
    const auto wanted = static_cast<std::uint8_t>(std::clamp(bots, 0, kMaxBots));
    engine::Log::Info("[PrivateRoom] Making a private room for " + std::to_string(wanted) + " bots");
    Radio::ReservePrivateRoom(wanted, [done](Error error) {
        const Result r = FromError(error, true);
        engine::Log::Info(std::string("[PrivateRoom] Make: ") + (r == Result::Ok ? "in room " : "refused ") +
                          std::to_string(Radio::RoomId()));
        if (done) done(r);
    });
}

void PrivateRoom::Join(std::string_view typed, Done done) {
    dorvek::protocol::CodeProblem problem = dorvek::protocol::CodeProblem::Ok;
    // The code is checked before the connection, so a typing mistake is reported as such even when
    // offline. `typed` is only a view and is not kept for the callback; the request uses the
    // normalised copy.
    const auto code = dorvek::protocol::NormalisePrivateCode(typed, &problem);
    if (!code) {
        if (done)
            done(problem == dorvek::protocol::CodeProblem::Character ? Result::Character : Result::Length);
        return;
    }
    if (!Radio::IsConnected()) {
        if (done) done(Result::Offline);
        return;
    }
    Radio::JoinPrivateRoom(*code, [done](Error error) {
        const Result r = FromError(error, false);
        engine::Log::Info(std::string("[PrivateRoom] Join by code: ") +
                          (r == Result::Ok ? "in room " : "refused ") + std::to_string(Radio::RoomId()));
        if (done) done(r);
    });
}

void PrivateRoom::Leave() {
    if (!Radio::InPrivateRoom()) return;
    engine::Log::Info("[PrivateRoom] Leaving room " + std::to_string(Radio::RoomId()) + " for a public one");
    // The join waits in LeaveRoom's callback, so it is not sent alongside the leave.
    Radio::LeaveRoom([] { Radio::JoinRoom(-1); });
}

std::string PrivateRoom::Code() {
    return Radio::PrivateRoomCode();
}

// Groups a six-character code for reading: "ABC123" becomes "ABC 123". Other lengths, including an
// empty code, come back unchanged. CopyCode copies the code without this space.
std::string PrivateRoom::ShownCode(const std::string& code) {
    if (code.size() != 6) return code;
    return code.substr(0, 3) + " " + code.substr(3);
}

bool PrivateRoom::CopyCode() {
    const std::string code = Code();
    // With no code the clipboard keeps what it held and the result is false.
    return !code.empty() && engine::Clipboard::SetText(code);
}

std::string PrivateRoom::PersianNumber(int n) {
    std::string out;
    for (const char c : std::to_string(n)) {
        // A minus sign is not a digit and passes through as it is.
        if (c < '0' || c > '9') {
            out += c;
            continue;
        }
        // U+06F0 + digit, in UTF-8: DB B0..B9.
        out += static_cast<char>(0xDB);
        // For '5' the second byte is B0 + 5 = B5, so 15 becomes DB B1 DB B5, with the digits in
        // their usual order.
        out += static_cast<char>(0xB0 + (c - '0'));
    }
    return out;
}

}  // namespace game
