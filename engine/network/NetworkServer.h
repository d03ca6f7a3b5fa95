#pragma once
// The host side of one session over any number of transports: every
// transport hosts the same session and reports to this server. The game
// server derives from it and overrides the handler operations.

#include <cstdint>
#include <vector>

#include "engine/network/Network.h"
#include "engine/object/Ref.h"

class NetworkServer : public Network::Handler {
public:
    NetworkServer() = default;
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;
    /// Closes the session and lets go of every transport.
    ~NetworkServer() override;

    void playerJoined(NetworkPlayerId player) override;
    void playerLeft(NetworkPlayerId player) override;
    void sessionLost() override;
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override;
    /// Asks every transport to remove the player.
    virtual void kickPlayer(NetworkPlayerId player);

    /// Adds a new loopback transport.
    void addNullNetwork();
    /// Initialises the transport if needed and, while the session is open,
    /// hosts it there at once; a transport that cannot host is uninitialised
    /// and not added.
    void addNetwork(Network* network);
    /// Uninitialises and lets go of a listed transport; others are ignored.
    void removeNetwork(Network* network);
    void removeAllNetworks();
    /// Closes any session, then hosts the new one on every transport in order.
    void hostSession(const String& name, std::int32_t maxPlayers, const String& password);
    void closeSessions();
    void setSessionInfo(const String& name, std::int32_t maxPlayers, const String& password);
    /// Four words that describe the session to searching players.
    void setSessionUserData(const std::uint32_t userData[4]);
    /// Polls the transports in passes until a whole pass handles nothing;
    /// true when anything was handled.
    bool poll();
    /// True when every transport accepted the message.
    bool sendToAll(const void* data, std::uint32_t size, bool guaranteed);
    /// One player: only the transport of the identifier's kind is asked (0:
    /// every transport, as sendToAll). True when it accepted the message;
    /// false when no transport here makes that kind.
    bool sendTo(const void* data, std::uint32_t size, NetworkPlayerId player, bool guaranteed);

    std::size_t networkCount() const { return networks_.size(); }
    Network* network(std::size_t index) const { return networks_.at(index).get(); }
    bool isSessionOpen() const { return sessionOpen_; }
    const String& sessionName() const { return sessionName_; }
    const String& password() const { return password_; }
    std::int32_t maxPlayers() const { return maxPlayers_; }
    const std::uint32_t* sessionUserData() const { return userData_; }

private:
    void publishSessionInfo();

    std::vector<Ref<Network>> networks_;
    bool sessionOpen_ = false;
    String sessionName_;
    String password_;
    std::int32_t maxPlayers_ = 0;
    std::uint32_t userData_[4] = {0, 0, 0, 0};
};
