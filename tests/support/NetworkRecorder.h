#pragma once
// A Network::Handler for tests that writes down every call as one line, so a
// test compares the whole sequence at once.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/Network.h"

namespace testsupport {

class NetworkRecorder : public Network::Handler {
public:
    void playerJoined(NetworkPlayerId player) override;
    void playerLeft(NetworkPlayerId player) override;
    void sessionLost() override;
    /// Written as "message <bytes in hex> from <sender in hex>".
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override;

    /// "joined 1000001", "left 1000001", "lost", "message 01020304 from 0".
    std::vector<std::string> calls;
    /// Runs inside every call after it is written down (may be empty).
    std::function<void()> onCall;

    static std::string hex(NetworkPlayerId id);

private:
    void note(std::string line);
};

}  // namespace testsupport
