#pragma once
// The game server of a game without network peers (the headless mission
// run, a local game, tests): the real server on a loopback session named
// "SinglePlayer" that its client joins. Every frame step it sends the frame
// of the World's own tick at once, with the seed of that tick.

#include <cstdint>

#include "game/net/Client.h"
#include "game/net/Server.h"

class LocalServer : public Server {
public:
    /// Hosts the loopback session and joins the client to it.
    explicit LocalServer(Client& client);
    ~LocalServer() override;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Takes the client's commands and sends the frame of the given tick
    /// unless the tick lies below the client's bound or the client holds its
    /// frame already; the client receives it at once.
    void tick(float dt, bool singleStep, std::int32_t tick) override;

    /// Takes this machine's single-player settings as they stand now: the next
    /// game started goes by them.
    void takeLocalSettings();

private:
    Client& client_;
};
