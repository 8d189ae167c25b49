#pragma once
// Address to and from the kernel's form, where the byte order changes.

#include <arpa/inet.h>
#include <netinet/in.h>

#include "server/realtime/Address.h"

namespace dorvek::realtime {

inline sockaddr_in ToSockaddr(const Address& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = htonl(a.ip);
    return sa;
}

inline Address FromSockaddr(const sockaddr_in& sa) {
    return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

}  // namespace dorvek::realtime
