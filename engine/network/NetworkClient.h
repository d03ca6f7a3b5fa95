#pragma once
// The client side of a session over one transport: the game client derives
// from it and overrides the handler operations.

#include <cstdint>
#include <vector>

#include "engine/network/Network.h"
#include "engine/object/Ref.h"

class NetworkClient : public Network::Handler {
public:
    NetworkClient() = default;
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;
    /// Disconnects; the owner detaches the transport first.
    ~NetworkClient() override;

    void playerJoined(NetworkPlayerId player) override;
    void playerLeft(NetworkPlayerId player) override;
    void sessionLost() override;
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override;

    /// Attaches a new loopback transport.
    void attachNullNetwork();
    /// Detaches the current transport, initialises the new one if needed and keeps it.
    void attachNetwork(Network* network, const String& connectArgument);
    /// Disconnects, uninitialises and lets go of the transport.
    void detachNetwork();
    void getSessions(std::vector<const Network::Session*>& sessions);
    /// Joins through the transport (session null: the one it finds) with this client as handler.
    void joinSession(const String& password, const Network::Session* session);
    void disconnect();
    /// Sends to the server; false without a transport.
    bool send(const void* data, std::uint32_t size, bool guaranteed);
    /// Drains the transport while connected.
    void poll();

    Network* network() const { return network_.get(); }
    bool isConnected() const { return connected_; }

private:
    Ref<Network> network_;
    bool connected_ = false;
};
