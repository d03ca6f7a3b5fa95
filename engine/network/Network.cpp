/*
 * Packs a transport kind and a 24-bit serial into one player identifier and steps serials past 0.
 */
#include "engine/network/Network.h"

namespace {

constexpr std::uint32_t kSerialMask = 0x00FFFFFFu;

}  // namespace

NetworkPlayerId makeNetworkPlayerId(NetworkKind kind, std::uint32_t serial) {
    serial &= kSerialMask;
    if (serial == 0) serial = 1;
    return (static_cast<std::uint32_t>(kind) << 24) | serial;
}

NetworkKind networkPlayerKind(NetworkPlayerId id) { return static_cast<NetworkKind>(id >> 24); }

std::uint32_t nextNetworkSerial(std::uint32_t serial) {
    // The mask wraps the range: 0x00FFFFFF plus 1 becomes 0, which is returned as 1.
    serial = (serial + 1) & kSerialMask;
    return serial == 0 ? 1 : serial;
}

Network::Handler::~Handler() = default;

Network::Session::~Session() = default;

Network::~Network() = default;
