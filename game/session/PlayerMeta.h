#pragma once
// A player's display data. Byte form: Name() as one wire-buffer string.

#include <string>

namespace Dorvek::Network {
class BufferWriter;
class BufferReader;
}  // namespace Dorvek::Network

namespace game {

class PlayerMeta {
  public:
    std::string name;

    // `name`, or "player_{id}" with the local realtime player id when no name is set.
    std::string Name() const;

    void WriteToBuffer(Dorvek::Network::BufferWriter& writer) const;
    void ReadFromBuffer(Dorvek::Network::BufferReader& reader);
};

}  // namespace game
