/*
 * Offers one hosted session on every transport in a list and passes calls on to them. The
 * session's name, password, player limit and user words are kept here, so a transport added while
 * the session is open gets the same session as the others. hostSession and closeSessions switch
 * the open flag; addNetwork and publishSessionInfo read it to decide whether a transport needs
 * telling. Polling, kicking and the session calls walk a copy of the list, since a handler running
 * inside them may change it and the copied references outlast that change.
 */
#include "engine/network/NetworkServer.h"

#include <algorithm>
#include <utility>

#include "engine/exception/Exception.h"
#include "engine/network/NullNetwork.h"

// By now the derived part is gone, so a departure reported while closing lands in the empty
// playerLeft below. A derived server that wants to hear it must close the session in its own
// destructor.
NetworkServer::~NetworkServer() {
    closeSessions();
    removeAllNetworks();
}

void NetworkServer::playerJoined(NetworkPlayerId) {}

void NetworkServer::playerLeft(NetworkPlayerId) {}

void NetworkServer::sessionLost() {}

void NetworkServer::receiveMessage(const std::uint8_t*, std::uint32_t, NetworkPlayerId) {}

void NetworkServer::kickPlayer(NetworkPlayerId player) {
    const std::vector<Ref<Network>> networks = networks_;
    for (const Ref<Network>& network : networks) network->kickPlayer(player);
}

void NetworkServer::addNullNetwork() {
    const Ref<NullNetwork> network = NullNetwork::create();
    addNetwork(network.get());
}

void NetworkServer::addNetwork(Network* network) {
    if (network == nullptr) throw XNetwork(networkErrors::kParams);
    if (!network->isInitialised()) network->init(String());
    if (sessionOpen_) {
        try {
            network->hostSession(sessionName_, maxPlayers_, password_, this);
        } catch (...) {
            // Leaves the transport uninitialised even if it came in initialised. It was not listed
            // yet, so the list stays as it was.
            network->uninit();
            throw;
        }
    }
    networks_.push_back(Ref<Network>::share(network));
}

void NetworkServer::removeNetwork(Network* network) {
    const auto it = std::find_if(networks_.begin(), networks_.end(),
                                 [network](const Ref<Network>& listed) { return listed.get() == network; });
    if (network == nullptr || it == networks_.end()) return;
    // The taken reference keeps the transport alive through uninit, and handlers that uninit
    // triggers already see a list without it.
    const Ref<Network> removed = std::move(*it);
    networks_.erase(it);
    removed->uninit();
}

void NetworkServer::removeAllNetworks() {
    std::vector<Ref<Network>> networks = std::move(networks_);
    networks_.clear();
    for (const Ref<Network>& network : networks) network->uninit();
}

void NetworkServer::hostSession(const String& name, std::int32_t maxPlayers, const String& password) {
    // Needed before hosting again: a loopback transport refuses while a local host exists, even
    // when that host is itself.
    closeSessions();
    sessionName_ = name;
    maxPlayers_ = maxPlayers;
    password_ = password;
    sessionOpen_ = true;
    const std::vector<Ref<Network>> networks = networks_;
    for (const Ref<Network>& network : networks) network->hostSession(sessionName_, maxPlayers_, password_, this);
}

void NetworkServer::closeSessions() {
    const std::vector<Ref<Network>> networks = networks_;
    for (const Ref<Network>& network : networks) network->close();
    sessionOpen_ = false;
}

void NetworkServer::setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password) {
    sessionName_ = name;
    maxPlayers_ = maxPlayers;
    password_ = password;
    publishSessionInfo();
}

void NetworkServer::setSessionUserData(const std::uint32_t userData[4]) {
    std::copy(userData, userData + 4, userData_);
    publishSessionInfo();
}

void NetworkServer::publishSessionInfo() {
    if (!sessionOpen_) return;
    const std::vector<Ref<Network>> networks = networks_;
    for (const Ref<Network>& network : networks)
        network->setSessionInfo(sessionName_, maxPlayers_, password_, userData_);
}

// With transports that handle one item per call, queues of 3 and 1 items take four passes: two
// items, one, one, then none. Going round in turn keeps a full queue from holding back the other
// transports.
bool NetworkServer::poll() {
    bool handledAny = false;
    for (bool handled = true; handled;) {
        handled = false;
        // A handler may add or remove transports: each pass polls a copy of the list.
        const std::vector<Ref<Network>> networks = networks_;
        for (const Ref<Network>& network : networks) {
            if (network->poll()) handled = true;
        }
        handledAny = handledAny || handled;
    }
    return handledAny;
}

bool NetworkServer::sendToAll(const void* data, std::uint32_t size, bool guaranteed) {
    return sendTo(data, size, 0, guaranteed);
}

bool NetworkServer::sendTo(const void* data, std::uint32_t size, NetworkPlayerId player, bool guaranteed) {
    bool allSent = true;
    const NetworkKind receiverKind = networkPlayerKind(player);
    // Tells a skipped player from a refused send. With just a loopback transport listed, a
    // DirectPlay identifier is skipped everywhere and the answer is false; with an empty list it
    // is true.
    bool reached = false;
    for (const Ref<Network>& network : networks_) {
        // A transport refuses another kind's identifier; that refusal is not a
        // failed send when the player belongs to a different transport.
        if (player != 0 && network->kind() != receiverKind) continue;
        if (!network->send(data, size, player, guaranteed)) allSent = false;
        reached = true;
    }
    // A player no transport of this server can name was sent nothing.
    return allSent && (player == 0 || reached || networks_.empty());
}
