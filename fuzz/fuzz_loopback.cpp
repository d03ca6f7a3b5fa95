// Runs a local game's two sides over the loopback transport as the bytes
// script it: each step sends a message cut from the input (of any length, to
// any identifier), polls a side, or leaves and comes back. What the handlers
// receive is checked as it arrives: messages of at least 4 bytes only, each
// one of the messages sent to that side, in order and with its exact bytes;
// the host hears its one client join before anything from it and leave once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "engine/exception/Exception.h"
#include "engine/network/NetworkClient.h"
#include "engine/network/NetworkServer.h"
#include "engine/network/NullNetwork.h"
#include "fuzz/FuzzInput.h"

namespace {

using Message = std::vector<std::uint8_t>;

void check(bool condition) {
    if (!condition) std::abort();
}

// The messages sent to one side and not yet seen there. A close discards
// what was queued, so a delivered message may skip older ones, never run ahead.
class Expected {
public:
    void sent(const Message& message) {
        if (message.size() >= 4) pending_.push_back(message);
    }
    void delivered(const std::uint8_t* data, std::uint32_t size) {
        check(size >= 4);
        while (!pending_.empty()) {
            const bool same =
                pending_.front().size() == size && std::equal(pending_.front().begin(), pending_.front().end(), data);
            pending_.pop_front();
            if (same) return;
        }
        check(false);
    }

private:
    std::deque<Message> pending_;
};

class CheckedServer : public NetworkServer {
public:
    void playerJoined(NetworkPlayerId player) override {
        check(player != 0 && networkPlayerKind(player) == NetworkKind::Loopback && current == 0);
        current = player;
    }
    void playerLeft(NetworkPlayerId player) override {
        check(player != 0 && player == current);
        current = 0;
    }
    void sessionLost() override { check(false); }
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override {
        check(sender != 0 && sender == current);
        expected.delivered(data, size);
    }

    Expected expected;
    NetworkPlayerId current = 0;
};

class CheckedClient : public NetworkClient {
public:
    void playerJoined(NetworkPlayerId) override { check(false); }
    void playerLeft(NetworkPlayerId) override { check(false); }
    void sessionLost() override { ++lost; }
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override {
        check(sender == 0);
        expected.delivered(data, size);
    }

    Expected expected;
    int lost = 0;
};

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    Message take(std::size_t count) {
        const std::size_t n = count < size_ - at_ ? count : size_ - at_;
        Message message(data_ + at_, data_ + at_ + n);
        at_ += n;
        return message;
    }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool clientInSession(const CheckedClient& client) {
    return client.network() != nullptr && client.network()->isInSession();
}

void join(CheckedClient& client, bool wrongPassword) {
    try {
        client.joinSession(wrongPassword ? "other" : "PASSWORD", nullptr);
    } catch (const XNetwork&) {
        client.disconnect();
    }
}

void step(Script& script, CheckedServer& server, CheckedClient& client) {
    const std::uint8_t op = script.byte();
    switch (op % 8) {
        case 0: {
            const Message message = script.take(script.byte() % 80);
            const bool reaches = clientInSession(client) && NullNetwork::localServer() != nullptr;
            if (reaches) server.expected.sent(message);
            check(client.send(message.data(), static_cast<std::uint32_t>(message.size()), true) ||
                  (clientInSession(client) && !reaches));
            break;
        }
        case 1: {
            const Message message = script.take(script.byte() % 80);
            if (server.isSessionOpen() && NullNetwork::localClient() != nullptr) client.expected.sent(message);
            server.sendToAll(message.data(), static_cast<std::uint32_t>(message.size()), true);
            break;
        }
        case 2: {
            // Any identifier: only the loopback kind may reach the client.
            const NetworkPlayerId to = script.word();
            const Message message = script.take(script.byte() % 16);
            const bool loopback = to == 0 || networkPlayerKind(to) == NetworkKind::Loopback;
            if (loopback && server.isSessionOpen() && NullNetwork::localClient() != nullptr)
                client.expected.sent(message);
            server.sendTo(message.data(), static_cast<std::uint32_t>(message.size()), to, true);
            break;
        }
        case 3:
            server.poll();
            break;
        case 4:
            client.poll();
            break;
        case 5:
            if (client.isConnected()) {
                client.disconnect();
            } else if (server.isSessionOpen()) {
                join(client, (op & 0x80) != 0);
            }
            break;
        case 6:
            // Closing the host's transport forgets its client without a call.
            server.current = 0;
            if (server.isSessionOpen()) {
                server.closeSessions();
            } else {
                try {
                    server.hostSession("SinglePlayer", 2, "password");
                } catch (const XNetwork&) {
                    server.closeSessions();
                }
            }
            break;
        default:
            // A new transport on either side, as a restarted game makes.
            if (op & 0x80) {
                server.current = 0;
                server.removeAllNetworks();
                server.addNullNetwork();
                if (server.isSessionOpen()) server.hostSession("SinglePlayer", 2, "password");
            } else {
                client.detachNetwork();
                client.attachNullNetwork();
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::silenceWarnings();
    NullNetwork::resetForTests();
    {
        CheckedServer server;
        CheckedClient client;
        server.addNullNetwork();
        server.hostSession("SinglePlayer", 2, "password");
        client.attachNullNetwork();
        Script script(data, size);
        for (int steps = 0; !script.done() && steps < 100000; ++steps) step(script, server, client);
        // Whatever is left drains without surprises.
        server.poll();
        client.poll();
        check(client.lost <= 1 + static_cast<int>(size));
        client.detachNetwork();
    }
    check(NullNetwork::localServer() == nullptr && NullNetwork::localClient() == nullptr);
    return 0;
}
