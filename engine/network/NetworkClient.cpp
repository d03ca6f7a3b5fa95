/*
 * Holds one shared transport and uses it as a client: attach, join, then poll. Joining passes this
 * object as the handler, and the handler methods here ignore what they are told unless a derived
 * class overrides them.
 */
#include "engine/network/NetworkClient.h"

#include <utility>

#include "engine/exception/Exception.h"
#include "engine/network/NullNetwork.h"

// Closes the session without calling uninit, which only detachNetwork does.
NetworkClient::~NetworkClient() { disconnect(); }

void NetworkClient::playerJoined(NetworkPlayerId) {}

void NetworkClient::playerLeft(NetworkPlayerId) {}

void NetworkClient::sessionLost() {}

void NetworkClient::receiveMessage(const std::uint8_t*, std::uint32_t, NetworkPlayerId) {}

void NetworkClient::attachNullNetwork() {
    const Ref<NullNetwork> network = NullNetwork::create();
    attachNetwork(network.get(), String());
}

void NetworkClient::attachNetwork(Network* network, const String& connectArgument) {
    // Runs before the null check, so a null argument still drops the old transport and then
    // throws.
    detachNetwork();
    if (network == nullptr) throw XNetwork(networkErrors::kParams);
    if (!network->isInitialised()) network->init(connectArgument);
    network_ = Ref<Network>::share(network);
}

void NetworkClient::detachNetwork() {
    disconnect();
    if (network_) {
        // Empties network_ before uninit runs, while the local reference keeps the transport
        // alive.
        const Ref<Network> network = std::move(network_);
        network->uninit();
    }
}

void NetworkClient::getSessions(std::vector<const Network::Session*>& sessions) {
    if (!network_) throw XNetwork(networkErrors::kNoNetwork);
    network_->getSessions(sessions);
}

void NetworkClient::joinSession(const String& password, const Network::Session* session) {
    if (!network_) throw XNetwork(networkErrors::kNoNetwork);
    network_->joinSession(password, session, this);
    // Reached only when the join did not throw, so a failed join never switches polling on.
    connected_ = true;
}

void NetworkClient::disconnect() {
    connected_ = false;
    if (network_) network_->close();
}

bool NetworkClient::send(const void* data, std::uint32_t size, bool guaranteed) {
    if (!network_) return false;
    return network_->send(data, size, 0, guaranteed);
}

void NetworkClient::poll() {
    if (!connected_) return;
    // A handler may detach the transport; the local reference keeps it alive
    // until its poll has returned.
    while (network_) {
        const Ref<Network> network = network_;
        // Each call handles at most one event, so the loop drains the queue until false.
        if (!network->poll()) break;
    }
}
