// Bytes from the network as the hosting transport receives them from its
// peers, through a scripted endpoint in place of the sockets. Each step of
// the input connects a peer, drops one, or delivers a message (a greeting,
// right or wrong, or any bytes on any channel); the host is polled dry after
// each. The handler must hear of a player joining before anything from it,
// of its leaving once, and only of messages of 4 bytes up to the cap; no
// peer gets a second welcome. The whole input is also read as a host's
// answer to a session search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "engine/network/DPNetwork.h"
#include "fuzz/FuzzInput.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class ScriptedEndpoint : public platform::net::Endpoint {
public:
    bool service(platform::net::Event& event, std::uint32_t) override {
        while (!events.empty()) {
            event = std::move(events.front());
            events.pop_front();
            // A dropped peer says nothing more until it connects again.
            if (event.kind == platform::net::Event::Connected) {
                dropped.erase(event.peer);
                welcomes.erase(event.peer);
                return true;
            }
            if (dropped.count(event.peer) == 0) return true;
        }
        return false;
    }
    bool send(platform::net::PeerId peer, std::uint8_t channel, const void*, std::size_t size, bool) override {
        check(dropped.count(peer) == 0);
        if (channel == 0) {
            check(size == 4);
            check(welcomes.insert(peer).second);
        }
        return true;
    }
    void disconnect(platform::net::PeerId, std::uint32_t) override {}
    void disconnectNow(platform::net::PeerId peer, std::uint32_t) override { dropped.insert(peer); }
    void flush() override {}
    std::uint32_t roundTripMs(platform::net::PeerId) const override { return 0; }
    platform::net::Address localAddress() const override { return {}; }

    std::deque<platform::net::Event> events;
    std::set<platform::net::PeerId> dropped;
    std::set<platform::net::PeerId> welcomes;
};

class CheckingHandler : public Network::Handler {
public:
    void playerJoined(NetworkPlayerId player) override {
        check(networkPlayerKind(player) == NetworkKind::DirectPlay);
        check(present.insert(player).second);
        check(ever.insert(player).second);
    }
    void playerLeft(NetworkPlayerId player) override { check(present.erase(player) == 1); }
    void sessionLost() override { check(false); }
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override {
        check(size >= 4 && size <= DPNetwork::kMaxMessageBytes);
        check(present.count(sender) == 1);
        // Touch every byte: the sanitizers see a short buffer.
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < size; ++i) sum += data[i];
        (void)sum;
    }
    std::set<NetworkPlayerId> present;
    std::set<NetworkPlayerId> ever;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzzinput::silenceWarnings();
    DPNetwork::DPSession answer;
    (void)DPNetwork::readSessionAnswer(data, size, DPNetwork::programApplicationId(), answer);

    const std::uint8_t mode = data[0];
    const String password = (mode & 1) != 0 ? String("pw") : String();
    const std::int32_t maxPlayers = (mode >> 1) & 3;
    auto owned = std::make_unique<ScriptedEndpoint>();
    ScriptedEndpoint& endpoint = *owned;
    CheckingHandler handler;
    const Ref<DPNetwork> host = DPNetwork::create();
    host->hostSessionOn(std::move(owned), String("fuzz"), maxPlayers, password, &handler);

    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t op = data[at++];
        platform::net::Event event;
        event.peer = static_cast<platform::net::PeerId>(((op >> 2) & 3) + 1);
        switch (op & 3) {
            case 0:
                event.kind = platform::net::Event::Connected;
                break;
            case 1:
                event.kind = platform::net::Event::Disconnected;
                break;
            case 2: {
                event.kind = platform::net::Event::Received;
                event.channel = static_cast<std::uint8_t>((op >> 4) & 3);
                std::size_t length = 0;
                if (at + 2 <= size) length = data[at] | (std::size_t{data[at + 1]} << 8);
                at = std::min(at + 2, size);
                length = std::min(length, size - at);
                event.data.assign(data + at, data + at + length);
                at += length;
                break;
            }
            default: {
                event.kind = platform::net::Event::Received;
                const bool right = (op & 0x10) == 0;
                event.data = DPNetwork::greeting(DPNetwork::programApplicationId(), DPNetwork::kProtocolVersion,
                                                 right ? password : String("wrong"));
                break;
            }
        }
        endpoint.events.push_back(std::move(event));
        for (int polls = 0; polls < 256 && host->poll(); ++polls) {
        }
    }
    check(host->playerCount() == handler.present.size());
    host->close();
    check(handler.present.empty());
    return 0;
}
