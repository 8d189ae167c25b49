// Fuzzes BufferReader reads: the input is both the array read and the program of reads. Every read
// either succeeds inside the array or raises BufferError without moving the position, and strings
// always come out as well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "framework/network/BufferReader.h"

namespace {

// Checks the shape only: the lead byte gives the length and each following byte must look like
// 10xxxxxx. The bytes C3 A9 pass as one two-byte character; a lone C3 fails because its second
// byte would lie past the end.
bool IsUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The split below reads data[0] and computes size - 1, which would wrap around on empty input.
    if (size == 0) return 0;
    // The first byte chooses how much of the input is program; the rest is the array.
    const std::size_t programSize = std::min<std::size_t>(data[0], size - 1);
    // With 10 input bytes and a first byte of 4, the program is bytes 1 to 4 and the array bytes 5
    // to 9. A first byte of 200 is cut to 9, which leaves an empty array.
    std::span<const std::uint8_t> program(data + 1, programSize);
    std::span<const std::uint8_t> bytes(data + 1 + programSize, size - 1 - programSize);

    Dorvek::Network::BufferReader reader;
    reader.Reset(bytes);
    // Large enough for every count below, since op / 14 is at most 18.
    std::uint8_t scratch[300];
    for (std::uint8_t op : program) {
        const std::int32_t before = reader.Posision();
        try {
            // One byte carries both the operation and its count: 35 gives 35 % 14 = 7, so
            // ReadBytes, with a count of 35 / 14 = 2.
            switch (op % 14) {
                case 0:
                    reader.ReadByte();
                    break;
                case 1:
                    reader.ReadSbyte();
                    break;
                case 2:
                    reader.ReadShort();
                    break;
                case 3:
                    reader.ReadUshort();
                    break;
                case 4:
                    reader.ReadFloat();
                    break;
                case 5:
                    reader.ReadUint();
                    break;
                case 6:
                    reader.ReadLong();
                    break;
                case 7:
                    reader.ReadBytes(scratch, op / 14);
                    break;
                case 8:
                    reader.Read(scratch, op / 14);
                    break;
                case 9:
                    if (!IsUtf8(reader.ReadString())) __builtin_trap();
                    break;
                case 10:
                    reader.ReadVector3(32.767f);
                    break;
                case 11:
                    reader.ReadQuaternion(3276.7f);
                    break;
                case 12:
                    reader.Advance(op / 14);
                    break;
                case 13:
                    reader.Reset();
                    break;
            }
        } catch (const Dorvek::Network::BufferError&) {
            // Only BufferError is caught, so any other exception leaves the function and ends the
            // run as a crash.
            if (reader.Posision() != before) __builtin_trap();
        }
        // Tested after successful and refused reads alike. A position equal to the array's size is
        // valid: everything has been read.
        if (reader.Posision() < 0 || static_cast<std::size_t>(reader.Posision()) > bytes.size())
            __builtin_trap();
    }
    return 0;
}
