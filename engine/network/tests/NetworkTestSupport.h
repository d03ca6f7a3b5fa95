#pragma once
// What the network tests share: a fixture that starts and ends every test
// with no loopback host or client, a way to catch a thrown key, bytes, and a
// client or server that writes down what reaches it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/exception/Exception.h"
#include "engine/network/NullNetwork.h"
#include "tests/support/NetworkRecorder.h"

namespace networktest {

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { NullNetwork::resetForTests(); }
    void TearDown() override { NullNetwork::resetForTests(); }
};

/// The key of the XNetwork the action throws, "(none)" when it throws nothing.
template <typename Action>
std::string thrownKey(Action&& action) {
    try {
        action();
    } catch (const XNetwork& error) {
        return error.getMessage().c_str();
    }
    return "(none)";
}

inline std::vector<std::uint8_t> bytes(std::initializer_list<std::uint8_t> values) { return values; }

/// A new loopback transport, initialised.
inline Ref<NullNetwork> initialisedLoopback() {
    Ref<NullNetwork> network = NullNetwork::create();
    network->init(String());
    return network;
}

/// A NetworkClient or NetworkServer whose handler operations only write down
/// what reaches them.
template <typename Side>
class Recording : public Side {
public:
    void playerJoined(NetworkPlayerId player) override { recorder.playerJoined(player); }
    void playerLeft(NetworkPlayerId player) override { recorder.playerLeft(player); }
    void sessionLost() override { recorder.sessionLost(); }
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override {
        recorder.receiveMessage(data, size, sender);
    }

    testsupport::NetworkRecorder recorder;
};

}  // namespace networktest
