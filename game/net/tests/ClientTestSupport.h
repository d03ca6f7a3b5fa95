#pragma once
// What the client tests share: a server that records what its players send,
// and a fixture with a client joined to it over an in-memory transport,
// started and ready for frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/tests/NetTestSupport.h"

namespace nettest {

/// A server that records the messages its players send.
class ListeningServer : public NetworkServer {
public:
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId) override {
        messages.emplace_back(data, data + size);
    }
    /// The messages received of one type.
    std::size_t count(std::int32_t type) const {
        std::size_t n = 0;
        for (const std::vector<std::uint8_t>& m : messages)
            n += gamemessages::typeOf(m.data(), m.size()) == type ? 1 : 0;
        return n;
    }
    std::vector<std::vector<std::uint8_t>> messages;
};

/// A started client joined to a listening server's session.
class JoinedClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostOn(server, hub);
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        server.poll();
        client.started = true;
    }

    worldtest::ScopedWorld world;
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    ListeningServer server;
    Client client;
};

}  // namespace nettest
