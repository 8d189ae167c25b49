#pragma once
// The error a wire buffer raises when a value does not fit its array: nothing was copied and the
// writer's length or the reader's position did not move. Owners size their arrays so that valid
// messages never raise it; the transport catches it around each received datagram.

#include <stdexcept>

namespace Dorvek::Network {

class BufferError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

}  // namespace Dorvek::Network
