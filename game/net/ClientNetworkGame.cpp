// Hosting and joining a game between machines: the host's own client talks
// to its server over the loopback transport while remote players reach the
// same server through the network transport.

#include <memory>

#include "common/Options.h"
#include "engine/exception/Exception.h"
#include "engine/network/Network.h"
#include "game/net/Client.h"
#include "game/net/ListedGame.h"
#include "game/net/PlayerInfo.h"
#include "game/world/World.h"

void Client::hostNetworkGame(const String& name, std::int32_t maxPlayers, const String& password) {
    shutdownSession();
    World::recreate();
    if (!directPlayTransport) throw XNetwork(networkErrors::kNoNetwork);
    Ref<Network> transport = directPlayTransport();
    if (!transport) throw XNetwork(networkErrors::kNoNetwork);
    auto hosted = std::make_unique<Server>();
    hosted->playerLimit = maxPlayers;
    hosted->settings = Options::instance().gameSettings;
    hosted->addNullNetwork();
    hosted->addNetwork(transport.get());
    hosted->hostSession(name, maxPlayers, password);
    localGame = false;
    attachNullNetwork();
    // The loopback session carries the same password as the hosted one.
    joinSession(password, nullptr);
    setServer(std::move(hosted));
    hostedTransport_ = transport;
    playerinfo::lobbyReady(ownPlayer) = 1;
    sendPlayerSetup();
    // The host's entry is in the list before anybody else's.
    if (server != nullptr) server->poll();
    poll();
}

void Client::joinNetworkGame(const String& address, const String& password) {
    shutdownSession();
    World::recreate();
    connectDirectPlay(address);
    if (network() == nullptr) throw XNetwork(networkErrors::kNoNetwork);
    localGame = false;
    joinSession(password, nullptr);
    playerinfo::lobbyReady(ownPlayer) = 1;
    sendPlayerSetup();
}

void joinListedGame(Client& client, const Network::Session& session, const String& password) {
    World::recreate();
    client.joinSession(password, &session);
}
