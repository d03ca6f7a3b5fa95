#pragma once
// What the network tests share: a World with entities that belong to
// players, an entity that records the commands it is handed, and a
// command reader over raw message bytes.

#include <cstdint>
#include <vector>

#include "engine/network/NetworkClient.h"
#include "engine/network/NetworkServer.h"
#include "game/net/NetCommand.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/MemoryNetwork.h"

namespace nettest {

/// An entity that records the commands handed to it and may hold an inventory.
class CommandTaker : public worldtest::CountingEntity {
public:
    static CommandTaker* create(std::int32_t player = 0) {
        auto* entity = new CommandTaker();
        entity->initDefaults();
        if (!theWorld->registerEntity(entity)) {
            delete entity;
            return nullptr;
        }
        entity->playerIndex = player;
        return entity;
    }
    void executeCommand(const NetCommand& command) override { executed.push_back(command); }
    EntityHandleList getInventory(bool) override { return inventory; }

    std::vector<NetCommand> executed;
    EntityHandleList inventory;
};

}  // namespace nettest

namespace nettest {

/// A client side that keeps every message it receives.
class MessageSink : public NetworkClient {
public:
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId) override {
        messages.emplace_back(data, data + size);
    }
    void sessionLost() override { lost = true; }
    /// Joins the hub's session.
    void join(testsupport::MemoryHub& hub) {
        attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        joinSession(String(), nullptr);
    }
    /// The type word of each message received.
    std::vector<std::int32_t> types() const {
        std::vector<std::int32_t> out;
        for (const auto& m : messages) out.push_back(m.size() >= 4 ? static_cast<std::int32_t>(m[0] | m[1] << 8) : -1);
        return out;
    }

    std::vector<std::vector<std::uint8_t>> messages;
    bool lost = false;
};

/// Hosts the server's session on a new in-memory transport of the hub.
inline void hostOn(NetworkServer& server, testsupport::MemoryHub& hub) {
    server.addNetwork(testsupport::MemoryNetwork::create(hub).get());
    server.hostSession(String("test"), 0, String());
}

}  // namespace nettest
